#pragma once
// Moving one file into the freedesktop.org trash of its own mount, through the
// folder descriptor the file was compared under (never by a path looked up
// again). The home trash serves files on its own mount; a file on any other
// mount goes to that mount's top directory: "$top/.Trash/$uid" where an
// administrator made ".Trash" a sticky directory, else "$top/.Trash-$uid". The
// ".trashinfo" is claimed first (O_EXCL), then the file is renamed into
// "files/"; nothing is ever copied, and a file that cannot go is left where it
// is, never deleted instead.
//
// Linux: the mount is found by statx's mount id in /proc/self/mountinfo, so a
// bind mount or a separately mounted btrfs subvolume gets the trash of the
// mount the file was reached through. A file on a nested subvolume that has no
// mount of its own cannot be renamed to any trash (EXDEV) and is refused.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace vantrel {

// Where trashes are looked for.
struct TrashPlaces {
  std::string homeTrash;  // absolute; "$XDG_DATA_HOME/Trash" or "~/.local/share/Trash"
  uid_t uid = 0;          // names "$top/.Trash/$uid" and "$top/.Trash-$uid", and owns them

  // Reads $XDG_DATA_HOME (when absolute), else $HOME (no home trash without
  // either), and getuid().
  static TrashPlaces Platform();
};

// Why a file stayed where it was.
enum class TrashRefusal {
  None,          // moved into a trash
  NoTrash,       // its mount has no usable trash, and none can be made there
  NotPermitted,  // a trash exists, but this user may not move the file into it (or it is read-only)
  Failed,        // anything else: the name shows another file or none, a disk full, ...
};

// What MoveToTrashAt did.
struct TrashResult {
  TrashRefusal refusal = TrashRefusal::Failed;
  int error = 0;               // errno of the step that refused; ESTALE: the name shows another file
  std::string trashDirectory;  // the trash used (holds files/ and info/), when one was found
  std::string trashedName;     // the file's name in trashDirectory/files/ once moved
};

// Moves entry `name` of the open folder dirFd into the trash of its mount, only
// while fstatat(dirFd, name, AT_SYMLINK_NOFOLLOW) shows (expectedDev,
// expectedIno); a symbolic link is moved itself, a directory is refused.
// originalPath is the absolute path the file had: it names the trashed copy
// (its last component, so `name` may be a temporary name the caller gave it)
// and is written, percent-encoded, as the ".trashinfo" Path (relative to the
// top directory in a top-directory trash). now is the DeletionDate, written in
// local time. A taken name becomes "name-0001", "name-0002", ...; any failure
// once the ".trashinfo" exists removes it again.
TrashResult MoveToTrashAt(int dirFd, const std::string& name, const std::string& originalPath,
                          dev_t expectedDev, ino_t expectedIno, const TrashPlaces& places,
                          std::time_t now);

// Percent-encodes a path for a ".trashinfo" Path: every byte but ASCII letters,
// digits, "-._~" and "/" becomes %XX (upper-case hex), whatever its encoding.
std::string EncodeTrashInfoPath(const std::string& path);

// Decodes a ".trashinfo" Path; nothing when a '%' is not followed by two hex digits.
std::optional<std::string> DecodeTrashInfoPath(const std::string& encoded);

// One mount as /proc/self/mountinfo lists it.
struct MountEntry {
  std::uint64_t id = 0;
  unsigned major = 0, minor = 0;
  std::string mountPoint;  // unescaped ("\040" is a space)
};

// Finds, in the text of /proc/self/mountinfo, the mount with the given id, or
// (when the kernel gives no mount ids) the mount of device major:minor whose
// point is the longest leading folder of folderPath; nothing when none fits.
std::optional<MountEntry> FindMountIn(const std::string& mountInfo,
                                      std::optional<std::uint64_t> mountId, unsigned major,
                                      unsigned minor, const std::string& folderPath);

// Runs hook in MoveToTrashAt once the ".trashinfo" is written, just before the
// last identity check and the rename, so a test can change the folder at that
// moment; an empty hook removes it. Tests only: not for concurrent moves.
void SetBeforeTrashMoveForTesting(std::function<void()> hook);

}  // namespace vantrel
