// The POSIX file system layer with real trees: symbolic links, names in any
// bytes, special files, permissions and read failures.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "engine/delete_job.hpp"
#include "engine/directory_walk.hpp"
#include "engine/file_system.hpp"
#include "engine/fingerprint.hpp"
#include "engine/search_control.hpp"
#include "platform/posix/anchor_posix.hpp"
#include "tests/support/recording_window.hpp"
#include "tests/support/temp_tree.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::RelativeTo;
using testing::Sorted;
using testing::WalkTree;
using testing::T;
using testing::TempTree;

TEST(PosixWalk, SymbolicLinksAreFilesAndAreNeverDescendedInto) {
  TempTree tree({{"real/data.txt", "abc"}, {"other/x", "1"}});
  fs::create_symlink(tree.Root() / "real" / "data.txt", tree.Root() / "link-to-file");
  fs::create_directory_symlink(tree.Root() / "other", tree.Root() / "link-to-dir");
  fs::create_symlink(tree.Root() / "nowhere", tree.Root() / "dangling");
  ScanList found = WalkTree(tree);
  EXPECT_EQ(Sorted(RelativeTo(tree.RootText(), found)),
            Sorted({"real/data.txt", "other/x", "link-to-file", "link-to-dir", "dangling"}));

  // A link reads and measures as its target; a link to a directory or to
  // nothing is not a readable file.
  EXPECT_EQ(CanOpenFile(tree.PathOf("link-to-file")), 1);
  EXPECT_EQ(FileSizeOf(tree.PathOf("link-to-file")), 3);
  EXPECT_EQ(Md5FileText(tree.PathOf("link-to-file")), Md5FileText(tree.PathOf("real/data.txt")));
  EXPECT_EQ(FileIdentityOf(tree.PathOf("link-to-file")), FileIdentityOf(tree.PathOf("real/data.txt")));
  EXPECT_EQ(CanOpenFile(tree.PathOf("link-to-dir")), 0);
  EXPECT_EQ(FileSizeOf(tree.PathOf("link-to-dir")), -2);
  EXPECT_EQ(CanOpenFile(tree.PathOf("dangling")), 0);
  EXPECT_EQ(FileSizeOf(tree.PathOf("dangling")), -1);
}

TEST(PosixWalk, LinkToAnAncestorDoesNotLoop) {
  TempTree tree({{"a/b/f", "1"}});
  fs::create_directory_symlink(tree.Root() / "a", tree.Root() / "a" / "b" / "up");
  EXPECT_EQ(Sorted(RelativeTo(tree.RootText(), WalkTree(tree))), Sorted({"a/b/f", "a/b/up"}));
}

