// Progress lines start after two seconds and come at most once a second; the line and
// the title carry what the README promises.
#include "render/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/log.h"
#include "support/capture.h"
#include "support/mp.h"

TEST(progress, lines_wait_two_seconds_then_one_per_second) {
  // Times at which a caller asks, and whether a line is due.
  struct {
    double t;
    bool due;
  } asks[] = {{0.0, false}, {1.99, false}, {2.0, true}, {2.5, false}, {2.99, false},
              {3.0, true},  {3.2, false},  {7.0, true}, {7.9, false}, {8.05, true}};
  // Negative means no line yet. progress_due keeps the time of its last line here, so the rows
  // must stay in time order: after the line at 2.0, 2.99 is too early and 3.0 is due; 7.9 is too
  // early after 7.0, and 8.05 is due.
  double last = -1;
  for (const auto &a : asks) EXPECT_EQ(progress_due(a.t, &last), a.due) << a.t;
  double fresh = -1;
  // NaN must neither give a line nor spoil fresh, or the call at 30.0 would fail.
  EXPECT_FALSE(progress_due(std::nan(""), &fresh));
  EXPECT_TRUE(progress_due(30.0, &fresh)) << "a first line late in the render";
}

TEST(progress, line_and_title) {
  progress p = {true, 2, 0.375, 4096, 12.34};
  unsigned old = log_level;
  log_level = LOG_NOTICE;
  std::string line = capture_log([&] { progress_log(&p); });
  log_level = old;
  EXPECT_EQ(line, "NOTICE\tprogress: pass 2, 37.5% done, 4096 iterations, 12.3 s\n");

  mpfr_t re, im, r;
  mpfr_inits2(200, re, im, r, (mpfr_ptr) nullptr);
  mpfr_set_str(re, "-1.740062382579339905220844167065825638296641720436", 10, MPFR_RNDN);
  mpfr_set_str(im, "0.0281753397792110489924115211443195096875", 10, MPFR_RNDN);
  mpfr_set_str(r, "1.5e-30", 10, MPFR_RNDN);
  char title[256];
  progress_title(title, sizeof title, mp_view(re, im, r).get(), 2, &p);
  // The percentage is cut, not rounded: 37.5 shows as 37, while the log line keeps the decimal.
  // The centre parts have eight significant digits, trailing zeros dropped.
  EXPECT_STREQ(title, "fathomlens: -1.7400624 +0.02817534i @ 1.5e-30, fpxx, pass 2, 37%");
  p.rendering = false;
  mpfr_set_d(re, -0.75, MPFR_RNDN);
  mpfr_set_d(im, -0.125, MPFR_RNDN);
  mpfr_set_d(r, 2, MPFR_RNDN);
  progress_title(title, sizeof title, mp_view(re, im, r).get(), 0, &p);
  EXPECT_STREQ(title, "fathomlens: -0.75 -0.125i @ 2, fp32");
  // Sixteen bytes hold 15 characters and the ending zero, so the title stops after "-0.".
  char small[16];
  progress_title(small, sizeof small, mp_view(re, im, r).get(), 0, &p);
  EXPECT_STREQ(small, "fathomlens: -0.");
  mpfr_clears(re, im, r, (mpfr_ptr) nullptr);
}
