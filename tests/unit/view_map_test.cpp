// The map from a new view's pixels to the old picture's, checked against the
// navigation's own arithmetic: the point under a zoom's cursor stays put, a move shifts
// by its pixels, a resize scales by the heights. Deep centres differ only far below a
// double's precision, so the offset must come from the exact difference.
#include "view/view_map.h"

#include <gtest/gtest.h>

#include "support/mp.h"
#include "view/interact.h"

namespace {

// A copy of the navigation's view at one moment.
struct view3 : view {
  view3(const interact &s) {
    view_init(this);
    view_copy(this, &s.view);
  }
  view3(const view3 &) = delete;
  view3 &operator=(const view3 &) = delete;
  ~view3() { view_clear(this); }
};

void start(interact *s, int w, int h, const char *re, const char *im, const char *radius,
           mpfr_prec_t prec) {
  mpfr_t x, y, r;
  mpfr_inits2(prec, x, y, (mpfr_ptr) nullptr);
  mpfr_init2(r, 53);
  mpfr_set_str(x, re, 10, MPFR_RNDN);
  mpfr_set_str(y, im, 10, MPFR_RNDN);
  mpfr_set_str(r, radius, 10, MPFR_RNDN);
  interact_start(s, w, h, mp_view(x, y, r).get(), 0, false);
  mpfr_clears(x, y, r, (mpfr_ptr) nullptr);
}

bool map_of(view_map *m, const view3 &a, int aw, int ah, const interact &b) {
  return view_map_between(m, &a, aw, ah, &b.view, b.width, b.height);
}

// The navigation rounds the centre to a few bits below a pixel (a tenth of one or so
// here); offsets worked out in doubles would be off by millions of pixels at 1e-30.
const double pixel_tolerance = 0.25;

const char *const deep_re = "-1.74006238257933990522084416706582563829664172043611";
const char *const deep_im = "0.02817533977921104899241152114431950968";

}  // namespace

TEST(view_map, same_view_is_the_identity) {
  interact s;
  start(&s, 64, 36, deep_re, deep_im, "1e-30", 120);
  view3 v(s);
  view_map m;
  ASSERT_TRUE(map_of(&m, v, 64, 36, s));
  EXPECT_DOUBLE_EQ(m.scale, 1.0);
  EXPECT_NEAR(m.offset_x, 0, 1e-9);
  EXPECT_NEAR(m.offset_y, 0, 1e-9);
  interact_end(&s);
}

// A zoom about the cursor: the pixel under it shows the same point before and after.
TEST(view_map, zoom_keeps_the_cursor_pixel) {
  struct {
    const char *radius;
    mpfr_prec_t prec;
    int action;
    double x, y;  // window position, y downward
    bool shift, ctrl;
  } cases[] = {
      {"2", 53, INTERACT_ZOOM_IN_AT, 10, 5, false, false},
      {"1e-30", 120, INTERACT_ZOOM_IN_AT, 50.5, 30.25, false, true},
      {"1e-30", 120, INTERACT_ZOOM_OUT_AT, 3, 33, true, false},
      {"1e-300", 1010, INTERACT_ZOOM_IN_AT, 60, 2, false, false},
  };
  const int W = 64, H = 36;
  for (const auto &c : cases) {
    interact s;
    start(&s, W, H, deep_re, deep_im, c.radius, c.prec);
    view3 before(s);
    interact_mouse(&s, c.action, c.x, c.y, c.shift, c.ctrl);
    view_map m;
    ASSERT_TRUE(map_of(&m, before, W, H, s)) << c.radius;
    double gx = c.x, gy = H - c.y;  // GL's pixel position
    EXPECT_NEAR(m.scale * gx + m.offset_x, gx, pixel_tolerance) << c.radius;
    EXPECT_NEAR(m.scale * gy + m.offset_y, gy, pixel_tolerance) << c.radius;
    double a = mpfr_get_d(s.view.radius, MPFR_RNDN) / mpfr_get_d(before.radius, MPFR_RNDN);
    EXPECT_NEAR(m.scale, a, 1e-12 * a);
    interact_end(&s);
  }
}

// A move by 50 pixels to the right and 100 up: each new pixel shows what the old one
// 50 to the right and 100 up showed.
TEST(view_map, moves_shift_by_their_pixels) {
  interact s;
  start(&s, 64, 36, deep_re, deep_im, "1e-30", 120);
  view3 before(s);
  interact_key(&s, INTERACT_MOVE_RIGHT, true, false);
  interact_key(&s, INTERACT_MOVE_UP, false, true);
  view_map m;
  ASSERT_TRUE(map_of(&m, before, 64, 36, s));
  EXPECT_DOUBLE_EQ(m.scale, 1.0);
  EXPECT_NEAR(m.offset_x, 50, pixel_tolerance);
  EXPECT_NEAR(m.offset_y, 100, pixel_tolerance);
  interact_end(&s);
}

// A new window size with the same view: the radius is half of each height, so the
// picture scales by the heights and the centres meet.
TEST(view_map, resize_scales_by_the_heights) {
  interact s;
  start(&s, 64, 36, "-0.75", "0.1", "1.5", 53);
  view3 before(s);
  interact_resize(&s, 100, 50);
  view_map m;
  ASSERT_TRUE(map_of(&m, before, 64, 36, s));
  EXPECT_DOUBLE_EQ(m.scale, 36.0 / 50.0);
  EXPECT_NEAR(m.scale * 50 + m.offset_x, 32, 1e-9);
  EXPECT_NEAR(m.scale * 25 + m.offset_y, 18, 1e-9);
  EXPECT_NEAR(m.offset_x, 32 - 36, 1e-9);
  interact_end(&s);
}

// Nothing to keep when the old picture would be far out of sight or far below a pixel.
TEST(view_map, views_far_apart_have_no_map) {
  interact s;
  start(&s, 64, 36, deep_re, deep_im, "1e-30", 120);
  view3 deep(s);
  interact_key(&s, INTERACT_ZOOM_OUT, false, true);  // 32 times out: in reach
  view_map m;
  EXPECT_TRUE(map_of(&m, deep, 64, 36, s));
  interact_key(&s, INTERACT_ZOOM_OUT, true, true);  // 2^25 further
  EXPECT_FALSE(map_of(&m, deep, 64, 36, s));
  interact_end(&s);

  // The start view a billion pixels away, as Home from a deep view far off.
  start(&s, 64, 36, "-0.75", "0", "1e-9", 53);
  view3 here(s);
  interact_end(&s);
  start(&s, 64, 36, "0.25", "0", "1e-9", 53);
  EXPECT_FALSE(map_of(&m, here, 64, 36, s));
  mp_view v(here.re, here.im, here.radius);
  EXPECT_FALSE(view_map_between(&m, v.get(), 0, 36, v.get(), 64, 36));
  interact_end(&s);
}
