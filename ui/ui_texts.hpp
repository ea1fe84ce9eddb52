#pragma once
// Every text the user sees, filled once at start-up from the chosen set.

#include <string_view>
#include <vector>

#include "engine/text.hpp"

namespace vantrel {

struct UiTexts {
  Text TextDirectory, TextBrowse, TextAdd, TextRemove, TextOptionsTab, TextResultsTab,
      TextSearchOptions, TextIncludeHidden, TextIncludeSystem, TextSubdirectories, TextFileTypes,
      TextMethod, TextOtherOptions, TextSizeLimit, TextAlwaysOnTop, TextHighPriority,
      TextColumnGroup, TextColumnFilename, TextColumnSize, TextSelectAll, TextSelectAllButOne,
      TextReverseSelection, TextClearList, TextDeleteSelected, TextDirectoryTip, TextAddTip,
      TextRemoveTip, TextSearchListTip, TextFileTypesTip, TextStartTip, TextPauseTip, TextStopTip,
      TextBrowseTitle, TextErrorTitle, TextInvalidDirectory, TextNoDirectories,
      TextNewSearchTitle, TextNewSearchQuestion, TextClearListQuestion, TextDeleteQuestion,
      TextNoDuplicates;
  Text TextWindowTitle, TextInformationTitle;
  Text TextResume;  // the Mac programs' Pause button while paused
  // The result list's context menu, and the boxes of its Open and Open
  // containing folder (the path follows on the next line).
  Text TextMenuOpen, TextMenuReveal, TextMenuCopyPath, TextMenuCheckFolder, TextMenuUncheckFolder,
      TextMenuCheckTree, TextMenuUncheckTree, TextOpenFailed, TextRevealFailed;
  // Delete's second question, when every copy of some groups is checked ("%1"
  // stands for their number).
  Text TextEveryCopyQuestion;
  // Move to the trash: the menu entry, its question ("%1" the count, "%2" the
  // size), the question when every copy of some groups is checked, and the
  // box that says what was left ("%1" the count, "%2" the reasons) with the
  // reasons' words.
  Text TextMenuTrash, TextTrashTitle, TextTrashQuestion, TextTrashEveryCopyQuestion, TextLeftInPlace,
      TextReasonNoTrash, TextReasonNotPermitted, TextReasonFailed;
  // Links to the kept copy and shared storage: the menu entries, their
  // questions' titles and texts ("%1" the count, "%2" the size), the box that
  // says what was left ("%1" the count, "%2" the reasons) and its reasons.
  Text TextMenuLink, TextLinkTitle, TextLinkQuestion, TextMenuShare, TextShareTitle, TextShareQuestion,
      TextLeftAsTheyWere, TextReasonNoKeptCopy, TextReasonNoLink, TextReasonNoSharing, TextReasonChanged,
      TextReasonOtherOwner;
  // The menu's keep rules.
  Text TextMenuKeepFolder, TextMenuKeepTree, TextMenuKeepNewest, TextMenuKeepOldest;
};

// The Windows program's English and German sets.
UiTexts EnglishTexts();
UiTexts GermanTexts();
// The Mac programs' one set: English with their own differences.
UiTexts MacTexts();

// Tells whether a language name selects the German set: its first seven
// characters, lower-cased, are "deutsch".
bool SelectsGerman(const Text& languageName);

// Returns pattern with "%1", "%2", ... replaced by the values, in order.
Text FillText(const Text& pattern, const std::vector<Text>& values);

// Returns the text of a literal given as UTF-16 code units (Latin-1 for 8-bit text).
Text TextFromUtf16(std::u16string_view text);

}  // namespace vantrel
