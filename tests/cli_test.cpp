// End-to-end: runs the built tool and checks what a caller sees.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "tool_runner.h"

namespace arraysrc {
namespace {

namespace fs = std::filesystem;
using testing::bytes;
using testing::expected_array;
using testing::read_file;
using testing::write_file;

using testing::outcome;
using testing::run;
using testing::run_shell;
using Cli = testing::scratch_test;

// The built tool's path. Runs started through a shell pass it as $0, so there the tool prints this
// path as its program name.
const std::string& tool = testing::tool_path();

TEST_F(Cli, ConvertsAFileAndReportsBothPaths) {
  const bytes input = testing::random_bytes(20000, 1);
  write_file(path("logo.png"), testing::as_text(input));
  write_file(path("logo.h"), std::string(200000, 'x'));  // longer than the result: truncated
  const outcome r = run({"arraysrc", path("logo.png"), path("logo.h"), "logo"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "input file: " + path("logo.png") + ", 20000 bytes\noutput file: " +
                       path("logo.h") + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(path("logo.h")), expected_array("logo", input));
  // The count follows from the format. The two header lines take 24 and 38 bytes, the 1666 full
  // lines of twelve take 77 bytes each, and the last line of eight takes 54, giving 128398. This
  // is well under the 200000 bytes left there before.
  EXPECT_EQ(read_file(path("logo.h")).size(), 128398u);
}

TEST_F(Cli, AnEmptyInputGivesAnArrayThatCompiles) {
  write_file(path("empty"), "");
  const outcome r = run({"arraysrc", path("empty"), path("empty.h"), "NAME"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "input file: " + path("empty") + ", 0 bytes\noutput file: " + path("empty.h") + "\n");
  EXPECT_EQ(read_file(path("empty.h")),
            "#define NAME_SIZE 0\nstatic const unsigned char NAME[] = {\n    0x00 };\n");
}

TEST_F(Cli, ArgumentsThatLookLikeOptionsAreOrdinaryPathsAndNames) {
  SKIP_ON_WINDOWS("run through a POSIX shell");
  write_file(path("-in"), "ab");
  // $0 is the tool and $1 the scratch folder. Run from inside it, the names starting with '-'
  // reach the tool exactly as written.
  const outcome r = run_shell("cd \"$1\" && exec \"$0\" -in -out -n", {testing::utf8(dir)});
  EXPECT_EQ(r.status, 0);
  // Paths are echoed as given, with no folder added.
  EXPECT_EQ(r.out, "input file: -in, 2 bytes\noutput file: -out\n");
  EXPECT_EQ(read_file(path("-out")), expected_array("-n", bytes{'a', 'b'}));
}

TEST_F(Cli, AWrongArgumentCountPrintsUsageWithTheNameAsGiven) {
  write_file(path("in"), "x");
  const std::vector<std::vector<std::string>> calls = {
      {"./some/dir/arraysrc"},
      {"./some/dir/arraysrc", path("in"), path("out")},
      {"./some/dir/arraysrc", path("in"), path("out"), "name", "extra"},
      {"./some/dir/arraysrc", "--help"},
  };
  for (const auto& call : calls) {
    const outcome r = run(call);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // argv[0] is printed unchanged, folder part included.
    EXPECT_EQ(r.err, "Usage: ./some/dir/arraysrc [InFile] [OutFile] [Name]\n");
  }
  // None of the refused calls created the output.
  EXPECT_FALSE(fs::exists(path("out")));
  // Without any argument vector there is no name to show: use the tool's own.
  // (Windows always hands a program its own name.)
  if (testing::on_windows) return;
  const outcome bare = run({});
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.err, "Usage: arraysrc [InFile] [OutFile] [Name]\n");
}

TEST_F(Cli, ASourceThatCantBeOpenedLeavesTheOutputAlone) {
  fs::create_directory(path("a_directory"));
  write_file(path("out.h"), "keep me");
  // The source is tried against an output that exists and one that does not. The existing one must
  // keep its text and the missing one must never be created.
  for (const std::string& source : {path("missing"), path("a_directory")}) {
    for (const std::string& output : {path("out.h"), path("never.h")}) {
      const outcome r = run({"prog", source, output, "n"});
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "prog: can't open source file: " + source + "\n");
    }
  }
  EXPECT_EQ(read_file(path("out.h")), "keep me");
  EXPECT_FALSE(fs::exists(path("never.h")));
}

TEST_F(Cli, AnOutputThatCantBeOpenedFailsAfterTheInputLine) {
  write_file(path("in"), "abc");
  fs::create_directory(path("a_directory"));
  // A path through a missing folder, a folder, an empty path and a path ending in '/' are all
  // refused when the output is opened. By then the input line has been printed, so stdout holds it
  // even though the status is 3.
  for (const std::string& output : {path("no/such/dir/out.h"), path("a_directory"), std::string(),
                                    path("not_a_folder/")}) {
    const outcome r = run({"prog", path("in"), output, "n"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "input file: " + path("in") + ", 3 bytes\n");
    EXPECT_EQ(r.err, "prog: can't open output file: " + output + "\n");
  }
}

TEST_F(Cli, RefusesToOverwriteTheInputUnderAnyName) {
  const std::string content = testing::as_text(testing::random_bytes(5000, 2));
  write_file(path("data.bin"), content);
  fs::create_directory(path("sub"));
  fs::create_hard_link(path("data.bin"), path("hard"));
  // The same file by its own name, through a parent step and through a hard link. Each must be
  // refused whatever its spelling.
  std::vector<std::string> names = {path("data.bin"), path("sub/../data.bin"), path("hard")};
  // Symbolic links need privileges on Windows.
  if (!testing::on_windows) {
    fs::create_symlink(path("data.bin"), path("soft"));
    names.push_back(path("soft"));
  }
  for (const std::string& output : names) {
    const outcome r = run({"prog", path("data.bin"), output, "n"});
    EXPECT_EQ(r.status, 3) << output;
    EXPECT_EQ(r.err, "prog: can't open output file: " + output + "\n");
    // After every refusal, the input must be byte for byte what it was.
    EXPECT_EQ(read_file(path("data.bin")), content);
  }
}

TEST_F(Cli, AnInputThroughANamedPipeIsMeasuredThroughACopy) {
  const bytes input = testing::random_bytes(300000, 32);
  // A named pipe can't be measured by seeking, so its 300000 bytes must be spooled into a
  // temporary copy to get an exact size.
  testing::pipe_server pipe(dir, testing::as_text(input));
  const outcome r = run({"prog", pipe.path(), path("out.h"), "piped"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "input file: " + pipe.path() + ", 300000 bytes\noutput file: " + path("out.h") + "\n");
  EXPECT_EQ(read_file(path("out.h")), expected_array("piped", input));
}

TEST_F(Cli, AnInputThatCantBePositionedIsMeasuredThroughACopy) {
  SKIP_ON_WINDOWS("a pipe through a POSIX shell; Windows has its own test with a named pipe");
  const bytes input = testing::random_bytes(100000, 3);
  write_file(path("in"), testing::as_text(input));
  // /dev/stdin here is the pipe from cat. Its size is known only after the copy, yet the printed
  // count must be exact.
  const outcome r = run_shell("cat \"$1\" | \"$0\" /dev/stdin \"$2\" piped", {path("in"), path("out")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "input file: /dev/stdin, 100000 bytes\noutput file: " + path("out") + "\n");
  EXPECT_EQ(read_file(path("out")), expected_array("piped", input));
}

TEST_F(Cli, APseudoFileThatSeeksToZeroIsReadForItsContent) {
  SKIP_ON_WINDOWS("no /proc");
  const std::string content = read_file("/proc/version");
  ASSERT_FALSE(content.empty());
  // Measured by seeking, a /proc file reports 0, which open_input treats as unknown. The file is
  // therefore copied, and its real length is printed.
  const outcome r = run({"prog", "/proc/version", path("out"), "v"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "input file: /proc/version, " + std::to_string(content.size()) +
                       " bytes\noutput file: " + path("out") + "\n");
  EXPECT_EQ(read_file(path("out")), expected_array("v", bytes(content.begin(), content.end())));
}

TEST_F(Cli, AnInputWhoseReadsFailLeavesNoOutput) {
  SKIP_ON_WINDOWS("no /proc");
  // Reading a process's own memory from address 0 fails at once.
  const outcome r = run({"prog", "/proc/self/mem", path("out"), "n"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "prog: can't read source file: /proc/self/mem\n");
  // A read failure at the start leaves no output file at all.
  EXPECT_FALSE(fs::exists(path("out")));
}

TEST_F(Cli, AnInputThatFailsPartWayLeavesNoOutput) {
  SKIP_ON_WINDOWS("its reads are made to fail by a preloaded library");
  const std::string content = testing::as_text(testing::random_bytes(100000, 5));
  for (const std::string fault : {"shrink", "eio"}) {
    write_file(path("in"), content);
    // The preloaded library makes reads of `in` go wrong after 20000 bytes, in the way the loop's
    // fault names.
    const outcome r = run({"prog", path("in"), path("out"), "n"},
                          {"", {"LD_PRELOAD=" ARRAYSRC_FAULT_SHIM, "ARRAYSRC_FAULT=" + fault,
                           "ARRAYSRC_FAULT_FILE=" + path("in"), "ARRAYSRC_FAULT_AFTER=20000",
                           // The sanitizer runtime would insist on being loaded first.
                           "ASAN_OPTIONS=verify_asan_link_order=0"}});
    EXPECT_EQ(r.status, 4) << fault;
    // The size line is already out, because the input was measured at 100000 bytes before
    // converting began.
    EXPECT_EQ(r.out, "input file: " + path("in") + ", 100000 bytes\noutput file: " + path("out") + "\n");
    EXPECT_EQ(r.err, "prog: can't read source file: " + path("in") + "\n");
    EXPECT_FALSE(fs::exists(path("out"))) << fault;
    // The tool never writes its input; only the shrinking changed it.
    const std::string left = read_file(path("in"));
    // After shrinking, the input must be a prefix of what was written; otherwise it must be
    // unchanged.
    EXPECT_TRUE(left == (fault == "shrink" ? content.substr(0, left.size()) : content)) << fault;
    EXPECT_GE(left.size(), 20000u);
  }
}

TEST_F(Cli, AFailedWriteRemovesThePartialFileButNeverADevice) {
  SKIP_ON_WINDOWS("no /dev/full and no file-size limit");
  write_file(path("in"), testing::as_text(testing::random_bytes(300000, 4)));
  // /dev/full is a device, so it is written in place. The failed write must leave the device where
  // it is.
  const outcome full = run({"prog", path("in"), "/dev/full", "n"});
  EXPECT_EQ(full.status, 4);
  EXPECT_EQ(full.err, "prog: can't write output file: /dev/full\n");
  EXPECT_TRUE(fs::exists("/dev/full"));

  // Past the file-size limit the write fails (the tool ignores SIGXFSZ itself).
  const outcome limited = run_shell("ulimit -f 100 && exec \"$0\" \"$1\" \"$2\" n", {path("in"), path("out")});
  EXPECT_EQ(limited.status, 4);
  EXPECT_EQ(limited.err, tool + ": can't write output file: " + path("out") + "\n");
  // Neither a temporary file nor a partial output remains after the write past the limit fails.
  EXPECT_FALSE(fs::exists(path("out")));
  // The input keeps its full 300000 bytes.
  EXPECT_EQ(read_file(path("in")).size(), 300000u);
}

TEST_F(Cli, AnInputOver2GiBIsMeasuredExactly) {
  // Sparse, so it costs no disk; an output that can't be opened ends the run
  // right after the size was printed.
  write_file(path("big"), "");
  // 2^31 + 13 = 2147483661 bytes, just past the largest 32-bit signed value, so the 64-bit size
  // must carry it exactly.
  fs::resize_file(testing::from_utf8(path("big")), (1ll << 31) + 13);
  const outcome r = run({"prog", path("big"), path("no/such/dir/out.h"), "n"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "input file: " + path("big") + ", 2147483661 bytes\n");
}

TEST_F(Cli, NamesAndPathsInAnyScriptAreTakenAsUtf8) {
  const bytes input = testing::random_bytes(100, 30);
  // A folder and files named in Chinese, French and Greek; the array name is
  // written as the very bytes it was given.
  fs::create_directory(testing::from_utf8(path("\xE6\x95\xB0\xE6\x8D\xAE")));
  const std::string in = path("\xE6\x95\xB0\xE6\x8D\xAE/\xE6\x95\xB0\xE6\x8D\xAE.bin");
  const std::string out = path("\xE6\x95\xB0\xE6\x8D\xAE/donn\xC3\xA9" "es.h");
  const std::string name = "donn\xC3\xA9" "es_\xCE\xB1";
  write_file(in, testing::as_text(input));
  const outcome r = run({"prog", in, out, name});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "input file: " + in + ", 100 bytes\noutput file: " + out + "\n");
  EXPECT_EQ(read_file(out), expected_array(name, input));
}

TEST_F(Cli, TheOutputIsByteExactWithNoCarriageReturn) {
  bytes input;
  for (int b = 0; b < 256; ++b) input.push_back(static_cast<unsigned char>(b));
  // Line-end bytes and one more control byte follow all 256 values. Each must come out only as hex
  // digits, with nothing added to the text.
  input.insert(input.end(), {'\r', '\n', '\n', '\r', 0x1A});
  write_file(path("in"), testing::as_text(input));
  const outcome r = run({"prog", path("in"), path("out.h"), "n"});
  EXPECT_EQ(r.status, 0);
  const std::string text = read_file(path("out.h"));
  EXPECT_EQ(text, expected_array("n", input));
  // No carriage return may appear in the file or in the report on standard output.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
}

TEST_F(Cli, TheInputNamedByAnotherCaseOrThroughAParentIsRefused) {
  if (!testing::on_windows) GTEST_SKIP() << "Windows only: file names that differ in case name one file there";
  const std::string content = testing::as_text(testing::random_bytes(5000, 31));
  write_file(path("Data.bin"), content);
  fs::create_directory(path("sub"));
  // Every output spells Data.bin another way: another case, or a step into sub and back. Each must
  // be refused and the input kept.
  for (const std::string& output : {path("DATA.BIN"), path("data.bin"), path("sub\\..\\Data.bin"),
                                    path("sub\\..\\dAtA.bIn")}) {
    const outcome r = run({"prog", path("Data.bin"), output, "n"});
    EXPECT_EQ(r.status, 3) << output;
    EXPECT_EQ(r.err, "prog: can't open output file: " + output + "\n");
    EXPECT_EQ(read_file(path("Data.bin")), content);
  }
}

// Refused and kept for a user; root replaces it, as cp does, and it stays read-only.
TEST_F(Cli, AReadOnlyOutFileIsRefusedAndKeptOrReplacedByRoot) {
  write_file(path("in"), "abc");
  write_file(path("out.h"), "old\n");
  fs::permissions(path("out.h"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const outcome r = run({"prog", path("in"), path("out.h"), "n"});
  // Sampled before the next line gives the owner write permission back.
  const bool read_only = (fs::status(path("out.h")).permissions() & fs::perms::owner_write) == fs::perms::none;
  fs::permissions(path("out.h"), fs::perms::owner_write, fs::perm_options::add);
  if (testing::running_as_root()) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(path("out.h")), testing::expected_array("n", bytes{'a', 'b', 'c'}));
    EXPECT_TRUE(read_only);
  } else {
    // Other users are refused because OutFile exists but can't be written. This check happens
    // before any temporary file is created, so the old text stays.
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "prog: can't open output file: " + path("out.h") + "\n");
    EXPECT_EQ(read_file(path("out.h")), "old\n");
  }
  // In both cases, nothing but the input and OutFile is left in the folder.
  EXPECT_TRUE(testing::leftovers(dir, {"in", "out.h"}).empty());
}

}  // namespace
}  // namespace arraysrc
