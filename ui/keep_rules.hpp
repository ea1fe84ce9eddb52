#pragma once
// The keep rules of the row menu: which copy of each group stays and which
// are checked for the person. Each rule works group by group (a group is the
// rows of one group text, as Delete takes them) and leaves a group it cannot
// decide exactly as it was. Every group a rule decides keeps at least one
// unchecked row, so a rule never checks the last copy of a group.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/text.hpp"

namespace vantrel {

// What a rule does to one row's check mark.
enum class KeepMark : std::uint8_t {
  Leave,  // as it is: the row's group is not the rule's
  Keep,   // unchecked
  Check,  // checked
};

// The folder rules: in every group with a row in the folder (inFolder, per
// row), the rows in it are kept and every other row is checked; the rows of
// the other groups are left. groupOf holds each row's group text.
std::vector<KeepMark> KeepInFolderMarks(const std::vector<Text>& groupOf, const std::vector<bool>& inFolder);

// The time rules: in every group, the row with the newest (or the oldest)
// modification time is kept, the first in row order among equal times, and
// every other row is checked. A group in which one time is missing is left.
std::vector<KeepMark> KeepByTimeMarks(const std::vector<Text>& groupOf,
                                      const std::vector<std::optional<std::int64_t>>& times, bool newest);

}  // namespace vantrel
