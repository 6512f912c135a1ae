// Views deeper than the perturbation method renders right fail plainly: the ERROR names
// the limit (1e-301000 with rebasing, where the view's precision ends; 1e-290 for the
// series path and plain perturbation),
// the report line's status is "depth", no file is left and the run exits 1; a view at
// the limit still renders and is ok.
#include <gtest/gtest.h>

#include <regex>

#include "support/fixtures.h"
#include "support/run.h"

namespace {

const char *const RE = "-0.743643887037151", *const IM = "0.131825904205330";

int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct too_deep_case {
  const char *name;
  std::vector<std::string> args;
  const char *message;  // the ERROR line
  std::string report;   // the standard output
};

}  // namespace

TEST(depth_limit, runs_past_the_limit_fail_and_save_nothing) {
  std::string kfr = fixture_path("kfr/LegalizeAdulthood_benchmarks_4e533.kfr");
  const char *beyond =
      "ERROR\tview too deep: radius 1.000e-301001 is beyond the 1e-301000 "
      "this build renders\n";
  too_deep_case cases[] = {
      {"one_shot", {"--one-shot", "--view", RE, IM, "1e-301001"}, beyond, ",depth,,,,,,\n"},
      {"series",
       {"--one-shot", "--series", "--view", RE, IM, "1e-295"},
       "ERROR\tview too deep: radius 1.000e-295 is beyond the 1e-290 this build renders\n",
       ",depth,,,,,,\n"},
      {"no_approx",
       {"--one-shot", "--no-approx", "--view", RE, IM, "1e-295"},
       "ERROR\tview too deep: radius 1.000e-295 is beyond the 1e-290 this build renders\n",
       ",depth,,,,,,\n"},
      {"kfr_series",
       {"--one-shot", "--series", kfr},
       "ERROR\tview too deep: radius 5.000e-534 is beyond the 1e-290 this build renders\n",
       "LegalizeAdulthood_benchmarks_4e533.kfr,depth,,,,,,\n"},
      {"tile",
       {"--tile", "2x1", "--view", RE, IM, "1e-301001"},
       beyond,
       ",depth,,,,,,\n,depth,,,,,,\n"},
      {"zoom_part",
       {"--series", "--zoom", "1000", "--frames", "998-999", "--view", RE, IM, "1"},
       "ERROR\tview too deep: radius ",
       ",depth,,,,,,\n,depth,,,,,,\n"},
  };
  for (const too_deep_case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = scratch_dir(std::string("depth_limit_") + c.name);
    std::vector<std::string> argv = {FL_BINARY, "--size", "32x18", "--name", "deep"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    run_result r = run_command(argv, dir);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, c.report);
    EXPECT_EQ(r.err.find("rendering\n"), std::string::npos) << "nothing renders\n" << r.err;
    EXPECT_TRUE(list_files(dir, "").empty()) << "no file is left";
  }
}

// With --series, frames 969 and 970 (radius 2^-962 and 2^-963) lie inside 1e-290
// (2^-963.4), 971 and 972 past it: the first two are saved and ok, the others refused,
// and the run exits 1.
TEST(depth_limit, a_zoom_across_the_limit_saves_the_frames_inside) {
  std::string dir = scratch_dir("depth_limit_crossing");
  run_result r = run_command({FL_BINARY, "--size", "32x18", "--name", "dive", "--series", "--zoom",
                              "973", "--frames", "969-972", "--view", RE, IM, "1"},
                             dir);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex("(,ok,fpxx(,[0-9.]+){4},1\n){2}"
                                                 "(,depth,,,,,,\n){2}")))
      << r.out;
  EXPECT_EQ(count_of(r.err, "ERROR\tview too deep: radius "), 2) << r.err;
  EXPECT_NE(r.err.find("ERROR\t2 files not saved\n"), std::string::npos) << r.err;
  std::vector<std::string> files = list_files(dir, "");
  EXPECT_EQ(files, (std::vector<std::string>{"dive_0969_00_00.ppm", "dive_0970_00_00.ppm"}));
}

// At the series path's limit itself, and with rebasing far past the double range (at
// 1e-30000 the exponents are past 2^-65536), the picture is rendered (its pixels escape,
// past 3000 iterations as an MPFR iteration of the centre shows), saved and ok.
TEST(depth_limit, views_at_or_inside_the_limit_render) {
  const std::vector<std::string> cases[] = {
      {"--series", "1e-290"}, {"--one-shot", "1e-9000"}, {"--one-shot", "1e-30000"}};
  for (const std::vector<std::string> &c : cases) {
    SCOPED_TRACE(c[1]);
    std::string dir = scratch_dir("depth_limit_inside_" + c[1]);
    run_result r = run_command({FL_BINARY, "--size", "32x18", "--one-shot", c[0], "--name", "edge",
                                "--view", RE, IM, c[1]},
                               dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_match(r.out, std::regex(",ok,fpxx,[0-9.]+,100\\.000000,0\\.000000,"
                                                   "0\\.000000,1\n")))
        << r.out;
    EXPECT_EQ(r.err.find("too deep"), std::string::npos) << r.err;
    EXPECT_EQ(list_files(dir, ""), (std::vector<std::string>{"edge_0000_00_00.ppm"}));
  }
}
