// Whole searches through the program, then Delete: the files the user checked
// go, one file of every group stays, and a file is deleted only while it is
// still a copy of the file kept beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "engine/file_system.hpp"
#include "engine/size_text.hpp"
#include "tests/support/temp_tree.hpp"
#include "tests/support/held_deletes.hpp"
#include "tests/ui/app_fixture.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using testing::App;
using testing::Bytes;
using testing::HeldDeletes;
using testing::RelativeTo;
using testing::Sorted;
using testing::T;
using testing::TempTree;
using testing::WalkTree;

// Adds the tree's root, searches its subfolders and waits for the rows.
void Search(App& app, const TempTree& tree) {
  app.Type(GadgetDirectoryInput, tree.RootText());
  app.Click(GadgetAdd);
  app.Check(GadgetSubdirs, true);
  app.Click(GadgetStart);
  ASSERT_TRUE(app.FinishSearch());
}

// Clicks Delete (its answer queued) and waits for it: the click only starts
// the job on the worker, and the rows change when its last step arrives.
void DeleteAndWait(App& app) {
  app.Click(GadgetDeleteSelected);
  EXPECT_TRUE(app.program->Search().RunningJob());
  ASSERT_TRUE(app.FinishSearch());
}

std::vector<std::string> FilesLeft(const TempTree& tree) {
  return Sorted(RelativeTo(tree.RootText(), WalkTree(tree)));
}

std::vector<std::string> RowPaths(App& app, const TempTree& tree) {
  return RelativeTo(tree.RootText(), app.RowTexts(GadgetResults, 1));
}

int RowOf(App& app, const TempTree& tree, const std::string& relative) {
  auto paths = RowPaths(app, tree);
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (paths[i] == relative) return static_cast<int>(i);
  return -1;
}

void Write(const TempTree& tree, const std::string& relative, const std::string& contents) {
  std::ofstream(tree.Root() / fs::path(relative), std::ios::binary | std::ios::trunc) << contents;
}

TEST(WholeSearch, SelectAllButOneThenDeleteLeavesOneFileOfEveryGroup) {
  for (SearchFlavour flavour : {SearchFlavour::Windows, SearchFlavour::Mac}) {
    const bool mac = flavour == SearchFlavour::Mac;
    SCOPED_TRACE(mac);
    TempTree tree({{"a/one", "alpha"}, {"b/two", "alpha"}, {"b/c/three", "alpha"}, {"d/four", "beta!"},
                   {"five", "beta!"}, {"six", "lonely"}});
    App app(flavour);
    Search(app, tree);
    ASSERT_EQ(app.host.RowCount(GadgetResults), 5);
    EXPECT_EQ(app.host.At(GadgetPanel).selectedTab, kResultsTab);
    app.Click(GadgetSelectAllButOne);
    app.host.QueueAnswer(kAnswerYes);
    DeleteAndWait(app);
    ASSERT_EQ(app.Boxes().size(), 1u);
    EXPECT_EQ(app.Boxes()[0].title, mac ? T("Delete files?") : T("Delete selected files?"));
    EXPECT_EQ(app.Boxes()[0].text,
              mac ? T("Delete selected files from disk?") : T("Do you really want to delete the selected files?"));
    EXPECT_EQ(app.host.log, (std::vector<std::string>(mac ? std::vector<std::string>{"window off", "window on"}
                                                           : std::vector<std::string>{"window off", "window on", "front"})));
    // One of each group is left, with its row; the lone file was never shown.
    EXPECT_EQ(FilesLeft(tree).size(), 3u);
    EXPECT_EQ(app.host.RowCount(GadgetResults), 2);
    std::vector<std::string> left = FilesLeft(tree);
    for (const std::string& row : RowPaths(app, tree)) EXPECT_NE(std::find(left.begin(), left.end(), row), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), "six"), left.end());
    EXPECT_EQ(app.States(GadgetResults), (std::vector<int>{0, 0}));
  }
}

TEST(WholeSearch, NothingFoundShowsTheInformationBoxAndGivesThePanelBack) {
  TempTree tree({{"a", "one"}, {"b", "two"}});
  App app(SearchFlavour::Mac);
  app.host.QueueAnswer(kAnswerOk);
  Search(app, tree);
  ASSERT_EQ(app.Boxes().size(), 1u);
  EXPECT_EQ(app.Boxes()[0].kind, BoxKind::Information);
  EXPECT_EQ(app.Boxes()[0].title, T("Information"));
  EXPECT_EQ(app.Boxes()[0].text, T("No duplicates found."));
  EXPECT_TRUE(app.host.At(GadgetPanel).enabled);
  EXPECT_EQ(app.host.At(GadgetPanel).selectedTab, kOptionsTab);
}

TEST(Delete, AnsweredNoTouchesNothing) {
  TempTree tree({{"a", "same"}, {"b", "same"}});
  App app(SearchFlavour::Windows);
  Search(app, tree);
  app.Click(GadgetSelectAll);
  app.host.QueueAnswer(kAnswerNo);
  app.Click(GadgetDeleteSelected);
  EXPECT_EQ(FilesLeft(tree).size(), 2u);
  EXPECT_EQ(app.States(GadgetResults), (std::vector<int>{kRowChecked, kRowChecked}));
}

