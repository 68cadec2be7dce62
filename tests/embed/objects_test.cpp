// The bytes of the COFF object, a bundle's table in an ELF one, and the one
// reader every embedded byte goes through: files aligned, each followed by
// its zero byte, and hashed, or copied from the last object where a record
// says they are unchanged.
#include "embed/coff_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "embed/binary_fields.h"
#include "embed/bundle_text.h"
#include "embed/byte_reader.h"
#include "embed/elf_object.h"
#include "embed/mach_o_object.h"
#include "embed/object_template.h"
#include "embed/placements.h"
#include "embed/table_object.h"
#include "test_support.h"
#include "tool_runner.h"

namespace arraysrc::embed {
namespace {

// Reads width bytes little-endian, starting from the most significant: bytes 0x34 0x12 with width
// 2 give 0x1234. The result is 32 bits wide, so width is at most 4.
std::uint32_t le(const std::string& bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The 20-byte file header and one 40-byte section header make the 60-byte head, and the data
// follows it. The tail holds 18-byte symbol records and then the string table. The offsets read
// below are the PE/COFF fields: at 0 the machine, 2 the section count, 4 the time stamp, 8 the
// symbol table's offset, 12 the symbol count. In the section header at 20 come the name, then at
// +16 the data size, +20 the data offset and +36 the characteristics.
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
  // x86 prefixes the symbol with '_' and has one more symbol than the other two machines.
  // ".a_long_section" is over 8 bytes, so it goes in the string table.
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
    // The string table begins right after the symbol records.
    const std::string strings = tail.substr(c.symbols * 18);
    if (section.size() <= 8) {
      EXPECT_EQ(head.substr(20, section.size()), section);
    } else {
      // "/<offset>" into the string table, which begins with its own length.
      const std::size_t offset = std::stoul(head.substr(21, 7));
      EXPECT_EQ(strings.substr(offset, section.size() + 1), section + '\0');
    }
    EXPECT_EQ(le(strings, 0, 4), strings.size());
    // Offset 36 is the third 18-byte record, which carries the external name inline.
    EXPECT_EQ(tail.substr(36, std::string(c.external).size()), c.external);
    // Byte 16 of a record is its storage class, and 2 marks it external.
    EXPECT_EQ(static_cast<unsigned char>(tail[36 + 16]), 2);  // external
  }
  coff_layout layout;
  std::string head;
  std::string tail;
  // A size past coff_largest_section is refused rather than framed.
  EXPECT_FALSE(coff_frame(layout, coff_largest_section + 1, head, tail));
}

// The objects written for a template are templates themselves: what they
// copied reads back, in either class and byte order.
TEST(NativeObject, WhatTheTemplateSaysReadsBackFromTheObjectWritten) {
  struct elf_case {
    bool wide;
    bool big_endian;
    std::uint16_t machine;
    std::uint32_t flags;
    byte_count alignment;
  };
  // The cases cover both classes, both byte orders, nonzero flags, and alignments from 1 to 4096.
  const elf_case cases[] = {
      {true, false, 62, 0, 16},            // x86-64
      {false, false, 40, 0x05000400, 4096},  // ARM EABI5, hard float
      {true, true, 22, 0, 1},              // s390x
      {true, false, 243, 0x5, 64},         // RISC-V, double float
  };
  for (const elf_case& c : cases) {
    object_target target;
    target.family = object_family::elf;
    // The fields, in order: wide, big_endian, os_abi 3, a zero, machine, flags, no sections yet,
    // an empty table section and zero table flags.
    target.elf = {c.wide, c.big_endian, 3, 0, c.machine, c.flags, {}, "", 0};
    target.elf.sections.push_back({".note.GNU-stack", 1, 0, 1, 0, ""});
    target.elf.sections.push_back({".note.gnu.property", 7, 2, 8, 0, std::string(32, '\x5a')});
    // Empty section name, the case's alignment, and the data symbol "the_data".
    object_layout layout{"", c.alignment, "the_data"};
    // An added section that reads back as a template's table probe, with an address in it.
    elf_additions added;
    // The name gives the table's section once the part after ".data.rel.ro" is taken off, and
    // flags 3 give its flags, as checked below. The address at offset 8 points to symbol target 0
    // plus 5.
    added.sections.push_back({".data.rel.ro.arraysrc_template_table", 3, 8, std::string(16, '\0'), {{8, 0, 5}}});
    added.symbols.push_back({"arraysrc_template_table", 1, 8, 8, false});
    std::string head;
    std::string tail;
    // 13 is the data size, which the head and tail must allow for.
    ASSERT_TRUE(elf_frame(target.elf, layout, 13, head, tail, added));
    // The head is padded to the alignment, so the data that follows it starts aligned.
    EXPECT_EQ(head.size() % static_cast<std::size_t>(c.alignment), 0u);
    object_target back;
    std::string problem;
    // Thirteen filler bytes stand where the data would go, so the framing's offsets are read
    // against a full object.
    ASSERT_TRUE(read_object_template(head + std::string(13, '\7') + tail, back, problem)) << problem;
    EXPECT_EQ(back.family, object_family::elf);
    EXPECT_EQ(back.elf.wide, c.wide);
    EXPECT_EQ(back.elf.big_endian, c.big_endian);
    EXPECT_EQ(back.elf.os_abi, 3);
    EXPECT_EQ(back.elf.machine, c.machine);
    EXPECT_EQ(back.elf.flags, c.flags);
    // Only the two template notes come back, and the added table section isn't among them.
    ASSERT_EQ(back.elf.sections.size(), 2u);
    EXPECT_EQ(back.elf.sections[1].name, ".note.gnu.property");
    EXPECT_EQ(back.elf.sections[1].contents, target.elf.sections[1].contents);
    EXPECT_EQ(back.elf.sections[1].alignment, 8u);
    EXPECT_EQ(back.elf.table_section, ".data.rel.ro");
    EXPECT_EQ(back.elf.table_flags, 3u);
  }
  object_target mach_o;
  mach_o.family = object_family::mach_o;
  // The fields, in order: cpu_type, a zero, flags, and a 24-byte version load command copied as
  // raw bytes.
  mach_o.mach_o = {0x0100000c, 0, 0x2000, std::string("\x32\0\0\0\x18\0\0\0\1\0\0\0\0\0\x0b\0\0\0\0\0\0\0\0\0", 24)};
  std::string head;
  std::string tail;
  // The section must be written as "segment,section".
  EXPECT_FALSE(mach_o_frame(mach_o.mach_o, {".flash_text", 16, "the_data"}, 3, head, tail));
  // The section part is longer than the 16 bytes a Mach-O section name holds.
  EXPECT_FALSE(mach_o_frame(mach_o.mach_o, {"__TEXT,a_name_of_17_chars", 16, "the_data"}, 3, head, tail));
  ASSERT_TRUE(mach_o_frame(mach_o.mach_o, {"__DATA,__rodata", 4096, "the_data"}, 3, head, tail));
  // As with ELF, the head is padded so the data starts at the alignment.
  EXPECT_EQ(head.size() % 4096, 0u);
  object_target back;
  std::string problem;
  ASSERT_TRUE(read_object_template(head + "abc" + tail, back, problem)) << problem;
  EXPECT_EQ(back.mach_o.cpu_type, 0x0100000cu);
  EXPECT_EQ(back.mach_o.flags, 0x2000u);
  EXPECT_EQ(back.mach_o.version_command, mach_o.mach_o.version_command);
}

// A template that isn't what it seems is never half-read: the writer falls
// back rather than copy what it can't be sure of.
TEST(NativeObject, TemplatesThatAreNoObjectOrDontReadBackWholeAreRefused) {
  object_target elf;
  elf.elf = {true, false, 0, 0, 62, 0, {{".note.gnu.property", 7, 2, 8, 0, std::string(32, 'x')}}, "", 0};
  std::string head;
  std::string tail;
  // An ELF64 little-endian object with no data is made, and then it is damaged in each way below.
  ASSERT_TRUE(elf_frame(elf.elf, {"", 16, "s"}, 0, head, tail));
  const std::string whole = head + tail;
  // Offset 40 is e_shoff in an ELF64 header, so this finds the section header table.
  const std::size_t table = static_cast<std::size_t>(le(whole, 40, 4));
  std::string executable = whole;
  // Byte 16 is the low byte of e_type.
  executable[16] = 2;  // ET_EXEC
  std::string section_past_end = whole;
  // 64-byte headers: the third header, its sh_offset at +24, with byte 6 of that little-endian
  // offset raised.
  section_past_end[table + 2 * 64 + 24 + 6] = '\x7f';  // the note's offset, far past the end
  const struct {
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"", "no ELF or Mach-O object"},
      {"MZ\x90\0", "no ELF or Mach-O object"},
      {std::string("\xfe\xed\xfa\xcf", 4) + std::string(28, '\0'), "big-endian or 32-bit Mach-O"},
      {std::string("\xce\xfa\xed\xfe", 4) + std::string(28, '\0'), "32-bit Mach-O"},
      {std::string("\xcf\xfa\xed\xfe", 4) + std::string(8, '\0'), "no object"},
      {"\x7f" "ELF\3\1\1", "unknown class"},
      {executable, "no relocatable object"},
      {whole.substr(0, table + 64), "runs past its end"},
      {section_past_end, "runs past its end"},
  };
  // Each refusal leaves family unknown, so no field is left half-filled.
  for (const auto& c : cases) {
    object_target target;
    std::string problem;
    EXPECT_FALSE(read_object_template(c.bytes, target, problem)) << c.problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_EQ(target.family, object_family::unknown);
  }
}

