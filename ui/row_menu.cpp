/*
 * Holds the result list's context menu as one table of text members and actions, indexed by
 * Program's MenuEntry numbers. RowMenuItems gives the slice a flavour shows, and RowMenuTexts
 * turns that slice into its texts in order, so an index into either names the entry of that
 * number.
 */
#include "ui/row_menu.hpp"

#include "ui/program.hpp"

namespace vantrel {
namespace {

// A separator: no text and no action to run.
constexpr RowMenuItem kSeparator{nullptr, nullptr};

const RowMenuItem kItems[] = {
    {&UiTexts::TextMenuOpen, [](Program& p, int row) { p.OpenRow(row); }},
    {&UiTexts::TextMenuReveal, [](Program& p, int row) { p.RevealRow(row); }},
    {&UiTexts::TextMenuCopyPath, [](Program& p, int row) { p.CopyRowPath(row); }},
    kSeparator,
    {&UiTexts::TextMenuCheckFolder, [](Program& p, int row) { p.CheckByFolder(row, false); }},
    {&UiTexts::TextMenuUncheckFolder, [](Program& p, int row) { p.UncheckByFolder(row, false); }},
    {&UiTexts::TextMenuCheckTree, [](Program& p, int row) { p.CheckByFolder(row, true); }},
    {&UiTexts::TextMenuUncheckTree, [](Program& p, int row) { p.UncheckByFolder(row, true); }},
    kSeparator,
    {&UiTexts::TextMenuKeepFolder, [](Program& p, int row) { p.KeepInFolder(row, false); }},
    {&UiTexts::TextMenuKeepTree, [](Program& p, int row) { p.KeepInFolder(row, true); }},
    {&UiTexts::TextMenuKeepNewest, [](Program& p, int) { p.KeepByTime(true); }},
    {&UiTexts::TextMenuKeepOldest, [](Program& p, int) { p.KeepByTime(false); }},
    kSeparator,
    {&UiTexts::TextMenuTrash, [](Program& p, int) { p.MoveCheckedToTrash(); }},
    {&UiTexts::TextMenuLink, [](Program& p, int) { p.ShareWithKeptCopy(false); }},
    // Storage shared between files is the POSIX file systems' (btrfs, XFS);
    // the Windows program lacks it: block cloning on ReFS is not offered.
    {&UiTexts::TextMenuShare, [](Program& p, int) { p.ShareWithKeptCopy(true); }},
};
// The count check guards the table's order against MenuEntry, which keeps a chosen menu index
// pointing at its own action.
static_assert(std::size(kItems) == Program::MenuEntryCount, "one item for every entry, in the entries' order");

}  // namespace

std::span<const RowMenuItem> RowMenuItems(SearchFlavour flavour) {
  const std::span<const RowMenuItem> all(kItems);
  // Share is last, so cutting at its number leaves every other index unchanged: non-Mac flavours
  // get 16 items, Mac all 17.
  return flavour == SearchFlavour::Mac ? all : all.first(Program::MenuShare);
}

std::vector<Text> RowMenuTexts(const UiTexts& texts, SearchFlavour flavour) {
  std::vector<Text> out;
  // The separator's null member pointer gives an empty Text.
  for (const RowMenuItem& item : RowMenuItems(flavour)) out.push_back(item.text ? texts.*item.text : Text());
  return out;
}

}  // namespace vantrel
