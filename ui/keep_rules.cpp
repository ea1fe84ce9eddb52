/*
 * Works out, row by row, how the folder and time keep rules mark each row. Each function makes two
 * passes: the first gathers one fact per group in a map keyed by group text, and the second marks
 * each row Keep, Check or Leave from its group's fact.
 */
#include "ui/keep_rules.hpp"

#include <unordered_map>

namespace vantrel {

std::vector<KeepMark> KeepInFolderMarks(const std::vector<Text>& groupOf, const std::vector<bool>& inFolder) {
  std::unordered_map<Text, bool> hasRowInFolder;
  // Or-ing means one row in the folder decides its whole group; inFolder is read at every index of
  // groupOf.
  for (std::size_t r = 0; r < groupOf.size(); ++r) hasRowInFolder[groupOf[r]] |= inFolder[r];
  std::vector<KeepMark> marks(groupOf.size(), KeepMark::Leave);
  for (std::size_t r = 0; r < groupOf.size(); ++r)
    if (hasRowInFolder[groupOf[r]]) marks[r] = inFolder[r] ? KeepMark::Keep : KeepMark::Check;
  return marks;
}

std::vector<KeepMark> KeepByTimeMarks(const std::vector<Text>& groupOf,
                                      const std::vector<std::optional<std::int64_t>>& times, bool newest) {
  struct Choice {
    std::size_t kept = 0;
    bool unreadable = false;
  };
  std::unordered_map<Text, Choice> choices;
  for (std::size_t r = 0; r < groupOf.size(); ++r) {
    // A group's first row becomes its candidate; later rows can only displace it.
    auto [it, first] = choices.try_emplace(groupOf[r], Choice{r, false});
    Choice& c = it->second;
    if (!times[r]) c.unreadable = true;
    // Once any time in the group is missing, comparing stops and every row of that group stays
    // Leave.
    if (first || c.unreadable) continue;
    // Strictly newer (older) only: among equal times the first row stays.
    const std::int64_t mine = *times[r];
    const std::int64_t best = *times[c.kept];
    if (newest ? mine > best : mine < best) c.kept = r;
  }
  std::vector<KeepMark> marks(groupOf.size(), KeepMark::Leave);
  for (std::size_t r = 0; r < groupOf.size(); ++r) {
    const Choice& c = choices[groupOf[r]];
    if (!c.unreadable) marks[r] = c.kept == r ? KeepMark::Keep : KeepMark::Check;
  }
  return marks;
}

}  // namespace vantrel
