// End-to-end: what becomes of OutFile when a run succeeds, fails, is killed,
// or meets another run, a link, a device or standard output.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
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
using OutputFile = testing::scratch_test;

// Settings that make the tool's input shrink once 20000 bytes were read.
std::vector<std::string> failing_read(const std::string& input) {
  return {"LD_PRELOAD=" ARRAYSRC_FAULT_SHIM, "ARRAYSRC_FAULT=shrink",
          "ARRAYSRC_FAULT_FILE=" + input, "ARRAYSRC_FAULT_AFTER=20000",
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

using testing::leftovers;

// Sets a file's time an hour back and returns it as the file system keeps it
// (some keep less precision than the clock).
fs::file_time_type age(const std::string& file) {
  fs::last_write_time(testing::from_utf8(file), fs::file_time_type::clock::now() - std::chrono::hours(1));
  return fs::last_write_time(testing::from_utf8(file));
}

TEST_F(OutputFile, ASignalMidRunLeavesOutFileAsItWasAndRemovesTheTemporaryFile) {
  SKIP_ON_WINDOWS("no POSIX signals; Ctrl-C can't be sent to a process without a console");
  // Sparse, so it costs no disk, and slow enough to convert to interrupt.
  write_file(path("in"), "");
  fs::resize_file(path("in"), 512ll << 20);
  auto signals = testing::terminating_signals();
  signals.emplace_back("KILL", testing::kill_signal());
  for (const auto& [name, number] : signals) {
    write_file(path("out.h"), "old\n");
    const auto an_hour_ago = age(path("out.h"));
    testing::started_run started = testing::start({"arraysrc", path("in"), path("out.h"), "n"});
    // Wait until output is being written into the temporary file.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool writing = false;
    while (!writing && std::chrono::steady_clock::now() < give_up) {
      for (const std::string& left : leftovers(dir, {"in", "out.h"})) {
        std::error_code ignored;
        writing = writing || fs::file_size(path(left), ignored) > 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(writing) << name;
    testing::send_signal(started, number);
    const outcome r = testing::finish(started);
    EXPECT_EQ(r.status, 128 + number) << name;
    EXPECT_EQ(read_file(path("out.h")), "old\n") << name;
    EXPECT_EQ(fs::last_write_time(path("out.h")), an_hour_ago) << name;
    const std::vector<std::string> left = leftovers(dir, {"in", "out.h"});
    if (number == testing::kill_signal()) {
      // Nothing can clean up after SIGKILL: one file remains, named after OutFile.
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left[0].rfind("out.h.arraysrc-", 0), 0u) << left[0];
      fs::remove(path(left[0]));
    } else {
      EXPECT_TRUE(left.empty()) << name << ": " << left[0];
    }
  }
}

TEST_F(OutputFile, TwoRunsOntoOneOutFileLeaveOneCompleteOutput) {
  const bytes first = testing::random_bytes(8000000, 7);
  const bytes second = testing::random_bytes(5000000, 8);
  write_file(path("first"), testing::as_text(first));
  write_file(path("second"), testing::as_text(second));
  const std::string first_text = expected_array("n", first);
  const std::string second_text = expected_array("n", second);
  for (int round = 0; round < 3; ++round) {
    testing::started_run a = testing::start({"arraysrc", path("first"), path("out.h"), "n"});
    testing::started_run b = testing::start({"arraysrc", path("second"), path("out.h"), "n"});
    EXPECT_EQ(testing::finish(a).status, 0);
    EXPECT_EQ(testing::finish(b).status, 0);
    const std::string result = read_file(path("out.h"));
    EXPECT_TRUE(result == first_text || result == second_text)
        << "round " << round << ": a mix of " << result.size() << " bytes";
  }
  EXPECT_TRUE(leftovers(dir, {"first", "second", "out.h"}).empty());
}

TEST_F(OutputFile, AFailedRunLeavesOutFileAsItWasUnderEveryLayout) {
  SKIP_ON_WINDOWS("its reads are made to fail by a preloaded library");
  const std::string content = testing::as_text(testing::random_bytes(100000, 5));
  enum layout { plain, symbolic, hard, renamed_in };
  for (const layout kind : {plain, symbolic, hard, renamed_in}) {
    write_file(path("in"), content);
    std::string out = path("out.h");
    std::vector<std::string> env = failing_read(path("in"));
    switch (kind) {
      case plain:
        write_file(out, "old\n");
        break;
      case symbolic:
        write_file(path("target.h"), "old\n");
        fs::create_symlink("target.h", out);
        break;
      case hard:
        write_file(out, "old\n");
        fs::create_hard_link(out, path("other.h"));
        break;
      case renamed_in:
        write_file(out, "old\n");
        write_file(path("theirs.h"), "someone else's\n");
        env.push_back("ARRAYSRC_FAULT_RENAME_FROM=" + path("theirs.h"));
        env.push_back("ARRAYSRC_FAULT_RENAME_TO=" + out);
        break;
    }
    const auto an_hour_ago = age(kind == symbolic ? path("target.h") : out);
    const outcome r = run({"prog", path("in"), out, "n"}, {"", env});
    EXPECT_EQ(r.status, 4) << kind;
    EXPECT_EQ(r.err, "prog: can't read source file: " + path("in") + "\n") << kind;
    switch (kind) {
      case plain:
        EXPECT_EQ(fs::last_write_time(out), an_hour_ago);
        EXPECT_EQ(read_file(out), "old\n");
        break;
      case symbolic:
        EXPECT_TRUE(fs::is_symlink(out));
        EXPECT_EQ(read_file(path("target.h")), "old\n");
        EXPECT_EQ(fs::last_write_time(path("target.h")), an_hour_ago);
        break;
      case hard:
        EXPECT_EQ(read_file(out), "old\n");
        EXPECT_EQ(read_file(path("other.h")), "old\n");
        break;
      case renamed_in:
        EXPECT_EQ(read_file(out), "someone else's\n");
        break;
    }
    EXPECT_TRUE(leftovers(dir, {"in", "out.h", "target.h", "other.h"}).empty()) << kind;
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
  }
}

TEST_F(OutputFile, ASuccessfulRunReplacesTheFinalFileUnderThatNameOnly) {
  SKIP_ON_WINDOWS("symbolic links need privileges, and POSIX permission bits");
  const bytes input = testing::random_bytes(1000, 9);
  write_file(path("in"), testing::as_text(input));

  write_file(path("target.h"), "old\n");
  fs::create_symlink("target.h", path("link.h"));
  EXPECT_EQ(run({"prog", path("in"), path("link.h"), "n"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(path("link.h")));
  EXPECT_EQ(read_file(path("target.h")), expected_array("n", input));

  // Like a linker: the new file takes the name, the other names keep the old one.
  write_file(path("one.h"), "old\n");
  fs::create_hard_link(path("one.h"), path("two.h"));
  EXPECT_EQ(run({"prog", path("in"), path("one.h"), "n"}).status, 0);
  EXPECT_EQ(read_file(path("one.h")), expected_array("n", input));
  EXPECT_EQ(read_file(path("two.h")), "old\n");

  // An existing file keeps its permission bits.
  for (const fs::perms mode : {fs::perms(0640), fs::perms(0755), fs::perms(0600)}) {
    write_file(path("mode.h"), "old\n");
    fs::permissions(path("mode.h"), mode);
    EXPECT_EQ(run({"prog", path("in"), path("mode.h"), "n"}).status, 0);
    EXPECT_EQ(fs::status(path("mode.h")).permissions(), mode);
  }
  EXPECT_TRUE(leftovers(dir, {"in", "target.h", "link.h", "one.h", "two.h", "mode.h"}).empty());
}

TEST_F(OutputFile, AnOutFileThatAlreadyHoldsTheSameTextIsLeftUntouched) {
  const bytes input = testing::random_bytes(200000, 13);
  write_file(path("in"), testing::as_text(input));
  const std::string array = expected_array("n", input);
  std::string changed_at_end = array;
  changed_at_end[array.size() - 5] = 'F';
  // What OutFile holds before the run, and whether the run must leave it be.
  const std::vector<std::pair<std::string, bool>> cases = {
      {array, true},
      {changed_at_end, false},
      {array + "\n", false},
      {array.substr(0, array.size() - 1), false},
      {"", false},
  };
  for (const auto& [before, untouched] : cases) {
    write_file(path("out.h"), before);
    const auto an_hour_ago = age(path("out.h"));
    const outcome r = run({"prog", path("in"), path("out.h"), "n"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "input file: " + path("in") + ", 200000 bytes\noutput file: " + path("out.h") + "\n");
    EXPECT_EQ(read_file(path("out.h")), array);
    EXPECT_EQ(fs::last_write_time(path("out.h")) == an_hour_ago, untouched) << before.size();
    EXPECT_TRUE(leftovers(dir, {"in", "out.h"}).empty());
  }
}

TEST_F(OutputFile, ANewFileGetsTheUsualPermissions) {
  SKIP_ON_WINDOWS("no umask");
  write_file(path("in"), "abc");
  for (const auto& [mask, mode] : {std::pair{"022", fs::perms(0644)}, std::pair{"027", fs::perms(0640)},
                                   std::pair{"077", fs::perms(0600)}}) {
    fs::remove(path("new.h"));
    const outcome r = run_shell(std::string("umask ") + mask + " && exec \"$0\" \"$1\" \"$2\" n",
                                {path("in"), path("new.h")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fs::status(path("new.h")).permissions(), mode) << mask;
  }
}

TEST_F(OutputFile, StandardOutputAsOutFileGetsExactlyTheArray) {
  SKIP_ON_WINDOWS("run through a POSIX shell");
  const bytes input = testing::random_bytes(5000, 10);
  write_file(path("in"), testing::as_text(input));
  const std::string array = expected_array("n", input);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"$0\" \"$1\" /dev/stdout n > \"$2\"", array},
      {"printf 'log\\n' > \"$2\" && \"$0\" \"$1\" /dev/stdout n >> \"$2\"", "log\n" + array},
      {"\"$0\" \"$1\" /dev/stdout n | cat > \"$2\"", array},
      {"\"$0\" \"$1\" /proc/self/fd/1 n > \"$2\"", array},
      {"\"$0\" \"$1\" \"$2\" n > \"$2\"", array},
      // Written at standard output's position, after what is already there.
      {"{ printf 'head\\n'; \"$0\" \"$1\" /dev/stdout n; printf 'tail\\n'; } > \"$2\"",
       "head\n" + array + "tail\n"},
  };
  for (const auto& [script, expected] : cases) {
    const outcome r = run_shell(script, {path("in"), path("x.h")});
    EXPECT_EQ(r.status, 0) << script;
    EXPECT_EQ(r.out, "") << script;
    EXPECT_EQ(r.err, "") << script;
    EXPECT_EQ(read_file(path("x.h")), expected) << script;
  }
}

// Pads `path` with "./" to nearly the longest path the system takes.
std::string longest_spelling(const std::string& path) {
  const std::size_t slash = path.find_last_of('/') + 1;
  std::string padded = path.substr(0, slash);
  while (padded.size() + 2 + (path.size() - slash) < 4090) padded += "./";
  return padded + path.substr(slash);
}

TEST_F(OutputFile, ClosedStandardDescriptorsAreNotTakenByTheOutput) {
  SKIP_ON_WINDOWS("run through a POSIX shell");
  const bytes input = testing::random_bytes(3000, 11);
  write_file(path("in"), testing::as_text(input));
  // With standard output closed, the piped input's descriptor is freed once
  // it was copied, and the output could take its place; paths this long make
  // the progress lines reach the descriptor while the output is open.
  const std::string in = longest_spelling("/dev/stdin");
  const std::string out = longest_spelling(path("out.h"));
  for (const std::string closing : {">&-", ">&- 2>&-"}) {
    fs::remove(path("out.h"));
    const outcome r = run_shell("cat \"$1\" | \"$0\" \"$2\" \"$3\" n " + closing, {path("in"), in, out});
    EXPECT_EQ(r.status, 0) << closing;
    EXPECT_EQ(read_file(path("out.h")), expected_array("n", input)) << closing;
  }
}

TEST_F(OutputFile, TheSameFifoAsInputAndOutputIsRefusedWithoutBlocking) {
  SKIP_ON_WINDOWS("no FIFOs");
  testing::run_options bounded;
  bounded.timeout_seconds = 10;
  const outcome r = run_shell("mkfifo \"$1\" && exec \"$0\" \"$1\" \"$1\" n", {path("fifo")}, bounded);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, testing::tool_path() + ": can't open output file: " + path("fifo") + "\n");
}

TEST_F(OutputFile, AFifoIsWrittenInPlace) {
  SKIP_ON_WINDOWS("no FIFOs");
  const bytes input = testing::random_bytes(100000, 12);
  write_file(path("in"), testing::as_text(input));
  // The FIFO exists before the tool starts; opening it waits for the reader.
  const outcome r = run_shell("mkfifo \"$2\" || exit 1; cat \"$2\" > \"$3\" & \"$0\" \"$1\" \"$2\" n; s=$?; wait; exit $s",
                              {path("in"), path("fifo"), path("got")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(path("got")), expected_array("n", input));
}

// Runs a script as an ordinary user, so that permissions bind even when the
// tests run as root; the scratch folder then belongs to root. The tool runs
// from a copy beside the input ($1): the build tree may be out of that
// user's reach (a clone in a private folder).
std::string as_ordinary_user(const std::string& script) {
  if (!testing::running_as_root()) return script;
  return "tool=\"$(dirname \"$1\")/tool\" && cp \"$0\" \"$tool\" && chmod 755 \"$tool\" && "
         "exec setpriv --reuid=65534 --regid=65534 --clear-groups sh -c '" + script + "' \"$tool\" \"$@\"";
}

TEST_F(OutputFile, AReplacedFileKeepsItsOwnerWhereTheToolMaySetIt) {
  SKIP_ON_WINDOWS("POSIX owners");
  if (!testing::running_as_root()) GTEST_SKIP() << "only root may give a file to another owner";
  write_file(path("in"), "abc");
  write_file(path("theirs.h"), "old\n");
  const outcome r = run_shell("chown 65534:65534 \"$2\" && \"$0\" \"$1\" \"$2\" n >/dev/null && stat -c %u:%g \"$2\"",
                              {path("in"), path("theirs.h")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "65534:65534\n");
  EXPECT_EQ(read_file(path("theirs.h")), expected_array("n", bytes{'a', 'b', 'c'}));
}

TEST_F(OutputFile, PermissionsOfTheFileAndItsFolderAreRespected) {
  SKIP_ON_WINDOWS("POSIX permission bits; Windows has its own test of a read-only OutFile");
  write_file(path("in"), "abc");
  fs::permissions(path("in"), fs::perms(0644));
  // A file one may not write is refused, whatever its folder allows.
  write_file(path("readonly.h"), "old\n");
  fs::permissions(path("readonly.h"), fs::perms(0444));
  fs::permissions(dir, fs::perms(0777));
  outcome r = run_shell(as_ordinary_user("exec \"$0\" \"$1\" \"$2\" n"), {path("in"), path("readonly.h")});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(read_file(path("readonly.h")), "old\n");

  // A folder that allows no new file, holding a writable file: written in place.
  write_file(path("open.h"), "old\n");
  fs::permissions(path("open.h"), fs::perms(0666));
  fs::permissions(dir, fs::perms(0555));
  r = run_shell(as_ordinary_user("exec \"$0\" \"$1\" \"$2\" n"), {path("in"), path("open.h")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(path("open.h")), expected_array("n", bytes{'a', 'b', 'c'}));
  fs::permissions(dir, fs::perms(0755));
}

// Each script runs in a folder holding `in` (1000 bytes) and `want.h` (its
// array), with the tool as $0, and prints what became of the files; a case
// that can't run here exits 77 and shows as skipped, naming why.
struct fault_case {
  const char* name;
  const char* script;
  std::string expected;
  const char* needs = "";  // what the case needs, where it exits 77
};

class FaultPath : public testing::scratch_test, public ::testing::WithParamInterface<fault_case> {};

const fault_case fault_cases[] = {
    // Out of descriptors: no temporary file, so no output, and no write in place.
    {"OutOfDescriptors",
     "echo old >out.h && ln out.h other.h && (ulimit -n 5; exec \"$0\" in out.h n) >/dev/null 2>&1;"
     " echo $?; head -c 9 out.h; head -c 9 other.h; ls",
     "3\nold\nold\nin\nother.h\nout.h\nwant.h\n"},
    // ... nor with a signal mid-run, which once left a truncated header.
    {"OutOfDescriptorsAndASignal",
     "echo old >out.h && : >big && truncate -s 512M big && (ulimit -n 5; exec \"$0\" big out.h n) >/dev/null 2>&1 &"
     " sleep 0.3; kill -TERM $! 2>/dev/null; wait $!; head -c 9 out.h; rm big",
     "old\n"},
    {"NoFreeInode",
     "[ \"$(id -u)\" = 0 ] && mkdir small && mount -t tmpfs -o size=1m,nr_inodes=2 tmpfs small || exit 77;"
     " echo old >small/out.h; \"$0\" in small/out.h n >/dev/null 2>&1; echo $?; head -c 9 small/out.h; ls small;"
     " umount small",
     "3\nold\nout.h\n", "root and a tmpfs mount"},
    // An extended ACL, and the group the file had in a setgid folder.
    {"AnExtendedAclIsKept",
     "echo old >out.h && setfacl -m u:nobody:rw,g::r out.h 2>/dev/null || exit 77;"
     " getfacl out.h >before && \"$0\" in out.h n >/dev/null; echo $?; getfacl out.h | cmp -s before - && echo kept",
     "0\nkept\n", "setfacl and a file system with ACLs"},
    {"TheGroupInASetgidFolderIsKept",
     "[ \"$(id -u)\" = 0 ] || exit 77; mkdir sg && chgrp 65534 sg && chmod g+s sg && echo old >sg/out.h &&"
     " chgrp 0 sg/out.h && \"$0\" in sg/out.h n >/dev/null; echo $?; stat -c %g sg/out.h",
     "0\n0\n", "root"},
    // A loop of links, and a chain longer than the system follows.
    {"ALoopOfLinks", "ln -s b a && ln -s a b && \"$0\" in a n >/dev/null 2>&1; echo $?; readlink a b", "3\nb\na\n"},
    {"AChainOfLinksTooLong",
     "echo old >l0 && i=0 && while [ $i -lt 41 ]; do ln -s l$i l$((i + 1)); i=$((i + 1)); done;"
     " \"$0\" in l41 n >/dev/null 2>&1; echo $?; head -c 9 l0; readlink l41",
     "3\nold\nl40\n"},
    // A running program is replaced as a linker replaces it: the tool starts
    // once the kernel shows the program running, not after a guessed pause.
    {"ARunningProgramIsReplaced",
     "cp /bin/sleep prog && { ./prog 5 & } && i=0 && while [ \"$(readlink /proc/$!/exe)\" != \"$PWD/prog\" ] &&"
     " [ $((i += 1)) -lt 2000 ]; do sleep 0.01; done;"
     " \"$0\" in prog n >/dev/null; echo $?; cmp -s want.h prog && echo replaced; kill $!",
     "0\nreplaced\n"},
    // A reader that has gone stops the run before OutFile is touched: the
    // FIFO's reader opens it and exits before the tool starts.
    {"AReaderThatHasGone",
     "echo old >out.h && mkfifo gone || exit 1; { exec 3<gone; } & exec 4>gone; wait; rm gone;"
     " \"$0\" in out.h n >&4; echo $? >status; exec 4>&-; cat status; head -c 9 out.h; ls | wc -l",
     "141\nold\n4\n"},
    // Merged into one pipe, the lines keep the order in which they happened.
    {"MergedLinesKeepTheirOrder", "\"$0\" in no/such/out.h n 2>&1 | cat",
     "input file: in, 1000 bytes\n" + testing::tool_path() + ": can't open output file: no/such/out.h\n"},
};

TEST_P(FaultPath, LeavesOutFileAsItWasOrCompletelyReplaced) {
  SKIP_ON_WINDOWS("POSIX shell, limits, mounts and permissions");
  const fault_case& c = GetParam();
  const bytes input = testing::random_bytes(1000, 31);
  write_file(path("in"), testing::as_text(input));
  write_file(path("want.h"), expected_array("n", input));
  const outcome r = run_shell(std::string("cd \"$1\" || exit 1; ") + c.script, {testing::utf8(dir)});
  if (r.status == 77) GTEST_SKIP() << "needs " << c.needs;
  EXPECT_EQ(r.out, c.expected) << c.script << "\n" << r.err;
}

INSTANTIATE_TEST_SUITE_P(OutputFile, FaultPath, ::testing::ValuesIn(fault_cases),
                         [](const ::testing::TestParamInfo<fault_case>& info) { return info.param.name; });

TEST_F(OutputFile, TheLongestNameIsReplacedInOneStepAndALongerOneRefusedUpFront) {
  const bytes input = {'a', 'b', 'c'};
  write_file(path("in"), testing::as_text(input));
  const std::string longest(250, 'a');
  write_file(path(longest), "old\n");
  outcome r = run({"prog", path("in"), path(longest), "n"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(path(longest)), expected_array("n", input));
  // Past the file system's limit: refused before anything is written.
  const std::string too_long = path(std::string(256, 'b'));
  r = run({"prog", path("in"), too_long, "n"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "input file: " + path("in") + ", 3 bytes\n");
  EXPECT_TRUE(leftovers(dir, {"in", longest}).empty());
}

TEST_F(OutputFile, ASignalDuringAnInPlaceWriteEmptiesTheFile) {
  SKIP_ON_WINDOWS("POSIX signals and permissions");
  write_file(path("in"), "");
  fs::resize_file(path("in"), 512ll << 20);
  write_file(path("open.h"), "old\n");
  fs::permissions(path("open.h"), fs::perms(0666));
  fs::permissions(dir, fs::perms(0555));
  // The folder refuses a new file, so the output goes into open.h itself.
  const outcome r = run_shell(
      as_ordinary_user("\"$0\" \"$1\" \"$2\" n >/dev/null & while [ \"$(wc -c <\"$2\")\" -le 4 ]; do sleep 0.01; done;"
                       " kill -TERM $!; wait $!; echo $?; wc -c <\"$2\""),
      {path("in"), path("open.h")});
  fs::permissions(dir, fs::perms(0755));
  EXPECT_EQ(r.out, "143\n0\n") << r.err;
}

}  // namespace
}  // namespace arraysrc
