/*
 * Builds the UiTexts sets from a single table that pairs each UiTexts member, through a member
 * pointer, with its English and German literal. FillTexts walks the table and copies one column
 * into a fresh UiTexts, then sets the two texts that read the same in both languages. EnglishTexts
 * and GermanTexts are the two columns, and MacTexts starts from English and overwrites or empties
 * a few members afterwards. A member no row names and nothing sets, such as TextResume outside
 * MacTexts, stays empty. FillText puts values into "%1" to "%9" placeholders, and SelectsGerman
 * maps a language name to the German set.
 */
#include "ui/ui_texts.hpp"

#include "engine/file_system.hpp"

namespace vantrel {

// Each UTF-16 code unit becomes exactly one Char by a plain cast, with no surrogate-pair decoding,
// so the output has as many Chars as the input has units: u"Größe" gives five. That is why
// reserve(text.size()) is exact.
Text TextFromUtf16(std::u16string_view text) {
  Text out;
  out.reserve(text.size());
  for (char16_t c : text) out.push_back(static_cast<Char>(c));
  return out;
}

namespace {

// One row of the text table: English, then German.
struct TextRow {
  // The member this row fills. Because the row names its own target, one loop can assign every
  // member without listing them, and the rows' order does not matter.
  Text UiTexts::*field;
  std::u16string_view english;
  std::u16string_view german;
};

// Each member should appear once. If a member were listed twice, the later row's text would win,
// since the loop assigns in table order.
const TextRow kRows[] = {
    {&UiTexts::TextDirectory, u"     Directory", u"   Verzeichnis"},
    {&UiTexts::TextBrowse, u"Browse", u"Suchen"},
    {&UiTexts::TextAdd, u"Add", u"Hinzufügen"},
    {&UiTexts::TextRemove, u"Remove", u"Entfernen"},
    {&UiTexts::TextOptionsTab, u"Options", u"Optionen"},
    {&UiTexts::TextResultsTab, u"Results", u"Ergebnisse"},
    {&UiTexts::TextSearchOptions, u"Search options", u"Suchoptionen"},
    {&UiTexts::TextIncludeHidden, u"Include hidden files", u"Versteckte Dateien durchsuchen"},
    {&UiTexts::TextIncludeSystem, u"Include system files", u"Systemdateien durchsuchen"},
    {&UiTexts::TextSubdirectories, u"Search subdirectories", u"Unterordner durchsuchen"},
    {&UiTexts::TextFileTypes, u"File types", u"Dateitypen"},
    {&UiTexts::TextMethod, u"Method", u"Metode"},
    {&UiTexts::TextOtherOptions, u"Other options", u"Weitere Optionen"},
    {&UiTexts::TextSizeLimit, u"Filesize limit", u"Größenbegrenzung"},
    {&UiTexts::TextAlwaysOnTop, u"Always on top", u"Immer im Vordergrund"},
    {&UiTexts::TextHighPriority, u"High Priority", u"Hohe Priorität"},
    {&UiTexts::TextColumnGroup, u"Group", u"Gruppe"},
    {&UiTexts::TextColumnFilename, u"Filename", u"Dateiname"},
    {&UiTexts::TextColumnSize, u"Size", u"Größe"},
    {&UiTexts::TextSelectAll, u"Select all", u"Alle auswählen"},
    {&UiTexts::TextSelectAllButOne, u"Select all except one", u"Duplikate auswählen"},
    {&UiTexts::TextReverseSelection, u"Reverse selection", u"Auswahl aufheben"},
    {&UiTexts::TextClearList, u"Clear list", u"Liste Löschen"},
    {&UiTexts::TextDeleteSelected, u"Delete selected files", u"Auswahl löschen"},
    {&UiTexts::TextDirectoryTip, u"Select a directory", u"Ordner auswählen"},
    {&UiTexts::TextAddTip, u"Add directory to search list", u"Ordner zur Suchliste hinzufügen"},
    {&UiTexts::TextRemoveTip, u"Remove directory from search list", u"Ordner aus der Suchliste entfernen"},
    {&UiTexts::TextSearchListTip, u"Search list", u"Suchliste"},
    {&UiTexts::TextFileTypesTip, u"Search for specified file types", u"Suche nach bestimmten Dateitypen"},
    {&UiTexts::TextStartTip, u"Start searching", u"Suche starten"},
    {&UiTexts::TextPauseTip, u"Pause searching", u"Suche anhalten"},
    {&UiTexts::TextStopTip, u"Stop searching", u"Suche stoppen"},
    {&UiTexts::TextBrowseTitle, u"Please select a directory", u"Bitte wählen Sie einen Ordner aus"},
    {&UiTexts::TextErrorTitle, u"Error!", u"Fehler!"},
    {&UiTexts::TextInvalidDirectory, u"The selected directory is not valid.",
     u"Das ausgewählte Verzeichnis ist ungültig."},
    {&UiTexts::TextNoDirectories, u"Please select one Or more directories To search.",
     u"Bitte wählen Sie einen oder mehrere Ordner aus."},
    {&UiTexts::TextNewSearchTitle, u"New search", u"Neue Suche"},
    {&UiTexts::TextNewSearchQuestion, u"Do you want to reset the list and start a new search?",
     u"Aktuelle Liste löschen und neue Suche beginnen?"},
    {&UiTexts::TextClearListQuestion, u"Clear all items from list?",
     u"Sollen alle Elemente aus der Liste gelöscht werden?"},
    {&UiTexts::TextDeleteQuestion, u"Do you really want to delete the selected files?",
     u"Möchten Sie die ausgewählten Dateien wirklich löschen?"},
    {&UiTexts::TextNoDuplicates, u"No duplicates found.", u"Keine Duplikate gefunden."},
    {&UiTexts::TextMenuTrash, u"Move checked files to the trash", u"Ausgewählte Dateien in den Papierkorb verschieben"},
    {&UiTexts::TextTrashTitle, u"Move to trash", u"In den Papierkorb"},
    {&UiTexts::TextTrashQuestion, u"Move %1 checked files (%2) to the trash?",
     u"%1 ausgewählte Dateien (%2) in den Papierkorb verschieben?"},
    {&UiTexts::TextTrashEveryCopyQuestion,
     u"Every copy of %1 groups is checked. Move these files to the trash too? No keeps them.",
     u"Alle Kopien von %1 Gruppen sind ausgewählt. Diese Dateien auch in den Papierkorb verschieben? Nein behält sie."},
    {&UiTexts::TextLeftInPlace, u"%1 files were left in place: %2.", u"%1 Dateien wurden an ihrem Platz gelassen: %2."},
    {&UiTexts::TextReasonNoTrash, u"no trash on their drive", u"kein Papierkorb auf ihrem Laufwerk"},
    {&UiTexts::TextReasonNotPermitted, u"the trash may not be written", u"der Papierkorb darf nicht beschrieben werden"},
    {&UiTexts::TextReasonFailed, u"they could not be moved or no longer held their kept copy's contents",
     u"sie konnten nicht verschoben werden oder hatten nicht mehr den Inhalt der behaltenen Kopie"},
    {&UiTexts::TextMenuLink, u"Replace checked files with links to the kept copy",
     u"Ausgewählte Dateien durch Verknüpfungen zur behaltenen Kopie ersetzen"},
    {&UiTexts::TextLinkTitle, u"Replace with links", u"Durch Verknüpfungen ersetzen"},
    {&UiTexts::TextLinkQuestion, u"Replace %1 checked files (%2) with links to their kept copy?",
     u"%1 ausgewählte Dateien (%2) durch Verknüpfungen zu ihrer behaltenen Kopie ersetzen?"},
    // Only the POSIX programs show it: their German is the English.
    {&UiTexts::TextMenuShare, u"Share storage with the kept copy", u"Share storage with the kept copy"},
    {&UiTexts::TextShareTitle, u"Share storage", u"Share storage"},
    {&UiTexts::TextShareQuestion, u"Let %1 checked files (%2) share the storage of their kept copy?",
     u"Let %1 checked files (%2) share the storage of their kept copy?"},
    {&UiTexts::TextLeftAsTheyWere, u"%1 files were left as they were: %2.",
     u"%1 Dateien wurden belassen, wie sie waren: %2."},
    {&UiTexts::TextReasonOtherOwner, u"their owner or permissions are not those of their kept copy",
     u"ihr Besitzer oder ihre Rechte sind nicht die der behaltenen Kopie"},
    {&UiTexts::TextReasonNoKeptCopy, u"every copy of their group was checked, so no copy is kept",
     u"alle Kopien ihrer Gruppe waren ausgewählt, keine Kopie wird behalten"},
    {&UiTexts::TextReasonNoLink, u"no link to the kept copy can be made there",
     u"dort kann keine Verknüpfung zur behaltenen Kopie angelegt werden"},
    {&UiTexts::TextReasonNoSharing, u"their file system does not share storage between files",
     u"ihr Dateisystem teilt keinen Speicher zwischen Dateien"},
    {&UiTexts::TextReasonChanged, u"they or their kept copy changed or moved since they were compared",
     u"sie oder ihre behaltene Kopie haben sich seit dem Vergleich verändert oder wurden verschoben"},
    {&UiTexts::TextEveryCopyQuestion, u"Every copy of %1 groups is checked. Delete these files too? No keeps them.",
     u"Alle Kopien von %1 Gruppen sind ausgewählt. Diese Dateien auch löschen? Nein behält sie."},
    {&UiTexts::TextMenuOpen, u"Open", u"Öffnen"},
    {&UiTexts::TextMenuReveal, u"Open containing folder", u"Enthaltenden Ordner öffnen"},
    {&UiTexts::TextMenuCopyPath, u"Copy path", u"Pfad kopieren"},
    {&UiTexts::TextMenuCheckFolder, u"Check all duplicates in this folder",
     u"Alle Duplikate in diesem Ordner auswählen"},
    {&UiTexts::TextMenuUncheckFolder, u"Uncheck all in this folder", u"Auswahl in diesem Ordner aufheben"},
    {&UiTexts::TextMenuCheckTree, u"Check all duplicates in this folder and its subfolders",
     u"Alle Duplikate in diesem Ordner und seinen Unterordnern auswählen"},
    {&UiTexts::TextMenuUncheckTree, u"Uncheck all in this folder and its subfolders",
     u"Auswahl in diesem Ordner und seinen Unterordnern aufheben"},
    {&UiTexts::TextOpenFailed, u"The file could not be opened:", u"Die Datei konnte nicht geöffnet werden:"},
    {&UiTexts::TextRevealFailed, u"The folder could not be shown:",
     u"Der Ordner konnte nicht angezeigt werden:"},
    {&UiTexts::TextMenuKeepFolder, u"Keep the copies in this folder, check the others",
     u"Kopien in diesem Ordner behalten, die anderen auswählen"},
    {&UiTexts::TextMenuKeepTree, u"Keep the copies in this folder and its subfolders, check the others",
     u"Kopien in diesem Ordner und seinen Unterordnern behalten, die anderen auswählen"},
    {&UiTexts::TextMenuKeepNewest, u"Keep the newest copy of every group, check the others",
     u"Neueste Kopie jeder Gruppe behalten, die anderen auswählen"},
    {&UiTexts::TextMenuKeepOldest, u"Keep the oldest copy of every group, check the others",
     u"Älteste Kopie jeder Gruppe behalten, die anderen auswählen"},
};

// Fills one language column. The window title and the information title are set after the loop
// from ASCII and are identical in both sets.
UiTexts FillTexts(bool german) {
  UiTexts t;
  // t.*row.field reaches the member the row points at, and german picks which literal of the pair
  // is converted.
  for (const TextRow& row : kRows) t.*row.field = TextFromUtf16(german ? row.german : row.english);
  t.TextWindowTitle = TextFromAscii(" Vantrel v1.4");
  t.TextInformationTitle = TextFromAscii("Information");
  return t;
}

}  // namespace

UiTexts EnglishTexts() { return FillTexts(false); }
UiTexts GermanTexts() { return FillTexts(true); }

// English with the Mac programs' differences. The overrides must come after FillTexts, because the
// loop assigns every table member and would otherwise overwrite them.
UiTexts MacTexts() {
  UiTexts t = FillTexts(false);
  t.TextPauseTip = TextFromAscii("Pause/Resume searching");
  // Replaces the table's English, which has "Or" and "To" capitalised.
  t.TextNoDirectories = TextFromAscii("Please select one or more directories to search.");
  // Only this set gives TextResume a value. EnglishTexts and GermanTexts leave it empty.
  t.TextResume = TextFromAscii("Resume");
  // The Mac programs ask their own delete question and have no hidden or
  // system options.
  t.TextDeleteQuestion.clear();
  t.TextIncludeHidden.clear();
  t.TextIncludeSystem.clear();
  return t;
}

// Makes a single left-to-right pass and never rescans inserted values, so a value that itself
// contains "%1" is copied as it is. For example, "%1 files (%2)" with {"3", "12 KB"} gives "3
// files (12 KB)". A placeholder with no matching value stays literal: "%3" with two values stays
// "%3", and "%0" always stays. Only one digit is read, so "%10" becomes the first value followed
// by "0".
Text FillText(const Text& pattern, const std::vector<Text>& values) {
  Text out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // When '%' is the last character, digit is 0, which fails the range test below, so the '%' is
    // copied and nothing past the end is read.
    const auto digit = i + 1 < pattern.size() ? static_cast<std::uint32_t>(pattern[i + 1]) : 0u;
    // digit >= '1' is tested before digit - '1', so the unsigned subtraction cannot wrap. The last
    // test stops an index past the end of values.
    if (pattern[i] == static_cast<Char>('%') && digit >= '1' && digit <= '9' && digit - '1' < values.size()) {
      out += values[digit - '1'];
      // Skips the digit, so it is not copied after the value it selected.
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

// substr(0, 7) takes the whole name when it is shorter, so only a name of seven or more characters
// that begins "deutsch" in any case matches. "Deutsch (Deutschland)" selects German, while
// "Deutsc" and an empty name do not.
bool SelectsGerman(const Text& languageName) {
  // The name arrives in a buffer of eight with its terminator: seven characters at most.
  Text cut = LowerCaseText(languageName.substr(0, 7));
  // Comparison is exact after lower-casing, so a leading space or any other prefix fails.
  return cut == TextFromAscii("deutsch");
}

}  // namespace vantrel
