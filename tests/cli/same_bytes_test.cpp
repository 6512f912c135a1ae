// A render's file does not depend on how its steps were sliced: the compute pipeline with
// one work group per dispatch (its points kept in a fixed order) and with one dispatch per
// step (its groups finishing in any order), and the transform-feedback pipeline, give the
// same bytes, in every method and on both perturbation number kinds. Cycle detection,
// which tries some points of a step and not others, must choose them by the pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/run.h"

namespace {

struct sliced_view {
  const char *name;
  std::vector<std::string> args;
};

// The picture of one run of the view (its raw results with raw), or "" when it failed.
std::string render_bytes(const sliced_view &v, const std::string &pipeline,
                         const std::string &dispatch, bool raw = false) {
  // A folder of each test's own: the two tests run at once.
  std::string dir = scratch_dir(raw ? "same_bytes_raw" : "same_bytes");
  std::vector<std::string> argv = {FL_BINARY, "--one-shot", "--size",     "64x36",
                                   "--name",  "same",       "--pipeline", pipeline};
  argv.insert(argv.end(), v.args.begin(), v.args.end());
  if (raw) argv.push_back("--exr");
  run_result r = run_command(argv, dir, {"FATHOMLENS_DISPATCH_POINTS=" + dispatch});
  EXPECT_EQ(r.status, 0) << r.err;
  return read_file(dir + (raw ? "/same_0000_00_00.exr" : "/same_0000_00_00.ppm"));
}

}  // namespace

TEST(same_bytes, whatever_the_slicing_and_the_pipeline) {
  const sliced_view views[] = {
      {"fp32 whole set", {"--view", "-0.75", "0", "2"}},
      {"fp64 seahorse valley", {"--view", "-0.743643887037151", "0.131825904205330", "1e-10"}},
      {"fp32 whole set without DE", {"--no-de", "--view", "-0.75", "0", "2"}},
      {"fp64 seahorse valley without DE",
       {"--no-de", "--view", "-0.743643887037151", "0.131825904205330", "1e-10"}},
      {"fpxx 1e-50 benchmark", {fixture_path("kfr/LegalizeAdulthood_benchmarks_1e50.kfr")}},
      {"extended-range 4e533 benchmark",
       {fixture_path("kfr/LegalizeAdulthood_benchmarks_4e533.kfr")}},
  };
  for (const sliced_view &v : views) {
    SCOPED_TRACE(v.name);
    std::string small = render_bytes(v, "compute", "64");
    ASSERT_FALSE(small.empty());
    EXPECT_TRUE(render_bytes(v, "compute", "1000000") == small);
    EXPECT_TRUE(render_bytes(v, "feedback", "64") == small);
  }
}

// The raw results too (counts, distance estimates and angles, where a picture can hide
// a fault in a running point's kept derivative), for the direct methods whose points
// the compute steps read and keep as texels.
TEST(same_bytes, raw_results_whatever_the_slicing_and_the_pipeline) {
  const sliced_view views[] = {
      {"fp32 whole set", {"--view", "-0.75", "0", "2"}},
      {"fp64 seahorse valley", {"--view", "-0.743643887037151", "0.131825904205330", "1e-10"}},
      {"fp64 seahorse valley without DE",
       {"--no-de", "--view", "-0.743643887037151", "0.131825904205330", "1e-10"}},
  };
  for (const sliced_view &v : views) {
    SCOPED_TRACE(v.name);
    std::string small = render_bytes(v, "compute", "64", true);
    ASSERT_FALSE(small.empty());
    EXPECT_TRUE(render_bytes(v, "compute", "1000000", true) == small);
    EXPECT_TRUE(render_bytes(v, "feedback", "64", true) == small);
  }
}
