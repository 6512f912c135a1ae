/*
 * Drives the navigation state with key and mouse actions and checks the view or the requests that
 * result. start_view sets up a state, an action goes in through interact_key or interact_mouse,
 * and the test then compares centre, radius and precision, or the flags left for the caller.
 * Position errors are measured in view radii, which keeps them comparable at radius 2 and at
 * 1e-30, and the allowed error comes from the spacing of the numbers the centre can hold. Flags
 * last until interact_clear_flags, and each started state is released with interact_end.
 */
#include "view/interact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/log.h"
#include "support/capture.h"
#include "support/mp.h"
#include "view/view.h"

namespace {

// The image centre is at (640, 360), and since the radius spans half the height, one pixel is 2 /
// 720 of a radius.
const int W = 1280, H = 720;

// Starts a navigation state on a view given as text, the centre at prec bits.
void start_view(interact *s, const char *re, const char *im, const char *radius, int prec) {
  // These numbers are cleared as soon as the state is started, so interact_start has to take
  // copies. The radius stays at 53 bits whatever the centre uses.
  mpfr_t r, i, rad;
  mpfr_inits2(prec, r, i, (mpfr_ptr)0);
  mpfr_init2(rad, 53);
  mpfr_set_str(r, re, 10, MPFR_RNDN);
  mpfr_set_str(i, im, 10, MPFR_RNDN);
  mpfr_set_str(rad, radius, 10, MPFR_RNDN);
  interact_start(s, W, H, mp_view(r, i, rad).get(), 0.0, false);
  mpfr_clears(r, i, rad, (mpfr_ptr)0);
}

// (a - b) / unit, worked out exactly enough to see errors far below one ulp of a or b.
double offset(const mpfr_t a, const mpfr_t b, const mpfr_t unit) {
  // The 64 extra bits keep the difference of two nearly equal coordinates from being rounded to
  // the precision under test, which would hide the error being measured.
  mpfr_prec_t p = std::max(mpfr_get_prec(a), mpfr_get_prec(b)) + 64;
  mpfr_t d;
  mpfr_init2(d, p);
  mpfr_sub(d, a, b, MPFR_RNDN);
  mpfr_div(d, d, unit, MPFR_RNDN);
  double x = mpfr_get_d(d, MPFR_RNDN);
  mpfr_clear(d);
  return x;
}

// A point of the plane, owning its numbers.
struct point {
  // 53 bits is only the starting precision. The deep tests tell apart pixels that 53 bits cannot,
  // so they rely on pixel_to_complex giving its outputs the precision the view needs.
  mpfr_t re, im;
  point() { mpfr_inits2(53, re, im, (mpfr_ptr)0); }
  ~point() { mpfr_clears(re, im, (mpfr_ptr)0); }
};

void at_pixel(point *p, const interact *s, double x, double y) {
  pixel_to_complex(p->re, p->im, s->width, s->height, &s->view, x, y);
}

// One ulp of the larger centre coordinate, in radii: moves and zooms land on the
// centre's own grid, so they are exact only to this.
double centre_ulp(const interact *s) {
  // MPFR mantissas lie in [0.5, 1), so one ulp is 2^(exponent - precision): for -0.75 at 53 bits
  // the exponent is 0 and the ulp 2^-53, or 2^-54 radii at radius 2. Zero has no exponent, so both
  // coordinates must be nonzero here.
  mpfr_exp_t e = std::max(mpfr_get_exp(s->view.re), mpfr_get_exp(s->view.im));
  mpfr_t u;
  mpfr_init2(u, 53);
  mpfr_set_ui_2exp(u, 1, e - (mpfr_exp_t)mpfr_get_prec(s->view.re), MPFR_RNDN);
  mpfr_div(u, u, s->view.radius, MPFR_RNDN);
  double x = mpfr_get_d(u, MPFR_RNDN);
  mpfr_clear(u);
  return x;
}

// The precision the centre should have at the current depth: enough to separate pixels, with 53
// bits as the floor.
mpfr_prec_t needed(const interact *s) {
  return std::max(53, pixel_precision(s->view.radius, s->height));
}

// Shift multiplies the step by 5 and Ctrl by 10, and the two combine to 50. The zoom and move
// tests below build on these four values.
TEST(interact, step_from_modifiers) {
  EXPECT_EQ(interact_step(false, false), 1);
  EXPECT_EQ(interact_step(true, false), 5);
  EXPECT_EQ(interact_step(false, true), 10);
  EXPECT_EQ(interact_step(true, true), 50);
}

TEST(interact, start_copies_view_and_clears_state) {
  interact s;
  start_view(&s, "-1.7400623825793399052208441670658256382966417204361", "0.02", "1e-30", 200);
  EXPECT_EQ(mpfr_get_prec(s.view.re), 200);
  EXPECT_EQ(mpfr_get_prec(s.view.im), 200);
  EXPECT_EQ(mpfr_get_prec(s.view.radius), 53);
  // Exact comparison works because the text was rounded to 53 bits, just as the literal was.
  EXPECT_EQ(mpfr_cmp_d(s.view.radius, 1e-30), 0);
  EXPECT_FALSE(s.save || s.quit || s.changed || s.show_glitches);
  EXPECT_EQ(s.cursor_x, 0.0);
  EXPECT_EQ(s.cursor_y, 0.0);
  EXPECT_EQ(s.save_counter, 0);
  EXPECT_EQ(s.width, W);
  EXPECT_EQ(s.height, H);
  interact_end(&s);
}

// Page Up / Page Down scale the radius and keep the centre exactly.
TEST(interact, zoom_about_centre_factors) {
  // A step of d scales the radius by 2^(-d/2) when zooming in and by the inverse when zooming out.
  // Ctrl gives d = 10 and so 2^-5 = 1/32, while Shift with Ctrl gives d = 50 and so 2^-25.
  struct {
    int key;
    bool shift, ctrl;
    double factor;
  } cases[] = {
      {INTERACT_ZOOM_IN, false, false, 0.7071067811865476},
      {INTERACT_ZOOM_IN, false, true, 1.0 / 32},
      {INTERACT_ZOOM_IN, true, false, std::pow(2.0, -2.5)},
      {INTERACT_ZOOM_IN, true, true, std::pow(2.0, -25)},
      {INTERACT_ZOOM_OUT, false, false, 1 / 0.7071067811865476},
      {INTERACT_ZOOM_OUT, true, true, std::pow(2.0, 25)},
  };
  for (const auto &c : cases) {
    interact s;
    start_view(&s, "-0.7436438870371587", "0.1318259042053946", "0.001", 53);
    mpfr_t re0, im0;
    mpfr_init2(re0, 53);
    mpfr_init2(im0, 53);
    // Copies taken before the key press, since the action may change the state's own numbers.
    mpfr_set(re0, s.view.re, MPFR_RNDN);
    mpfr_set(im0, s.view.im, MPFR_RNDN);
    interact_key(&s, c.key, c.shift, c.ctrl);
    double r = mpfr_get_d(s.view.radius, MPFR_RNDN);
    EXPECT_NEAR(r / 0.001, c.factor, c.factor * 1e-14) << c.key << c.shift << c.ctrl;
    EXPECT_TRUE(mpfr_equal_p(s.view.re, re0));
    EXPECT_TRUE(mpfr_equal_p(s.view.im, im0));
    EXPECT_EQ(mpfr_get_prec(s.view.radius), 53);
    EXPECT_TRUE(s.changed);
    mpfr_clears(re0, im0, (mpfr_ptr)0);
    interact_end(&s);
  }
}

// Zooming about the cursor keeps the point under it, shallow and deep.
TEST(interact, zoom_at_cursor_keeps_point) {
  // The cursor positions include the corner, the last pixel and a fractional position, and the
  // radii run from 0.5 and 2, where 53 bits are enough to start with, down to 1e-30, where the
  // centre starts at 120 bits.
  struct {
    int action;
    double x, y;
    bool shift, ctrl;
    double factor;
    const char *radius;
    int prec;
  } cases[] = {
      {INTERACT_ZOOM_IN_AT, 100, 200, false, false, 0.7071067811865476, "2", 53},
      {INTERACT_ZOOM_OUT_AT, 1279, 719, true, false, std::pow(2.0, 2.5), "0.5", 53},
      {INTERACT_ZOOM_OUT_AT, 1000, 50, true, true, std::pow(2.0, 25), "1e-20", 90},
      {INTERACT_ZOOM_IN_AT, 0, 0, false, true, 1.0 / 32, "1e-30", 120},
      {INTERACT_ZOOM_IN_AT, 333.25, 17.5, true, true, std::pow(2.0, -25), "1e-30", 120},
  };
  for (const auto &c : cases) {
    interact s;
    start_view(&s, "-1.74006238257933990522084416706582563829664172043611",
               "0.02817533977921104899241152114431950968", c.radius, c.prec);
    point before, after;
    at_pixel(&before, &s, c.x, c.y);
    double r0 = mpfr_get_d(s.view.radius, MPFR_RNDN);
    interact_mouse(&s, c.action, c.x, c.y, c.shift, c.ctrl);
    // The same pixel is mapped through the new view. If the zoom held the point still, both
    // results agree although radius and centre have changed.
    at_pixel(&after, &s, c.x, c.y);
    EXPECT_NEAR(mpfr_get_d(s.view.radius, MPFR_RNDN) / r0, c.factor, c.factor * 1e-14);
    // to the rounding of the centre, which is below half a pixel (2 / H radii)
    double tol = centre_ulp(&s) + 1e-12;
    // Guards the test itself: if the centre's grid were coarser than half a pixel, the two checks
    // below would accept a visible jump.
    EXPECT_LT(tol, 0.5 * 2 / H);
    EXPECT_NEAR(offset(after.re, before.re, s.view.radius), 0, tol) << c.x;
    EXPECT_NEAR(offset(after.im, before.im, s.view.radius), 0, tol) << c.y;
    EXPECT_GE(mpfr_get_prec(s.view.re), needed(&s));
    EXPECT_TRUE(s.changed);
    interact_end(&s);
  }
}

// The arrow keys move the centre by 10 d pixels' worth of the plane.
TEST(interact, arrow_moves) {
  // The pixel distances are ten times the step: Shift alone is 5 steps, so 50 pixels, which is 50
  // * 2 / 720 or about 0.139 radii. Moving up raises the imaginary part, although pixel rows count
  // downward.
  struct {
    int key;
    bool shift, ctrl;
    double dx, dy;  // pixels, real to the right and imaginary upward
  } cases[] = {
      {INTERACT_MOVE_LEFT, true, false, -50, 0}, {INTERACT_MOVE_RIGHT, false, false, 10, 0},
      {INTERACT_MOVE_UP, false, true, 0, 100},   {INTERACT_MOVE_DOWN, true, true, 0, -500},
      {INTERACT_MOVE_LEFT, true, true, -500, 0},
  };
  const char *radii[] = {"1e-3", "1e-30"};
  for (const auto &c : cases) {
    for (const char *radius : radii) {
      interact s;
      // The last digit of the real part is about 2^-73, beyond what 53 bits can hold next to 0.25,
      // so a move that went through a double would lose it.
      start_view(&s, "0.2500000000000000000001", "-0.5", radius, 120);
      point start;
      at_pixel(&start, &s, W / 2.0, H / 2.0);
      interact_key(&s, c.key, c.shift, c.ctrl);
      // one pixel is 2 radius / height
      double tol = 2 * centre_ulp(&s) + 1e-12;
      EXPECT_NEAR(offset(s.view.re, start.re, s.view.radius), c.dx * 2 / H, tol) << c.key;
      EXPECT_NEAR(offset(s.view.im, start.im, s.view.radius), c.dy * 2 / H, tol) << c.key;
      EXPECT_EQ(mpfr_cmp_d(s.view.radius, std::atof(radius)), 0);
      // Equality, not a lower bound: a move sets the precision to what the depth calls for, even
      // though the view started with 120 bits.
      EXPECT_EQ(mpfr_get_prec(s.view.re), needed(&s));
      EXPECT_TRUE(s.changed);
      interact_end(&s);
    }
  }
}

// The pixel at the exact centre must map back to the centre itself, so the values have to match
// bit for bit. At radius 1e-30 the centre starts with too few bits for the depth, and the click
// still has to bring the precision up without altering the value.
TEST(interact, middle_click_at_centre_keeps_view) {
  struct {
    const char *re, *im, *radius;
    int prec;
  } cases[] = {
      {"-0.75", "0", "2", 53},
      {"-0.7436438870371587", "0.1318259042053946", "1e-30", 53},
      {"-0.7436438870371587", "0.1318259042053946", "1e-5", 53},
  };
  for (const auto &c : cases) {
    interact s;
    start_view(&s, c.re, c.im, c.radius, c.prec);
    point start;
    at_pixel(&start, &s, W / 2.0, H / 2.0);
    interact_mouse(&s, INTERACT_CENTER_AT, W / 2.0, H / 2.0, false, false);
    EXPECT_TRUE(mpfr_equal_p(s.view.re, start.re)) << c.radius;
    EXPECT_TRUE(mpfr_equal_p(s.view.im, start.im)) << c.radius;
    EXPECT_EQ(mpfr_cmp_d(s.view.radius, std::atof(c.radius)), 0);
    EXPECT_EQ(mpfr_get_prec(s.view.re), needed(&s));
    EXPECT_EQ(mpfr_get_prec(s.view.im), needed(&s));
    interact_end(&s);
  }
}

// Deep zooms grow the centre so neighbouring pixels stay apart; zooming back out
// shrinks it again, never below 53 bits.
TEST(interact, precision_follows_depth) {
  interact s;
  start_view(&s, "-0.75", "0", "2", 53);
  // Each zoom divides the radius by 32, so 100 of them take it from 2 to 2^-499, about 6e-151. The
  // cursor wanders by a few pixels, so the zooms do not all share one fixed point.
  for (int i = 0; i < 100; ++i) {
    interact_mouse(&s, INTERACT_ZOOM_IN_AT, W / 3.0 + i % 7, H / 3.0 - i % 5, false, true);
    ASSERT_GE(mpfr_get_prec(s.view.re), pixel_precision(s.view.radius, H));
    ASSERT_GE(mpfr_get_prec(s.view.im), pixel_precision(s.view.radius, H));
  }
  EXPECT_LT(mpfr_get_d(s.view.radius, MPFR_RNDN), 1e-140);
  EXPECT_GT(mpfr_get_prec(s.view.re), 500);
  // Neighbouring pixels, taken at their centres, must still be one pixel apart at this depth. With
  // too few bits in the centre they would fall on the same number and the offsets would come out
  // as 0.
  point p0, px, py;
  at_pixel(&p0, &s, W / 2.0 + 0.5, H / 2.0 + 0.5);
  at_pixel(&px, &s, W / 2.0 + 1.5, H / 2.0 + 0.5);
  at_pixel(&py, &s, W / 2.0 + 0.5, H / 2.0 + 1.5);
  EXPECT_NEAR(offset(px.re, p0.re, s.view.radius), 2.0 / H, 0.01 * 2 / H);
  EXPECT_NEAR(offset(py.im, p0.im, s.view.radius), -2.0 / H, 0.01 * 2 / H);
  // Ten more zooms than on the way in, so the radius ends at 2 * 2^50, well above the start. The
  // precision must shrink at each step and then stop at the 53-bit floor.
  for (int i = 0; i < 110; ++i) {
    interact_mouse(&s, INTERACT_ZOOM_OUT_AT, W / 3.0, H / 3.0, false, true);
    ASSERT_EQ(mpfr_get_prec(s.view.re), needed(&s));
    ASSERT_EQ(mpfr_get_prec(s.view.im), needed(&s));
  }
  EXPECT_EQ(mpfr_get_prec(s.view.re), 53);
  EXPECT_GT(mpfr_get_d(s.view.radius, MPFR_RNDN), 1e3);
  interact_end(&s);
}

// The keys set the weight outright instead of adding to it, so key index k gives k - 4, from -4 to
// 5. The varying modifiers show that Shift and Ctrl have no effect here, and no new view is asked
// for.
TEST(interact, weight_keys) {
  const int keys[] = {INTERACT_WEIGHT_MINUS_4, INTERACT_WEIGHT_MINUS_3, INTERACT_WEIGHT_MINUS_2,
                      INTERACT_WEIGHT_MINUS_1, INTERACT_WEIGHT_0,       INTERACT_WEIGHT_PLUS_1,
                      INTERACT_WEIGHT_PLUS_2,  INTERACT_WEIGHT_PLUS_3,  INTERACT_WEIGHT_PLUS_4,
                      INTERACT_WEIGHT_PLUS_5};
  interact s;
  start_view(&s, "-0.75", "0", "2", 53);
  for (int k = 0; k < 10; ++k) {
    interact_key(&s, keys[k], k % 2, k % 3 == 0);
    EXPECT_EQ(s.weight, k - 4.0) << "key index " << k;
    EXPECT_FALSE(s.changed);
  }
  interact_key(&s, INTERACT_WEIGHT_0, false, false);
  EXPECT_EQ(s.weight, 0.0);
  interact_end(&s);
}

TEST(interact, toggle_glitches_logs) {
  unsigned old_level = log_level;
  // The level must let NOTICE lines through, or the captured text would be empty.
  log_level = LOG_NOTICE;
  interact s;
  start_view(&s, "-0.75", "0", "2", 53);
  // Both start with the opposite of the expected value, so a toggle that never ran would fail the
  // checks.
  bool first = false, second = true;
  std::string text = capture_log([&] {
    interact_key(&s, INTERACT_TOGGLE_GLITCHES, false, false);
    first = s.show_glitches;
    interact_key(&s, INTERACT_TOGGLE_GLITCHES, true, true);
    second = s.show_glitches;
  });
  log_level = old_level;
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_FALSE(s.changed);
  interact_end(&s);
  EXPECT_EQ(text, "NOTICE\tshow glitches: yes\nNOTICE\tshow glitches: no\n");
}

// Requests add up: asking to quit does not withdraw the save. After clearing, the same request can
// be raised again.
TEST(interact, requests_and_clear_flags) {
  interact s;
  start_view(&s, "-0.75", "0", "2", 53);
  interact_key(&s, INTERACT_SAVE, false, false);
  EXPECT_TRUE(s.save);
  EXPECT_FALSE(s.quit);
  interact_key(&s, INTERACT_QUIT, false, false);
  EXPECT_TRUE(s.quit);
  interact_key(&s, INTERACT_ZOOM_IN, false, false);
  EXPECT_TRUE(s.changed);
  interact_clear_flags(&s);
  EXPECT_FALSE(s.save || s.quit || s.changed);
  interact_key(&s, INTERACT_QUIT, false, false);
  EXPECT_TRUE(s.quit);
  interact_end(&s);
}

// The Newton zoom's requests only record what was asked and where (the cursor for N, the
// click for Shift + middle, the centre for J); interact_go then moves there, remembering
// the view left, the centre at the precision the new radius needs.
TEST(interact, newton_requests_and_go) {
  // Each request replaces the one before it, both the kind and the position. Shift turns the dive
  // key from in to out.
  interact s;
  start_view(&s, "-0.75", "0", "2", 53);
  s.cursor_x = 100;
  s.cursor_y = 50;
  interact_key(&s, INTERACT_NEWTON, false, false);
  EXPECT_EQ(s.newton, INTERACT_NEWTON_POINT);
  EXPECT_EQ(s.newton_x, 100);
  EXPECT_EQ(s.newton_y, 50);
  interact_mouse(&s, INTERACT_NEWTON_AT, 7, 8, true, false);
  EXPECT_EQ(s.newton, INTERACT_NEWTON_POINT);
  EXPECT_EQ(s.newton_x, 7);
  interact_key(&s, INTERACT_DIVE, false, false);
  EXPECT_EQ(s.newton, INTERACT_NEWTON_IN);
  EXPECT_EQ(s.newton_x, W / 2.0);
  interact_key(&s, INTERACT_DIVE, true, false);
  EXPECT_EQ(s.newton, INTERACT_NEWTON_OUT);
  EXPECT_FALSE(s.changed);
  interact_clear_flags(&s);
  EXPECT_EQ(s.newton, INTERACT_NEWTON_NONE);

  mpfr_t re, im, radius;
  // The target has 300 bits, more than a radius of 1e-40 needs, which shows that the centre takes
  // its precision from the new depth and not from the numbers passed in.
  mpfr_inits2(300, re, im, (mpfr_ptr)0);
  mpfr_init2(radius, 53);
  mpfr_set_str(re, "-0.1225611668766536", 10, MPFR_RNDN);
  mpfr_set_str(im, "0.7448617666197442", 10, MPFR_RNDN);
  mpfr_set_str(radius, "1e-40", 10, MPFR_RNDN);
  interact_go(&s, re, im, radius);
  EXPECT_TRUE(s.changed);
  EXPECT_EQ(mpfr_get_prec(s.view.re), needed(&s));
  EXPECT_EQ(mpfr_cmp(s.view.radius, radius), 0);
  EXPECT_NEAR(mpfr_get_d(s.view.re, MPFR_RNDN), -0.1225611668766536, 1e-16);
  // The radius of 2 can only come from the history entry that interact_go made for the view it
  // left.
  interact_key(&s, INTERACT_BACK, false, false);
  EXPECT_EQ(mpfr_cmp_d(s.view.radius, 2), 0);
  mpfr_clears(re, im, radius, (mpfr_ptr)0);
  interact_end(&s);
}

// Unmapped input, a horizontal-only scroll, and actions sent to the wrong handler
// leave the view alone.
TEST(interact, unmapped_input_does_nothing) {
  // Key actions and mouse actions are separate sets: a zoom at the cursor means nothing to
  // interact_key, and quitting means nothing to interact_mouse.
  interact s;
  start_view(&s, "-0.75", "0.1", "2", 53);
  interact_key(&s, INTERACT_NONE, true, true);
  interact_mouse(&s, INTERACT_NONE, 10, 10, false, false);
  interact_mouse(&s, INTERACT_NONE, 10, 10, true, true);
  interact_key(&s, INTERACT_ZOOM_IN_AT, false, false);
  interact_mouse(&s, INTERACT_ZOOM_IN, 10, 10, false, false);
  interact_mouse(&s, INTERACT_QUIT, 10, 10, false, false);
  EXPECT_FALSE(s.changed || s.quit || s.save || s.show_glitches);
  EXPECT_EQ(mpfr_cmp_d(s.view.re, -0.75), 0);
  EXPECT_EQ(mpfr_cmp_d(s.view.im, 0.1), 0);
  EXPECT_EQ(mpfr_cmp_d(s.view.radius, 2), 0);
  EXPECT_EQ(s.weight, 0.0);
  interact_end(&s);
}

}  // namespace

