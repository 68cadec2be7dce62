/*
 * Turns files into gzip or brotli copies in memory, writes them to disk, and checks that a stored
 * gzip copy decodes back to the expected bytes. A `compressor` is driven by `start`, then one
 * `step` per piece with `last` set on the final one, then `finish`. `compress_into` runs that
 * sequence over a whole file. `make_copies` runs it on worker threads through a shared
 * `copy_work`, and the calling thread waits for each job in order and writes it. That keeps the
 * output the same whatever the thread count.
 */
#include "embed/compressed_copies.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "embed/byte_reader.h"
#include "embed/embed_text.h"
#include "files/file_system.h"
#include "files/output_file.h"

#if defined(ARRAYSRC_HAVE_ZLIB)
#include <zlib.h>
#endif
#if defined(ARRAYSRC_HAVE_BROTLI)
#include <brotli/encode.h>
#endif

namespace arraysrc::embed {
namespace {

// Each piece is 64 KiB. That is the read size for input files and the size of the stack buffers
// that `step` and `gzip_holds` decode or encode through.
constexpr std::size_t piece_size = 1 << 16;

// One step of a compressor: takes `in` (empty at the end) and appends what
// it gives to `out`; false on an error.
struct compressor {
  codec which;
#if defined(ARRAYSRC_HAVE_ZLIB)
  z_stream zlib{};
#endif
#if defined(ARRAYSRC_HAVE_BROTLI)
  BrotliEncoderState* brotli = nullptr;
#endif
  // Set once the codec's state exists, so that `finish` releases it even when a later setup call
  // in `start` failed.
  bool started = false;
};

// Returns false for a codec whose library this build lacks, since neither branch is compiled in
// then.
bool start(compressor& c) {
#if defined(ARRAYSRC_HAVE_ZLIB)
  if (c.which == codec::gzip) {
    // windowBits 15 + 16: a gzip wrapper. Its header gets no time and no
    // name, and "unknown" for the system, so every machine writes the same.
    if (deflateInit2(&c.zlib, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    c.started = true;
    gz_header header{};
    header.os = 255;
    return deflateSetHeader(&c.zlib, &header) == Z_OK;
  }
#endif
#if defined(ARRAYSRC_HAVE_BROTLI)
  if (c.which == codec::brotli) {
    c.brotli = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
    c.started = c.brotli != nullptr;
    return c.started && BrotliEncoderSetParameter(c.brotli, BROTLI_PARAM_QUALITY, 11) != 0;
  }
#endif
  (void)c;
  return false;
}

void finish(compressor& c) {
  (void)c;
  if (!c.started) return;
#if defined(ARRAYSRC_HAVE_ZLIB)
  if (c.which == codec::gzip) deflateEnd(&c.zlib);
#endif
#if defined(ARRAYSRC_HAVE_BROTLI)
  if (c.which == codec::brotli) BrotliEncoderDestroyInstance(c.brotli);
#endif
}

// Each loop drains the encoder through the 64 KiB buffer. It keeps going while a pass filled the
// whole buffer, so more output may wait. With `last` set, it also keeps going until the stream
// reports its end, so the trailer is never cut off.
bool step(compressor& c, const unsigned char* in, std::size_t length, bool last, std::vector<unsigned char>& out) {
  unsigned char buffer[piece_size];
#if defined(ARRAYSRC_HAVE_ZLIB)
  if (c.which == codec::gzip) {
    c.zlib.next_in = const_cast<unsigned char*>(in);
    c.zlib.avail_in = static_cast<uInt>(length);
    int result = Z_OK;
    do {
      c.zlib.next_out = buffer;
      c.zlib.avail_out = sizeof buffer;
      result = deflate(&c.zlib, last ? Z_FINISH : Z_NO_FLUSH);
      if (result == Z_STREAM_ERROR) return false;
      out.insert(out.end(), buffer, buffer + (sizeof buffer - c.zlib.avail_out));
    } while (c.zlib.avail_out == 0 || (last && result != Z_STREAM_END));
    return true;
  }
#endif
#if defined(ARRAYSRC_HAVE_BROTLI)
  if (c.which == codec::brotli) {
    std::size_t available_in = length;
    const std::uint8_t* next_in = in;
    const BrotliEncoderOperation operation = last ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS;
    do {
      std::size_t available_out = sizeof buffer;
      std::uint8_t* next_out = buffer;
      if (!BrotliEncoderCompressStream(c.brotli, operation, &available_in, &next_in, &available_out, &next_out,
                                       nullptr)) {
        return false;
      }
      out.insert(out.end(), buffer, next_out);
    } while (available_in > 0 || BrotliEncoderHasMoreOutput(c.brotli) ||
             (last && !BrotliEncoderIsFinished(c.brotli)));
    return true;
  }
#endif
  (void)c;
  (void)in;
  (void)length;
  (void)last;
  (void)out;
  (void)buffer;
  return false;
}

}  // namespace

bool parse_codec(const std::string& name, codec& which) {
  if (name == "gzip") {
    which = codec::gzip;
  } else if (name == "br") {
    which = codec::brotli;
  } else {
    return false;
  }
  return true;
}

const char* missing_library(codec which) {
#if !defined(ARRAYSRC_HAVE_ZLIB)
  if (which == codec::gzip) return "zlib (zlib1g-dev)";
#endif
#if !defined(ARRAYSRC_HAVE_BROTLI)
  if (which == codec::brotli) return "libbrotli (libbrotli-dev)";
#endif
  (void)which;
  return "";
}

// Decodes the copy piece by piece and hashes and counts what comes out, rather than trusting the
// file's name or size.
bool gzip_holds(const std::string& copy, std::uint64_t hash, byte_count size) {
#if defined(ARRAYSRC_HAVE_ZLIB)
  files::file_handle input(files::open_for_reading(copy));
  if (!input) return false;
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return false;
  unsigned char in[piece_size];
  unsigned char out[piece_size];
  std::uint64_t decoded_hash = hash_start;
  byte_count decoded = 0;
  int result = Z_OK;
  std::size_t got = 0;
  while (result == Z_OK && (got = std::fread(in, 1, sizeof in, input.get())) > 0) {
    stream.next_in = in;
    stream.avail_in = static_cast<uInt>(got);
    // Inflate is repeated while a pass fills `out` completely, because one input piece can expand
    // to many output buffers.
    do {
      stream.next_out = out;
      stream.avail_out = sizeof out;
      result = inflate(&stream, Z_NO_FLUSH);
      const std::size_t made = sizeof out - stream.avail_out;
      decoded_hash = hash_bytes(decoded_hash, {out, made});
      decoded += static_cast<byte_count>(made);
    } while (result == Z_OK && stream.avail_out == 0);
  }
  // One member, nothing after it, and the file read to its end.
  const bool whole = result == Z_STREAM_END && stream.avail_in == 0 && std::fgetc(input.get()) == EOF &&
                     !std::ferror(input.get());
  inflateEnd(&stream);
  return whole && decoded == size && decoded_hash == hash;
#else
  (void)copy;
  (void)hash;
  (void)size;
  return false;
#endif
}

std::string cached_copy_path(const std::string& cache, codec which, std::uint64_t hash, byte_count size) {
  // The name joins the hash in hexadecimal and the size in decimal. Two contents share a file only
  // if both match.
  return cache + "/" + hexadecimal(hash) + "-" + decimal(size) + (which == codec::gzip ? ".gz" : ".br");
}

bool compress_into(codec which, const std::string& source, std::vector<unsigned char>& copy, std::string& problem) {
  // Not files::open_input, which may spool through the one shared buffer:
  // this runs on many threads at once, each with its own.
  files::file_handle input(files::open_for_reading(source));
  const files::file_status status = input ? files::status_of(input.get()) : files::file_status{};
  if (status.kind != files::file_kind::regular) {
    problem = "can't open '" + source + "'";
    return false;
  }
  compressor c{which};
  bool ok = start(c);
  std::vector<unsigned char> in(piece_size);
  // Reads exactly the size taken from the open file's status. If the file grows or shrinks
  // meanwhile, the next `fread` comes up short, and the copy fails instead of mixing two versions.
  auto left = static_cast<byte_count>(status.size);
  copy.clear();
  while (ok) {
    // For a 150000-byte file, the pieces are 65536, 65536 and 18928 bytes, and only the third
    // passes `last`. An empty file makes one zero-length read and a single finishing step, which
    // still gives a complete stream.
    const auto want = static_cast<std::size_t>(left < static_cast<byte_count>(piece_size) ? left : piece_size);
    ok = std::fread(in.data(), 1, want, input.get()) == want;
    left -= static_cast<byte_count>(want);
    ok = ok && step(c, in.data(), want, left == 0, copy);
    if (left == 0) break;
  }
  finish(c);
  if (!ok) problem = "can't compress '" + source + "'";
  return ok;
}

bool write_copy(const std::vector<unsigned char>& copy, const std::string& target, std::string& problem) {
  files::output_file output = files::plan_output(target);
  const bool written = files::open_output(output, files::file_status{}) &&
                       std::fwrite(copy.data(), 1, copy.size(), output.stream.get()) == copy.size();
  // A failed write is discarded, and the `||` then skips the commit, so nothing is put in place at
  // `target`.
  if (!written) files::discard_output(output);
  if (!written || !files::commit_output(output, false)) {
    problem = "can't write '" + target + "'";
    return false;
  }
  return true;
}

namespace {

// The copies being made: workers take the next job while the caller writes
// the finished ones in order. A worker runs at most `ahead` jobs past the
// last one written, so memory holds that many copies at most.
struct copy_work {
  std::vector<copy_job>& jobs;
  std::size_t ahead;
  std::mutex lock;
  std::condition_variable changed;
  std::size_t next = 0;
  std::size_t written = 0;
  std::vector<bool> finished;
};

// The lock is held except while compressing. Finding the next job, marking it finished and waking
// the others all happen under it.
void compress_jobs(copy_work* work) {
  std::unique_lock<std::mutex> held(work->lock);
  for (;;) {
    while (work->next < work->jobs.size() && work->next >= work->written + work->ahead) work->changed.wait(held);
    if (work->next >= work->jobs.size()) return;
    copy_job& job = work->jobs[work->next++];
    held.unlock();
    job.made = compress_into(job.which, job.source, job.copy, job.problem);
    held.lock();
    // `next` has already moved on, so the job's index is recovered from its address in `jobs`.
    work->finished[static_cast<std::size_t>(&job - work->jobs.data())] = true;
    work->changed.notify_all();
  }
}

}  // namespace

bool make_copies(std::vector<copy_job>& jobs, unsigned threads, std::string& problem) {
  copy_work work{jobs, 2 * static_cast<std::size_t>(threads), {}, {}, 0, 0, std::vector<bool>(jobs.size())};
  std::vector<std::thread> workers;
  // No more threads than jobs are started, since any extra would find no work.
  for (unsigned i = 0; i < threads && i < jobs.size(); ++i) workers.emplace_back(compress_jobs, &work);
  bool ok = true;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    std::unique_lock<std::mutex> held(work.lock);
    while (!work.finished[i]) work.changed.wait(held);
    held.unlock();
    // Only the first failure's message is kept. Later jobs are still waited for and counted as
    // written, so workers blocked on `ahead` can still get past the limit and finish, and the
    // joins below can return.
    if (ok && !jobs[i].made) {
      problem = jobs[i].problem;
      ok = false;
    }
    ok = ok && write_copy(jobs[i].copy, jobs[i].target, problem);
    // Swapping with an empty vector releases the copy's memory, not just its contents. That is
    // what keeps at most `ahead` copies in memory.
    std::vector<unsigned char>().swap(jobs[i].copy);
    held.lock();
    ++work.written;
    // Raising `written` can let a worker that waits on `ahead` take its next job.
    work.changed.notify_all();
  }
  for (std::thread& worker : workers) worker.join();
  return ok;
}

}  // namespace arraysrc::embed
