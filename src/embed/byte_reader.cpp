/*
 * Streams a list of files as one framed byte sequence. For each piece, next_framed hands out
 * alignment padding, then the file's bytes through a shared 1 MiB buffer, then an optional zero
 * byte, and calls start_piece to move on. start_piece fixes each piece's offset and size as it is
 * reached and finds its bytes. It opens the path, rewinds a file already open, or reads on in
 * `previous` for a reused piece. Chunks point into static buffers shared by every reader, so each
 * stays valid only until the next call.
 */
#include "embed/byte_reader.h"

#include <algorithm>
#include <cstdio>

namespace arraysrc::embed {
namespace {

// Copies, unlike the conversion, gain from reading in large steps: a
// gigabyte into an object costs about what `cp` does.
unsigned char copy_buffer[1 << 20];

const unsigned char zeros[4096] = {};

// Takes up to 4096 bytes from `left` and lowers it: 5000 left gives 4096 now and 904 on the next
// call.
std::span<const unsigned char> some_zeros(byte_count& left) {
  const auto length = static_cast<std::size_t>(std::min<byte_count>(left, sizeof zeros));
  left -= static_cast<byte_count>(length);
  return {zeros, length};
}

// Opens the next piece and sets up its framing; false at the end or when it can't be opened.
bool start_piece(byte_reader& reader) {
  if (reader.next_piece == reader.pieces->size()) {
    reader.state = read_state::done;
    return false;
  }
  byte_piece& piece = (*reader.pieces)[reader.next_piece++];
  // Padding up to the next multiple of the alignment: position 10 with alignment 16 gives 6,
  // position 32 gives 0.
  reader.padding_left = (reader.alignment - reader.position % reader.alignment) % reader.alignment;
  if (piece.reused_at >= 0 && reader.previous != nullptr) {
    // Its size and hash are the recorded ones; only its place is new.
    reader.reading = reader.previous;
    // The pieces follow one another there too, a few bytes of framing apart:
    // those are read past, since a seek would drop what the stream holds.
    const byte_count gap = piece.reused_at - reader.previous_at;
    std::FILE* stream = reader.reading->stream.get();
    // A forward gap no larger than the buffer, with `previous` already read once, is read past.
    // Otherwise a seek is tried, and its failure ends the reading.
    const bool passed = reader.previous_at >= 0 && gap >= 0 && gap <= static_cast<byte_count>(sizeof copy_buffer) &&
                        std::fread(copy_buffer, 1, static_cast<std::size_t>(gap), stream) == static_cast<std::size_t>(gap);
    if (!passed && !files::seek_to(stream, piece.reused_at)) {
      reader.state = read_state::read_failed;
      reader.failed_path = piece.path;
      return false;
    }
    // Where the next reused piece is expected to begin.
    reader.previous_at = piece.reused_at + piece.size;
    // Size and hash are left as recorded; next_framed doesn't hash bytes read from `previous`.
    piece.offset = reader.position + reader.padding_left;
    reader.bytes_left = piece.size;
    reader.zero_left = reader.zero_after ? 1 : 0;
    return true;
  }
  if (piece.opened != nullptr) {
    reader.reading = piece.opened;
    std::rewind(reader.reading->stream.get());
  } else {
    reader.current = files::input_file{};
    reader.open_result = files::open_input(piece.path, reader.current);
    if (reader.open_result != files::input_result::opened) {
      reader.state = read_state::not_opened;
      reader.failed_path = piece.path;
      return false;
    }
    reader.reading = &reader.current;
  }
  // A second pass must find the same size and offset as the first, so a file that changed size in
  // between fails rather than shifting later pieces.
  if (piece.measured && (piece.size != reader.reading->size || piece.offset != reader.position + reader.padding_left)) {
    reader.state = read_state::read_failed;
    reader.failed_path = piece.path;
    return false;
  }
  piece.offset = reader.position + reader.padding_left;
  piece.size = reader.reading->size;
  // The hash restarts here and is fed chunk by chunk in next_framed.
  piece.hash = hash_start;
  reader.bytes_left = piece.size;
  reader.zero_left = reader.zero_after ? 1 : 0;
  return true;
}

bool next_framed(byte_reader& reader, std::span<const unsigned char>& bytes) {
  // Each pass returns one chunk, or starts the next piece and loops; start_piece returning false
  // ends the stream.
  while (reader.state == read_state::reading) {
    if (reader.padding_left > 0) {
      bytes = some_zeros(reader.padding_left);
      return true;
    }
    if (reader.bytes_left > 0) {
      const auto want = static_cast<std::size_t>(std::min<byte_count>(reader.bytes_left, sizeof copy_buffer));
      // At most 1 MiB per read; a short read, as from a file that shrank, is a failure.
      if (std::fread(copy_buffer, 1, want, reader.reading->stream.get()) != want) {
        reader.state = read_state::read_failed;
        // next_piece was advanced when this piece started, so the current one is next_piece minus
        // one.
        reader.failed_path = (*reader.pieces)[reader.next_piece - 1].path;
        return false;
      }
      reader.bytes_left -= static_cast<byte_count>(want);
      bytes = {copy_buffer, want};
      byte_piece& piece = (*reader.pieces)[reader.next_piece - 1];
      if (reader.hashing && reader.reading != reader.previous) piece.hash = hash_bytes(piece.hash, bytes);
      return true;
    }
    if (reader.zero_left > 0) {
      bytes = some_zeros(reader.zero_left);
      return true;
    }
    if (!start_piece(reader)) return false;
  }
  return false;
}

}  // namespace

byte_reader read_pieces(std::vector<byte_piece>& pieces, byte_count alignment, bool zero_after, bool hashing) {
  byte_reader reader;
  reader.pieces = &pieces;
  reader.alignment = alignment;
  reader.zero_after = zero_after;
  reader.hashing = hashing;
  reader.hash = hash_start;
  return reader;
}

bool next_bytes(byte_reader& reader, std::span<const unsigned char>& bytes) {
  if (!next_framed(reader, bytes)) return false;
  // The position counts padding and zero bytes too, so it is the offset in the output where the
  // next piece is placed.
  reader.position += static_cast<byte_count>(bytes.size());
  if (reader.hashing && reader.hashing_all) reader.hash = hash_bytes(reader.hash, bytes);
  return true;
}

bool read_through(byte_reader& reader) {
  std::span<const unsigned char> bytes;
  while (next_bytes(reader, bytes)) {
  }
  return reader.state == read_state::done;
}

byte_count total_size(const byte_reader& reader) {
  // Mirrors the framing without reading: for alignment 4, sizes 5 and 3 and zero_after, the first
  // gives 6, padding 2 makes 8, and the second ends at 12.
  byte_count total = 0;
  for (const byte_piece& piece : *reader.pieces) {
    total += (reader.alignment - total % reader.alignment) % reader.alignment;
    total += (piece.opened != nullptr ? piece.opened->size : piece.size) + (reader.zero_after ? 1 : 0);
  }
  return total;
}

std::uint64_t hash_bytes(std::uint64_t hash, std::span<const unsigned char> bytes) {
  // 64-bit FNV-1a: xor each byte in, then multiply by the prime.
  for (const unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3u;
  }
  return hash;
}

}  // namespace arraysrc::embed
