// The commands a person gives on one row of the result list: open its file,
// show its folder, copy its path, check or uncheck the duplicates in its
// folder, and the keep rules; and the context menu that offers them.
//
// The time rules read every row's modification time when they run. A long
// list (network folders answer slowly) is read on the worker as a job, with
// the bar, Pause and Stop as for a Delete; the marks change only in the job's
// last window step, and not at all when it was stopped.

#include <unordered_map>

#include "engine/file_system.hpp"
#include "ui/program.hpp"
#include "ui/row_menu.hpp"
#include "ui/row_paths.hpp"

namespace vantrel {

Text Program::RowPath(int row) { return ShownPath(host_.RowText(GadgetResults, row, 1), flavour_); }

namespace {

// The box text: the message, then the path on a line of its own.
Text WithPath(const Text& message, const Text& path) {
  Text text = message;
  text.push_back(static_cast<Char>('\n'));
  text += path;
  return text;
}

}  // namespace

void Program::OpenRow(int row) {
  if (row < 0 || row >= host_.RowCount(GadgetResults)) return;
  const Text path = RowPath(row);
  if (!host_.OpenFile(path)) host_.Ask(BoxKind::Error, texts_.TextErrorTitle, WithPath(texts_.TextOpenFailed, path));
}

void Program::RevealRow(int row) {
  if (row < 0 || row >= host_.RowCount(GadgetResults)) return;
  const Text path = RowPath(row);
  if (!host_.RevealFile(path))
    host_.Ask(BoxKind::Error, texts_.TextErrorTitle, WithPath(texts_.TextRevealFailed, path));
}

void Program::CopyRowPath(int row) {
  if (row < 0 || row >= host_.RowCount(GadgetResults)) return;
  host_.CopyToClipboard(RowPath(row));
}

void Program::CheckByFolder(int row, bool orBelow) { MarkByFolder(row, orBelow, true); }

void Program::UncheckByFolder(int row, bool orBelow) { MarkByFolder(row, orBelow, false); }

std::vector<bool> Program::RowsInFolderOf(int row, bool orBelow) {
  const int rows = host_.RowCount(GadgetResults);
  // Rows may name one folder by different paths (a search folder reached
  // through a link or written with "..", another case or a short name on
  // Windows): each row's folder is taken as the file system reaches it, so
  // "uncheck everything in here" misses no file that lies here. A folder that
  // cannot be reached any more is taken as its rows spell it.
  std::unordered_map<Text, FolderKey> keys;
  auto keyOf = [&](int r) -> const FolderKey& {
    const Text path = ShownPath(host_.RowText(GadgetResults, r, 1), flavour_);
    const Text spelled = FolderTextOf(path, flavour_);
    auto it = keys.find(spelled);
    if (it != keys.end()) return it->second;
    Text real = spelled.empty() || !files_.realFolder ? Text() : files_.realFolder(spelled);
    // The host writes the folder with its own separator, which every
    // flavour's comparison takes as '/'.
    for (Char& c : real)
      if (c == PathSeparator()) c = static_cast<Char>('/');
    return keys.emplace(spelled, real.empty() ? FolderOfFile(path, flavour_) : FolderKeyOf(real, flavour_))
        .first->second;
  };
  const FolderKey folder = keyOf(row);
  std::vector<bool> inFolder(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) inFolder[static_cast<std::size_t>(r)] = FolderWithin(keyOf(r), folder, orBelow);
  return inFolder;
}

void Program::MarkByFolder(int row, bool orBelow, bool check) {
  // A running Delete works on the rows' marks as they were when it began.
  const int rows = host_.RowCount(GadgetResults);
  if (search_.RunningJob() || row < 0 || row >= rows) return;
  const std::vector<bool> inFolder = RowsInFolderOf(row, orBelow);
  if (!check) {
    for (int r = 0; r < rows; ++r) {
      if (!inFolder[static_cast<std::size_t>(r)]) continue;
      const int state = host_.RowState(GadgetResults, r);
      if (state & kRowChecked) host_.SetRowState(GadgetResults, r, state & ~kRowChecked);
    }
    return;
  }
  // Never the last copy: a group whose every unchecked file lies in the
  // folder keeps its first such file (in the group's order) unchecked. A
  // group is the rows with one group text, as Delete takes them.
  struct Group {
    int keep = -1;          // the first unchecked row in the folder
    bool keptElsewhere = false;  // an unchecked row outside the folder
  };
  std::unordered_map<Text, Group> groups;
  for (int r = 0; r < rows; ++r) {
    if (host_.RowState(GadgetResults, r) & kRowChecked) continue;
    Group& g = groups[host_.RowText(GadgetResults, r, 0)];
    if (!inFolder[static_cast<std::size_t>(r)])
      g.keptElsewhere = true;
    else if (g.keep < 0)
      g.keep = r;
  }
  for (int r = 0; r < rows; ++r) {
    if (!inFolder[static_cast<std::size_t>(r)]) continue;
    const int state = host_.RowState(GadgetResults, r);
    if (state & kRowChecked) continue;
    const Group& g = groups[host_.RowText(GadgetResults, r, 0)];
    if (!g.keptElsewhere && g.keep == r) continue;
    host_.SetRowState(GadgetResults, r, state | kRowChecked);
  }
}

void Program::KeepInFolder(int row, bool orBelow) {
  // A running job works on the rows' marks as they were when it began.
  const int rows = host_.RowCount(GadgetResults);
  if (search_.RunningJob() || row < 0 || row >= rows) return;
  std::vector<Text> groups;
  groups.reserve(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) groups.push_back(host_.RowText(GadgetResults, r, 0));
  ApplyKeepMarks(KeepInFolderMarks(groups, RowsInFolderOf(row, orBelow)));
}

void Program::ApplyKeepMarks(const std::vector<KeepMark>& marks) {
  for (std::size_t r = 0; r < marks.size(); ++r) {
    if (marks[r] == KeepMark::Leave) continue;
    const int row = static_cast<int>(r);
    const int state = host_.RowState(GadgetResults, row);
    const int wanted = marks[r] == KeepMark::Check ? (state | kRowChecked) : (state & ~kRowChecked);
    if (wanted != state) host_.SetRowState(GadgetResults, row, wanted);
  }
}

void Program::KeepByTime(bool newest) {
  // One long command at a time, as for Delete: a stopped job takes its last
  // steps first, and nothing starts while a search or a job holds the worker.
  search_.FinishStoppedJob();
  if (search_.IsAlive()) return;
  const int rows = host_.RowCount(GadgetResults);
  if (rows == 0) return;
  auto read = std::make_shared<TimeRead>();
  read->newest = newest;
  read->groups.reserve(static_cast<std::size_t>(rows));
  read->paths.reserve(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    read->groups.push_back(host_.RowText(GadgetResults, r, 0));
    read->paths.push_back(host_.RowText(GadgetResults, r, 1));
  }
  std::function<std::optional<std::int64_t>(const Text&)> timeOf =
      files_.modifiedTime ? files_.modifiedTime : FileModifiedTimeOf;
  auto readAll = [read, timeOf](const std::function<bool()>& keepGoing, const std::function<void(int)>& progress) {
    const std::size_t count = read->paths.size();
    read->times.reserve(count);
    int shown = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (keepGoing && !keepGoing()) return;
      read->times.push_back(timeOf(read->paths[i]));
      const int value = static_cast<int>((i + 1) * 100 / count);
      if (progress && value > shown) {
        shown = value;
        progress(value);
      }
    }
    read->complete = true;
  };
  if (rows <= kTimesOnWindowThread) {
    readAll({}, {});
    ApplyKeepMarks(KeepByTimeMarks(read->groups, read->times, read->newest));
    return;
  }
  ShowBusy(true);
  Program* self = this;
  const bool started = search_.StartJob([read, readAll, self](SearchRun& run) {
    readAll([&run] { return run.gate.Checkpoint(); },
            [&run](int value) { run.Post([value](SearchWindow& w) { w.SetProgress(value); }); });
    run.PostLast([self, read](SearchWindow&) { self->FinishKeepByTime(*read); });
  });
  if (!started) {
    // No thread: the times are read here, the window waiting for them.
    readAll({}, [this](int value) { SetProgress(value); });
    FinishKeepByTime(*read);
  }
}