// The colouring keys only ask: they add up within a turn, leave the view (nothing renders
// again) and are cleared with the other requests.
TEST(interact, colouring_keys_ask_for_a_redraw_only) {
  interact s;
  start_view(&s, "-0.75", "0", "2", 53);
  interact_key(&s, INTERACT_PALETTE, false, false);
  interact_key(&s, INTERACT_PALETTE, false, false);
  interact_key(&s, INTERACT_PALETTE, true, false);  // Shift: back
  interact_key(&s, INTERACT_DENSITY_MORE, false, false);
  interact_key(&s, INTERACT_DENSITY_MORE, false, true);  // Ctrl: 10 steps
  interact_key(&s, INTERACT_OFFSET_BACK, true, false);   // Shift: 5 steps
  interact_key(&s, INTERACT_OFFSET_FORWARD, false, false);
  interact_key(&s, INTERACT_SLOPES, false, false);
  // Palette: 1 + 1 - 1 = 1. Density: 1 + 10 = 11. Offset: -5 + 1 = -4. The counts are signed sums,
  // so opposite presses cancel before the caller reads them.
  EXPECT_EQ(s.palette_step, 1);
  EXPECT_EQ(s.stretch_steps, 11);
  EXPECT_EQ(s.shift_steps, -4);
  EXPECT_TRUE(s.slopes);
  interact_key(&s, INTERACT_DENSITY_LESS, false, false);
  interact_key(&s, INTERACT_SLOPES, false, false);
  EXPECT_EQ(s.stretch_steps, 10);
  EXPECT_FALSE(s.slopes) << "pressed twice in a turn: no change";
  EXPECT_FALSE(s.changed) << "the view stays";
  interact_clear_flags(&s);
  EXPECT_EQ(s.palette_step + s.stretch_steps + s.shift_steps, 0);
  interact_end(&s);
}
