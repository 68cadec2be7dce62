// arraysrc-embed: what the arraysrc_embed and arraysrc_bundle build rules
// run. It writes the header the user includes and the files beside it,
// quietly, each replaced in one step and left untouched when its text would
// not change, so that nothing that includes it recompiles for nothing:
//
//   arraysrc-embed auto|array|object InFile Header Name [Symbol DataSource]
//   arraysrc-embed bundle Name Header DataSource [--directory Dir ...] ...
//   arraysrc-embed --help | --version
//
// auto:   Header uses #embed on a copy of the input where the compiler has
//         it, else includes the tool's text; both sit beside Header.
// array:  Header is the tool's text, exactly as `arraysrc` writes it.
// object: Header declares the array under the assembler name Symbol, and
//         DataSource defines it once (.incbin of the copy, or the tool's text).
// bundle: Header declares a table of files sorted by path and its lookup;
//         DataSource defines them over one blob of every file's bytes.
#include <cstdio>
#include <string>
#include <vector>

#include "arraysrc/array_writer.h"
#include "arraysrc/chunk_stream.h"
#include "embed/bundle.h"
#include "embed/c_names.h"
#include "embed/coff_object.h"
#include "embed/embed_text.h"
#include "embed/outputs.h"
#include "files/file_system.h"
#include "files/input_file.h"
#include "files/messages.h"
#include "files/output_file.h"

namespace {

using namespace arraysrc;
using namespace arraysrc::files;
using namespace arraysrc::embed;

const char* const usage =
    "Usage: %s auto|array|object InFile Header Name [Symbol DataSource] [--text] [--align N] [--section Name]\n"
    "           [--coff x64|x86|arm64]\n"
    "       %s bundle Name Header DataSource [--directory Dir [--glob Pattern]... [--exclude Pattern]...]\n"
    "           [--file File]... [--files-from ListFile] [--base Dir] [--prefix Prefix]\n"
    "           [--align N] [--section Name] [--depfile File [--depfile-target Target]] [--incbin-only]\n"
    "           [--coff x64|x86|arm64]\n"
    "       %s --help | --version\n";

int usage_error(const std::string& program) {
  std::fprintf(stderr, usage, program.c_str(), program.c_str(), program.c_str());
  return status_usage;
}

int refuse(const std::string& program, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), what.c_str());
  return status_usage;
}

/// The arguments after the mode: options (`--name value`, or `--name` for a
/// flag) and the positional arguments, in their order.
struct command_line {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;
};

bool is_flag(const std::string& option) { return option == "--incbin-only" || option == "--text"; }

bool takes_value(const std::string& option) {
  for (const char* known : {"--directory", "--glob", "--exclude", "--file", "--files-from", "--base", "--prefix",
                            "--depfile", "--depfile-target", "--align", "--section", "--coff"}) {
    if (option == known) return true;
  }
  return false;
}

// Parses arguments[2...]; false, with `problem` set, for an unknown option
// or one without its value.
bool parse(const std::vector<std::string>& arguments, command_line& line, std::string& problem) {
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.rfind("--", 0) != 0) {
      line.positional.push_back(argument);
    } else if (is_flag(argument)) {
      line.options.emplace_back(argument, "");
    } else if (!takes_value(argument)) {
      problem = "unknown option " + argument;
      return false;
    } else if (i + 1 < arguments.size()) {
      line.options.emplace_back(argument, arguments[++i]);
    } else {
      problem = argument + " given without a value";
      return false;
    }
  }
  return true;
}

std::string base_name(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Two names of one file, whether or not it exists yet.
bool same_path(const std::string& a, const std::string& b) {
  return same_file(status_of(a), status_of(b)) || normal_absolute(a) == normal_absolute(b);
}

std::string name_refusal(const std::string& name) {
  const char* problem = name_problem(name);
  return *problem == '\0' ? "" : "'" + name + "' " + problem;
}

// An alignment the assembler and every compiler take: a power of two up to a page.
bool parse_alignment(const std::string& text, byte_count& alignment) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  alignment = std::stoll(text);
  return alignment >= 1 && alignment <= 4096 && (alignment & (alignment - 1)) == 0;
}

