// File checks, reading and deleting on Win32. The readability probe and the
// reader open a file as the fingerprints read it: GENERIC_READ and sharing
// reads only, so a file another program is still writing is refused rather
// than read half written. Only disk files count: a device opened by mistake
// (reading the console would wait for input forever) is refused. Sizes come
// from the directory entry and never open the file.
//
// Every call takes the "\\?\" form of the path (path_win32.hpp), so a name
// ending in "." or " " is that file and never its trimmed namesake, and every
// call applies the same limit: a path text over kPathLimit characters is no
// file, whether Windows or Wine would have opened it or not.
//
// A file's identity is its volume serial number and its 128-bit file id where
// the system has FILE_ID_INFO, else the 64-bit index. An id of 0 or of all ones
// is no id: some volumes report it for every file, and trusting it would make
// a whole volume one file. There the identity is a hash of the path the system
// resolves the open file to, so that links still lead back to what they reach.

#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

#include "engine/file_system.hpp"
#include "platform/win32/anchor_win32.hpp"
#include "platform/win32/file_id_win32.hpp"
#include "platform/win32/path_win32.hpp"

namespace vantrel {
namespace {

// FILE_ID_INFO and its class number, from the Windows 8 headers (the build
// targets Windows 7, where the query fails and the 64-bit index serves).
struct FileIdInfo {
  ULONGLONG volumeSerialNumber;
  BYTE fileId[16];
};
constexpr auto kFileIdInfoClass = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);

bool SystemFileIdQuery(void* handle, FileId128& out) {
  FileIdInfo info;
  if (!GetFileInformationByHandleEx(static_cast<HANDLE>(handle), kFileIdInfoClass, &info,
                                    sizeof info))
    return false;
  out.volume = info.volumeSerialNumber;
  std::memcpy(out.id, info.fileId, sizeof out.id);
  return true;
}

std::atomic<FileIdQuery> fileIdQuery{SystemFileIdQuery};

bool IsUsableId(const std::uint8_t* id, std::size_t size) {
  bool allZero = true;
  bool allOnes = true;
  for (std::size_t i = 0; i < size; ++i) {
    allZero = allZero && id[i] == 0;
    allOnes = allOnes && id[i] == 0xFF;
  }
  return !allZero && !allOnes;
}

// The final path of an open file as the system resolves it: every junction,
// directory link and symbolic link on the way followed, each name in the case
// stored on disk. Real Windows asks the file system for the name of the open
// file object, which was opened through the reparse points, so a link and its
// target give one path; Wine gives the host's resolved name of the open file,
// the Linux symbolic links followed, the same way. The NT form
// ("\Device\HarddiskVolume2\...", "\Device\Mup\server\share\...")
// comes first because it also serves a volume without a drive letter.
Text FinalPathOf(HANDLE h) {
  for (DWORD volumeForm : {VOLUME_NAME_NT, VOLUME_NAME_DOS}) {
    Text path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
      DWORD length = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                               FILE_NAME_NORMALIZED | volumeForm);
      if (length == 0) break;
      if (length < path.size()) {
        path.resize(length);
        return path;
      }
      path.assign(length, L'\0');  // the size asked for, its terminator included
    }
  }
  return Text();
}

// Two independent 64-bit FNV-1a hashes of the text's UTF-16 code units.
std::uint64_t Fnv1a(const Text& text, std::uint64_t hash) {
  for (wchar_t c : text) {
    for (int shift = 0; shift < 16; shift += 8) {
      hash ^= (static_cast<std::uint16_t>(c) >> shift) & 0xFF;
      hash *= 0x100000001B3u;
    }
  }
  return hash;
}

// The identity of an open file on a volume without usable ids: its final path,
// upper-cased as NTFS compares names, hashed. A link and its target, and two
// spellings of one name, are one identity; two hard links to one file are two.
// Unknown only when the system cannot name the open file either.
FileIdentity PathIdentityOfHandle(HANDLE h) {
  Text path = FinalPathOf(h);
  if (path.empty()) return {};
  int size = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(),
                           static_cast<int>(path.size()), nullptr, 0, nullptr, nullptr, 0);
  if (size <= 0) return {};
  Text upper(static_cast<std::size_t>(size), L'\0');
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(),
                    static_cast<int>(path.size()), upper.data(), size, nullptr, nullptr, 0) != size)
    return {};
  return {true, kPathIdentityVolume, Fnv1a(upper, 0xCBF29CE484222325u),
          Fnv1a(upper, 0x6C62272E07BB0142u)};
}

