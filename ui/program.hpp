#pragma once
// The program: start-up, the dispatch of every window event to its command,
// and the end. It is the same for the three programs; SearchFlavour says which
// window (the sizable Windows one or the fixed Mac one) and which texts.
// Everything here runs on the window's thread; the search's worker reaches the
// window only through PostToWindow.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/delete_job.hpp"
#include "engine/search_control.hpp"
#include "ui/checked_stake.hpp"
#include "ui/gadgets.hpp"
#include "ui/keep_rules.hpp"
#include "ui/layout.hpp"
#include "ui/ui_texts.hpp"
#include "ui/window_host.hpp"

namespace vantrel {

// The host's file operations the commands use; tests may replace them.
struct HostFiles {
  std::function<Text(const Text&)> shortPath;
  // The folder a folder's path reaches, links followed (RealFolderOf).
  std::function<Text(const Text&)> realFolder;
  // How Delete opens, compares and acts on files (tests watch or refuse steps).
  DeleteIo deleting;
  // The same, moving the files to the trash (TrashIo).
  DeleteIo trashing;
  // A file's modification time (FileModifiedTimeOf); called on the worker
  // for long lists.
  std::function<std::optional<std::int64_t>(const Text&)> modifiedTime;
  // A file's size from its directory entry (FileSizeOf).
  std::function<std::int64_t(const Text&)> sizeOf;
  // The same as deleting, replacing the files by links to their kept copy
  // (LinkIo), and letting them share its storage (ShareIo).
  DeleteIo linking;
  DeleteIo sharing;
  static HostFiles Platform();
};

class Program final : public SearchWindow, public WindowEvents {
 public:
  Program(WindowHost& host, SearchFlavour flavour);
  ~Program() override;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Runs the start-up sequence up to the event loop: texts, window, controls,
  // size limits. False when the window could not be opened (the program has
  // then ended, as the end sequence says).
  bool StartUp();
  // Start-up, then the event loop; returns the exit code, 0.
  int Run();

  // WindowEvents: what the window layer reports.
  void OnControlEvent(int gadget) override;
  void OnSizeEvent() override;
  void OnDpiChange() override;
  void OnCloseRequest() override;
  void OnRowAction(int gadget, RowAction action, int row) override;
  void OnDrop(const std::vector<Text>& paths) override;

  // SearchWindow: what the search shows, on the window's thread.
  void PostToWindow(std::function<void()> task) override;
  void SetProgress(int value) override;
  void InsertResultRows(const ResultRowList& cells) override;
  void SetPanelEnabled(bool enabled) override;
  void SelectPanelTab(int tab) override;
  void ShowNoDuplicates() override;
  void SearchStateChanged() override;

  // The commands, by name (the dispatch table calls them).
  void Browse();
  void Add();
  void Remove();
  void SizeLimitToggle();
  void MinimumFollows();
  void FileTypesToggle();
  void AlwaysOnTop();
  void Start();
  void Pause();
  void Stop();
  void SelectAll();
  void SelectAllButOne();
  void ReverseSelection();
  void ClearList();
  void DeleteSelectedFiles();
  // Moves the checked files to the trash after a question stating what is
  // at stake; each goes as Delete's files go (compared with the copy its
  // group keeps, through its own opening), and a file that cannot go to a
  // trash stays where it was, which one box says at the end.
  void MoveCheckedToTrash();
  // Replaces each checked file by a link to the copy its group keeps, or
  // (sharing) lets it share that copy's storage, after a question stating
  // what is at stake; each file is compared as Delete compares it, a group
  // checked entirely is left whole, the rows of files acted on leave the
  // list, and one box at the end says what was left as it was.
  void ShareWithKeptCopy(bool sharing);
  // The space bar on a row of the result list: the row's check mark flips,
  // and when the row is highlighted every highlighted row takes its new mark.
  void ToggleRowCheck(int row);
  // The row commands of the result list (the context menu's entries).
  void OpenRow(int row);
  void RevealRow(int row);
  void CopyRowPath(int row);
  // Checks every duplicate whose file lies in row's folder (orBelow: or in a
  // folder below it), never the last unchecked file of a group; or unchecks
  // every row whose file lies there.
  void CheckByFolder(int row, bool orBelow);
  void UncheckByFolder(int row, bool orBelow);
  // The keep rules (KeepInFolderMarks): in every group with a file in row's
  // folder (orBelow: or below it, folders taken as CheckByFolder takes them),
  // unchecks the rows there and checks the group's other rows.
  void KeepInFolder(int row, bool orBelow);
  // The keep rules (KeepByTimeMarks): keeps the newest (else the oldest) file
  // of every group by the modification times read now, and checks the others.
  // A long list is read on the worker with the bar, like a Delete.
  void KeepByTime(bool newest);
  // Shows the result list's context menu for row and runs the chosen entry.
  void RowMenu(int row);
  // The context menu's entries, in order (the table in row_menu.cpp).
  enum MenuEntry : int {
    MenuOpen,
    MenuReveal,
    MenuCopyPath,
    MenuSeparator,
    MenuCheckFolder,
    MenuUncheckFolder,
    MenuCheckTree,
    MenuUncheckTree,
    MenuKeepSeparator,
    MenuKeepFolder,
    MenuKeepTree,
    MenuKeepNewest,
    MenuKeepOldest,
    MenuActSeparator,
    MenuTrash,
    MenuLink,
    // Only in the POSIX programs' menu, and last so that the entries before
    // it keep their numbers in both (RowMenuItems).
    MenuShare,
    MenuEntryCount,
  };
  // The entries' texts in order; "" is a separator.
  std::vector<Text> RowMenuEntries() const;
  // The files the checked rows name (a row counts by its check mark,
  // highlighted or not, as for Delete), counted and sized for a question.
  Stake CheckedStake();
  // Lists of more rows than this have their times read on the worker.
  static constexpr int kTimesOnWindowThread = 64;
  // Adds a folder to the search list as Add does with the directory input's
  // text: the validity test (with its error box) and the duplicate test.
  enum class AddOutcome { Added, Duplicate, Invalid };
  AddOutcome AddToSearchList(const Text& folder);
  // The Mac programs' delete question: 6 for Yes, 7 for No.
  int ConfirmDeleteFiles();

