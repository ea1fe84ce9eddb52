// The POSIX acts that make a checked file share its kept copy's file or
// storage, on real files: a link made and renamed over the checked name, each
// step refused in turn; the kernel's sharing of equal extents on a btrfs
// image made by the test, and its refusal on a tmpfs.

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/file_system.hpp"
#include "platform/posix/anchor_posix.hpp"
#include "tests/support/temp_tree.hpp"
#include "tests/support/trash_probe.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

Text TextOf(const fs::path& path) { return TextFromSystemBytes(path.string()); }

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

ino_t InodeOf(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The kept copy (read) and the checked file (to act on), as Delete opens them.
struct Pair {
  FileReader kept, checked;
  bool Open(const fs::path& root, const fs::path& keptPath, const fs::path& checkedPath) {
    return kept.OpenBeneath(TextOf(root), TextOf(keptPath), false) &&
           checked.OpenBeneath(TextOf(root), TextOf(checkedPath), true);
  }
};

struct HookReset {
  ~HookReset() { SetLinkStepHookForTesting({}); }
};

// The checked name holds the kept copy's file after, and no fresh name is
// left; a step refused, or a file changed at a step, leaves the checked file
// as it was, under its name, and no fresh name either.
TEST(PosixLinks, TheCheckedNameHoldsTheKeptFileOrItsOwnAtEveryStep) {
  HookReset reset;
  struct Case {
    const char* what;
    LinkStep at;
    bool refuse;                                   // the step fails as the system would
    std::function<void(const TempTree&)> meddle;   // done right before the step
    ActResult expected;
  } cases[] = {
      {"no step refused", LinkStep::MakeLink, false, {}, ActResult::Done},
      {"the link refused", LinkStep::MakeLink, true, {}, ActResult::Failed},
      {"the check refused", LinkStep::CheckLink, true, {}, ActResult::Failed},
      {"the rename refused", LinkStep::Rename, true, {}, ActResult::Failed},
      {"the checked file written before the rename", LinkStep::Rename, false,
       [](const TempTree& t) { std::ofstream(t.Root() / "d/copy", std::ios::app) << "!"; }, ActResult::Failed},
      {"the kept copy written before the link", LinkStep::MakeLink, false,
       [](const TempTree& t) { std::ofstream(t.Root() / "k/keep", std::ios::app) << "!"; }, ActResult::Failed},
      {"another file put at the checked name before the rename", LinkStep::Rename, false,
       [](const TempTree& t) {
         std::ofstream(t.Root() / "d/other") << "not compared";
         fs::rename(t.Root() / "d/other", t.Root() / "d/copy");
       },
       ActResult::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree({{"k/keep", "same bytes"}, {"d/copy", "same bytes"}});
    const std::string before = Contents(tree.Root() / "d/copy");
    Pair pair;
    ASSERT_TRUE(pair.Open(tree.Root(), tree.Root() / "k/keep", tree.Root() / "d/copy"));
    const ino_t kept = InodeOf(tree.Root() / "k/keep");
    const ino_t own = InodeOf(tree.Root() / "d/copy");
    std::vector<LinkStep> seen;
    SetLinkStepHookForTesting([&](LinkStep step) {
      seen.push_back(step);
      if (step != c.at) return true;
      if (c.meddle) c.meddle(tree);
      return !c.refuse;
    });
    const ActResult result = pair.checked.ReplaceByLinkTo(pair.kept);
    SetLinkStepHookForTesting({});
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(Names(tree.Root() / "d"), std::vector<std::string>{"copy"});
    if (c.expected == ActResult::Done) {
      EXPECT_EQ(seen, (std::vector<LinkStep>{LinkStep::MakeLink, LinkStep::CheckLink, LinkStep::Rename}));
      EXPECT_EQ(InodeOf(tree.Root() / "d/copy"), kept);
      EXPECT_EQ(InodeOf(tree.Root() / "k/keep"), kept);
    } else {
      EXPECT_NE(InodeOf(tree.Root() / "d/copy"), kept);
      if (!c.meddle) {
        EXPECT_EQ(InodeOf(tree.Root() / "d/copy"), own);
        EXPECT_EQ(Contents(tree.Root() / "d/copy"), before);
      }
    }
  }
}

// One file by two names is no copy of itself: nothing is linked or shared.
TEST(PosixLinks, OneFileByTwoNamesIsLeftAsItIs) {
  TempTree tree({{"k/keep", "one file"}, {"d/", ""}});
  fs::create_hard_link(tree.Root() / "k/keep", tree.Root() / "d/copy");
  for (bool share : {false, true}) {
    Pair pair;
    ASSERT_TRUE(pair.Open(tree.Root(), tree.Root() / "k/keep", tree.Root() / "d/copy"));
    EXPECT_NE(share ? pair.checked.ShareStorageWith(pair.kept) : pair.checked.ReplaceByLinkTo(pair.kept),
              ActResult::Done);
    EXPECT_EQ(Names(tree.Root() / "d"), std::vector<std::string>{"copy"});
    EXPECT_EQ(Contents(tree.Root() / "d/copy"), "one file");
  }
}

// A link across file systems cannot be made: refused, the file as it was.
TEST(PosixLinks, AnotherFileSystemRefusesAndLeavesTheFile) {
  TempTree tree({{"k/keep", "same bytes"}, {"d/", ""}});
  testing::ScratchMount mount(tree.Root() / "d");
  if (!mount.Ready()) GTEST_SKIP() << mount.Why();
  std::ofstream(tree.Root() / "d/copy") << "same bytes";
  Pair pair;
  ASSERT_TRUE(pair.Open(tree.Root(), tree.Root() / "k/keep", tree.Root() / "d/copy"));
  const ino_t own = InodeOf(tree.Root() / "d/copy");
  EXPECT_EQ(pair.checked.ReplaceByLinkTo(pair.kept), ActResult::Refused);
  EXPECT_EQ(Names(tree.Root() / "d"), std::vector<std::string>{"copy"});
  EXPECT_EQ(InodeOf(tree.Root() / "d/copy"), own);
}

// A link makes the checked name one more name of the kept file, with the kept
// file's owner and permissions. Linked to another user's file, a person's
// file becomes that user's to write, and may no longer be its owner's to
// read; made writable by everyone, or readable by its owner alone, it is no
// longer the file that path led to. Such a copy is left as it was.
TEST(PosixLinks, AKeptCopyOfAnotherOwnerOrOtherPermissionsIsNotLinkedTo) {
  struct Case {
    const char* what;
    bool asRoot;  // changing a file's owner needs root
    std::function<bool(const fs::path& kept)> make;
  } cases[] = {
      {"the kept copy another user's", true,
       [](const fs::path& k) { return ::chown(k.c_str(), 65534, 65534) == 0; }},
      {"the kept copy writable by everyone", false, [](const fs::path& k) { return ::chmod(k.c_str(), 0666) == 0; }},
      {"the kept copy readable by its owner alone", false,
       [](const fs::path& k) { return ::chmod(k.c_str(), 0600) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asRoot && ::geteuid() != 0) {
      std::cout << "skipped here, not root: " << c.what << "\n";
      continue;
    }
    TempTree tree({{"k/keep", "same bytes"}, {"d/copy", "same bytes"}});
    ASSERT_EQ(::chmod((tree.Root() / "d/copy").c_str(), 0644), 0);
    ASSERT_EQ(::chmod((tree.Root() / "k/keep").c_str(), 0644), 0);
    ASSERT_TRUE(c.make(tree.Root() / "k/keep"));
    struct stat before {};
    ASSERT_EQ(::lstat((tree.Root() / "d/copy").c_str(), &before), 0);
    Pair pair;
    ASSERT_TRUE(pair.Open(tree.Root(), tree.Root() / "k/keep", tree.Root() / "d/copy"));
    EXPECT_NE(pair.checked.ReplaceByLinkTo(pair.kept), ActResult::Done);
    struct stat after {};
    ASSERT_EQ(::lstat((tree.Root() / "d/copy").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(Names(tree.Root() / "d"), std::vector<std::string>{"copy"});
  }
}

// Rewrites a file in place with bytes of its size and sets its modification
// time back, as tools that keep times do (and any owner may by hand); waits
// until the time of its last change, which nobody sets, shows it.
void RewriteKeepingTime(const fs::path& path, const std::string& bytes) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_EQ(static_cast<std::size_t>(before.st_size), bytes.size());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  struct stat now {};
  do {
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
  } while (now.st_ctim.tv_sec == before.st_ctim.tv_sec && now.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
  ASSERT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  ASSERT_EQ(now.st_size, before.st_size);
}

// Between the comparison and the rename, a file rewritten with bytes of its
// size and its time set back has changed all the same: the checked file's
// new bytes are not lost under the link, and the kept copy's new bytes are
// not put under the checked name.
TEST(PosixLinks, AFileRewrittenWithItsTimeSetBackIsNotLinked) {
  HookReset reset;
  struct Case {
    const char* what;
    const char* rewritten;
    LinkStep at;
    std::string checkedAfter;
  } cases[] = {
      {"the checked file rewritten before the rename", "d/copy", LinkStep::Rename, "SAME bytes"},
      {"the kept copy rewritten before the link", "k/keep", LinkStep::MakeLink, "same bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree({{"k/keep", "same bytes"}, {"d/copy", "same bytes"}});
    Pair pair;
    ASSERT_TRUE(pair.Open(tree.Root(), tree.Root() / "k/keep", tree.Root() / "d/copy"));
    const ino_t kept = InodeOf(tree.Root() / "k/keep");
    SetLinkStepHookForTesting([&](LinkStep step) {
      if (step == c.at) RewriteKeepingTime(tree.Root() / c.rewritten, "SAME bytes");
      return true;
    });
    const ActResult result = pair.checked.ReplaceByLinkTo(pair.kept);
    SetLinkStepHookForTesting({});
    EXPECT_NE(result, ActResult::Done);
    EXPECT_NE(InodeOf(tree.Root() / "d/copy"), kept);
    EXPECT_EQ(Contents(tree.Root() / "d/copy"), c.checkedAfter);
    EXPECT_EQ(Names(tree.Root() / "d"), std::vector<std::string>{"copy"});
  }
}

// The physical offsets of a file's extents (FIEMAP), after a sync.
std::vector<std::uint64_t> PhysicalExtents(const fs::path& path) {
  std::vector<std::uint64_t> out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  constexpr unsigned kExtents = 256;
  std::vector<unsigned char> buffer(sizeof(fiemap) + kExtents * sizeof(fiemap_extent));
  auto* map = reinterpret_cast<fiemap*>(buffer.data());
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_flags = FIEMAP_FLAG_SYNC;
  map->fm_extent_count = kExtents;
  if (::ioctl(fd, FS_IOC_FIEMAP, map) == 0)
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i) out.push_back(map->fm_extents[i].fe_physical);
  ::close(fd);
  return out;
}

std::uint64_t UsedBytes(const fs::path& folder) {
  ::sync();
  struct statvfs vfs {};
  ::statvfs(folder.c_str(), &vfs);
  return static_cast<std::uint64_t>(vfs.f_blocks - vfs.f_bfree) * vfs.f_frsize;
}

// Two 50 MB copies on a btrfs image: after sharing, the checked file's
// extents lie at the kept copy's physical offsets, each file keeps its name,
// owner, mode and contents, and a write to one leaves the other as it was.
TEST(PosixSharedStorage, ABtrfsImageSharesTheExtentsOfEqualFiles) {
  TempTree tree({{"image/", ""}, {"mnt/", ""}});
  testing::ImageMount mount(tree.Root() / "image/btrfs.img", tree.Root() / "mnt", 300);
  if (!mount.Ready()) GTEST_SKIP() << mount.Why();
  const fs::path keep = tree.Root() / "mnt/keep";
  const fs::path copy = tree.Root() / "mnt/copy";
  std::string block(1 << 20, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 7919) >> 5);
  {
    std::ofstream a(keep, std::ios::binary), b(copy, std::ios::binary);
    for (int i = 0; i < 50; ++i) {
      block[0] = static_cast<char>(i);
      a << block;
      b << block;
    }
  }
  ::chmod(copy.c_str(), 0640);
  const std::uint64_t usedBefore = UsedBytes(tree.Root() / "mnt");
  ASSERT_NE(PhysicalExtents(keep), PhysicalExtents(copy));
  Pair pair;
  ASSERT_TRUE(pair.Open(tree.Root() / "mnt", keep, copy));
  EXPECT_EQ(pair.checked.ShareStorageWith(pair.kept), ActResult::Done);
  const std::vector<std::uint64_t> kept = PhysicalExtents(keep);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(PhysicalExtents(copy), kept);
  const std::uint64_t usedAfter = UsedBytes(tree.Root() / "mnt");
  std::cout << "space used on the image: " << usedBefore / 1000000 << " MB before, " << usedAfter / 1000000
            << " MB after\n";
  EXPECT_LT(usedAfter + 40'000'000, usedBefore);
  EXPECT_NE(InodeOf(keep), InodeOf(copy));
  EXPECT_EQ((fs::status(copy).permissions() & fs::perms::all), fs::perms(0640));
  EXPECT_EQ(Contents(keep), Contents(copy));
  { std::ofstream(copy, std::ios::binary | std::ios::in) << "changed"; }
  EXPECT_NE(Contents(keep).substr(0, 7), "changed");
  EXPECT_EQ(Contents(copy).substr(0, 7), "changed");
}

// Files that differ are not shared; a tmpfs shares nothing: each left as it was.
TEST(PosixSharedStorage, DifferentFilesAndARefusingFileSystemAreLeftAsTheyWere) {
  {
    TempTree tree({{"mnt/", ""}});
    testing::ScratchMount mount(tree.Root() / "mnt");
    if (!mount.Ready()) GTEST_SKIP() << mount.Why();
    std::ofstream(tree.Root() / "mnt/keep") << "same bytes";
    std::ofstream(tree.Root() / "mnt/copy") << "same bytes";
    Pair pair;
    ASSERT_TRUE(pair.Open(tree.Root() / "mnt", tree.Root() / "mnt/keep", tree.Root() / "mnt/copy"));
    EXPECT_EQ(pair.checked.ShareStorageWith(pair.kept), ActResult::Refused);
    EXPECT_EQ(Contents(tree.Root() / "mnt/copy"), "same bytes");
    EXPECT_NE(InodeOf(tree.Root() / "mnt/copy"), InodeOf(tree.Root() / "mnt/keep"));
  }
  TempTree tree({{"image/", ""}, {"mnt/", ""}});
  testing::ImageMount mount(tree.Root() / "image/btrfs.img", tree.Root() / "mnt", 300);
  if (!mount.Ready()) GTEST_SKIP() << mount.Why();
  std::string bytes(256 * 1024, 'x');
  std::ofstream(tree.Root() / "mnt/keep", std::ios::binary) << bytes;
  bytes[200000] = 'y';
  std::ofstream(tree.Root() / "mnt/copy", std::ios::binary) << bytes;
  Pair pair;
  ASSERT_TRUE(pair.Open(tree.Root() / "mnt", tree.Root() / "mnt/keep", tree.Root() / "mnt/copy"));
  EXPECT_EQ(pair.checked.ShareStorageWith(pair.kept), ActResult::Failed);
  EXPECT_EQ(Contents(tree.Root() / "mnt/copy"), bytes);
  EXPECT_NE(PhysicalExtents(tree.Root() / "mnt/copy"), PhysicalExtents(tree.Root() / "mnt/keep"));
}

}  // namespace
}  // namespace vantrel
