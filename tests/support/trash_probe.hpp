#pragma once
// What the trash tests share: a scratch file system mounted for one test, the
// move of a file by its folder's descriptor as the anchored act makes it, and
// the reading of a trash entry back as a file manager reads it to restore.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/trash_posix.hpp"

namespace vantrel::testing {

// A tmpfs mounted at a folder for the life of the object, in a mount namespace
// of this test process's own (so nothing outlives the process, even a crash).
class ScratchMount {
 public:
  // Mounts at `at` (an existing empty folder) with mount options such as "ro".
  explicit ScratchMount(const std::filesystem::path& at, const std::string& options = "");
  ~ScratchMount();
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  // Tells whether the mount is there; Why() says why not.
  bool Ready() const { return ready_; }
  const std::string& Why() const { return why_; }
  // Remounts read-only (true when it worked).
  bool MakeReadOnly();

 private:
  std::filesystem::path at_;
  bool ready_ = false;
  std::string why_;
};

// Bind-mounts `from` at `at` for the life of the object, in the same namespace.
class BindMount {
 public:
  BindMount(const std::filesystem::path& from, const std::filesystem::path& at);
  ~BindMount();
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  bool Ready() const { return ready_; }
  const std::string& Why() const { return why_; }

 private:
  std::filesystem::path at_;
  bool ready_ = false;
  std::string why_;
};

// A btrfs image of sizeMb megabytes made in image (a sparse file) by
// mkfs.btrfs and loop-mounted at `at` for the life of the object, in the same
// namespace.
class ImageMount {
 public:
  ImageMount(const std::filesystem::path& image, const std::filesystem::path& at, int sizeMb);
  ~ImageMount();
  ImageMount(const ImageMount&) = delete;
  ImageMount& operator=(const ImageMount&) = delete;
  bool Ready() const { return ready_; }
  const std::string& Why() const { return why_; }

 private:
  std::filesystem::path at_;
  bool ready_ = false;
  std::string why_;
};

// Moves the file at path to the trash through its folder's descriptor, with the
// identity lstat shows now, as the anchored act calls it.
TrashResult TrashByPath(const std::filesystem::path& file, const TrashPlaces& places, std::time_t now);

// A ".trashinfo" as written: its first line and its keys in order.
struct TrashInfoFile {
  bool readable = false;
  std::string text;
  std::string firstLine;
  std::vector<std::pair<std::string, std::string>> keys;
  // The value of key, empty when missing.
  std::string Value(const std::string& key) const;
};

// Reads trashDirectory/info/trashedName.trashinfo.
TrashInfoFile ReadTrashInfo(const std::filesystem::path& trashDirectory, const std::string& trashedName);

// The path a trash entry restores to: its Path decoded, joined to topDirectory
// when relative; nothing when Path is missing or not decodable.
std::optional<std::filesystem::path> RestorePathOf(const std::filesystem::path& trashDirectory,
                                                   const std::string& trashedName,
                                                   const std::filesystem::path& topDirectory);

// Moves a trash entry back to where its ".trashinfo" says and removes the
// ".trashinfo", as a file manager's Restore does; returns the restored path.
std::optional<std::filesystem::path> RestoreFromTrash(const std::filesystem::path& trashDirectory,
                                                      const std::string& trashedName,
                                                      const std::filesystem::path& topDirectory);

// The names in a folder, sorted; empty when it does not exist.
std::vector<std::string> NamesIn(const std::filesystem::path& folder);

// The whole contents of a file ("" when unreadable).
std::string ContentsOf(const std::filesystem::path& file);

}  // namespace vantrel::testing