// The identity of an open file; info, when given, is its 64-bit fallback
// already read.
FileIdentity IdentityOfHandle(HANDLE h, const BY_HANDLE_FILE_INFORMATION* info) {
  FileId128 wide;
  if (fileIdQuery.load()(h, wide)) {
    if (!IsUsableId(wide.id, sizeof wide.id)) return PathIdentityOfHandle(h);
    FileIdentity id{true, wide.volume, 0, 0};
    std::memcpy(&id.index, wide.id, 8);
    std::memcpy(&id.indexHigh, wide.id + 8, 8);
    return id;
  }
  BY_HANDLE_FILE_INFORMATION own;
  if (!info) {
    if (!GetFileInformationByHandle(h, &own)) return PathIdentityOfHandle(h);
    info = &own;
  }
  std::uint8_t index[8];
  std::memcpy(index, &info->nFileIndexLow, 4);
  std::memcpy(index + 4, &info->nFileIndexHigh, 4);
  if (!IsUsableId(index, sizeof index)) return PathIdentityOfHandle(h);
  return {true, info->dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info->nFileIndexHigh) << 32) | info->nFileIndexLow, 0};
}

HANDLE OpenDiskFileForReading(const Text& path) {
  Text target = ExtendedPathOf(path);
  if (target.empty()) return INVALID_HANDLE_VALUE;
  HANDLE h = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

bool IsBackslash(wchar_t c) { return c == L'\\'; }

}  // namespace

void SetFileIdQueryForTesting(FileIdQuery query) {
  fileIdQuery.store(query ? query : SystemFileIdQuery);
}

int CanOpenFile(const Text& path) {
  HANDLE h = OpenDiskFileForReading(path);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  return 1;
}

std::int64_t FileSizeOf(const Text& path) {
  if (path.empty() || path.size() > kPathLimit) return -1;

  if ((path.size() == 2 || path.size() == 3) && path[1] == L':') {
    const wchar_t root[] = {path[0], L':', L'\\', L'\0'};
    return GetDriveTypeW(root) > DRIVE_NO_ROOT_DIR ? -2 : -1;
  }

  Text stripped = path;
  while (!stripped.empty() && IsBackslash(stripped.back())) stripped.pop_back();
  Text target = ExtendedPathOf(stripped);
  WIN32_FIND_DATAW data;
  HANDLE find = target.empty() ? INVALID_HANDLE_VALUE : FindFirstFileW(target.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    // A share root ("\\server\share") has no directory entry of its own, yet
    // it is a directory.
    if (path.size() >= 2 && IsBackslash(path[0]) && IsBackslash(path[1])) {
      Text whole = ExtendedPathOf(path);
      DWORD attributes = whole.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(whole.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return -2;
    }
    return -1;
  }
  FindClose(find);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -2;
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                   data.nFileSizeLow);
}

std::uint32_t FileAttributesOf(const Text& path) {
  // INVALID_FILE_ATTRIBUTES is all bits set: an unreadable file is hidden and system.
  Text target = ExtendedPathOf(path);
  return target.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(target.c_str());
}

