// Anchored readers on POSIX: a file is reached from its search-list folder one
// folder at a time without following a link, read through a descriptor opened
// from its folder's handle, and its name is acted on only through that handle
// (renameat, unlinkat), each act after a status read of the name from there
// shows the entry that was opened. Another user who swaps a folder on the way
// for a link, or the file for another, redirects nothing: the held folder is
// the one walked, and a name that no longer holds the entry opened is left
// alone. What stays open is a swap inside the held folder itself, by someone
// who may write there, between the last status read and the act.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>
#include <vector>

#include "platform/posix/anchor_posix.hpp"
#include "platform/posix/trash_posix.hpp"

#ifdef __linux__
#include <linux/fs.h>
#include <linux/openat2.h>
#endif

namespace vantrel {
namespace {

std::atomic<bool> walkByName{false};

std::mutex linkHookLock;
std::function<bool(LinkStep)> linkHook;

// False when a test's hook refuses the step.
bool StepAllowed(LinkStep step) {
  std::function<bool(LinkStep)> hook;
  {
    std::lock_guard<std::mutex> lock(linkHookLock);
    hook = linkHook;
  }
  if (hook && !hook(step)) {
    errno = EIO;
    return false;
  }
  return true;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Tells whether the open file still has the size and times it had when it
// was opened: nobody wrote to it since it was compared. The time of the last
// change cannot be set back as the modification time can.
bool Unchanged(int fd, std::int64_t size, const FileReader::Anchor& a) {
  struct stat st;
  return fstat(fd, &st) == 0 && static_cast<std::int64_t>(st.st_size) == size && SameTime(st.st_mtim, a.modified) &&
         SameTime(st.st_ctim, a.changed);
}

// What an errno of a link or sharing call means for the file left as it was:
// the file system does not do it there, or something changed.
ActResult RefusalOf(int error) {
  switch (error) {
    case EXDEV:
    case EMLINK:
    case EPERM:
    case EACCES:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case EOPNOTSUPP:
    case ENOTTY:
    case ENOSYS:
    case EINVAL:
      return ActResult::Refused;
    default:
      return ActResult::Failed;
  }
}

FileIdentity IdentityOf(const struct stat& st) {
  return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Opens the folder folder (names joined by "/", none empty, "." or "..")
// below the open folder top without following a link: in one call where the
// kernel can (openat2), else one name at a time. The descriptor, or -1.
int OpenFolderBeneath(int top, const std::string& folder) {
  if (folder.empty()) return ::fcntl(top, F_DUPFD_CLOEXEC, 0);
#if defined(__linux__) && defined(SYS_openat2)
  if (!walkByName.load()) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, top, folder.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG)) return static_cast<int>(fd);
  }
#endif
  int at = ::fcntl(top, F_DUPFD_CLOEXEC, 0);
  std::size_t from = 0;
  while (at >= 0 && from <= folder.size()) {
    std::size_t end = folder.find('/', from);
    if (end == std::string::npos) end = folder.size();
    const std::string name = folder.substr(from, end - from);
    int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    ::close(at);
    at = next;
    from = end + 1;
  }
  return at;
}

bool SameEntry(int dirFd, const std::string& name, const FileIdentity& entry) {
  struct stat st;
  return fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && IdentityOf(st) == entry;
}

// Renames from to to in the folder, never over a file that is there.
bool RenameNoReplace(int dirFd, const std::string& from, const std::string& to) {
#if defined(__linux__) && defined(SYS_renameat2)
  if (::syscall(SYS_renameat2, dirFd, from.c_str(), dirFd, to.c_str(), 1 /* RENAME_NOREPLACE */) == 0) return true;
  if (errno != ENOSYS && errno != EINVAL) return false;
#endif
  // A second name first, then the first one taken away: link refuses to
  // replace what is there.
  if (::linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) != 0) return false;
  return ::unlinkat(dirFd, from.c_str(), 0) == 0;
}

std::string FreshHiddenName() {
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t seed = std::random_device{}() ^ (std::uint64_t{std::random_device{}()} << 32);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, ".vantrel-%016llx-%llu",
                static_cast<unsigned long long>(seed ^ static_cast<std::uint64_t>(::getpid())),
                static_cast<unsigned long long>(++counter));
  return buffer;
}

}  // namespace

