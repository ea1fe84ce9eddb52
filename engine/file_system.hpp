#pragma once
// What the engine needs of the host's file system. Each host implements these
// declarations once, in platform/posix or platform/win32; CMake picks the files.
// Every call is a plain function of its arguments (the listing slots aside), and a
// failure is a value (false, 0, -1, an empty text), never an exception.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/text.hpp"

namespace vantrel {

// The separator the walk joins names with: '\' on Windows, '/' on POSIX.
Char PathSeparator();

// Appends the host's separator unless the path already ends in it; an empty
// path becomes the separator alone. Returns 1, as callers expect of it.
int AddTrailingSeparator(Text& path);

// The same rule under its POSIX name: appends "/" (defined on POSIX hosts).
int AddTrailingSlash(Text& path);

// Lower-cases a text by the host's rules (CharLowerBuffW, towlower or tolower).
Text LowerCaseText(const Text& text);

// Converts between Text and bytes: on POSIX the bytes the file system takes
// (UTF-8 for 16-bit text, where bytes that are not UTF-8 travel as U+DC80..U+DCFF
// so that every name read from disk opens that file again; unchanged for 8-bit
// text); on Windows UTF-8, for tools and tests that speak bytes.
std::string SystemBytesFromText(const Text& text);
Text TextFromSystemBytes(const std::string& bytes);

// Numbered directory listings. A slot is open from OpenListing until
// CloseListing or the next OpenListing on the same number.
class ListingSlots {
 public:
  ListingSlots();
  ~ListingSlots();
  ListingSlots(const ListingSlots&) = delete;
  ListingSlots& operator=(const ListingSlots&) = delete;

  // Starts listing directory (joined with pattern, "*.*" when empty) in the slot;
  // true when it found a first entry or the directory matched nothing.
  bool OpenListing(int slot, const Text& directory, const Text& pattern);
  // Moves to the next entry: 1 while there is one, 0 at the end.
  int NextListingEntry(int slot);
  // Returns 2 for a directory entry, 1 for any other entry, 0 for an empty slot.
  int ListingEntryKind(int slot) const;
  // Returns the current entry's name, without any path.
  Text ListingEntryName(int slot) const;
  // Ends the slot's listing, if any, and frees the slot.
  void CloseListing(int slot);
  // Tells whether the slot holds a listing.
  bool IsListingOpen(int slot) const;
  // What the listing tells of the current entry beyond its name; nothing
  // (known false) on hosts whose listings give only names, and for a slot
  // without a current entry.
  struct EntryFacts {
    bool known = false;
    std::uint32_t attributes = 0;  // the host's attribute bits
    std::uint64_t fileId = 0;      // the entry's own file id
    // The entry's contents are not on this machine (a file of a cloud
    // service not yet fetched, an offline file): opening or reading it would
    // fetch them, so the search never does.
    bool contentsRemote = false;
  };
  EntryFacts ListingEntryFacts(int slot) const;

  struct Slot;  // host-specific, defined by the platform layer
  // Made and freed by the platform layer, which alone knows a Slot.
  static Slot* NewSlot();
  struct SlotDeleter {
    void operator()(Slot* slot) const;
  };