// Each case: a search over {keep, gone} and {x, y} (same contents in pairs), the
// row of "gone" checked, then a change made behind the program's back.
TEST(Delete, ACheckedFileGoesOnlyWhileItIsStillACopyOfTheFileKept) {
  struct Case {
    const char* what;
    std::function<bool(const TempTree&)> change;  // false: not possible here
    bool goneDeleted;
    bool keepRowStays;
  } cases[] = {
      {"nothing changed", [](const TempTree&) { return true; }, true, true},
      {"the checked file changed, same size",
       [](const TempTree& t) {
         Write(t, "gone", "samE contents");
         return true;
       },
       false, true},
      {"the kept file was removed",
       [](const TempTree& t) {
         fs::remove(t.Root() / "keep");
         return true;
       },
       false, false},
      {"the checked file is now a link to the kept one",
       [](const TempTree& t) {
         fs::remove(t.Root() / "gone");
         std::error_code ec;
         fs::create_symlink(t.Root() / "keep", t.Root() / "gone", ec);
         return !ec;
       },
       false, true},
      {"the checked file is now a hard link to the kept one",
       [](const TempTree& t) {
         fs::remove(t.Root() / "gone");
         std::error_code ec;
         fs::create_hard_link(t.Root() / "keep", t.Root() / "gone", ec);
         return !ec;
       },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree({{"keep", "same contents"}, {"gone", "same contents"}, {"x", "pair"}, {"y", "pair"}});
    App app(SearchFlavour::Windows);
    Search(app, tree);
    ASSERT_EQ(app.host.RowCount(GadgetResults), 4);
    const int gone = RowOf(app, tree, "gone");
    const int keep = RowOf(app, tree, "keep");
    ASSERT_GE(gone, 0);
    // Make sure "gone" is the checked one and "keep" the kept one, whatever their order.
    app.host.SetRowState(GadgetResults, gone, kRowChecked | kRowHighlighted);
    app.host.SetRowState(GadgetResults, RowOf(app, tree, "y"), kRowChecked);
    if (!c.change(tree)) {
      std::cout << "skipped here: " << c.what << "\n";
      continue;
    }
    const std::string goneBefore = fs::is_symlink(tree.Root() / "gone") ? "link" : "file";
    app.host.QueueAnswer(kAnswerYes);
    DeleteAndWait(app);
    EXPECT_EQ(fs::exists(fs::symlink_status(tree.Root() / "gone")), !c.goneDeleted) << goneBefore;
    EXPECT_FALSE(fs::exists(tree.Root() / "y"));  // the untouched pair is deleted as asked
    EXPECT_TRUE(fs::exists(tree.Root() / "x"));
    const int goneRow = RowOf(app, tree, "gone");
    EXPECT_EQ(goneRow >= 0, !c.goneDeleted);
    if (goneRow >= 0) {
      EXPECT_TRUE(app.host.RowState(GadgetResults, goneRow) & kRowChecked);
    }
    EXPECT_EQ(RowOf(app, tree, "keep") >= 0, c.keepRowStays);
    (void)keep;
  }
}

TEST(Delete, AFailedDeletionKeepsItsCheckedRowAndTheOthersStillGo) {
  TempTree tree({{"a", "same"}, {"b", "same"}, {"c", "same"}});
  App app(SearchFlavour::Windows);
  Search(app, tree);
  HostFiles files = HostFiles::Platform();
  const Text refused = tree.PathOf("b");
  auto realDelete = files.deleting.act;
  files.deleting.act = [&](FileReader& file, const Text& path) {
    return path == refused ? ActResult::Failed : realDelete(file, path);
  };
  app.program->SetHostFiles(files);
  app.Click(GadgetSelectAll);  // a whole group checked: deleted as asked
  app.host.QueueAnswer(kAnswerYes);
  app.host.QueueAnswer(kAnswerYes);  // every copy, too
  DeleteAndWait(app);
  EXPECT_EQ(FilesLeft(tree), std::vector<std::string>{"b"});
  EXPECT_EQ(RowPaths(app, tree), std::vector<std::string>{"b"});
  EXPECT_EQ(app.States(GadgetResults), std::vector<int>{kRowChecked});
}

TEST(Delete, RowsOfFilesRemovedByHandGoWithTheNextDelete) {
  TempTree tree({{"a", "same"}, {"b", "same"}, {"c", "pair"}, {"d", "pair"}});
  App app(SearchFlavour::Mac);
  Search(app, tree);
  fs::remove(tree.Root() / "c");
  const int a = RowOf(app, tree, "a");
  const int b = RowOf(app, tree, "b");
  app.host.SetRowState(GadgetResults, b > a ? b : a, kRowChecked);
  app.host.QueueAnswer(kAnswerYes);
  DeleteAndWait(app);
  EXPECT_EQ(Sorted(RowPaths(app, tree)), (std::vector<std::string>{b > a ? "a" : "b", "d"}));
  EXPECT_EQ(FilesLeft(tree), (std::vector<std::string>{b > a ? "a" : "b", "d"}));
}


// Names that end in a blank are ordinary names on POSIX (and on Windows by the
// long path form). After Delete, a row goes with its own file: the row of a
// deleted file does not stay because a file without the blank exists, and the
// row of the kept file does not go because none does.
TEST(Delete, RowsFollowTheirOwnFilesWhenNamesEndInABlank) {
  struct Case {
    const char* what;
    std::vector<testing::TreeEntry> files;
    std::string kept;     // the group's first row (in folder b)
    std::string deleted;  // the checked row (in folder a)
  } cases[] = {
      {"the deleted file's name ends in a blank, a file without it stays",
       {{"b/keep", "same!"}, {"a/dup ", "same!"}, {"a/dup", "another size"}}, "b/keep", "a/dup "},
      {"the kept file's name ends in a blank",
       {{"b/keep ", "same!"}, {"a/x", "same!"}}, "b/keep ", "a/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree(c.files);
    std::vector<std::string> names;
    for (const auto& f : c.files) names.push_back(f.path);
    if (FilesLeft(tree) != Sorted(names)) {
      // Made through the plain path form, a trailing blank is dropped on Windows.
      std::cout << "skipped here: this host's test fixture cannot make the names\n";
      continue;
    }
    App app(SearchFlavour::Mac);
    // Folder b first, so its file is the one kept.
    app.host.AppendRow(GadgetSearchList, tree.PathOf("b"));
    app.host.AppendRow(GadgetSearchList, tree.PathOf("a"));
    app.Click(GadgetStart);
    ASSERT_TRUE(app.FinishSearch());
    ASSERT_EQ(RowPaths(app, tree), (std::vector<std::string>{c.kept, c.deleted}));
    app.Click(GadgetSelectAllButOne);
    app.host.QueueAnswer(kAnswerYes);
    DeleteAndWait(app);
    EXPECT_FALSE(fs::exists(tree.Root() / c.deleted));
    EXPECT_TRUE(fs::exists(tree.Root() / c.kept));
    EXPECT_EQ(RowPaths(app, tree), std::vector<std::string>{c.kept});
  }
}

// --- Delete on the worker ----------------------------------------------------


// Two groups, four and three copies: Select all except one checks five.
TempTree SevenCopies() {
  return TempTree({{"a/1", "alpha"}, {"a/2", "alpha"}, {"a/3", "alpha"}, {"a/4", "alpha"},
                   {"b/1", "beta!"}, {"b/2", "beta!"}, {"b/3", "beta!"}});
}

// After a Delete ended early: every row left is the row of a file that exists,
// and every file left has its row (none was removed while its file stayed).
void ExpectRowsMatchTheFilesLeft(App& app, const TempTree& tree) {
  EXPECT_EQ(Sorted(RowPaths(app, tree)), FilesLeft(tree));
}

TEST(DeleteOnTheWorker, StopEndsItBetweenTwoFilesAndStartStartsNothing) {
  for (SearchFlavour flavour : {SearchFlavour::Windows, SearchFlavour::Mac}) {
    SCOPED_TRACE(flavour == SearchFlavour::Mac);
    TempTree tree = SevenCopies();
    App app(flavour);
    Search(app, tree);
    ASSERT_EQ(app.host.RowCount(GadgetResults), 7);
    HeldDeletes held(2);
    app.program->SetHostFiles(held.Files());
    app.Click(GadgetSelectAllButOne);
    const std::vector<int> checkedBefore = app.States(GadgetResults);
    app.host.QueueAnswer(kAnswerYes);
    app.Click(GadgetDeleteSelected);
    ASSERT_TRUE(held.WaitReached());
    // The window's thread is free; the panel is disabled as during a search.
    EXPECT_FALSE(app.host.At(GadgetPanel).enabled);
    app.host.PumpPending();
    app.Click(GadgetStart);  // no question, no new search, no row lost
    EXPECT_EQ(app.Boxes().size(), 1u);
    EXPECT_EQ(app.host.RowCount(GadgetResults), 7);
    EXPECT_TRUE(app.program->Search().RunningJob());
    app.Click(GadgetStop);
    held.Release();
    ASSERT_TRUE(app.FinishSearch());

    const std::vector<Text> deleted = held.Deleted();
    ASSERT_EQ(deleted.size(), 2u);
    // The files before the Stop are gone with their rows; the other checked
    // rows stay checked, with their files.
    for (const Text& path : deleted) EXPECT_FALSE(fs::exists(testing::FsPath(path)));
    EXPECT_EQ(FilesLeft(tree).size(), 5u);
    ExpectRowsMatchTheFilesLeft(app, tree);
    int checked = 0;
    for (int state : app.States(GadgetResults)) checked += (state & kRowChecked) ? 1 : 0;
    EXPECT_EQ(checked, 3);
    EXPECT_EQ(std::count(checkedBefore.begin(), checkedBefore.end(), kRowChecked), 5);
    EXPECT_TRUE(app.host.At(GadgetPanel).enabled);
    EXPECT_EQ(app.host.progress.back(), 0);
    EXPECT_FALSE(app.host.At(GadgetProgress).busy);
    if (flavour == SearchFlavour::Mac) {
      EXPECT_EQ(app.host.TextOf(GadgetMacPause), T("Pause"));
    }
    // Stop after the end does nothing; a new Delete finishes the job.
    app.Click(GadgetStop);
    app.program->SetHostFiles(HostFiles::Platform());
    app.host.QueueAnswer(kAnswerYes);
    DeleteAndWait(app);
    EXPECT_EQ(FilesLeft(tree).size(), 2u);
    ExpectRowsMatchTheFilesLeft(app, tree);
  }
}

TEST(DeleteOnTheWorker, PauseHoldsItBeforeTheNextFileAndStartResumesIt) {
  for (SearchFlavour flavour : {SearchFlavour::Windows, SearchFlavour::Mac}) {
    const bool mac = flavour == SearchFlavour::Mac;
    SCOPED_TRACE(mac);
    TempTree tree = SevenCopies();
    App app(flavour);
    Search(app, tree);
    HeldDeletes held(1);
    app.program->SetHostFiles(held.Files());
    app.Click(GadgetSelectAllButOne);
    app.host.QueueAnswer(kAnswerYes);
    app.Click(GadgetDeleteSelected);
    ASSERT_TRUE(held.WaitReached());
    app.Click(mac ? GadgetMacPause : GadgetPause);
    EXPECT_TRUE(app.program->Search().SearchPaused());
    if (mac) {
      EXPECT_EQ(app.host.TextOf(GadgetMacPause), T("Resume"));
    }
    held.Release();
    ASSERT_TRUE(app.program->Search().CurrentRun()->gate.WaitUntilHalted(60000));
    app.host.PumpPending();
    EXPECT_EQ(held.Deleted().size(), 1u);  // nothing more while paused
    EXPECT_EQ(app.host.RowCount(GadgetResults), 7);
    EXPECT_FALSE(app.host.At(GadgetPanel).enabled);
    // Start goes on with the Delete: no question, no search, every row kept.
    app.Click(GadgetStart);
    EXPECT_FALSE(app.program->Search().SearchPaused());
    if (mac) {
      EXPECT_EQ(app.host.TextOf(GadgetMacPause), T("Pause"));
    }
    EXPECT_EQ(app.Boxes().size(), 1u);
    ASSERT_TRUE(app.FinishSearch());
    EXPECT_EQ(held.Deleted().size(), 5u);
    EXPECT_EQ(FilesLeft(tree).size(), 2u);
    ExpectRowsMatchTheFilesLeft(app, tree);
    EXPECT_EQ(app.States(GadgetResults), (std::vector<int>{0, 0}));
    EXPECT_TRUE(app.host.At(GadgetPanel).enabled);
  }
}

TEST(DeleteOnTheWorker, TheCloseRequestEndsAtOnceWithoutWaitingForIt) {
  TempTree tree = SevenCopies();
  App app(SearchFlavour::Mac);
  Search(app, tree);
  HeldDeletes held(1);
  app.program->SetHostFiles(held.Files());
  app.Click(GadgetSelectAll);
  app.host.QueueAnswer(kAnswerYes);
  app.host.QueueAnswer(kAnswerYes);  // every copy, too
  app.Click(GadgetDeleteSelected);
  ASSERT_TRUE(held.WaitReached());
  // The worker is inside a deletion; the close request does not wait for it.
  app.program->OnCloseRequest();
  EXPECT_TRUE(app.host.ended);
  EXPECT_TRUE(app.program->Ended());
  EXPECT_EQ(app.Boxes().size(), 2u);
  EXPECT_TRUE(app.program->Search().RunningJob());
  held.Release();
  app.program.reset();  // what the process's end does to the worker, here
  EXPECT_EQ(held.Deleted().size() + FilesLeft(tree).size(), 7u);
}

// Counts the bytes the comparison reads of each file and how often each file
// was opened for it.
struct Counts {
  std::mutex mutex;
  std::map<std::string, std::int64_t> bytes;
  std::map<std::string, int> opens;
};

HostFiles CountingFiles(std::shared_ptr<Counts> counts) {
  HostFiles files = HostFiles::Platform();
  files.deleting.open = [counts, open = files.deleting.open](FileReader& reader, const Text& root, const Text& path,
                                                           bool forActing) {
    {
      std::lock_guard lock(counts->mutex);
      ++counts->opens[Bytes(path)];
    }
    return open(reader, root, path, forActing);
  };
  files.deleting.watch = [counts](const Text& path, std::int64_t bytes) {
    std::lock_guard lock(counts->mutex);
    counts->bytes[Bytes(path)] += bytes;
  };
  return files;
}

TEST(DeleteOnTheWorker, TheKeptCopyIsReadOnceForEachBatchOfItsCheckedFiles) {
  struct Case {
    const char* what;
    int checked;
    std::size_t size;
  } cases[] = {
      {"three checked files of several chunks", 3, (5u << 19) + 7},
      {"more checked files than are compared in one batch", static_cast<int>(kDeleteBatch) + 6, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = testing::PatternBytes(c.size, 7);
    TempTree tree({{"k/keep", bytes}});
    for (int i = 0; i < c.checked; ++i) tree.Add({"d/" + std::to_string(i), bytes});
    App app(SearchFlavour::Mac);
    // Folder k first, so its file is the group's first row, the one kept.
    app.host.AppendRow(GadgetSearchList, tree.PathOf("k"));
    app.host.AppendRow(GadgetSearchList, tree.PathOf("d"));
    app.Click(GadgetStart);
    ASSERT_TRUE(app.FinishSearch());
    ASSERT_EQ(app.host.RowCount(GadgetResults), c.checked + 1);
    ASSERT_EQ(RowPaths(app, tree).front(), "k/keep");
    // One checked file changes in its last byte behind the program's back.
    std::string changed = bytes;
    changed.back() = static_cast<char>(changed.back() ^ 1);
    Write(tree, "d/1", changed);

    auto counts = std::make_shared<Counts>();
    app.program->SetHostFiles(CountingFiles(counts));
    app.Click(GadgetSelectAllButOne);
    app.host.QueueAnswer(kAnswerYes);
    DeleteAndWait(app);

    EXPECT_EQ(FilesLeft(tree), (std::vector<std::string>{"d/1", "k/keep"}));
    EXPECT_EQ(RowPaths(app, tree), (std::vector<std::string>{"k/keep", "d/1"}));
    EXPECT_EQ(app.States(GadgetResults), (std::vector<int>{0, kRowChecked}));
    // The kept copy once for each batch of checked files, each checked file once.
    const std::string keep = Bytes(tree.PathOf("k/keep"));
    const int batches = (c.checked + static_cast<int>(kDeleteBatch) - 1) / static_cast<int>(kDeleteBatch);
    EXPECT_EQ(counts->opens[keep], batches);
    EXPECT_EQ(counts->bytes[keep], static_cast<std::int64_t>(c.size) * batches);
    for (int i = 0; i < c.checked; ++i) {
      const std::string name = Bytes(tree.PathOf("d/" + std::to_string(i)));
      EXPECT_EQ(counts->opens[name], 1) << i;
      EXPECT_EQ(counts->bytes[name], static_cast<std::int64_t>(c.size)) << i;
    }
  }
}

// A group of one kept and three checked files; the Delete is paused after the
// first checked file went, and the files change behind the program's back
// before Start lets it go on. Each file left is compared again when its turn
// comes: the pause may have lasted an hour.
TEST(DeleteOnTheWorker, AFileThatChangedDuringAPauseIsComparedAgainBeforeItGoes) {
  struct Case {
    const char* what;
    // Changes the tree; next and last are the two checked files still to go.
    // False: not possible here.
    std::function<bool(const TempTree&, const std::string& next, const std::string& last)> change;
    bool nextStays;
    bool lastStays;
  } cases[] = {
      {"the kept file was removed",
       [](const TempTree& t, const std::string&, const std::string&) {
         fs::remove(t.Root() / "k/keep");
         return true;
       },
       true, true},
      {"the kept file was rewritten, same size",
       [](const TempTree& t, const std::string&, const std::string&) {
         Write(t, "k/keep", "Same contents");
         return true;
       },
       true, true},
      {"the kept file is now a link to the next checked file",
       [](const TempTree& t, const std::string& next, const std::string&) {
         fs::remove(t.Root() / "k/keep");
         std::error_code ec;
         fs::create_symlink(t.Root() / next, t.Root() / "k/keep", ec);
         return !ec;
       },
       true, false},
      {"the next checked file was rewritten, same size",
       [](const TempTree& t, const std::string& next, const std::string&) {
         Write(t, next, "Same contents");
         return true;
       },
       true, false},
  };
  for (SearchFlavour flavour : {SearchFlavour::Windows, SearchFlavour::Mac}) {
    const bool mac = flavour == SearchFlavour::Mac;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (mac ? " (Mac)" : " (Windows)"));
      TempTree tree({{"k/keep", "same contents"},
                     {"d/1", "same contents"},
                     {"d/2", "same contents"},
                     {"d/3", "same contents"}});
      App app(flavour);
      // Folder k first, so its file is the group's first row, the one kept.
      app.host.AppendRow(GadgetSearchList, tree.PathOf("k"));
      app.host.AppendRow(GadgetSearchList, tree.PathOf("d"));
      app.Click(GadgetStart);
      ASSERT_TRUE(app.FinishSearch());
      const std::vector<std::string> rows = RowPaths(app, tree);
      ASSERT_EQ(rows.size(), 4u);
      ASSERT_EQ(rows.front(), "k/keep");
      HeldDeletes held(1);
      app.program->SetHostFiles(held.Files());
      app.Click(GadgetSelectAllButOne);
      app.host.QueueAnswer(kAnswerYes);
      app.Click(GadgetDeleteSelected);
      ASSERT_TRUE(held.WaitReached());
      app.Click(mac ? GadgetMacPause : GadgetPause);
      held.Release();
      ASSERT_TRUE(app.program->Search().CurrentRun()->gate.WaitUntilHalted(60000));
      ASSERT_EQ(held.Deleted().size(), 1u);
      ASSERT_FALSE(fs::exists(tree.Root() / rows[1]));
      if (!c.change(tree, rows[2], rows[3])) {
        std::cout << "skipped here: " << c.what << "\n";
        app.Click(GadgetStop);
        ASSERT_TRUE(app.FinishSearch());
        continue;
      }
      app.Click(GadgetStart);  // goes on with the Delete
      ASSERT_TRUE(app.FinishSearch());
      EXPECT_EQ(fs::exists(tree.Root() / rows[2]), c.nextStays) << rows[2];
      EXPECT_EQ(fs::exists(tree.Root() / rows[3]), c.lastStays) << rows[3];
      // Whatever was kept, some file still holds the bytes the group was found by.
      bool original = false;
      for (const std::string& f : FilesLeft(tree)) {
        std::ifstream in(tree.Root() / fs::path(f), std::ios::binary);
        std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (contents == "same contents") original = true;
      }
      EXPECT_TRUE(original) << "every copy of the group's contents was deleted";
    }
  }
}

// Stop ends the Delete: a Start pressed right after it is a Start like any
// other, with its question about the rows, and the search it starts shows its
// own rows, none taken away by the Delete that was stopped.
TEST(DeleteOnTheWorker, StartRightAfterStopAsksAndStartsANewSearch) {
  for (SearchFlavour flavour : {SearchFlavour::Windows, SearchFlavour::Mac}) {
    SCOPED_TRACE(flavour == SearchFlavour::Mac);
    TempTree tree = SevenCopies();
    App app(flavour);
    Search(app, tree);
    ASSERT_EQ(app.host.RowCount(GadgetResults), 7);
    HeldDeletes held(1);
    app.program->SetHostFiles(held.Files());
    app.Click(GadgetSelectAllButOne);
    app.host.QueueAnswer(kAnswerYes);
    app.Click(GadgetDeleteSelected);
    ASSERT_TRUE(held.WaitReached());
    app.Click(GadgetStop);
    held.Release();
    app.host.QueueAnswer(kAnswerYes);  // New search?
    app.Click(GadgetStart);
    ASSERT_TRUE(app.FinishSearch());
    ASSERT_TRUE(app.FinishSearch());
    ASSERT_EQ(app.Boxes().size(), 2u) << "the Start after the Stop was lost";
    EXPECT_EQ(app.Boxes()[1].text, T("Do you want to reset the list and start a new search?"));
    // One file went before the Stop; the new search shows the six left.
    EXPECT_EQ(held.Deleted().size(), 1u);
    EXPECT_EQ(FilesLeft(tree).size(), 6u);
    ExpectRowsMatchTheFilesLeft(app, tree);
    EXPECT_EQ(app.States(GadgetResults), std::vector<int>(6, 0));
  }
}

// Holds the worker inside the comparison, after the given chunk (from 1) of
// one file was read, until the test releases it.
class HeldReads {
 public:
  HeldReads(Text path, int holdAt) : hold_(holdAt), path_(std::make_shared<Text>(std::move(path))) {}
  ReadWatch Watch() const {
    return [hold = hold_, path = path_](const Text& read, std::int64_t) {
      if (read == *path) hold.Pass();
    };
  }
  bool WaitReached() { return hold_.WaitReached(); }
  void Release() { hold_.Release(); }

 private:
  testing::HoldPoint hold_;
  std::shared_ptr<const Text> path_;
};

// One kept and one checked file of three chunks; the Delete is paused while it
// compares them, after their first chunk, and one of them changes in its first
// byte before Start lets it go on. The checked file no longer holds the kept
// file's bytes, so it stays.
TEST(DeleteOnTheWorker, AFileThatChangedDuringAPauseInItsComparisonStays) {
  const std::string bytes = testing::PatternBytes((3u << 20) + 11, 5);
  std::string changed = bytes;
  changed.front() = static_cast<char>(changed.front() ^ 1);
  for (const char* which : {"k/keep", "d/copy"}) {
    SCOPED_TRACE(which);
    TempTree tree({{"k/keep", bytes}, {"d/copy", bytes}});
    App app(SearchFlavour::Windows);
    app.host.AppendRow(GadgetSearchList, tree.PathOf("k"));
    app.host.AppendRow(GadgetSearchList, tree.PathOf("d"));
    app.Click(GadgetStart);
    ASSERT_TRUE(app.FinishSearch());
    ASSERT_EQ(RowPaths(app, tree), (std::vector<std::string>{"k/keep", "d/copy"}));
    // Held after the kept file's first chunk.
    HeldReads held(tree.PathOf("k/keep"), 1);
    HostFiles files = HostFiles::Platform();
    files.deleting.watch = held.Watch();
    app.program->SetHostFiles(files);
    app.Click(GadgetSelectAllButOne);
    app.host.QueueAnswer(kAnswerYes);
    app.Click(GadgetDeleteSelected);
    ASSERT_TRUE(held.WaitReached());
    app.Click(GadgetPause);
    held.Release();
    ASSERT_TRUE(app.program->Search().CurrentRun()->gate.WaitUntilHalted(60000));
    Write(tree, which, changed);
    // Windows lets nobody write to a file while the comparison holds it open:
    // then nothing changed, and the copy goes as an unchanged one does.
    std::ifstream in(tree.Root() / fs::path(which), std::ios::binary);
    const bool wrote = std::string(std::istreambuf_iterator<char>(in), {}) == changed;
    in.close();
    app.Click(GadgetStart);
    ASSERT_TRUE(app.FinishSearch());
    EXPECT_EQ(fs::exists(tree.Root() / "d/copy"), wrote);
    EXPECT_EQ(RowPaths(app, tree), wrote ? (std::vector<std::string>{"k/keep", "d/copy"})
                                         : (std::vector<std::string>{"k/keep"}));
  }
}

TEST(Bar, IsBusyFromTheStartUntilTheFirstValueOfASearchAndOfADelete) {
  TempTree tree = SevenCopies();
  App app(SearchFlavour::Windows);
  app.host.AppendRow(GadgetSearchList, tree.PathOf("a"));
  auto walking = std::make_shared<std::atomic<bool>>(false);
  auto release = std::make_shared<std::atomic<bool>>(false);
  PassIo io = PassIo::Platform();
  io.stageReached = [walking, release](int stage) {
    if (stage != kStageWalk) return;
    walking->store(true);
    while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  app.program->Search().SetPassIo(io);
  app.Click(GadgetStart);
  while (!walking->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Before the walk: busy, no value.
  EXPECT_TRUE(app.host.At(GadgetProgress).busy);
  EXPECT_EQ(app.host.bar, std::vector<std::string>{"busy"});
  release->store(true);
  ASSERT_TRUE(app.FinishSearch());

  // The first value ends the busy state; values follow as before, then 0.
  auto expectBusyThenValues = [&](const std::vector<std::string>& bar) {
    ASSERT_GE(bar.size(), 4u);
    EXPECT_EQ(bar[0], "busy");
    EXPECT_EQ(bar[1], "idle");
    EXPECT_GE(std::stoi(bar[2]), 1);
    EXPECT_EQ(bar.back(), "0");
    EXPECT_EQ(std::count(bar.begin(), bar.end(), "busy"), 1);
    EXPECT_EQ(std::count(bar.begin(), bar.end(), "idle"), 1);
    EXPECT_FALSE(app.host.At(GadgetProgress).busy);
  };
  expectBusyThenValues(app.host.bar);
  ASSERT_EQ(app.host.RowCount(GadgetResults), 4);

  app.host.bar.clear();
  app.Click(GadgetSelectAllButOne);
  app.host.QueueAnswer(kAnswerYes);
  app.Click(GadgetDeleteSelected);
  EXPECT_EQ(app.host.bar, std::vector<std::string>{"busy"});  // nothing shown yet
  ASSERT_TRUE(app.FinishSearch());
  expectBusyThenValues(app.host.bar);
  EXPECT_EQ(app.host.bar[app.host.bar.size() - 2], "100");
  EXPECT_EQ(FilesLeft(tree).size(), 4u);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names the act leaves nowhere: a checked file whose name was taken away and
// that did not go has its own name back.
bool NoHiddenNames(const TempTree& tree) {
  for (const auto& entry : fs::recursive_directory_iterator(tree.Root()))
    if (entry.path().filename().string().rfind(".vantrel-", 0) == 0) return false;
  return true;
}

// Chooses "Move checked files to the trash" on the first row (its answers
// queued) and waits for the job.
void TrashAndWait(App& app) {
  app.host.QueueMenuChoice(Program::MenuTrash);
  app.program->OnRowAction(GadgetResults, RowAction::Menu, 0);
  ASSERT_TRUE(app.FinishSearch());
}

// A group {k/keep, d/copy} found from the search-list folders k and d, d/copy
// checked; between the comparison and the act, another user changes the tree
// (beforeAct). Whatever they do, no file outside what was compared goes, and
// the group's contents survive somewhere.
TEST(AnchoredDelete, ASwapBetweenTheComparisonAndTheActRedirectsNothing) {
  const std::string same = "the group's contents";
  const std::string secret = "someone else's file";
  struct Case {
    const char* what;
    std::function<bool(const TempTree&)> swap;  // false: not possible here
    std::vector<std::pair<std::string, std::string>> after;  // files and their contents after
    std::vector<std::string> goneAfter;                      // names that must not exist after
  } cases[] = {
      {"nothing changed", [](const TempTree&) { return true; }, {{"k/keep", same}, {"out/copy", secret}}, {"d/copy"}},
      {"the checked file's folder swapped for a link to another folder",
       [](const TempTree& t) {
         std::error_code ec;
         fs::rename(t.Root() / "d", t.Root() / "d.moved", ec);
         fs::create_directory_symlink(t.Root() / "out", t.Root() / "d", ec);
         return !ec;
       },
       {{"k/keep", same}, {"out/copy", secret}},
       {"d.moved/copy"}},
      {"the checked file replaced by another file",
       [&](const TempTree& t) {
         std::ofstream(t.Root() / "d/other", std::ios::binary) << same;
         std::error_code ec;
         fs::rename(t.Root() / "d/other", t.Root() / "d/copy", ec);
         return !ec;
       },
       {{"k/keep", same}, {"d/copy", same}, {"out/copy", secret}},
       {}},
      {"the checked file replaced by a link to the kept copy",
       [](const TempTree& t) {
         std::error_code ec;
         if (!fs::remove(t.Root() / "d/copy", ec)) return false;  // Windows: held, so nobody may
         fs::create_symlink(t.Root() / "k/keep", t.Root() / "d/copy", ec);
         return !ec;
       },
       {{"k/keep", same}, {"d/copy", same}, {"out/copy", secret}},
       {}},
      {"the kept copy's folder swapped for a link to a folder with a like file",
       [&](const TempTree& t) {
         std::error_code ec;
         fs::create_directory(t.Root() / "out2", ec);
         std::ofstream(t.Root() / "out2/keep", std::ios::binary) << same;
         fs::rename(t.Root() / "k", t.Root() / "k.moved", ec);
         fs::create_directory_symlink(t.Root() / "out2", t.Root() / "k", ec);
         return !ec;
       },
       {{"k.moved/keep", same}, {"out2/keep", same}, {"out/copy", secret}},
       {"d/copy"}},
      // What one file seen through two mounts looks like to the act: the kept
      // copy's name is gone once the checked name has been taken away.
      {"the kept copy's name gone as the checked name goes",
       [](const TempTree& t) {
         std::error_code ec;
         fs::rename(t.Root() / "k/keep", t.Root() / "k/elsewhere", ec);
         return !ec;
       },
       {{"k/elsewhere", same}, {"d/copy", same}, {"out/copy", secret}},
       {}},
  };
  for (bool trash : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (trash ? " (to the trash)" : " (Delete)"));
    TempTree tree({{"k/keep", same}, {"d/copy", same}, {"out/copy", secret}, {"data/", ""}});
    const testing::ScopedTrashHome home(tree.Root() / "data");
    App app(SearchFlavour::Windows);
    app.host.AppendRow(GadgetSearchList, tree.PathOf("k"));
    app.host.AppendRow(GadgetSearchList, tree.PathOf("d"));
    app.Click(GadgetStart);
    ASSERT_TRUE(app.FinishSearch());
    ASSERT_EQ(RowPaths(app, tree), (std::vector<std::string>{"k/keep", "d/copy"}));
    // The search list changes after the search: the rows keep their folders.
    app.host.ClearRows(GadgetSearchList);
    app.host.AppendRow(GadgetSearchList, tree.PathOf("out"));
    bool swapped = true;
    int acts = 0;
    HostFiles files = HostFiles::Platform();
    DeleteIo& io = trash ? files.trashing : files.deleting;
    io.beforeAct = [&](const Text&) {
      ++acts;
      swapped = c.swap(tree);
    };
    app.program->SetHostFiles(files);
    app.Click(GadgetSelectAllButOne);
    app.host.QueueAnswer(kAnswerYes);
    if (trash)
      TrashAndWait(app);
    else
      DeleteAndWait(app);
    EXPECT_EQ(acts, 1);
    if (!swapped) {
      std::cout << "skipped here: " << c.what << "\n";
      continue;
    }
    for (const auto& [name, contents] : c.after) {
      EXPECT_TRUE(fs::exists(tree.Root() / name)) << name;
      EXPECT_EQ(Contents(tree.Root() / name), contents) << name;
    }
    for (const std::string& name : c.goneAfter) EXPECT_FALSE(fs::exists(fs::symlink_status(tree.Root() / name))) << name;
    EXPECT_TRUE(NoHiddenNames(tree));
  }
}

// A folder below the search-list folder swapped for a link to another folder
// after the search and before Delete: the file compared and deleted is the
// one the search found there, or none; a like file in the folder the link
// leads to (a copy of a file anyone may read is easy to make) is outside
// every searched folder and stays.
TEST(AnchoredDelete, AFolderSwappedForALinkBeforeTheDeleteLeadsNowhereOutsideTheSearch) {
  const std::string same = "contents anyone may read";
  TempTree tree({{"r/k/keep", same}, {"r/d/copy", same}, {"out/copy", same}});
  App app(SearchFlavour::Windows);
  app.host.AppendRow(GadgetSearchList, tree.PathOf("r"));
  app.Check(GadgetSubdirs, true);
  app.Click(GadgetStart);
  ASSERT_TRUE(app.FinishSearch());
  const int checked = RowOf(app, tree, "r/d/copy");
  ASSERT_GE(checked, 0);
  ASSERT_EQ(app.host.RowCount(GadgetResults), 2);
  app.host.SetRowState(GadgetResults, checked, kRowChecked);
  std::error_code ec;
  fs::rename(tree.Root() / "r/d", tree.Root() / "r/d.moved", ec);
  ASSERT_FALSE(ec);
  fs::create_directory_symlink(tree.Root() / "out", tree.Root() / "r/d", ec);
  if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
  app.host.QueueAnswer(kAnswerYes);
  DeleteAndWait(app);
  EXPECT_TRUE(fs::exists(tree.Root() / "out/copy"));
  EXPECT_TRUE(fs::exists(tree.Root() / "r/k/keep"));
  EXPECT_TRUE(NoHiddenNames(tree));
}

// Every copy of a group checked: a second question, in the Delete question's
// title; Yes deletes them as asked, No deletes the other checked files and
// leaves those groups whole, rows and marks as they were.
TEST(Delete, EveryCopyOfAGroupCheckedIsAskedAboutOnItsOwn) {
  struct Case {
    SearchFlavour flavour;
    const char* language;
    int answer;
    Text title, text;
    bool trash = false;
  } cases[] = {
      {SearchFlavour::Windows, "English", kAnswerYes, T("Delete selected files?"),
       T("Every copy of 2 groups is checked. Delete these files too? No keeps them.")},
      {SearchFlavour::Windows, "Deutsch", kAnswerNo, TextFromUtf16(u"Auswahl löschen?"),
       TextFromUtf16(u"Alle Kopien von 2 Gruppen sind ausgewählt. Diese Dateien auch löschen? Nein behält sie.")},
      {SearchFlavour::Mac, "English", kAnswerNo, T("Delete files?"),
       T("Every copy of 2 groups is checked. Delete these files too? No keeps them.")},
      {SearchFlavour::Mac, "English", kAnswerYes, T("Move to trash"),
       T("Every copy of 2 groups is checked. Move these files to the trash too? No keeps them."), true},
      {SearchFlavour::Windows, "Deutsch", kAnswerNo, TextFromUtf16(u"In den Papierkorb"),
       TextFromUtf16(u"Alle Kopien von 2 Gruppen sind ausgewählt. Diese Dateien auch in den Papierkorb verschieben? "
                     u"Nein behält sie."),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.answer == kAnswerYes ? " Yes" : " No") + (c.trash ? " trash" : ""));
    TempTree tree({{"a1", "aa"}, {"a2", "aa"}, {"b1", "bbb"}, {"b2", "bbb"}, {"c1", "cccc"}, {"c2", "cccc"}});
    TempTree data;
    const testing::ScopedTrashHome home(data.Root());
    App app(c.flavour, c.language);
    Search(app, tree);
    ASSERT_EQ(app.host.RowCount(GadgetResults), 6);
    // Groups a and b checked entirely; c keeps its first row.
    app.Click(GadgetSelectAllButOne);
    for (int row = 0; row < 6; ++row)
      if (RowPaths(app, tree)[static_cast<std::size_t>(row)][0] != 'c')
        app.host.SetRowState(GadgetResults, row, kRowChecked);
    const std::vector<int> marks = app.States(GadgetResults);
    const std::vector<std::string> rows = RowPaths(app, tree);
    const auto firstC = std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return r[0] == 'c'; });
    const std::string keptC = *firstC;
    const auto checkedC = static_cast<std::size_t>(firstC - rows.begin()) + 1;
    app.host.QueueAnswer(kAnswerYes);
    app.host.QueueAnswer(c.answer);
    if (c.trash)
      TrashAndWait(app);
    else
      DeleteAndWait(app);
    ASSERT_EQ(app.Boxes().size(), 2u);
    EXPECT_EQ(app.Boxes()[1].kind, BoxKind::Question);
    EXPECT_EQ(app.Boxes()[1].title, c.title);
    EXPECT_EQ(app.Boxes()[1].text, c.text);
    const std::vector<std::string> left = FilesLeft(tree);
    if (c.answer == kAnswerYes) {
      EXPECT_EQ(left, std::vector<std::string>{keptC});
    } else {
      EXPECT_EQ(left, (std::vector<std::string>{"a1", "a2", "b1", "b2", keptC}));
      std::vector<int> expected = marks;
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(checkedC));  // its row went with its file
      EXPECT_EQ(app.States(GadgetResults), expected);
    }
  }
  // One group with a kept copy: no second question.
  TempTree tree({{"a1", "aa"}, {"a2", "aa"}});
  App app(SearchFlavour::Windows);
  Search(app, tree);
  app.Click(GadgetSelectAllButOne);
  app.host.QueueAnswer(kAnswerYes);
  DeleteAndWait(app);
  EXPECT_EQ(app.Boxes().size(), 1u);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

