// The POSIX trash held to what Qt's QFile::moveToTrash writes for a like file:
// the same trash, the same names in files/ and info/ (a taken name too), the
// same ".trashinfo" lines, and a Path that means the same file.
//
// Where the two differ on purpose: Qt 6.4 writes Path unencoded ("a b%c") and
// absolute even in a top directory's trash; ours is percent-encoded and, in a
// top directory's trash, relative to it, as readers of the trash expect. The
// Path must then lead to the same file once read back; a later Qt that encodes
// is compared the same way.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/trash_posix.hpp"
#include "tests/support/temp_tree.hpp"
#include "tests/support/trash_probe.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using testing::ReadTrashInfo;
using testing::ScratchMount;
using testing::TempTree;
using testing::TrashByPath;
using testing::TrashInfoFile;

// Where one trashing by Qt put the file.
struct QtTrashed {
  bool moved = false;
  fs::path trashDirectory;
  std::string trashedName;
};

QtTrashed TrashWithQt(const fs::path& file) {
  QtTrashed out;
  QFile qfile(QString::fromStdString(file.string()));
  out.moved = qfile.moveToTrash();
  if (out.moved) {
    fs::path inTrash = qfile.fileName().toStdString();  // ".../Trash/files/name"
    out.trashDirectory = inTrash.parent_path().parent_path();
    out.trashedName = inTrash.filename().string();
  }
  return out;
}

void Write(const fs::path& file, const std::string& contents) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << contents;
}

// Tells whether text is "YYYY-MM-DDThh:mm:ss": local time, no zone.
bool IsLocalDateForm(const std::string& text) {
  const std::string form = "dddd-dd-ddTdd:dd:dd";
  if (text.size() != form.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (form[i] == 'd' ? !digit : text[i] != form[i]) return false;
  }
  return true;
}

// The file a Path stands for: decoded, or (as Qt 6.4 writes it) taken as it is.
std::vector<fs::path> MeaningsOf(const std::string& path, const fs::path& top) {
  std::vector<fs::path> meanings;
  auto resolve = [&top](const std::string& p) { return p.empty() || p[0] == '/' ? fs::path(p) : top / p; };
  if (std::optional<std::string> decoded = DecodeTrashInfoPath(path)) meanings.push_back(resolve(*decoded));
  meanings.push_back(resolve(path));
  return meanings;
}

class QtTrash : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    // Qt reads both on every call: its home trash goes to qtData, ours to ourData.
    ::setenv("HOME", tree_.Root().c_str(), 1);
    // Qt 6.4 makes no missing folder above its Trash (and then trashes into the
    // working folder): the data folder exists, as it does in a session.
    fs::create_directories(tree_.Root() / "qtData");
    ::setenv("XDG_DATA_HOME", (tree_.Root() / "qtData").c_str(), 1);
    ours_.homeTrash = (tree_.Root() / "ourData" / "Trash").string();
    ours_.uid = ::getuid();
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  // Trashes `file` twice with Qt and twice with ours (the second time its name
  // is taken), moving Qt's trash aside with moveQtTrashAside before ours runs,
  // and compares each pair.
  void CompareTwice(const fs::path& file, const fs::path& top, const std::function<void()>& moveQtTrashAside,
                    const std::function<fs::path(const fs::path&)>& asideOf) {
    std::vector<QtTrashed> qt;
    std::vector<std::time_t> qtTimes;
    for (int round = 0; round < 2; ++round) {
      Write(file, "round " + std::to_string(round));
      qtTimes.push_back(std::time(nullptr));
      qt.push_back(TrashWithQt(file));
      ASSERT_TRUE(qt.back().moved) << "Qt did not trash " << file;
    }
    moveQtTrashAside();
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      Write(file, "round " + std::to_string(round));
      TrashResult r = TrashByPath(file, ours_, std::time(nullptr));
      ASSERT_EQ(r.refusal, TrashRefusal::None) << "errno " << r.error;

      // The same place: the same trash, the same names in files/ and info/.
      const QtTrashed& q = qt[static_cast<std::size_t>(round)];
      fs::path qtTrash = asideOf(q.trashDirectory);
      if (top.empty()) {
        EXPECT_EQ(fs::path(r.trashDirectory).filename(), q.trashDirectory.filename());  // both home trashes
      } else {
        EXPECT_EQ(fs::path(r.trashDirectory), q.trashDirectory);
      }
      EXPECT_EQ(r.trashedName, q.trashedName);
      if (round == 1) {
        EXPECT_EQ(testing::NamesIn(fs::path(r.trashDirectory) / "info"), testing::NamesIn(qtTrash / "info"));
        EXPECT_EQ(testing::NamesIn(fs::path(r.trashDirectory) / "files"), testing::NamesIn(qtTrash / "files"));
      }

      // The same lines, in the same order.
      TrashInfoFile mine = ReadTrashInfo(r.trashDirectory, r.trashedName);
      TrashInfoFile theirs = ReadTrashInfo(qtTrash, q.trashedName);
      ASSERT_TRUE(mine.readable);
      ASSERT_TRUE(theirs.readable);
      EXPECT_EQ(mine.firstLine, theirs.firstLine);
      std::vector<std::string> myKeys, theirKeys;
      for (const auto& kv : mine.keys) myKeys.push_back(kv.first);
      for (const auto& kv : theirs.keys) theirKeys.push_back(kv.first);
      EXPECT_EQ(myKeys, theirKeys);
      EXPECT_EQ(mine.text.back(), '\n');
      EXPECT_EQ(theirs.text.back(), '\n');

      // The same date format (local time, no zone), the same moment to a few seconds.
      EXPECT_TRUE(IsLocalDateForm(mine.Value("DeletionDate"))) << mine.Value("DeletionDate");
      EXPECT_TRUE(IsLocalDateForm(theirs.Value("DeletionDate"))) << theirs.Value("DeletionDate");
      QDateTime myDate = QDateTime::fromString(QString::fromStdString(mine.Value("DeletionDate")), Qt::ISODate);
      QDateTime theirDate = QDateTime::fromString(QString::fromStdString(theirs.Value("DeletionDate")), Qt::ISODate);
      EXPECT_LE(std::llabs(theirDate.secsTo(myDate)), 30);
      EXPECT_LE(std::llabs(static_cast<long long>(theirDate.toSecsSinceEpoch() - qtTimes[static_cast<std::size_t>(round)])), 5)
          << "Qt writes local time; so must we";

      // A Path that leads to the same file.
      std::optional<std::string> myPath = DecodeTrashInfoPath(mine.Value("Path"));
      ASSERT_TRUE(myPath.has_value());
      fs::path myMeaning = (*myPath)[0] == '/' ? fs::path(*myPath) : top / *myPath;
      EXPECT_EQ(myMeaning, file);
      std::vector<fs::path> theirMeanings = MeaningsOf(theirs.Value("Path"), top);
      EXPECT_NE(std::find(theirMeanings.begin(), theirMeanings.end(), myMeaning), theirMeanings.end())
          << "ours: " << mine.Value("Path") << "  Qt: " << theirs.Value("Path");
    }
  }

  TempTree tree_;
  TrashPlaces ours_;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

