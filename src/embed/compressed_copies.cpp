#include "embed/compressed_copies.h"

#include <cstdio>
#include <vector>

#include "embed/embed_text.h"
#include "files/input_file.h"
#include "files/output_file.h"

#if defined(ARRAYSRC_HAVE_ZLIB)
#include <zlib.h>
#endif
#if defined(ARRAYSRC_HAVE_BROTLI)
#include <brotli/encode.h>
#endif

namespace arraysrc::embed {
namespace {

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
  bool started = false;
};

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

std::string cached_copy_path(const std::string& cache, codec which, std::uint64_t hash, byte_count size) {
  return cache + "/" + hexadecimal(hash) + "-" + decimal(size) + (which == codec::gzip ? ".gz" : ".br");
}

bool compress_file(codec which, const std::string& source, const std::string& target, std::string& problem) {
  files::input_file input;
  if (files::open_input(source, input) != files::input_result::opened) {
    problem = "can't open '" + source + "'";
    return false;
  }
  files::output_file output = files::plan_output(target);
  if (!files::open_output(output, input.identity)) {
    problem = "can't write '" + target + "'";
    return false;
  }
  compressor c{which};
  bool ok = start(c);
  std::vector<unsigned char> out;
  unsigned char in[piece_size];
  byte_count left = input.size;
  while (ok) {
    const auto want = static_cast<std::size_t>(left < static_cast<byte_count>(sizeof in) ? left : sizeof in);
    ok = std::fread(in, 1, want, input.stream.get()) == want;
    left -= static_cast<byte_count>(want);
    out.clear();
    ok = ok && step(c, in, want, left == 0, out);
    ok = ok && std::fwrite(out.data(), 1, out.size(), output.stream.get()) == out.size();
    if (left == 0) break;
  }
  finish(c);
  if (!ok) {
    files::discard_output(output);
    problem = "can't compress '" + source + "'";
    return false;
  }
  if (!files::commit_output(output, false)) {
    problem = "can't write '" + target + "'";
    return false;
  }
  return true;
}

}  // namespace arraysrc::embed
