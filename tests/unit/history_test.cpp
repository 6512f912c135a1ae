// The history of views and the navigation through it: Backspace steps back exactly
// (precision included), Home returns to the start view and can itself be undone, and
// actions that leave the view as it was add nothing.
#include "view/history.h"

#include <gtest/gtest.h>

#include <string>

#include "base/log.h"
#include "support/capture.h"
#include "view/interact.h"

namespace {

// A view owning its numbers.
struct view3 : view {
  view3(const char *x, const char *y, const char *r, mpfr_prec_t prec) {
    view_init(this);
    mpfr_set_prec(re, prec);
    mpfr_set_prec(im, prec);
    mpfr_set_str(re, x, 10, MPFR_RNDN);
    mpfr_set_str(im, y, 10, MPFR_RNDN);
    mpfr_set_str(radius, r, 10, MPFR_RNDN);
  }
  explicit view3(const interact &s) {
    view_init(this);
    view_copy(this, &s.view);
  }
  view3(const view3 &) = delete;
  view3 &operator=(const view3 &) = delete;
  ~view3() { view_clear(this); }
};

// Same values and same precisions.
bool same(const interact &s, const view3 &v) {
  return mpfr_equal_p(s.view.re, v.re) && mpfr_equal_p(s.view.im, v.im) &&
         mpfr_equal_p(s.view.radius, v.radius) && mpfr_get_prec(s.view.re) == mpfr_get_prec(v.re) &&
         mpfr_get_prec(s.view.im) == mpfr_get_prec(v.im);
}

const int W = 320, H = 180;

}  // namespace

TEST(history, pops_newest_first_with_each_precision) {
  history h;
  history_init(&h);
  view3 a("-0.75", "0.1", "2", 53);
  view3 b("-1.7400623825793399052208441670658256382966417204361", "0.02", "1e-40", 200);
  ASSERT_TRUE(history_push(&h, &a));
  ASSERT_TRUE(history_push(&h, &b));
  view3 out("0", "0", "1", 20);
  ASSERT_TRUE(history_pop(&h, &out));
  EXPECT_EQ(mpfr_get_prec(out.re), 200);
  EXPECT_TRUE(mpfr_equal_p(out.re, b.re) && mpfr_equal_p(out.im, b.im) &&
              mpfr_equal_p(out.radius, b.radius));
  ASSERT_TRUE(history_pop(&h, &out));
  EXPECT_EQ(mpfr_get_prec(out.re), 53);
  EXPECT_TRUE(mpfr_equal_p(out.re, a.re) && mpfr_equal_p(out.im, a.im));
  EXPECT_FALSE(history_pop(&h, &out));
  EXPECT_EQ(mpfr_cmp_d(out.re, -0.75), 0) << "a failed pop leaves the outputs alone";
  history_clear(&h);
}

// Past the limit the oldest entries go; the newest ones come back intact and in order.
TEST(history, keeps_the_newest_up_to_the_limit) {
  history h;
  history_init(&h);
  const int pushed = HISTORY_LIMIT + 25;
  view3 v("0", "0", "1", 64);
  for (int i = 0; i < pushed; ++i) {
    mpfr_set_si(v.re, i, MPFR_RNDN);
    ASSERT_TRUE(history_push(&h, &v));
  }
  EXPECT_EQ(h.count, HISTORY_LIMIT);
  for (int i = pushed - 1; i >= pushed - HISTORY_LIMIT; --i) {
    ASSERT_TRUE(history_pop(&h, &v));
    ASSERT_EQ(mpfr_get_si(v.re, MPFR_RNDN), i);
  }
  EXPECT_FALSE(history_pop(&h, &v));
  history_clear(&h);
}

