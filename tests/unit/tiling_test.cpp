/*
 * Checks how a large image is cut into a grid of smaller views: their order, centres, radii and
 * precision, and the progress lines logged. Each test sets up a tiling with start, calls
 * tiling_next to step to a tile, reads column, row and tile from the struct, and finishes with
 * tiling_end. Positions are compared through offset, as distances from the large centre in units
 * of a radius, so the expected numbers stay small however deep the view is.
 */
#include "view/tiling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "support/capture.h"
#include "support/mp.h"
#include "view/view.h"

namespace {

// The large image's view, owning its numbers.
struct large_view {
  mpfr_t re, im, radius;
  large_view(const char *r, const char *i, const char *rad, int prec) {
    // The null pointer ends the variadic list; without it MPFR would read past the last argument.
    // The radius gets 53 bits whatever precision the centre has.
    mpfr_inits2(prec, re, im, (mpfr_ptr)0);
    mpfr_init2(radius, 53);
    mpfr_set_str(re, r, 10, MPFR_RNDN);
    mpfr_set_str(im, i, 10, MPFR_RNDN);
    mpfr_set_str(radius, rad, 10, MPFR_RNDN);
  }
  ~large_view() { mpfr_clears(re, im, radius, (mpfr_ptr)0); }
};

void start(tiling *t, int columns, int rows, int width, int height, const large_view &v) {
  // The mp_view temporary lives to the end of this statement, so it outlasts the call to
  // tiling_start but nothing after it.
  tiling_start(t, columns, rows, width, height, mp_view(v.re, v.im, v.radius).get());
}

// (a - b) / unit as a double, with enough bits not to lose the difference.
double offset(const mpfr_t a, const mpfr_t b, const mpfr_t unit) {
  mpfr_t d;
  // A 108-bit tile centre and a 100-bit large centre are subtracted at 172 bits; only the final
  // quotient is rounded to a double.
  mpfr_init2(d, std::max(mpfr_get_prec(a), mpfr_get_prec(b)) + 64);
  mpfr_sub(d, a, b, MPFR_RNDN);
  mpfr_div(d, d, unit, MPFR_RNDN);
  double x = mpfr_get_d(d, MPFR_RNDN);
  mpfr_clear(d);
  return x;
}

TEST(tiling, single_tile_is_the_starting_view) {
  large_view v("-1.74006238257933990522084416706582563829664172043611", "0.028", "1e-25", 100);
  tiling t;
  start(&t, 1, 1, 1280, 720, v);
  // Before the first tiling_next the column is -1, so no tile is current yet.
  EXPECT_EQ(t.column, -1);
  ASSERT_TRUE(tiling_next(&t));
  EXPECT_EQ(t.column, 0);
  EXPECT_EQ(t.row, 0);
  // Tile centres carry 8 bits more than the large centre: 100 + 8 = 108.
  EXPECT_EQ(mpfr_get_prec(t.tile.re), 108);
  EXPECT_EQ(mpfr_get_prec(t.tile.im), 108);
  EXPECT_TRUE(mpfr_equal_p(t.tile.re, v.re));
  EXPECT_TRUE(mpfr_equal_p(t.tile.im, v.im));
  EXPECT_TRUE(mpfr_equal_p(t.tile.radius, v.radius));
  EXPECT_FALSE(tiling_next(&t));
  EXPECT_FALSE(tiling_next(&t));  // stays finished
  tiling_end(&t);
}

// 2x2 tiles of 4 x 2 pixels: the large image is 8 x 4, tile (0, 0) is centred at
// large-image pixel (2, 1).
TEST(tiling, two_by_two_offsets) {
  large_view v("-0.75", "0.125", "2", 53);
  tiling t;
  start(&t, 2, 2, 4, 2, v);
  // The radius 2 spans half of 4 rows, so a pixel is 1 wide. The large centre is pixel (4, 2);
  // tile (0, 0) lies 2 pixels left and 1 up, which is -1 and 0.5 in radii.
  const double expected[4][2] = {{-1, 0.5}, {1, 0.5}, {-1, -0.5}, {1, -0.5}};
  for (const auto &e : expected) {
    ASSERT_TRUE(tiling_next(&t));
    EXPECT_EQ(offset(t.tile.re, v.re, v.radius), e[0]) << t.column << "," << t.row;
    EXPECT_EQ(offset(t.tile.im, v.im, v.radius), e[1]) << t.column << "," << t.row;
    EXPECT_EQ(mpfr_cmp_ui(t.tile.radius, 1), 0);
  }
  EXPECT_FALSE(tiling_next(&t));
  tiling_end(&t);
}

TEST(tiling, order_and_log) {
  // The level is a global shared with other tests, so it is saved here and put back once the
  // capture is over.
  unsigned old_level = log_level;
  log_level = LOG_INFO;
  large_view v("0", "0", "2", 53);
  std::vector<std::pair<int, int>> order;
  // The limit of 10 in the loop ends it even if tiling_next kept returning true; six tiles are
  // expected.
  std::string text = capture_log([&] {
    tiling t;
    start(&t, 3, 2, 640, 360, v);
    while (tiling_next(&t) && order.size() < 10) order.push_back({t.column, t.row});
    tiling_end(&t);
  });
  log_level = old_level;
  // Columns run fastest, so the fourth log line, 4/6, belongs to column 0 of row 1. The last call,
  // which returns false, logs nothing.
  std::vector<std::pair<int, int>> want = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
  EXPECT_EQ(order, want);
  EXPECT_EQ(text,
            "INFO\ttile    1/6\nINFO\ttile    2/6\nINFO\ttile    3/6\n"
            "INFO\ttile    4/6\nINFO\ttile    5/6\nINFO\ttile    6/6\n");
}

TEST(tiling, two_rows_halve_every_radius) {
  large_view v("-0.75", "0", "1e-20", 53);
  // A radius is half an image height, so only the number of rows divides it and the column count
  // must not matter.
  for (int columns : {1, 2, 5}) {
    tiling t;
    start(&t, columns, 2, 1280, 720, v);
    int count = 0;
    while (tiling_next(&t)) {
      ++count;
      EXPECT_EQ(mpfr_get_prec(t.tile.radius), 53);
      // Exact equality holds because halving a binary number changes only its exponent.
      EXPECT_EQ(mpfr_get_d(t.tile.radius, MPFR_RNDN), 0.5e-20) << columns;
    }
    EXPECT_EQ(count, 2 * columns);
    tiling_end(&t);
  }
}

// Neighbouring tiles share their edges and have the large image's scale: centres are
// exactly one tile width (or height) of pixels apart.
TEST(tiling, tiles_meet_without_gap) {
  // Odd sizes such as 7 x 5 put tile centres on half pixels.
  struct {
    int columns, rows, width, height;
  } cases[] = {{3, 2, 4, 2}, {2, 3, 1280, 720}, {4, 1, 7, 5}, {1, 4, 9, 6}};
  large_view v("-1.25", "0.375", "0.01", 60);
  for (const auto &c : cases) {
    tiling t;
    start(&t, c.columns, c.rows, c.width, c.height, v);
    std::vector<std::vector<double>> re(c.rows), im(c.rows);  // in tile radii
    // right and bottom edges of each tile, in large radii, to compare with neighbours
    std::vector<std::vector<double>> right(c.rows), left(c.rows), bottom(c.rows), top(c.rows);
    mpfr_t x, y;
    mpfr_inits2(53, x, y, (mpfr_ptr)0);
    while (tiling_next(&t)) {
      re[t.row].push_back(offset(t.tile.re, v.re, t.tile.radius));
      im[t.row].push_back(offset(t.tile.im, v.im, t.tile.radius));
      // The top right corner gives the right and top edges; the bottom left corner below gives the
      // other two.
      pixel_to_complex(x, y, c.width, c.height, &t.tile, c.width, 0);
      right[t.row].push_back(offset(x, v.re, v.radius));
      top[t.row].push_back(offset(y, v.im, v.radius));
      pixel_to_complex(x, y, c.width, c.height, &t.tile, 0, c.height);
      left[t.row].push_back(offset(x, v.re, v.radius));
      bottom[t.row].push_back(offset(y, v.im, v.radius));
    }
    mpfr_clears(x, y, (mpfr_ptr)0);
    tiling_end(&t);
    // For a tile 4 x 2 this is 1, so neighbouring centres in a row must be 4 tile radii apart.
    double pixel = 2.0 / c.height;  // one pixel in tile radii
    for (int j = 0; j < c.rows; ++j) {
      // Must stop the test on a short row, as the loops below index by column.
      ASSERT_EQ((int)re[j].size(), c.columns);
      for (int i = 0; i + 1 < c.columns; ++i) {
        EXPECT_NEAR(re[j][i + 1] - re[j][i], c.width * pixel, 1e-12) << i << "," << j;
        EXPECT_NEAR(im[j][i + 1], im[j][i], 1e-12);
        EXPECT_NEAR(right[j][i], left[j][i + 1], 1e-12);
      }
      for (int i = 0; j + 1 < c.rows && i < c.columns; ++i) {
        // Row 0 is at the top, where the imaginary part is largest, so the upper row comes first
        // in the difference.
        EXPECT_NEAR(im[j][i] - im[j + 1][i], c.height * pixel, 1e-12) << i << "," << j;
        EXPECT_NEAR(bottom[j][i], top[j + 1][i], 1e-12);
      }
    }
    // the outer edges are those of the large image
    double aspect = (double)(c.width * c.columns) / (c.height * c.rows);
    // With 3 x 2 tiles of 4 x 2 pixels the large image is 12 x 4, so its sides lie at -3 and 3
    // radii.
    EXPECT_NEAR(left[0][0], -aspect, 1e-12);
    EXPECT_NEAR(right[c.rows - 1][c.columns - 1], aspect, 1e-12);
    EXPECT_NEAR(top[0][0], 1, 1e-12);
    EXPECT_NEAR(bottom[c.rows - 1][0], -1, 1e-12);
  }
}

}  // namespace
