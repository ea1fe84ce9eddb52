// The POSIX trash on real files: where each file lands (home trash, a mount's
// "$top/.Trash/$uid" or "$top/.Trash-$uid"), what its ".trashinfo" says, that
// it restores to where it was, and that a file with no usable trash, or that
// is not the compared file any more, stays exactly where it is.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/trash_posix.hpp"
#include "tests/support/temp_tree.hpp"
#include "tests/support/trash_probe.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using testing::BindMount;
using testing::ContentsOf;
using testing::NamesIn;
using testing::ReadTrashInfo;
using testing::RestoreFromTrash;
using testing::ScratchMount;
using testing::TempTree;
using testing::TrashByPath;

// 2024-02-29 12:05:09 UTC; the tests' zone is two hours east of UTC.
constexpr std::time_t kNow = 1709208309;
// The DeletionDate is written as local time with no zone, so this text matches only while SetUp's
// TZ setting is in effect.
constexpr const char* kLocalDate = "2024-02-29T14:05:09";

// Fixture for the home-trash tests: it pins the time zone so every DeletionDate is known ahead,
// and points the home trash into a fresh temporary tree so no test reaches the user's own trash.
class PosixTrash : public ::testing::Test {
 protected:
  // tzset is called after setenv so that later local-time conversions use the new zone rather than
  // the one already loaded.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Whether TZ existed is kept apart from its text, because an unset TZ and an empty one are not
    // the same setting, and TearDown must put back whichever it found.
    if (tz != nullptr) savedTz_ = tz;
    hadTz_ = tz != nullptr;
    ::setenv("TZ", "XYZ-2", 1);
    ::tzset();
    // Nothing exists at this path yet; the trash code under test must make it, which the first
    // test checks by its 0700 modes.
    places_.homeTrash = (tree_.Root() / "data" / "Trash").string();
    places_.uid = ::getuid();
  }
  // Undoes SetUp's zone change, unsetting TZ when it was absent, and calls tzset again so later
  // tests see the restored zone.
  void TearDown() override {
    if (hadTz_) {
      ::setenv("TZ", savedTz_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

  // Makes a file below the tree and returns its path.
  fs::path File(const std::string& relative, const std::string& contents) {
    // Files go into the fixture's one tree, so a later call with the same relative path puts a
    // file back at a path already trashed, as the long-name test needs.
    tree_.Add({relative, contents});
    return tree_.Root() / relative;
  }

  // The uid as decimal text, the form it takes in the ".Trash-$uid" and ".Trash/$uid" folder
  // names.
  std::string Uid() const { return std::to_string(places_.uid); }

  TempTree tree_;
  TrashPlaces places_;

 private:
  // Only meaningful when hadTz_ is true.
  std::string savedTz_;
  bool hadTz_ = false;
};

// Masks off the file-type bits, keeping permissions plus setuid, setgid and sticky; lstat reads a
// link's own mode, and a missing path gives 0, which no expected mode equals.
mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// symlink_status makes a dangling link count as present, and the error_code form turns a missing
// path into false instead of an exception.
bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Each case's name is unique, so each lands in files/ under its own name with no number added; the
// restores run only after every case is trashed.
TEST_F(PosixTrash, FilesOfEveryNameGoToTheHomeTrashWithTheirPathEncodedAndRestore) {
  struct Case {
    std::string name;
    // Percent escapes use upper-case hex digits.
    std::string encoded;  // as the Path ends
  };
  // Bytes outside letters, digits and "~_-." become %XX; '%' itself becomes %25, so "a%20b" turns
  // into "a%2520b" and decodes back to the literal text.
  const std::vector<Case> cases = {
      {"plain.txt", "plain.txt"},
      {"with space.txt", "with%20space.txt"},
      {"100%.txt", "100%25.txt"},
      {"a%20b", "a%2520b"},  // already looks encoded: must be encoded again
      {std::string("\xff\xfe raw"), "%FF%FE%20raw"},
      {"Gr\xc3\xb6\xc3\x9f" "e", "Gr%C3%B6%C3%9Fe"},
      {"#?&=+;,!*()[]@$'", "%23%3F%26%3D%2B%3B%2C%21%2A%28%29%5B%5D%40%24%27"},
      {"~_-.keep", "~_-.keep"},
      {"line\nbreak", "line%0Abreak"},
  };
  // The root is pasted raw into the expected Path, so this first proves encoding leaves it alone;
  // otherwise the Path check would fail for a reason unrelated to the case.
  const std::string root = tree_.Root().string();
  ASSERT_EQ(EncodeTrashInfoPath(root), root) << "the temporary folder's name needs no encoding";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    // Every case lives in "src dir", so each expected Path carries that space as %20.
    fs::path file = File("src dir/" + c.name, "contents of " + c.name);
    TrashResult r = TrashByPath(file, places_, kNow);
    ASSERT_EQ(r.refusal, TrashRefusal::None) << "errno " << r.error;
    EXPECT_EQ(r.trashDirectory, places_.homeTrash);
    // No earlier entry shares this name, so no "-0001" style number is added.
    EXPECT_EQ(r.trashedName, c.name);
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(ContentsOf(fs::path(places_.homeTrash) / "files" / c.name), "contents of " + c.name);

    testing::TrashInfoFile info = ReadTrashInfo(places_.homeTrash, r.trashedName);
    ASSERT_TRUE(info.readable);
    // The whole text is compared: header, Path, DeletionDate, each ending in a newline and nothing
    // else; for the home trash the Path is absolute.
    EXPECT_EQ(info.text, "[Trash Info]\nPath=" + root + "/src%20dir/" + c.encoded +
                             "\nDeletionDate=" + kLocalDate + "\n");
  }
  // Made where missing, for this user alone.
  for (const char* part : {"", "/files", "/info"})
    EXPECT_EQ(ModeOf(places_.homeTrash + part), 0700u) << part;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    // The home trash records absolute paths, so "/" is given as the directory they are read
    // against.
    auto restored = RestoreFromTrash(places_.homeTrash, c.name, "/");
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(*restored, tree_.Root() / "src dir" / c.name);
    EXPECT_EQ(ContentsOf(*restored), "contents of " + c.name);
  }
  // Each restore moved its entry out, so nine trashed files leave files/ empty.
  EXPECT_TRUE(NamesIn(fs::path(places_.homeTrash) / "files").empty());
}

