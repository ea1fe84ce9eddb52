#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/support/temp_tree.hpp"
#include "tests/support/wine_host_win32.hpp"

namespace vantrel::testing {

// Text is wchar_t on Windows, the native path type itself.
std::filesystem::path FsPath(const Text& text) { return std::filesystem::path(text); }

Text TextOf(const std::filesystem::path& path) { return path.native(); }

namespace {

using UnixNameOf = char*(CDECL*)(LPCWSTR);

UnixNameOf WineUnixNameOf() {
  FARPROC exported = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
  return exported ? reinterpret_cast<UnixNameOf>(reinterpret_cast<void (*)()>(exported)) : nullptr;
}

// The host's name of a Windows path; "" when there is none. The parent must
// exist; the last name need not.
std::string UnixPathOf(const Text& path) {
  UnixNameOf unixName = WineUnixNameOf();
  if (!unixName) return "";
  char* name = unixName(path.c_str());
  std::string out = name ? name : "";
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

// A two-argument Linux system call on x86-64.
long HostCall(long number, const char* first, const char* second) {
  long result = number;
  asm volatile("syscall" : "+a"(result) : "D"(first), "S"(second) : "rcx", "r11", "memory");
  return result;
}

// A three-argument Linux system call on x86-64, in the kernel's 64-bit
// registers (a Windows long has 32 bits).
std::int64_t HostCall3(std::int64_t number, std::int64_t first, std::int64_t second, std::int64_t third) {
  std::int64_t result = number;
  asm volatile("syscall" : "+a"(result) : "D"(first), "S"(second), "d"(third) : "rcx", "r11", "memory");
  return result;
}

std::int64_t Address(const void* at) { return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(at)); }

constexpr std::int64_t kLinuxRead = 0;
constexpr std::int64_t kLinuxClose = 3;
constexpr std::int64_t kLinuxInotifyAddWatch = 254;
constexpr std::int64_t kLinuxInotifyInit1 = 294;
constexpr std::int64_t kInotifyNonBlock = 04000;
constexpr std::uint32_t kInotifyOpen = 0x20;
constexpr long kLinuxRename = 82;
constexpr long kLinuxUnlink = 87;
constexpr long kLinuxSymlink = 88;

}  // namespace

bool UnderWine() { return WineUnixNameOf() != nullptr; }

bool RenameByHost(const Text& from, const Text& directory, const std::string& newName) {
  std::string source = UnixPathOf(from);
  std::string target = UnixPathOf(directory);
  if (source.empty() || target.empty()) return false;
  target += "/" + newName;
  return HostCall(kLinuxRename, source.c_str(), target.c_str()) == 0;
}

bool SymlinkByHost(const Text& target, const Text& link) {
  std::string to = UnixPathOf(target);
  std::string at = UnixPathOf(link);
  if (to.empty() || at.empty()) return false;
  return HostCall(kLinuxSymlink, to.c_str(), at.c_str()) == 0;
}

bool RemoveByHost(const Text& path) {
  std::string at = UnixPathOf(path);
  return !at.empty() && HostCall(kLinuxUnlink, at.c_str(), nullptr) == 0;
}

HostOpenWatch::~HostOpenWatch() {
  if (fd_ >= 0) HostCall3(kLinuxClose, fd_, 0, 0);
}

bool HostOpenWatch::Watch(const Text& folder) {
  std::string at = UnixPathOf(folder);
  if (at.empty()) return false;
  if (fd_ < 0) {
    const std::int64_t fd = HostCall3(kLinuxInotifyInit1, kInotifyNonBlock, 0, 0);
    if (fd < 0) return false;
    fd_ = fd;
  }
  return HostCall3(kLinuxInotifyAddWatch, fd_, Address(at.c_str()), kInotifyOpen) >= 0;
}

std::vector<std::string> HostOpenWatch::TakeOpened() {
  std::vector<std::string> names;
  if (fd_ < 0) return names;
  // struct inotify_event: wd, mask, cookie, len, then len bytes of name.
  alignas(8) char buffer[16384];
  for (;;) {
    const std::int64_t got = HostCall3(kLinuxRead, fd_, Address(buffer), sizeof buffer);
    if (got <= 0) break;  // -EAGAIN: nothing more
    for (std::int64_t at = 0; at + 16 <= got;) {
      std::uint32_t mask = 0, length = 0;
      std::memcpy(&mask, buffer + at + 4, 4);
      std::memcpy(&length, buffer + at + 12, 4);
      const char* name = buffer + at + 16;
      if ((mask & kInotifyOpen) && length > 0) names.emplace_back(name, strnlen(name, length));
      at += 16 + static_cast<std::int64_t>(length);
    }
  }
  return names;
}

ScopedTrashHome::ScopedTrashHome(const std::filesystem::path&) {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (!UnderWine() || data == nullptr || data[0] != '/') return;
  std::wstring dos = L"Z:";
  for (const char* c = data; *c; ++c) dos.push_back(*c == '/' ? L'\\' : static_cast<wchar_t>(*c));
  trash_ = std::filesystem::path(dos) / L"Trash";
  // Empty, as a user's trash is after emptying it (Wine's shell finds no bin
  // where the host has no trash folder at all).
  std::error_code ec;
  std::filesystem::remove_all(trash_, ec);
  std::filesystem::create_directories(trash_ / L"files", ec);
  std::filesystem::create_directories(trash_ / L"info", ec);
}
ScopedTrashHome::~ScopedTrashHome() = default;

}  // namespace vantrel::testing