void Program::FinishKeepByTime(const TimeRead& read) {
  // The panel was disabled while the times were read, so the rows are those
  // that were read; a list that changed all the same is left as it is.
  bool same = read.complete && host_.RowCount(GadgetResults) == static_cast<int>(read.paths.size());
  for (std::size_t r = 0; same && r < read.paths.size(); ++r)
    same = host_.RowText(GadgetResults, static_cast<int>(r), 0) == read.groups[r] &&
           host_.RowText(GadgetResults, static_cast<int>(r), 1) == read.paths[r];
  if (same) ApplyKeepMarks(KeepByTimeMarks(read.groups, read.times, read.newest));
  SetProgress(0);
  SetPanelEnabled(true);
}

Stake Program::CheckedStake() {
  std::vector<Text> paths;
  const int rows = host_.RowCount(GadgetResults);
  for (int r = 0; r < rows; ++r)
    if (host_.RowState(GadgetResults, r) & kRowChecked) paths.push_back(host_.RowText(GadgetResults, r, 1));
  return StakeOf(paths, files_.sizeOf ? files_.sizeOf : std::function<std::int64_t(const Text&)>(FileSizeOf));
}

std::vector<Text> Program::RowMenuEntries() const { return RowMenuTexts(texts_, flavour_); }

void Program::RowMenu(int row) {
  if (row < 0 || row >= host_.RowCount(GadgetResults)) return;
  const Text path = host_.RowText(GadgetResults, row, 1);
  const int choice = host_.ChooseFromMenu(GadgetResults, row, RowMenuEntries());
  // The menu ran its own loop: a Delete that ended meanwhile may have taken
  // the row, and the entry then acts on nothing.
  if (ended_ || row >= host_.RowCount(GadgetResults) || host_.RowText(GadgetResults, row, 1) != path) return;
  const auto items = RowMenuItems(flavour_);
  if (choice < 0 || choice >= static_cast<int>(items.size()) || !items[static_cast<std::size_t>(choice)].run) return;
  items[static_cast<std::size_t>(choice)].run(*this, row);
}

}  // namespace vantrel
