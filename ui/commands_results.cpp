// The result list's commands: the three marking commands, Clear list and
// Delete selected files.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/file_system.hpp"
#include "ui/checked_stake.hpp"
#include "ui/program.hpp"

namespace vantrel {
namespace {

// The leading decimal number of a group text, 0 when it holds none.
std::int64_t GroupValue(const Text& text) {
  std::int64_t value = 0;
  for (Char c : text) {
    auto u = static_cast<std::uint32_t>(c);
    if (u < '0' || u > '9' || value > (INT64_MAX - 9) / 10) break;
    value = value * 10 + (u - '0');
  }
  return value;
}

}  // namespace

void Program::SelectAll() {
  const int rows = host_.RowCount(GadgetResults);
  for (int row = 0; row < rows; ++row) host_.SetRowState(GadgetResults, row, kRowChecked);
}

void Program::SelectAllButOne() {
  const int rows = host_.RowCount(GadgetResults);
  std::int64_t previous = 0;
  for (int row = 0; row < rows; ++row) {
    std::int64_t value = GroupValue(host_.RowText(GadgetResults, row, 0));
    host_.SetRowState(GadgetResults, row, row > 0 && value == previous ? kRowChecked : 0);
    previous = value;
  }
}

void Program::ReverseSelection() {
  const int rows = host_.RowCount(GadgetResults);
  for (int row = 0; row < rows; ++row) host_.SetRowState(GadgetResults, row, 0);
}

void Program::ToggleRowCheck(int row) {
  // A running Delete works on the rows' marks as they were when it began.
  const int rows = host_.RowCount(GadgetResults);
  if (search_.RunningJob() || row < 0 || row >= rows) return;
  const int state = host_.RowState(GadgetResults, row);
  const int mark = (state & kRowChecked) ? 0 : kRowChecked;
  if (!(state & kRowHighlighted)) {
    host_.SetRowState(GadgetResults, row, (state & ~kRowChecked) | mark);
    return;
  }
  for (int other = 0; other < rows; ++other) {
    const int bits = host_.RowState(GadgetResults, other);
    if (bits & kRowHighlighted) host_.SetRowState(GadgetResults, other, (bits & ~kRowChecked) | mark);
  }
}

void Program::ClearList() {
  // A running Delete removes rows by their numbers when it ends.
  if (search_.RunningJob() || host_.RowCount(GadgetResults) == 0) return;
  if (host_.Ask(BoxKind::Question, texts_.TextClearList, texts_.TextClearListQuestion) == kAnswerYes)
    host_.ClearRows(GadgetResults);
}

int Program::ConfirmDeleteFiles() {
  return host_.Ask(BoxKind::Question, TextFromAscii("Delete files?"),
                   TextFromAscii("Delete selected files from disk?"));
}

int Program::AskOverWindow(const Text& title, const Text& text) {
  host_.SetWindowEnabled(false);
  const int answer = host_.Ask(BoxKind::Question, title, text);
  host_.SetWindowEnabled(true);
  if (!IsMac()) host_.BringToFront();
  return answer;
}

std::shared_ptr<DeleteRequest> Program::CheckedRequest(std::size_t& wholeGroups) {
  // One long command at a time: a search or an act holds the worker (and
  // keeps the panel with the result list's commands disabled).
  search_.FinishStoppedJob();
  if (search_.IsAlive()) return nullptr;
  // A row counts as checked by its check mark, highlighted or not.
  const int rows = host_.RowCount(GadgetResults);
  auto request = std::make_shared<DeleteRequest>();
  for (int row = 0; row < rows; ++row)
    if (host_.RowState(GadgetResults, row) & kRowChecked) request->deletionList.push_back(row);
  if (request->deletionList.empty()) return nullptr;
  // The first unchecked row of each group is the copy the user keeps. The
  // rows cannot change while the job runs (the panel is disabled), so the
  // job works on this copy of them.
  std::unordered_map<Text, int> keptOfGroup;
  request->rowPaths.reserve(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    request->rowPaths.push_back(host_.RowText(GadgetResults, row, 1));
    request->rowRoots.push_back(RowRoot(request->rowPaths.back()));
    if (host_.RowState(GadgetResults, row) & kRowChecked) continue;
    keptOfGroup.emplace(host_.RowText(GadgetResults, row, 0), row);
  }
  std::unordered_set<Text> whole;
  for (int row : request->deletionList) {
    auto kept = keptOfGroup.find(host_.RowText(GadgetResults, row, 0));
    request->keptRow.push_back(kept != keptOfGroup.end() ? kept->second : -1);
    if (kept == keptOfGroup.end()) whole.insert(host_.RowText(GadgetResults, row, 0));
  }
  wholeGroups = whole.size();
  return request;
}

void Program::AskAboutEveryCopy(DeleteRequest& request, std::size_t wholeGroups, const Text& title,
                                const Text& question) {
  // Nothing of a group checked entirely would remain: that is asked on its
  // own. No leaves those groups whole and acts on the other checked files.
  if (wholeGroups == 0) return;
  if (AskOverWindow(title, FillText(question, {TextFromAscii(std::to_string(wholeGroups))})) == kAnswerYes) return;
  std::size_t kept = 0;
  for (std::size_t e = 0; e < request.deletionList.size(); ++e) {
    if (request.keptRow[e] < 0) continue;
    request.deletionList[kept] = request.deletionList[e];
    request.keptRow[kept++] = request.keptRow[e];
  }
  request.deletionList.resize(kept);
  request.keptRow.resize(kept);
}

void Program::DeleteSelectedFiles() {
  std::size_t wholeGroups = 0;
  std::shared_ptr<DeleteRequest> request = CheckedRequest(wholeGroups);
  if (!request) return;

  host_.SetWindowEnabled(false);
  Text title;
  int answer;
  if (IsMac()) {
    title = TextFromAscii("Delete files?");
    answer = ConfirmDeleteFiles();
  } else {
    title = texts_.TextDeleteSelected;
    title.push_back(static_cast<Char>('?'));
    answer = host_.Ask(BoxKind::Question, title, texts_.TextDeleteQuestion);
  }
  host_.SetWindowEnabled(true);
  if (!IsMac()) host_.BringToFront();
  if (answer != kAnswerYes) return;
  AskAboutEveryCopy(*request, wholeGroups, title, texts_.TextEveryCopyQuestion);
  RunOnChecked(request, files_.deleting, ActKind::Delete);
}

void Program::MoveCheckedToTrash() {
  std::size_t wholeGroups = 0;
  std::shared_ptr<DeleteRequest> request = CheckedRequest(wholeGroups);
  if (!request) return;
  if (AskOverWindow(texts_.TextTrashTitle, FillStake(texts_.TextTrashQuestion, CheckedStake())) != kAnswerYes) return;
  AskAboutEveryCopy(*request, wholeGroups, texts_.TextTrashTitle, texts_.TextTrashEveryCopyQuestion);
  RunOnChecked(request, files_.trashing, ActKind::Trash);
}

void Program::ShareWithKeptCopy(bool sharing) {
  std::size_t wholeGroups = 0;
  std::shared_ptr<DeleteRequest> request = CheckedRequest(wholeGroups);
  if (!request) return;
  // A group checked entirely has no copy to share with: the job leaves it
  // whole and counts it, so nothing is asked about it here.
  if (AskOverWindow(sharing ? texts_.TextShareTitle : texts_.TextLinkTitle,
                    FillStake(sharing ? texts_.TextShareQuestion : texts_.TextLinkQuestion, CheckedStake())) != kAnswerYes)
    return;
  RunOnChecked(request, sharing ? files_.sharing : files_.linking, sharing ? ActKind::Share : ActKind::Link);
}

void Program::RunOnChecked(std::shared_ptr<DeleteRequest> request, const DeleteIo& io, ActKind kind) {
  // The files are compared and acted on on the worker; the bar is busy until
  // the job has sized its work and shows the first value.
  ShowBusy(true);
  Program* self = this;
  const bool started = search_.StartJob([request, io, self, kind](SearchRun& run) {
    auto keepGoing = [&run] { return run.gate.Checkpoint(); };
    auto progress = [&run](int value) { run.Post([value](SearchWindow& w) { w.SetProgress(value); }); };
    auto held = [&run, seen = run.gate.TimesHeld()]() mutable {
      const long now = run.gate.TimesHeld();
      const bool was = now != seen;
      seen = now;
      return was;
    };
    auto pauseAsked = [&run] { return run.gate.PauseCount() > 0; };
    auto outcome = std::make_shared<DeleteOutcome>(RunDelete(*request, io, keepGoing, progress, held, pauseAsked));
    run.PostLast([self, outcome, kind](SearchWindow&) { self->FinishDelete(*outcome, kind); });
  });
  if (!started) {
    // No thread: the act runs here, as the user asked, with the window
    // waiting for it.
    FinishDelete(RunDelete(*request, io, {}, [this](int value) { SetProgress(value); }), kind);
  }
}

Text Program::RowRoot(const Text& path) const {
  Text best;
  for (const Text& root : resultRoots_) {
    Text folder = root;
    AddTrailingSeparator(folder);
    if (folder.size() > best.size() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0)
      best = std::move(folder);
  }
  if (!best.empty()) return best;
  const std::size_t last = path.find_last_of(PathSeparator());
  return last == Text::npos ? Text() : path.substr(0, last + 1);
}

void Program::FinishDelete(const DeleteOutcome& outcome, ActKind kind) {
  // Rows of files that cannot be opened any more go, in one call; so do the
  // rows of files that now share their kept copy's file or storage, whose
  // paths still open.
  const bool shares = kind == ActKind::Link || kind == ActKind::Share;
  std::vector<int> gone = outcome.goneRows;
  if (shares) {
    gone.insert(gone.end(), outcome.deletedRows.begin(), outcome.deletedRows.end());
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  }
  host_.RemoveRows(GadgetResults, gone);
  SetProgress(0);
  SetPanelEnabled(true);
  if (kind == ActKind::Delete || outcome.left.empty()) return;
  // One line: how many stayed, and why (each reason with its count when
  // there are several).
  std::map<ActResult, std::size_t> counts;
  for (ActResult why : outcome.left) ++counts[why];
  auto words = [&](ActResult why) -> const Text& {
    switch (why) {
      case ActResult::NoTrash:
        return texts_.TextReasonNoTrash;
      case ActResult::NotPermitted:
        return texts_.TextReasonNotPermitted;
      case ActResult::NoKeptCopy:
        return texts_.TextReasonNoKeptCopy;
      case ActResult::OtherOwner:
        return texts_.TextReasonOtherOwner;
      case ActResult::Refused:
        return kind == ActKind::Share ? texts_.TextReasonNoSharing : texts_.TextReasonNoLink;
      default:
        return shares ? texts_.TextReasonChanged : texts_.TextReasonFailed;
    }
  };
  Text reasons;
  for (const auto& [why, count] : counts) {
    if (!reasons.empty()) reasons += TextFromAscii("; ");
    reasons += words(why);
    if (counts.size() > 1) reasons += TextFromAscii(" (" + std::to_string(count) + ")");
  }
  host_.Ask(BoxKind::Information, texts_.TextInformationTitle,
            FillText(shares ? texts_.TextLeftAsTheyWere : texts_.TextLeftInPlace,
                     {TextFromAscii(std::to_string(outcome.left.size())), reasons}));
}

}  // namespace vantrel
