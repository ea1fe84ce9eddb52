/*
 * Test helpers for the trash and for mounts. ScratchMount, BindMount and ImageMount each first
 * enter a private mount namespace through PrivateMounts. Each then either sets ready_ or stores a
 * reason in why_, and its destructor unmounts only when ready_ is set. TrashByPath opens the
 * file's folder, takes the entry's device and inode from it, and hands all of these to
 * MoveToTrashAt. ReadTrashInfo, RestorePathOf and RestoreFromTrash read a .trashinfo back and move
 * the entry to where its Path says.
 */
#include "tests/support/trash_probe.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace vantrel::testing {

namespace fs = std::filesystem;

namespace {

// Enters a mount namespace of this process's own, once; mounts made after it
// leave no trace on the machine.
bool PrivateMounts(std::string& why) {
  // The outcome is kept for the whole process. A later call never unshares again, never retries
  // after a refusal, and gets the first reason back.
  static int state = 0;  // 0 untried, 1 done, -1 refused
  static std::string reason;
  if (state == 0) {
    if (::geteuid() != 0) {
      reason = "mounting needs root; this case runs only where the suite runs as root";
      state = -1;
    } else if (::unshare(CLONE_NEWNS) != 0) {
      reason = std::string("unshare(CLONE_NEWNS) refused here: ") + std::strerror(errno);
      state = -1;
    } else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      reason = std::string("cannot make mounts private here: ") + std::strerror(errno);
      state = -1;
    } else {
      state = 1;
    }
  }
  // On success reason was never assigned, so the caller's why becomes empty.
  why = reason;
  return state == 1;
}

}  // namespace

ScratchMount::ScratchMount(const fs::path& at, const std::string& options) : at_(at) {
  if (!PrivateMounts(why_)) return;
  // With options "ro" the data string is "size=4m,mode=0755,ro".
  std::string data = "size=4m,mode=0755" + (options.empty() ? "" : "," + options);
  if (::mount("tmpfs", at.c_str(), "tmpfs", 0, data.c_str()) != 0) {
    why_ = std::string("mounting a tmpfs is not permitted here: ") + std::strerror(errno);
    return;
  }
  ready_ = true;
}

ScratchMount::~ScratchMount() {
  // MNT_DETACH unmounts lazily, so this still succeeds while something below at_ is open.
  if (ready_) ::umount2(at_.c_str(), MNT_DETACH);
}

bool ScratchMount::MakeReadOnly() {
  // The remount passes no data, so the size and mode given at mount time are not restated.
  return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

BindMount::BindMount(const fs::path& from, const fs::path& at) : at_(at) {
  if (!PrivateMounts(why_)) return;
  if (::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    why_ = std::string("bind mounts are not permitted here: ") + std::strerror(errno);
    return;
  }
  ready_ = true;
}

BindMount::~BindMount() {
  if (ready_) ::umount2(at_.c_str(), MNT_DETACH);
}

ImageMount::ImageMount(const fs::path& image, const fs::path& at, int sizeMb) : at_(at) {
  if (!PrivateMounts(why_)) return;
  if (std::system("command -v mkfs.btrfs >/dev/null 2>&1") != 0) {
    why_ = "mkfs.btrfs is not installed (btrfs-progs, scripts/install-deps)";
    return;
  }
  // Emptying an existing image drops its old blocks. ENOENT means there is no image yet, and the
  // ofstream below creates it.
  if (::truncate(image.c_str(), 0) != 0 && errno != ENOENT) {
    why_ = "the image cannot be made";
    return;
  }
  { std::ofstream(image, std::ios::binary); }
  // Growing an empty file leaves it sparse. A sizeMb of 128 gives 128 << 20 = 134217728 bytes.
  if (::truncate(image.c_str(), static_cast<off_t>(sizeMb) << 20) != 0) {
    why_ = std::string("the image cannot be sized: ") + std::strerror(errno);
    return;
  }
  const std::string make = "mkfs.btrfs -q -f '" + image.string() + "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) {
    why_ = "mkfs.btrfs failed";
    return;
  }
  // mount(8) sets the loop device up; it runs in this process's namespace.
  const std::string mount = "mount -o loop '" + image.string() + "' '" + at.string() + "' 2>&1";
  if (std::system(mount.c_str()) != 0) {
    why_ = "no loop-mounted btrfs here (no loop device, or no btrfs in this kernel)";
    return;
  }
  ready_ = true;
}

ImageMount::~ImageMount() {
  if (ready_) ::umount2(at_.c_str(), MNT_DETACH);
}

TrashResult TrashByPath(const fs::path& file, const TrashPlaces& places, std::time_t now) {
  TrashResult result;
  int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    result.error = errno;
    return result;
  }
  struct stat st {};
  // AT_SYMLINK_NOFOLLOW makes a symbolic link count as itself, so its own device and inode are
  // passed on, not those of its target.
  if (::fstatat(folder, file.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    result.error = errno;
  } else {
    result = MoveToTrashAt(folder, file.filename().string(), file.string(), st.st_dev, st.st_ino,
                           places, now);
  }
  ::close(folder);
  return result;
}

std::string TrashInfoFile::Value(const std::string& key) const {
  for (const auto& [k, v] : keys)
    if (k == key) return v;
  return std::string();
}

TrashInfoFile ReadTrashInfo(const fs::path& trashDirectory, const std::string& trashedName) {
  TrashInfoFile info;
  std::ifstream in(trashDirectory / "info" / (trashedName + ".trashinfo"), std::ios::binary);
  if (!in) return info;
  info.readable = true;
  info.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::istringstream lines(info.text);
  std::string line;
  bool first = true;
  // The first line is kept apart from the keys. Every later line that has a '=' is split at its
  // first one, so "Path=a=b" gives the value "a=b". Keys that appear twice are both kept, and
  // Value returns the first.
  while (std::getline(lines, line)) {
    if (first) {
      info.firstLine = line;
      first = false;
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq != std::string::npos) info.keys.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return info;
}

std::optional<fs::path> RestorePathOf(const fs::path& trashDirectory, const std::string& trashedName,
                                      const fs::path& topDirectory) {
  TrashInfoFile info = ReadTrashInfo(trashDirectory, trashedName);
  if (!info.readable || info.firstLine != "[Trash Info]") return std::nullopt;
  std::optional<std::string> path = DecodeTrashInfoPath(info.Value("Path"));
  if (!path || path->empty()) return std::nullopt;
  // An absolute Path is used as it stands. A relative one such as "d/copy" under topDirectory
  // "/mnt" gives "/mnt/d/copy".
  if ((*path)[0] == '/') return fs::path(*path);
  return topDirectory / *path;
}

std::optional<fs::path> RestoreFromTrash(const fs::path& trashDirectory, const std::string& trashedName,
                                         const fs::path& topDirectory) {
  std::optional<fs::path> target = RestorePathOf(trashDirectory, trashedName, topDirectory);
  if (!target) return std::nullopt;
  std::error_code ec;
  // symlink_status does not follow links, so even a dangling link at the target blocks the
  // restore.
  if (fs::exists(fs::symlink_status(*target, ec))) return std::nullopt;
  fs::rename(trashDirectory / "files" / trashedName, *target, ec);
  if (ec) return std::nullopt;
  // The .trashinfo is removed only after the rename worked. A failure to remove it is ignored, and
  // the target is still returned.
  fs::remove(trashDirectory / "info" / (trashedName + ".trashinfo"), ec);
  return target;
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // Any error, including a missing folder, ends the listing quietly with the names gathered so
  // far.
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ContentsOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vantrel::testing
