// The text sets and the language rule.

#include <gtest/gtest.h>

#include <tuple>

#include <set>
#include <utility>

#include "tests/ui/app_fixture.hpp"
#include "ui/row_menu.hpp"

namespace vantrel {
namespace {

using testing::App;

// Each case checks a case-insensitive match on the first seven letters only: "DeUtScHland" passes
// because case and the rest are ignored, "Deutsc" has only six letters, and "xDeutsch" fails
// because the match must start at the first character.
TEST(Language, GermanOnlyForNamesWhoseFirstSevenLettersAreDeutsch) {
  const struct {
    const char* name;
    bool german;
  } cases[] = {
      {"Deutsch (Deutschland)", true}, {"DEUTSCH", true}, {"deutsch", true}, {"DeUtScHland", true},
      {"Deutsc", false},               {"", false},       {"German", false}, {"        ", false},
      {"Deutch", false},               {"xDeutsch", false},
  };
  // The name is streamed after the check so that a failure reports which case broke.
  for (const auto& c : cases) EXPECT_EQ(SelectsGerman(TextFromAscii(c.name)), c.german) << c.name;
}

// German texts apply only to the Windows flavour; the Mac flavour keeps English even when the
// language is "Deutsch".
TEST(Language, TheWindowsProgramShowsTheChosenSetTheMacProgramsTheirEnglish) {
  App german(SearchFlavour::Windows, "Deutsch (Österreich)");
  EXPECT_EQ(german.host.TextOf(GadgetAdd), TextFromUtf16(u"Hinzufügen"));
  // The leading spaces are part of the stored label and are compared exactly.
  EXPECT_EQ(german.host.TextOf(GadgetDirectoryLabel), TextFromAscii("   Verzeichnis"));
  EXPECT_EQ(german.host.TextOf(GadgetMethodLabel), TextFromAscii("Metode"));
  EXPECT_EQ(german.host.TextOf(GadgetClearList), TextFromUtf16(u"Liste Löschen"));
  // The second tab and the header of the third results column are also checked, not only the plain
  // gadget texts.
  EXPECT_EQ(german.host.At(GadgetPanel).tabs[1], TextFromAscii("Ergebnisse"));
  EXPECT_EQ(german.host.At(GadgetResults).columns[2].first, TextFromUtf16(u"Größe"));
  EXPECT_EQ(german.host.title, TextFromAscii(" Vantrel v1.4"));
  EXPECT_EQ(german.host.TextOf(GadgetStart), TextFromAscii("Start"));

  App english(SearchFlavour::Windows, "English (United States)");
  EXPECT_EQ(english.host.TextOf(GadgetDirectoryLabel), TextFromAscii("     Directory"));
  EXPECT_EQ(english.host.TextOf(GadgetSizeLimit), TextFromAscii("Filesize limit"));
  // The Windows English and Mac sets each spell this message their own way, and each spelling is
  // pinned exactly.
  EXPECT_EQ(english.program->Texts().TextNoDirectories,
            TextFromAscii("Please select one Or more directories To search."));

  App mac(SearchFlavour::Mac, "Deutsch");
  EXPECT_EQ(mac.host.TextOf(GadgetAdd), TextFromAscii("Add"));
  EXPECT_EQ(mac.program->Texts().TextNoDirectories, TextFromAscii("Please select one or more directories to search."));
  EXPECT_EQ(mac.program->Texts().TextResume, TextFromAscii("Resume"));
  EXPECT_EQ(mac.host.At(GadgetMacPause).tooltip, TextFromAscii("Pause/Resume searching"));
}

TEST(StartUp, CurrentFolderIsTheWorkingDirectoryWithOneTrailingSeparator) {
  // The three inputs cover a path without a separator, one already ending in one, and the root.
  for (const char* cwd : {"/work/dir", "/work/dir/", "/"}) {
    testing::RecordingHost host;
    host.workingDirectory = TextFromAscii(cwd);
    // Each case gets a fresh host and program, so no folder carries over from the previous case.
    Program program(host, SearchFlavour::Mac);
    ASSERT_TRUE(program.StartUp());
    Text expected = TextFromAscii(cwd);
    // The expected value comes from the same helper, and the next check confirms the final
    // character on its own.
    AddTrailingSeparator(expected);
    EXPECT_EQ(program.CurrentFolder(), expected) << cwd;
    EXPECT_EQ(program.CurrentFolder().back(), PathSeparator());
  }
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST(Texts, EveryRowMenuEntryHasItsOwnTextInEverySetAndASeparatorNone) {
  // The German set is paired with the Windows row menu, since only that flavour shows it.
  const std::tuple<const char*, UiTexts, SearchFlavour> sets[] = {{"English", EnglishTexts(), SearchFlavour::Windows},
                                                                 {"German", GermanTexts(), SearchFlavour::Windows},
                                                                 {"Mac", MacTexts(), SearchFlavour::Mac}};
  for (const auto& [name, texts, flavour] : sets) {
    SCOPED_TRACE(name);
    const auto items = RowMenuItems(flavour);
    // Shared storage is the POSIX programs' alone, the last entry of theirs.
    EXPECT_EQ(items.size(), flavour == SearchFlavour::Mac ? std::size_t{Program::MenuEntryCount}
                                                          : std::size_t{Program::MenuShare});
    const std::vector<Text> shown = RowMenuTexts(texts, flavour);
    // ASSERT stops this set before the index loop could read past the end of the shorter vector.
    ASSERT_EQ(shown.size(), items.size());
    std::set<Text> seen;
    for (std::size_t i = 0; i < items.size(); ++i) {
      // A separator has neither text nor action and shows as empty, while every other entry has
      // both.
      EXPECT_EQ(items[i].text == nullptr, shown[i].empty()) << i;
      EXPECT_EQ(items[i].text == nullptr, items[i].run == nullptr) << i;
      if (!shown[i].empty()) {
        // A failed insert means two entries share a label; separators are excluded because they
        // are empty.
        EXPECT_TRUE(seen.insert(shown[i]).second) << i;
      }
    }
  }
}

}  // namespace
}  // namespace vantrel
