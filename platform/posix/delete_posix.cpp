// Short path forms and real folders on POSIX. POSIX has no short names: a
// path is its own short form.

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "engine/file_system.hpp"

namespace vantrel {

Text ShortPathOf(const Text& path) { return path; }

Text RealFolderOf(const Text& folder) {
  std::string bytes = SystemBytesFromText(folder);
  if (bytes.empty()) return Text();
  char* real = ::realpath(bytes.c_str(), nullptr);
  if (real == nullptr) return Text();
  Text text = TextFromSystemBytes(real);
  std::free(real);
  return text;
}

}  // namespace vantrel
