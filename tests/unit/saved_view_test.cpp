// A saved file records its view exactly: PPM, PNG and EXR files written through the real save
// load back to the same centre and radius at several depths, whether the centre has the
// precision a view read from text gets or the smaller one interactive zooming gives it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/process.h"
#include "output/record.h"
#include "parse/parse.h"
#include "support/capture.h"
#include "support/run.h"
#include "view/view.h"

TEST(saved_view, every_format_loads_back_the_exact_view) {
  log_level = LOG_NOTICE;
  std::string dir = scratch_dir("saved_view");
  ASSERT_FALSE(dir.empty());
  const char *radii[] = {"1.5", "3.1e-13", "7.07e-42", "2.5e-301", "4.4e-1000", "9e-30001"};
  std::vector<unsigned char> rows(3 * 4 * 3, 128);
  std::vector<float> raw(4 * 4 * 3, 1.0f);  // what only an EXR file keeps
  const char *const extension[] = {"ppm", "png", "exr"};
  int n = 0;
  for (const char *radius : radii) {
    for (bool interactive : {false, true}) {
      for (record_format format : {RECORD_PPM, RECORD_PNG, RECORD_EXR}) {
        SCOPED_TRACE(std::string(radius) + (interactive ? " zoomed " : " read ") +
                     extension[format]);
        view v;
        view_init(&v);
        mpfr_set_str(v.radius, radius, 10, MPFR_RNDN);
        // Zooming in a 360 pixel high window keeps the bits that tell pixels apart, fewer
        // than a centre read from text gets.
        int bits =
            interactive ? max_int(53, pixel_precision(v.radius, 360)) : center_precision(v.radius);
        mpfr_set_prec(v.re, bits);
        mpfr_set_prec(v.im, bits);
        // Centres whose every bit is set, so that each digit counts.
        mpfr_set_ui_2exp(v.re, 1, -bits, MPFR_RNDN);
        mpfr_ui_sub(v.re, 1, v.re, MPFR_RNDN);
        mpfr_neg(v.re, v.re, MPFR_RNDN);
        mpfr_set_ui_2exp(v.im, 1, -bits, MPFR_RNDN);
        mpfr_ui_sub(v.im, 1, v.im, MPFR_RNDN);
        mpfr_div_ui(v.im, v.im, 3, MPFR_RNDN);
        std::string path = dir + "/" + std::to_string(n++) + "." + extension[format];
        picture p = {rows.data(), 4, 3, &v, raw.data()};
        bool saved = false;
        capture_log([&] { saved = record_write(&p, path.c_str(), format); });
        ASSERT_TRUE(saved);
        view back;
        view_init(&back);
        bool loaded = false;
        capture_log([&] { loaded = load_parameter_file(path.c_str(), nullptr, &back); });
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(mpfr_equal_p(back.re, v.re));
        EXPECT_TRUE(mpfr_equal_p(back.im, v.im));
        EXPECT_TRUE(mpfr_equal_p(back.radius, v.radius));
        view_clear(&back);
        view_clear(&v);
      }
    }
  }
}
