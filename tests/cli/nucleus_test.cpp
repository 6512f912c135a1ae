// --nucleus, --dive and --frame on the real program: the minibrot printed for a view's
// box (the 1e-50 benchmark's period-86614 one, a period-3 bulb), none for a box outside
// the set, the framed view a one-shot renders, a dive's levels saved as frames, and the
// arguments refused. Headless (DISPLAY unset): the one-shots render through EGL.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/run.h"

namespace {

run_result run_here(const std::string &dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"/usr/bin/timeout", "-s", "KILL", "300", FL_BINARY});
  return run_command(args, dir, {"DISPLAY"});
}

// The view in a saved PPM's comment line: centre and radius as text.
struct comment_view {
  std::string re, im, radius;
};

bool read_comment_view(const std::string &path, comment_view *v) {
  std::string text = read_file(path);
  size_t start = text.find('\n') + 1;
  std::string line = text.substr(start, text.find('\n', start) - start);
  char re[4000], im[4000], radius[200];
  if (sscanf(line.c_str(), "# fathomlens %3999s + %3999s i @ %199s", re, im, radius) != 3)
    return false;
  *v = {re, im, radius};
  return true;
}

double as_double(const std::string &s) { return strtod(s.c_str(), nullptr); }

TEST(nucleus_option, prints_the_minibrot_of_the_views_box) {
  std::string dir = scratch_dir("nucleus_prints");
  run_result r = run_here(dir, {"--nucleus", "--view", "-0.1", "0.75", "0.05"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("nucleus: period 3, -1.2256116687665"), 0u) << r.out;
  EXPECT_NE(r.out.find(" +7.448617666197"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("i, size 1.889e-01\n"), std::string::npos) << r.out;
  EXPECT_TRUE(list_files(dir, "fathomlens_").empty()) << "nothing renders";

  r = run_here(dir, {"--nucleus", fixture_path("kfr/LegalizeAdulthood_benchmarks_1e50.kfr")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("nucleus: period 86614, -4.94700290631040937516922267273536301187457"), 0u)
      << r.out;
  EXPECT_NE(r.out.find("size 1.803e-60\n"), std::string::npos) << r.out;

  r = run_here(dir, {"--nucleus", "--view", "0.5", "0.5", "0.01"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("ERROR\tno minibrot found in the view's box"), std::string::npos) << r.err;
}

// With a one-shot the framed minibrot renders: centred on the nucleus, radius --frame
// times its size.
TEST(nucleus_option, one_shot_renders_the_framed_minibrot) {
  std::string dir = scratch_dir("nucleus_one_shot");
  run_result r = run_here(dir, {"--nucleus", "--one-shot", "--size", "32x18", "--frame", "4",
                                "--name", "framed", "--view", "-0.1", "0.75", "0.05"});
  ASSERT_EQ(r.status, 0) << r.err;
  comment_view v;
  ASSERT_TRUE(read_comment_view(dir + "/framed_0000_00_00.ppm", &v));
  EXPECT_NEAR(as_double(v.re), -0.12256116687665, 1e-13);
  EXPECT_NEAR(as_double(v.im), 0.74486176661974, 1e-13);
  EXPECT_NEAR(as_double(v.radius), 4 * 0.188913837033, 1e-9);
}

// A dive's levels: printed as found, each saved as its frame, each deeper and of a
// longer period than the one before.
TEST(dive_option, one_shot_saves_every_level) {
  std::string dir = scratch_dir("dive_one_shot");
  run_result r = run_here(dir, {"--dive", "4", "--one-shot", "--size", "32x18", "--name", "dive",
                                "--view", "-0.75", "0", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = lines_of(r.out);
  std::vector<std::string> levels;
  for (const std::string &l : lines)
    if (l.compare(0, 6, "level ") == 0) levels.push_back(l);
  ASSERT_EQ(levels.size(), 4u) << r.out;
  EXPECT_EQ(levels[0].find("level 1: period 1, "), 0u) << levels[0];
  EXPECT_EQ(levels[1].find("level 2: period 3, -1.754877666246692"), 0u) << levels[1];
  double radius = 1e300;
  for (int level = 1; level <= 4; ++level) {
    char name[64];
    snprintf(name, sizeof name, "/dive_%04d_00_00.ppm", level);
    comment_view v;
    ASSERT_TRUE(read_comment_view(dir + name, &v)) << name << "\n" << r.err;
    EXPECT_LT(as_double(v.radius), radius / 16) << name;
    radius = as_double(v.radius);
  }
  EXPECT_FALSE(file_exists(dir + "/dive_0000_00_00.ppm"));
  EXPECT_FALSE(file_exists(dir + "/dive_0005_00_00.ppm"));
}

TEST(dive_option, bad_arguments_are_refused) {
  const std::vector<std::vector<std::string>> cases = {
      {"--dive", "0"},    {"--dive", "x"},   {"--dive", "101"}, {"--frame", "0"},
      {"--frame", "nan"}, {"--frame", "-2"}, {"--frame", "2x"}, {"--dive", "2", "--zoom", "3"},
  };
  for (const std::vector<std::string> &args : cases) {
    run_result r = run_here("", args);
    EXPECT_EQ(r.status, 1) << args[0] << " " << args[1];
    EXPECT_NE(r.err.find("FATAL\t"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
