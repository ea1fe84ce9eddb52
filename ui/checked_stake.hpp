#pragma once
// What an act on the checked files puts at stake, in the words its question
// uses: how many files, and their bytes as the size column writes a size.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/text.hpp"

namespace vantrel {

struct Stake {
  std::int64_t files = 0;    // every path counted
  std::int64_t bytes = 0;    // the sizes that could be read, added up
  std::int64_t unsized = 0;  // files whose size could not be read (gone, or a folder now)
};

// Counts paths and adds up their sizes as sizeOf tells them (FileSizeOf: from
// the directory entry, never opening a file); a negative size adds nothing
// and counts the file as unsized.
Stake StakeOf(const std::vector<Text>& paths, const std::function<std::int64_t(const Text&)>& sizeOf);

// Returns the stake's bytes as the size column writes a size (FormatSizeText).
Text StakeSizeText(const Stake& stake);

// Returns pattern with "%1" replaced by the count of files in decimal and "%2"
// by StakeSizeText, each wherever it stands, so that a question is written
// whole in each language: "Move %1 checked files (%2) to the trash?".
Text FillStake(const Text& pattern, const Stake& stake);

}  // namespace vantrel
