// Moving a file to the Recycle Bin. Only the shell can put a file there, and
// it takes a path: the file's own name is given back first, the path checked
// to lead to the very file held open, and only then is the file let go and
// handed to the shell, so what is left open is the moment between the last
// handle closing and the shell opening the path. The shell deletes a file for
// good where its drive has no Recycle Bin, so such a drive is asked first and
// refused; one too large for the bin would be deleted for good too, which the
// shell asks about (FOF_WANTNUKEWARNING) instead of doing it silently.

#include <windows.h>
#include <shellapi.h>

#include "engine/file_system.hpp"
#include "platform/win32/anchor_win32.hpp"

namespace vantrel {
namespace {

// The root of the path's drive or share, as the bin is asked by it.
Text RootOf(const Text& path) {
  wchar_t root[MAX_PATH + 1];
  if (path.size() >= MAX_PATH) return Text();
  Text copy = path;
  for (wchar_t& c : copy)
    if (c == L'/') c = L'\\';
  if (!GetVolumePathNameW(copy.c_str(), root, MAX_PATH)) return Text();
  return root;
}

// Only fixed drives have a Recycle Bin (removable and network drives delete
// for good); the shell is asked as well.
bool DriveHasBin(const Text& path) {
  const Text root = RootOf(path);
  if (root.empty() || GetDriveTypeW(root.c_str()) != DRIVE_FIXED) return false;
  SHQUERYRBINFO info{};
  info.cbSize = sizeof info;
  return SUCCEEDED(SHQueryRecycleBinW(root.c_str(), &info));
}

}  // namespace

ActResult FileReader::TrashNamed() {
  if (handle_ == -1 || !anchor_ || !anchor_->acts) return ActResult::Failed;
  if (!anchor_->hidden.empty() && !RestoreName()) return ActResult::Failed;
  const Text path = anchor_->path;
  if (!DriveHasBin(path)) return ActResult::NoTrash;
  if (!NameLeadsHere()) return ActResult::Failed;
  const FileIdentity mine = Identity();
  Close();  // the shell opens the file itself
  Text from = path;
  for (wchar_t& c : from)
    if (c == L'/') c = L'\\';
  from.push_back(L'\0');  // a list of one path, ended by a second terminator
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_ALLOWUNDO | FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR |
              FOF_WANTNUKEWARNING;
  const int refused = SHFileOperationW(&op);
  // Whatever the shell answered, the file is gone from its name or it is not.
  const FileIdentity now = FileIdentityOf(path);
  if (now.known && now == mine) return refused == ERROR_ACCESS_DENIED || refused == 0x78 ? ActResult::NotPermitted
                                                                                          : ActResult::Failed;
  return refused == 0 && !op.fAnyOperationsAborted ? ActResult::Done : ActResult::Failed;
}

}  // namespace vantrel
