// End-to-end: inputs that have to be read to be measured, and the temporary
// space their copy goes into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "tool_runner.h"

namespace arraysrc {
namespace {

namespace fs = std::filesystem;
using testing::bytes;
using testing::expected_array;
using testing::outcome;
using testing::read_file;
using testing::run;
using testing::run_shell;
using testing::write_file;
using InputFile = testing::scratch_test;

// /dev/stdin fed by a pipe cannot be measured without reading it, so the tool copies it into the
// folder named by TMPDIR. After success that folder must be empty again. In the script, $0 is the
// tool and $1 to $3 are the arguments that follow.
TEST_F(InputFile, APipedInputIsCopiedIntoTheTemporaryFolderNamedByTmpdir) {
  SKIP_ON_WINDOWS("run through a POSIX shell; Windows takes its folder from GetTempPathW");
  const bytes input = testing::random_bytes(300000, 20);
  write_file(path("in"), testing::as_text(input));
  fs::create_directory(path("tmp"));
  write_file(path("out.h"), "old\n");
  const std::string pipe = "cat \"$1\" | TMPDIR=\"$3\" \"$0\" /dev/stdin \"$2\" n";

  outcome r = run_shell(pipe, {path("in"), path("out.h"), path("tmp")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(path("out.h")), expected_array("n", input));
  // The copy is removed once the array is written.
  EXPECT_TRUE(fs::is_empty(path("tmp")));

  // A folder that isn't there can't take the copy: said so, and nothing changes.
  write_file(path("out.h"), "old\n");
  // Here the folder is missing, so the run exits with status 4 and prints nothing on standard
  // output. The old OutFile stays as it was.
  r = run_shell(pipe, {path("in"), path("out.h"), path("no_such_folder")});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, testing::tool_path() + ": can't write temporary file: " + path("no_such_folder") + "\n");
  EXPECT_EQ(read_file(path("out.h")), "old\n");
}

TEST_F(InputFile, AFullTemporaryFolderIsReportedAsSuch) {
  SKIP_ON_WINDOWS("file-size limits and tmpfs are POSIX");
  write_file(path("in"), testing::as_text(testing::random_bytes(300000, 21)));
  write_file(path("out.h"), "old\n");
  const std::string expected_error = ": can't write temporary file: ";

  // A file-size limit stops the copy as a full disk would.
  outcome r = run_shell("ulimit -f 100 && cat \"$1\" | TMPDIR=\"$3\" \"$0\" /dev/stdin \"$2\" n",
                        {path("in"), path("out.h"), testing::utf8(dir)});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, testing::tool_path() + expected_error + testing::utf8(dir) + "\n");
  EXPECT_EQ(read_file(path("out.h")), "old\n");

  // A truly full file system, where the tests may mount one.
  fs::create_directory(path("small"));
  // Mounting needs privileges. Exit 77 marks this environment as unable to run the case, and the
  // test skips.
  r = run_shell("mount -t tmpfs -o size=64k tmpfs \"$1\" 2>/dev/null || exit 77", {path("small")});
  if (r.status == 77) GTEST_SKIP() << "no small tmpfs can be mounted here";
  // The tool's status is saved before umount so that the check sees the tool's own exit code.
  r = run_shell("cat \"$1\" | TMPDIR=\"$3\" \"$0\" /dev/stdin \"$2\" n; s=$?; umount \"$3\"; exit $s",
                {path("in"), path("out.h"), path("small")});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, testing::tool_path() + expected_error + path("small") + "\n");
  EXPECT_EQ(read_file(path("out.h")), "old\n");
}

// The size that sysfs reports does not match what reading gives. The tool must count the bytes it
// actually reads, and the "input file" line must report that count.
TEST_F(InputFile, APseudoFileWithAPlaceholderSizeConvertsAsItReads) {
  SKIP_ON_WINDOWS("no pseudo file systems");
  std::string source;
  // The first candidate that exists and reads non-empty is used.
  for (const char* candidate : {"/sys/devices/system/cpu/online", "/sys/kernel/mm/transparent_hugepage/enabled",
                                "/sys/power/state"}) {
    if (fs::exists(candidate) && !read_file(candidate).empty()) {
      source = candidate;
      break;
    }
  }
  if (source.empty()) GTEST_SKIP() << "no readable sysfs file here";
  const std::string content = read_file(source);
  const outcome r = run({"prog", source, path("out.h"), "s"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "input file: " + source + ", " + std::to_string(content.size()) +
                       " bytes\noutput file: " + path("out.h") + "\n");
  EXPECT_EQ(read_file(path("out.h")), expected_array("s", bytes(content.begin(), content.end())));
}
}  // namespace
}  // namespace arraysrc
