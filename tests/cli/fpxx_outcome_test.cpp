// Outcomes of perturbation renders as the real binary reports them.
#include <gtest/gtest.h>

#include <regex>

#include "support/fixtures.h"
#include "support/run.h"

static std::string kfr_1e50() { return fixture_path("kfr/LegalizeAdulthood_benchmarks_1e50.kfr"); }

static int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// With the series approximation and no glitch allowed, this view keeps a few glitched
// pixels whose centres have all served as references: the render ends with the image as
// it is, reported as "glitch".
TEST(fpxx_outcome, glitches_beyond_the_allowance_with_no_new_reference) {
  std::string dir = scratch_dir("fpxx_outcome_failed");
  run_result r = run_command({FL_BINARY, "--series", "--one-shot", "--size", "48x27",
                              "--max-glitch", "0", "--verbose", "info", kfr_1e50()},
                             dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("INFO\tfailed to find reference, after passes: 3\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(count_of(r.err, "INFO\tpass: "), 3);
  EXPECT_EQ(count_of(r.err, "INFO\tglitched pixels: "), 3);
  EXPECT_EQ(count_of(r.err, "INFO\tdone in "), 1);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      r.out, m,
      std::regex("LegalizeAdulthood_benchmarks_1e50\\.kfr,glitch,fpxx,[0-9.]+,100\\.000000,"
                 "0\\.000000,([0-9.]+),3\n")))
      << r.out;
  EXPECT_GE(std::stod(m[1]), 0.02);
  EXPECT_EQ(list_files(dir, "fathomlens_").size(), 1u);
}

// The same view a little larger: new references until the glitched share is within the
// allowance, then "no more errors", one report line with the pass count.
TEST(fpxx_outcome, glitches_fixed_by_further_references) {
  std::string dir = scratch_dir("fpxx_outcome_fixed");
  run_result r = run_command(
      {FL_BINARY, "--series", "--one-shot", "--size", "80x45", "--verbose", "info", kfr_1e50()},
      dir);
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      r.err, m, std::regex("INFO\tno more errors in image, took passes: ([0-9]+)\n")))
      << r.err;
  int passes = std::stoi(m[1]);
  EXPECT_GE(passes, 2);
  EXPECT_EQ(count_of(r.err, "INFO\tpass: "), passes);
  EXPECT_EQ(count_of(r.err, "DEBUG"), 0);
  EXPECT_TRUE(std::regex_match(
      r.out, std::regex("LegalizeAdulthood_benchmarks_1e50\\.kfr,ok,fpxx(,[0-9.]+){4}," +
                        std::to_string(passes) + "\n")))
      << r.out;
}

// Rebasing, the default: the same views in one pass with nothing glitched, even with no
// glitch allowed, against one reference; the log tells how many iterations per pixel
// were represented and how many computed. The 1.4e-39 view is one that the series
// approximation takes dozens of passes over.
TEST(fpxx_outcome, rebasing_renders_deep_views_in_one_pass) {
  const std::string views[] = {kfr_1e50(), fixture_path("mdz/jwm-art-net_deep_embedded_julia.mdz")};
  for (const std::string &view : views) {
    SCOPED_TRACE(view);
    std::string dir = scratch_dir("fpxx_outcome_rebasing");
    run_result r = run_command({FL_BINARY, "--one-shot", "--size", "80x45", "--max-glitch", "0",
                                "--verbose", "info", view},
                               dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("INFO\tno more errors in image, took passes: 1\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(count_of(r.err, "INFO\tpass: "), 1);
    EXPECT_EQ(count_of(r.err, " +R\n"), 1) << "one reference";
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        r.err, m,
        std::regex("INFO\titerations per pixel: ([0-9]+) represented \\(escaped pixels\\), "
                   "at most ([0-9]+) computed\n")))
        << r.err;
    EXPECT_GT(std::stod(m[1]), std::stod(m[2])) << "skips represent more than they cost";
    EXPECT_TRUE(std::regex_match(r.out, std::regex(".*,ok,fpxx,[0-9.]+,[0-9.]+,[0-9.]+,"
                                                   "0\\.000000,1\n")))
        << r.out;
  }
}