 private:
  Slot* SlotAt(int slot) const;
  Slot& EnsureSlot(int slot);
  std::vector<std::unique_ptr<Slot, SlotDeleter>> slots_;
};

// Returns 1 when the file opens for reading with shared read access, else 0
// (directories, missing and unreadable files, files locked for writing).
int CanOpenFile(const Text& path);

// Returns the size in bytes from the directory entry, -1 when there is no such
// file and -2 for a directory. Never opens the file.
std::int64_t FileSizeOf(const Text& path);

// Returns the hidden/system attribute bits (2 and 4) of a file; all bits set
// when they cannot be read. POSIX files carry neither bit.
std::uint32_t FileAttributesOf(const Text& path);

// Identity of the physical file or directory behind a path (device and inode,
// or volume serial number and the 128-bit file id, its high half in indexHigh);
// known is false when it cannot be read or the host gives no usable id.
struct FileIdentity {
  bool known = false;
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t indexHigh = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
FileIdentity FileIdentityOf(const Text& path);

// What an act on a file (deleting it, moving it to the trash, replacing it by
// a link) came to.
enum class ActResult {
  Done,
  Failed,        // the system refused, or the name no longer held the file
  NoTrash,       // no trash on the file's drive
  NotPermitted,  // a trash, but the file may not be moved into it
  NoKeptCopy,    // every copy of its group was checked: nothing to link to
  OtherOwner,    // its owner or permissions are not its kept copy's: a link would change them
  Refused,       // the file system makes no link or shares nothing there
};

// A file opened for reading with the same access as CanOpenFile; closed by the
// destructor. Opening also learns the file's size and identity, so a reader
// tells in one opening what CanOpenFile, FileSizeOf and FileIdentityOf tell.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens the file; false when CanOpenFile would say 0.
  bool Open(const Text& path);
  // Reads up to size bytes; returns the count (0 at the end) or -1 on failure.
  std::int64_t Read(void* buffer, std::size_t size);
  // Moves the read position to offset bytes from the start; false on failure.
  bool Seek(std::int64_t offset);
  void Close();
  // The open file's size in bytes, -1 when none is open.
  std::int64_t Size() const { return size_; }
  // The open file's identity; unknown when none is open. Where the system
  // tells it apart from the opening (Windows), it is asked at the first call
  // while the file is open: many readers never need it.
  const FileIdentity& Identity() const;
  // True while the file is open and path still leads to it: it was not
  // deleted, moved away or replaced at that name (renamed over, made a link
  // to another file) since it was opened. False when none is open.
  bool StillAt(const Text& path) const;

  // Opens path, which lies below the search-list folder root, for reading and
  // for acting on its name afterwards, so that the file acted on is the file
  // read. POSIX: root is opened as given, each folder below it one name at a
  // time without following a link, the entry's type is read before it is
  // opened from its folder's handle (a link is judged by its target, as the
  // walk lists it, and stays the entry acted on), and the folder stays open.
  // Windows: the file is opened for reading and deletion, sharing reading
  // only (a link: the link for deletion, its target for reading), so that
  // nothing can change, move or replace it while it is held; a file only read
  // (not forActing) is opened without the right to delete it. False where Open
  // would be false, or the path does not lie below root.
  bool OpenBeneath(const Text& root, const Text& path, bool forActing = true);
  // Opens the file held holds once more, read from its start, with held's
  // folder and name: a comparison reads it without looking its path up.
  // False when held holds no file.
  bool OpenSame(const FileReader& held);
  // Tells whether the name the file was opened by (OpenBeneath), looked up
  // afresh (POSIX from its held folder), still leads to the open file.
  bool NameLeadsHere() const;
  // Takes the file's name away while it leads to the open file: renames it
  // to a fresh name in its own folder. False, with nothing changed, otherwise.
  bool HideName();
  // Gives back the name HideName took, unless another file has taken it meanwhile.
  bool RestoreName();
  // Deletes the open file for good through its folder (by its hidden name
  // when hidden) while that name still leads to it, then closes the reader.
  // A link goes, never its target.
  bool DeleteNamed();
  // Moves the open file into the trash of its drive (POSIX: the freedesktop.org
  // trash of its mount, entered through its held folder, by its hidden name
  // when hidden; Windows: the Recycle Bin through the shell, its own name
  // given back first and checked to lead to the file just before), then
  // closes the reader. Never deletes it instead: a file that cannot go to a
  // trash stays where it was, under its own name.
  ActResult TrashNamed();
  // Makes the file's name hold the file kept holds (a reader of the same
  // group's kept copy, opened by OpenBeneath) as one more hard link of it, in
  // one step: a link to that very file is made under a fresh name in this
  // file's folder, checked to be it, and renamed over this name while the
  // name still holds this file, unchanged since it was opened; then closes
  // the reader. The name is never missing, and holds this file or the kept
  // one. Refused where the system makes no such link (another volume, no
  // links there, too many links, permissions), Failed when a file changed or
  // moved; either way the file stays as it was and the fresh name is gone.
  ActResult ReplaceByLinkTo(const FileReader& kept);
  // Lets the file share the storage of the file kept holds where the file
  // system shares extents between files (the kernel's deduplication, which
  // compares the bytes itself and shares only equal ones); names, owners,
  // permissions and times stay each file's own, and a later write to one
  // never changes the other. Refused where the file system shares nothing;
  // ranges shared before a refusal stay shared (their bytes are equal).
  // Closes the reader when Done. Refused on hosts without such sharing.
  ActResult ShareStorageWith(const FileReader& kept);
  // Tells whether the two open files may be one file seen through two mounts
  // (an overlay and the folders below it, one share mounted twice): they lie
  // on different volumes and their sizes and times agree to the last tick,
  // the time of the last change too, which nobody sets by hand. Identities
  // cannot tell such a file from a copy (an overlay may number it anew).
  // Two real copies made on two drives in the same tick of a coarse clock
  // are taken for one too, and kept: the safe side.
  bool MayBeSameFileAs(const FileReader& other) const;
  // Tells whether the reader was opened by OpenBeneath (or OpenSame of one).
  bool Anchored() const { return anchor_ != nullptr; }