TEST(PosixNames, NonAsciiUtf8NameIsFoundAndRead) {
  TempTree tree({{"Größe.txt", "abc"}});
  ScanList found = WalkTree(tree);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(RelativeTo(tree.RootText(), found)[0], "Größe.txt");
  if constexpr (sizeof(Char) == 2) {
    // In 16-bit text the name is the five letters, ö and ß one code unit each.
    Text name = found[0].substr(tree.RootText().size());
    EXPECT_EQ(std::u16string(name.begin(), name.end()), u"Gr\u00f6\u00dfe.txt");
  }
  EXPECT_EQ(Bytes(Md5FileText(found[0])), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(PosixNames, NameBytesThatAreNotUtf8AreFoundAndReadUnchanged) {
  const std::string raw = "bad\xff\xfe-\xc3(.bin";
  TempTree tree({{raw, "abc"}});
  ScanList found = WalkTree(tree);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(RelativeTo(tree.RootText(), found)[0], raw);
  if constexpr (sizeof(Char) == 1) {
    EXPECT_EQ(found[0].substr(tree.RootText().size()), raw);  // the very bytes
  }
  EXPECT_EQ(CanOpenFile(found[0]), 1);
  EXPECT_EQ(FileSizeOf(found[0]), 3);
  EXPECT_EQ(Bytes(Md5FileText(found[0])), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(PosixFiles, SpecialFilesAreListedButNeverOpened) {
  TempTree tree;
  ASSERT_EQ(mkfifo((tree.Root() / "pipe").c_str(), 0600), 0);
  ScanList found = WalkTree(tree);
  EXPECT_EQ(RelativeTo(tree.RootText(), found), std::vector<std::string>{"pipe"});
  // Opening a FIFO for reading would wait for a writer forever.
  EXPECT_EQ(CanOpenFile(tree.PathOf("pipe")), 0);
  EXPECT_EQ(FingerprintFile(tree.PathOf("pipe"), true, true).outcome,
            FileFingerprints::Outcome::Unreadable);
  EXPECT_EQ(CanOpenFile(T("/dev/null")), 0);
}

TEST(PosixFiles, AReadThatFailsAfterAGoodOpenGivesNoFingerprint) {
  // /proc/self/mem opens as a regular file, but reading at offset 0 fails.
  Text mem = T("/proc/self/mem");
  if (CanOpenFile(mem) != 1) GTEST_SKIP() << "/proc/self/mem is not readable here";
  EXPECT_TRUE(Md5FileText(mem).empty());
  EXPECT_TRUE(Sha1FileText(mem).empty());
  EXPECT_TRUE(FileCrc32Text(mem).empty());
  EXPECT_EQ(FingerprintFile(mem, true, true).outcome, FileFingerprints::Outcome::Unreadable);
}

TEST(PosixFiles, HardLinksShareOneIdentityAndCopiesDoNot) {
  TempTree tree({{"a", "same"}, {"copy", "same"}});
  fs::create_hard_link(tree.Root() / "a", tree.Root() / "hard");
  FileIdentity a = FileIdentityOf(tree.PathOf("a"));
  EXPECT_TRUE(a.known);
  EXPECT_EQ(a, FileIdentityOf(tree.PathOf("hard")));
  EXPECT_NE(a, FileIdentityOf(tree.PathOf("copy")));
  EXPECT_FALSE(FileIdentityOf(tree.PathOf("missing")).known);
}

TEST(PosixText, TrailingSlashAndLowerCase) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", "/"}, {"/", "/"}, {"/a", "/a/"}, {"/a/", "/a/"}, {"a//", "a//"}};
  for (const auto& c : cases) {
    Text t = T(c.in);
    EXPECT_EQ(AddTrailingSlash(t), 1);
    EXPECT_EQ(Bytes(t), c.out) << c.in;
  }
  EXPECT_EQ(Bytes(LowerCaseText(T("JPG Png.TXT"))), "jpg png.txt");
}

TEST(PosixText, EveryByteSequenceRoundTrips) {
  const std::string samples[] = {"plain", "Größe", "\xff", "\xed\xa0\x80", "\xf0\x9f\x98\x80 ok",
                                 "\xc0\xaf", std::string("\x80\x81\xfe", 3)};
  for (const auto& s : samples) EXPECT_EQ(SystemBytesFromText(TextFromSystemBytes(s)), s);
}

// Root reads every file, so these run for real in the unprivileged ctest entry.
TEST(PosixUnprivileged, UnreadableFilesAndDirectories) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file; this case runs again as nobody";
  TempTree tree({{"locked.txt", "secret"}, {"closed/inside.txt", "x"}, {"open.txt", "y"}});
  fs::permissions(tree.Root() / "locked.txt", fs::perms::none);
  fs::permissions(tree.Root() / "closed", fs::perms::none);
  EXPECT_EQ(CanOpenFile(tree.PathOf("locked.txt")), 0);
  EXPECT_EQ(FileSizeOf(tree.PathOf("locked.txt")), 6);  // metadata is still readable
  EXPECT_TRUE(Md5FileText(tree.PathOf("locked.txt")).empty());
  EXPECT_EQ(FingerprintFile(tree.PathOf("locked.txt"), false, false).outcome,
            FileFingerprints::Outcome::Unreadable);
  // The closed directory contributes nothing; the walk goes on around it.
  EXPECT_EQ(Sorted(RelativeTo(tree.RootText(), WalkTree(tree))), Sorted({"locked.txt", "open.txt"}));
}

TEST(PosixUnprivileged, ADirectoryThatCanBeListedButNotSearchedGivesNoFiles) {
  if (geteuid() == 0) GTEST_SKIP() << "root searches every directory; this case runs again as nobody";
  TempTree tree({{"listable/a", "1"}, {"listable/b", "1"}, {"listable/sub/c", "1"}, {"open/d", "1"}});
  fs::permissions(tree.Root() / "listable", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // lstat of its entries fails, so the walk finds none of them: they would
  // otherwise count as candidates that cannot be opened.
  std::vector<Text> found = WalkTree(tree);
  fs::permissions(tree.Root() / "listable", fs::perms::owner_all);
  EXPECT_EQ(Sorted(RelativeTo(tree.RootText(), found)), Sorted({"open/d"}));
}

TEST(PosixWalk, AFileWhosePathIsTooLongForTheSystemIsNotFound) {
  // Folders nested until the path is just short of the limit, then two names:
  // one that still fits, one that does not.
  TempTree tree({{"top/", ""}});
  std::string dir = (tree.Root() / "top").string();
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  const std::size_t limit = PATH_MAX;
  while (dir.size() + 1 + 200 < limit - 40) {
    const std::string name(200, 'd');
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    dir += "/" + name;
  }
  // dir + "/" + name, and its end: PATH_MAX - 1 bytes fit, PATH_MAX do not.
  const std::string fits(limit - 1 - dir.size() - 1, 'f');
  const std::string tooLong(limit - dir.size() - 1, 'g');
  for (const std::string& name : {fits, tooLong}) {
    int file = ::openat(fd, name.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
  }
  ::close(fd);
  std::vector<Text> found = WalkTree(tree);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(Bytes(found[0]).size(), limit - 1);
  std::error_code ignored;
  fs::remove_all(tree.Root() / "top", ignored);
}

TEST(PosixDelete, RemovesAFileOrALinkButNeverALinksTargetNorADirectory) {
  TempTree tree({{"plain", "1"}, {"target", "2"}, {"dir/", ""}});
  fs::create_symlink(tree.Root() / "target", tree.Root() / "link");
  fs::create_directory_symlink(tree.Root() / "dir", tree.Root() / "dir-link");
  struct Case {
    const char* name;
    bool deleted;
  } cases[] = {{"plain", true}, {"link", true}, {"dir-link", false}, {"dir", false}, {"missing", false}};
  for (const auto& c : cases) EXPECT_EQ(testing::DeleteThroughOpening(tree.PathOf(c.name)), c.deleted) << c.name;
  EXPECT_EQ(Sorted(RelativeTo(tree.RootText(), WalkTree(tree))), Sorted({"dir-link", "target"}));
  EXPECT_EQ(Md5FileText(tree.PathOf("target")), T("c81e728d9d4c2f636f067f89cc14862c"));
  EXPECT_TRUE(fs::is_directory(tree.Root() / "dir"));
}

TEST(PosixShortPath, APathIsItsOwnShortForm) {
  TempTree tree({{"a long directory name/", ""}});
  for (const Text& path : {tree.PathOf("a long directory name"), tree.PathOf("missing"), Text()})
    EXPECT_EQ(ShortPathOf(path), path) << Bytes(path);
}

// A file opened from its search-list folder: every folder below it reached
// without following a link, a link in the last place judged by its target and
// acted on as itself; both ways of walking to the folder.
TEST(PosixAnchored, AFileIsReachedBelowItsFolderWithoutFollowingAFolderLink) {
  for (bool byName : {false, true}) {
    SCOPED_TRACE(byName ? "one name at a time" : "one call");
    SetFolderWalkByNameForTesting(byName);
    TempTree tree({{"root/a/f", "file"}, {"root/a/g", "gone"}, {"elsewhere/f", "outside"}});
    fs::create_directory_symlink(tree.Root() / "elsewhere", tree.Root() / "root/l");
    fs::create_symlink(tree.Root() / "root/a/f", tree.Root() / "root/a/to-f");
    fs::create_symlink(tree.Root() / "root/a", tree.Root() / "root-link");
    const Text root = tree.PathOf("root");
    struct Case {
      const char* path;
      const char* root;  // "" for the tree's root folder
      bool opens;
    } cases[] = {
        {"root/a/f", "root", true},      {"root/a/to-f", "root", true},  {"root/l/f", "root", false},
        {"elsewhere/f", "root", false},  {"root/a", "root", false},      {"root/a/missing", "root", false},
        {"root-link/f", "root-link", true},  // the search-list folder itself is taken as given
    };
    for (const Case& c : cases) {
      FileReader reader;
      EXPECT_EQ(reader.OpenBeneath(tree.PathOf(c.root), tree.PathOf(c.path)), c.opens) << c.path;
    }
    // A link goes as itself; its target stays.
    FileReader link;
    ASSERT_TRUE(link.OpenBeneath(root, tree.PathOf("root/a/to-f")));
    EXPECT_EQ(link.Identity(), FileIdentityOf(tree.PathOf("root/a/f")));
    EXPECT_TRUE(link.DeleteNamed());
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree.Root() / "root/a/to-f")));
    EXPECT_TRUE(fs::exists(tree.Root() / "root/a/f"));
    // The folder swapped for a link after the opening: the act stays in the
    // folder that was opened.
    FileReader g;
    ASSERT_TRUE(g.OpenBeneath(root, tree.PathOf("root/a/g")));
    fs::rename(tree.Root() / "root/a", tree.Root() / "root/a.moved");
    fs::create_directory_symlink(tree.Root() / "elsewhere", tree.Root() / "root/a");
    std::ofstream(tree.Root() / "elsewhere/g") << "outside";
    EXPECT_TRUE(g.DeleteNamed());
    EXPECT_TRUE(fs::exists(tree.Root() / "elsewhere/g"));
    EXPECT_FALSE(fs::exists(tree.Root() / "root/a.moved/g"));
  }
  SetFolderWalkByNameForTesting(false);
}

// The name is taken away and given back only while it holds the opened
// file; a name that holds another file by then is never touched.
TEST(PosixAnchored, NamesAreTakenGivenBackAndDeletedOnlyWhileTheyHoldTheOpenedFile) {
  TempTree tree({{"d/f", "one"}, {"d/other", "two"}});
  const Text root = tree.PathOf("d");
  FileReader f;
  ASSERT_TRUE(f.OpenBeneath(root, tree.PathOf("d/f")));
  EXPECT_TRUE(f.NameLeadsHere());
  ASSERT_TRUE(f.HideName());
  EXPECT_FALSE(fs::exists(tree.Root() / "d/f"));
  EXPECT_EQ(Sorted(RelativeTo(tree.RootText(), WalkTree(tree))).size(), 2u);  // under another name
  EXPECT_FALSE(f.HideName());
  // Another file took the name meanwhile: it stays, and so does ours.
  std::ofstream(tree.Root() / "d/f") << "newcomer";
  EXPECT_FALSE(f.RestoreName());
  fs::remove(tree.Root() / "d/f");
  EXPECT_TRUE(f.RestoreName());
  EXPECT_TRUE(f.NameLeadsHere());
  // The file replaced at its name: neither taken nor deleted.
  fs::rename(tree.Root() / "d/other", tree.Root() / "d/f");
  EXPECT_FALSE(f.NameLeadsHere());
  EXPECT_FALSE(f.HideName());
  EXPECT_FALSE(f.DeleteNamed());
  std::ifstream in(tree.Root() / "d/f");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "two");
}

