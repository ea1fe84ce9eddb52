#pragma once
// What an anchored reader holds on POSIX: the folder its file was found in,
// opened one name at a time from the search-list folder without following a
// link, and the name it acts on there. Shared by file_posix.cpp and the acts.

#include <sys/stat.h>

#include <functional>
#include <string>

#include "engine/file_system.hpp"

namespace vantrel {

struct FileReader::Anchor {
  int dirFd = -1;
  std::string name;    // the entry's name in its folder
  std::string hidden;  // the name HideName gave it, empty while it has its own
  bool link = false;   // the entry is a symbolic link to the file read
  bool acts = false;   // opened to be acted on, not only read
  FileIdentity entry;  // the entry's own identity (the link's, for a link)
  struct timespec modified {};  // the file's modification time when opened
  struct timespec changed {};   // and the time of its last change, which nobody can set
  Anchor() = default;
  Anchor(const Anchor&) = delete;
  Anchor& operator=(const Anchor&) = delete;
  ~Anchor();
  // The name the entry has now in its folder.
  const std::string& Current() const { return hidden.empty() ? name : hidden; }
};

// Opens the regular file name in the folder dirFd (AT_FDCWD: a path) for
// reading: its type read first, a link judged by its target, nothing else
// ever opened; st is the opened file's status, entry (when given) the
// entry's own. The descriptor, or -1.
int OpenRegularAt(int dirFd, const char* name, struct stat& st, struct stat* entry);

// Tells whether the anchor's current name still holds its entry and, for a
// link, still leads to file: status reads from the held folder only.
bool AnchorLeadsTo(const FileReader::Anchor& anchor, const FileIdentity& file);

// The steps of ReplaceByLinkTo a test may watch and refuse: the link made
// under a fresh name, the check that it is the kept file, the rename over
// the checked name. The hook runs right before the step; false makes the
// step fail as the system would.
enum class LinkStep { MakeLink, CheckLink, Rename };
void SetLinkStepHookForTesting(std::function<bool(LinkStep)> hook);

// Makes OpenBeneath walk to a folder one name at a time even where the kernel
// could resolve it in one call (tests run both ways).
void SetFolderWalkByNameForTesting(bool byName);

}  // namespace vantrel
