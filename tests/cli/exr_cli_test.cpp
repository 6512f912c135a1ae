// --exr with the real program: one-shot, tile and zoom runs save .exr files whose raw
// results match the run's report line, and a saved file loads back as a parameter file
// that renders the very picture the view gives; --png and --exr together are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "output/exr_channels.h"
#include "output/exr_read.h"
#include "support/run.h"

namespace {

run_result run_in(const std::string &dir, const std::vector<std::string> &args) {
  std::vector<std::string> argv = {FL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, dir, {"DISPLAY"});
}

// The report line's "escaped %" field.
double escaped_share(const std::string &out) {
  size_t at = 0;
  for (int comma = 0; comma < 4; ++comma) at = out.find(',', at) + 1;
  return strtod(out.c_str() + at, nullptr);
}

}  // namespace

TEST(exr_cli, one_shot_raw_results_agree_and_the_file_renders_its_view_again) {
  std::string dir = scratch_dir("exr_cli_one_shot");
  // A boundary view with both escaped and interior pixels.
  std::vector<std::string> view = {"--view", "-0.7453", "0.1127", "0.004", "--size", "48x27"};
  std::vector<std::string> args = {"--one-shot", "--exr", "--name", "e"};
  args.insert(args.end(), view.begin(), view.end());
  run_result r = run_in(dir, args);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string exr = dir + "/e_0000_00_00.exr";
  exr_raw raw;
  ASSERT_TRUE(exr_read(exr.c_str(), &raw)) << r.err;
  ASSERT_EQ(raw.width, 48);
  ASSERT_EQ(raw.height, 27);
  int escaped = 0;
  for (int i = 0; i < raw.width * raw.height; ++i) escaped += raw.texels[4 * i] > 0;
  exr_raw_free(&raw);
  double share = 100.0 * escaped / (48 * 27);
  EXPECT_GT(share, 1.0);
  EXPECT_LT(share, 99.0);
  EXPECT_NEAR(share, escaped_share(r.out), 1e-3) << r.out;

  // The file as a parameter file: the same picture as the view named directly.
  run_result direct = run_in(dir, [&] {
    std::vector<std::string> a = {"--one-shot", "--name", "direct"};
    a.insert(a.end(), view.begin(), view.end());
    return a;
  }());
  run_result again = run_in(dir, {"--one-shot", "--name", "again", "--size", "48x27", exr});
  ASSERT_EQ(direct.status, 0) << direct.err;
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("loaded parameter file"), std::string::npos) << again.err;
  std::string a = read_file(dir + "/again_0000_00_00.ppm"),
              d = read_file(dir + "/direct_0000_00_00.ppm");
  ASSERT_FALSE(d.empty());
  EXPECT_TRUE(a == d);
}

TEST(exr_cli, tile_and_zoom_runs_name_their_files_exr) {
  std::string dir = scratch_dir("exr_cli_pieces");
  run_result r =
      run_in(dir, {"--zoom", "2", "--tile", "2x1", "--exr", "--size", "8x6", "--name", "p"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected = {"p_0000_00_00.exr", "p_0000_00_01.exr", "p_0001_00_00.exr",
                                       "p_0001_00_01.exr"};
  EXPECT_EQ(list_files(dir, "p_"), expected);
  // Saved EXR files count as done: a re-run renders nothing again.
  run_result again =
      run_in(dir, {"--zoom", "2", "--tile", "2x1", "--exr", "--size", "8x6", "--name", "p"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("already saved, not rendered again: p_0001_00_01.exr"),
            std::string::npos)
      << again.err;
  EXPECT_EQ(list_files(dir, "p_"), expected);
}

TEST(exr_cli, png_and_exr_together_are_refused) {
  std::string dir = scratch_dir("exr_cli_refused");
  run_result r = run_in(dir, {"--one-shot", "--png", "--exr", "--size", "8x6"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("at most one of --png --exr"), std::string::npos) << r.err;
  EXPECT_TRUE(list_files(dir, "").empty());
}