  // Lays the controls out for a client area of width x height (the sizable
  // window), at the DPI they were placed for.
  void Relayout(int width, int height);

  const UiTexts& Texts() const { return texts_; }
  const Text& CurrentFolder() const { return currentFolder_; }
  SearchControl& Search() { return search_; }
  SearchFlavour Flavour() const { return flavour_; }
  // The measuring rule of the layout: the width of a text, and its height.
  int TextWidthOf(const Text& text);
  int TextHeightOf(const Text& text);
  // Replaces the host's file operations (tests).
  void SetHostFiles(HostFiles files) { files_ = std::move(files); }
  // Whether the program has run its end sequence.
  bool Ended() const { return ended_; }

 private:
  bool IsMac() const { return flavour_ == SearchFlavour::Mac; }
  bool IsValidDirectory(const Text& text);
  bool SameDirectory(const Text& input, const Text& row);
  SearchOptions ReadOptions();
  std::int64_t SpinValue(int gadget);
  // The path of a result row (column 1) as the user knows it.
  Text RowPath(int row);
  // The search-list folder a result row's file was found under: the longest
  // folder of the search that gave the rows that begins its path (the row's
  // own folder for a row no search gave).
  Text RowRoot(const Text& path) const;
  void MarkByFolder(int row, bool orBelow, bool check);
  // For every row, whether its file lies in row's folder (orBelow: or below).
  std::vector<bool> RowsInFolderOf(int row, bool orBelow);
  // Sets the rows' check marks as the rule says, keeping their highlights.
  void ApplyKeepMarks(const std::vector<KeepMark>& marks);
  // The time rule's window step: the rows as they were read (groups, paths)
  // with their times; applied only when the list still holds those rows.
  struct TimeRead {
    std::vector<Text> groups, paths;
    std::vector<std::optional<std::int64_t>> times;
    bool newest = true;
    bool complete = false;  // every time was read: not stopped
  };
  void FinishKeepByTime(const TimeRead& read);
  int PauseGadget() const { return IsMac() ? GadgetMacPause : GadgetPause; }
  void ShowPauseState();
  // Gives the window its smallest and largest sizes at the DPI it is laid out for.
  void SetSizeLimitsForDpi();
  void EndSequence();
  // Shows the bar busy (no value yet) or back to its values.
  void ShowBusy(bool busy);
  // The Delete's last window step: the rows of files that are gone go, the
  // bar goes back to 0 and the panel is enabled.
  // What an act on the checked files does to them, for its last window step.
  enum class ActKind { Delete, Trash, Link, Share };
  void FinishDelete(const DeleteOutcome& outcome, ActKind kind);
  // The checked rows as an act's request: every row's path and folder, the
  // checked ones and the copy each one's group keeps; wholeGroups counts the
  // groups checked entirely. nullptr when nothing is checked, or a search or
  // an act holds the worker.
  std::shared_ptr<DeleteRequest> CheckedRequest(std::size_t& wholeGroups);
  // Asks a question box with the window disabled meanwhile, and brings the
  // window back to the front (the sizable window) after it.
  int AskOverWindow(const Text& title, const Text& text);
  // Asks question when groups were checked entirely; No takes their files
  // out of the request.
  void AskAboutEveryCopy(DeleteRequest& request, std::size_t wholeGroups, const Text& title, const Text& question);
  // Runs the act of io on the request's files on the worker (here when no
  // thread can be made); every act but Delete names in a box at the end what
  // was left.
  void RunOnChecked(std::shared_ptr<DeleteRequest> request, const DeleteIo& io, ActKind kind);

  WindowHost& host_;
  SearchFlavour flavour_;
  UiTexts texts_;
  Text currentFolder_;
  HostFiles files_;
  // The search list as the search that gave the rows began: the folders the
  // rows' files are reached from when they are acted on, whatever the list
  // holds by then.
  std::vector<Text> resultRoots_;
  ListingSlots slots_;  // for the validity test; a running walk has its own
  // Lives as long as the program: queued tasks that outlive it do nothing.
  // Declared before search_, so the worker may read it until it has ended.
  const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  SearchControl search_;
  bool relayoutQueued_ = false;
  int dpi_ = kLayoutDpi;  // the DPI the controls are placed for
  bool ended_ = false;
  bool busy_ = false;  // the bar shows its busy state
};

}  // namespace vantrel
