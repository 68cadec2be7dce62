#include "arraysrc/array_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>

#include "test_support.h"

namespace arraysrc {
namespace {

using testing::bytes;
using testing::stream_ptr;
using testing::expected_array;

// The writer is large; one per test process is plenty.
array_writer writer;

// How the bytes reach the writer: all at once, one `write_byte` per byte, or
// spans of random lengths mixed with single bytes.
enum class feed { whole, by_byte, random_split };

std::string convert(const std::string& name, const bytes& input, feed how, unsigned seed = 1) {
  stream_ptr out = testing::scratch_stream();
  start_writer(writer, out.get());
  EXPECT_TRUE(write_header(writer, name.c_str(), static_cast<byte_count>(input.size())));
  std::span<const unsigned char> rest(input);
  std::mt19937 engine(seed);
  while (!rest.empty()) {
    std::size_t take = rest.size();
    if (how == feed::by_byte) take = 1;
    if (how == feed::random_split) {
      // Mostly short spans that start and end mid-line, some that cross blocks.
      const std::size_t longest = engine() % 4 == 0 ? 20000 : 40;
      take = std::uniform_int_distribution<std::size_t>(1, longest)(engine);
    }
    if (take > rest.size()) take = rest.size();
    const bool ends = take == rest.size();
    if (take == 1 && how != feed::whole) {
      EXPECT_TRUE(write_byte(writer, rest[0], ends));
    } else {
      EXPECT_TRUE(write_bytes(writer, rest.first(take), ends));
    }
    rest = rest.subspan(take);
  }
  EXPECT_TRUE(finish_array(writer));
  return testing::read_stream(out.get());
}

TEST(ArrayWriter, MatchesTheWrittenOutExamples) {
  bytes thirteen;
  for (unsigned char b = 0; b < 13; ++b) thirteen.push_back(b);
  EXPECT_EQ(convert("logo", thirteen, feed::whole),
            "#define logo_SIZE 13\n"
            "static const unsigned char logo[] = {\n"
            "    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, \n"
            "    0x0C };\n");
  EXPECT_EQ(convert("logo", bytes{0xFF}, feed::whole),
            "#define logo_SIZE 1\nstatic const unsigned char logo[] = {\n    0xFF };\n");
  // An empty input still yields an array that compiles; the size stays 0.
  EXPECT_EQ(convert("logo", bytes{}, feed::whole),
            "#define logo_SIZE 0\nstatic const unsigned char logo[] = {\n    0x00 };\n");
}

// Sizes around line ends, the writer's block and the read buffer's chunks.
class ArrayWriterSizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ArrayWriterSizes, EveryFeedGivesTheExactText) {
  const std::size_t n = GetParam();
  const bytes input = testing::random_bytes(n, static_cast<unsigned>(n));
  const std::string expected = expected_array("blob", input);
  const std::string whole = convert("blob", input, feed::whole);
  if (n > 0) {
    EXPECT_EQ(whole.size(), testing::formula_size(4, n));
  }
  EXPECT_EQ(whole, expected);
  EXPECT_EQ(convert("blob", input, feed::by_byte), expected);
  for (unsigned seed = 1; seed <= 5; ++seed) {
    EXPECT_EQ(convert("blob", input, feed::random_split, seed), expected) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ArrayWriterSizes,
                         ::testing::Values(0, 1, 2, 11, 12, 13, 23, 24, 25, 36, 37, 100, 851,
                                           852, 853, 8191, 8192, 8193, 16384, 20000, 100003,
                                           // about two and a half of the writer's blocks
                                           400009));

TEST(ArrayWriter, EveryByteValueKeepsTwoUpperCaseDigits) {
  bytes all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<unsigned char>(b));
  const std::string text = convert("v", all, feed::whole);
  EXPECT_EQ(text, expected_array("v", all));
  EXPECT_NE(text.find("0x0A, "), std::string::npos);
  EXPECT_NE(text.find("0xFF };\n"), std::string::npos);
}

TEST(ArrayWriter, NamesAreWrittenVerbatim) {
  const std::string names[] = {"my-data", "9lives", "donn\xC3\xA9" "es", "a b%s%d\\",
                               std::string(100000, 'n')};
  for (const std::string& name : names) {
    const bytes input = testing::random_bytes(30, 7);
    const std::string text = convert(name, input, feed::whole);
    EXPECT_EQ(text, expected_array(name, input)) << name.substr(0, 20);
    EXPECT_EQ(text.size(), testing::formula_size(name.size(), 30));
  }
}

// Writes `input` while comparing with a previous output holding `previous`.
bool same_as(const std::string& previous, const bytes& input) {
  stream_ptr earlier = testing::scratch_stream();
  std::fwrite(previous.data(), 1, previous.size(), earlier.get());
  std::rewind(earlier.get());
  stream_ptr out = testing::scratch_stream();
  start_writer(writer, out.get(), earlier.get());
  EXPECT_TRUE(write_header(writer, "p", static_cast<byte_count>(input.size())));
  if (!input.empty()) {
    EXPECT_TRUE(write_bytes(writer, input, true));
  }
  EXPECT_TRUE(finish_array(writer));
  // Comparing never changes what is written.
  EXPECT_EQ(testing::read_stream(out.get()), expected_array("p", input));
  return same_as_previous(writer);
}

TEST(ArrayWriter, TellsWhetherThePreviousOutputHeldTheSameText) {
  // Small, and larger than the writer's block, where the comparison runs per block.
  for (const std::size_t n : {std::size_t{0}, std::size_t{13}, std::size_t{400009}}) {
    const bytes input = testing::random_bytes(n, 4);
    const std::string same = expected_array("p", input);
    EXPECT_TRUE(same_as(same, input)) << n;
    std::string first_changed = same, last_changed = same, middle_changed = same;
    first_changed.front() = '!';
    last_changed.back() = '!';
    middle_changed[same.size() / 2] ^= 1;
    for (const std::string& other : {first_changed, last_changed, middle_changed, same + "\n",
                                     same.substr(0, same.size() - 1), std::string()}) {
      EXPECT_FALSE(same_as(other, input)) << n << ": " << other.size() << " bytes";
    }
  }
  // Without a previous output there is nothing to be the same as.
  stream_ptr out = testing::scratch_stream();
  start_writer(writer, out.get());
  EXPECT_TRUE(finish_array(writer));
  EXPECT_FALSE(same_as_previous(writer));
}

TEST(ArrayWriter, ReportsAFailedWriteAndStaysFailed) {
  const bytes large = testing::random_bytes(writer_block_size, 3);  // fills the block
  const bytes small = testing::random_bytes(10, 3);
  for (const bytes* input : {&large, &small}) {
    stream_ptr full = testing::unwritable_stream();
    ASSERT_NE(full, nullptr);
    start_writer(writer, full.get());
    // A small input fits the block, so only handing it over can fail.
    const bool written = write_header(writer, "x", static_cast<byte_count>(input->size())) &&
                         write_bytes(writer, *input, true);
    EXPECT_EQ(written, input == &small);
    EXPECT_FALSE(finish_array(writer));
    EXPECT_FALSE(write_byte(writer, 1, false));
  }
}

}  // namespace
}  // namespace arraysrc