// Reads --text, --align or --section into `layout`; "" or what is wrong.
std::string read_layout(const std::string& name, const std::string& value, data_layout& layout) {
  if (name == "--text") {
    layout.text = true;
  } else if (name == "--align") {
    if (!parse_alignment(value, layout.alignment)) return "--align '" + value + "' is no power of two from 1 to 4096";
  } else if (!is_section_name(value)) {
    return "--section '" + value + "' may hold only letters, digits, '.', '_', '$' and ','";
  } else {
    layout.section = value;
  }
  return "";
}

std::string read_machine(const std::string& value, coff_machine& machine) {
  return parse_coff_machine(value, machine) ? "" : "--coff '" + value + "' is none of x64, x86 and arm64";
}

int run_single(const std::string& program, const std::string& mode_name, const command_line& line) {
  const embed_mode mode = mode_name == "object" ? embed_mode::object
                          : mode_name == "array" ? embed_mode::array
                                                 : embed_mode::automatic;
  const std::size_t expected = mode == embed_mode::object ? 5 : 3;
  if (line.positional.size() != expected) return usage_error(program);
  embedded_data data;
  bool coff = false;
  coff_layout object;
  for (const auto& [option, value] : line.options) {
    std::string problem;
    if (option == "--text" || option == "--align" || option == "--section") {
      problem = read_layout(option, value, data.layout);
    } else if (option == "--coff" && mode == embed_mode::object) {
      problem = read_machine(value, object.machine);
      coff = true;
    } else if (option == "--coff") {
      problem = "--coff applies to the object mode only";
    } else {
      problem = "unknown option " + option;
    }
    if (!problem.empty()) return refuse(program, problem);
    // The array mode is the command line's exact text, which has no layout.
    if (mode == embed_mode::array) return refuse(program, option + " does not apply to the array mode");
  }
  const std::string& input_path = line.positional[0];
  const std::string& header = line.positional[1];
  // Refused before anything is read or written: a header that can't
  // compile, or an output that overwrites another.
  if (const std::string refusal = name_refusal(line.positional[2]); !refusal.empty()) return refuse(program, refusal);
  if (mode == embed_mode::object) {
    const std::string& symbol = line.positional[3];
    const std::string& data_source = line.positional[4];
    if (!is_c_identifier(symbol)) return refuse(program, "Symbol '" + symbol + "' is no C identifier");
    if (same_path(data_source, header)) return refuse(program, "DataSource '" + data_source + "' is the header");
    if (same_path(data_source, input_path)) return refuse(program, "DataSource '" + data_source + "' is the input");
  }
  const std::string bytes_path = header + bytes_suffix;
  const std::string array_path = header + array_suffix;
  data.name = line.positional[2];
  data.header_name = base_name(header);

  input_file input;
  if (const int status = open_input_or_fail(program, input_path, input); status != status_success) return status;
  data.size = input.size;

  if (mode == embed_mode::array || coff) {
    const int status = mode == embed_mode::array
                           ? reported(program, header, write_array_text(header, input, data.name))
                           : reported(program, header,
                                      write_text(header, object_header(data, line.positional[3]), input.identity));
    if (status != status_success) return status;
    // The array text alone, or a header over an object file, need no side files.
    (void)remove_if_present(bytes_path);
    (void)remove_if_present(array_path);
  }
  if (mode == embed_mode::array) return status_success;
  if (coff) {
    // An object file that MSVC-like toolchains link as it is: no compiler,
    // whatever the size. An empty input still gives one byte.
    const std::string& data_source = line.positional[4];
    object.symbol = data.name;
    object.zero_after = data.layout.text || input.size == 0;
    if (data.layout.alignment > 0) object.alignment = data.layout.alignment;
    if (!data.layout.section.empty()) object.section = data.layout.section;
    return reported(program, data_source, write_coff_object(data_source, input, object), input_path);
  }
  // Side files first, so that a header never names a file not yet there.
  int status = reported(program, bytes_path,
                        write_framed_copy(bytes_path, input, "", data.layout.text, "", &data.hash), input_path);
  if (status != status_success) return status;
  const std::string opening = array_opening(data, mode);
  if (data.layout.text) {
    // The array text of the copy, which ends in the zero byte.
    input_file copy;
    if (const int opened = open_input_or_fail(program, bytes_path, copy); opened != status_success) return opened;
    status = reported(program, array_path, write_array_text(array_path, copy, data.name, opening));
  } else {
    status = reported(program, array_path, write_array_text(array_path, input, data.name, opening));
  }
  if (status != status_success) return status;
  if (mode == embed_mode::automatic) {
    return reported(program, header, write_text(header, embed_header(data), input.identity));
  }
  const std::string& symbol = line.positional[3];
  const std::string& data_source = line.positional[4];
  status = reported(program, header, write_text(header, object_header(data, symbol), input.identity));
  if (status != status_success) return status;
  return reported(program, data_source, write_text(data_source, object_source(data, symbol, bytes_path), input.identity));
}