void SetFolderWalkByNameForTesting(bool byName) { walkByName.store(byName); }

void SetLinkStepHookForTesting(std::function<bool(LinkStep)> hook) {
  std::lock_guard<std::mutex> lock(linkHookLock);
  linkHook = std::move(hook);
}

FileReader::Anchor::~Anchor() {
  if (dirFd >= 0) ::close(dirFd);
}

bool AnchorLeadsTo(const FileReader::Anchor& anchor, const FileIdentity& file) {
  if (!SameEntry(anchor.dirFd, anchor.Current(), anchor.entry)) return false;
  if (!anchor.link) return true;
  struct stat st;
  return fstatat(anchor.dirFd, anchor.Current().c_str(), &st, 0) == 0 && IdentityOf(st) == file;
}

bool FileReader::OpenBeneath(const Text& root, const Text& path, bool forActing) {
  Close();
  std::string top = SystemBytesFromText(root);
  const std::string whole = SystemBytesFromText(path);
  if (top.empty() || whole.empty()) return false;
  if (top.back() != '/') top.push_back('/');
  if (whole.size() <= top.size() || whole.compare(0, top.size(), top) != 0) return false;
  const std::string below = whole.substr(top.size());
  const std::size_t slash = below.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : below.substr(0, slash);
  auto anchor = std::make_shared<Anchor>();
  anchor->name = slash == std::string::npos ? below : below.substr(slash + 1);
  if (anchor->name.empty() || anchor->name == "." || anchor->name == "..") return false;
  // The search-list folder is opened as the user gave it; below it nothing is followed.
  const int rootFd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return false;
  anchor->dirFd = OpenFolderBeneath(rootFd, folder);
  ::close(rootFd);
  if (anchor->dirFd < 0) return false;
  struct stat st, entry;
  const int fd = OpenRegularAt(anchor->dirFd, anchor->name.c_str(), st, &entry);
  if (fd < 0) return false;
  anchor->link = S_ISLNK(entry.st_mode);
  anchor->acts = forActing;
  anchor->entry = IdentityOf(entry);
  anchor->modified = st.st_mtim;
  anchor->changed = st.st_ctim;
  handle_ = fd;
  size_ = static_cast<std::int64_t>(st.st_size);
  identity_ = IdentityOf(st);
  anchor_ = std::move(anchor);
  return true;
}

bool FileReader::OpenSame(const FileReader& held) {
  Close();
  if (held.handle_ < 0) return false;
  const int fd = ::fcntl(static_cast<int>(held.handle_), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return false;
  }
  handle_ = fd;
  size_ = static_cast<std::int64_t>(st.st_size);
  identity_ = IdentityOf(st);
  anchor_ = held.anchor_;
  return true;
}

