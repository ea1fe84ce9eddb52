#pragma once
// The candidate probe: one opening of every candidate tells whether it is
// readable, its size and its identity, and reads none of its bytes. Later,
// once the size screen has left only files that can still have a twin, their
// first blocks are read. Both are many small operations on many files, which
// on a cold disk wait on the device: they run on kProbeThreads threads.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/pass_entry.hpp"
#include "engine/pass_io.hpp"
#include "engine/search_settings.hpp"

namespace vantrel {

// Threads that probe the candidates and read their first blocks: eight cut a
// cold probe of 200,000 small files by about 40 % here, at no cost once cached.
inline constexpr std::size_t kProbeThreads = 8;

// Probes every candidate through io.probe and returns the readable ones, in
// candidate order (a candidate whose contents are remote is never probed and
// never readable), each with its path's number in candidates (which must stay
// as it is until the rows take the paths). Fills ok with false when the
// search was stopped.
PassList ProbeCandidates(PathTable& candidates, const StageContext& stage, bool& ok);

// Reads the first block of entries[i] for every i of which, through
// io.firstBlock, and stores its 32-bit key in firstBlockHash (0 when it could
// not be read); the entries' paths are in paths. False when the search was
// stopped.
bool ReadFirstBlocks(PassList& entries, const PathTable& paths, const std::vector<std::uint32_t>& which,
                     const StageContext& stage);

}  // namespace vantrel
