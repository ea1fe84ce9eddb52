// The freedesktop.org trash, reached through the compared file's folder
// descriptor. Every folder inside a trash is opened with O_NOFOLLOW and checked
// on its descriptor, so a link or a foreign folder planted in a shared top
// directory never receives a user's file. The trash of a file is chosen by the
// mount the file was reached through (statx's mount id), because a rename
// across two mounts of one file system fails just as one across devices does.

#include "platform/posix/trash_posix.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vantrel {

namespace {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Close() { return ::close(std::exchange(fd_, -1)); }

 private:
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

std::function<void()>& BeforeMoveHook() {
  static std::function<void()> hook;
  return hook;
}

// The info file's name must fit NAME_MAX with ".trashinfo" after it.
constexpr std::size_t kInfoSuffixLength = 10;
constexpr std::size_t kMaxTrashedName = NAME_MAX - kInfoSuffixLength;
// A bound on the names tried; a trash with this many entries of one name is
// not one a person keeps on purpose.
constexpr int kMaxNameTries = 100000;

TrashResult Refused(TrashRefusal refusal, int error) {
  TrashResult result;
  result.refusal = refusal;
  result.error = error;
  return result;
}

// What the person is told about a failed write into the trash or a failed move.
TrashRefusal RefusalFor(int error) {
  switch (error) {
    case EXDEV:
      return TrashRefusal::NoTrash;
    case EACCES:
    case EPERM:
    case EROFS:
      return TrashRefusal::NotPermitted;
    default:
      return TrashRefusal::Failed;
  }
}

std::optional<std::uint64_t> MountIdAt(int dirFd, const char* path, int flags) {
  struct statx sx {};
  if (::statx(dirFd, path, flags | AT_NO_AUTOMOUNT, STATX_MNT_ID, &sx) != 0) return std::nullopt;
  if ((sx.stx_mask & STATX_MNT_ID) == 0) return std::nullopt;
  return sx.stx_mnt_id;
}

// The folder's path as the kernel knows it, through the mount it was opened by.
std::string KernelPathOf(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  std::string buffer(PATH_MAX, '\0');
  ssize_t n = ::readlink(link, buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size() || buffer[0] != '/') return std::string();
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

bool ReadWholeFile(const char* path, std::string& out) {
  Fd fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) return false;
  char chunk[16384];
  for (;;) {
    ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(chunk, static_cast<std::size_t>(n));
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes each missing folder of an absolute path, mode 0700, as a first trash
// in a fresh home needs "~/.local/share" too. Returns the errno of the last
// folder that could not be made (0 when none failed).
int MakeFolders(const std::string& path) {
  int error = 0;
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) error = errno;
    if (slash == std::string::npos) break;
  }
  return error;
}

// The nearest existing folder of path, the path itself first.
std::string NearestExisting(std::string path, struct stat& st) {
  while (!path.empty()) {
    if (::stat(path.c_str(), &st) == 0) return path;
    if (errno != ENOENT && errno != ENOTDIR) return std::string();
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    path = slash == 0 ? (path == "/" ? std::string() : std::string("/")) : path.substr(0, slash);
  }
  return std::string();
}

bool IsPlainAbsolute(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// The part of path below folder ("a/b" for "/m/a/b" below "/m"), or nothing.
std::optional<std::string> Below(const std::string& path, const std::string& folder) {
  if (folder == "/") return path.size() > 1 ? std::optional(path.substr(1)) : std::nullopt;
  if (path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
      path[folder.size()] == '/')
    return path.substr(folder.size() + 1);
  return std::nullopt;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string DeletionDateOf(std::time_t now) {
  struct tm local {};
  char text[32] = "";
  if (::localtime_r(&now, &local) == nullptr) return std::string();
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// The name tried for the counter-th time: "name", then "name-0001", ...,
// shortened where it would not leave room for ".trashinfo" (never inside a
// UTF-8 sequence).
std::string TrashedCandidate(const std::string& base, int counter) {
  std::string suffix;
  if (counter > 0) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "-%04d", counter);
    suffix = digits;
  }
  std::string keep = base;
  if (keep.size() + suffix.size() > kMaxTrashedName) {
    std::size_t cut = kMaxTrashedName - suffix.size();
    while (cut > 0 && (static_cast<unsigned char>(keep[cut]) & 0xC0) == 0x80) --cut;
    keep.resize(cut);
  }
  return keep + suffix;
}

struct TrashFolder {
  Fd fd;
  std::string path;
  int error = 0;  // why there is none, when fd is not valid
};

// Opens name below parent as a folder of uid's own: no link, no folder of
// another owner. Creates it (0700) when create says so and it is missing.
TrashFolder OwnFolderAt(int parent, const std::string& parentPath, const char* name, uid_t uid,
                        bool create) {
  TrashFolder folder;
  if (create && ::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) {
    folder.error = errno;
    return folder;
  }
  Fd fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.Valid()) {
    folder.error = errno;
    return folder;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    folder.error = errno;
    return folder;
  }
  if (st.st_uid != uid) {
    folder.error = EPERM;
    return folder;
  }
  folder.fd = std::move(fd);
  folder.path = JoinPath(parentPath, name);
  return folder;
}

// The trash of a top directory: "$top/.Trash/$uid" where ".Trash" is a sticky
// folder and no link, else "$top/.Trash-$uid".
TrashFolder TopDirectoryTrash(int top, const std::string& topPath, uid_t uid) {
  std::string uidText = std::to_string(uid);
  struct stat st {};
  if (::fstatat(top, ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
      (st.st_mode & S_ISVTX) != 0) {
    Fd shared(::openat(top, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    // The checks hold for the folder now open, not only for the name a moment ago.
    if (shared.Valid() && ::fstat(shared.Get(), &opened) == 0 && (opened.st_mode & S_ISVTX) != 0 &&
        opened.st_ino == st.st_ino && opened.st_dev == st.st_dev) {
      TrashFolder own = OwnFolderAt(shared.Get(), JoinPath(topPath, ".Trash"), uidText.c_str(), uid,
                                    true);
      if (own.fd.Valid()) return own;
    }
  }
  return OwnFolderAt(top, topPath, (".Trash-" + uidText).c_str(), uid, true);
}

TrashFolder HomeTrash(const std::string& path) {
  TrashFolder folder;
  if (path.empty() || path[0] != '/') {
    folder.error = ENOENT;
    return folder;
  }
  int madeError = MakeFolders(path);
  Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.Valid()) {
    // Missing because it could not be made: the reason is the mkdir's.
    folder.error = errno == ENOENT && madeError != 0 ? madeError : errno;
    return folder;
  }
  folder.fd = std::move(fd);
  folder.path = path;
  return folder;
}

bool SameIdentity(const struct stat& st, dev_t dev, ino_t ino) { return st.st_dev == dev && st.st_ino == ino; }

}  // namespace

TrashPlaces TrashPlaces::Platform() {
  TrashPlaces places;
  places.uid = ::getuid();
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    places.homeTrash = JoinPath(dataHome, "Trash");
    return places;
  }
  // $HOME alone: without it there is no home trash (the password database
  // would tie the program to the system's name services at run time).
  std::string home;
  const char* homeVar = std::getenv("HOME");
  if (homeVar != nullptr && homeVar[0] == '/') home = homeVar;
  if (!home.empty()) places.homeTrash = JoinPath(home, ".local/share/Trash");
  return places;
}

std::string EncodeTrashInfoPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    auto b = static_cast<unsigned char>(c);
    bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                b == '-' || b == '.' || b == '_' || b == '~' || b == '/';
    if (keep) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

std::optional<std::string> DecodeTrashInfoPath(const std::string& encoded) {
  auto hexValue = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      out.push_back(encoded[i]);
      continue;
    }
    if (i + 2 >= encoded.size()) return std::nullopt;
    int high = hexValue(encoded[i + 1]);
    int low = hexValue(encoded[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::optional<MountEntry> FindMountIn(const std::string& mountInfo,
                                      std::optional<std::uint64_t> mountId, unsigned major,
                                      unsigned minor, const std::string& folderPath) {
  auto unescape = [](const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
      if (field[i] == '\\' && i + 3 < field.size() &&
          field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
          field[i + 3] >= '0' && field[i + 3] <= '7') {
        out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                        (field[i + 3] - '0')));
        i += 3;
      } else {
        out.push_back(field[i]);
      }
    }
    return out;
  };
  std::optional<MountEntry> best;
  std::size_t lineStart = 0;
  while (lineStart < mountInfo.size()) {
    std::size_t lineEnd = mountInfo.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = mountInfo.size();
    std::string line = mountInfo.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;

    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at < line.size() && fields.size() < 5) {
      std::size_t next = line.find(' ', at);
      if (next == std::string::npos) next = line.size();
      fields.push_back(line.substr(at, next - at));
      at = next + 1;
    }
    if (fields.size() < 5) continue;
    MountEntry entry;
    char* end = nullptr;
    entry.id = std::strtoull(fields[0].c_str(), &end, 10);
    if (end == fields[0].c_str() || *end != '\0') continue;
    if (std::sscanf(fields[2].c_str(), "%u:%u", &entry.major, &entry.minor) != 2) continue;
    entry.mountPoint = unescape(fields[4]);
    if (entry.mountPoint.empty() || entry.mountPoint[0] != '/') continue;

