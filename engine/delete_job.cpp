// Delete on the worker, in list order. A group's checked files are taken in
// batches: the kept copy and the batch are opened from their folders and held,
// compared by ConfirmCopies through those very openings, and each file of the
// batch is acted on through its own opening right after, in turn. A pause
// drops what was decided: the files left are opened and compared again.

#include "engine/delete_job.hpp"

#include <algorithm>
#include <map>
#include <memory>

#include "engine/confirm_copies.hpp"
#include "engine/pass_progress.hpp"

namespace vantrel {
namespace {

// The bar: work done against all work.
class DeleteWork {
 public:
  DeleteWork(std::int64_t total, const std::function<void(int)>& progress)
      : total_(total), bar_([&progress](int value) {
          if (progress) progress(value);
        }) {}
  void Add(std::int64_t work) { SetDone(done_ + work); }
  void SetDone(std::int64_t done) {
    done_ = std::max(done_, done);
    if (total_ > 0) bar_.Offer(static_cast<int>(std::min<std::int64_t>(100, done_ * 100 / total_)));
  }
  std::int64_t Done() const { return done_; }

 private:
  std::int64_t total_;
  std::int64_t done_ = 0;
  ProgressBar bar_;
};

// A batch of one group: the kept copy and checked files, held open from the
// comparison to their acts.
struct Batch {
  int keptRow = -1;
  FileReader kept;
  std::vector<std::size_t> entries;  // of the deletion list, ascending
  std::vector<std::unique_ptr<FileReader>> checked;
  std::vector<bool> mayGo;
  void Drop() {
    kept.Close();
    entries.clear();
    checked.clear();
    mayGo.clear();
  }
  // The place of entry e in the batch, or -1.
  int Find(std::size_t e) const {
    auto it = std::find(entries.begin(), entries.end(), e);
    return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
  }
};

}  // namespace

DeleteIo DeleteIo::Platform() {
  DeleteIo io;
  io.open = [](FileReader& reader, const Text& root, const Text& path, bool forActing) {
    return reader.OpenBeneath(root, path, forActing);
  };
  io.act = [](FileReader& reader, const Text&) { return reader.DeleteNamed() ? ActResult::Done : ActResult::Failed; };
  io.canOpen = CanOpenFile;
  io.sizeOf = FileSizeOf;
  return io;
}

DeleteIo TrashIo() {
  DeleteIo io = DeleteIo::Platform();
  io.act = [](FileReader& reader, const Text&) { return reader.TrashNamed(); };
  return io;
}

DeleteIo LinkIo() {
  DeleteIo io = DeleteIo::Platform();
  io.actWithKept = [](FileReader& file, const FileReader& kept, const Text&) { return file.ReplaceByLinkTo(kept); };
  return io;
}

DeleteIo ShareIo() {
  DeleteIo io = DeleteIo::Platform();
  io.actWithKept = [](FileReader& file, const FileReader& kept, const Text&) { return file.ShareStorageWith(kept); };
  io.actCompares = true;
  return io;
}

DeleteOutcome RunDelete(const DeleteRequest& request, const DeleteIo& io, const ContinueCheck& keepGoing,
                        const std::function<void(int)>& progress,
                        const std::function<bool()>& heldSinceAsked, const std::function<bool()>& pauseAsked) {
  auto wasHeld = [&heldSinceAsked] { return heldSinceAsked && heldSinceAsked(); };
  Batch batch;
  // A pause lets every held file go before it holds the worker.
  auto go = [&] {
    if (pauseAsked && pauseAsked()) batch.Drop();
    return !keepGoing || keepGoing();
  };
  auto pathOf = [&](int row) -> const Text& { return request.rowPaths[static_cast<std::size_t>(row)]; };
  auto rootOf = [&](int row) -> const Text& { return request.rowRoots[static_cast<std::size_t>(row)]; };
  DeleteOutcome outcome;
  const std::size_t count = request.deletionList.size();

  // The work: the bytes each comparison reads and a weight for each file.
  std::map<int, std::vector<std::size_t>> groups;  // the checked entries of each kept copy
  for (std::size_t e = 0; e < count; ++e)
    if (request.keptRow[e] >= 0) groups[request.keptRow[e]].push_back(e);
  std::vector<std::int64_t> sizeOf(count, 0);
  std::map<int, std::int64_t> keptSize;
  std::int64_t total = static_cast<std::int64_t>(count) * kDeleteFileWeight;
  for (const auto& [kept, entries] : groups) {
    if (!go()) break;
    keptSize[kept] = std::max<std::int64_t>(io.sizeOf(pathOf(kept)), 0);
    total += keptSize[kept] * static_cast<std::int64_t>((entries.size() + kDeleteBatch - 1) / kDeleteBatch);
    for (std::size_t e : entries) total += sizeOf[e] = std::max<std::int64_t>(io.sizeOf(pathOf(request.deletionList[e])), 0);
  }
  DeleteWork work(total, progress);
  ReadWatch watch = [&](const Text& path, std::int64_t bytes) {
    work.Add(bytes);
    if (io.watch) io.watch(path, bytes);
  };

  // A comparison gives way to a pause: it ends, and is made again after it.
  bool givenWay = false;
  ContinueCheck comparing = [&] {
    if (pauseAsked && pauseAsked()) {
      givenWay = true;
      return false;
    }
    return !keepGoing || keepGoing();
  };
  // Opens and compares the batch that begins at entry e; false on a stop.
  auto decide = [&](std::size_t e) {
    const int kept = request.keptRow[e];
    for (;;) {
      batch.Drop();
      batch.keptRow = kept;
      for (std::size_t g : groups[kept])
        if (g >= e && batch.entries.size() < kDeleteBatch) batch.entries.push_back(g);
      batch.mayGo.assign(batch.entries.size(), false);
      for (std::size_t i = 0; i < batch.entries.size(); ++i) batch.checked.push_back(std::make_unique<FileReader>());
      const std::int64_t before = work.Done();
      std::int64_t planned = keptSize[kept];
      for (std::size_t g : batch.entries) planned += sizeOf[g];
      // A kept copy that is gone, unreadable or of unknown identity protects
      // every file of its group.
      if (io.open(batch.kept, rootOf(kept), pathOf(kept), false) && batch.kept.Identity().known) {
        const FileIdentity keptId = batch.kept.Identity();
        std::vector<const Text*> paths{&pathOf(kept)};
        std::map<const Text*, const FileReader*> held{{paths[0], &batch.kept}};
        bool again = false;
        for (std::size_t i = 0; i < batch.entries.size(); ++i) {
          givenWay = false;
          if (!comparing()) {
            if (!givenWay) return false;
            again = true;
            break;
          }
          const int row = request.deletionList[batch.entries[i]];
          FileReader* reader = batch.checked[i].get();
          // One file reached by two paths is no copy: acting on the checked
          // path would act on what the user keeps.
          if (!io.open(*reader, rootOf(row), pathOf(row), true) || !reader->Identity().known ||
              reader->Identity() == keptId || reader->MayBeSameFileAs(batch.kept))
            reader->Close();
          if (reader->Size() >= 0) {
            paths.push_back(&pathOf(row));
            held[&pathOf(row)] = reader;
          }
        }
        if (again) {
          batch.Drop();
          if (!go()) return false;
          wasHeld();  // the files are opened and compared afresh anyway
          continue;
        }
        OpenForReading reopen = [&held](FileReader& reader, const Text& path) {
          auto it = held.find(&path);
          return it != held.end() && reader.OpenSame(*it->second);
        };
        if (io.actCompares) {
          for (std::size_t i = 0; i < batch.checked.size(); ++i)
            batch.mayGo[i] = batch.checked[i]->Size() == batch.kept.Size();
          work.SetDone(before + planned);
          return true;
        }
        givenWay = false;
        const CopyClasses classes =
            ConfirmCopies(paths, batch.kept.Size(), FingerprintKinds{false, false, true}, comparing, reopen, watch);
        if (classes.interrupted) {
          if (!givenWay) return false;
          batch.Drop();
          if (!go()) return false;
          wasHeld();  // the files are opened and compared afresh anyway
          continue;
        }
        if (wasHeld()) continue;  // held inside the comparison: once more
        const int keptClass = classes.classOf[0];
        for (std::size_t i = 0, at = 1; i < batch.checked.size(); ++i) {
          if (batch.checked[i]->Size() < 0) continue;
          batch.mayGo[i] = keptClass >= 0 && classes.classOf[at] == keptClass;
          ++at;
        }
      }
      // Files dropped early were read no further: their share is done.
      work.SetDone(before + planned);
      return true;
    }
  };

  for (std::size_t e = 0; e < count; ++e) {
    if (!go()) {
      outcome.stopped = true;
      break;
    }
    const int row = request.deletionList[e];
    const int kept = request.keptRow[e];
    // A verdict holds only while nothing could change the files unseen: after
    // a pause, the files still to go are opened and compared again.
    if (wasHeld()) batch.Drop();
    ActResult result = ActResult::Failed;
    if (kept < 0 && io.actWithKept) {
      // Nothing to share with: the group is left whole.
      result = ActResult::NoKeptCopy;
    } else if (kept < 0) {
      // The whole group goes as the user asked, each file through its own opening.
      FileReader reader;
      if (io.open(reader, rootOf(row), pathOf(row), true)) {
        if (io.beforeAct) io.beforeAct(pathOf(row));
        result = io.act(reader, pathOf(row));
      }
    } else {
      int at = batch.keptRow == kept ? batch.Find(e) : -1;
      if (at < 0) {
        if (!decide(e)) {
          outcome.stopped = true;
          break;
        }
        at = batch.Find(e);
      }
      FileReader& file = *batch.checked[static_cast<std::size_t>(at)];
      if (batch.mayGo[static_cast<std::size_t>(at)]) {
        if (io.beforeAct) io.beforeAct(pathOf(row));
        if (io.actWithKept) {
          // The checked name stays throughout: one file seen through two
          // mounts would be shared with itself, which loses nothing. The kept
          // copy must still be at its name, as the user sees it kept.
          if (batch.kept.NameLeadsHere()) result = io.actWithKept(file, batch.kept, pathOf(row));
        } else if (file.HideName()) {
          // The checked name goes first; the kept copy must still be at its
          // own name then, or the two names were one file.
          if (batch.kept.NameLeadsHere()) result = io.act(file, pathOf(row));
          if (result != ActResult::Done) file.RestoreName();
        }
      }
      file.Close();
    }
    if (result == ActResult::Done)
      outcome.deletedRows.push_back(row);
    else
      outcome.left.push_back(result);
    work.Add(kDeleteFileWeight);
  }
  batch.Drop();

  // Rows of files that cannot be opened any more go, deleted here or not. The
  // path is taken as it stands: a blank at either end is part of a name.
  for (std::size_t row = 0; row < request.rowPaths.size(); ++row)
    if (io.canOpen(request.rowPaths[row]) != 1) outcome.goneRows.push_back(static_cast<int>(row));
  return outcome;
}

}  // namespace vantrel