// Zooms and moves, then Backspace once per change: every view comes back exactly, the
// deep ones at their own precision.
TEST(history, backspace_retraces_every_change) {
  view3 start("-1.7400623825793399052208441670658256382966417204361",
              "0.028175339779211048992411521144319509687", "1e-20", 90);
  interact s;
  interact_start(&s, W, H, &start, 0, false);
  struct step {
    bool key;
    int action;
    double x, y;
    bool shift, ctrl;
  } steps[] = {
      {true, INTERACT_ZOOM_IN, 0, 0, true, true},  // 2^25 deeper: more centre bits
      {false, INTERACT_ZOOM_IN_AT, 10, 170, false, true},
      {true, INTERACT_MOVE_LEFT, 0, 0, true, false},
      {false, INTERACT_CENTER_AT, 300, 20, false, false},
      {true, INTERACT_ZOOM_OUT, 0, 0, false, false},
  };
  std::vector<view3 *> seen;
  for (const step &st : steps) {
    seen.push_back(new view3(s));
    if (st.key)
      interact_key(&s, st.action, st.shift, st.ctrl);
    else
      interact_mouse(&s, st.action, st.x, st.y, st.shift, st.ctrl);
    ASSERT_TRUE(s.changed);
    ASSERT_FALSE(same(s, *seen.back()));
  }
  EXPECT_EQ(s.past.count, 5);
  for (int i = (int)seen.size() - 1; i >= 0; --i) {
    interact_clear_flags(&s);
    interact_key(&s, INTERACT_BACK, false, false);
    EXPECT_TRUE(s.changed);
    EXPECT_TRUE(same(s, *seen[i])) << "step " << i;
  }
  EXPECT_TRUE(same(s, start));
  // Nothing further back: the view stays and the log says so.
  interact_clear_flags(&s);
  std::string text = capture_log([&] { interact_key(&s, INTERACT_BACK, false, false); });
  EXPECT_FALSE(s.changed);
  EXPECT_TRUE(same(s, start));
  EXPECT_EQ(text, "NOTICE\tno earlier view\n");
  for (view3 *v : seen) delete v;
  interact_end(&s);
}

// Home goes to the start view, and Backspace after it returns to where Home was pressed.
// Actions that leave the view unchanged (weights, saves, a middle click on the centre,
// Home at the start view) leave no entry to step back through.
TEST(history, home_and_unchanged_views) {
  view3 start("-0.75", "0", "2", 53);
  interact s;
  interact_start(&s, W, H, &start, 0, false);
  interact_key(&s, INTERACT_HOME, false, false);
  interact_key(&s, INTERACT_WEIGHT_PLUS_2, false, false);
  interact_key(&s, INTERACT_SAVE, false, false);
  interact_mouse(&s, INTERACT_CENTER_AT, W / 2.0, H / 2.0, false, false);
  interact_key(&s, INTERACT_HELP, false, false);
  interact_key(&s, INTERACT_COPY, false, false);
  EXPECT_EQ(s.past.count, 0);
  EXPECT_TRUE(s.help && s.copy);

  interact_key(&s, INTERACT_ZOOM_IN, false, true);
  interact_mouse(&s, INTERACT_ZOOM_IN_AT, 40, 40, false, false);
  view3 deep(s);
  interact_clear_flags(&s);
  interact_key(&s, INTERACT_HOME, false, false);
  EXPECT_TRUE(s.changed);
  EXPECT_TRUE(same(s, start));
  interact_key(&s, INTERACT_BACK, false, false);
  EXPECT_TRUE(same(s, deep));
  interact_end(&s);
}

// A new window size keeps the view; a minimised window (size 0) is ignored.
TEST(history, resize_keeps_the_view) {
  view3 start("-0.75", "0.25", "0.5", 53);
  interact s;
  interact_start(&s, W, H, &start, 0, false);
  interact_resize(&s, 0, 0);
  EXPECT_FALSE(s.resized);
  interact_resize(&s, W, H);
  EXPECT_FALSE(s.resized);
  interact_resize(&s, 400, 300);
  EXPECT_TRUE(s.resized);
  EXPECT_EQ(s.width, 400);
  EXPECT_EQ(s.height, 300);
  EXPECT_TRUE(same(s, start));
  EXPECT_EQ(s.past.count, 0);
  interact_clear_flags(&s);
  EXPECT_FALSE(s.resized);
  interact_end(&s);
}
