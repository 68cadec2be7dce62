/*
 * Turns the program's arguments into an embed_request, with one table of option specs driving the
 * lookup, the per-mode check, the setting of values and the usage text. parse_request takes the
 * mode from the first argument and then walks the rest. Each option and its value go to apply,
 * which writes through the spec's member pointers and then runs the case its reading names; any
 * argument not starting with "--" is kept as positional. complete then puts the positional
 * arguments in place by mode and checks the names. expand_options_files builds an argument list of
 * the same shape, with the lines of option files spliced in.
 */
#include "embed/options.h"

#include <algorithm>
#include <cstdio>

#include "embed/c_names.h"
#include "embed/contract.h"
#include "files/file_system.h"

namespace arraysrc::embed {
namespace {

// Which commands take an option: a bit per command. The array mode takes
// none: it is the command line's exact text.
constexpr unsigned for_auto = 1u << static_cast<unsigned>(embed_command::automatic);
// Bit positions follow the enumerators' values, so each of these bits is the same one
// parse_request computes from request.command.
constexpr unsigned for_object = 1u << static_cast<unsigned>(embed_command::object);
constexpr unsigned for_bundle = 1u << static_cast<unsigned>(embed_command::bundle);
// auto and object share the single-input options; no table entry has the array bit, so every
// option is refused in that mode.
constexpr unsigned for_single = for_auto | for_object;

// How an option's value is read, where it is more than a text or a list entry.
enum class option_reading {
  // as_given means the spec's member pointers alone carry the value; for every other reading,
  // apply runs a case after those pointers are written.
  as_given, text, align, section, coff, object_template, incbin_only, file, mime_type, hidden, compress, saving,
  live, not_live, compress_all, jobs, depfile_limit, store_compressed,
};

// One option: its name, its value's name in the usage text (null for a
// flag), the commands that take it, and what it sets: one of the texts or
// lists of the request or of its bundle selection, or what `reading` says.
struct option_spec {
  const char* name;
  const char* value;
  unsigned commands;
  const char* help;
  option_reading reading = option_reading::as_given;
  // In the table at most one of these four member pointers is set per entry; apply writes through
  // whichever is non-null before its reading case, so --template both stores its path and switches
  // the format.
  std::string embed_request::*text = nullptr;
  std::vector<std::string> embed_request::*list = nullptr;
  std::string bundle_selection::*selection_text = nullptr;
  std::vector<std::string> bundle_selection::*selection_list = nullptr;
};

// The usage text lists options in this order, and names are matched whole, so no abbreviation of a
// name is taken for it.
const option_spec options[] = {
    {.name = "--text", .value = nullptr, .commands = for_single,
     .help = "one zero byte after the data, not counted in its size", .reading = option_reading::text},
    {.name = "--align", .value = "N", .commands = for_single | for_bundle,
     .help = "align the data to N, a power of two up to 4096", .reading = option_reading::align},
    {.name = "--section", .value = "Name", .commands = for_single | for_bundle,
     .help = "place the data in this read-only section", .reading = option_reading::section},
    {.name = "--coff", .value = "x64|x86|arm64", .commands = for_object | for_bundle,
     .help = "write the bytes as a COFF object for MSVC-like toolchains", .reading = option_reading::coff},
    {.name = "--template", .value = "Object", .commands = for_object | for_bundle,
     .help = "write an object of the bytes for the target that made this empty object",
     .reading = option_reading::object_template, .text = &embed_request::template_path},
    {.name = "--incbin-only", .value = nullptr, .commands = for_object | for_bundle,
     .help = "no array text: only GCC and Clang compile the data source", .reading = option_reading::incbin_only},
    {.name = "--bytes", .value = "File", .commands = for_single | for_bundle,
     .help = "the copy of the input (the bundle's blob) goes here", .text = &embed_request::bytes_path},
    {.name = "--array-text", .value = "File", .commands = for_single | for_bundle,
     .help = "the array text goes here, beside the header (the data source)", .text = &embed_request::array_path},
    {.name = "--object", .value = "File", .commands = for_object | for_bundle,
     .help = "the object of --template (of --coff, for a bundle) goes here",
     .text = &embed_request::object_path},
    {.name = "--directory", .value = "Dir", .commands = for_bundle, .help = "walk this folder at any depth",
     .selection_text = &bundle_selection::directory},
    {.name = "--glob", .value = "Pattern", .commands = for_bundle, .help = "take only the walked files that match",
     .selection_list = &bundle_selection::globs},
    {.name = "--exclude", .value = "Pattern", .commands = for_bundle, .help = "leave out the walked files that match",
     .selection_list = &bundle_selection::excludes},
    {.name = "--hidden", .value = nullptr, .commands = for_bundle,
     .help = "walk names that begin with '.' too", .reading = option_reading::hidden},
    {.name = "--live", .value = nullptr, .commands = for_bundle,
     .help = "embed no bytes: the program reads the files from the folder when it runs",
     .reading = option_reading::live},
    {.name = "--no-live", .value = nullptr, .commands = for_bundle,
     .help = "embed the bytes, as without --live (for rules that choose one per build)",
     .reading = option_reading::not_live},
    {.name = "--file", .value = "File", .commands = for_bundle, .help = "add this file",
     .reading = option_reading::file},
    {.name = "--files-from", .value = "ListFile", .commands = for_bundle,
     .help = "add the files listed, one a line: File, or Path<tab>File", .list = &embed_request::file_lists},
    {.name = "--base", .value = "Dir", .commands = for_bundle,
     .help = "name added files by their path below this folder", .selection_text = &bundle_selection::base},
    {.name = "--prefix", .value = "Prefix", .commands = for_bundle, .help = "put this before every path",
     .selection_text = &bundle_selection::prefix},
    {.name = "--mime-type", .value = "Ext=Type", .commands = for_bundle,
     .help = "the type of files with this extension, over the built-in table", .reading = option_reading::mime_type},
    {.name = "--compress", .value = "gzip|br", .commands = for_bundle,
     .help = "store each file's copy compressed so, where it saves enough", .reading = option_reading::compress},
    {.name = "--compress-min-saving", .value = "Percent", .commands = for_bundle,
     .help = "store a copy only when it saves this much of the size (10)", .reading = option_reading::saving},
    {.name = "--compress-cache", .value = "Dir", .commands = for_bundle,
     .help = "keep the compressed copies here, by content", .text = &embed_request::compress_cache},
    {.name = "--compress-all", .value = nullptr, .commands = for_bundle,
     .help = "also compress images, fonts, archives, audio and video", .reading = option_reading::compress_all},
    {.name = "--store-compressed", .value = nullptr, .commands = for_bundle,
     .help = "keep only the gzip copy of a file it shrinks enough; <name>_read decodes it",
     .reading = option_reading::store_compressed},
    {.name = "--jobs", .value = "N", .commands = for_bundle,
     .help = "compress on N threads (ARRAYSRC_JOBS, else every hardware thread)", .reading = option_reading::jobs},
    {.name = "--depfile", .value = "File", .commands = for_bundle,
     .help = "write the files and folders read, for the build tool", .text = &embed_request::depfile},
    {.name = "--depfile-target", .value = "Target", .commands = for_bundle, .help = "the depfile's rule (the header)",
     .text = &embed_request::depfile_target},
    {.name = "--depfile-limit", .value = "N", .commands = for_bundle,
     .help = "past N files (10000), check them each run instead of naming them",
     .reading = option_reading::depfile_limit},
};

// A linear search over the table; a null result is reported by parse_request as an unknown option.
const option_spec* find_option(const std::string& name) {
  for (const option_spec& option : options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// The bundle case breaks out to the return after the switch, so every path returns a text.
const char* command_name(embed_command command) {
  switch (command) {
    case embed_command::automatic:
      return "auto";
    case embed_command::array:
      return "array";
    case embed_command::object:
      return "object";
    case embed_command::bundle:
      break;
  }
  return "bundle";
}

// Matches through command_name, so the names read are exactly the names printed; `command` is left
// untouched when none match.
bool read_command(const std::string& name, embed_command& command) {
  for (const embed_command known :
       {embed_command::automatic, embed_command::array, embed_command::object, embed_command::bundle}) {
    if (name == command_name(known)) {
      command = known;
      return true;
    }
  }
  return false;
}

}  // namespace

bool parse_jobs(const std::string& text, unsigned& jobs) {
  // At most three digits before std::stoul, so the conversion can't overflow or throw; '0' and
  // '999' convert but fail the 1 to 256 range, and `jobs` is still overwritten with them.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  jobs = static_cast<unsigned>(std::stoul(text));
  return jobs >= 1 && jobs <= 256;
}

namespace {

// The refusal of an option that needs a compressor this build lacks.
std::string lacking(const std::string& option, codec which) {
  // Only reached after missing_library gave a non-empty library name for `which`; it gives "" for
  // a codec the build has.
  return option + " needs " + missing_library(which) + ", which this arraysrc-embed was built without";
}

// Sets what `option` sets from `value`; "" or what is wrong with the value.
std::string apply(const option_spec& option, const std::string& value, embed_request& request) {
  // Every value error starts with this, e.g. "--align '3' " followed by the rule text.
  const std::string named = std::string(option.name) + " '" + value + "' ";
  // Texts are overwritten, so the last occurrence wins; lists append, so repeats add up in
  // command-line order.
  if (option.text != nullptr) request.*option.text = value;
  if (option.list != nullptr) (request.*option.list).push_back(value);
  if (option.selection_text != nullptr) request.selection.*option.selection_text = value;
  if (option.selection_list != nullptr) (request.selection.*option.selection_list).push_back(value);
  switch (option.reading) {
    case option_reading::as_given:
      break;
    case option_reading::text:
      request.layout.text = true;
      break;
    case option_reading::align:
      if (!parse_alignment(value, request.layout.alignment)) return named + std::string(contract::alignment_rule);
      break;
    case option_reading::section:
      if (!is_section_name(value)) return named + std::string(contract::section_rule);
      request.layout.section = value;
      break;
    case option_reading::coff:
      if (!parse_coff_machine(value, request.machine)) return named + "is none of x64, x86 and arm64";
      // Each of --coff and --template sets `format` and checks for the other's value, so the pair
      // is refused in either order.
      if (request.format == object_format::native) return "--coff and --template exclude each other";
      request.format = object_format::coff;
      request.array_text = false;
      break;
    case option_reading::object_template:
      if (request.format == object_format::coff) return "--coff and --template exclude each other";
      request.format = object_format::native;
      request.array_text = false;
      break;
    case option_reading::incbin_only:
      request.array_text = false;
      break;
    case option_reading::mime_type: {
      mime_override entry;
      if (!parse_mime_override(value, entry)) return named + "is no Ext=Type of printable ASCII";
      request.mime_types.push_back(entry);
      break;
    }
    case option_reading::compress: {
      codec which = codec::gzip;
      if (!parse_codec(value, which)) return named + "is none of gzip and br";
      // A codec this build lacks is refused while parsing, before any file is read.
      if (*missing_library(which) != '\0') return lacking("--compress " + value, which);
      request.compress.push_back(which);
      break;
    }
    case option_reading::saving:
      // One or two digits only, which bounds the percent to 0 to 99.
      if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos) {
        return named + "is no whole percent from 0 to 99";
      }
      // Reset first so a repeated option replaces the earlier percent; digits accumulate left to
      // right, e.g. '25' gives 2*10+5 = 25.
      request.compress_min_saving = 0;
      for (const char digit : value) request.compress_min_saving = request.compress_min_saving * 10 + (digit - '0');
      break;
    case option_reading::compress_all:
      request.compress_all = true;
      break;
    case option_reading::store_compressed:
      if (*missing_library(codec::gzip) != '\0') return lacking("--store-compressed", codec::gzip);
      request.store_compressed = true;
      // --store-compressed brings gzip compression with it; the search keeps it from adding gzip
      // again when --compress gzip came earlier.
      if (std::find(request.compress.begin(), request.compress.end(), codec::gzip) == request.compress.end()) {
        request.compress.push_back(codec::gzip);
      }
      break;
    case option_reading::depfile_limit:
      // Nine digits at most keeps the value below a billion and well inside std::stoull's range.
      if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos) {
        return named + "is no whole number below a billion";
      }
      request.depfile_limit = std::stoull(value);
      break;
    case option_reading::jobs:
      if (!parse_jobs(value, request.jobs)) return named + "is no whole number from 1 to 256";
      break;
    case option_reading::live:
    case option_reading::not_live:
      // --live and --no-live set the same flag, so whichever comes last decides.
      request.live = option.reading == option_reading::live;
      break;
    case option_reading::hidden:
      request.selection.hidden = true;
      break;
    case option_reading::file:
      // Files added one at a time keep their command-line order, with an empty first field and the
      // value as given.
      request.selection.listed.push_back(bundle_file{"", value});
      break;
  }
  return "";
}

std::string name_refusal(const std::string& name) {
  // name_problem gives "" for a usable name; otherwise the refusal quotes the name before the
  // problem.
  const char* problem = name_problem(name);
  return *problem == '\0' ? "" : "'" + name + "' " + problem;
}

// The positional arguments in their places, and what the options leave to
// check; "" or what is wrong.
std::string complete(const std::vector<std::string>& positional, embed_request& request) {
  // Only called once parse_request has checked the count, so `positional` holds 3 entries for
  // bundle, auto and array and 5 for object.
  if (request.command == embed_command::bundle) {
    request.name = positional[0];
    request.header = positional[1];
    request.data_source = positional[2];
    bundle_selection& selection = request.selection;
    // The patterns filter a directory walk, so without --directory they are refused.
    if (selection.directory.empty() && (!selection.globs.empty() || !selection.excludes.empty())) {
      return "--glob and --exclude need --directory";
    }
    // Without --base, names are taken relative to the walked folder, or to the current folder when
    // none is walked; the depfile's rule defaults to the header path.
    if (selection.base.empty()) selection.base = selection.directory.empty() ? "." : selection.directory;
    if (request.depfile_target.empty()) request.depfile_target = request.header;
    return name_refusal(request.name);
  }
  request.input = positional[0];
  request.header = positional[1];
  request.name = positional[2];
  // The name is checked before the symbol, so a bad name is the only error reported even when the
  // symbol is also bad.
  if (const std::string refusal = name_refusal(request.name); !refusal.empty()) return refusal;
  // auto and array stop after three positionals; only object also has Symbol and DataSource.
  if (request.command != embed_command::object) return "";
  request.symbol = positional[3];
  request.data_source = positional[4];
  if (!is_c_identifier(request.symbol)) return "Symbol '" + request.symbol + "' is no C identifier";
  return "";
}

}  // namespace

parse_result parse_request(const std::vector<std::string>& arguments, embed_request& request, std::string& problem) {
  // Index 0 is the program's name; with no further argument `first` is empty, read_command rejects
  // it and the result is usage.
  const std::string first = arguments.size() > 1 ? arguments[1] : "";
  // --help and --version count only as the sole argument; after a mode they are unknown options,
  // and before other arguments they fail as a mode name.
  if (arguments.size() == 2 && first == "--help") return parse_result::help;
  if (arguments.size() == 2 && first == "--version") return parse_result::version;
  if (!read_command(first, request.command)) return parse_result::usage;
  const unsigned command_bit = 1u << static_cast<unsigned>(request.command);
  std::vector<std::string> positional;
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Anything not starting with "--" is positional, a lone "-" included; an option's value is the
    // next argument even if it begins with "--", so --prefix --x sets the prefix to "--x".
    if (argument.rfind("--", 0) != 0) {
      positional.push_back(argument);
      continue;
    }
    const option_spec* option = find_option(argument);
    if (option == nullptr) {
      problem = "unknown option " + argument;
      return parse_result::refused;
    }
    // The mode check comes before any value is consumed, so an option the mode doesn't take is
    // refused by its name.
    if ((option->commands & command_bit) == 0) {
      problem = argument + " does not apply to the " + command_name(request.command) + " mode";
      return parse_result::refused;
    }
    std::string value;
    if (option->value != nullptr) {
      if (i + 1 == arguments.size()) {
        problem = argument + " given without a value";
        return parse_result::refused;
      }
      value = arguments[++i];
    }
    // When apply refuses, the request may already be partly changed; for example, --coff writes
    // the machine before it finds --template already given.
    problem = apply(*option, value, request);
    if (!problem.empty()) return parse_result::refused;
  }
  // The count is checked only after all options, so positionals and options may interleave; a
  // wrong count is a usage error, not a refusal.
  const std::size_t expected = request.command == embed_command::object ? 5 : 3;
  if (positional.size() != expected) return parse_result::usage;
  problem = complete(positional, request);
  return problem.empty() ? parse_result::request : parse_result::refused;
}

