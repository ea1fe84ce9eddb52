#pragma once
// The result list's row menu as a table: its entries in the order the menu
// shows them, each with its text and the command it runs on the row. The
// window layers show the texts they are given and report the chosen index;
// what an entry means is decided here alone.

#include <span>
#include <vector>

#include "engine/search_run.hpp"
#include "ui/ui_texts.hpp"

namespace vantrel {

class Program;

struct RowMenuItem {
  Text UiTexts::*text;                    // null for a separator
  void (*run)(Program& program, int row);  // null for a separator
};

// Returns the entries of flavour's menu in order: entry i is
// Program::MenuEntry i. The Windows program's menu ends before MenuShare.
std::span<const RowMenuItem> RowMenuItems(SearchFlavour flavour);

// Returns the texts flavour's menu shows, in order, with "" for a separator.
std::vector<Text> RowMenuTexts(const UiTexts& texts, SearchFlavour flavour);

}  // namespace vantrel