// Counts the openings of files by anyone (inotify's IN_OPEN).
class OpenWatch {
 public:
  OpenWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenWatch() { ::close(fd_); }
  bool Watch(const fs::path& path) { return inotify_add_watch(fd_, path.c_str(), IN_OPEN) >= 0; }
  int Opens() {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) return count;
      for (ssize_t at = 0; at < got;) {
        auto* event = reinterpret_cast<inotify_event*>(buffer + at);
        if (event->mask & IN_OPEN) ++count;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
};

// A FIFO and a device in a searched tree, and links to them, are never
// opened: not by the search's probe, not by a reader, not by an anchored
// opening, not by the check of which rows remain. A FIFO opened for reading
// releases its writer; a watchdog's device starts the watchdog.
TEST(PosixFiles, AFifoADeviceAndLinksToThemAreNeverOpened) {
  TempTree tree({{"d/a", "same"}, {"d/b", "same"}});
  ASSERT_EQ(mkfifo((tree.Root() / "d/pipe").c_str(), 0600), 0);
  const bool device = mknod((tree.Root() / "d/null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  if (!device) std::cout << "no device node here (mknod needs privilege): the FIFO alone\n";
  fs::create_symlink(tree.Root() / "d/pipe", tree.Root() / "d/to-pipe");
  if (device) fs::create_symlink(tree.Root() / "d/null", tree.Root() / "d/to-null");
  OpenWatch watch;
  ASSERT_TRUE(watch.Watch(tree.Root() / "d/pipe"));
  if (device) {
    ASSERT_TRUE(watch.Watch(tree.Root() / "d/null"));
  }
  std::vector<std::string> names{"pipe", "to-pipe"};
  if (device) names.insert(names.end(), {"null", "to-null"});
  for (const std::string& name : names) {
    const Text path = tree.PathOf("d/" + name);
    EXPECT_EQ(CanOpenFile(path), 0) << name;
    EXPECT_FALSE(ProbeFile(path).readable) << name;
    FileReader reader;
    EXPECT_FALSE(reader.Open(path)) << name;
    EXPECT_FALSE(reader.OpenBeneath(tree.PathOf("d"), path)) << name;
  }
  testing::RecordingWindow window;
  SearchControl control(window, SearchFlavour::Mac);
  ASSERT_EQ(control.Start({tree.PathOf("d")}, SearchOptions{}), SearchControl::StartResult::Started);
  ASSERT_TRUE(window.PumpUntil([&] { return window.stateChanges > 0; }, 600000));
  EXPECT_EQ(window.rows.size(), 2u);
  EXPECT_EQ(watch.Opens(), 0);
}

// One file seen through two mounts (an overlay and its upper folder) has two
// devices and looks like two files with equal bytes: deleting the "copy"
// would delete the only one. A real copy beside it still goes. Needs a mount
// namespace of the test's own (root here; skipped elsewhere).
TEST(PosixDeleteMounts, AFileSeenThroughAnOverlayAndItsUpperFolderIsNotItsOwnCopy) {
  TempTree tree({{"lower/", ""}, {"upper/f", "the only copy"}, {"upper/g", "copied"}, {"other/g", "copied"},
                 {"work/", ""}, {"merged/", ""}});
  if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no mount namespace of our own here: " << std::strerror(errno);
  const std::string options = "lowerdir=" + (tree.Root() / "lower").string() +
                              ",upperdir=" + (tree.Root() / "upper").string() +
                              ",workdir=" + (tree.Root() / "work").string();
  if (mount("overlay", (tree.Root() / "merged").c_str(), "overlay", 0, options.c_str()) != 0)
    GTEST_SKIP() << "no overlay mount here: " << std::strerror(errno);
  ASSERT_NE(FileIdentityOf(tree.PathOf("merged/f")), FileIdentityOf(tree.PathOf("upper/f")));
  DeleteRequest request;
  request.rowPaths = {tree.PathOf("merged/f"), tree.PathOf("upper/f"), tree.PathOf("other/g"), tree.PathOf("upper/g")};
  request.rowRoots = {tree.PathOf("merged"), tree.PathOf("upper"), tree.PathOf("other"), tree.PathOf("upper")};
  request.deletionList = {1, 3};
  request.keptRow = {0, 2};
  const DeleteOutcome outcome = RunDelete(request, DeleteIo::Platform(), {}, {});
  EXPECT_EQ(outcome.deletedRows, std::vector<int>{3});
  umount2((tree.Root() / "merged").c_str(), MNT_DETACH);
  EXPECT_TRUE(fs::exists(tree.Root() / "upper/f"));
  EXPECT_FALSE(fs::exists(tree.Root() / "upper/g"));
  EXPECT_TRUE(fs::exists(tree.Root() / "other/g"));
}

// The same file through an overlay and the folder under it, where the overlay
// numbers the file apart (xino=on, the lower folder on a file system of its
// own): identities differ in the volume and the number, so only the checked
// name taken away can tell. An overlay answers the kept name from its own
// cache of names, whatever became of the name beneath it, so the kept name
// still seems to lead to the kept file when the checked one is the lower
// folder's: deleting it deletes the only copy.
TEST(PosixDeleteMounts, AFileSeenThroughAnOverlayWithItsOwnInodeNumbersIsNotItsOwnCopy) {
  struct Case {
    const char* what;
    const char* checked;  // the row checked; the kept row is its merged view
    const char* kept;
  } cases[] = {
      {"the upper folder's file checked, its merged view kept", "upper/f", "merged/f"},
      {"the lower folder's file checked, its merged view kept", "lower/l", "merged/l"},
      {"the merged view checked, the upper folder's file kept", "merged/f", "upper/f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree({{"lower/", ""}, {"upper/f", "the only copy"}, {"work/", ""}, {"merged/", ""}});
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "no mount namespace of our own here: " << std::strerror(errno);
    // The lower folder on a file system of its own: the overlay then numbers
    // its files apart from the upper folder's.
    if (mount("tmpfs", (tree.Root() / "lower").c_str(), "tmpfs", 0, nullptr) != 0)
      GTEST_SKIP() << "no tmpfs mount here: " << std::strerror(errno);
    std::ofstream(tree.Root() / "lower/l") << "lower only copy";
    const std::string options = "lowerdir=" + (tree.Root() / "lower").string() +
                                ",upperdir=" + (tree.Root() / "upper").string() +
                                ",workdir=" + (tree.Root() / "work").string() + ",xino=on";
    if (mount("overlay", (tree.Root() / "merged").c_str(), "overlay", 0, options.c_str()) != 0)
      GTEST_SKIP() << "no overlay mount with xino here: " << std::strerror(errno);
    // The views are looked at once, as the search does.
    ASSERT_TRUE(fs::exists(tree.Root() / c.kept));
    ASSERT_TRUE(fs::exists(tree.Root() / c.checked));
    const std::string checkedTop = std::string(c.checked).substr(0, std::string(c.checked).find('/'));
    const std::string keptTop = std::string(c.kept).substr(0, std::string(c.kept).find('/'));
    DeleteRequest request;
    request.rowPaths = {tree.PathOf(c.kept), tree.PathOf(c.checked)};
    request.rowRoots = {tree.PathOf(keptTop), tree.PathOf(checkedTop)};
    request.deletionList = {1};
    request.keptRow = {0};
    const DeleteOutcome outcome = RunDelete(request, DeleteIo::Platform(), {}, {});
    EXPECT_TRUE(outcome.deletedRows.empty());
    umount2((tree.Root() / "merged").c_str(), MNT_DETACH);
    EXPECT_TRUE(fs::exists(tree.Root() / "upper/f"));
    EXPECT_TRUE(fs::exists(tree.Root() / "lower/l"));
    umount2((tree.Root() / "lower").c_str(), MNT_DETACH);
  }
}

TEST(PosixFileTime, ReadsTheModificationTimeToTheNanosecondALinkByItsTarget) {
  TempTree tree({{"file", "1"}, {"old", "2"}, {"caf\xE9 x", "3"}, {"dir/", ""}});
  fs::create_symlink(tree.Root() / "file", tree.Root() / "link");
  fs::create_symlink(tree.Root() / "nowhere", tree.Root() / "dangling");
  ASSERT_EQ(mkfifo((tree.Root() / "fifo").c_str(), 0600), 0);
  auto setTime = [&](const char* name, std::int64_t seconds, long nanoseconds, int flags) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tree.Root() / name).c_str(), times, flags), 0) << name;
  };
  setTime("file", 1000000000, 123456789, 0);
  setTime("old", -300000000, 5, 0);  // 1960
  setTime("caf\xE9 x", 1700000000, 0, 0);
  // The link's own time differs from its target's: the target's counts.
  setTime("link", 1200000000, 0, AT_SYMLINK_NOFOLLOW);
  const struct {
    const char* name;
    std::optional<std::int64_t> time;
  } cases[] = {
      {"file", 1000000000123456789},
      {"old", -300000000000000000 + 5},
      {"caf\xE9 x", 1700000000000000000},
      {"link", 1000000000123456789},
      {"dangling", std::nullopt},
      {"dir", std::nullopt},
      {"fifo", std::nullopt},
      {"missing", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FileModifiedTimeOf(tree.PathOf(c.name)), c.time) << c.name;
  EXPECT_EQ(FileModifiedTimeOf(Text()), std::nullopt);
}

}  // namespace
}  // namespace vantrel