// 24 radii right of the 5e227 benchmark's centre the pixels still run to 1.1 million
// iterations, past the first pass's orbit of 2^20, and the box holds no nucleus of a
// period up to 2^20: the reference is the centre, every pixel outlasts its orbit before
// any escaped, and the pass starts again with an orbit twice as long, which covers them
// (the reference escapes at 1,097,152). Once, every pass kept the same length, and the
// render ran 84 futile passes (71 s) to end as "glitch".
TEST(fpxx_outcome, pixels_outlasting_the_orbit_get_a_longer_one) {
  std::string dir = scratch_dir("fpxx_outcome_long_orbit");
  const char *re =
      "-0.74962449737876168207862620426836138684529527812364025754481571424558286479672801698750"
      "203976779135608148687747196595174858125388297577788573082753210469806739721377901297451"
      "1726247624509405298147130483778736122972203130169470368874681";
  const char *im =
      "-3.4270108740460169451729515457494748680515346724391118531748547383705957729359301718429"
      "99778713222794215453436628998200591914208207632674780780978496784843807690510401829301"
      "30906954219841357439242588516636723119208741633849706549551012e-02";
  run_result r = run_command(
      {FL_BINARY, "--one-shot", "--size", "32x18", "--verbose", "info", "--view", re, im, "1e-228"},
      dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // The box search's progress line (on a loaded machine, past 2 s) names no outcome.
  EXPECT_EQ(std::regex_replace(r.err, std::regex("NOTICE\tnucleus box search: [^\n]*\n"), "")
                .find("nucleus"),
            std::string::npos)
      << "no period found: " << r.err;
  EXPECT_NE(r.err.find("INFO\tbla orbit: 1048576 iterations (cut short), 19 levels\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("INFO\tno point escaped within the reference orbit cut short at 1048576 "
                       "iterations: the pass starts again with up to 2097152\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("INFO\tbla orbit: 1097152 iterations (complete), "), std::string::npos)
      << r.err;
  EXPECT_EQ(count_of(r.err, "INFO\tpass: "), 1) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      r.out, m, std::regex(",ok,fpxx,([0-9.]+),100\\.000000,0\\.000000,0\\.000000,1\n")))
      << r.out;
  EXPECT_GT(std::stod(m[1]), 1048576.0) << "pixels past the first orbit";
}

// The benchmark itself: its nucleus, of period 567,135, lies in the box, and its orbit
// serves every pixel in one pass, though they run to 1.12 million iterations.
TEST(fpxx_outcome, a_nucleus_past_2_20_iterations_of_pixels_serves_them_in_one_pass) {
  std::string dir = scratch_dir("fpxx_outcome_long_nucleus");
  run_result r = run_command({FL_BINARY, "--one-shot", "--size", "32x18", "--verbose", "info",
                              fixture_path("kfr/LegalizeAdulthood_benchmarks_5e227.kfr")},
                             dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("INFO\tbla orbit: 567135 iterations (complete), "), std::string::npos)
      << r.err;
  EXPECT_EQ(count_of(r.err, "INFO\tpass: "), 1) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      r.out, m,
      std::regex("LegalizeAdulthood_benchmarks_5e227\\.kfr,ok,fpxx,([0-9.]+),100\\.000000,"
                 "0\\.000000,0\\.000000,1\n")))
      << r.out;
  EXPECT_GT(std::stod(m[1]), 1048576.0) << "pixels past 2^20 iterations";
}

// The rebasing path finds the 1e-50 view's nucleus in doubles, to the offset's rounding
// only: the orbit comes back near 0 after the period, not to 0, and must still end there
// as complete. Ending it at the return to 0 alone ran it on to the cap and glitched
// every pixel past it.
TEST(fpxx_outcome, the_nucleus_found_in_doubles_ends_the_orbit_at_its_period) {
  std::string dir = scratch_dir("fpxx_outcome_fit");
  run_result r = run_command(
      {FL_BINARY, "--one-shot", "--size", "32x18", "--verbose", "info", kfr_1e50()}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("INFO\tbla orbit: 86614 iterations (complete), "), std::string::npos)
      << r.err;
  EXPECT_EQ(count_of(r.err, "INFO\tpass: "), 1) << r.err;
  EXPECT_TRUE(std::regex_match(
      r.out, std::regex("LegalizeAdulthood_benchmarks_1e50\\.kfr,ok,fpxx(,[0-9.]+){4},1\n")))
      << r.out;
}

// A view wholly inside the 1e-50 benchmark's period-86614 minibrot (1.8e-60 across): no
// pixel escapes and none is proved interior (the period is too long for the cycle test),
// so the idle bound ends the render. It counts iterations as the slowest point makes
// them; a round of the rebasing path skips up to a whole period, so the bound comes after
// a few thousand rounds. Counted as 256 iterations per step, it took 2^24 rounds (134 s
// at 64x36).
TEST(fpxx_outcome, the_idle_bound_counts_the_iterations_the_rounds_skip) {
  std::string dir = scratch_dir("fpxx_outcome_idle");
  run_result r = run_command(
      {FL_BINARY, "--one-shot", "--size", "16x9", "--verbose", "info", "--view",
       "-0.049470029063104093751692226727353630118745712488224908223774904082581101840360748036",
       "0.67478757584467536401139205313059765633477070682240346301927610994511040397031467777",
       "3e-61"},
      dir);
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      r.err, m,
      std::regex("INFO\tno point left the stream for ([0-9]+) iterations: 144 left "
                 "unescaped\n")))
      << r.err;
  EXPECT_GE(std::stod(m[1]), 16777216.0);
  ASSERT_TRUE(std::regex_search(
      r.err, m,
      std::regex("INFO\titerations per pixel: 0 represented \\(escaped pixels\\), at "
                 "most ([0-9]+) computed\n")))
      << r.err;
  EXPECT_LT(std::stod(m[1]), 65536.0) << "rounds per pixel, far below the 2^24 iterations";
  EXPECT_EQ(r.out, ",ok,fpxx,1.000000,0.000000,100.000000,0.000000,1\n");
}

