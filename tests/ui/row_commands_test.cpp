// The commands on one row of the result list: the space bar, open, reveal,
// copy path, check and uncheck by folder with the last-copy rule, the context
// menu that offers them; and folders dropped onto the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "engine/file_system.hpp"
#include "engine/size_text.hpp"
#include "tests/support/temp_tree.hpp"
#include "tests/support/held_deletes.hpp"
#include "tests/ui/app_fixture.hpp"

namespace vantrel {
namespace {

using testing::App;
using testing::Bytes;
using testing::T;
using testing::TempTree;

struct RowSpec {
  const char* group;
  const char* path;
  int state;
};

void Fill(App& app, const std::vector<RowSpec>& rows) {
  std::vector<Text> cells;
  for (const RowSpec& r : rows) {
    for (const Text& cell : {T(r.group), T(r.path), T("5 B"), T("md5"), Text(), Text()}) cells.push_back(cell);
  }
  app.host.AppendRows(GadgetResults, cells);
  for (std::size_t i = 0; i < rows.size(); ++i) app.host.SetRowState(GadgetResults, static_cast<int>(i), rows[i].state);
}

std::set<int> CheckedRows(App& app) {
  std::set<int> out;
  for (int r = 0; r < app.host.RowCount(GadgetResults); ++r)
    if (app.host.RowState(GadgetResults, r) & kRowChecked) out.insert(r);
  return out;
}

// Runs a menu entry on a row as a person does: the menu on the row, the entry chosen.
void ChooseOnRow(App& app, int row, Program::MenuEntry entry) {
  app.host.QueueMenuChoice(entry);
  app.program->OnRowAction(GadgetResults, RowAction::Menu, row);
}

constexpr int C = kRowChecked;
constexpr int H = kRowHighlighted;

// Four groups around /a/b: group 2 lies wholly in /a/b, group 3 wholly in
// /a/b/c, and /a/bc shares /a/b's first letters without lying in it.
const std::vector<RowSpec> kNested = {
    {"1", "/a/b/x1", 0},  {"1", "/a/bc/x2", 0}, {"1", "/a/b/c/x3", 0}, {"2", "/a/b/y1", 0}, {"2", "/a/b/y2", 0},
    {"3", "/a/b/c/z1", 0}, {"3", "/a/b/c/z2", 0}, {"4", "/a/bc/w1", 0}, {"4", "/q/w2", 0},
};

TEST(ByFolder, ChecksTheDuplicatesThereAndNeverTheLastUncheckedFileOfAGroup) {
  const struct {
    const char* name;
    std::vector<int> before;  // checked rows before
    int row;
    Program::MenuEntry entry;
    std::set<int> after;
  } cases[] = {
      // Group 1 keeps x2 and x3 elsewhere; group 2 keeps its first file, y1.
      {"directly in /a/b", {}, 0, Program::MenuCheckFolder, {0, 4}},
      // /a/bc is no folder below /a/b; groups 2 and 3 keep their first files.
      {"in /a/b or below", {}, 0, Program::MenuCheckTree, {0, 2, 4, 6}},
      // x2 is checked: of group 1 only x1 and x3 are left, both in the folder.
      {"the copy elsewhere already checked", {1}, 0, Program::MenuCheckTree, {1, 2, 4, 6}},
      // y1 is checked by the user: y2, the last unchecked file, stays so.
      {"the skipped file stays unchecked", {3}, 4, Program::MenuCheckFolder, {0, 3}},
      {"from a row below, its own folder", {}, 5, Program::MenuCheckFolder, {2, 6}},
      {"a prefix-sharing folder: /a/bc", {}, 1, Program::MenuCheckFolder, {1, 7}},
      {"uncheck directly in /a/b", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 3, Program::MenuUncheckFolder, {1, 2, 5, 6, 7, 8}},
      {"uncheck in /a/b/c or below", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 2, Program::MenuUncheckTree, {0, 1, 3, 4, 7, 8}},
      {"uncheck in /a/b or below", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, Program::MenuUncheckTree, {1, 7, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    App app(SearchFlavour::Mac);
    std::vector<RowSpec> rows = kNested;
    for (int r : c.before) rows[static_cast<std::size_t>(r)].state = C;
    Fill(app, rows);
    auto groupsWithAnUncheckedFile = [&app] {
      std::set<std::string> open;
      for (int r = 0; r < app.host.RowCount(GadgetResults); ++r)
        if (!(app.host.RowState(GadgetResults, r) & C)) open.insert(Bytes(app.host.RowText(GadgetResults, r, 0)));
      return open;
    };
    const std::set<std::string> openBefore = groupsWithAnUncheckedFile();
    ChooseOnRow(app, c.row, c.entry);
    EXPECT_EQ(CheckedRows(app), c.after);
    // Every group that had an unchecked file still has one.
    const std::set<std::string> openAfter = groupsWithAnUncheckedFile();
    for (const std::string& group : openBefore) EXPECT_EQ(openAfter.count(group), 1u) << group;
    EXPECT_TRUE(app.Boxes().empty());
  }
}

TEST(ByFolder, KeepsTheHighlightOfTheRowsItMarks) {
  App app(SearchFlavour::Mac);
  Fill(app, {{"1", "/a/x", H}, {"1", "/b/x", 0}, {"2", "/a/y", H | C}, {"2", "/b/y", 0}});
  ChooseOnRow(app, 0, Program::MenuCheckFolder);
  EXPECT_EQ(app.States(GadgetResults), (std::vector<int>{H | C, 0, H | C, 0}));
  ChooseOnRow(app, 0, Program::MenuUncheckFolder);
  EXPECT_EQ(app.States(GadgetResults), (std::vector<int>{H, 0, H, 0}));
}

TEST(ByFolder, OnWindowsFoldersMatchWithoutCaseAcrossBothSeparatorsAndTheLongForm) {
  App app(SearchFlavour::Windows);
  Fill(app, {
                {"1", "C:\\Data\\x", 0},
                {"1", "c:\\DATA\\Sub\\y", 0},
                {"1", "\\\\?\\C:\\data\\z", 0},
                {"1", "C:\\Databank\\w", 0},
                {"1", "C:/data/v", 0},
                {"1", "D:\\elsewhere\\k", 0},
                {"1", "\\\\srv\\Data\\u", 0},
            });
  ChooseOnRow(app, 0, Program::MenuCheckFolder);
  EXPECT_EQ(CheckedRows(app), (std::set<int>{0, 2, 4}));
  ChooseOnRow(app, 4, Program::MenuCheckTree);
  EXPECT_EQ(CheckedRows(app), (std::set<int>{0, 1, 2, 4}));
}

TEST(ByFolder, OnTheMacFoldersMatchExactly) {
  App app(SearchFlavour::Mac);
  Fill(app, {{"1", "/a/Data/x", 0}, {"1", "/a/data/y", 0}, {"1", "/a//Data/./z", 0}, {"1", "/q/k", 0}});
  ChooseOnRow(app, 0, Program::MenuCheckFolder);
  EXPECT_EQ(CheckedRows(app), (std::set<int>{0, 2}));
}

TEST(RowMenu, OffersItsEntriesInTheProgramsLanguage) {
  const struct {
    SearchFlavour flavour;
    const char* language;
    std::vector<std::u16string> entries;
  } cases[] = {
      {SearchFlavour::Windows,
       "English",
       {u"Open", u"Open containing folder", u"Copy path", u"", u"Check all duplicates in this folder",
        u"Uncheck all in this folder", u"Check all duplicates in this folder and its subfolders",
        u"Uncheck all in this folder and its subfolders", u"", u"Keep the copies in this folder, check the others",
        u"Keep the copies in this folder and its subfolders, check the others",
        u"Keep the newest copy of every group, check the others",
        u"Keep the oldest copy of every group, check the others", u"", u"Move checked files to the trash",
        u"Replace checked files with links to the kept copy"}},
      {SearchFlavour::Windows,
       "Deutsch",
       {u"Öffnen", u"Enthaltenden Ordner öffnen", u"Pfad kopieren", u"", u"Alle Duplikate in diesem Ordner auswählen",
        u"Auswahl in diesem Ordner aufheben", u"Alle Duplikate in diesem Ordner und seinen Unterordnern auswählen",
        u"Auswahl in diesem Ordner und seinen Unterordnern aufheben", u"",
        u"Kopien in diesem Ordner behalten, die anderen auswählen",
        u"Kopien in diesem Ordner und seinen Unterordnern behalten, die anderen auswählen",
        u"Neueste Kopie jeder Gruppe behalten, die anderen auswählen",
        u"Älteste Kopie jeder Gruppe behalten, die anderen auswählen", u"",
        u"Ausgewählte Dateien in den Papierkorb verschieben",
        u"Ausgewählte Dateien durch Verknüpfungen zur behaltenen Kopie ersetzen"}},
      {SearchFlavour::Mac,
       "Deutsch",
       {u"Open", u"Open containing folder", u"Copy path", u"", u"Check all duplicates in this folder",
        u"Uncheck all in this folder", u"Check all duplicates in this folder and its subfolders",
        u"Uncheck all in this folder and its subfolders", u"", u"Keep the copies in this folder, check the others",
        u"Keep the copies in this folder and its subfolders, check the others",
        u"Keep the newest copy of every group, check the others",
        u"Keep the oldest copy of every group, check the others", u"", u"Move checked files to the trash",
        u"Replace checked files with links to the kept copy", u"Share storage with the kept copy"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    App app(c.flavour, c.language);
    Fill(app, {{"1", "/a/x", 0}, {"1", "/b/x", 0}});
    app.program->OnRowAction(GadgetResults, RowAction::Menu, 1);  // dismissed
    ASSERT_EQ(app.host.Menus().size(), 1u);
    std::vector<Text> expected;
    for (const auto& e : c.entries) expected.push_back(TextFromUtf16(e));
    EXPECT_EQ(app.host.Menus()[0], expected);
    EXPECT_TRUE(app.host.openedFiles.empty());
    EXPECT_EQ(CheckedRows(app), std::set<int>{});
  }
}

TEST(RowMenu, OpenRevealAndCopyHandTheHostTheRowsPathAsTheUserKnowsIt) {
  // A name that is no UTF-8 (the 8-bit program holds its bytes), and on
  // Windows a long form, which the user never sees.
  const struct {
    SearchFlavour flavour;
    const char* path;
    const char* shown;
  } cases[] = {
      {SearchFlavour::Mac, "/d/caf\xE9 \xC3\xA9t\xC3\xA9/x y", "/d/caf\xE9 \xC3\xA9t\xC3\xA9/x y"},
      {SearchFlavour::Windows, "\\\\?\\C:\\Data\\x", "C:\\Data\\x"},
      {SearchFlavour::Windows, "\\\\?\\UNC\\srv\\share\\x", "\\\\srv\\share\\x"},
      {SearchFlavour::Windows, "C:\\Data\\x", "C:\\Data\\x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    App app(c.flavour);
    Fill(app, {{"1", "/other/one", 0}, {"1", c.path, 0}});
    ChooseOnRow(app, 1, Program::MenuOpen);
    ChooseOnRow(app, 1, Program::MenuReveal);
    ChooseOnRow(app, 1, Program::MenuCopyPath);
    app.program->OnRowAction(GadgetResults, RowAction::Open, 1);  // double-click or Return
    // T() gives the name as this host holds it (the bytes in the 8-bit program).
    ASSERT_EQ(app.host.openedFiles.size(), 2u);
    EXPECT_EQ(app.host.openedFiles[0], T(c.shown));
    EXPECT_EQ(app.host.openedFiles[1], T(c.shown));
    ASSERT_EQ(app.host.revealedFiles.size(), 1u);
    EXPECT_EQ(app.host.revealedFiles[0], T(c.shown));
    EXPECT_EQ(app.host.clipboard, T(c.shown));
    EXPECT_TRUE(app.Boxes().empty());
    EXPECT_EQ(CheckedRows(app), std::set<int>{});
  }
}

TEST(RowMenu, AFileThatCannotBeOpenedGetsTheErrorBoxAndNothingElseChanges) {
  const struct {
    const char* language;
    const char16_t* text;
    const char16_t* revealText;
  } cases[] = {
      {"English", u"The file could not be opened:\n/a/x", u"The folder could not be shown:\n/a/x"},
      {"Deutsch", u"Die Datei konnte nicht geöffnet werden:\n/a/x", u"Der Ordner konnte nicht angezeigt werden:\n/a/x"},
  };
  for (const auto& c : cases) {
    App app(SearchFlavour::Windows, c.language);
    Fill(app, {{"1", "/a/x", C}, {"1", "/b/x", H}});
    app.host.openSucceeds = false;
    app.host.revealSucceeds = false;
    app.program->OnRowAction(GadgetResults, RowAction::Open, 0);
    ChooseOnRow(app, 0, Program::MenuReveal);
    ASSERT_EQ(app.Boxes().size(), 2u);
    EXPECT_EQ(app.Boxes()[0].kind, BoxKind::Error);
    EXPECT_EQ(app.Boxes()[0].title, c.language[0] == 'D' ? TextFromAscii("Fehler!") : TextFromAscii("Error!"));
    EXPECT_EQ(app.Boxes()[0].text, TextFromUtf16(c.text));
    EXPECT_EQ(app.Boxes()[1].text, TextFromUtf16(c.revealText));
    EXPECT_EQ(app.States(GadgetResults), (std::vector<int>{C, H}));
    EXPECT_EQ(app.host.RowCount(GadgetResults), 2);
  }
}

TEST(SpaceBar, FlipsTheFocusedRowAndWhenItIsHighlightedEveryHighlightedRowTakesItsMark) {
  App app(SearchFlavour::Mac);
  Fill(app, {{"1", "/a", 0}, {"1", "/b", H | C}, {"1", "/c", H}, {"1", "/d", 0}});
  app.program->OnRowAction(GadgetResults, RowAction::ToggleCheck, 3);  // not highlighted: alone
  EXPECT_EQ(app.States(GadgetResults), (std::vector<int>{0, H | C, H, C}));
  app.program->OnRowAction(GadgetResults, RowAction::ToggleCheck, 2);  // the highlighted rows follow row 2
  EXPECT_EQ(app.States(GadgetResults), (std::vector<int>{0, H | C, H | C, C}));
  app.program->OnRowAction(GadgetResults, RowAction::ToggleCheck, 1);
  EXPECT_EQ(app.States(GadgetResults), (std::vector<int>{0, H, H, C}));
  // The search list takes no row action.
  app.host.AppendRow(GadgetSearchList, T("/a"));
  app.program->OnRowAction(GadgetSearchList, RowAction::ToggleCheck, 0);
  app.program->OnRowAction(GadgetSearchList, RowAction::Open, 0);
  EXPECT_EQ(app.host.RowState(GadgetSearchList, 0), 0);
  EXPECT_TRUE(app.host.openedFiles.empty());
}


TEST(RowCommands, ChangeNoMarkWhileADeleteRuns) {
  TempTree tree({{"a/1", "alpha"}, {"a/2", "alpha"}, {"b/1", "alpha"}, {"b/2", "beta!"}, {"c/2", "beta!"}});
  App app(SearchFlavour::Mac);
  app.Type(GadgetDirectoryInput, tree.RootText());
  app.Click(GadgetAdd);
  app.Check(GadgetSubdirs, true);
  app.Click(GadgetStart);
  ASSERT_TRUE(app.FinishSearch());
  ASSERT_EQ(app.host.RowCount(GadgetResults), 5);
  testing::HeldDeletes held(1);
  app.program->SetHostFiles(held.Files());
  app.host.SetRowState(GadgetResults, 4, C);
  app.host.QueueAnswer(kAnswerYes);
  app.Click(GadgetDeleteSelected);
  ASSERT_TRUE(held.WaitReached());
  ASSERT_TRUE(app.program->Search().RunningJob());
  const std::vector<int> before = app.States(GadgetResults);
  app.program->OnRowAction(GadgetResults, RowAction::ToggleCheck, 0);
  for (Program::MenuEntry e : {Program::MenuCheckFolder, Program::MenuCheckTree, Program::MenuUncheckFolder,
                               Program::MenuUncheckTree})
    for (int row : {0, 4}) ChooseOnRow(app, row, e);
  EXPECT_EQ(app.States(GadgetResults), before);
  held.Release();
  ASSERT_TRUE(app.FinishSearch());
  EXPECT_EQ(app.host.RowCount(GadgetResults), 4);
  // Once it has ended the commands work again.
  app.program->OnRowAction(GadgetResults, RowAction::ToggleCheck, 0);
  EXPECT_EQ(app.host.RowState(GadgetResults, 0) & C, C);
}

TEST(Drop, EachFolderIsAddedAsAddAddsItAndAFileBringsItsFolder) {
  for (SearchFlavour flavour : {SearchFlavour::Windows, SearchFlavour::Mac}) {
    SCOPED_TRACE(flavour == SearchFlavour::Mac);
    TempTree tree({{"one/f", "x"}, {"two/g", "y"}, {"three/", ""}});
    App app(flavour);
    app.Type(GadgetDirectoryInput, T("typed, not added"));
    Text one = tree.PathOf("one");
    Text oneAgain = one;
    AddTrailingSeparator(oneAgain);
    Text twoFolder = tree.PathOf("two");
    AddTrailingSeparator(twoFolder);
    app.program->OnDrop({one, tree.PathOf("missing"), oneAgain, tree.PathOf("two/g"), tree.PathOf("three"),
                         tree.PathOf("two"), T("x"), Text()});
    // The missing folder and the lone character get the error box each; the
    // second spellings of one and two are not added again.
    EXPECT_EQ(app.RowTexts(GadgetSearchList), (std::vector<Text>{one, twoFolder, tree.PathOf("three")}));
    ASSERT_EQ(app.Boxes().size(), 2u);
    for (const auto& box : app.Boxes()) {
      EXPECT_EQ(box.kind, BoxKind::Error);
      EXPECT_EQ(box.text, T("The selected directory is not valid."));
    }
    EXPECT_EQ(app.host.TextOf(GadgetDirectoryInput), T("typed, not added"));
  }
}

// A folder typed with a ".." in it names another folder: its files lie where
// the ".." leads, not below the folder the text starts with. Check by folder
// on "keep" or below must not take the copy in "other" (reached through
// "keep/../other"), and the Delete that follows must leave that copy alone.
TEST(ByFolder, AFolderReachedThroughDotDotIsNotBelowTheFolderItsTextStartsWith) {
#ifdef _WIN32
  const SearchFlavour flavour = SearchFlavour::Windows;
#else
  const SearchFlavour flavour = SearchFlavour::Mac;
#endif
  TempTree tree({{"empty/a", "alpha"}, {"other/b", "alpha"}});
  App app(flavour);
  Text empty = tree.PathOf("empty");
  AddTrailingSeparator(empty);
  Text throughDotDot = tree.PathOf("empty/../other");
  AddTrailingSeparator(throughDotDot);
  for (const Text& folder : {empty, throughDotDot}) {
    app.Type(GadgetDirectoryInput, folder);
    app.Click(GadgetAdd);
  }
  ASSERT_EQ(app.host.RowCount(GadgetSearchList), 2);
  app.Click(GadgetStart);
  ASSERT_TRUE(app.FinishSearch());
  ASSERT_EQ(app.host.RowCount(GadgetResults), 2);
  int inEmpty = -1;
  for (int r = 0; r < 2; ++r)
    if (app.host.RowText(GadgetResults, r, 1).find(T("other")) == Text::npos) inEmpty = r;
  ASSERT_GE(inEmpty, 0);
  // "Empty this folder (and below)": the file in "empty" is checked, the copy
  // in "other" is the one kept.
  ChooseOnRow(app, inEmpty, Program::MenuCheckTree);
  EXPECT_EQ(CheckedRows(app), (std::set<int>{inEmpty}));
  app.host.QueueAnswer(kAnswerYes);
  app.Click(GadgetDeleteSelected);
  ASSERT_TRUE(app.FinishSearch());
  EXPECT_TRUE(std::filesystem::exists(tree.Root() / "other" / "b")) << "the copy outside the folder was deleted";
  EXPECT_FALSE(std::filesystem::exists(tree.Root() / "empty" / "a"));
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

using testing::App;
using testing::TempTree;

// The search list holds a folder and, by another spelling (through a link
// to it, or with a ".." in it), one of its subfolders; the walk names the
// subfolder's files by that spelling. The user checks every row, then
// unchecks every file in the folder and below it: each file that lies there
// stays, however its row names it.
TEST(ByFolder, UncheckReachesTheFilesOfTheFolderThatARowNamesByAnotherSpelling) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    const char* subfolder;  // the search list's spelling of real/sub
  } cases[] = {
      {"through a link", "link/sub"},
      {"with a ..", "x/../real/sub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree({{"real/a", "same"}, {"real/b", "same"}, {"real/sub/c", "same"}, {"else/d", "same"}, {"x/", ""}});
    std::error_code ec;
    fs::create_directory_symlink(tree.Root() / "real", tree.Root() / "link", ec);
    // Windows makes a folder link only with a privilege the test may lack;
    // the ".." case still runs there.
    if (ec && std::string(c.subfolder).rfind("link", 0) == 0) continue;
    App app(SearchFlavour::Mac);
    for (const char* root : {c.subfolder, "real", "else"}) {
      Text folder = tree.PathOf(root);
      AddTrailingSeparator(folder);
      app.Type(GadgetDirectoryInput, folder);
      app.Click(GadgetAdd);
    }
    ASSERT_EQ(app.host.RowCount(GadgetSearchList), 3);
    app.Check(GadgetSubdirs, true);
    app.Click(GadgetStart);
    ASSERT_TRUE(app.FinishSearch());
    const std::vector<Text> paths = app.RowTexts(GadgetResults, 1);
    ASSERT_EQ(paths.size(), 4u);
    int realRow = -1;
    bool otherSpelling = false;
    for (std::size_t r = 0; r < paths.size(); ++r) {
      const std::string p = testing::Bytes(paths[r]);
      if (p == testing::Bytes(tree.PathOf("real/a"))) realRow = static_cast<int>(r);
      if (p == testing::Bytes(tree.PathOf(std::string(c.subfolder) + "/c"))) otherSpelling = true;
    }
    ASSERT_GE(realRow, 0);
    ASSERT_TRUE(otherSpelling);  // real/sub/c, named by the other spelling
    app.Click(GadgetSelectAll);
    app.host.QueueMenuChoice(Program::MenuUncheckTree);
    app.program->OnRowAction(GadgetResults, RowAction::Menu, realRow);
    app.host.QueueAnswer(kAnswerYes);
    app.Click(GadgetDeleteSelected);
    ASSERT_TRUE(app.FinishSearch());
    for (const char* kept : {"real/a", "real/b", "real/sub/c"}) EXPECT_TRUE(fs::exists(tree.Root() / kept)) << kept;
  }
}

}  // namespace
}  // namespace vantrel

// The keep rules of the row menu, and the stake of the checked rows.
namespace vantrel {
namespace {

using testing::App;
using testing::HoldPoint;
using testing::T;
using testing::TempTree;

// The flavour whose paths this host's files have.
SearchFlavour HostFlavour() {
  return PathSeparator() == static_cast<Char>('\\') ? SearchFlavour::Windows : SearchFlavour::Mac;
}

// The groups that have an unchecked row.
std::set<std::string> GroupsWithACopyLeft(App& app) {
  std::set<std::string> open;
  for (int r = 0; r < app.host.RowCount(GadgetResults); ++r)
    if (!(app.host.RowState(GadgetResults, r) & C)) open.insert(testing::Bytes(app.host.RowText(GadgetResults, r, 0)));
  return open;
}

// Runs a keep rule from the menu: a group that had an unchecked copy still has one.
void KeepOnRow(App& app, int row, Program::MenuEntry entry) {
  const std::set<std::string> before = GroupsWithACopyLeft(app);
  ChooseOnRow(app, row, entry);
  ASSERT_TRUE(app.FinishSearch());
  const std::set<std::string> after = GroupsWithACopyLeft(app);
  for (const std::string& group : before) EXPECT_EQ(after.count(group), 1u) << "group " << group << " lost its last copy";
}

TEST(KeepRules, FolderRulesKeepTheGroupsCopiesThereAndCheckTheRestLeavingOtherGroups) {
  // kNested: group 1 in /a/b, /a/bc (sharing /a/b's first letters) and
  // /a/b/c; group 2 wholly in /a/b; group 3 wholly in /a/b/c; group 4 in /a/bc and /q.
  const struct {
    const char* name;
    std::vector<int> before;  // checked by hand
    int row;
    Program::MenuEntry entry;
    std::set<int> after;
  } cases[] = {
      {"in /a/b: group 2 lies wholly there and is kept whole", {}, 0, Program::MenuKeepFolder, {1, 2}},
      {"in /a/b: the rows checked by hand in groups 3 and 4 stay",
       {0, 1, 2, 3, 4, 5, 6, 7, 8}, 3, Program::MenuKeepFolder, {1, 2, 5, 6, 7, 8}},
      {"in /a/b and below: /a/bc is not below /a/b", {7}, 0, Program::MenuKeepTree, {1, 7}},
      {"in /a/bc: its own groups only", {}, 1, Program::MenuKeepFolder, {0, 2, 8}},
      {"in /a/b/c: a group wholly inside is unchecked", {5, 6}, 5, Program::MenuKeepFolder, {0, 1}},
      {"in /a/b/c and below, from its other row", {3}, 6, Program::MenuKeepTree, {0, 1, 3}},
      {"in /q", {}, 8, Program::MenuKeepTree, {7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    App app(SearchFlavour::Mac);
    std::vector<RowSpec> rows = kNested;
    for (int r : c.before) rows[static_cast<std::size_t>(r)].state = C;
    Fill(app, rows);
    KeepOnRow(app, c.row, c.entry);
    EXPECT_EQ(CheckedRows(app), c.after);
    EXPECT_TRUE(app.Boxes().empty());
  }
}

TEST(KeepRules, FolderRulesCompareFoldersAsTheFolderChecksDo) {
  // Windows: without case, both separators, the long form; a highlight stays.
  App windows(SearchFlavour::Windows);
  Fill(windows, {
                    {"1", "C:\\Data\\x", H},
                    {"1", "\\\\?\\c:\\DATA\\y", C},
                    {"1", "C:\\Databank\\z", 0},
                    {"1", "C:/data/sub/v", 0},
                    {"2", "D:\\else\\k", C},
                    {"2", "D:\\else\\l", 0},
                });
  ChooseOnRow(windows, 0, Program::MenuKeepFolder);
  EXPECT_EQ(windows.States(GadgetResults), (std::vector<int>{H, 0, C, C, C, 0}));
  ChooseOnRow(windows, 0, Program::MenuKeepTree);
  EXPECT_EQ(windows.States(GadgetResults), (std::vector<int>{H, 0, C, 0, C, 0}));

  // A folder reached through a link is the folder it leads to.
  namespace fs = std::filesystem;
  TempTree tree({{"real/a", "same"}, {"real/sub/b", "same"}, {"else/c", "same"}});
  std::error_code ec;
  fs::create_directory_symlink(tree.Root() / "real", tree.Root() / "link", ec);
  if (ec) return;  // Windows makes a folder link only with a privilege the test may lack
  App app(HostFlavour());
  Fill(app, {{"1", testing::Bytes(tree.PathOf("link/a")).c_str(), 0},
             {"1", testing::Bytes(tree.PathOf("real/sub/b")).c_str(), 0},
             {"1", testing::Bytes(tree.PathOf("else/c")).c_str(), 0}});
  ChooseOnRow(app, 0, Program::MenuKeepFolder);
  EXPECT_EQ(CheckedRows(app), (std::set<int>{1, 2}));
  ChooseOnRow(app, 0, Program::MenuKeepTree);
  EXPECT_EQ(CheckedRows(app), (std::set<int>{2}));
}

// Host files whose modification times come from a table (none: unreadable).
HostFiles TimesFrom(std::map<std::string, std::optional<std::int64_t>> times, HoldPoint hold = HoldPoint(0)) {
  HostFiles files = HostFiles::Platform();
  files.modifiedTime = [times = std::move(times), hold](const Text& path) -> std::optional<std::int64_t> {
    hold.Pass();
    auto it = times.find(testing::Bytes(path));
    return it == times.end() ? std::nullopt : it->second;
  };
  return files;
}

TEST(KeepRules, TimeRulesKeepTheNewestOrOldestFirstAmongEqualsAndLeaveAGroupWithATimeUnread) {
  const std::map<std::string, std::optional<std::int64_t>> times = {
      {"/1/a", 30}, {"/1/b", 10}, {"/1/c", 30},               // newest a and c: a first
      {"/2/d", 5},  {"/2/e", std::nullopt},                   // e unreadable: group 2 left
      {"/3/f", 7},                                            // alone: kept
      {"/4/g", -1}, {"/4/h", -1}, {"/4/i", 2},                // oldest g and h: g first
      {"/5/j", 1},  {"/5/k", 1},                              // all equal: j
  };
  const std::vector<RowSpec> rows = {
      {"1", "/1/a", C}, {"1", "/1/b", 0}, {"1", "/1/c", H}, {"2", "/2/d", 0}, {"2", "/2/e", C}, {"3", "/3/f", C},
      {"4", "/4/g", 0}, {"4", "/4/h", 0}, {"4", "/4/i", 0}, {"5", "/5/j", C}, {"5", "/5/k", 0},
  };
  const struct {
    Program::MenuEntry entry;
    std::vector<int> states;
  } cases[] = {
      {Program::MenuKeepNewest, {0, C, H | C, 0, C, 0, C, C, 0, 0, C}},
      {Program::MenuKeepOldest, {C, 0, H | C, 0, C, 0, 0, C, C, 0, C}},
  };
  for (SearchFlavour flavour : {SearchFlavour::Mac, SearchFlavour::Windows}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.entry == Program::MenuKeepNewest ? "newest" : "oldest");
      App app(flavour);
      app.program->SetHostFiles(TimesFrom(times));
      Fill(app, rows);
      KeepOnRow(app, 0, c.entry);
      // A short list is read at once: no job, no bar.
      EXPECT_TRUE(app.host.bar.empty());
      EXPECT_EQ(app.States(GadgetResults), c.states);
    }
  }
}

// A list longer than is read at once: groups of three, the middle file the newest.
std::vector<RowSpec> LongList(int groups, std::vector<std::string>& paths,
                              std::map<std::string, std::optional<std::int64_t>>& times) {
  std::vector<RowSpec> rows;
  paths.clear();
  for (int g = 1; g <= groups; ++g)
    for (int i = 0; i < 3; ++i) paths.push_back("/g" + std::to_string(g) + "/f" + std::to_string(i));
  for (std::size_t r = 0; r < paths.size(); ++r) {
    rows.push_back({nullptr, paths[r].c_str(), 0});
    times[paths[r]] = r % 3 == 1 ? 100 : 50;
  }
  return rows;
}

void FillGroupsOfThree(App& app, const std::vector<RowSpec>& rows) {
  std::vector<Text> cells;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (const Text& cell : {DecimalText(static_cast<std::int64_t>(r / 3 + 1)), T(rows[r].path), T("5 B"), T("md5"),
                             Text(), Text()})
      cells.push_back(cell);
  app.host.AppendRows(GadgetResults, cells);
}

TEST(KeepRules, ALongListIsReadOnTheWorkerWithTheBarAndPauseAndStopActOnIt) {
  std::vector<std::string> paths;
  std::map<std::string, std::optional<std::int64_t>> times;
  const std::vector<RowSpec> rows = LongList(Program::kTimesOnWindowThread, paths, times);
  std::vector<int> kept;
  for (std::size_t r = 0; r < rows.size(); ++r) kept.push_back(r % 3 == 1 ? 0 : C);

  {
    SCOPED_TRACE("read to the end, paused on the way");
    App app(SearchFlavour::Windows);
    HoldPoint hold(2);
    app.program->SetHostFiles(TimesFrom(times, hold));
    FillGroupsOfThree(app, rows);
    ChooseOnRow(app, 0, Program::MenuKeepNewest);
    ASSERT_TRUE(hold.WaitReached());
    ASSERT_TRUE(app.program->Search().RunningJob());
    EXPECT_FALSE(app.host.At(GadgetPanel).enabled);
    // Nothing changes while the times are read, and the row commands wait.
    ChooseOnRow(app, 0, Program::MenuKeepFolder);
    ChooseOnRow(app, 0, Program::MenuCheckFolder);
    EXPECT_EQ(CheckedRows(app), std::set<int>{});
    app.Click(GadgetPause);
    hold.Release();
    ASSERT_TRUE(app.program->Search().CurrentRun()->gate.WaitUntilHalted(60000));
    app.host.PumpPending();
    EXPECT_EQ(CheckedRows(app), std::set<int>{});
    app.Click(GadgetStart);  // resumes
    ASSERT_TRUE(app.FinishSearch());
    EXPECT_EQ(app.States(GadgetResults), kept);
    EXPECT_TRUE(app.host.At(GadgetPanel).enabled);
    ASSERT_GE(app.host.bar.size(), 3u);
    EXPECT_EQ(app.host.bar.front(), "busy");
    EXPECT_NE(std::find(app.host.bar.begin(), app.host.bar.end(), "100"), app.host.bar.end());
    EXPECT_EQ(app.host.bar.back(), "0");
    EXPECT_TRUE(app.Boxes().empty());
  }
  {
    SCOPED_TRACE("stopped");
    App app(SearchFlavour::Mac);
    HoldPoint hold(5);
    app.program->SetHostFiles(TimesFrom(times, hold));
    FillGroupsOfThree(app, rows);
    app.host.SetRowState(GadgetResults, 1, C);
    ChooseOnRow(app, 0, Program::MenuKeepOldest);
    ASSERT_TRUE(hold.WaitReached());
    app.Click(GadgetStop);
    hold.Release();
    ASSERT_TRUE(app.FinishSearch());
    EXPECT_EQ(CheckedRows(app), std::set<int>{1});
    EXPECT_TRUE(app.host.At(GadgetPanel).enabled);
    EXPECT_EQ(app.host.bar.back(), "0");
    // The next command finds the worker free.
    ChooseOnRow(app, 0, Program::MenuKeepOldest);
    ASSERT_TRUE(app.FinishSearch());
    EXPECT_EQ(app.States(GadgetResults)[1], C);
    EXPECT_EQ(app.States(GadgetResults)[0], 0);
  }
}

TEST(KeepRules, TimesAreReadFromTheFilesWhenTheCommandRuns) {
  namespace fs = std::filesystem;
  TempTree tree({{"a/one", "alpha"}, {"b/one", "alpha"}, {"c/one", "alpha"}, {"a/two", "beta!"}, {"b/two", "beta!"},
                 {"a/three", "gamma"}, {"b/three", "gamma"}});
  App app(HostFlavour());
  app.Type(GadgetDirectoryInput, tree.RootText());
  app.Click(GadgetAdd);
  app.Check(GadgetSubdirs, true);
  app.Click(GadgetStart);
  ASSERT_TRUE(app.FinishSearch());
  ASSERT_EQ(app.host.RowCount(GadgetResults), 7);
  // The times are set after the search: the command reads them as they are now.
  const auto now = fs::file_time_type::clock::now();
  const std::map<std::string, fs::file_time_type> set = {
      {"a/one", now - std::chrono::hours(30)}, {"b/one", now - std::chrono::hours(10)},
      {"c/one", now - std::chrono::hours(20)}, {"a/two", now - std::chrono::hours(5)},
      {"b/two", now - std::chrono::hours(5)},   // equal: the first row stays
      {"a/three", now}};
  for (const auto& [name, time] : set) fs::last_write_time(tree.Root() / name, time);
  fs::remove(tree.Root() / "b" / "three");  // its group's times cannot all be read
  auto rowOf = [&](const char* name) {
    for (int r = 0; r < app.host.RowCount(GadgetResults); ++r)
      if (app.host.RowText(GadgetResults, r, 1) == tree.PathOf(name)) return r;
    return -1;
  };
  auto checkedNames = [&] {
    std::set<std::string> out;
    for (const char* name : {"a/one", "b/one", "c/one", "a/two", "b/two", "a/three", "b/three"})
      if (app.host.RowState(GadgetResults, rowOf(name)) & C) out.insert(name);
    return out;
  };
  const int firstTwo = std::min(rowOf("a/two"), rowOf("b/two"));
  const std::string firstTwoName = firstTwo == rowOf("a/two") ? "a/two" : "b/two";
  const std::string otherTwoName = firstTwoName == "a/two" ? "b/two" : "a/two";
  ChooseOnRow(app, 0, Program::MenuKeepNewest);
  EXPECT_EQ(checkedNames(), (std::set<std::string>{"a/one", "c/one", otherTwoName}));
  ChooseOnRow(app, 0, Program::MenuKeepOldest);
  EXPECT_EQ(checkedNames(), (std::set<std::string>{"b/one", "c/one", otherTwoName}));
}

TEST(CheckedStake, CountsTheCheckedRowsAndWritesTheirSizeAsTheSizeColumnDoes) {
  App app(SearchFlavour::Windows);
  HostFiles files = HostFiles::Platform();
  const std::map<std::string, std::int64_t> sizes = {{"/a", 1000}, {"/b", 600}, {"/c", 5000000000}, {"/gone", -1}};
  files.sizeOf = [sizes](const Text& path) { return sizes.at(testing::Bytes(path)); };
  app.program->SetHostFiles(files);
  Fill(app, {{"1", "/a", C}, {"1", "/b", H | C}, {"1", "/c", H}, {"1", "/gone", C}});
  const Stake stake = app.program->CheckedStake();
  EXPECT_EQ(stake.files, 3);
  EXPECT_EQ(stake.bytes, 1600);
  EXPECT_EQ(stake.unsized, 1);
  EXPECT_EQ(StakeSizeText(stake), FormatSizeText(1600));
  EXPECT_EQ(FillStake(T("Move %1 checked files (%2) to the trash?"), stake),
            T("Move 3 checked files (1.56 KB) to the trash?"));
  EXPECT_EQ(FillStake(TextFromUtf16(u"%1 ausgewählte Dateien (%2) in den Papierkorb verschieben? 100%"), stake),
            TextFromUtf16(u"3 ausgewählte Dateien (1.56 KB) in den Papierkorb verschieben? 100%"));
  const struct {
    std::vector<std::int64_t> sizes;
    const char* text;
  } cases[] = {{{}, "0 Byte"}, {{512, 511}, "1023 Byte"}, {{1024}, "1.00 KB"}, {{3000000000, 3000000000}, "5.59 GB"}};
  for (const auto& c : cases) {
    std::vector<Text> paths;
    std::map<std::string, std::int64_t> table;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      paths.push_back(T("/f" + std::to_string(i)));
      table["/f" + std::to_string(i)] = c.sizes[i];
    }
    const Stake s = StakeOf(paths, [&](const Text& p) { return table.at(testing::Bytes(p)); });
    EXPECT_EQ(s.files, static_cast<std::int64_t>(c.sizes.size()));
    EXPECT_EQ(StakeSizeText(s), T(c.text));
  }

  // With the host's own sizes, after a search of real files.
  TempTree tree({{"a/x", std::string(1500, 'x')}, {"b/x", std::string(1500, 'x')}, {"c/x", std::string(1500, 'x')}});
  App real(HostFlavour());
  real.Type(GadgetDirectoryInput, tree.RootText());
  real.Click(GadgetAdd);
  real.Check(GadgetSubdirs, true);
  real.Click(GadgetStart);
  ASSERT_TRUE(real.FinishSearch());
  real.Click(GadgetSelectAllButOne);
  const Stake found = real.program->CheckedStake();
  EXPECT_EQ(found.files, 2);
  EXPECT_EQ(found.bytes, 3000);
  EXPECT_EQ(StakeSizeText(found), T("2.93 KB"));
}

}  // namespace
}  // namespace vantrel
