/*
 * Counts paths and adds up their sizes through the caller's size function, then writes that count
 * and total into a question pattern. StakeOf builds the Stake, and FillStake substitutes its
 * decimal count and size text.
 */
#include "ui/checked_stake.hpp"

#include <limits>

#include "engine/size_text.hpp"

namespace vantrel {

Stake StakeOf(const std::vector<Text>& paths, const std::function<std::int64_t(const Text&)>& sizeOf) {
  Stake stake;
  for (const Text& path : paths) {
    ++stake.files;
    const std::int64_t size = sizeOf(path);
    if (size < 0) {
      ++stake.unsized;
      continue;
    }
    // No sum of real files reaches this; a bound keeps it defined.
    const std::int64_t room = std::numeric_limits<std::int64_t>::max() - stake.bytes;
    // Adding min(size, room) saturates at the int64 maximum instead of overflowing; once bytes
    // reaches it, room is 0.
    stake.bytes += size < room ? size : room;
  }
  return stake;
}

Text StakeSizeText(const Stake& stake) { return FormatSizeText(stake.bytes); }

Text FillStake(const Text& pattern, const Stake& stake) {
  const Text count = DecimalText(stake.files);
  const Text size = StakeSizeText(stake);
  Text out;
  out.reserve(pattern.size() + count.size() + size.size());
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    // A trailing "%", or "%" before any other character such as "%3", is copied unchanged.
    if (pattern[at] == static_cast<Char>('%') && at + 1 < pattern.size()) {
      const Char next = pattern[at + 1];
      if (next == static_cast<Char>('1') || next == static_cast<Char>('2')) {
        out += next == static_cast<Char>('1') ? count : size;
        // Skips the digit; inserted text is never rescanned, so a "%2" inside it stays literal.
        ++at;
        continue;
      }
    }
    out.push_back(pattern[at]);
  }
  return out;
}

}  // namespace vantrel