using ByteReader = testing::scratch_test;

// Each piece starts at a multiple of 16 and is followed by '\0'. "abc\0" ends at 4 and pads to 16;
// "" puts its '\0' at 16 and pads to 32; the 9000 bytes and their zero end at 9033 and pad to
// 9040; "z\0" ends at 9042.
TEST_F(ByteReader, PiecesAreAlignedEachFollowedByAZeroAndHashedAsTheyPass) {
  const std::string contents[] = {"abc", "", std::string(9000, 'x'), "z"};
  std::vector<byte_piece> pieces;
  std::string expected;
  for (std::size_t i = 0; i < std::size(contents); ++i) {
    const std::string name = path("piece" + std::to_string(i));
    testing::write_file(name, contents[i]);
    pieces.push_back(byte_piece{name});
    // (16 - size % 16) % 16 pads nothing when the size is already a multiple of 16.
    expected.append((16 - expected.size() % 16) % 16, '\0');
    expected += contents[i] + '\0';
  }
  // 16 is the alignment that fixes the offsets below.
  byte_reader reader = read_pieces(pieces, 16, true, true);
  std::string read;
  std::span<const unsigned char> bytes;
  while (next_bytes(reader, bytes)) read.append(bytes.begin(), bytes.end());
  EXPECT_EQ(reader.state, read_state::done);
  EXPECT_EQ(read, expected);
  // position counts the padding and the zeros as well as the contents.
  EXPECT_EQ(reader.position, static_cast<byte_count>(expected.size()));
  // The 64-bit FNV-1a of those 9042 bytes, worked out apart from the code.
  EXPECT_EQ(reader.hash, 0x5ddc91acb30cfe53u);
  const byte_count offsets[] = {0, 16, 32, 9040};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].offset, offsets[i]) << i;
    // size is the file's own length, without padding or the zero.
    EXPECT_EQ(pieces[i].size, static_cast<byte_count>(contents[i].size())) << i;
  }
  // A piece that isn't there stops the reader and names it.
  pieces.insert(pieces.begin() + 1, byte_piece{path("missing")});
  // Alignment 1, so no padding is involved.
  reader = read_pieces(pieces, 1, false, false);
  while (next_bytes(reader, bytes)) {
  }
  EXPECT_EQ(reader.state, read_state::not_opened);
  EXPECT_EQ(reader.failed_path, path("missing"));
}

