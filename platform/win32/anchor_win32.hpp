#pragma once
// What an anchored reader holds on Win32 (file_win32.cpp opens it; the acts
// that need the shell live beside it).

#include <windows.h>

#include <functional>

#include "engine/file_system.hpp"

namespace vantrel {

struct FileReader::Anchor {
  HANDLE link = INVALID_HANDLE_VALUE;  // the link itself, when the entry is one
  HANDLE dir = INVALID_HANDLE_VALUE;   // its folder, held: names are made relative to it
  Text path;                           // the path the file was opened by
  Text name;                           // its last name
  Text hidden;                         // the name HideName gave it, empty while it has its own
  bool acts = false;                   // opened with the right to delete it
  Anchor() = default;
  Anchor(const Anchor&) = delete;
  Anchor& operator=(const Anchor&) = delete;
  ~Anchor() {
    if (link != INVALID_HANDLE_VALUE) CloseHandle(link);
    if (dir != INVALID_HANDLE_VALUE) CloseHandle(dir);
  }
};

// The step of ReplaceByLinkTo a test may watch and refuse: the link made over
// the checked name. The hook runs right before it, the checked file already
// let go; false makes the step fail as the system would.
enum class LinkStep { MakeLink };
void SetLinkStepHookForTesting(std::function<bool(LinkStep)> hook);

}  // namespace vantrel
