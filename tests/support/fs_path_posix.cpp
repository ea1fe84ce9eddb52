/*
 * Converts between Text and std::filesystem paths through the system byte encoding, and points
 * XDG_DATA_HOME at a test folder for the object's lifetime, restoring the earlier value when it is
 * destroyed.
 */
#include <cstdlib>

#include "engine/file_system.hpp"
#include "tests/support/temp_tree.hpp"

namespace vantrel::testing {

std::filesystem::path FsPath(const Text& text) { return std::filesystem::path(SystemBytesFromText(text)); }

Text TextOf(const std::filesystem::path& path) { return TextFromSystemBytes(path.native()); }

ScopedTrashHome::ScopedTrashHome(const std::filesystem::path& data) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Remembering whether the variable was set lets the destructor unset it rather than leave it set
  // to an empty value.
  had_ = old != nullptr;
  if (old) old_ = old;
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  trash_ = data / "Trash";
}

ScopedTrashHome::~ScopedTrashHome() {
  if (had_)
    setenv("XDG_DATA_HOME", old_.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

}  // namespace vantrel::testing
