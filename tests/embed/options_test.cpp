// The command line read into a request, and the plan made of it: what each
// argument line is refused for, and which files it writes, in which order.
#include "embed/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "embed/plan.h"
#include "test_support.h"

namespace arraysrc::embed {
namespace {

// Puts the program name in front so the result looks like a full argument vector. Words are split
// on whitespace only, with no quoting. An empty line therefore yields just the program name, which
// is the case that must give usage.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in("arraysrc-embed " + line);
  std::vector<std::string> result;
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

// One command line and what parse_request must make of it. `problem` is compared exactly in every
// case, so cases that are not refused must leave it empty.
struct refusal_case {
  const char* line;
  parse_result result;
  const char* problem;
};

// The accepted lines fix the minimal shapes: auto and array take In, OutFile and a name, while
// object and bundle need one more path. A line one positional short, such as "bundle n h.h", gives
// usage rather than a refusal. "classes" passes while "class" fails, so keywords are matched as
// whole words. "--align 0x10" fails although 16 is a power of two, so only decimal is read.
// "--jobs" accepts 256 and refuses 257. The --coff/--template clash is reported whichever comes
// first.
TEST(EmbedOptions, RefusesWhatCantBuildBeforeAnyFileIsTouched) {
  const refusal_case cases[] = {
      {"auto in h.h d", parse_result::request, ""},
      {"--help", parse_result::help, ""},
      {"--version", parse_result::version, ""},
      {"", parse_result::usage, ""},
      {"mode in h.h d", parse_result::usage, ""},
      {"auto in h.h", parse_result::usage, ""},
      {"object in h.h d sym", parse_result::usage, ""},
      {"bundle n h.h", parse_result::usage, ""},
      {"auto in h.h d --fast", parse_result::refused, "unknown option --fast"},
      {"auto in h.h d --section", parse_result::refused, "--section given without a value"},
      {"array in h.h d --text", parse_result::refused, "--text does not apply to the array mode"},
      {"auto in h.h d --coff x64", parse_result::refused, "--coff does not apply to the auto mode"},
      {"auto in h.h d --directory x", parse_result::refused, "--directory does not apply to the auto mode"},
      {"bundle n h.h c.c --text", parse_result::refused, "--text does not apply to the bundle mode"},
      {"auto in h.h d --align 3", parse_result::refused, "--align '3' is no power of two from 1 to 4096"},
      {"auto in h.h d --align 8192", parse_result::refused, "--align '8192' is no power of two from 1 to 4096"},
      {"auto in h.h d --align 0x10", parse_result::refused, "--align '0x10' is no power of two from 1 to 4096"},
      {"bundle n h.h c.c --align 0", parse_result::refused, "--align '0' is no power of two from 1 to 4096"},
      {"auto in h.h d --section a-b", parse_result::refused,
       "--section 'a-b' may hold only letters, digits, '.', '_', '$' and ','"},
      {"object in h.h d s c.c --coff mips", parse_result::refused, "--coff 'mips' is none of x64, x86 and arm64"},
      {"object in h.h d s c.c --coff x64 --template t.o", parse_result::refused,
       "--coff and --template exclude each other"},
      {"bundle w w.h w.c --template t.o --coff x64", parse_result::refused, "--coff and --template exclude each other"},
      {"auto in h.h d --template t.o", parse_result::refused, "--template does not apply to the auto mode"},
      {"auto in h.h my-icon", parse_result::refused, "'my-icon' is no C identifier"},
      {"array in h.h 3d", parse_result::refused, "'3d' is no C identifier"},
      {"auto in h.h class", parse_result::refused, "'class' is a C or C++ keyword"},
      {"auto in h.h _Bool", parse_result::refused, "'_Bool' is a C or C++ keyword"},
      {"auto in h.h xor_eq", parse_result::refused, "'xor_eq' is a C or C++ keyword"},
      {"auto in h.h classes", parse_result::request, ""},
      {"object in h.h d a.b c.c", parse_result::refused, "Symbol 'a.b' is no C identifier"},
      {"bundle 9 h.h c.c", parse_result::refused, "'9' is no C identifier"},
      {"bundle n h.h c.c --glob *.png", parse_result::refused, "--glob and --exclude need --directory"},
      {"bundle n h.h c.c --jobs 0", parse_result::refused, "--jobs '0' is no whole number from 1 to 256"},
      {"bundle n h.h c.c --jobs 257", parse_result::refused, "--jobs '257' is no whole number from 1 to 256"},
      {"bundle n h.h c.c --jobs 2x", parse_result::refused, "--jobs '2x' is no whole number from 1 to 256"},
      {"bundle n h.h c.c --jobs 256 --compress-all", parse_result::request, ""},
      {"auto in h.h d --jobs 2", parse_result::refused, "--jobs does not apply to the auto mode"},
      {"bundle n h.h c.c --depfile-limit 1e6", parse_result::refused,
       "--depfile-limit '1e6' is no whole number below a billion"},
  };
  // Each case starts from a fresh request and problem, so no case can pass on what an earlier one
  // left behind.
  for (const refusal_case& c : cases) {
    embed_request request;
    std::string problem;
    EXPECT_EQ(parse_request(words(c.line), request, problem), c.result) << c.line;
    EXPECT_EQ(problem, c.problem) << c.line;
  }
}

// The options are searched with their argument placeholders, so renaming "N", "Name" or "Dir" in
// the usage text fails this test just as dropping the option would.
TEST(EmbedOptions, TheUsageTextNamesEveryOption) {
  const std::string usage = usage_text();
  for (const char* option : {"--text", "--align N", "--section Name", "--coff x64|x86|arm64", "--incbin-only",
                             "--bytes File", "--array-text File", "--object File", "--directory Dir",
                             "--files-from ListFile", "--depfile-target Target"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

// Each line of the file replaces "--options-file path" as one argument, in place between "x" and
// "y". Nothing on a line is split, unquoted, unescaped or treated as a comment. A last line
// without a newline still counts, and blank lines give empty arguments. Only "\n" ends a line, so
// "cr\r\n" keeps its "\r". A file that itself names --options-file is refused.
TEST(EmbedOptions, AnOptionsFileGivesOneArgumentALineByteForByte) {
  // A random suffix keeps concurrent runs of this test from sharing one file.
  const std::string path = testing::utf8(std::filesystem::temp_directory_path()) + "/arraysrc_options_" +
                           std::to_string(std::random_device()()) + ".txt";
  struct options_case {
    std::string text;
    std::vector<std::string> arguments;  // after "x" and before "y"
    std::string problem;
  };
  const options_case cases[] = {
      {"", {}, ""},
      {"a b\n", {"a b"}, ""},
      {"text/markdown; charset=utf-8\n#x\n\"q'\n\xc3\xa9 \\\n", {"text/markdown; charset=utf-8", "#x", "\"q'", "\xc3\xa9 \\"}, ""},
      {"last\nunended", {"last", "unended"}, ""},
      {"\n\n", {"", ""}, ""},
      {"cr\r\n", {"cr\r"}, ""},
      {"a\n--options-file\nb\n", {}, "names another options file"},
  };
  for (const options_case& c : cases) {
    testing::write_file(path, c.text);
    std::vector<std::string> expanded;
    std::string problem;
    // The vector starts with "prog", just as the real argv does.
    const bool expanded_all = expand_options_files({"prog", "x", "--options-file", path, "y"}, expanded, problem);
    EXPECT_EQ(expanded_all, c.problem.empty()) << c.text;
    // For the accepted cases `c.problem` is empty, and find("") always succeeds. Those cases
    // therefore pass whatever text `problem` holds, while refusals need only contain the expected
    // words.
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
    // After a refusal, `expanded` is not compared at all.
    if (!expanded_all) continue;
    std::vector<std::string> expected{"prog", "x"};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    expected.push_back("y");
    EXPECT_EQ(expanded, expected) << c.text;
  }
  // With the file removed, the same path now tests the open failure. The message quotes the path
  // exactly as given.
  std::filesystem::remove(path);
  std::vector<std::string> expanded;
  std::string problem;
  EXPECT_FALSE(expand_options_files({"prog", "--options-file", path}, expanded, problem));
  EXPECT_EQ(problem, "can't open options file '" + path + "'");
  // "--options-file" as the final argument has nothing after it to take as its file.
  EXPECT_FALSE(expand_options_files({"prog", "--options-file"}, expanded, problem));
  EXPECT_EQ(problem, "--options-file given without a value");
}

// `outputs` is the exact order of writing, and `stale` lists the side files the plan names as
// stale.
struct plan_case {
  const char* line;
  std::vector<planned_output> outputs;
  std::vector<std::string> stale;
};

// Side files are named after the header, or after the data source in bundle mode, with
// ".arraysrc-bytes.inc", ".arraysrc-array.inc" or ".arraysrc-bytes.obj" appended. Array mode
// writes only the header, so both default side files are stale. --incbin-only drops the array
// text. --coff in object mode writes the header and then the object itself, with no side files.
// --template puts the bytes object first. A depfile is always last. Of --live and --no-live, the
// later one wins.
TEST(EmbedPlan, SideFilesComeFirstAndOnlyWhatSomethingReadsIsWritten) {
  using k = output_kind;
  const plan_case cases[] = {
      {"array in d.h d", {{k::array_header, "d.h"}}, {"d.h.arraysrc-bytes.inc", "d.h.arraysrc-array.inc"}},
      {"auto in d.h d",
       {{k::input_copy, "d.h.arraysrc-bytes.inc"}, {k::array_text, "d.h.arraysrc-array.inc"}, {k::embed_header, "d.h"}},
       {}},
      {"auto in g/d.h d --bytes g/b --array-text g/a",
       {{k::input_copy, "g/b"}, {k::array_text, "g/a"}, {k::embed_header, "g/d.h"}},
       {}},
      {"object in d.h d s d.c",
       {{k::input_copy, "d.h.arraysrc-bytes.inc"}, {k::array_text, "d.h.arraysrc-array.inc"},
        {k::object_header, "d.h"}, {k::object_source, "d.c"}},
       {}},
      {"object in d.h d s d.c --incbin-only",
       {{k::input_copy, "d.h.arraysrc-bytes.inc"}, {k::object_header, "d.h"}, {k::object_source, "d.c"}},
       {"d.h.arraysrc-array.inc"}},
      {"object in d.h d s d.obj --coff x86",
       {{k::object_header, "d.h"}, {k::input_object, "d.obj"}},
       {"d.h.arraysrc-bytes.inc", "d.h.arraysrc-array.inc"}},
      {"object in d.h d s d.c --template t.o",
       {{k::input_object, "d.c.arraysrc-bytes.obj"}, {k::object_header, "d.h"}, {k::object_source, "d.c"}},
       {"d.h.arraysrc-bytes.inc", "d.h.arraysrc-array.inc"}},
      {"bundle w w.h w.c --directory t --template t.o --object w.o",
       {{k::blob_object, "w.o"}, {k::bundle_header, "w.h"}, {k::bundle_source, "w.c"}},
       {"w.c.arraysrc-bytes.inc", "w.c.arraysrc-array.inc"}},
      {"bundle w w.h w.c --directory t --depfile w.d",
       {{k::blob, "w.c.arraysrc-bytes.inc"}, {k::array_text, "w.c.arraysrc-array.inc"}, {k::bundle_header, "w.h"},
        {k::bundle_source, "w.c"}, {k::depfile, "w.d"}},
       {"w.c.arraysrc-bytes.obj"}},
      {"bundle w w.h w.c --directory t --coff arm64 --object w.o",
       {{k::blob, "w.c.arraysrc-bytes.inc"}, {k::blob_object, "w.o"}, {k::bundle_header, "w.h"},
        {k::bundle_source, "w.c"}},
       {"w.c.arraysrc-array.inc"}},
      // A live build writes the same files as the embedded one it stands for.
      {"bundle w w.h w.c --directory t --no-live --live --template t.o --object w.o --depfile w.d",
       {{k::blob_object, "w.o"}, {k::live_header, "w.h"}, {k::live_source, "w.c"}, {k::depfile, "w.d"}},
       {"w.c.arraysrc-bytes.inc", "w.c.arraysrc-array.inc"}},
      {"bundle w w.h w.c --directory t --live --no-live --incbin-only",
       {{k::blob, "w.c.arraysrc-bytes.inc"}, {k::bundle_header, "w.h"}, {k::bundle_source, "w.c"}},
       {"w.c.arraysrc-array.inc", "w.c.arraysrc-bytes.obj"}},
  };
  for (const plan_case& c : cases) {
    embed_request request;
    embed_plan plan;
    std::string problem;
    // ASSERT stops the case at a parse failure, before a half-filled request reaches plan_outputs,
    // and prints the problem text.
    ASSERT_EQ(parse_request(words(c.line), request, problem), parse_result::request) << c.line << ": " << problem;
    ASSERT_TRUE(plan_outputs(request, plan, problem)) << c.line << ": " << problem;
    // Sizes are asserted first so that the loop below never indexes past either vector.
    ASSERT_EQ(plan.outputs.size(), c.outputs.size()) << c.line;
    for (std::size_t i = 0; i < c.outputs.size(); ++i) {
      EXPECT_EQ(plan.outputs[i].kind, c.outputs[i].kind) << c.line << " #" << i;
      EXPECT_EQ(plan.outputs[i].path, c.outputs[i].path) << c.line << " #" << i;
    }
    // Stale files are compared as an ordered list, so their order is part of the contract.
    EXPECT_EQ(plan.stale, c.stale) << c.line;
  }
}

// Paths are compared after normalisation: "./in" is In, "g/../g/d.h" is the header, and "./d.c" is
// reported as 'd.c'. DataSource clashes quote the argument as written. --bytes and --array-text
// must sit in the header's folder, or in the data source's folder in bundle mode. The last case
// collides with the default ".arraysrc-bytes.obj" name.
TEST(EmbedPlan, RefusesOutputsThatOverwriteEachOtherOrSitWhereTheTextsWontFindThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"object in d.h d s d.h", "DataSource 'd.h' is the header"},
      {"object in d.h d s ./in", "DataSource './in' is the input"},
      {"object in g/d.h d s g/../g/d.h", "DataSource 'g/../g/d.h' is the header"},
      {"bundle w w.h ./w.h --directory t", "DataSource './w.h' is the header"},
      {"auto in g/d.h d --bytes b", "--bytes 'b' is not beside the header"},
      {"auto in g/d.h d --array-text h/a", "--array-text 'h/a' is not beside the header"},
      {"bundle w w.h g/w.c --array-text a", "--array-text 'a' is not beside the data source"},
      {"auto in d.h d --bytes d.h", "'d.h' would be written twice"},
      {"object in d.h d s d.c --array-text ./d.c", "'d.c' would be written twice"},
      {"auto in d.h d --array-text in", "'in' is the input"},
      {"bundle w w.h w.c --object w.c --coff x64", "'w.c' would be written twice"},
      {"object in d.h d s d.c --template t.o --object d.h", "'d.h' would be written twice"},
      {"bundle w w.h w.c --template w.c.arraysrc-bytes.obj", "'w.c.arraysrc-bytes.obj' is the template"},
  };
  for (const auto& [line, expected] : cases) {
    embed_request request;
    embed_plan plan;
    std::string problem;
    // Each line here parses cleanly, so every refusal below comes from planning, not from parsing.
    ASSERT_EQ(parse_request(words(line), request, problem), parse_result::request) << line << ": " << problem;
    EXPECT_FALSE(plan_outputs(request, plan, problem)) << line;
    EXPECT_EQ(problem, expected) << line;
  }
}

}  // namespace
}  // namespace arraysrc::embed