bool expand_options_files(const std::vector<std::string>& arguments, std::vector<std::string>& expanded,
                          std::string& problem) {
  // Only the exact argument "--options-file" starts an expansion; a form such as --options-file=F
  // stays an ordinary argument.
  constexpr std::string_view options_file = "--options-file";
  expanded.clear();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // Index 0, the program's name, is copied as it is even if it equals the option's name.
    if (i == 0 || arguments[i] != options_file) {
      expanded.push_back(arguments[i]);
      continue;
    }
    if (i + 1 == arguments.size()) {
      problem = "--options-file given without a value";
      return false;
    }
    const std::string& path = arguments[++i];
    files::file_handle file(files::open_for_reading(path));
    if (!file) {
      problem = "can't open options file '" + path + "'";
      return false;
    }
    std::string line;
    bool line_open = false;
    // Byte by byte, so every byte but the line feed, a carriage return or a zero included, stays
    // in the argument; an empty line gives an empty argument.
    for (int c; (c = std::fgetc(file.get())) != EOF;) {
      // Records whether the last byte was inside a line: "a\nb" gives "a" and "b" through the
      // final push, while "a\n" gives only "a", with no empty argument after it.
      line_open = c != '\n';
      if (line_open) {
        line += static_cast<char>(c);
        continue;
      }
      // Only a whole line equal to --options-file is refused, which keeps expansion one level
      // deep.
      if (line == options_file) {
        problem = "options file '" + path + "' names another options file";
        return false;
      }
      expanded.push_back(line);
      line.clear();
    }
    // fgetc returns EOF on a read error as well as at the end, so ferror tells the two apart.
    if (std::ferror(file.get())) {
      problem = "can't read options file '" + path + "'";
      return false;
    }
    if (line_open) expanded.push_back(line);
  }
  return true;
}

std::string usage_text() {
  std::string text =
      "Usage: %s auto|array|object InFile Header Name [Symbol DataSource] [Option]...\n"
      "       %s bundle Name Header DataSource [Option]...\n"
      "       %s --help | --version\n"
      "Arguments may come from a file, one a line: --options-file File\n"
      "Options, and the modes that take them:\n";
  for (const option_spec& option : options) {
    std::string line = std::string("  ") + option.name + (option.value != nullptr ? std::string(" ") + option.value : "");
    // Pads the option column to 30 characters with at least one space after it; "  --text" (8)
    // becomes 30 wide, "  --compress-min-saving Percent" (31) becomes 32.
    line.resize(std::max<std::size_t>(line.size() + 1, 30), ' ');
    std::string modes;
    for (const embed_command command :
         {embed_command::automatic, embed_command::array, embed_command::object, embed_command::bundle}) {
      // Modes are listed in enumerator order; no option has the array bit, so array never appears.
      if ((option.commands & (1u << static_cast<unsigned>(command))) == 0) continue;
      modes += std::string(modes.empty() ? "" : ", ") + command_name(command);
    }
    text += line + option.help + " (" + modes + ")\n";
  }
  return text;
}

}  // namespace arraysrc::embed