// Views inside a period-doubling neck at 1e-400, where the main cardioid meets the
// period-2 bulb and deeper in the cascade where the period-4 bulb meets the period-8 one:
// every pixel is on the boundary, none would escape before some 1e200 iterations, and no
// cycle test proves them interior. The reference, the centre's orbit, is cut short without
// escaping; once every point has outlasted it with none escaped, the pass starts again
// with orbits twice as long up to the longest, 2^22 iterations, and ends with them
// unescaped, after a few hundred rounds a pixel. It ran on to the idle bound, 2^24
// iterations of single steps past the orbit.
TEST(fpxx_outcome, a_view_in_a_period_doubling_neck_ends_past_its_reference) {
  const char *necks[] = {
      "-0.75",
      "-1.3680989393912580257242283865825009420722395545014619151197421516492719957410828877842"
      "668934098964012283663736441559711670299483442208420397573730973851159920634976684440605"
      "472571316448980971189747271722923584052168804139846156906697496124735024713205204172169"
      "942552504247422558918461423669154589920015611564337350084499793715790337362789684487950"
      "424263373942222271525480073413348048916700022528100480531143034999388104131430062980847"
      "166471"};
  for (const char *re : necks) {
    SCOPED_TRACE(re);
    std::string dir = scratch_dir("fpxx_outcome_neck");
    run_result r = run_command({FL_BINARY, "--one-shot", "--size", "32x18", "--verbose", "info",
                                "--view", re, "0", "1e-400"},
                               dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("INFO\tbla orbit: 1048576 iterations (cut short), "), std::string::npos)
        << r.err;
    EXPECT_EQ(count_of(r.err,
                       "INFO\tno point escaped, and all outlasted the reference orbit: "
                       "576 running\n"),
              3)
        << r.err;
    EXPECT_NE(r.err.find("INFO\tno point escaped within the reference orbit cut short at 2097152 "
                         "iterations: the pass starts again with up to 4194304\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("INFO\tthe reference orbit is at its longest: the points left "
                         "unescaped\n"),
              std::string::npos)
        << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        r.err, m,
        std::regex("INFO\titerations per pixel: 0 represented \\(escaped pixels\\), at "
                   "most ([0-9]+) computed\n")))
        << r.err;
    EXPECT_LE(std::stod(m[1]), 4096.0) << "rounds per pixel, far below the 2^24 iterations";
    EXPECT_EQ(r.out, ",ok,fpxx,1.000000,0.000000,100.000000,0.000000,1\n");
  }
}

// The box of this 1e-15 view holds period 1477, whose nucleus Newton's method misses: the
// reference was the centre, whose orbit escapes at 1,558 iterations, long before the
// pixels (to 6,500). A box a quarter as wide holds the nucleus of period 1531, which
// becomes the reference.
TEST(fpxx_outcome, a_missed_nucleus_is_sought_in_smaller_boxes) {
  std::string dir = scratch_dir("fpxx_outcome_smaller_box");
  run_result r =
      run_command({FL_BINARY, "--one-shot", "--size", "96x54", "--verbose", "info", "--view",
                   "0.3524438399347955489912564893", "-0.3446374474873910796193803294", "1e-15"},
                  dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("INFO\tno nucleus of period 1477 found: period 1531 in a box 1/4 as wide\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("INFO\tbla orbit: 1531 iterations (complete), "), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("reference at the centre"), std::string::npos) << r.err;
  EXPECT_TRUE(std::regex_match(
      r.out, std::regex(",ok,fpxx,[0-9.]+,100\\.000000,0\\.000000,0\\.000000,1\n")))
      << r.out;
}

// Near the -2 antenna tip at 9.4e-60 the centre's orbit is cut short at 2^20 iterations
// without escaping, and the centre pixel, the reference's own, escapes 87 iterations past
// its end, in doubles only: glitched, and no new reference can serve it. Its orbit in the
// reference's precision says it does not escape within the orbit: it is left unescaped,
// and the render is ok. It ended as "glitch", 0.043 % glitched.
TEST(fpxx_outcome, the_reference_pixel_past_its_cut_orbit_is_left_unescaped) {
  std::string dir = scratch_dir("fpxx_outcome_reference_pixel");
  run_result r = run_command(
      {FL_BINARY, "--one-shot", "--size", "64x36", "--verbose", "info", "--view",
       "-1.999999999999999999999999999813142118511600795680616932777694844839492178427757619432",
       "0", "9.43391e-60"},
      dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("INFO\tglitched pixels:        1/2304 (0.043403%)\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("INFO\t1 glitched pixel of the reference, whose orbit was cut short at "
                       "1048576 iterations without escaping: left unescaped\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(count_of(r.err, "INFO\tpass: "), 1) << r.err;
  EXPECT_EQ(r.out, ",ok,fpxx,1.000000,0.000000,100.000000,0.000000,1\n");
}
