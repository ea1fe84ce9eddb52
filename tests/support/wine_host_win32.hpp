#pragma once
// What Win32 tests under Wine make the host's way, because Win32 itself
// cannot: under Wine the program is a Linux process, so a Linux symbolic link
// stands for a directory link (Wine lists it as a plain directory, with no
// reparse bit), a Linux rename makes a second name that differs from an
// existing one only in case, and the kernel's inotify tells every opening of
// a file, by this program or by the wineserver on its behalf. Each call is
// false when not under Wine.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/text.hpp"

namespace vantrel::testing {

// Tells whether the program runs under Wine.
bool UnderWine();

// Renames from to newName inside directory with the kernel's rename(2).
bool RenameByHost(const Text& from, const Text& directory, const std::string& newName);

// Makes a symbolic link at link that leads to target, with symlink(2).
bool SymlinkByHost(const Text& target, const Text& link);

// Removes a file or a symbolic link (never its target) with unlink(2).
bool RemoveByHost(const Text& path);

// Watches folders for files being opened (inotify IN_OPEN) until it goes.
class HostOpenWatch {
 public:
  HostOpenWatch() = default;
  ~HostOpenWatch();
  HostOpenWatch(const HostOpenWatch&) = delete;
  HostOpenWatch& operator=(const HostOpenWatch&) = delete;

  // Starts watching the files directly in folder; false when it cannot.
  bool Watch(const Text& folder);
  // Returns the names of the files opened since the watch started, one per
  // opening, and forgets them.
  std::vector<std::string> TakeOpened();

 private:
  std::int64_t fd_ = -1;
};

// Removes the host links it holds when it goes, so that a tree's own removal
// never walks through them.
struct HostLinks {
  std::vector<Text> links;
  ~HostLinks() {
    for (const Text& link : links) RemoveByHost(link);
  }
  bool Add(const Text& target, const Text& link) {
    if (!SymlinkByHost(target, link)) return false;
    links.push_back(link);
    return true;
  }
};

}  // namespace vantrel::testing
