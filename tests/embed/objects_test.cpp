// The bytes of the COFF object, and the one reader every embedded byte goes
// through: files aligned, each followed by its zero byte, and hashed.
#include "embed/coff_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "embed/byte_reader.h"
#include "test_support.h"
#include "tool_runner.h"

namespace arraysrc::embed {
namespace {

std::uint32_t le(const std::string& bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

TEST(CoffObject, HeadersSymbolsAndNamesAreWhereLinkersReadThem) {
  struct coff_case {
    coff_machine machine;
    const char* section;
    byte_count alignment;
    byte_count size;
    std::uint32_t symbols;
    std::uint32_t alignment_bits;  // IMAGE_SCN_ALIGN_*
    const char* external;
  };
  const coff_case cases[] = {
      {coff_machine::x64, ".rdata", 16, 13, 3, 0x00500000, "data"},
      {coff_machine::x86, ".rdata", 1, 0, 4, 0x00100000, "_data"},
      {coff_machine::arm64, ".a_long_section", 4096, 257, 3, 0x00d00000, "data"},
  };
  for (const coff_case& c : cases) {
    coff_layout layout;
    layout.machine = c.machine;
    layout.section = c.section;
    layout.alignment = c.alignment;
    layout.symbol = "data";
    std::string head;
    std::string tail;
    ASSERT_TRUE(coff_frame(layout, c.size, head, tail));
    ASSERT_EQ(head.size(), 60u);
    EXPECT_EQ(le(head, 0, 2), static_cast<std::uint32_t>(c.machine));
    EXPECT_EQ(le(head, 2, 2), 1u);                        // one section
    EXPECT_EQ(le(head, 4, 4), 0u);                        // no time stamp
    EXPECT_EQ(le(head, 8, 4), 60u + c.size);              // the symbol table follows the data
    EXPECT_EQ(le(head, 12, 4), c.symbols);
    EXPECT_EQ(le(head, 20 + 16, 4), static_cast<std::uint32_t>(c.size));
    EXPECT_EQ(le(head, 20 + 20, 4), 60u);                 // the data follows the headers
    EXPECT_EQ(le(head, 20 + 36, 4), 0x40000040u | c.alignment_bits);  // read-only initialised data
    const std::string section(c.section);
    const std::string strings = tail.substr(c.symbols * 18);
    if (section.size() <= 8) {
      EXPECT_EQ(head.substr(20, section.size()), section);
    } else {
      // "/<offset>" into the string table, which begins with its own length.
      const std::size_t offset = std::stoul(head.substr(21, 7));
      EXPECT_EQ(strings.substr(offset, section.size() + 1), section + '\0');
    }
    EXPECT_EQ(le(strings, 0, 4), strings.size());
    EXPECT_EQ(tail.substr(36, std::string(c.external).size()), c.external);
    EXPECT_EQ(static_cast<unsigned char>(tail[36 + 16]), 2);  // external
  }
  coff_layout layout;
  std::string head;
  std::string tail;
  EXPECT_FALSE(coff_frame(layout, coff_largest_section + 1, head, tail));
}

using ByteReader = testing::scratch_test;

TEST_F(ByteReader, PiecesAreAlignedEachFollowedByAZeroAndHashedAsTheyPass) {
  const std::string contents[] = {"abc", "", std::string(9000, 'x'), "z"};
  std::vector<byte_piece> pieces;
  std::string expected;
  for (std::size_t i = 0; i < std::size(contents); ++i) {
    const std::string name = path("piece" + std::to_string(i));
    testing::write_file(name, contents[i]);
    pieces.push_back(byte_piece{name});
    expected.append((16 - expected.size() % 16) % 16, '\0');
    expected += contents[i] + '\0';
  }
  byte_reader reader = read_pieces(pieces, 16, true, true);
  std::string read;
  std::span<const unsigned char> bytes;
  while (next_bytes(reader, bytes)) read.append(bytes.begin(), bytes.end());
  EXPECT_EQ(reader.state, read_state::done);
  EXPECT_EQ(read, expected);
  EXPECT_EQ(reader.position, static_cast<byte_count>(expected.size()));
  EXPECT_EQ(reader.hash, hash_bytes(hash_start, {reinterpret_cast<const unsigned char*>(expected.data()),
                                                 expected.size()}));
  const byte_count offsets[] = {0, 16, 32, 9040};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].offset, offsets[i]) << i;
    EXPECT_EQ(pieces[i].size, static_cast<byte_count>(contents[i].size())) << i;
  }
  // A piece that isn't there stops the reader and names it.
  pieces.insert(pieces.begin() + 1, byte_piece{path("missing")});
  reader = read_pieces(pieces, 1, false, false);
  while (next_bytes(reader, bytes)) {
  }
  EXPECT_EQ(reader.state, read_state::not_opened);
  EXPECT_EQ(reader.failed_path, path("missing"));
}

}  // namespace
}  // namespace arraysrc::embed