const std::vector<std::string> kNames = {"plain-name_1.txt", "a b%c \xc3\xbc #1.txt"};

TEST_F(QtTrash, TheHomeTrashHoldsWhatQtWouldWrite) {
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    fs::path file = tree_.Root() / "folder" / name;
    const fs::path qtHomeTrash = tree_.Root() / "qtData" / "Trash";
    CompareTwice(file, fs::path(), [] {}, [&](const fs::path& qtTrash) {
      EXPECT_EQ(qtTrash, qtHomeTrash);
      return qtTrash;
    });
    // Where no character needs encoding, the line is Qt's to the byte.
    if (name == kNames[0]) {
      TrashInfoFile mine = ReadTrashInfo(ours_.homeTrash, name);
      TrashInfoFile theirs = ReadTrashInfo(tree_.Root() / "qtData" / "Trash", name);
      EXPECT_EQ(mine.Value("Path"), theirs.Value("Path"));
    }
  }
  EXPECT_TRUE(fs::is_directory(tree_.Root() / "qtData" / "Trash" / "files"));
}

TEST_F(QtTrash, ATopDirectoryTrashIsTheOneQtWouldChoose) {
  fs::create_directories(tree_.Root() / "disk");
  const std::string uid = std::to_string(::getuid());
  struct Case {
    const char* what;
    bool stickyTrash;  // an administrator's sticky .Trash
    std::string trash;  // relative to the top directory
  };
  const std::vector<Case> cases = {
      {"no .Trash", false, ".Trash-" + uid},
      {"a sticky .Trash", true, ".Trash/" + uid},
  };
  for (const Case& c : cases) {
    for (const std::string& name : kNames) {
      SCOPED_TRACE(std::string(c.what) + ": " + name);
      ScratchMount disk(tree_.Root() / "disk");
      if (!disk.Ready()) GTEST_SKIP() << disk.Why();
      const fs::path top = tree_.Root() / "disk";
      if (c.stickyTrash) {
        fs::create_directory(top / ".Trash");
        ::chmod((top / ".Trash").c_str(), 01777);
      }
      const fs::path trash = top / c.trash;
      const fs::path aside = top / "qt-trash";
      CompareTwice(top / "sub dir" / name, top, [&] { fs::rename(trash, aside); },
                   [&](const fs::path& qtTrash) {
                     EXPECT_EQ(qtTrash, trash);
                     return aside;
                   });
    }
  }
}

}  // namespace
}  // namespace vantrel
