// The main job without a display: tools/launch (what tools/run hands the built binary to)
// runs the real program headless, with no X server. A run that names no mode must
// end with a saved picture instead of waiting in a window nobody can see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"

namespace {

const std::string launch = std::string(FL_SOURCE_DIR) + "/tools/launch";
const std::string note =
    "tools/run: no display, so rendering one-shot into the current folder (--tile or --zoom "
    "choose another mode; an interactive run needs a display)\n";

// Killed after two minutes, so that a run that waits for ever fails instead of hanging.
run_result run_headless(const std::string &dir, const std::vector<std::string> &args) {
  std::vector<std::string> argv = {"/usr/bin/timeout", "-s", "KILL", "120", launch, FL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, dir, {"DISPLAY"});
}

bool begins_with(const std::string &s, const std::string &prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TEST(main_job, parameter_file_without_mode_renders_one_shot) {
  std::string dir = scratch_dir("main_job_file");
  write_file(dir + "/view.kfr", "Re: -0.75\r\nIm: 0.1\r\nZoom: 2\r\n");
  run_result r = run_headless(dir, {"--size", "24x16", "view.kfr"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The note comes once, after the file has loaded; the report line names the file.
  size_t at = r.err.find(note);
  EXPECT_NE(at, std::string::npos) << r.err;
  EXPECT_GT(at, r.err.find("NOTICE\tloaded parameter file: view.kfr\n")) << r.err;
  EXPECT_EQ(r.err.find(note, at + 1), std::string::npos) << r.err;
  EXPECT_TRUE(begins_with(r.out, "view.kfr,ok,")) << r.out;
  std::vector<std::string> saved = list_files(dir, "fathomlens_");
  ASSERT_EQ(saved.size(), 1u);
  std::string ppm = read_file(dir + "/" + saved[0]);
  EXPECT_TRUE(begins_with(ppm, "P6\n# fathomlens -7.5")) << ppm.substr(0, 40);
  EXPECT_NE(ppm.find("\n24 16\n255\n"), std::string::npos);
}

// A mode named on the command line is kept, and nothing is added to it; help renders
// nothing, so it gets no note either.
TEST(main_job, named_mode_is_kept) {
  std::string dir = scratch_dir("main_job_mode");
  run_result r = run_headless(dir, {"--size", "24x16", "--zoom", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("tools/run:"), std::string::npos) << r.err;
  EXPECT_EQ(list_files(dir, "fathomlens_").size(), 2u);
  r = run_headless(dir, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(begins_with(r.out, std::string(FL_BINARY) + " [argument]*")) << r.out;
}

// A run refused before it renders (a bad option, a bad value, a file that does not load)
// says why and does not claim to render.
TEST(main_job, refused_runs_get_no_note) {
  std::string dir = scratch_dir("main_job_refused");
  const std::vector<std::string> cases[] = {
      {"--bogus"}, {"--size", "0x9"}, {"missing.kfr"}, {"--weight", "x"}};
  for (const auto &args : cases) {
    SCOPED_TRACE(args[0]);
    run_result r = run_headless(dir, args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.find("tools/run:"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(list_files(dir, "fathomlens_").empty());
}
