/*
 * Builds the C text of a bundle from its sorted files and where each lies in the blob.
 * bundle_source writes a banner and the declarations, then the blob: an extern bound to a native
 * object's symbol, or `.incbin` under the GNU-assembler condition with a COFF extern or the
 * included array text as the other branch. It then writes arrays for overlong paths, one table row
 * per file, the open-addressed index from path_slots and the `find` part, plus the reader's parts
 * when asked. The index holds table positions plus one, so it must be built from the same file
 * order as the rows.
 */
#include "embed/bundle_text.h"

#include "embed/c_names.h"
#include "embed/embed_text.h"
#include "embed/mime_types.h"
#include "embed/runtime_text.h"

namespace arraysrc::embed {
namespace {

// C89 compilers need take no string longer than 509 bytes; a longer path is
// spelt as an array of its bytes instead.
constexpr std::size_t longest_literal = 509;

// Spells the path as the decimal values of its bytes ending in 0, so the array is terminated like
// the literal it replaces; "ab" gives {97,98,0}. Its name is the one table_row writes for the same
// index.
std::string path_array(const std::string& name, std::size_t index, const std::string& path) {
  std::string text = "static const char " + name + "_arraysrc_path_" + decimal(static_cast<byte_count>(index)) +
                     "[] = {";
  for (const char c : path) text += decimal(static_cast<unsigned char>(c)) + ",";
  return text + "0};\n";
}

// An address in the bytes.
std::string address(const std::string& bytes, byte_count offset) { return bytes + " + " + decimal(offset); }

// A copy's address and size in the table, or none.
std::string copy_fields(const std::string& bytes, bool stored, byte_count offset, byte_count size) {
  // Whether a copy is stored is judged by its source path being non-empty; a copy that isn't gets
  // a null address and a zero size.
  return stored ? address(bytes, offset) + ", " + decimal(size) : "0, 0";
}

// One file's entry in the table, from the template's `row`.
std::string table_row(std::string_view row, const std::string& name, const std::string& bytes, std::size_t index,
                      const bundle_file& file, const std::vector<mime_override>& types) {
  // A path over 509 bytes is named by the array bundle_source wrote for this index before the
  // table; any other goes in as an escaped literal.
  const std::string path = file.path.size() > longest_literal
                               ? name + "_arraysrc_path_" + decimal(static_cast<byte_count>(index))
                               : '"' + c_string_contents(file.path) + '"';
  return fill_holes(row,
                    {{"path", path},
                     {"data", file.raw_stored ? address(bytes, file.offset) : "0"},
                     {"size", decimal(file.size)},
                     {"mime", '"' + c_string_contents(mime_type(file.path, types)) + '"'},
                     {"etag", etag_literal(file.hash)},
                     {"gzip", copy_fields(bytes, !file.gzip_source.empty(), file.gzip_offset, file.gzip_size)},
                     {"br", copy_fields(bytes, !file.br_source.empty(), file.br_offset, file.br_size)}});
}

}  // namespace

byte_count file_alignment(const data_layout& layout) {
  // An alignment of zero or below falls back to 16.
  return layout.alignment > 0 ? layout.alignment : 16;
}

std::vector<byte_count> path_slots(const std::vector<bundle_file>& files) {
  // Doubles from 1 until the count is at least twice the files: 3 files go 1, 2, 4, 8, giving 8
  // slots. With no files it stays 1, one empty slot. At most half the slots fill, so the probe
  // below always finds a free one.
  std::size_t size = 1;
  while (size < 2 * files.size()) size *= 2;
  std::vector<byte_count> slots(size, 0);
  for (std::size_t i = 0; i < files.size(); ++i) {
    // 32-bit FNV-1a: its offset basis, then for each byte taken as unsigned, xor and multiply by
    // its prime.
    std::uint32_t hash = 2166136261u;
    for (const char c : files[i].path) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    // The size is a power of two, so masking with size minus one takes the hash modulo the size; a
    // taken slot sends the search to the next one, wrapping through the same mask.
    std::size_t slot = hash & (size - 1);
    while (slots[slot] != 0) slot = (slot + 1) & (size - 1);
    // Position plus one is stored, so that 0 keeps meaning an empty slot.
    slots[slot] = static_cast<byte_count>(i + 1);
  }
  return slots;
}

std::string bundle_symbol(const std::string& name) { return "arraysrc_bundle_" + name + "_bytes"; }

std::string bundle_bytes_name(const std::string& name) { return name + "_arraysrc_bytes"; }

std::uint64_t placement_hash(const std::vector<bundle_file>& files, byte_count blob_size) {
  // Writes every field that fixes where a file's bytes lie, and its content hash, with separators
  // and the path ended by a NUL, then the blob size. It then hashes the text with 64-bit FNV-1a,
  // so any change of place, size or bytes changes the symbol.
  std::string placement;
  for (const bundle_file& file : files) {
    placement += file.path + '\0' + decimal(file.offset) + ',' + decimal(file.size) + ',';
    placement += hexadecimal(file.hash) + ',' + decimal(file.gzip_offset) + ',' + decimal(file.gzip_size) + ',';
    placement += decimal(file.br_offset) + ',' + decimal(file.br_size) + ';';
  }
  placement += decimal(blob_size);
  return hash_bytes(hash_start, {reinterpret_cast<const unsigned char*>(placement.data()), placement.size()});
}

std::string blob_object_symbol(const std::string& name, std::uint64_t placement) {
  // The placement hash in hexadecimal after an underscore, so "site" gives "site_arraysrc_bytes_"
  // and that text.
  return bundle_bytes_name(name) + "_" + hexadecimal(placement);
}

std::string bundle_array_opening(const std::string& name) {
  // The `<name>_ARRAYSRC_LAYOUT` macro that opens the declaration is defined by bundle_source,
  // through layout_macro, just before the array text is included.
  return name + "_ARRAYSRC_LAYOUT static const unsigned char " + bundle_bytes_name(name) +
         "[] = {\n    ";
}

std::string bundle_declarations(const std::string& name, bool live, bool reader) {
  // The header parts in fixed order: head, live or embedded, read when asked, and tail. Each is
  // filled with the name alone, so the text varies only with the name, live and reader.
  const std::vector<hole> holes{{"name", name}};
  return runtime_part(runtime_file::bundle_header, "head", holes) +
         runtime_part(runtime_file::bundle_header, live ? "live" : "embedded", holes) +
         (reader ? runtime_part(runtime_file::bundle_header, "read", holes) : "") +
         runtime_part(runtime_file::bundle_header, "tail", holes);
}

std::string bundle_header(const std::string& name, bool live, bool reader) {
  return runtime_part(runtime_file::bundle_header, "banner") + bundle_declarations(name, live, reader);
}

// The generated text holds backslash-escaped quotes around the hash's hexadecimal text, so the C
// string's value is the hash in double quotes.
std::string etag_literal(std::uint64_t hash) { return "\"\\\"" + hexadecimal(hash) + "\\\"\""; }

std::string bundle_source(const std::string& name, const data_layout& layout, const blob_reference& blob,
                          const std::vector<bundle_file>& files, byte_count blob_size, std::uint64_t hash,
                          const std::vector<mime_override>& types, bool reader) {
  const std::string& n = name;
  // Any format but data_source means the bytes live in an object built apart, under object_symbol.
  // Otherwise they are the array named by bundle_bytes_name.
  const bool separate = blob.format != object_format::data_source;
  const std::string bytes = separate ? blob.object_symbol : bundle_bytes_name(n);
  // A table beside an object of the bytes names no file: it is the same
  // text wherever the build runs.
  std::string text = separate ? size_banner(blob_size) : generated_banner(blob_size, hash);
  // The declarations again, so that the data source needs no include path.
  text += bundle_declarations(n, false, reader);
  text += runtime_part(runtime_file::lookup, "open");
  // A native object needs only an extern bound by `__asm__` to its symbol, with no preprocessor
  // branch; so the branch below writes nothing for it.
  if (blob.format == object_format::native) {
    // The blob's object is linked beside this one: no file is named, so this
    // compiles anywhere, and changes only with the files' paths and sizes.
    text += "extern const unsigned char " + bytes + "[] __asm__(\"" + bytes + "\");\n";
  } else {
    // Under the GNU-assembler condition the bytes come from `.incbin` of the blob under
    // bundle_symbol, and the C name is bound to that assembler name.
    text += gnu_assembler_condition;
    text += "extern const unsigned char " + bytes + "[] __asm__(\"" + bundle_symbol(n) + "\");\n";
    text += incbin_definition(bundle_symbol(n), blob.path, blob_size > 0, blob_size, file_alignment(layout),
                              layout.section, hash);
  }
  // Elsewhere the blob is an object file linked in beside this one, or else
  // its array text, aligned as the assembler would align it.
  if (blob.format == object_format::native) {
  } else if (blob.format == object_format::coff) {
    // For COFF the other branch only declares the array, which the COFF object linked beside it
    // defines.
    text += "#else\n"
            "extern const unsigned char " + bytes + "[];\n"
            "#endif\n";
  } else {
    // Otherwise the other branch defines the layout macro before including the array text, whose
    // opening uses it.
    text += "#else\n" +
          layout_macro(n + "_ARRAYSRC_LAYOUT", file_alignment(layout), layout.section,
                       has_placement(layout)) +
          "#include \"" + blob.array_include + "\"\n"
          "#endif\n";
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    // These arrays must precede the table rows that name them.
    if (files[i].path.size() > longest_literal) text += path_array(n, i, files[i].path);
  }
  text += runtime_part(runtime_file::lookup, "table",
                       {{"name", n}, {"count", decimal(static_cast<byte_count>(files.size()))}});
  const std::string_view row = runtime_template_part(runtime_file::lookup, "row");
  // Rows follow the files' order, so row i is the one path_slots refers to as i + 1.
  for (std::size_t i = 0; i < files.size(); ++i) text += table_row(row, n, bytes, i, files[i], types);
  const std::vector<byte_count> slots = path_slots(files);
  std::string slot_values;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // Sixteen slot values to a line, each followed by a comma.
    slot_values += i % 16 == 0 ? "\n  " : " ";
    slot_values += decimal(slots[i]) + ",";
  }
  // The slot type is chosen from the file count, "short" below 65535 files and "long" otherwise;
  // the template decides how it is declared.
  text += runtime_part(runtime_file::lookup, "index",
                             {{"name", n},
                              {"slot_type", files.size() < 65535 ? "short" : "long"},
                              {"slot_count", decimal(static_cast<byte_count>(slots.size()))},
                              {"slots", slot_values}});
  // The mask is the slot count minus one with a UL suffix: 8 slots give "7UL". There is always at
  // least one slot, so this can't wrap.
  text += runtime_part(runtime_file::lookup, "find",
                       {{"name", n}, {"mask", decimal(static_cast<byte_count>(slots.size() - 1)) + "UL"}});
  if (reader) {
    text += runtime_part(runtime_file::reader, "decoder") + runtime_part(runtime_file::reader, "read", {{"name", n}});
  }
  return text;
}

std::string bundle_lookup_source(const std::string& name, bool reader) {
  // The mask is given as the symbol `<name>_arraysrc_mask` rather than a number, and `extern`
  // stands for the table and index. The text is then the same for any set of files.
  const std::vector<hole> holes{{"name", name}, {"mask", name + "_arraysrc_mask"}};
  std::string text = runtime_part(runtime_file::bundle_header, "banner") + bundle_declarations(name, false, reader) +
                     runtime_part(runtime_file::lookup, "open") + runtime_part(runtime_file::lookup, "extern", holes) +
                     runtime_part(runtime_file::lookup, "find", holes);
  if (reader) {
    text += runtime_part(runtime_file::reader, "decoder") + runtime_part(runtime_file::reader, "read", holes);
  }
  return text;
}

}  // namespace arraysrc::embed