// Everything a piece of the table says: a number, or an address of the data
// or of a string, as a linker would resolve it.
std::string table_field(const elf_additions& added, const elf_target& target, std::uint64_t at) {
  // An address at this offset resolves to target 0, shown as "data+addend". Any other target names
  // added section target-1, whose NUL-terminated string at the addend is returned. With no address
  // at the offset, the stored word is read in the target's width and byte order.
  for (const elf_address& address : added.sections[0].addresses) {
    if (address.at != at) continue;
    if (address.target == 0) return "data+" + std::to_string(address.addend);
    const std::string& strings = added.sections[address.target - 1].contents;
    return strings.substr(address.addend, strings.find('\0', address.addend) - address.addend);
  }
  std::uint64_t value = 0;
  get_field(added.sections[0].contents, at, target.wide ? 8 : 4, target.big_endian, value);
  return std::to_string(value);
}

// Each file takes nine words: path, data address, size, type, the hash quoted as 16 hex digits,
// gzip address and size, and brotli address and size. A row of nine zeros ends the table, so three
// files make 36 words. c.txt's last field is false, so its data address is 0 while its size, 900,
// stays.
TEST(TableObject, EachFieldOfEachFileIsANumberOrTheAddressOfWhatItNames) {
  std::vector<bundle_file> files(3);
  files[0] = {"a.txt", "", 0, 5, 0x1234, "", 0, 0, "", 0, 0, {}, true};
  files[1] = {"b.css", "", 32, 70, 0xabc, "b.gz", 112, 40, "b.br", 160, 30, {}, true};
  files[2] = {"c.txt", "", 0, 900, 7, "c.gz", 208, 60, "", 0, 0, {}, false};  // only its gzip copy stored
  const std::vector<std::string> expected = {
      "a.txt", "data+0", "5", "text/plain; charset=utf-8", "\"0000000000001234\"", "0", "0", "0", "0",
      "b.css", "data+32", "70", "text/css; charset=utf-8", "\"0000000000000abc\"", "data+112", "40", "data+160", "30",
      "c.txt", "0", "900", "text/plain; charset=utf-8", "\"0000000000000007\"", "data+208", "60", "0", "0",
      "0", "0", "0", "0", "0", "0", "0", "0", "0"};
  const elf_target targets[] = {{true, false, 0, 0, 62, 0, {}, ".data.rel.ro", 3},
                                {false, false, 0, 0, 40, 0, {}, ".rodata", 2},
                                {true, true, 0, 0, 22, 0, {}, ".data.rel.ro.local", 3}};
  for (const elf_target& target : targets) {
    const elf_additions added = table_sections("www", target, files, {});
    const std::uint64_t word = target.wide ? 8 : 4;
    // 36 words: 288 bytes when wide, 144 otherwise.
    ASSERT_EQ(added.sections[0].contents.size(), expected.size() * word);
    // The table's section name is the target's table section plus "." and the bundle name plus
    // "_files".
    EXPECT_EQ(added.sections[0].name, target.table_section + ".www_files");
    EXPECT_EQ(added.sections[0].flags, target.table_flags);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(table_field(added, target, i * word), expected[i]) << target.machine << " field " << i;
    }
    // The count, the mask and the slots, each file once at the slot its path's hash gives.
    const std::string& index = added.sections[2].contents;
    std::uint64_t count = 0;
    std::uint64_t mask = 0;
    get_field(index, 0, static_cast<int>(word), target.big_endian, count);
    get_field(index, word, static_cast<int>(word), target.big_endian, mask);
    EXPECT_EQ(count, 3u);
    const std::vector<byte_count> slots = path_slots(files);
    ASSERT_EQ(mask + 1, slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
      std::uint64_t slot = 0;
      get_field(index, 2 * word + 4 * i, 4, target.big_endian, slot);
      EXPECT_EQ(slot, static_cast<std::uint64_t>(slots[i])) << i;
    }
    std::string exported;
    // Hidden symbols are skipped, so only the two names a program links against remain, in the
    // order added.
    for (const elf_added_symbol& symbol : added.symbols) exported += symbol.hidden ? "" : symbol.name + " ";
    EXPECT_EQ(exported, "www_files www_count ");
  }
}

