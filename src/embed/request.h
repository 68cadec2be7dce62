// What one run of arraysrc-embed is asked to make, as its command line gives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "embed/bundle_files.h"
#include "embed/coff_object.h"
#include "embed/compressed_copies.h"
#include "embed/layout.h"
#include "embed/mime_types.h"
#include "embed/object_template.h"

namespace arraysrc::embed {

enum class embed_command {
  automatic,  // #embed where the compiler has it, else the array text
  array,      // the array text alone, as the command line writes it
  object,     // one definition in a data source; the header declares it
  bundle,     // many files, a table sorted by path and its lookup
};

/// Where the bytes go that no compiler reads through #embed or a header.
enum class object_format {
  data_source,  // a C source: .incbin of a copy under GCC and Clang, the array text elsewhere
  coff,         // a COFF object written here, which MSVC-like toolchains link as it is
  native,       // an ELF or Mach-O object written here for the target the template describes
};

struct embed_request {
  embed_command command = embed_command::automatic;
  std::string input;        // the file embedded (not for bundles)
  std::string name;         // the array's or the bundle's name in C
  std::string header;
  std::string symbol;       // the object mode's assembler name
  std::string data_source;  // the object mode's and the bundle's definitions
  data_layout layout;
  object_format format = object_format::data_source;
  coff_machine machine = coff_machine::x64;
  // An object the target's compiler made from an empty source: the objects
  // written here copy its target. Where it isn't understood, the data source
  // assembles the bytes instead, and the template itself is the object.
  std::string template_path;
  object_target target;
  // Write the array text that compilers without .incbin read: not for a
  // template understood (GCC or Clang for a target known here) nor for
  // WebAssembly, whose compiler assembles the bytes; yes for a template of
  // a target not known here, whose compiler may need it (read_target).
  bool array_text = true;
  // Side files at paths of the build rule's choosing; "" names them after
  // the header (or the bundle's data source).
  std::string bytes_path;
  std::string array_path;
  std::string object_path;  // the COFF, ELF or Mach-O object, or the template's copy
  // Bundles only.
  bundle_selection selection;
  std::vector<std::string> file_lists;  // files listing more files, one a line
  std::string depfile;
  std::string depfile_target;  // the depfile's rule: the header unless given
  // Past this many files the depfile names none of them: the rule runs on
  // every build, and a manifest beside the depfile ends an unchanged run early.
  std::uint64_t depfile_limit = 10000;
  std::uint64_t arguments_hash = 0;  // of the whole command line, for that manifest
  std::vector<mime_override> mime_types;  // over the built-in table
  std::vector<codec> compress;            // the compressed copies to store
  byte_count compress_min_saving = 10;    // percent of the size a copy must save to be stored
  std::string compress_cache;             // where copies are kept by content; "" beside the data source
  bool compress_all = false;              // also try formats compressed already (images, fonts, archives)
  unsigned jobs = 0;                      // threads that compress; 0: ARRAYSRC_JOBS, else every hardware thread
  // A file whose gzip copy is stored keeps only that copy (its data is
  // NULL), and <name>_read decodes it.
  bool store_compressed = false;
  // The program reads the files from their folder when it runs: the build
  // embeds no bytes and depends on none of them.
  bool live = false;
};

}  // namespace arraysrc::embed
