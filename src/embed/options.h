// arraysrc-embed's command line: one table of options drives the parsing,
// the usage text and the refusals.
#pragma once

#include <string>
#include <vector>

#include "embed/request.h"

namespace arraysrc::embed {

enum class parse_result {
  request,  // `request` is filled and checked
  help,     // --help: print the usage text
  version,  // --version
  usage,    // wrong arguments: print the usage text
  refused,  // `problem` says what is wrong
};

/// Reads `arguments` (the program's name first) into `request`. Refuses a
/// name that can't compile, an unknown option, one without its value or one
/// the command doesn't take, and a value out of range; checks no file.
parse_result parse_request(const std::vector<std::string>& arguments, embed_request& request, std::string& problem);

/// `arguments` with every `--options-file File` replaced by File's lines, one
/// argument a line, byte for byte (a line feed ends a line; the last may
/// lack it). Build rules pass values this way so that no shell or list
/// syntax of theirs splits one. False, with `problem` set, if a file can't
/// be read or names another options file.
bool expand_options_files(const std::vector<std::string>& arguments, std::vector<std::string>& expanded,
                          std::string& problem);

/// Reads a thread count from 1 to 256, as --jobs and ARRAYSRC_JOBS give it.
bool parse_jobs(const std::string& text, unsigned& jobs);

/// The usage text, with "%s" where the program's name goes (three times).
std::string usage_text();

}  // namespace arraysrc::embed