bool FileReader::MayBeSameFileAs(const FileReader& other) const {
  struct stat a, b;
  if (handle_ < 0 || other.handle_ < 0 || fstat(static_cast<int>(handle_), &a) != 0 ||
      fstat(static_cast<int>(other.handle_), &b) != 0)
    return false;
  return a.st_dev != b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool FileReader::NameLeadsHere() const {
  if (handle_ < 0 || !anchor_ || !AnchorLeadsTo(*anchor_, identity_)) return false;
  // The name is opened afresh as well: a network file system answers a
  // status read from its cache, an opening from the server.
  struct stat st;
  const int fd = OpenRegularAt(anchor_->dirFd, anchor_->Current().c_str(), st, nullptr);
  if (fd < 0) return false;
  ::close(fd);
  return IdentityOf(st) == identity_;
}

bool FileReader::HideName() {
  if (handle_ < 0 || !anchor_ || !anchor_->acts || !anchor_->hidden.empty()) return false;
  Anchor& a = *anchor_;
  if (!AnchorLeadsTo(a, identity_)) return false;
  const std::string hidden = FreshHiddenName();
  if (!RenameNoReplace(a.dirFd, a.name, hidden)) return false;
  a.hidden = hidden;
  // Another entry may have been put at the name between the look and the
  // rename: that one is given its name back at once.
  if (!SameEntry(a.dirFd, a.hidden, a.entry)) {
    RestoreName();
    return false;
  }
  return true;
}

bool FileReader::RestoreName() {
  if (!anchor_ || anchor_->hidden.empty()) return false;
  Anchor& a = *anchor_;
  if (!RenameNoReplace(a.dirFd, a.hidden, a.name)) return false;
  a.hidden.clear();
  return true;
}

bool FileReader::DeleteNamed() {
  if (handle_ < 0 || !anchor_ || !anchor_->acts) return false;
  const Anchor& a = *anchor_;
  const bool gone = AnchorLeadsTo(a, identity_) && ::unlinkat(a.dirFd, a.Current().c_str(), 0) == 0;
  if (gone) Close();
  return gone;
}

ActResult FileReader::TrashNamed() {
  if (handle_ < 0 || !anchor_ || !anchor_->acts) return ActResult::Failed;
  const Anchor& a = *anchor_;
  if (!AnchorLeadsTo(a, identity_)) return ActResult::Failed;
  // The path the file had, as the trash records it for restoring: its held
  // folder as the system names it now, and its own name.
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", a.dirFd);
  std::string folder(4096, '\0');
  const ssize_t length = ::readlink(self, folder.data(), folder.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= folder.size() || folder[0] != '/') return ActResult::Failed;
  folder.resize(static_cast<std::size_t>(length));
  if (folder.back() != '/') folder.push_back('/');
  const TrashResult moved = MoveToTrashAt(a.dirFd, a.Current(), folder + a.name, static_cast<dev_t>(a.entry.volume),
                                          static_cast<ino_t>(a.entry.index), TrashPlaces::Platform(), std::time(nullptr));
  switch (moved.refusal) {
    case TrashRefusal::None:
      Close();
      return ActResult::Done;
    case TrashRefusal::NoTrash:
      return ActResult::NoTrash;
    case TrashRefusal::NotPermitted:
      return ActResult::NotPermitted;
    default:
      return ActResult::Failed;
  }
}

ActResult FileReader::ReplaceByLinkTo(const FileReader& kept) {
  // A checked link frees nothing by becoming another kind of link.
  if (handle_ < 0 || !anchor_ || !anchor_->acts || !anchor_->hidden.empty() || anchor_->link) return ActResult::Failed;
  if (kept.handle_ < 0 || !kept.anchor_ || !kept.identity_.known || kept.identity_ == identity_)
    return ActResult::Failed;
  const Anchor& a = *anchor_;
  const int fd = static_cast<int>(handle_);
  const int keptFd = static_cast<int>(kept.handle_);
  // Both files as they were compared, and the checked name still holding its file.
  if (!Unchanged(fd, size_, a) || !Unchanged(keptFd, kept.size_, *kept.anchor_) || !AnchorLeadsTo(a, identity_))
    return ActResult::Failed;
  // The checked name takes the kept file's owner and permissions with the
  // link: another user's copy would make the checked file theirs.
  struct stat mine, theirs;
  if (fstat(fd, &mine) != 0 || fstat(keptFd, &theirs) != 0) return ActResult::Failed;
  if (mine.st_uid != theirs.st_uid || mine.st_gid != theirs.st_gid || (mine.st_mode & 07777) != (theirs.st_mode & 07777))
    return ActResult::OtherOwner;
  const std::string temp = FreshHiddenName();
  // The very file held is linked, through its descriptor: whatever its own
  // name holds by now does not matter. Without /proc, its name in its held
  // folder is linked, and the check below tells whether that was the file.
  if (!StepAllowed(LinkStep::MakeLink)) return RefusalOf(errno);
  if (!Unchanged(keptFd, kept.size_, *kept.anchor_)) return ActResult::Failed;
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", keptFd);
  if (::linkat(AT_FDCWD, self, a.dirFd, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    const int error = errno;
    if (error != ENOENT || ::access("/proc/self/fd", F_OK) == 0 ||
        ::linkat(kept.anchor_->dirFd, kept.anchor_->Current().c_str(), a.dirFd, temp.c_str(),
                 kept.anchor_->link ? AT_SYMLINK_FOLLOW : 0) != 0)
      return RefusalOf(error == ENOENT ? errno : error);
  }
  // The link changed the kept file's time of change; from here on that time
  // is the one a later write would change.
  struct stat linkedKept;
  if (fstat(keptFd, &linkedKept) != 0) linkedKept.st_ctim = {};
  FileReader::Anchor keptNow;
  keptNow.modified = kept.anchor_->modified;
  keptNow.changed = linkedKept.st_ctim;
  // The fresh name goes again, only while it holds what was linked there.
  auto dropTemp = [&] {
    struct stat st;
    if (fstatat(a.dirFd, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && IdentityOf(st) == kept.identity_)
      ::unlinkat(a.dirFd, temp.c_str(), 0);
  };
  struct stat made;
  if (!StepAllowed(LinkStep::CheckLink) || fstatat(a.dirFd, temp.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0 ||
      IdentityOf(made) != kept.identity_ || !S_ISREG(made.st_mode)) {
    dropTemp();
    return ActResult::Failed;
  }
  // Last look before the one step: the name holds the compared file, and
  // neither file was written since it was compared.
  if (!StepAllowed(LinkStep::Rename)) {
    const int error = errno;
    dropTemp();
    return RefusalOf(error);
  }
  if (!AnchorLeadsTo(a, identity_) || !Unchanged(fd, size_, a) || !Unchanged(keptFd, kept.size_, keptNow)) {
    dropTemp();
    return ActResult::Failed;
  }
  if (::renameat(a.dirFd, temp.c_str(), a.dirFd, a.name.c_str()) != 0) {
    const int error = errno;
    dropTemp();
    return RefusalOf(error);
  }
  // A rename between two names of one file does nothing and leaves both.
  dropTemp();
  struct stat now;
  const bool linked = fstatat(a.dirFd, a.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && IdentityOf(now) == kept.identity_;
  // The kept file's own change time moved with each link made to it: the
  // next checked file of its group compares with that.
  if (linked) kept.anchor_->changed = now.st_ctim;
  Close();
  return linked ? ActResult::Done : ActResult::Failed;
}

ActResult FileReader::ShareStorageWith(const FileReader& kept) {
#if defined(__linux__) && defined(FIDEDUPERANGE)
  if (handle_ < 0 || !anchor_ || !anchor_->acts || anchor_->link || kept.handle_ < 0) return ActResult::Failed;
  if (size_ != kept.size_ || size_ < 0 || !identity_.known || identity_ == kept.identity_) return ActResult::Failed;
  int target = static_cast<int>(handle_);
  int reopened = -1;
  // The kernel shares at most this much per call on some file systems, and
  // may share less than asked: the loop goes on from where it got.
  constexpr std::uint64_t kChunk = 16u << 20;
  std::vector<unsigned char> buffer(sizeof(file_dedupe_range) + sizeof(file_dedupe_range_info));
  auto* range = reinterpret_cast<file_dedupe_range*>(buffer.data());
  ActResult result = ActResult::Done;
  const auto size = static_cast<std::uint64_t>(size_);
  for (std::uint64_t at = 0; at < size;) {
    std::fill(buffer.begin(), buffer.end(), 0);
    range->src_offset = at;
    range->src_length = std::min(kChunk, size - at);
    range->dest_count = 1;
    range->info[0].dest_fd = target;
    range->info[0].dest_offset = at;
    if (::ioctl(static_cast<int>(kept.handle_), FIDEDUPERANGE, range) != 0) {
      const int error = errno;
      // Only its owner, root, or a writer may share a file's storage: the
      // reader's own opening is read-only, so it is opened for writing once,
      // as the same file.
      if ((error == EPERM || error == EACCES || error == EINVAL) && reopened < 0) {
        char self[40];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", target);
        reopened = ::open(self, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        struct stat st;
        if (reopened >= 0 && fstat(reopened, &st) == 0 && IdentityOf(st) == identity_ && S_ISREG(st.st_mode)) {
          target = reopened;
          continue;
        }
      }
      result = RefusalOf(error);
      break;
    }
    const auto& info = range->info[0];
    if (info.status == FILE_DEDUPE_RANGE_DIFFERS) {
      result = ActResult::Failed;
      break;
    }
    if (info.status < 0) {
      result = RefusalOf(-info.status);
      break;
    }
    if (info.bytes_deduped == 0) {
      result = ActResult::Refused;
      break;
    }
    at += info.bytes_deduped;
  }
  if (reopened >= 0) ::close(reopened);
  if (result == ActResult::Done) Close();
  return result;
#else
  (void)kept;
  return ActResult::Refused;
#endif
}

}  // namespace vantrel
