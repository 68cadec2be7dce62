// arraysrc-embed: what the arraysrc_embed and arraysrc_bundle build rules
// run. It writes the header the user includes and the files beside it,
// quietly, each replaced in one step and left untouched when its text would
// not change, so that nothing that includes it recompiles for nothing:
//
//   arraysrc-embed auto|array|object InFile Header Name [Symbol DataSource] [Option]...
//   arraysrc-embed bundle Name Header DataSource [Option]...
//   arraysrc-embed --help | --version
//
// auto:   Header uses #embed on a copy of the input where the compiler has
//         it, else includes the tool's text; both sit beside Header.
// array:  Header is the tool's text, exactly as `arraysrc` writes it.
// object: Header declares the array under the assembler name Symbol, and
//         DataSource defines it once (.incbin of the copy, or the tool's
//         text), or an object written for the target of --template does.
// bundle: Header declares a table of files sorted by path and its lookup;
//         DataSource defines them over one blob of every file's bytes.
#include <cstdio>
#include <string>
#include <vector>

#include "embed/byte_reader.h"
#include "embed/execute.h"
#include "embed/options.h"
#include "embed/plan.h"
#include "files/file_system.h"
#include "files/messages.h"

namespace {

using namespace arraysrc;

int run_embed(const std::vector<std::string>& given) {
  const std::string program = files::program_name(given, "arraysrc-embed");
  const std::string usage = embed::usage_text();
  embed::embed_request request;
  embed::embed_plan plan;
  std::string problem;
  std::vector<std::string> arguments;
  if (!embed::expand_options_files(given, arguments, problem)) return files::refuse(program, problem);
  // Every argument, for a manifest that must match only the same command.
  std::string joined = ARRAYSRC_VERSION;
  for (const std::string& argument : arguments) joined += '\0' + argument;
  request.arguments_hash = embed::hash_bytes(embed::hash_start, {reinterpret_cast<const unsigned char*>(joined.data()),
                                                                 joined.size()});
  switch (embed::parse_request(arguments, request, problem)) {
    case embed::parse_result::help:
      std::printf(usage.c_str(), program.c_str(), program.c_str(), program.c_str());
      return files::status_success;
    case embed::parse_result::version:
      std::printf("arraysrc-embed %s\n", ARRAYSRC_VERSION);
      return files::status_success;
    case embed::parse_result::usage:
      std::fprintf(stderr, usage.c_str(), program.c_str(), program.c_str(), program.c_str());
      return files::status_usage;
    case embed::parse_result::refused:
      break;
    case embed::parse_result::request:
      // Refused before anything is read or written: outputs that overwrite another.
      if (const int status = embed::read_target(program, request); status != files::status_success) return status;
      if (embed::plan_outputs(request, plan, problem)) return embed::execute_plan(program, request, plan);
      break;
  }
  return files::refuse(program, problem);
}

}  // namespace

int main(int argc, char* argv[]) {
  arraysrc::files::prepare_process();
  return run_embed(arraysrc::files::utf8_arguments(argc, argv));
}
