/*
 * Builds three ELF sections holding a bundle's file table, its strings and its lookup index, plus
 * the four symbols that name them. table_writer writes each word in the target's width and byte
 * order. An address goes in as a zero word, while an entry in the section's address list records
 * the section and offset that word points to. Those entries number sections from 1, while the
 * vector holding them starts at 0.
 */
#include "embed/table_object.h"

#include <map>

#include "embed/binary_fields.h"
#include "embed/bundle_text.h"
#include "embed/elf_format.h"
#include "embed/embed_text.h"

namespace arraysrc::embed {
namespace {

// The added sections, counted from 1 as addresses name them; 0 is the data.
constexpr std::size_t the_data = 0;
constexpr std::size_t table_section = 1;
constexpr std::size_t strings_section = 2;
constexpr std::size_t index_section = 3;

// The fields of struct arraysrc_file: path, data, size, mime, etag,
// gzip_data, gzip_size, br_data, br_size, each a word.
constexpr std::uint64_t fields_per_file = 9;

struct table_writer {
  const elf_target& target;
  elf_added_section& table;
  std::uint64_t word() const { return target.wide ? 8 : 4; }
  void number(std::uint64_t value) { put_field(table.contents, value, static_cast<int>(word()), target.big_endian); }
  void address(std::size_t section, std::uint64_t offset) {
    // The entry takes the placeholder's offset before the zero is appended, so it names that very
    // word.
    table.addresses.push_back({table.contents.size(), section, offset});
    number(0);
  }
  // A copy's address and size, or two zeros where none is stored.
  void copy(bool stored, std::uint64_t offset, std::uint64_t size) {
    if (stored) address(the_data, offset);
    if (!stored) number(0);
    number(stored ? size : 0);
  }
};

// Where `text` lies in the strings, added once.
std::uint64_t string_at(std::string& strings, std::map<std::string, std::uint64_t>& seen, const std::string& text) {
  // emplace keeps the first offset for a text, so files of one MIME type share its string. Only a
  // new text is appended, with its terminating NUL.
  const auto [found, added] = seen.emplace(text, strings.size());
  if (added) strings.append(text.c_str(), text.size() + 1);
  return found->second;
}

}  // namespace

bool table_in_object(const object_target& target) {
  return target.family == object_family::elf && !target.elf.table_section.empty() &&
         elf_writes_addresses(target.elf);
}

elf_additions table_sections(const std::string& name, const elf_target& target, const std::vector<bundle_file>& files,
                             const std::vector<mime_override>& types) {
  elf_additions added;
  added.sections.resize(3);
  elf_added_section& table = added.sections[table_section - 1];
  elf_added_section& strings = added.sections[strings_section - 1];
  elf_added_section& index = added.sections[index_section - 1];
  table_writer writer{target, table};
  table.name = target.table_section + "." + name + "_files";
  table.flags = target.table_flags;
  table.alignment = writer.word();
  strings.name = ".rodata." + name + "_arraysrc_strings";
  strings.flags = elf::flag_alloc;
  index.name = ".rodata." + name + "_arraysrc_index";
  index.flags = elf::flag_alloc;
  index.alignment = writer.word();

  std::map<std::string, std::uint64_t> types_seen;  // few types, many files
  for (const bundle_file& file : files) {
    // Nine words per file, in the struct's field order. Paths and etags are appended afresh for
    // each file; only MIME types are shared.
    writer.address(strings_section, strings.contents.size());
    strings.contents.append(file.path.c_str(), file.path.size() + 1);
    // The data word is zero when the raw bytes aren't stored, yet the size below is still written.
    if (file.raw_stored) writer.address(the_data, file.offset);
    if (!file.raw_stored) writer.number(0);
    writer.number(file.size);
    writer.address(strings_section, string_at(strings.contents, types_seen, mime_type(file.path, types)));
    writer.address(strings_section, strings.contents.size());
    // The etag is the hash in hexadecimal, inside double quotes.
    strings.contents += '"' + hexadecimal(file.hash) + '"' + '\0';
    writer.copy(!file.gzip_source.empty(), file.gzip_offset, file.gzip_size);
    writer.copy(!file.br_source.empty(), file.br_offset, file.br_size);
  }
  // `<name>_files` covers this all-zero entry too, so 3 files on a wide target make a table of 4 ×
  // 9 × 8 = 288 bytes.
  for (std::uint64_t field = 0; field < fields_per_file; ++field) writer.number(0);  // the entry that ends it

  // The count and the mask are words; each slot 32 bits.
  const std::vector<byte_count> slots = path_slots(files);
  const int word = static_cast<int>(writer.word());
  put_field(index.contents, files.size(), word, target.big_endian);
  // The mask word is one less than the number of slots.
  put_field(index.contents, slots.size() - 1, word, target.big_endian);
  for (const byte_count slot : slots) put_field(index.contents, static_cast<std::uint64_t>(slot), 4, target.big_endian);

  const std::uint64_t w = writer.word();
  // On a wide target with 4 slots, the index is 8 + 8 + 16 bytes: the count at 0, the mask at 8
  // and the slots at 16.
  added.symbols = {{name + "_files", table_section, 0, table.contents.size(), false},
                   {name + "_count", index_section, 0, w, false},
                   {name + "_arraysrc_mask", index_section, w, w, true},
                   {name + "_arraysrc_slots", index_section, 2 * w, 4 * slots.size(), true}};
  return added;
}

}  // namespace arraysrc::embed