    if (mountId) {
      if (entry.id == *mountId) best = entry;  // ids are unique; the last listing wins all the same
      continue;
    }
    if (entry.major != major || entry.minor != minor) continue;
    bool leads = entry.mountPoint == "/" || folderPath == entry.mountPoint ||
                 Below(folderPath, entry.mountPoint).has_value();
    // Among mounts stacked on one point the later one is the one seen.
    if (leads && (!best || entry.mountPoint.size() >= best->mountPoint.size())) best = entry;
  }
  return best;
}

void SetBeforeTrashMoveForTesting(std::function<void()> hook) { BeforeMoveHook() = std::move(hook); }

TrashResult MoveToTrashAt(int dirFd, const std::string& name, const std::string& originalPath,
                          dev_t expectedDev, ino_t expectedIno, const TrashPlaces& places,
                          std::time_t now) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      originalPath.empty() || originalPath[0] != '/')
    return Refused(TrashRefusal::Failed, EINVAL);

  struct stat file {};
  if (::fstatat(dirFd, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0)
    return Refused(TrashRefusal::Failed, errno);
  if (!SameIdentity(file, expectedDev, expectedIno)) return Refused(TrashRefusal::Failed, ESTALE);
  if (S_ISDIR(file.st_mode)) return Refused(TrashRefusal::Failed, EISDIR);

  std::string base = originalPath.substr(originalPath.find_last_of('/') + 1);
  if (base.empty() || base == "." || base == "..") base = name;

  // Which mount the file is on decides its trash.
  std::optional<std::uint64_t> fileMount = MountIdAt(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW);
  struct stat homeStat {};
  std::string homeProbe = places.homeTrash.empty() || places.homeTrash[0] != '/'
                              ? std::string()
                              : NearestExisting(places.homeTrash, homeStat);
  bool onHomeMount = false;
  if (!homeProbe.empty()) {
    std::optional<std::uint64_t> homeMount = MountIdAt(AT_FDCWD, homeProbe.c_str(), 0);
    onHomeMount = fileMount && homeMount ? *fileMount == *homeMount : file.st_dev == homeStat.st_dev;
  }

  TrashFolder trash;
  std::string infoPath;
  if (onHomeMount) {
    trash = HomeTrash(places.homeTrash);
    infoPath = originalPath;
  } else {
    std::string mountInfo;
    if (!ReadWholeFile("/proc/self/mountinfo", mountInfo)) return Refused(TrashRefusal::NoTrash, errno);
    std::string folderPath = KernelPathOf(dirFd);
    std::optional<MountEntry> mount =
        FindMountIn(mountInfo, fileMount, major(file.st_dev), minor(file.st_dev), folderPath);
    if (!mount) return Refused(TrashRefusal::NoTrash, ENOENT);
    Fd top(::open(mount->mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.Valid()) return Refused(TrashRefusal::NoTrash, errno);
    // The mount point's name must still lead to that very mount (nothing
    // mounted over it since, no link put in its way).
    struct stat topStat {};
    if (::fstat(top.Get(), &topStat) != 0) return Refused(TrashRefusal::NoTrash, errno);
    if (fileMount ? MountIdAt(top.Get(), "", AT_EMPTY_PATH) != fileMount : topStat.st_dev != file.st_dev)
      return Refused(TrashRefusal::NoTrash, EXDEV);
    trash = TopDirectoryTrash(top.Get(), mount->mountPoint, places.uid);
    // Relative to the top directory, so the trash still restores when the
    // disk is mounted elsewhere; by the kernel's own path where the caller's
    // does not run through the mount point.
    std::optional<std::string> below;
    if (IsPlainAbsolute(originalPath)) below = Below(originalPath, mount->mountPoint);
    if (!below && !folderPath.empty()) below = Below(JoinPath(folderPath, base), mount->mountPoint);
    infoPath = below ? *below : originalPath;
  }
  if (!trash.fd.Valid()) return Refused(TrashRefusal::NoTrash, trash.error);

  // A trash on another device or mount than the file (a nested subvolume, a
  // home trash that is a link to another disk) could only take a copy.
  struct stat trashStat {};
  if (::fstat(trash.fd.Get(), &trashStat) != 0) return Refused(TrashRefusal::NoTrash, errno);
  std::optional<std::uint64_t> trashMount = MountIdAt(trash.fd.Get(), "", AT_EMPTY_PATH);
  if (trashStat.st_dev != file.st_dev || (fileMount && trashMount && *fileMount != *trashMount))
    return Refused(TrashRefusal::NoTrash, EXDEV);

  TrashResult result;
  result.trashDirectory = trash.path;
  auto refuse = [&result](TrashRefusal refusal, int error) {
    result.refusal = refusal;
    result.error = error;
    result.trashedName.clear();
    return result;
  };

  if (::mkdirat(trash.fd.Get(), "files", 0700) != 0 && errno != EEXIST)
    return refuse(TrashRefusal::NoTrash, errno);
  if (::mkdirat(trash.fd.Get(), "info", 0700) != 0 && errno != EEXIST)
    return refuse(TrashRefusal::NoTrash, errno);
  Fd files(::openat(trash.fd.Get(), "files", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!files.Valid()) return refuse(TrashRefusal::NoTrash, errno);
  Fd info(::openat(trash.fd.Get(), "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!info.Valid()) return refuse(TrashRefusal::NoTrash, errno);

  std::string contents = "[Trash Info]\nPath=" + EncodeTrashInfoPath(infoPath) +
                         "\nDeletionDate=" + DeletionDateOf(now) + "\n";

  for (int counter = 0; counter < kMaxNameTries; ++counter) {
    std::string trashed = TrashedCandidate(base, counter);
    std::string infoName = trashed + ".trashinfo";
    // Claimed exclusively: two programs trashing files of one name at once get two entries.
    Fd infoFile(::openat(info.Get(), infoName.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!infoFile.Valid()) {
      if (errno == EEXIST) continue;
      return refuse(RefusalFor(errno), errno);
    }
    auto dropInfo = [&](int error) {
      ::unlinkat(info.Get(), infoName.c_str(), 0);
      return refuse(RefusalFor(error), error);
    };
    bool written = WriteAll(infoFile.Get(), contents);
    int writeError = errno;
    // A full disk may show only at close (network file systems).
    if (infoFile.Close() != 0 && written) {
      written = false;
      writeError = errno;
    }
    if (!written) return dropInfo(writeError);

    if (BeforeMoveHook()) BeforeMoveHook()();

    struct stat current {};
    if (::fstatat(dirFd, name.c_str(), &current, AT_SYMLINK_NOFOLLOW) != 0) {
      int error = errno;
      ::unlinkat(info.Get(), infoName.c_str(), 0);
      return refuse(TrashRefusal::Failed, error);
    }
    if (!SameIdentity(current, expectedDev, expectedIno) || S_ISDIR(current.st_mode)) {
      ::unlinkat(info.Get(), infoName.c_str(), 0);
      return refuse(TrashRefusal::Failed, ESTALE);
    }
    // Never over an entry already in files/: an earlier trashed file whose
    // info went missing is still someone's file.
    int moved = ::renameat2(dirFd, name.c_str(), files.Get(), trashed.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without RENAME_NOREPLACE: look first. Only this user
      // writes in the trash, so the look stays true until the rename.
      struct stat taken {};
      if (::fstatat(files.Get(), trashed.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
      } else {
        moved = ::renameat(dirFd, name.c_str(), files.Get(), trashed.c_str());
      }
    }
    if (moved == 0) {
      result.refusal = TrashRefusal::None;
      result.error = 0;
      result.trashedName = trashed;
      return result;
    }
    int error = errno;
    ::unlinkat(info.Get(), infoName.c_str(), 0);
    if (error == EEXIST || error == ENOTEMPTY) continue;
    return refuse(RefusalFor(error), error);
  }
  return refuse(TrashRefusal::Failed, EEXIST);
}

}  // namespace vantrel
