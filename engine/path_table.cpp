/*
 * Stores each file as a directory number plus a name slice inside fixed blocks of 65536
 * characters, so a full path is rebuilt only when PathInto asks for it. Add splits a path at its
 * last separator, and DirectoryFor reuses the previous file's directory entry, so files added in
 * directory order share one text. AddDirectory never looks further back for a duplicate. The
 * listed_ and remote_ columns stay empty until the first file that needs them, then hold one entry
 * per file.
 */
#include "engine/path_table.hpp"

#include <algorithm>
#include <cstring>

namespace vantrel {

std::uint32_t PathTable::AddDirectory(const Text& directory) {
  directories_.push_back(directory);
  return static_cast<std::uint32_t>(directories_.size() - 1);
}

// Only the last file's directory is compared: a run of files from one directory shares an entry,
// but a directory that comes back later gets a second one.
std::uint32_t PathTable::DirectoryFor(const Text& directory) {
  if (!files_.empty() && directories_[files_.back().directory] == directory) return files_.back().directory;
  return AddDirectory(directory);
}

void PathTable::AddName(std::uint32_t directory, const Text& name, const FileIdentity& listed,
                        bool contentsRemote) {
  // A name of 65536 characters or more is split: for 70000 characters, cut is 4465, so those first
  // characters join the directory text and the last 65535 become the name, which the recursive
  // call stores without splitting again.
  if (name.size() >= kBlockChars) {
    // The part of the name that does not fit becomes a directory of its own.
    const std::size_t cut = name.size() - (kBlockChars - 1);
    const std::uint32_t longer = AddDirectory(directories_[directory] + name.substr(0, cut));
    AddName(longer, name.substr(cut), listed, contentsRemote);
    return;
  }
  // listed_ and remote_ are each empty or hold one value for every file.
  if (listed.known && listed_.size() != files_.size()) listed_.resize(files_.size());
  if (listed.known || !listed_.empty()) listed_.push_back(listed);
  if (contentsRemote && remote_.size() != files_.size()) remote_.resize(files_.size(), 0);
  if (contentsRemote || !remote_.empty()) remote_.push_back(contentsRemote ? 1 : 0);
  // A name that does not fit in what is left of the last block starts a new block; used_ starts at
  // kBlockChars, so the first name allocates the first block.
  if (kBlockChars - used_ < name.size()) {
    blocks_.emplace_back(new Char[kBlockChars]);
    used_ = 0;
  }
  std::copy(name.begin(), name.end(), blocks_.back().get() + used_);
  files_.push_back({directory, static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint16_t>(used_),
                    static_cast<std::uint16_t>(name.size())});
  used_ += name.size();
}

void PathTable::Add(const Text& path) {
  std::size_t cut = path.size();
  while (cut > 0 && path[cut - 1] != static_cast<Char>('/') && path[cut - 1] != static_cast<Char>('\\')) --cut;
  AddName(DirectoryFor(path.substr(0, cut)), path.substr(cut));
}

void PathTable::AddFrom(const PathTable& other, std::size_t i) {
  const File& f = other.files_[i];
  AddName(DirectoryFor(other.directories_[f.directory]), Text(other.NameOf(f), f.length), other.ListedIdentity(i),
          other.ContentsRemote(i));
}

void PathTable::Append(PathTable&& other) {
  if (empty()) {
    // Into an empty table the other table's storage is swapped in whole, without copying.
    swap(other);
  } else {
    for (std::size_t i = 0; i < other.size(); ++i) AddFrom(other, i);
  }
  other.clear();
}

void PathTable::clear() {
  // Swapping with a fresh table also releases the vectors' capacity and resets used_.
  PathTable().swap(*this);
}

void PathTable::swap(PathTable& other) noexcept {
  directories_.swap(other.directories_);
  files_.swap(other.files_);
  blocks_.swap(other.blocks_);
  listed_.swap(other.listed_);
  remote_.swap(other.remote_);
  std::swap(used_, other.used_);
}

void PathTable::shrink_to_fit() {
  directories_.shrink_to_fit();
  files_.shrink_to_fit();
  blocks_.shrink_to_fit();
  listed_.shrink_to_fit();
  remote_.shrink_to_fit();
}

void PathTable::PathInto(std::size_t i, Text& out) const {
  const File& f = files_[i];
  const Text& directory = directories_[f.directory];
  out.resize(directory.size() + f.length);
  std::copy(directory.begin(), directory.end(), out.begin());
  std::copy(NameOf(f), NameOf(f) + f.length, out.begin() + static_cast<std::ptrdiff_t>(directory.size()));
}

Text PathTable::PathAt(std::size_t i) const {
  Text out;
  PathInto(i, out);
  return out;
}

}  // namespace vantrel