void add_listed(const std::string& line, std::vector<bundle_file>& listed) {
  if (line.empty()) return;
  const std::size_t tab = line.find('\t');
  if (tab == std::string::npos) {
    listed.push_back(bundle_file{"", line});
  } else {
    listed.push_back(bundle_file{line.substr(0, tab), line.substr(tab + 1)});
  }
}

// Reads one file per line, "<File>" or "<Path>\t<File>" to name it in the
// bundle; empty lines are skipped, and a line may end in "\r\n" as a
// Windows editor writes it.
bool read_list(const std::string& path, std::vector<bundle_file>& listed) {
  file_handle list(open_for_reading(path));
  if (!list) return false;
  std::string line;
  for (int c; (c = std::fgetc(list.get())) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    add_listed(line, listed);
    line.clear();
  }
  add_listed(line, listed);
  return !std::ferror(list.get());
}

// Fills `request` from the command line; returns status_success or the
// status of the message printed.
int read_bundle_request(const std::string& program, const command_line& line, bundle_request& request) {
  if (line.positional.size() != 3) return usage_error(program);
  request.name = line.positional[0];
  request.header = line.positional[1];
  request.data_source = line.positional[2];
  if (const std::string refusal = name_refusal(request.name); !refusal.empty()) return refuse(program, refusal);
  for (const auto& [option, value] : line.options) {
    if (option == "--directory") {
      request.directory = value;
    } else if (option == "--glob") {
      request.globs.push_back(value);
    } else if (option == "--exclude") {
      request.excludes.push_back(value);
    } else if (option == "--file") {
      request.listed.push_back(bundle_file{"", value});
    } else if (option == "--files-from") {
      if (!read_list(value, request.listed)) return fail(program, "can't open source file", value, status_input_not_opened);
    } else if (option == "--base") {
      request.base = value;
    } else if (option == "--prefix") {
      request.prefix = value;
    } else if (option == "--depfile") {
      request.depfile = value;
    } else if (option == "--depfile-target") {
      request.depfile_target = value;
    } else if (option == "--align" || option == "--section") {
      if (const std::string problem = read_layout(option, value, request.layout); !problem.empty()) {
        return refuse(program, problem);
      }
    } else if (option == "--incbin-only") {
      request.array_bytes = false;
    } else if (option == "--coff") {
      if (const std::string problem = read_machine(value, request.machine); !problem.empty()) {
        return refuse(program, problem);
      }
      request.coff = true;
      request.array_bytes = false;
    } else {
      return refuse(program, "unknown option " + option);
    }
  }
  if (request.directory.empty() && (!request.globs.empty() || !request.excludes.empty())) {
    return refuse(program, "--glob and --exclude need --directory");
  }
  if (request.base.empty()) request.base = request.directory.empty() ? "." : request.directory;
  if (request.depfile_target.empty()) request.depfile_target = request.header;
  if (same_path(request.data_source, request.header)) {
    return refuse(program, "DataSource '" + request.data_source + "' is the header");
  }
  return status_success;
}

// Streams every file into the blob at `path`: each aligned, then a zero byte.
// Sets each file's offset and size as it goes.
int write_blob(const std::string& program, const std::string& path, std::vector<bundle_file>& files,
               byte_count alignment, std::uint64_t& hash, byte_count& blob_size) {
  static const unsigned char zeros[4096] = {};
  piecewise_output pieces;
  if (const write_result opened = begin_pieces(pieces, path, file_status{}); opened != write_result::written) {
    return reported(program, path, opened);
  }
  pieces.hashing = true;
  for (bundle_file& file : files) {
    input_file input;
    if (const int status = open_input_or_fail(program, file.source, input); status != status_success) {
      discard_output(pieces.output);
      return status;
    }
    const std::size_t padding = static_cast<std::size_t>((alignment - pieces.written % alignment) % alignment);
    file.offset = pieces.written + static_cast<byte_count>(padding);
    file.size = input.size;
    if (!write_piece(pieces, zeros, padding)) return reported(program, path, write_result::failed);
    if (const write_result copied = copy_piece(pieces, input.stream.get(), input.size); copied != write_result::written) {
      return reported(program, path, copied, file.source);
    }
    if (!write_piece(pieces, zeros, 1)) return reported(program, path, write_result::failed);
  }
  hash = pieces.hash;
  blob_size = pieces.written;
  return reported(program, path, finish_pieces(pieces));
}

