/*
 * Tests stream_bytes, which reads a measured number of bytes from a stream into an array_writer.
 * Each test fills a scratch stream and runs the writer from header through stream_bytes to
 * finish_array. It then checks the result code, the text produced and how far the input was read.
 * One writer serves every test and is restarted with start_writer for each run.
 */
#include "arraysrc/chunk_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_support.h"

namespace arraysrc {
namespace {

using testing::bytes;
using testing::stream_ptr;

array_writer stream_writer;

stream_ptr stream_holding(const bytes& content) {
  stream_ptr stream = testing::scratch_stream();
  std::fwrite(content.data(), 1, content.size(), stream.get());
  // Rewound so stream_bytes starts from the first byte written.
  std::rewind(stream.get());
  return stream;
}

struct streamed {
  stream_result result;
  std::string text;
  byte_count input_position;
};

// Streams `size` bytes of `content` as the tool does, header to close.
streamed stream_through(const bytes& content, byte_count size) {
  stream_ptr in = stream_holding(content);
  stream_ptr out = testing::scratch_stream();
  start_writer(stream_writer, out.get());
  write_header(stream_writer, "chunk", size);
  streamed run{stream_bytes(in.get(), stream_writer, size), {}, 0};
  // The array is closed only on success, so a failed run's text stays unfinished.
  if (run.result == stream_result::done) finish_array(stream_writer);
  run.text = testing::read_stream(out.get());
  // Where reading stopped, which shows that no byte past `size` was taken.
  run.input_position = std::ftell(in.get());
  return run;
}

class ChunkStreamSizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ChunkStreamSizes, ConvertsExactlyTheMeasuredBytes) {
  const std::size_t n = GetParam();
  // Bytes past the measured size (a file that grew) are not converted.
  const bytes content = testing::random_bytes(n + 100, static_cast<unsigned>(n));
  const bytes measured(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(n));
  const streamed run = stream_through(content, static_cast<byte_count>(n));
  EXPECT_EQ(run.result, stream_result::done);
  EXPECT_EQ(run.text, testing::expected_array("chunk", measured));
  EXPECT_EQ(run.input_position, static_cast<byte_count>(n));
  if (n > 0) {
    // The last chunk passed through the one buffer, from its start.
    const std::size_t last_chunk = n % buffer_size == 0 ? buffer_size : n % buffer_size;
    EXPECT_EQ(std::memcmp(buffer, measured.data() + n - last_chunk, last_chunk), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChunkStreamSizes,
                         ::testing::Values(0, 1, 12, 13, 8191, 8192, 8193, 8196, 16383, 16384,
                                           16385, 20000, 65536 + 7));

TEST(ChunkStream, StopsAtAnInputShorterThanItsMeasuredSize) {
  for (const std::size_t missing : {std::size_t{1}, std::size_t{5000}}) {
    // The input holds 1 or 5000 bytes fewer than the 20000 claimed, so a read comes back short
    // before the count is reached.
    const bytes content = testing::random_bytes(20000 - missing, 9);
    EXPECT_EQ(stream_through(content, 20000).result, stream_result::read_failed) << missing;
  }
}

TEST(ChunkStream, StopsAtAFailedWrite) {
  // Its output fills the stream_writer's block several times over.
  const byte_count size = static_cast<byte_count>(writer_block_size);
  const bytes content = testing::random_bytes(writer_block_size, 4);
  stream_ptr in = stream_holding(content);
  stream_ptr full = testing::unwritable_stream();
  ASSERT_NE(full, nullptr);
  start_writer(stream_writer, full.get());
  EXPECT_EQ(stream_bytes(in.get(), stream_writer, size), stream_result::write_failed);
  // It stopped well before reading the whole input.
  EXPECT_LT(std::ftell(in.get()), size);
}

}  // namespace
}  // namespace arraysrc