bool IsSymbolicLink(const Text& path) {
  Text target = ExtendedPathOf(path);
  if (target.empty()) return false;
  DWORD attributes = GetFileAttributesW(target.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

FileIdentity FileIdentityOf(const Text& path) {
  Text target = DirectoryOpenPathOf(path);
  if (target.empty()) return {};
  // Attributes only, sharing everything: taking an identity must never lock a
  // file out of anyone else. Backup semantics let directories open too, and
  // a junction or directory link is followed: the directory it reaches is the
  // one the walk would list.
  HANDLE h = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  FileIdentity id = IdentityOfHandle(h, nullptr);
  CloseHandle(h);
  return id;
}

Text ShortPathOf(const Text& path) {
  Text target = ExtendedPathOf(path);
  if (target.empty()) return Text();
  wchar_t buffer[1024];
  DWORD length = GetShortPathNameW(target.c_str(), buffer, 1024);
  if (length == 0 || length >= 1024) return Text();
  Text shortPath(buffer, length);
  // The caller gets the form it gave: "\\?\" only when it asked with it.
  return target == path ? shortPath : PlainPathOf(shortPath);
}

Text RealFolderOf(const Text& folder) {
  Text target = ExtendedPathOf(folder);
  if (target.empty()) return Text();
  // A directory opens only with backup semantics; asking for no access reads
  // nothing of it and keeps no other program out.
  HANDLE h = CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Text();
  Text real(1024, L'\0');
  DWORD length = GetFinalPathNameByHandleW(h, real.data(), static_cast<DWORD>(real.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length >= real.size()) {
    real.resize(length + 1);
    length = GetFinalPathNameByHandleW(h, real.data(), static_cast<DWORD>(real.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  CloseHandle(h);
  if (length == 0 || length >= real.size()) return Text();
  real.resize(length);
  return PlainPathOf(real);
}

FileIdentity ListedIdentityOf(const FileIdentity& directory, const ListingSlots::EntryFacts& facts) {
  // The listing's id is the entry's own: for a link that is not the file it
  // reaches, so links are asked when opened. Its 64 bits are the whole id
  // where the volume's ids fit them, as the directory's own id shows (NTFS,
  // FAT with ids, Wine's inode numbers); a volume of 128-bit ids (ReFS) and one
  // without usable ids (the identity of paths) are asked file by file.
  if (!facts.known || (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return {};
  if (!directory.known || directory.volume == kPathIdentityVolume || directory.indexHigh != 0) return {};
  std::uint8_t id[8];
  std::memcpy(id, &facts.fileId, sizeof id);
  if (!IsUsableId(id, sizeof id)) return {};
  return {true, directory.volume, facts.fileId, 0};
}

FileProbe ProbeListedFile(const Text& path, const FileIdentity& identity) {
  HANDLE h = OpenDiskFileForReading(path);
  if (h == INVALID_HANDLE_VALUE) return {};
  LARGE_INTEGER size;
  FileProbe probe{true, GetFileSizeEx(h, &size) ? size.QuadPart : -1, identity};
  // The path may lead to another file since its folder was listed: saved
  // anew, or made a link to another file. The open file's own 64-bit index
  // is one cheap query (it asks nothing of the volume); where it is not the
  // listed id, the open file is asked for its identity as ProbeFile asks it.
  FILE_INTERNAL_INFORMATION internal;
  IO_STATUS_BLOCK status;
  if (NtQueryInformationFile(h, &status, &internal, sizeof internal, FileInternalInformation) != 0 ||
      static_cast<std::uint64_t>(internal.IndexNumber.QuadPart) != identity.index)
    probe.identity = IdentityOfHandle(h, nullptr);
  CloseHandle(h);
  return probe;
}

FileReader::~FileReader() { Close(); }

bool FileReader::Open(const Text& path) {
  Close();
  HANDLE h = OpenDiskFileForReading(path);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(h);
  // The size costs one query of the open file. The identity is asked only
  // when a caller wants it (Identity): the 128-bit id and, where it is
  // missing, the whole BY_HANDLE_FILE_INFORMATION also ask the volume for its
  // serial number, which Wine answers slowly (several hundred microseconds a
  // file), and a reader of a first block never needs it.
  LARGE_INTEGER size;
  size_ = GetFileSizeEx(h, &size) ? size.QuadPart : -1;
  return true;
}

const FileIdentity& FileReader::Identity() const {
  if (handle_ != -1 && !identityRead_) {
    identity_ = IdentityOfHandle(reinterpret_cast<HANDLE>(handle_), nullptr);
    identityRead_ = true;
  }
  return identity_;
}

// Anchored readers. The file is opened for reading and deletion, sharing
// reading only: while it is held nobody may write it, delete it, rename it or
// another file over it, or move its folder, so the file read is the file its
// name holds until the reader lets it go. Its name is taken away, given back
// and deleted through that handle (SetFileInformationByHandle), never by a
// path. A link is opened as itself for deletion (FILE_FLAG_OPEN_REPARSE_POINT)
// and its target for reading; holding the link keeps it leading there.
namespace {

// FILE_DISPOSITION_INFO_EX's class and flags, missing from the mingw headers.
constexpr auto kFileDispositionInfoExClass = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;

// Gives the file of h the name leaf in the folder dir holds (a link to it
// when link), never over another file: the name is looked up from the held
// folder, not from a path that another user could redirect.
NTSTATUS NameInFolder(HANDLE h, HANDLE dir, const Text& leaf, bool link) {
  const std::size_t bytes = sizeof(FILE_RENAME_INFO) + leaf.size() * sizeof(wchar_t);
  std::string buffer(bytes, '\0');
  // FILE_RENAME_INFORMATION and FILE_LINK_INFORMATION share this layout.
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = dir;
  info->FileNameLength = static_cast<DWORD>(leaf.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, leaf.data(), leaf.size() * sizeof(wchar_t));
  IO_STATUS_BLOCK status;
  return NtSetInformationFile(h, &status, info, static_cast<ULONG>(bytes),
                              static_cast<FILE_INFORMATION_CLASS>(link ? 11 : 10));
}

bool RenameHandle(HANDLE h, HANDLE dir, const Text& leaf) { return NameInFolder(h, dir, leaf, false) == 0; }

// The open file's final path in its usual form, empty when it cannot be told.
Text FinalDosPathOf(HANDLE h) {
  Text path(1024, L'\0');
  DWORD length = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length >= path.size()) {
    path.resize(length + 1);
    length = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  if (length == 0 || length >= path.size()) return Text();
  path.resize(length);
  return PlainPathOf(path);
}

// Opens the folder the entry h lies in, as the system resolves both now.
HANDLE OpenFolderOf(HANDLE h, const Text& folderPath) {
  HANDLE dir = CreateFileW(folderPath.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return dir;
  const Text file = FinalDosPathOf(h);
  Text folder = FinalDosPathOf(dir);
  if (!folder.empty() && folder.back() != L'\\') folder.push_back(L'\\');
  const std::size_t cut = file.find_last_of(L'\\');
  if (file.empty() || folder.empty() || cut == Text::npos || cut + 1 != folder.size() ||
      CompareStringOrdinal(file.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                           static_cast<int>(folder.size()), TRUE) != CSTR_EQUAL) {
    CloseHandle(dir);
    return INVALID_HANDLE_VALUE;
  }
  return dir;
}


Text FreshHiddenName() {
  static std::atomic<unsigned> counter{0};
  wchar_t buffer[64];
  swprintf(buffer, 64, L".vantrel-%08lx-%08lx-%u", static_cast<unsigned long>(GetCurrentProcessId()),
           static_cast<unsigned long>(GetTickCount()), ++counter);
  return buffer;
}

}  // namespace

namespace {

// Tells whether the open file (or link) h lies below the folder root as the
// system resolves both now: a folder on the way swapped for a junction or a
// link that leads out of the searched folder is caught here. While h stays
// open, no folder on its way can be moved.
bool LiesBelow(HANDLE h, const Text& root) {
  Text folder = RealFolderOf(root);
  if (folder.empty()) return false;
  if (folder.back() != L'\\') folder.push_back(L'\\');
  Text file(1024, L'\0');
  DWORD length = GetFinalPathNameByHandleW(h, file.data(), static_cast<DWORD>(file.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length >= file.size()) {
    file.resize(length + 1);
    length = GetFinalPathNameByHandleW(h, file.data(), static_cast<DWORD>(file.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  if (length == 0 || length >= file.size()) return false;
  file.resize(length);
  file = PlainPathOf(file);
  return file.size() > folder.size() &&
         CompareStringOrdinal(file.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                              static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

// Tells whether the open file's contents are not on the machine (a cloud
// file not yet downloaded, an offline file): reading it would fetch it. The
// search never reads such a file; a file that became one after the search
// (its space freed by its cloud service) is not read by an act either.
bool SystemOpenedAttributes(void* handle, std::uint32_t& attributes) {
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(static_cast<HANDLE>(handle), FileBasicInfo, &basic, sizeof basic)) return false;
  attributes = basic.FileAttributes;
  return true;
}

std::atomic<OpenedAttributesQuery> openedAttributesQuery{SystemOpenedAttributes};

bool ContentsNotLocal(HANDLE h) {
  constexpr DWORD kNotLocal = 0x400000 /* RECALL_ON_DATA_ACCESS */ | 0x40000 /* RECALL_ON_OPEN */ |
                              FILE_ATTRIBUTE_OFFLINE;
  std::uint32_t attributes = 0;
  return !openedAttributesQuery.load()(h, attributes) || (attributes & kNotLocal);
}

// Tells whether the reparse point h is a link to another place (a symbolic
// link, a junction): other reparse points (compressed, deduplicated, cloud
// files kept here) are the file itself.
bool IsNameSurrogate(HANDLE h) {
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return true;
  return (tag.ReparseTag & 0x20000000u) != 0;  // IsReparseTagNameSurrogate
}

}  // namespace

void SetOpenedAttributesQueryForTesting(OpenedAttributesQuery query) {
  openedAttributesQuery.store(query ? query : SystemOpenedAttributes);
}

bool FileReader::OpenBeneath(const Text& root, const Text& path, bool forActing) {
  Close();
  Text target = ExtendedPathOf(path);
  if (target.empty()) return false;
  auto anchor = std::make_shared<Anchor>();
  anchor->path = path;
  const std::size_t cut = target.find_last_of(L'\\');
  if (cut == Text::npos || cut + 1 == target.size() || target.compare(0, 4, L"\\\\?\\") != 0) return false;
  anchor->name = target.substr(cut + 1);
  // The opening is the reader's from here: its handle, size and anchor.
  auto hold = [&](HANDLE h) {
    handle_ = reinterpret_cast<std::intptr_t>(h);
    LARGE_INTEGER size;
    size_ = GetFileSizeEx(h, &size) ? size.QuadPart : -1;
    anchor_ = std::move(anchor);
  };
  if (!forActing) {
    HANDLE h = OpenDiskFileForReading(path);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (!LiesBelow(h, root) || ContentsNotLocal(h)) {
      CloseHandle(h);
      return false;
    }
    hold(h);
    return true;
  }
  anchor->acts = true;
  // The entry itself first, a link as itself: for reading and deletion when
  // it is the file, for deletion when it is a link.
  HANDLE h = CreateFileW(target.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    return false;
  }
  if (!LiesBelow(h, root)) {
    CloseHandle(h);
    return false;
  }
  Text folderPath = target.substr(0, cut);
  if (!folderPath.empty() && folderPath.back() == L':') folderPath.push_back(L'\\');
  anchor->dir = OpenFolderOf(h, folderPath);
  if (anchor->dir == INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsNameSurrogate(h)) {
    anchor->link = h;
    h = OpenDiskFileForReading(path);
    if (h == INVALID_HANDLE_VALUE) return false;
  } else if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return false;
  }
  if (ContentsNotLocal(h)) {
    CloseHandle(h);
    return false;
  }
  hold(h);
  return true;
}

bool FileReader::OpenSame(const FileReader& held) {
  Close();
  if (held.handle_ == -1) return false;
  HANDLE copy;
  if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(held.handle_), GetCurrentProcess(), &copy, 0,
                       FALSE, DUPLICATE_SAME_ACCESS))
    return false;
  handle_ = reinterpret_cast<std::intptr_t>(copy);
  LARGE_INTEGER size;
  size_ = GetFileSizeEx(copy, &size) ? size.QuadPart : -1;
  identity_ = held.Identity();
  identityRead_ = true;
  anchor_ = held.anchor_;
  if (!Seek(0)) {
    Close();
    return false;
  }
  return true;
}

bool FileReader::MayBeSameFileAs(const FileReader& other) const {
  BY_HANDLE_FILE_INFORMATION a, b;
  if (handle_ == -1 || other.handle_ == -1 || !GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), &a) ||
      !GetFileInformationByHandle(reinterpret_cast<HANDLE>(other.handle_), &b))
    return false;
  auto same = [](const FILETIME& x, const FILETIME& y) {
    return x.dwLowDateTime == y.dwLowDateTime && x.dwHighDateTime == y.dwHighDateTime;
  };
  return a.dwVolumeSerialNumber != b.dwVolumeSerialNumber && a.nFileSizeLow == b.nFileSizeLow &&
         a.nFileSizeHigh == b.nFileSizeHigh && same(a.ftLastWriteTime, b.ftLastWriteTime) &&
         same(a.ftCreationTime, b.ftCreationTime);
}

bool FileReader::NameLeadsHere() const {
  if (handle_ == -1 || !anchor_) return false;
  // An identity made of the path cannot tell one file reached two ways.
  const FileIdentity& mine = Identity();
  if (!mine.known || mine.volume == kPathIdentityVolume) return false;
  return FileIdentityOf(anchor_->path) == mine;
}

bool FileReader::HideName() {
  if (handle_ == -1 || !anchor_ || !anchor_->acts || !anchor_->hidden.empty()) return false;
  const HANDLE entry = anchor_->link != INVALID_HANDLE_VALUE ? anchor_->link : reinterpret_cast<HANDLE>(handle_);
  Text hidden = FreshHiddenName();
  if (!RenameHandle(entry, anchor_->dir, hidden)) return false;
  anchor_->hidden = std::move(hidden);
  return true;
}

bool FileReader::RestoreName() {
  if (handle_ == -1 || !anchor_ || anchor_->hidden.empty()) return false;
  const HANDLE entry = anchor_->link != INVALID_HANDLE_VALUE ? anchor_->link : reinterpret_cast<HANDLE>(handle_);
  if (!RenameHandle(entry, anchor_->dir, anchor_->name)) return false;
  anchor_->hidden.clear();
  return true;
}

bool FileReader::DeleteNamed() {
  if (handle_ == -1 || !anchor_ || !anchor_->acts) return false;
  const HANDLE entry = anchor_->link != INVALID_HANDLE_VALUE ? anchor_->link : reinterpret_cast<HANDLE>(handle_);
  // POSIX semantics take the name away at once; where they are refused (older
  // systems, Wine) the file goes when its last handle closes, just below.
  struct {
    DWORD flags;
  } ex{kDispositionDelete | kDispositionPosixSemantics};
  bool marked = SetFileInformationByHandle(entry, kFileDispositionInfoExClass, &ex, sizeof ex) != 0;
  if (!marked) {
    FILE_DISPOSITION_INFO plain{TRUE};
    marked = SetFileInformationByHandle(entry, FileDispositionInfo, &plain, sizeof plain) != 0;
  }
  if (marked) Close();
  return marked;
}

// Links to the kept copy. The link is made through the kept file's own handle
// (FileLinkInformation), so the file linked is the very file held, under the
// checked name relative to the checked file's held folder, never over another
// file. A rename of a fresh link over the name, as on POSIX, cannot be had
// here: renaming the link needs it opened for deletion, which the kept copy's
// held handle (sharing reading only) refuses, and holding that handle is what
// keeps the kept copy from changing. So the checked file, still held, is taken
// to a hidden name and marked to go first: its name is missing from then until
// the link is made, and nothing is ever replaced.
namespace {

std::mutex linkHookLock;
std::function<bool(LinkStep)> linkHook;

bool StepAllowed(LinkStep step) {
  std::function<bool(LinkStep)> hook;
  {
    std::lock_guard<std::mutex> lock(linkHookLock);
    hook = linkHook;
  }
  return !hook || hook(step);
}


ActResult LinkRefusalOf(NTSTATUS status) {
  switch (static_cast<std::uint32_t>(status)) {
    case 0xC00000D4u:  // STATUS_NOT_SAME_DEVICE
    case 0xC0000265u:  // STATUS_TOO_MANY_LINKS
    case 0xC0000022u:  // STATUS_ACCESS_DENIED
    case 0xC00000BBu:  // STATUS_NOT_SUPPORTED
    case 0xC0000010u:  // STATUS_INVALID_DEVICE_REQUEST
    case 0xC00000A2u:  // STATUS_MEDIA_WRITE_PROTECTED
    case 0xC000007Fu:  // STATUS_DISK_FULL
      return ActResult::Refused;
    default:
      return ActResult::Failed;
  }
}

}  // namespace

void SetLinkStepHookForTesting(std::function<bool(LinkStep)> hook) {
  std::lock_guard<std::mutex> lock(linkHookLock);
  linkHook = std::move(hook);
}

ActResult FileReader::ReplaceByLinkTo(const FileReader& kept) {
  if (handle_ == -1 || !anchor_ || !anchor_->acts || !anchor_->hidden.empty() ||
      anchor_->link != INVALID_HANDLE_VALUE || kept.handle_ == -1)
    return ActResult::Failed;
  const FileIdentity keptId = kept.Identity();
  const FileIdentity mine = Identity();
  if (!keptId.known || keptId.volume == kPathIdentityVolume || keptId == mine || !NameLeadsHere())
    return ActResult::Failed;
  // The checked file stays held until its name holds the link: it is taken
  // to a hidden name in its folder and marked to go when let go, the link
  // is made under its name (never over another file), and only then is it
  // let go. Any refusal gives its name back, unmarked. The kept file cannot
  // be renamed over while it is held, so the link comes first-hand from it.
  const HANDLE file = reinterpret_cast<HANDLE>(handle_);
  const HANDLE dir = anchor_->dir;
  const Text path = anchor_->path;
  if (!HideName()) return ActResult::Failed;
  FILE_DISPOSITION_INFO mark{TRUE};
  if (!SetFileInformationByHandle(file, FileDispositionInfo, &mark, sizeof mark)) {
    RestoreName();
    return ActResult::Refused;  // a read-only file, say
  }
  auto undo = [&] {
    FILE_DISPOSITION_INFO keep{FALSE};
    SetFileInformationByHandle(file, FileDispositionInfo, &keep, sizeof keep);
    RestoreName();
  };
  if (!StepAllowed(LinkStep::MakeLink)) {
    undo();
    return ActResult::Refused;
  }
  const NTSTATUS made = NameInFolder(reinterpret_cast<HANDLE>(kept.handle_), dir, anchor_->name, true);
  if (made != 0) {
    undo();
    return LinkRefusalOf(made);
  }
  Close();  // the checked file goes with its last handle
  return FileIdentityOf(path) == keptId ? ActResult::Done : ActResult::Failed;
}

// Shared storage between files (ReFS block cloning) is not offered.
ActResult FileReader::ShareStorageWith(const FileReader&) { return ActResult::Refused; }

// The reader opens a file sharing reading only (OpenDiskFileForReading): while
// it is open, no one may delete it, move it or its folder away, or rename
// another file over its name, for each of those needs the delete access the
// sharing refuses. So the name leads to it for as long as it is open, and
// nothing need be asked.
bool FileReader::StillAt(const Text&) const { return handle_ != -1; }

std::int64_t FileReader::Read(void* buffer, std::size_t size) {
  if (handle_ == -1) return -1;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  auto* out = static_cast<char*>(buffer);
  std::size_t total = 0;
  // ReadFile takes 32-bit counts and may return less than asked; fill the whole
  // buffer unless the file ends, since the caller takes a short read for the end.
  while (total < size) {
    DWORD want = static_cast<DWORD>(size - total < (1u << 30) ? size - total : (1u << 30));
    DWORD got = 0;
    if (!ReadFile(h, out + total, want, &got, nullptr)) return -1;
    if (got == 0) break;
    total += got;
  }
  return static_cast<std::int64_t>(total);
}

void FileReader::Close() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
  size_ = -1;
  identity_ = {};
  identityRead_ = false;
  anchor_.reset();
}

// From the directory entry, as FileSizeOf reads sizes: nothing is opened, so
// a file whose contents live elsewhere is not fetched to tell its time. A
// link's entry (a name surrogate: a symbolic link, a junction) holds the
// link's own time, and only opening it would tell its target's, so it has none.
std::optional<std::int64_t> FileModifiedTimeOf(const Text& path) {
  if (path.empty() || path.size() > kPathLimit) return std::nullopt;
  Text stripped = path;
  while (!stripped.empty() && IsBackslash(stripped.back())) stripped.pop_back();
  // A wildcard would make the entry the first of many; no name holds one.
  const std::size_t prefix = stripped.rfind(L"\\\\?\\", 0) == 0 ? 4 : 0;
  if (stripped.find_first_of(L"*?", prefix) != Text::npos) return std::nullopt;
  const Text target = ExtendedPathOf(stripped);
  if (target.empty()) return std::nullopt;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(target.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(find);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(data.dwReserved0))
    return std::nullopt;
  // 100-nanosecond ticks since 1601; the far ends take the nearest value.
  constexpr std::int64_t kTicksTo1970 = 116444736000000000;
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 100;
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  if (ticks > static_cast<std::uint64_t>(kLimit + kTicksTo1970)) return std::numeric_limits<std::int64_t>::max();
  if (static_cast<std::int64_t>(ticks) < kTicksTo1970 - kLimit) return std::numeric_limits<std::int64_t>::min();
  return (static_cast<std::int64_t>(ticks) - kTicksTo1970) * 100;
}

}  // namespace vantrel