std::string FileContents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Move to the trash: a question with the count and size at stake (No moves
// nothing), then the copies go to the trash, restorable, and one box says
// how many files were left and why; none when every file went.
TEST(Trash, AsksWithWhatIsAtStakeMovesCopiesAndSaysWhatWasLeft) {
  struct Case {
    const char* what;
    std::function<ActResult(FileReader&, const Text&, const DeleteIo&)> act;  // empty: the platform's
    bool changeOne;
    std::vector<std::string> trashed;
    const char* box;  // "" for no box
  } cases[] = {
      {"every copy goes", {}, false, {"copy", "copy2"}, ""},
      {"one changed since the search", {}, true, {"copy2"},
       "1 files were left in place: they could not be moved or no longer held their kept copy's contents."},
      {"no trash on their drive",
       [](FileReader&, const Text&, const DeleteIo&) { return ActResult::NoTrash; }, false, {},
       "2 files were left in place: no trash on their drive."},
      {"one not permitted, one changed",
       [](FileReader& f, const Text& p, const DeleteIo& io) {
         return p.find(T("copy2")) != Text::npos ? ActResult::NotPermitted : io.act(f, p);
       },
       true, {},
       "2 files were left in place: they could not be moved or no longer held their kept copy's contents (1); "
       "the trash may not be written (1)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree({{"k/keep", "same bytes"}, {"d/copy", "same bytes"}, {"d/copy2", "same bytes"}, {"data/", ""}});
    const testing::ScopedTrashHome home(tree.Root() / "data");
    App app(SearchFlavour::Windows);
    app.host.AppendRow(GadgetSearchList, tree.PathOf("k"));
    app.host.AppendRow(GadgetSearchList, tree.PathOf("d"));
    app.Click(GadgetStart);
    ASSERT_TRUE(app.FinishSearch());
    ASSERT_EQ(RowPaths(app, tree).front(), "k/keep");
    app.Click(GadgetSelectAllButOne);
    if (c.changeOne) Write(tree, "d/copy", "Same bytes");
    HostFiles files = HostFiles::Platform();
    if (c.act) files.trashing.act = [act = c.act, platform = files.trashing](FileReader& f, const Text& p) {
      return act(f, p, platform);
    };
    app.program->SetHostFiles(files);

    app.host.QueueAnswer(kAnswerNo);
    TrashAndWait(app);
    ASSERT_EQ(app.Boxes().size(), 1u);
    EXPECT_EQ(app.Boxes()[0].title, T("Move to trash"));
    EXPECT_EQ(app.Boxes()[0].text, T("Move 2 checked files (") + FormatSizeText(20) + T(") to the trash?"));
    EXPECT_EQ(FilesLeft(tree).size(), 3u);

    app.host.QueueAnswer(kAnswerYes);
    app.host.QueueAnswer(kAnswerOk);
    TrashAndWait(app);
    EXPECT_EQ(app.Boxes().size(), std::string(c.box).empty() ? 2u : 3u);
    if (app.Boxes().size() == 3u) {
      EXPECT_EQ(app.Boxes()[2].kind, BoxKind::Information);
      EXPECT_EQ(app.Boxes()[2].text, T(c.box));
    }
    // What went is in the trash, with where it came from; what stayed keeps
    // its checked row.
    if (home.Trash().empty()) std::cout << "the trash cannot be looked into here\n";
    for (const char* name : {"copy", "copy2"}) {
      const bool trashed = std::count(c.trashed.begin(), c.trashed.end(), name) > 0;
      EXPECT_EQ(fs::exists(tree.Root() / "d" / name), !trashed) << name;
      const int row = RowOf(app, tree, std::string("d/") + name);
      EXPECT_EQ(row < 0, trashed) << name;
      if (row >= 0) {
        EXPECT_TRUE(app.host.RowState(GadgetResults, row) & kRowChecked) << name;
      }
      if (home.Trash().empty()) continue;
      const fs::path in = home.Trash() / "files" / name;
      EXPECT_EQ(fs::exists(in), trashed) << name;
      if (!trashed) continue;
      EXPECT_EQ(FileContents(in), "same bytes");
      const std::string info = FileContents(home.Trash() / "info" / (std::string(name) + ".trashinfo"));
      EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
      EXPECT_NE(info.find("/d/" + std::string(name) + "\n"), std::string::npos) << info;
      EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
    }
  }
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// Chooses a row menu entry on the first row (its answers queued) and waits.
void MenuAndWait(App& app, int entry) {
  app.host.QueueMenuChoice(entry);
  app.program->OnRowAction(GadgetResults, RowAction::Menu, 0);
  ASSERT_TRUE(app.FinishSearch());
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

// Replace with links: a question with the count and size at stake (No
// changes nothing), then each checked copy's name holds the kept file, its
// row leaves the list, and one box says what was left as it was and why.
TEST(Links, AskWithWhatIsAtStakeLinkCopiesAndSayWhatWasLeft) {
  struct Case {
    const char* what;
    std::function<ActResult(FileReader&, const FileReader&, const Text&, const DeleteIo&)> act;  // empty: the platform's
    bool changeOne;
    bool checkEveryCopyOfB;
    std::vector<std::string> linked;
    const char* box;  // "" for no box
  } cases[] = {
      {"every copy linked", {}, false, false, {"copy", "copy2"}, ""},
      {"one changed since the search", {}, true, false, {"copy2"},
       "1 files were left as they were: they or their kept copy changed or moved since they were compared."},
      {"no link can be made",
       [](FileReader&, const FileReader&, const Text&, const DeleteIo&) { return ActResult::Refused; }, false, false,
       {}, "2 files were left as they were: no link to the kept copy can be made there."},
      {"a group checked entirely is left whole", {}, false, true, {"copy", "copy2"},
       "2 files were left as they were: every copy of their group was checked, so no copy is kept."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree({{"k/keep", "same bytes"}, {"d/copy", "same bytes"}, {"d/copy2", "same bytes"},
                   {"k/b1", "other group"}, {"d/b2", "other group"}});
    App app(SearchFlavour::Windows);
    app.host.AppendRow(GadgetSearchList, tree.PathOf("k"));
    app.host.AppendRow(GadgetSearchList, tree.PathOf("d"));
    app.Click(GadgetStart);
    ASSERT_TRUE(app.FinishSearch());
    ASSERT_EQ(app.host.RowCount(GadgetResults), 5);
    app.Click(GadgetSelectAllButOne);
    const int b1 = RowOf(app, tree, "k/b1");
    const int b2 = RowOf(app, tree, "d/b2");
    if (c.checkEveryCopyOfB) {
      app.host.SetRowState(GadgetResults, b1, kRowChecked);
    } else {
      app.host.SetRowState(GadgetResults, b1, 0);
      app.host.SetRowState(GadgetResults, b2, 0);
    }
    if (c.changeOne) Write(tree, "d/copy", "Same bytes");
    HostFiles files = HostFiles::Platform();
    if (c.act)
      files.linking.actWithKept = [act = c.act, platform = files.linking](FileReader& f, const FileReader& k,
                                                                          const Text& p) {
        return act(f, k, p, platform);
      };
    app.program->SetHostFiles(files);
    const std::int64_t stake = c.checkEveryCopyOfB ? 42 : 20;
    const std::string count = c.checkEveryCopyOfB ? "4" : "2";

    app.host.QueueAnswer(kAnswerNo);
    MenuAndWait(app, Program::MenuLink);
    ASSERT_EQ(app.Boxes().size(), 1u);
    EXPECT_EQ(app.Boxes()[0].title, T("Replace with links"));
    EXPECT_EQ(app.Boxes()[0].text,
              T("Replace " + count + " checked files (") + FormatSizeText(stake) + T(") with links to their kept copy?"));
    EXPECT_FALSE(SameFile(tree.Root() / "d/copy2", tree.Root() / "k/keep"));

    app.host.QueueAnswer(kAnswerYes);
    app.host.QueueAnswer(kAnswerOk);
    MenuAndWait(app, Program::MenuLink);
    // No question about every copy: such a group is left whole and counted.
    ASSERT_EQ(app.Boxes().size(), std::string(c.box).empty() ? 2u : 3u);
    if (app.Boxes().size() == 3u) {
      EXPECT_EQ(app.Boxes()[2].kind, BoxKind::Information);
      EXPECT_EQ(app.Boxes()[2].text, T(c.box));
    }
    for (const char* name : {"copy", "copy2"}) {
      const bool linked = std::count(c.linked.begin(), c.linked.end(), name) > 0 && !(c.changeOne && name == std::string("copy"));
      const fs::path path = tree.Root() / "d" / name;
      EXPECT_EQ(SameFile(path, tree.Root() / "k/keep"), linked) << name;
      EXPECT_EQ(Contents(path), c.changeOne && name == std::string("copy") ? "Same bytes" : "same bytes") << name;
      const int row = RowOf(app, tree, std::string("d/") + name);
      EXPECT_EQ(row < 0, linked) << name;
      if (row >= 0) {
        EXPECT_TRUE(app.host.RowState(GadgetResults, row) & kRowChecked) << name;
      }
    }
    // The other group: untouched, its rows there.
    EXPECT_FALSE(SameFile(tree.Root() / "k/b1", tree.Root() / "d/b2"));
    EXPECT_GE(RowOf(app, tree, "k/b1"), 0);
    EXPECT_GE(RowOf(app, tree, "d/b2"), 0);
    EXPECT_EQ(Contents(tree.Root() / "k/keep"), "same bytes");
    EXPECT_TRUE(NoHiddenNames(tree));
  }
}

// The Delete safety table once more for links and shared storage: between
// the comparison and the act another user changes the tree (beforeAct).
// The checked name then holds the compared contents, or its own file as it
// was; nothing outside what was compared changes.
// Appends text to a file; false where the file may not be written.
bool Append(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << text;
  out.close();
  return !out.fail();
}

TEST(Links, ASwapBetweenTheComparisonAndTheActLinksNothingElse) {
  const std::string same = "the group's contents";
  const std::string secret = "someone else's file";
  struct Case {
    const char* what;
    std::function<bool(const TempTree&)> swap;  // false: not possible here
    const char* linkedTo;                       // the file d/copy is after, "" for its own
    std::vector<std::pair<std::string, std::string>> after;
    const char* checkedAt = "d/copy";  // where the checked file is after
  } cases[] = {
      {"nothing changed", [](const TempTree&) { return true; }, "k/keep", {{"d/copy", same}, {"out/copy", secret}}},
      {"the checked file changed",
       [](const TempTree& t) {
         return Append(t.Root() / "d/copy", "!");  // Windows: held, so nobody may
       },
       "", {{"d/copy", same + "!"}, {"k/keep", same}}},
      {"the checked file replaced by another file",
       [&](const TempTree& t) {
         std::ofstream(t.Root() / "d/other", std::ios::binary) << "an other file";
         std::error_code ec;
         fs::rename(t.Root() / "d/other", t.Root() / "d/copy", ec);
         return !ec;
       },
       "", {{"d/copy", "an other file"}, {"k/keep", same}}},
      {"the kept copy changed",
       [](const TempTree& t) {
         return Append(t.Root() / "k/keep", "!");
       },
       "", {{"d/copy", same}, {"k/keep", same + "!"}}},
      {"the kept copy gone",
       [](const TempTree& t) {
         std::error_code ec;
         fs::rename(t.Root() / "k/keep", t.Root() / "k/elsewhere", ec);
         return !ec;
       },
       "", {{"d/copy", same}, {"k/elsewhere", same}}},
      {"the checked file's folder swapped for a link to another folder",
       [](const TempTree& t) {
         std::error_code ec;
         fs::rename(t.Root() / "d", t.Root() / "d.moved", ec);
         fs::create_directory_symlink(t.Root() / "out", t.Root() / "d", ec);
         return !ec;
       },
       // The folder walked and held is the one acted in, wherever it went.
       "k/keep", {{"out/copy", secret}, {"k/keep", same}, {"d.moved/copy", same}}, "d.moved/copy"},
      {"the kept copy's folder swapped for a link to a folder with a like file",
       [&](const TempTree& t) {
         std::error_code ec;
         fs::create_directory(t.Root() / "out2", ec);
         std::ofstream(t.Root() / "out2/keep", std::ios::binary) << same;
         fs::rename(t.Root() / "k", t.Root() / "k.moved", ec);
         fs::create_directory_symlink(t.Root() / "out2", t.Root() / "k", ec);
         return !ec;
       },
       // The kept file is the one held and compared, wherever its folder went.
       "k.moved/keep", {{"d/copy", same}, {"out2/keep", same}, {"k.moved/keep", same}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree({{"k/keep", same}, {"d/copy", same}, {"out/copy", secret}});
    App app(SearchFlavour::Windows);
    app.host.AppendRow(GadgetSearchList, tree.PathOf("k"));
    app.host.AppendRow(GadgetSearchList, tree.PathOf("d"));
    app.Click(GadgetStart);
    ASSERT_TRUE(app.FinishSearch());
    ASSERT_EQ(RowPaths(app, tree), (std::vector<std::string>{"k/keep", "d/copy"}));
    app.host.ClearRows(GadgetSearchList);
    app.host.AppendRow(GadgetSearchList, tree.PathOf("out"));
    bool swapped = true;
    int acts = 0;
    HostFiles files = HostFiles::Platform();
    files.linking.beforeAct = [&](const Text&) {
      ++acts;
      swapped = c.swap(tree);
    };
    app.program->SetHostFiles(files);
    app.Click(GadgetSelectAllButOne);
    app.host.QueueAnswer(kAnswerYes);
    app.host.QueueAnswer(kAnswerOk);
    MenuAndWait(app, Program::MenuLink);
    EXPECT_EQ(acts, 1);
    if (!swapped) {
      std::cout << "skipped here: " << c.what << "\n";
      continue;
    }
    const bool linked = *c.linkedTo != '\0';
    if (linked) {
      EXPECT_TRUE(SameFile(tree.Root() / c.checkedAt, tree.Root() / c.linkedTo));
    } else {
      EXPECT_FALSE(SameFile(tree.Root() / c.checkedAt, tree.Root() / "k/keep"));
    }
    // The acted row leaves; the kept copy's row stays while its path opens.
    EXPECT_EQ(app.host.RowCount(GadgetResults), (linked ? 0 : 1) + (fs::exists(tree.Root() / "k/keep") ? 1 : 0));
    EXPECT_EQ(app.Boxes().size(), linked ? 1u : 2u);
    for (const auto& [name, contents] : c.after) {
      EXPECT_TRUE(fs::exists(tree.Root() / name)) << name;
      EXPECT_EQ(Contents(tree.Root() / name), contents) << name;
    }
    EXPECT_FALSE(SameFile(tree.Root() / "out/copy", tree.Root() / "k/keep"));
    EXPECT_TRUE(NoHiddenNames(tree));
  }
}

// Shared storage: the POSIX programs' menu has it, the Windows program's not;
// where the file system shares nothing (the test's own, unless it is btrfs or
// XFS), the files stay and the box says why.
TEST(SharedStorage, OnlyThePosixMenuHasItAndARefusalLeavesTheFiles) {
  {
    App app(SearchFlavour::Windows);
    EXPECT_EQ(app.program->RowMenuEntries().size(), std::size_t{Program::MenuShare});
  }
  TempTree tree({{"k/keep", "same bytes"}, {"d/copy", "same bytes"}});
  App app(SearchFlavour::Mac);
  EXPECT_EQ(app.program->RowMenuEntries().back(), T("Share storage with the kept copy"));
  app.host.AppendRow(GadgetSearchList, tree.PathOf("k"));
  app.host.AppendRow(GadgetSearchList, tree.PathOf("d"));
  app.Click(GadgetStart);
  ASSERT_TRUE(app.FinishSearch());
  app.Click(GadgetSelectAllButOne);
  HostFiles files = HostFiles::Platform();
  files.sharing.actWithKept = [](FileReader&, const FileReader&, const Text&) { return ActResult::Refused; };
  app.program->SetHostFiles(files);
  app.host.QueueAnswer(kAnswerYes);
  app.host.QueueAnswer(kAnswerOk);
  MenuAndWait(app, Program::MenuShare);
  ASSERT_EQ(app.Boxes().size(), 2u);
  EXPECT_EQ(app.Boxes()[0].title, T("Share storage"));
  EXPECT_EQ(app.Boxes()[0].text,
            T("Let 1 checked files (") + FormatSizeText(10) + T(") share the storage of their kept copy?"));
  EXPECT_EQ(app.Boxes()[1].text, T("1 files were left as they were: their file system does not share storage between files."));
  EXPECT_EQ(app.host.RowCount(GadgetResults), 2);
  EXPECT_EQ(Contents(tree.Root() / "d/copy"), "same bytes");
}

}  // namespace
}  // namespace vantrel
