// The one path every embedded byte takes, from the files it comes from to
// the outputs that carry it: read in turn through the read buffer, framed
// (each file aligned, with a zero byte after it when asked) and hashed on the way.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "arraysrc/byte_count.h"
#include "files/input_file.h"

namespace arraysrc::embed {

/// Starts a 64-bit FNV-1a hash.
inline constexpr std::uint64_t hash_start = 0xcbf29ce484222325u;

/// One file on the path: opened when it is reached, unless already open.
struct byte_piece {
  std::string path;
  files::input_file* opened = nullptr;  // read from its start instead of opening `path`
  byte_count offset = 0;                // where its bytes begin; set when it is reached
  byte_count size = 0;                  // set when it is reached
  bool measured = false;                // offset and size from an earlier reading: this one checks them
  std::uint64_t hash = hash_start;      // FNV-1a of its own bytes, once read, when hashing
  files::file_status seen{};            // the file as the walk saw it, where it did
  // Where the reader's `previous` holds these bytes, already hashed: read
  // there, not from `path`; -1 where it doesn't.
  byte_count reused_at = -1;
};

enum class read_state { reading, done, not_opened, read_failed };

struct byte_reader {
  std::vector<byte_piece>* pieces = nullptr;
  byte_count alignment = 1;  // every piece begins at a multiple of it
  bool zero_after = false;   // one zero byte follows every piece
  bool hashing = false;
  bool hashing_all = true;                // the whole stream too, not only each piece
  files::input_file* previous = nullptr;  // where reused pieces' bytes are
  // Progress.
  read_state state = read_state::reading;
  std::size_t next_piece = 0;
  files::input_file current;                   // the piece being read, when `path` was opened here
  files::input_file* reading = nullptr;        // the piece being read
  files::input_result open_result = files::input_result::opened;  // why a piece wasn't opened
  std::string failed_path;                     // the piece that couldn't be opened or read
  byte_count padding_left = 0;
  byte_count bytes_left = 0;
  byte_count zero_left = 0;
  byte_count position = 0;                     // bytes handed out so far
  byte_count previous_at = -1;                 // where `previous` is read next, once it is read
  std::uint64_t hash = 0;                      // FNV-1a of them, when `hashing`
};

/// A reader of `pieces` from the start.
byte_reader read_pieces(std::vector<byte_piece>& pieces, byte_count alignment, bool zero_after, bool hashing);

/// The next bytes on the path, valid until the next call; false at the end
/// (`state` done) or on a failure (`state` says which, `failed_path` where).
bool next_bytes(byte_reader& reader, std::span<const unsigned char>& bytes);

/// Reads every byte and drops it, for what reading sets: each piece's
/// offset, size and hash. False, as `next_bytes`, on a failure.
bool read_through(byte_reader& reader);

/// How many bytes the reader hands out in all, when every piece is already
/// open (so measured): for outputs that state their size before their bytes.
byte_count total_size(const byte_reader& reader);

/// Feeds `bytes` into a 64-bit FNV-1a hash.
std::uint64_t hash_bytes(std::uint64_t hash, std::span<const unsigned char> bytes);

}  // namespace arraysrc::embed