int run_bundle(const std::string& program, const command_line& line) {
  bundle_request request;
  if (const int status = read_bundle_request(program, line, request); status != status_success) return status;
  const std::string blob_path = request.data_source + bytes_suffix;
  const std::string array_path = request.data_source + array_suffix;
  // A tree that holds the build folder must not take in the bundle's own outputs.
  std::vector<file_status> outputs;
  for (const std::string& path :
       {request.header, request.data_source, blob_path, array_path, request.data_source + object_suffix, request.depfile}) {
    if (!path.empty()) outputs.push_back(status_of(path));
  }

  std::vector<bundle_file> files;
  std::vector<std::string> folders;
  std::string problem;
  if (!request.directory.empty()) {
    if (status_of(request.directory).kind != file_kind::directory) {
      return fail(program, "can't open source folder", request.directory, status_input_not_opened);
    }
    if (!walk_directory(request, outputs, files, folders, problem)) {
      return fail(program, "can't read source folder", problem, status_io_failed);
    }
  }
  if (!add_listed_files(request, files, problem)) {
    return refuse(program, "'" + problem + "' is not inside the base folder '" + request.base + "'");
  }
  if (!sort_files(files, problem)) return refuse(program, "two files have the path '" + problem + "'");

  std::uint64_t hash = 0;
  byte_count blob_size = 0;
  if (const int status = write_blob(program, blob_path, files, file_alignment(request), hash, blob_size);
      status != status_success) {
    return status;
  }
  if (request.array_bytes || request.coff) {
    input_file blob;
    if (const int status = open_input_or_fail(program, blob_path, blob); status != status_success) return status;
    int status = status_success;
    if (request.array_bytes) {
      status = reported(program, array_path, write_array_text(array_path, blob, "", bundle_array_opening(request)));
    }
    if (status == status_success && request.coff) {
      // The blob as an object file, which the data source's table refers to.
      coff_layout object;
      object.machine = request.machine;
      object.symbol = bundle_bytes_name(request.name);
      object.alignment = file_alignment(request);
      object.zero_after = blob_size == 0;
      if (!request.layout.section.empty()) object.section = request.layout.section;
      const std::string object_path = request.data_source + object_suffix;
      status = reported(program, object_path, write_coff_object(object_path, blob, object), blob_path);
    }
    if (status != status_success) return status;
  }
  if (!request.array_bytes) (void)remove_if_present(array_path);
  const file_status none;
  int status = reported(program, request.header, write_text(request.header, bundle_header(request.name, files.size()), none));
  if (status == status_success) {
    const std::string source = bundle_source(request, files, blob_size, hash, blob_path, base_name(array_path));
    status = reported(program, request.data_source, write_text(request.data_source, source, none));
  }
  if (status == status_success && !request.depfile.empty()) {
    const std::string text = depfile_text(request.depfile_target, files, folders);
    status = reported(program, request.depfile, write_text(request.depfile, text, none));
  }
  return status;
}

int run_embed(const std::vector<std::string>& arguments) {
  const std::string program = program_name(arguments, "arraysrc-embed");
  const std::string mode = arguments.size() > 1 ? arguments[1] : "";
  if (arguments.size() == 2 && mode == "--help") {
    std::printf(usage, program.c_str(), program.c_str(), program.c_str());
    return status_success;
  }
  if (arguments.size() == 2 && mode == "--version") {
    std::printf("arraysrc-embed %s\n", ARRAYSRC_VERSION);
    return status_success;
  }
  command_line line;
  std::string problem;
  if (!parse(arguments, line, problem)) return refuse(program, problem);
  if (mode == "bundle") return run_bundle(program, line);
  if (mode == "auto" || mode == "array" || mode == "object") return run_single(program, mode, line);
  return usage_error(program);
}

}  // namespace

int main(int argc, char* argv[]) {
  prepare_process();
  return run_embed(utf8_arguments(argc, argv));
}
