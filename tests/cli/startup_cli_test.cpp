// The start-up of the real program: usage, version, command-line errors and the
// run-mode rule, as seen from outside (standard output, standard error, exit status).
// None of these cases opens a window.
#include <gtest/gtest.h>
#include <regex.h>

#include <regex>
#include <string>
#include <vector>

#include "app/startup.h"
#include "support/capture.h"
#include "support/run.h"

namespace {

run_result run(std::vector<std::string> args) {
  args.insert(args.begin(), FL_BINARY);
  return run_command(args);
}

std::string describe(const std::vector<std::string> &args) {
  std::string s;
  for (const std::string &a : args) s += "'" + a + "' ";
  return s;
}

// The usage text for the program as these tests invoke it (the unit tests pin its
// bytes).
std::string expected_usage() {
  return capture_stdout([] { print_usage(FL_BINARY); });
}

bool version_shape(const std::string &line) {
  regex_t re;
  if (regcomp(&re, "^v?[0-9A-Za-z._]+-[0-9]+-g[0-9a-f]+\n$", REG_EXTENDED | REG_NOSUB) != 0)
    return false;
  bool ok = regexec(&re, line.c_str(), 0, nullptr, 0) == 0;
  regfree(&re);
  return ok;
}

const char *const parse_failed = "FATAL\tcouldn't parse command line\n";
const char *const mode_conflict =
    "FATAL\tincompatible argument combination\n"
    "FATAL\tat most one of --interactive --one-shot (--tile || --zoom) --video can be used\n";

}  // namespace

TEST(startup_cli, help_and_its_aliases_print_the_usage) {
  const std::string usage = expected_usage();
  ASSERT_NE(usage.find(" [argument]* [filename]\n"), std::string::npos);
  const std::vector<std::string> cases[] = {
      {"--help"},
      {"-h"},
      {"-?"},
      {"-help"},
      {"--verbose", "info", "--help"},   // no banner: help exits first
      {"--help", "--size", "0x0", "x"},  // nothing after help is examined
      {"--size", "640x480", "--help"},
  };
  for (const std::vector<std::string> &args : cases) {
    run_result r = run(args);
    EXPECT_EQ(r.status, 0) << describe(args);
    EXPECT_EQ(r.out, usage) << describe(args);
    EXPECT_EQ(r.err, "") << describe(args);
  }
}

TEST(startup_cli, version_and_its_aliases_print_one_line) {
  const std::vector<std::string> cases[] = {
      {"--version"},
      {"-v"},
      {"-V"},
      {"-version"},
      {"--version", "--help"},  // the first of the two wins
      {"--verbose", "debug", "-V"},
  };
  for (const std::vector<std::string> &args : cases) {
    run_result r = run(args);
    EXPECT_EQ(r.status, 0) << describe(args);
    EXPECT_TRUE(version_shape(r.out)) << describe(args) << ": " << r.out;
    EXPECT_EQ(r.out, std::string(fathomlens_version) + "\n") << describe(args);
    EXPECT_EQ(r.err, "") << describe(args);
  }
  run_result r = run({"-h", "--version"});
  EXPECT_EQ(r.out, expected_usage());
}

