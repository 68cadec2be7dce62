// Where the last run's object of a bundle held each file's bytes: a run
// after an edit copies the unchanged files' bytes from that object, in one
// reading of it, rather than opening every file again.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "arraysrc/byte_count.h"
#include "embed/byte_reader.h"
#include "files/file_system.h"

namespace arraysrc::embed {

/// One piece in the last run's object: its file's state then, where its
/// bytes lie in the object, and their hash.
struct placed_piece {
  std::string state;
  byte_count at = 0;
  std::uint64_t hash = 0;
};

using placements = std::unordered_map<std::string, placed_piece>;

/// The state that any change to a file changes: kind, size, times and identity.
std::string file_state(const files::file_status& status);

/// The pieces recorded at `record` for the object at `object`, by path;
/// none unless the object is the one recorded, as it was written, by a run
/// of the same command line.
placements read_placements(const std::string& record, const std::string& object, std::uint64_t arguments_hash);

/// Marks each piece whose file is in the state recorded to be read from the
/// last object (`reused_at`, with its recorded hash).
void reuse_placements(std::vector<byte_piece>& pieces, const placements& last);

/// Records where `pieces` lie in the object just written at `object`, its
/// data `data_at` bytes into it. False if the record can't be written.
bool write_placements(const std::string& record, const std::string& object, std::uint64_t arguments_hash,
                      const std::vector<byte_piece>& pieces, byte_count data_at);

}  // namespace arraysrc::embed