  struct Anchor;  // the folder and name an opening acts through; host-specific

 private:
  std::intptr_t handle_ = -1;
  std::int64_t size_ = -1;
  mutable FileIdentity identity_;
  mutable bool identityRead_ = false;
  std::shared_ptr<Anchor> anchor_;
};

// What one opening tells of a file: readable as CanOpenFile says, and then
// its size and identity.
struct FileProbe {
  bool readable = false;
  std::int64_t size = -1;
  FileIdentity identity;
};
// Opens the file and tells what the opening learnt; reads none of its bytes.
FileProbe ProbeFile(const Text& path);

// The identity of a file as its directory's listing tells it: the volume of
// the directory's identity with the entry's file id, in the same form as
// FileIdentityOf gives for that file. Unknown (known false) wherever the
// listing cannot stand for the file: no facts, an id that is no id, a link
// (whose own id is not its target's), a directory of unknown identity or on a
// volume whose ids do not fit the listing's 64 bits. POSIX hosts never know.
FileIdentity ListedIdentityOf(const FileIdentity& directory, const ListingSlots::EntryFacts& facts);

// Opens the file as ProbeFile does and learns its size from the opening, but
// takes identity (ListedIdentityOf) for the file's identity instead of asking
// the open file, which on some hosts costs more than the opening itself.
FileProbe ProbeListedFile(const Text& path, const FileIdentity& identity);

// Tells whether the path's last component is a symbolic link (on Windows a
// reparse point); false when it cannot be told.
bool IsSymbolicLink(const Text& path);

// The host's short form of a path (Windows: GetShortPathNameW into 1024 characters; empty when the path does not exist). POSIX hosts return the path unchanged.
Text ShortPathOf(const Text& path);
// The folder the system reaches by a folder's path, written as it is stored:
// links and junctions followed, "." and ".." resolved (POSIX realpath; Windows
// GetFinalPathNameByHandleW, in the usual form without "\\?\"). Empty when the
// folder cannot be reached.
Text RealFolderOf(const Text& folder);

// Returns the file's last modification time in nanoseconds since 1970 (UTC),
// as the file system's entry for it tells: a link is judged by the file it
// leads to, as the walk's readers reach it (POSIX stat; on Windows, where a
// link's entry holds the link's own time, a link has none). Nothing for a
// directory or anything else that is no file, a missing file, or one whose
// time cannot be read. Never opens the file.
std::optional<std::int64_t> FileModifiedTimeOf(const Text& path);

}  // namespace vantrel
