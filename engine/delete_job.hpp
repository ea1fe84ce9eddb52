#pragma once
// Delete as a job on the worker. Each checked file is compared with the copy
// its group keeps by the search's own comparer (ConfirmCopies), both held open
// from their search-list folders (FileReader::OpenBeneath) from the comparison
// to the act, and the act goes through the compared file's own opening, never
// through its path looked up again. The job reads rows and files only; what it
// shows goes to the window's thread through the callbacks of its caller.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/file_system.hpp"
#include "engine/fingerprint.hpp"

namespace vantrel {

// How the acts on checked files reach the host's files. Each member has the
// platform's behaviour in Platform(); tests watch or refuse single steps.
struct DeleteIo {
  // Opens a row's file below its search-list folder, held for the comparison
  // and, when forActing (a checked file), the act (FileReader::OpenBeneath).
  std::function<bool(FileReader&, const Text& root, const Text& path, bool forActing)> open;
  // The act on a checked file that may go, its name taken away already when
  // its group keeps a copy (FileReader::DeleteNamed, or TrashNamed).
  std::function<ActResult(FileReader&, const Text& path)> act;
  // When set, the act instead of act: it makes the checked file share the
  // kept copy's file or storage (ReplaceByLinkTo, ShareStorageWith), so the
  // checked name is never taken away first, and a file of a group checked
  // entirely is left as it is (NoKeptCopy).
  std::function<ActResult(FileReader& file, const FileReader& kept, const Text& path)> actWithKept;
  // The act compares the bytes itself and acts only on equal ones (the
  // kernel's shared storage): the job's own comparison is left out, as a
  // second reading of every file.
  bool actCompares = false;
  // Told of a checked file between its comparison and the act, when it may go.
  std::function<void(const Text& path)> beforeAct;
  // Told of each chunk the comparison reads.
  ReadWatch watch;
  // 1 when the file opens for reading (CanOpenFile).
  std::function<int(const Text&)> canOpen;
  // The size from the directory entry, below 0 when there is none (FileSizeOf).
  std::function<std::int64_t(const Text&)> sizeOf;
  static DeleteIo Platform();
};

// What the user asked for, taken from the rows when Yes was answered.
struct DeleteRequest {
  std::vector<Text> rowPaths;     // the path of every row, in row order
  std::vector<Text> rowRoots;     // per row, the search-list folder its file was found under
  std::vector<int> deletionList;  // the checked rows, ascending
  // Per entry of deletionList: the row of the copy its group keeps (the
  // group's first unchecked row), or -1 when the whole group is checked.
  std::vector<int> keptRow;
};

struct DeleteOutcome {
  std::vector<int> deletedRows;  // rows whose files this job acted on, ascending
  // Per checked file not acted on (its row stays), why: Failed also for a
  // file that is no longer a copy of its kept one, or could not be read.
  std::vector<ActResult> left;
  std::vector<int> goneRows;     // rows whose files cannot be opened now, ascending
  bool stopped = false;          // keepGoing said stop before the last file
};

// Bar weight of one checked file, besides the bytes compared for it: a group
// checked entirely still moves the bar file by file.
inline constexpr std::int64_t kDeleteFileWeight = 64 * 1024;

// DeleteIo::Platform with the act that moves files to the trash.
DeleteIo TrashIo();
// DeleteIo::Platform with the act that replaces files by links to their kept copy.
DeleteIo LinkIo();
// DeleteIo::Platform with the act that lets files share their kept copy's storage.
DeleteIo ShareIo();

// Runs the Delete: in list order, each checked file whose group keeps a copy
// is compared with that copy (a batch of the group's files at a time, the kept
// copy read once for the batch) and goes only when every byte agreed, it is
// another physical file than the kept copy, and, once its name is taken away,
// the kept copy's name still leads to the kept file (one file seen through two
// mounts would lose its last name here: it gets its name back and stays). A
// checked file of a group checked entirely goes as asked, through its own
// opening too. Then the rows whose files can no longer be opened are found.
// keepGoing is asked between files and between chunks (it may block while
// paused); once it says stop no file goes any more, and the rows are still
// looked at. progress gets the bar's values 1 to 100, each once, in rising
// order: work done over all work, the work being the bytes each comparison
// reads plus kDeleteFileWeight for each checked file. heldSinceAsked tells
// whether keepGoing has held the worker (a pause) since it was last asked:
// files may have changed meanwhile, so the files still to go are opened and
// compared again before any of them goes. pauseAsked tells, without waiting,
// that keepGoing is about to hold: every file held open is let go first, so
// that a paused Delete keeps no file from its owner.
DeleteOutcome RunDelete(const DeleteRequest& request, const DeleteIo& io, const ContinueCheck& keepGoing,
                        const std::function<void(int)>& progress,
                        const std::function<bool()>& heldSinceAsked = {},
                        const std::function<bool()>& pauseAsked = {});

// Checked files compared with their kept copy in one batch (the kept copy and
// these are open together).
inline constexpr std::size_t kDeleteBatch = 63;

}  // namespace vantrel