TEST(startup_cli, deprecated_alias_warns_on_stderr_whatever_the_level) {
  run_result r = run({"--verbose", "fatal", "-weight", "2", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "WARN\tdeprecated: -weight  use --weight instead\n");
  EXPECT_EQ(r.out, expected_usage());
}

TEST(startup_cli, malformed_arguments_exit_1) {
  struct row {
    std::vector<std::string> args;
    std::string err;  // before the closing "couldn't parse" line
  } rows[] = {
      {{"--size", "0x480", "--help"}, "FATAL\t--size: dimensions must be positive: 0x480\n"},
      {{"--size", "640"}, "FATAL\t--size: invalid dimensions: 640\n"},
      {{"--view", "0", "0"}, "FATAL\t--view: argument expected\n"},
      {{"--view", "0", "0", "inf"}, "FATAL\t--view: invalid radius: inf\n"},
      {{"--verbose", "loud"},
       "FATAL\t--verbose: invalid level: loud\n"
       "NOTICE\t--verbose: valid levels: fatal error warn notice info debug\n"},
      {{"--tile", "abc"}, "FATAL\t--tile: invalid dimension: abc (a whole decimal number)\n"},
      {{"--zoom", "0", "--version"}, "FATAL\t--zoom: frame count must be positive: 0\n"},
      {{"a.kfr", "b.kfr"}, "FATAL\tunexpected argument: b.kfr\n"},
      // a misspelt option is not taken for a file that fails to load
      {{"--bogus"}, "FATAL\tunknown option --bogus (see --help)\n"},
      {{"--one-shot", "--sizes", "64x36"}, "FATAL\tunknown option --sizes (see --help)\n"},
  };
  for (const row &w : rows) {
    run_result r = run(w.args);
    EXPECT_EQ(r.status, 1) << describe(w.args);
    EXPECT_EQ(r.err, w.err + parse_failed) << describe(w.args);
    EXPECT_EQ(r.out, "") << describe(w.args);
  }
}

TEST(startup_cli, run_mode_conflict_exits_1) {
  const std::vector<std::string> cases[] = {
      {"--interactive", "--one-shot"},
      {"--interactive", "--one-shot", "--help"},  // the rule precedes help
      {"--one-shot", "--zoom", "5", "--version"},
      {"--interactive", "--tile", "2", "--zoom", "3"},
  };
  for (const std::vector<std::string> &args : cases) {
    run_result r = run(args);
    EXPECT_EQ(r.status, 1) << describe(args);
    EXPECT_EQ(r.err, mode_conflict) << describe(args);
    EXPECT_EQ(r.out, "") << describe(args);
  }
}

// Under an address-space limit too small for the software renderer's context, which
// would crash inside the driver, the run is refused first with the limit and the size
// needed named (eight render threads: the same need on every machine).
TEST(startup_cli, address_space_limit_too_small_is_refused) {
  for (const char *kib : {"1000000", "300000"}) {
    SCOPED_TRACE(kib);
    run_result r =
        run_command({"/bin/sh", "-c", std::string("ulimit -v ") + kib + " && exec \"$@\"", "sh",
                     FL_BINARY, "--one-shot", "--size", "640x360"},
                    "", {"LP_NUM_THREADS=8"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(std::regex_search(
        r.err, std::regex("FATAL\taddress space limit \\(ulimit -v\\) of [0-9]+ MiB is below the "
                          "about 1656 MiB that the OpenGL context \\(8 render threads\\) and a "
                          "640x360 picture need")))
        << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// FFmpeg and the hundred libraries it needs load only for a video: a picture's run
// starts without them (they would cost every process tens of milliseconds), a video's
// run loads them and encodes. The loader's own log says what each run loaded.
TEST(startup_cli, ffmpeg_loads_only_for_a_video) {
  struct loading_case {
    std::vector<std::string> args;
    bool loads_ffmpeg;
  };
  const loading_case cases[] = {
      {{"--version"}, false},
      {{"--one-shot", "--size", "16x9", "--name", "p"}, false},
      {{"--video", "v.mp4", "--size", "16x10", "--fps", "2", "--seconds", "0.5", "--view", "-0.75",
        "0", "1"},
       true},
  };
  std::string dir = scratch_dir("startup_ffmpeg");
  for (const loading_case &c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), FL_BINARY);
    run_result r = run_command(args, dir, {"DISPLAY", "LD_DEBUG=files"});
    EXPECT_EQ(r.status, 0) << describe(c.args) << r.err;
    bool loaded = r.err.find("file=libavcodec.so") != std::string::npos;
    EXPECT_EQ(loaded, c.loads_ffmpeg) << describe(c.args);
  }
  EXPECT_TRUE(file_exists(dir + "/p_0000_00_00.ppm"));
  EXPECT_TRUE(file_exists(dir + "/v.mp4"));
}