TEST_F(ByteReader, UnchangedPiecesComeFromTheLastObjectAsTheyWouldFromTheirFiles) {
  // The second piece is past the stretch read through between copied pieces.
  const std::string contents[] = {"abc", std::string((1 << 20) + 100, 'y'), "z", ""};
  std::vector<std::string> names;
  for (std::size_t i = 0; i < std::size(contents); ++i) {
    names.push_back(path("piece" + std::to_string(i)));
    testing::write_file(names.back(), contents[i]);
  }
  const auto pieces_now = [&] {
    std::vector<byte_piece> pieces;
    for (const std::string& name : names) {
      pieces.push_back(byte_piece{name});
      // seen holds each file's status as it is now, which the record compares against.
      pieces.back().seen = files::status_of(name);
    }
    return pieces;
  };
  const auto read_all = [](std::vector<byte_piece>& pieces, files::input_file* previous) {
    byte_reader reader = read_pieces(pieces, 16, true, true);
    // With a previous object given, pieces marked reused are copied from it rather than read from
    // their files.
    reader.previous = previous;
    std::string read;
    std::span<const unsigned char> bytes;
    while (next_bytes(reader, bytes)) read.append(bytes.begin(), bytes.end());
    EXPECT_EQ(reader.state, read_state::done);
    return read;
  };
  const std::string object = path("last.o");
  const std::string record = path("last.o.placements");
  // 16 bytes, so the data starts at offset 16 in the object, and write_placements is told so.
  const std::string head = "a head of 16 by.";

  struct reuse_case {
    const char* what;
    int edited;  // the piece written one byte longer (whatever the clock's grain), or -1
    std::uint64_t arguments_hash;
    std::size_t reused;
  };
  // Nothing edited reuses all four pieces, and editing one reuses the other three. A different
  // command-line hash (8 against the recorded 7) reuses none.
  const reuse_case cases[] = {
      {"nothing changed", -1, 7, 4},
      {"the first edited", 0, 7, 3},
      {"the large one edited: the next is sought", 1, 7, 3},
      {"another command line", -1, 8, 0},
  };
  for (const reuse_case& c : cases) {
    // The last run's object and its record, from the files as they are.
    std::vector<byte_piece> written = pieces_now();
    // The object and record are rewritten each case from the files as they stand, so an earlier
    // edit can't leak into the next case.
    testing::write_file(object, head + read_all(written, nullptr));
    ASSERT_TRUE(write_placements(record, object, 7, written, static_cast<byte_count>(head.size())));
    // A size change is seen even where the edit falls within the clock's grain.
    if (c.edited >= 0) testing::write_file(names[c.edited], std::string(contents[c.edited].size() + 1, 'E'));
    std::vector<byte_piece> fresh = pieces_now();
    const std::string expected = read_all(fresh, nullptr);
    std::vector<byte_piece> pieces = pieces_now();
    // Reuse marks a piece by setting reused_at to zero or more.
    reuse_placements(pieces, read_placements(record, object, c.arguments_hash));
    std::size_t reused = 0;
    for (const byte_piece& piece : pieces) reused += piece.reused_at >= 0 ? 1 : 0;
    EXPECT_EQ(reused, c.reused) << c.what;
    files::input_file previous;
    previous.stream = files::file_handle(files::open_for_reading(object));
    // The copied bytes must equal a full fresh read, padding and zeros included.
    EXPECT_TRUE(read_all(pieces, &previous) == expected) << c.what;
    // Hashes of copied pieces must match those of pieces read from their files.
    for (std::size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(pieces[i].hash, fresh[i].hash) << c.what << " " << i;
  }
  // A record that isn't the object's as it stands, or can't be read, gives nothing.
  testing::write_file(object, head);
  EXPECT_TRUE(read_placements(record, object, 7).empty());
  // A record that can't be parsed also gives an empty result.
  testing::write_file(record, "damaged");
  EXPECT_TRUE(read_placements(record, object, 7).empty());
}

}  // namespace
}  // namespace arraysrc::embed