// A name counts as taken if it is present in either info/ or files/; taken names are skipped by a
// four-digit number, and nothing already in the trash is overwritten.
TEST_F(PosixTrash, ATakenNameGetsTheNextNumberAndNoEntryInTheTrashIsTouched) {
  struct Case {
    const char* what;
    std::vector<std::string> infos;  // entries already in info/ (without ".trashinfo")
    std::vector<std::string> files;  // entries already in files/
    std::string expected;
  };
  // In "two entries", f.txt-0002 exists only in files/, yet it is still passed over, so the new
  // entry is f.txt-0003.
  const std::vector<Case> cases = {
      {"an entry of that name", {"f.txt"}, {"f.txt"}, "f.txt-0001"},
      {"a file left without its .trashinfo", {}, {"f.txt"}, "f.txt-0001"},
      {"a .trashinfo left without its file", {"f.txt"}, {}, "f.txt-0001"},
      {"two entries", {"f.txt", "f.txt-0001"}, {"f.txt", "f.txt-0001", "f.txt-0002"}, "f.txt-0003"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A separate home tree per case keeps earlier cases' trash entries from changing the next
    // case's numbering.
    TempTree home;
    TrashPlaces places{(home.Root() / "Trash").string(), ::getuid()};
    for (const auto& n : c.infos) home.Add({"Trash/info/" + n + ".trashinfo", "earlier info " + n});
    for (const auto& n : c.files) home.Add({"Trash/files/" + n, "earlier file " + n});
    // The same path in the fixture tree is reused each case; the restore at the end of the loop
    // puts it back and this call rewrites it with "new".
    fs::path file = File("f.txt", "new");

    TrashResult r = TrashByPath(file, places, kNow);
    ASSERT_EQ(r.refusal, TrashRefusal::None) << "errno " << r.error;
    EXPECT_EQ(r.trashedName, c.expected);
    EXPECT_EQ(ContentsOf(home.Root() / "Trash" / "files" / c.expected), "new");
    // Earlier entries keep their exact contents: the numbered name is chosen, never an existing
    // one replaced.
    for (const auto& n : c.infos) {
      EXPECT_EQ(ContentsOf(home.Root() / "Trash" / "info" / (n + ".trashinfo")), "earlier info " + n);
    }
    for (const auto& n : c.files) {
      EXPECT_EQ(ContentsOf(home.Root() / "Trash" / "files" / n), "earlier file " + n);
    }
    // Exactly one more entry in each folder: the .trashinfo claimed for a name
    // whose file was taken is gone again.
    EXPECT_EQ(NamesIn(home.Root() / "Trash" / "info").size(), c.infos.size() + 1);
    EXPECT_EQ(NamesIn(home.Root() / "Trash" / "files").size(), c.files.size() + 1);
    // The numbered entry's .trashinfo still points at the plain "f.txt" path.
    auto restored = RestoreFromTrash(places.homeTrash, r.trashedName, "/");
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(*restored, file);
  }
}

// The name is 250 bytes: 244 'n', the two-byte é, then ".txt"; only its trashed name is cut, while
// the .trashinfo keeps the full path.
TEST_F(PosixTrash, ANameTooLongForItsTrashInfoIsShortenedInTheTrashAndRestoresInFull) {
  // The trashed name must leave room for ".trashinfo" within 255 bytes: it ends
  // by byte 245, which falls inside the two-byte letter.
  const std::string name = std::string(244, 'n') + "\xc3\xa9.txt";
  fs::path file = File(name, "first");
  TrashResult first = TrashByPath(file, places_, kNow);
  ASSERT_EQ(first.refusal, TrashRefusal::None) << "errno " << first.error;
  EXPECT_EQ(first.trashedName, std::string(244, 'n'));  // cut before the letter, not inside it

  // Taken, the number still fits.
  File(name, "second");
  TrashResult second = TrashByPath(file, places_, kNow);
  ASSERT_EQ(second.refusal, TrashRefusal::None) << "errno " << second.error;
  // The number's five bytes "-0001" must also fit within 245, so the base is cut further to 240:
  // 240 + 5 = 245.
  EXPECT_EQ(second.trashedName, std::string(240, 'n') + "-0001");
  // The shortened, numbered entry still names the full original path.
  EXPECT_EQ(testing::RestorePathOf(places_.homeTrash, second.trashedName, "/"), file);

  // Restoring by the cut name brings back the full name and the first file's contents, since the
  // path comes from Path and not from the trash name.
  auto restored = RestoreFromTrash(places_.homeTrash, first.trashedName, "/");
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(*restored, file);
  EXPECT_EQ(ContentsOf(file), "first");
}

// A symbolic link is moved as the link itself, its target untouched; a folder is refused with
// EISDIR and stays.
TEST_F(PosixTrash, OnlyTheEntryItselfMovesAndAFolderIsRefused) {
  fs::path target = File("elsewhere/target.txt", "target");
  fs::create_directories(tree_.Root() / "dir");
  // The link's target is absolute, so it still resolves after the link is moved into files/.
  fs::create_symlink(target, tree_.Root() / "dir" / "link");
  TrashResult r = TrashByPath(tree_.Root() / "dir" / "link", places_, kNow);
  ASSERT_EQ(r.refusal, TrashRefusal::None) << "errno " << r.error;
  EXPECT_TRUE(fs::is_symlink(fs::path(places_.homeTrash) / "files" / "link"));
  EXPECT_EQ(ContentsOf(target), "target");

  fs::create_directories(tree_.Root() / "dir" / "sub");
  TrashResult folder = TrashByPath(tree_.Root() / "dir" / "sub", places_, kNow);
  EXPECT_EQ(folder.refusal, TrashRefusal::Failed);
  EXPECT_EQ(folder.error, EISDIR);
  EXPECT_TRUE(fs::is_directory(tree_.Root() / "dir" / "sub"));
}

// The caller compared one file; by the time of the move its name shows another,
// or none. Nothing moves, and the trash keeps no .trashinfo for it.
TEST_F(PosixTrash, AFileSwappedAfterItWasComparedStaysAndLeavesNoTrashInfo) {
  // Cases swap the name either before the call or from the hook that runs between writing the
  // .trashinfo and the move.
  struct Case {
    const char* what;
    bool atTheMove;  // swapped after the .trashinfo is written, else before the call
    std::function<void(const fs::path& dir)> swap;
    int error;
  };
  // ESTALE when some other entry now sits at "f", even a link leading to the compared file, since
  // the entry itself is checked; ENOENT when nothing is there.
  const std::vector<Case> cases = {
      {"replaced by another file", false,
       [](const fs::path& d) {
         fs::rename(d / "f", d / "compared");
         std::ofstream(d / "f") << "other";
       },
       ESTALE},
      {"gone", false, [](const fs::path& d) { fs::rename(d / "f", d / "compared"); }, ENOENT},
      {"replaced by another file at the move", true,
       [](const fs::path& d) {
         fs::rename(d / "f", d / "compared");
         std::ofstream(d / "f") << "other";
       },
       ESTALE},
      {"replaced by a link to it at the move", true,
       [](const fs::path& d) {
         fs::rename(d / "f", d / "compared");
         fs::create_symlink(d / "compared", d / "f");
       },
       ESTALE},
      {"gone at the move", true, [](const fs::path& d) { fs::rename(d / "f", d / "compared"); }, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree work({{"dir/f", "compared contents"}});
    fs::path dir = work.Root() / "dir";
    // The folder is opened first and kept open, as a caller that compared the file would hold it;
    // the move works relative to this descriptor.
    int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    struct stat st {};
    // Device and inode are taken before any swap and passed to the move as the file the name must
    // still be.
    ASSERT_EQ(::fstatat(folder, "f", &st, AT_SYMLINK_NOFOLLOW), 0);
    if (c.atTheMove) {
      // Captures c and dir by reference, valid only within this iteration; hence the hook is
      // cleared right after the call.
      SetBeforeTrashMoveForTesting([&] { c.swap(dir); });
    } else {
      c.swap(dir);
    }
    TrashResult r = MoveToTrashAt(folder, "f", (dir / "f").string(), st.st_dev, st.st_ino, places_, kNow);
    // Cleared so the hook cannot fire in a later case or test after its captured values are gone.
    SetBeforeTrashMoveForTesting(nullptr);
    ::close(folder);

    EXPECT_EQ(r.refusal, TrashRefusal::Failed);
    EXPECT_EQ(r.error, c.error);
    // The compared file survives intact under the name it was moved to.
    EXPECT_EQ(ContentsOf(dir / "compared"), "compared contents");
    // Whatever now sits at "f", another file or a link read through to the compared one, still has
    // its contents.
    if (Exists(dir / "f")) {
      EXPECT_NE(ContentsOf(dir / "f"), "");
    }
    // Both folders stay empty: in the at-the-move cases the .trashinfo already written is removed
    // again.
    EXPECT_TRUE(NamesIn(fs::path(places_.homeTrash) / "info").empty());
    EXPECT_TRUE(NamesIn(fs::path(places_.homeTrash) / "files").empty());
  }
}

// A second file system: a tmpfs mounted by the test (as root).
class PosixTrashMount : public PosixTrash {
 protected:
  // When the scratch tmpfs cannot be mounted the whole test is skipped, before disk_ is set.
  void SetUp() override {
    PosixTrash::SetUp();
    fs::create_directories(tree_.Root() / "disk");
    // Held by pointer so TearDown can unmount it before the base TearDown runs.
    mount_ = std::make_unique<ScratchMount>(tree_.Root() / "disk");
    if (!mount_->Ready()) GTEST_SKIP() << mount_->Why();
    disk_ = tree_.Root() / "disk";
  }
  void TearDown() override {
    // Unmounts first, then restores TZ through the base class.
    mount_.reset();
    PosixTrash::TearDown();
  }

  // Makes any missing parent folders on the disk, then writes the file in binary.
  fs::path DiskFile(const std::string& relative, const std::string& contents) {
    fs::create_directories((disk_ / relative).parent_path());
    std::ofstream(disk_ / relative, std::ios::binary) << contents;
    return disk_ / relative;
  }

  std::unique_ptr<ScratchMount> mount_;
  fs::path disk_;
};

// A file off the home trash's file system goes to a trash at its mount's top: ".Trash/$uid" when
// ".Trash" is a real sticky folder and any existing $uid folder is this user's, else
// ".Trash-$uid".
TEST_F(PosixTrashMount, AFileOnAnotherMountGoesToItsTopDirectorysTrash) {
  // A uid offset from the test's own, used only as an owner that is not this user; chown to it
  // needs root.
  const uid_t other = places_.uid + 4242;
  struct Case {
    const char* what;
    std::function<void(const fs::path& top, uid_t uid)> prepare;
    std::string expected;  // the trash, relative to the top directory
  };
  const std::string uid = Uid();
  // Only the two sticky cases, where the $uid folder is absent or owned by this user, use
  // ".Trash/$uid"; a link, a plain file, a non-sticky folder or a foreign owner all fall back.
  const std::vector<Case> cases = {
      {"no .Trash: .Trash-$uid is made", [](const fs::path&, uid_t) {}, ".Trash-" + uid},
      {"a sticky .Trash: .Trash/$uid is made",
       [](const fs::path& top, uid_t) {
         fs::create_directory(top / ".Trash");
         ::chmod((top / ".Trash").c_str(), 01777);
       },
       ".Trash/" + uid},
      {"a sticky .Trash with this user's folder in it",
       [](const fs::path& top, uid_t u) {
         fs::create_directories(top / ".Trash" / std::to_string(u) / "files");
         ::chmod((top / ".Trash").c_str(), 01777);
         ::chmod((top / ".Trash" / std::to_string(u)).c_str(), 0700);
       },
       ".Trash/" + uid},
      {".Trash without the sticky bit is passed over",
       [](const fs::path& top, uid_t) {
         fs::create_directory(top / ".Trash");
         ::chmod((top / ".Trash").c_str(), 0777);
       },
       ".Trash-" + uid},
      {".Trash that is a link to a sticky folder is passed over",
       [](const fs::path& top, uid_t) {
         fs::create_directory(top / "shared");
         ::chmod((top / "shared").c_str(), 01777);
         fs::create_directory_symlink(top / "shared", top / ".Trash");
       },
       ".Trash-" + uid},
      {".Trash that is a file is passed over",
       [](const fs::path& top, uid_t) { std::ofstream(top / ".Trash") << "x"; }, ".Trash-" + uid},
      {"a sticky .Trash whose $uid folder another user owns is passed over",
       [other](const fs::path& top, uid_t u) {
         fs::create_directories(top / ".Trash" / std::to_string(u));
         ::chmod((top / ".Trash").c_str(), 01777);
         ASSERT_EQ(::chown((top / ".Trash" / std::to_string(u)).c_str(), other, other), 0);
       },
       ".Trash-" + uid},
      {"an existing .Trash-$uid of this user's",
       [](const fs::path& top, uid_t u) {
         fs::create_directories(top / (".Trash-" + std::to_string(u)) / "info");
         ::chmod((top / (".Trash-" + std::to_string(u))).c_str(), 0700);
       },
       ".Trash-" + uid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case stacks a fresh tmpfs over disk_, so it starts empty and its entries vanish when
    // the mount goes away at the end of the iteration.
    ScratchMount disk(disk_);
    ASSERT_TRUE(disk.Ready()) << disk.Why();
    c.prepare(disk_, places_.uid);
    fs::path file = DiskFile("sub dir/f x.txt", "on the disk");

    TrashResult r = TrashByPath(file, places_, kNow);
    ASSERT_EQ(r.refusal, TrashRefusal::None) << "errno " << r.error;
    EXPECT_EQ(r.trashDirectory, (disk_ / c.expected).string());
    EXPECT_EQ(r.trashedName, "f x.txt");
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(ContentsOf(disk_ / c.expected / "files" / "f x.txt"), "on the disk");
    // The trash folder ends as 0700 whether it was made here or found.
    EXPECT_EQ(ModeOf(disk_ / c.expected), 0700u);
    testing::TrashInfoFile info = ReadTrashInfo(r.trashDirectory, r.trashedName);
    // Relative to the top directory, so the disk's trash restores wherever it is mounted.
    EXPECT_EQ(info.text, std::string("[Trash Info]\nPath=sub%20dir/f%20x.txt\nDeletionDate=") +
                             kLocalDate + "\n");
    // A refused or redirected disk file never lands in the home trash.
    EXPECT_TRUE(NamesIn(fs::path(places_.homeTrash)).empty()) << "the home trash is not for this disk";
    // In the link case, the sticky folder behind the link receives nothing.
    if (Exists(disk_ / "shared")) {
      EXPECT_TRUE(NamesIn(disk_ / "shared").empty());
    }

    // The relative Path is read against disk_, where the disk is now mounted.
    auto restored = RestoreFromTrash(r.trashDirectory, r.trashedName, disk_);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(*restored, file);
    EXPECT_EQ(ContentsOf(file), "on the disk");
  }
}

// With no usable trash on its own mount, the file is refused outright; the home trash is never
// used in its place.
TEST_F(PosixTrashMount, AFileWithNoUsableTrashOnItsMountStaysWhereItIs) {
  const uid_t other = places_.uid + 4242;
  struct Case {
    const char* what;
    std::function<void(ScratchMount& disk, const fs::path& top, uid_t uid)> prepare;
    TrashRefusal refusal;
    int error;
  };
  // NoTrash means no trash folder could be found or made; NotPermitted means one exists but cannot
  // be written; the errno tells why.
  const std::vector<Case> cases = {
      {".Trash-$uid is a link to a folder",
       [](ScratchMount&, const fs::path& top, uid_t u) {
         fs::create_directory(top / "decoy");
         fs::create_directory_symlink(top / "decoy", top / (".Trash-" + std::to_string(u)));
       },
       TrashRefusal::NoTrash, ENOTDIR},  // what open(O_DIRECTORY | O_NOFOLLOW) says of a link
      {".Trash-$uid belongs to another user",
       [other](ScratchMount&, const fs::path& top, uid_t u) {
         fs::create_directory(top / (".Trash-" + std::to_string(u)));
         // Handing the folder to another user needs root; the trash then fails its owner check.
         ASSERT_EQ(::chown((top / (".Trash-" + std::to_string(u))).c_str(), other, other), 0);
       },
       TrashRefusal::NoTrash, EPERM},
      {".Trash-$uid is a file",
       [](ScratchMount&, const fs::path& top, uid_t u) { std::ofstream(top / (".Trash-" + std::to_string(u))) << "x"; },
       TrashRefusal::NoTrash, ENOTDIR},
      {"a read-only disk without a trash",
       [](ScratchMount& disk, const fs::path&, uid_t) { ASSERT_TRUE(disk.MakeReadOnly()); },
       TrashRefusal::NoTrash, EROFS},
      {"a read-only disk with a trash",
       [](ScratchMount& disk, const fs::path& top, uid_t u) {
         fs::create_directories(top / (".Trash-" + std::to_string(u)) / "files");
         fs::create_directories(top / (".Trash-" + std::to_string(u)) / "info");
         // The folders exist before the disk turns read-only, so the trash is found but its
         // .trashinfo cannot be written.
         ASSERT_TRUE(disk.MakeReadOnly());
       },
       TrashRefusal::NotPermitted, EROFS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchMount disk(disk_);
    ASSERT_TRUE(disk.Ready()) << disk.Why();
    fs::path file = DiskFile("f.txt", "stays");
    // Here the file is made before prepare, so the read-only cases already hold it.
    c.prepare(disk, disk_, places_.uid);

    TrashResult r = TrashByPath(file, places_, kNow);
    EXPECT_EQ(r.refusal, c.refusal);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(ContentsOf(file), "stays");
    EXPECT_TRUE(NamesIn(fs::path(places_.homeTrash)).empty());
    // The decoy behind the link stays empty: the link was not followed.
    if (Exists(disk_ / "decoy")) {
      EXPECT_TRUE(NamesIn(disk_ / "decoy").empty());
    }
    // No .trashinfo is left behind in an existing trash either.
    if (Exists(disk_ / (".Trash-" + Uid()) / "info")) {
      EXPECT_TRUE(NamesIn(disk_ / (".Trash-" + Uid()) / "info").empty());
    }
  }
}

// One file system seen through two mounts: a rename between them fails as one
// between devices does, so each mount has its own trash.
TEST_F(PosixTrashMount, ABindMountGetsTheTrashOfTheMountTheFileWasReachedThrough) {
  // The file is reached twice: through the home tree and through a bind mount of its folder.
  fs::path inHome = File("shared/f.txt", "reached twice");
  fs::create_directories(tree_.Root() / "bound");
  BindMount bound(tree_.Root() / "shared", tree_.Root() / "bound");
  ASSERT_TRUE(bound.Ready()) << bound.Why();
  fs::path throughBind = tree_.Root() / "bound" / "f.txt";
  // Equal st_dev shows both paths are one file system, so the device number alone cannot pick the
  // trash; the mount the path passes through must.
  struct stat a {}, b {};
  ASSERT_EQ(::lstat(inHome.c_str(), &a), 0);
  ASSERT_EQ(::lstat(throughBind.c_str(), &b), 0);
  ASSERT_EQ(a.st_dev, b.st_dev) << "one device, two mounts";

  TrashResult r = TrashByPath(throughBind, places_, kNow);
  ASSERT_EQ(r.refusal, TrashRefusal::None) << "errno " << r.error;
  // Trashed through the bind, the trash sits at the bind's top with a relative Path of "f.txt".
  EXPECT_EQ(r.trashDirectory, (tree_.Root() / "bound" / (".Trash-" + Uid())).string());
  EXPECT_EQ(ReadTrashInfo(r.trashDirectory, r.trashedName).Value("Path"), "f.txt");
  EXPECT_TRUE(NamesIn(fs::path(places_.homeTrash)).empty());
  // Restored through the bind, so the file is back in "shared" for the home-path trash that
  // follows.
  auto restored = RestoreFromTrash(r.trashDirectory, r.trashedName, tree_.Root() / "bound");
  ASSERT_TRUE(restored.has_value());

  // The same file by the home mount's own path goes to the home trash.
  TrashResult home = TrashByPath(inHome, places_, kNow);
  ASSERT_EQ(home.refusal, TrashRefusal::None) << "errno " << home.error;
  // Reached by its home path, the same file goes to the home trash instead.
  EXPECT_EQ(home.trashDirectory, places_.homeTrash);
}

TEST_F(PosixTrashMount, AMountPointCoveredSinceTheFolderWasOpenedGivesNoTrash) {
  fs::path file = DiskFile("sub/f.txt", "under the cover");
  // Opened on the fixture's tmpfs before the cover, so the descriptor still reaches the covered
  // disk.
  int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  struct stat st {};
  ASSERT_EQ(::fstatat(folder, "f.txt", &st, AT_SYMLINK_NOFOLLOW), 0);
  {
    // The disk's mount point now leads to another file system.
    ScratchMount cover(disk_);
    ASSERT_TRUE(cover.Ready()) << cover.Why();
    // The name's identity comes from the covered disk, while disk_ now leads to the covering
    // tmpfs; that top cannot be the file's mount, so no trash is chosen.
    TrashResult r = MoveToTrashAt(folder, "f.txt", file.string(), st.st_dev, st.st_ino, places_, kNow);
    EXPECT_EQ(r.refusal, TrashRefusal::NoTrash);
    EXPECT_TRUE(NamesIn(disk_).empty()) << "nothing made on the covering disk";
  }
  ::close(folder);
  // Once the cover is gone the file is untouched and nothing was made on the original disk either.
  EXPECT_EQ(ContentsOf(file), "under the cover");
  EXPECT_EQ(NamesIn(disk_), std::vector<std::string>{"sub"});
}

// Root may write anywhere, so these run for real in the unprivileged ctest entry.
TEST_F(PosixTrash, UnprivilegedATrashThatCannotBeWrittenLeavesTheFileInPlace) {
  // Skipped as root, because permission bits would not stop the writes.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes in every folder; this case runs again as nobody";
  struct Case {
    const char* what;
    std::function<void(const fs::path& trash, const fs::path& folder)> prepare;
    TrashRefusal refusal;
  };
  // Every case fails with EACCES; only a trash that cannot be made at all gives NoTrash.
  const std::vector<Case> cases = {
      {"the info folder is read-only",
       [](const fs::path& trash, const fs::path&) {
         fs::create_directories(trash / "info");
         fs::create_directories(trash / "files");
         // Read and search only, so no .trashinfo can be created in info/.
         fs::permissions(trash / "info", fs::perms::owner_read | fs::perms::owner_exec);
       },
       TrashRefusal::NotPermitted},
      {"the file's folder is read-only (the rename fails after the .trashinfo exists)",
       [](const fs::path&, const fs::path& folder) {
         // The file's folder cannot be written, so removing the name fails after the .trashinfo
         // exists; that file must be removed again, as the checks below require.
         fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
       },
       TrashRefusal::NotPermitted},
      {"the home trash cannot be made",
       [](const fs::path& trash, const fs::path&) {
         // Its parent read-only, the home trash folder itself cannot be made.
         fs::create_directories(trash.parent_path());
         fs::permissions(trash.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
       },
       TrashRefusal::NoTrash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree work({{"folder/f.txt", "stays"}});
    // A per-case trash inside this case's own tree.
    TrashPlaces places{(work.Root() / "data" / "Trash").string(), ::getuid()};
    c.prepare(places.homeTrash, work.Root() / "folder");
    TrashResult r = TrashByPath(work.Root() / "folder" / "f.txt", places, kNow);
    EXPECT_EQ(r.refusal, c.refusal);
    EXPECT_EQ(r.error, EACCES);
    EXPECT_EQ(ContentsOf(work.Root() / "folder" / "f.txt"), "stays");
    // Both trash folders are empty, so no .trashinfo survives a failed move.
    EXPECT_TRUE(NamesIn(fs::path(places.homeTrash) / "info").empty());
    EXPECT_TRUE(NamesIn(fs::path(places.homeTrash) / "files").empty());
  }
}

// Also restores both variables afterwards, so later tests see the same environment.
TEST(PosixTrashPlaces, TheHomeTrashFollowsXdgDataHomeElseHome) {
  struct Case {
    const char* dataHome;  // null: unset
    const char* home;
    std::string expected;
  };
  // XDG_DATA_HOME counts only when it is set, non-empty and absolute; otherwise
  // "$HOME/.local/share" is used.
  const std::vector<Case> cases = {
      {"/x/data", "/h", "/x/data/Trash"},
      {nullptr, "/h", "/h/.local/share/Trash"},
      {"", "/h", "/h/.local/share/Trash"},
      {"relative/data", "/h", "/h/.local/share/Trash"},  // not absolute: ignored
  };
  std::string savedData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  bool hadData = std::getenv("XDG_DATA_HOME") != nullptr;
  std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    if (c.dataHome) {
      ::setenv("XDG_DATA_HOME", c.dataHome, 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    ::setenv("HOME", c.home, 1);
    // Called after each case's setenv, so each case's variables decide the result.
    TrashPlaces places = TrashPlaces::Platform();
    EXPECT_EQ(places.homeTrash, c.expected);
    EXPECT_EQ(places.uid, ::getuid());
  }
  if (hadData) {
    ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
  ::setenv("HOME", savedHome.c_str(), 1);
}

// Bytes 1 to 255 are used, since a zero byte cannot occur in a path.
TEST(PosixTrashInfoPath, EveryByteSurvivesEncodingAndBadEscapesAreRefused) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string encoded = EncodeTrashInfoPath(all);
  // Only letters, digits, "-._~", '/' and '%' may appear raw; '/' stays raw so path separators
  // survive.
  for (char c : encoded) {
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || std::string("-._~/%").find(c) != std::string::npos)
        << "raw byte " << static_cast<int>(static_cast<unsigned char>(c));
  }
  EXPECT_EQ(DecodeTrashInfoPath(encoded), all);
  // Lower-case hex is accepted, and %2f decodes to '/'.
  EXPECT_EQ(DecodeTrashInfoPath("a%2fb%2F"), "a/b/");
  // A lone '%', a cut-short escape, or a non-hex digit makes decoding fail rather than keep the
  // bytes.
  for (const char* bad : {"%", "a%2", "%zz", "%2g"}) {
    EXPECT_FALSE(DecodeTrashInfoPath(bad).has_value()) << bad;
  }
}

TEST(PosixTrashMountInfo, TheFileMountIsFoundByIdElseByDeviceAndLongestMountPoint) {
  // Mountinfo lines: id, parent id, major:minor, root, mount point with "\040" for a space,
  // options, "-", type and source; the garbage line must be skipped.
  const std::string mountInfo =
      "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
      "30 22 0:40 / /mnt/a rw - tmpfs tmpfs rw\n"
      "31 22 0:41 / /mnt/ab rw - tmpfs tmpfs rw\n"
      "32 22 254:0 /srv /mnt/a\\040b rw shared:2 - ext4 /dev/vda rw\n"
      "33 30 0:42 / /mnt/a/deep rw - tmpfs tmpfs rw\n"
      "34 30 0:40 / /mnt/a rw - tmpfs tmpfs rw\n"
      "garbage line\n";
  struct Case {
    const char* what;
    std::optional<std::uint64_t> id;
    unsigned major, minor;
    std::string folder;
    std::optional<std::string> expected;
  };
  // Lookup by id ignores device and folder, and an unlisted id gives nothing with no fall back to
  // the device; by device, the longest mount point that is a whole-component prefix of the folder
  // wins.
  const std::vector<Case> cases = {
      {"by id", 31, 0, 0, "", "/mnt/ab"},
      {"by id, an escaped point", 32, 0, 0, "", "/mnt/a b"},
      {"by an id not listed", 99, 0, 40, "/mnt/a/x", std::nullopt},
      {"by device: the longest point that leads to the folder", std::nullopt, 254, 0, "/mnt/a b/x", "/mnt/a b"},
      {"by device: a name that shares a prefix is no folder of it", std::nullopt, 254, 0, "/mnt/a bc/x", "/"},
      {"by device: the later of two stacked mounts", std::nullopt, 0, 40, "/mnt/a/x", "/mnt/a"},
      {"by device: no mount of that device leads there", std::nullopt, 0, 41, "/mnt/a/x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<MountEntry> found = FindMountIn(mountInfo, c.id, c.major, c.minor, c.folder);
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (found) {
      EXPECT_EQ(found->mountPoint, *c.expected);
    }
  }
  // Two mounts of device 0:40 at /mnt/a: the later line, id 34, covers the earlier id 30 and is
  // the one returned.
  std::optional<MountEntry> stacked = FindMountIn(mountInfo, std::nullopt, 0, 40, "/mnt/a/x");
  ASSERT_TRUE(stacked.has_value());
  EXPECT_EQ(stacked->id, 34u);
}

}  // namespace
}  // namespace vantrel
