/*
 * Runs zoom sequences from zoom_start until zoom_next returns false and checks the frame counter,
 * radii, log and centre. The tests share run_sequence, which leaves the zoom open so that its
 * final view can still be read; the caller then ends it with zoom_end.
 */
#include "view/zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/log.h"
#include "support/capture.h"

namespace {

// Runs a whole sequence of F frames with INFO logged; returns the log and appends each
// frame's radius to radii.
std::string run_sequence(zoom *z, int frames, const mpfr_t re, const mpfr_t im,
                         std::vector<double> *radii) {
  // The level is global, so it is put back for whatever runs next.
  unsigned old_level = log_level;
  log_level = LOG_INFO;
  std::string text = capture_log([&] {
    zoom_start(z, frames, re, im);
    EXPECT_EQ(z->frame, -1);
    // Twice the first frame's radius: the first zoom_next brings it to 128.
    EXPECT_EQ(mpfr_cmp_ui(z->view.radius, 256), 0);
    // Allows one call more than there are frames: with 3 frames, the fourth call (k = 3) must
    // return false, or an extra radius is recorded.
    for (int k = 0; k <= frames && zoom_next(z); ++k) {  // bounded against a runaway
      EXPECT_EQ(z->frame, k);
      radii->push_back(mpfr_get_d(z->view.radius, MPFR_RNDN));
    }
  });
  log_level = old_level;
  return text;
}

TEST(zoom, frames_halve_the_radius_from_128) {
  struct {
    int frames;
    std::vector<double> radii;
    const char *log;
  } cases[] = {
      {1, {128}, "INFO\tzoom    1/1\n"},
      {3, {128, 64, 32}, "INFO\tzoom    1/3\nINFO\tzoom    2/3\nINFO\tzoom    3/3\n"},
  };
  for (const auto &c : cases) {
    mpfr_t re, im;
    mpfr_inits2(53, re, im, (mpfr_ptr)0);
    mpfr_set_d(re, -0.75, MPFR_RNDN);
    mpfr_set_d(im, 0, MPFR_RNDN);
    zoom z;
    std::vector<double> radii;
    EXPECT_EQ(run_sequence(&z, c.frames, re, im, &radii), c.log);
    EXPECT_EQ(radii, c.radii);
    // finished: frame == frames, the last frame's radius kept
    EXPECT_EQ(z.frame, c.frames);
    EXPECT_EQ(mpfr_get_d(z.view.radius, MPFR_RNDN), c.radii.back());
    zoom_end(&z);
    mpfr_clears(re, im, (mpfr_ptr)0);
  }
}

TEST(zoom, long_sequence_log_and_last_radius) {
  mpfr_t re, im;
  mpfr_inits2(53, re, im, (mpfr_ptr)0);
  mpfr_set_d(re, 0.25, MPFR_RNDN);
  mpfr_set_d(im, 0, MPFR_RNDN);
  zoom z;
  std::vector<double> radii;
  std::string log = run_sequence(&z, 1200, re, im, &radii);
  ASSERT_EQ(radii.size(), 1200u);
  // Frame k has radius 2^(7 - k), so frame 10 has 0.125.
  EXPECT_EQ(radii[10], std::ldexp(1.0, 7 - 10));
  // the radius keeps halving exactly past double's range: 2^(8 - F)
  EXPECT_EQ(mpfr_get_exp(z.view.radius), 8 - 1200 + 1);
  // 2^-1192 lies below the smallest double, 2^-1074, and would read back as 0, so the comparison
  // stays in MPFR.
  EXPECT_EQ(mpfr_cmp_ui_2exp(z.view.radius, 1, 8 - 1200), 0);
  EXPECT_EQ(mpfr_get_prec(z.view.radius), 53);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(log.rfind("INFO\tzoom    1/1200\nINFO\tzoom    2/1200\n", 0), 0u);
  EXPECT_NE(log.find("INFO\tzoom  999/1200\nINFO\tzoom 1000/1200\n"), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 20), "INFO\tzoom 1200/1200\n");
  zoom_end(&z);
  mpfr_clears(re, im, (mpfr_ptr)0);
}

TEST(zoom, centre_keeps_its_precision) {
  mpfr_t re, im;
  // Two different precisions, so that one applied to both parts would show.
  mpfr_init2(re, 300);
  mpfr_init2(im, 250);
  mpfr_set_str(re, "-1.7400623825793399052208441670658256382966417204361", 10, MPFR_RNDN);
  mpfr_set_str(im, "0.0281753397792110489924115211443195096875390767429", 10, MPFR_RNDN);
  zoom z;
  std::vector<double> radii;
  run_sequence(&z, 4, re, im, &radii);
  EXPECT_EQ(mpfr_get_prec(z.view.re), 300);
  EXPECT_EQ(mpfr_get_prec(z.view.im), 250);
  EXPECT_TRUE(mpfr_equal_p(z.view.re, re));
  EXPECT_TRUE(mpfr_equal_p(z.view.im, im));
  zoom_end(&z);
  mpfr_clears(re, im, (mpfr_ptr)0);
}

}  // namespace
