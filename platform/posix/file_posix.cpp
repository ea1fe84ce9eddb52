// File checks and reading on POSIX. Only regular files (or links to them) are
// ever opened: a FIFO or a device found in a searched tree would block, read
// forever or wake a driver (a watchdog starts when its device is opened). So
// the entry's type is read first and anything but a regular file is refused
// unopened; the open itself does not follow a link where the entry was none,
// never blocks and never takes a terminal, and the opened file's type is
// checked once more.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <limits>

#include "engine/file_system.hpp"
#include "platform/posix/anchor_posix.hpp"

namespace vantrel {
namespace {

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Opens what the link entry leads to. The link's target may be replaced
// between the type check and the opening; where the system can hold a file
// without opening it (O_PATH), the target is held first, its type checked on
// that hold, and then the very file held is opened through it, so nothing
// but a regular file is ever opened.
int OpenLinkTarget(int dirFd, const char* name) {
#ifdef O_PATH
  int held = ::openat(dirFd, name, O_PATH | O_CLOEXEC);
  if (held < 0) return -1;
  struct stat st;
  if (fstat(held, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(held);
    return -1;
  }
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", held);
  int fd = ::open(self, kReadFlags);
  ::close(held);
  if (fd >= 0 || errno != ENOENT) return fd;
  // No /proc here: the type check above has to do.
#endif
  return ::openat(dirFd, name, kReadFlags);
}

}  // namespace

int OpenRegularAt(int dirFd, const char* name, struct stat& st, struct stat* entry) {
  struct stat own;
  struct stat& first = entry ? *entry : own;
  if (fstatat(dirFd, name, &first, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  const bool link = S_ISLNK(first.st_mode);
  struct stat target = first;
  if (link && fstatat(dirFd, name, &target, 0) != 0) return -1;
  if (!S_ISREG(target.st_mode)) return -1;
  int fd = link ? OpenLinkTarget(dirFd, name)
                : ::openat(dirFd, name, kReadFlags | O_NOFOLLOW);
  if (fd < 0) return -1;
  // The file opened must be the regular file whose type was read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != target.st_dev || st.st_ino != target.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

namespace {

// Returns the descriptor, or -1; fills st.
int OpenRegularForReading(const Text& path, struct stat& st) {
  std::string bytes = SystemBytesFromText(path);
  if (bytes.empty()) return -1;
  return OpenRegularAt(AT_FDCWD, bytes.c_str(), st, nullptr);
}

FileIdentity IdentityOf(const struct stat& st) {
  return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

int CanOpenFile(const Text& path) {
  struct stat st;
  int fd = OpenRegularForReading(path, st);
  if (fd < 0) return 0;
  ::close(fd);
  return 1;
}

std::int64_t FileSizeOf(const Text& path) {
  std::string bytes = SystemBytesFromText(path);
  if (bytes.empty()) return -1;
  struct stat st;
  if (stat(bytes.c_str(), &st) != 0) return -1;
  if (S_ISDIR(st.st_mode)) return -2;
  return static_cast<std::int64_t>(st.st_size);
}

std::uint32_t FileAttributesOf(const Text&) { return 0; }

bool IsSymbolicLink(const Text& path) {
  std::string bytes = SystemBytesFromText(path);
  struct stat st;
  return !bytes.empty() && lstat(bytes.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

FileIdentity FileIdentityOf(const Text& path) {
  std::string bytes = SystemBytesFromText(path);
  struct stat st;
  if (bytes.empty() || stat(bytes.c_str(), &st) != 0) return {};
  return IdentityOf(st);
}

// The listings give no identities here (an entry's inode may be the link's
// own, and the device is not in it), so every file is asked.
FileIdentity ListedIdentityOf(const FileIdentity&, const ListingSlots::EntryFacts&) { return {}; }

FileProbe ProbeListedFile(const Text& path, const FileIdentity& identity) {
  FileProbe probe = ProbeFile(path);
  if (probe.readable) probe.identity = identity;
  return probe;
}

FileReader::~FileReader() { Close(); }

// The opening's status read tells the identity at once.
const FileIdentity& FileReader::Identity() const { return identity_; }

// One status read of the name, compared with the opening's; an anchored
// reader reads it from its held folder.
bool FileReader::StillAt(const Text& path) const {
  if (handle_ < 0) return false;
  if (anchor_) return AnchorLeadsTo(*anchor_, identity_);
  const FileIdentity now = FileIdentityOf(path);
  return now.known && now == identity_;
}

bool FileReader::Open(const Text& path) {
  Close();
  struct stat st;
  handle_ = OpenRegularForReading(path, st);
  if (handle_ < 0) return false;
  size_ = static_cast<std::int64_t>(st.st_size);
  identity_ = IdentityOf(st);
  return true;
}

std::int64_t FileReader::Read(void* buffer, std::size_t size) {
  if (handle_ < 0) return -1;
  std::size_t total = 0;
  auto* out = static_cast<char*>(buffer);
  // Fill the whole chunk unless the file ends: a short read means the end.
  while (total < size) {
    ssize_t got = ::read(static_cast<int>(handle_), out + total, size - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(total);
}

bool FileReader::Seek(std::int64_t offset) {
  return handle_ >= 0 && ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) == offset;
}

void FileReader::Close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
  size_ = -1;
  identity_ = {};
  anchor_.reset();
}

// stat, not lstat: the walk lists a link as a file and reads its target, so
// the target's time is the one that file has. A time beyond what 64 bits of
// nanoseconds hold (before 1678 or after 2262) takes the nearest end, which
// keeps the order of every other time.
std::optional<std::int64_t> FileModifiedTimeOf(const Text& path) {
  const std::string bytes = SystemBytesFromText(path);
  struct stat st;
  if (bytes.empty() || stat(bytes.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  constexpr std::int64_t kBillion = 1000000000;
  constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / kBillion - 1;
  const auto seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  if (seconds > kMaxSeconds) return std::numeric_limits<std::int64_t>::max();
  if (seconds < -kMaxSeconds) return std::numeric_limits<std::int64_t>::min();
  return seconds * kBillion + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
}

}  // namespace vantrel
