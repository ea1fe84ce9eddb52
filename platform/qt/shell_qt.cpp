// What the window hands to the desktop: opening a file with its program,
// showing it in the file manager, and the clipboard.
//
// The paths come as the result list shows them. A name's bytes need not be
// UTF-8 (and in the 8-bit program they are whatever the disk holds), so every
// path goes to the desktop as a file URL that percent-encodes its bytes, and
// to the clipboard as Qt decodes file names. The file manager is asked over
// D-Bus without waiting for its answer, so the window stays free while it
// starts; where none answers, the desktop's opener shows the folder.

#include <QByteArray>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <string>

#include "engine/file_system.hpp"
#include "platform/qt/window_qt.hpp"

namespace vantrel {
namespace {

// The name Qt takes for a path the program holds: its bytes decoded as Qt decodes names.
QString NameOf(const Text& path) { return QFile::decodeName(QByteArray::fromStdString(SystemBytesFromText(path))); }

// A file URL that keeps a path's bytes, whatever they are.
QString FileUrlOf(const std::string& bytes) {
  return QStringLiteral("file://") + QString::fromLatin1(QByteArray::fromStdString(bytes).toPercentEncoding("/"));
}

}  // namespace

bool QtWindowHost::OpenFile(const Text& path) {
  // The desktop answers a missing file late or not at all; a file that is
  // not there cannot be opened.
  if (FileSizeOf(path) < 0) return false;
  return QDesktopServices::openUrl(QUrl::fromEncoded(FileUrlOf(SystemBytesFromText(path)).toLatin1(), QUrl::StrictMode));
}

bool QtWindowHost::RevealFile(const Text& path) {
  const std::string bytes = SystemBytesFromText(path);
  const std::size_t slash = bytes.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : bytes.substr(0, std::max<std::size_t>(slash, 1));
  if (FileSizeOf(TextFromSystemBytes(folder)) != -2) return false;
  // The file manager's own interface selects the file; without a file manager
  // that offers it, the desktop's opener shows the folder.
  auto openFolder = [folder] {
    // A file URL keeps the folder's bytes, which an argument decoded as text may not.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {FileUrlOf(folder)});
  };
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QString service = QStringLiteral("org.freedesktop.FileManager1");
  QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
  const bool offered = names && (names->isServiceRegistered(service).value() ||
                                 names->activatableServiceNames().value().contains(service));
  if (!offered) return openFolder();
  QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                     service, QStringLiteral("ShowItems"));
  call << QStringList{FileUrlOf(FileSizeOf(path) >= 0 ? bytes : folder)} << QString();
  // Asked without waiting: the window stays free while the file manager starts.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), Window());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, openFolder] {
    if (watcher->isError()) openFolder();
    watcher->deleteLater();
  });
  return true;
}

void QtWindowHost::CopyToClipboard(const Text& text) {
  // The program copies paths: the clipboard takes the name as the system
  // decodes it, so that it pastes as the file's name in either program.
  QGuiApplication::clipboard()->setText(NameOf(text));
}

}  // namespace vantrel
