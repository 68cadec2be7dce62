// The one place that decides what a run writes: every output's path, what it
// holds and so which writer writes it, in the order they are written.
#pragma once

#include <string>
#include <vector>

#include "embed/request.h"

namespace arraysrc::embed {

enum class output_kind {
  input_copy,     // the input's bytes, then TEXT's zero: what #embed and .incbin read
  array_text,     // the array text of the copy (or the blob), for compilers without #embed or .incbin
  array_header,   // the array mode's header: the command line's exact text
  embed_header,   // #embed of the copy where the compiler has it, else its array text
  object_header,  // a declaration of the one definition
  object_source,  // the one definition: .incbin of the copy, or its array text
  input_object,   // the input as a COFF, ELF or Mach-O object, linked as it is
  template_copy,  // the template as it is, an empty object, where the data source assembles the bytes
  blob,           // every file of a bundle, each aligned and followed by a zero byte
  blob_object,    // the blob as a COFF, ELF or Mach-O object
  bundle_header,
  bundle_source,
  live_header,    // a live bundle's: the same names, over the files read when the program runs
  live_source,    // the reader of the bundle's folder, with its rules
  depfile,
};

struct planned_output {
  output_kind kind;
  std::string path;
};

struct embed_plan {
  std::vector<planned_output> outputs;  // side files first: a header never names a file not yet there
  std::vector<std::string> stale;       // side files that this configuration doesn't write, removed
  // The side files the texts name, whether or not this configuration writes them.
  std::string bytes_path;
  std::string array_path;
};

/// Plans the outputs of `request`. False, with `problem` set, for outputs
/// that would overwrite the input or one another, or a side file that isn't
/// where the texts that name it would find it.
bool plan_outputs(const embed_request& request, embed_plan& plan, std::string& problem);

}  // namespace arraysrc::embed
