// Known answers for the view helpers: which radii are valid, the precisions derived
// from a radius, and the mapping of pixel positions to the plane.
#include "view/view.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An MPFR number that clears itself.
struct num {
  mpfr_t x;
  // mpfr_init2 leaves the value NaN, which the invalid radius test relies on.
  explicit num(mpfr_prec_t p = 53) { mpfr_init2(x, p); }
  num(const char *text, mpfr_prec_t p) {
    mpfr_init2(x, p);
    mpfr_set_str(x, text, 10, MPFR_RNDN);
  }
  ~num() { mpfr_clear(x); }
  // A copy would share the same limbs, and both destructors would free them.
  num(const num &) = delete;
  num &operator=(const num &) = delete;
};

std::string show(const mpfr_t x) {
  char buf[256];
  // The precision is printed too, because two numbers can show the same digits and still differ in
  // bits.
  mpfr_snprintf(buf, sizeof buf, "%.40Re (prec %d)", x, (int)mpfr_get_prec(x));
  return buf;
}

}  // namespace

TEST(view, radius_is_valid_rejects_zero_negative_nan_and_infinities) {
  struct row {
    const char *what;
    void (*set)(mpfr_t);
    bool valid;
  } rows[] = {
      {"+0", [](mpfr_t x) { mpfr_set_zero(x, 1); }, false},
      {"-0", [](mpfr_t x) { mpfr_set_zero(x, -1); }, false},
      {"-1", [](mpfr_t x) { mpfr_set_si(x, -1, MPFR_RNDN); }, false},
      {"largest negative",
       [](mpfr_t x) {
         // Stepping down from zero gives the negative number nearest to zero, at the edge of
         // MPFR's exponent range.
         mpfr_set_zero(x, -1);
         mpfr_nextbelow(x);
       },
       false},
      {"NaN", [](mpfr_t x) { mpfr_set_nan(x); }, false},
      {"+inf", [](mpfr_t x) { mpfr_set_inf(x, 1); }, false},
      {"-inf", [](mpfr_t x) { mpfr_set_inf(x, -1); }, false},
      {"smallest positive",
       [](mpfr_t x) {
         mpfr_set_zero(x, 1);
         mpfr_nextabove(x);
       },
       true},
      {"largest finite",
       [](mpfr_t x) {
         // Stepping down from infinity gives the largest finite number.
         mpfr_set_inf(x, 1);
         mpfr_nextbelow(x);
       },
       true},
      {"2", [](mpfr_t x) { mpfr_set_ui(x, 2, MPFR_RNDN); }, true},
      {"1e-300", [](mpfr_t x) { mpfr_set_str(x, "1e-300", 10, MPFR_RNDN); }, true},
  };
  for (const row &r : rows) {
    num x;
    r.set(x.x);
    EXPECT_EQ(radius_is_valid(x.x), r.valid) << r.what;
  }
}

TEST(view, center_precision_known_answers) {
  struct text_row {
    const char *radius;
    int bits;
  } text_rows[] = {{"2", 53}, {"1e10", 53}, {"1e-20", 83}, {"1e-100", 349}};
  // The answers follow 16 - log2(radius), rounded up and at least 53. For 1e-20 the logarithm is
  // about -66.4, so 82.4 becomes 83; for 2 the result 15 is raised to 53.
  for (const text_row &r : text_rows) {
    num x(r.radius, 53);
    EXPECT_EQ(center_precision(x.x), r.bits) << r.radius;
  }
  // Powers of two around the 53-bit floor, where 16 - log2 is an exact integer.
  struct power_row {
    long exponent;
    int bits;
  } power_rows[] = {{1, 53}, {-17, 53}, {-37, 53}, {-38, 54}, {-40, 56}, {-100000, 100016}};
  // 2^-37 gives exactly 53 and 2^-38 is the first to rise above the floor. The last row lies far
  // below a double's range, so the radius must be built in MPFR.
  for (const power_row &r : power_rows) {
    num x(53);
    mpfr_set_ui_2exp(x.x, 1, r.exponent, MPFR_RNDN);
    EXPECT_EQ(center_precision(x.x), r.bits) << "2^" << r.exponent;
  }
}

TEST(view, center_precision_stops_on_an_invalid_radius) {
  num zero(53);
  mpfr_set_zero(zero.x, 1);
  // The call runs in a child process, so the test goes on to the NaN case after it dies. The
  // pattern is a regular expression matched against the child's error output, hence the escaped
  // brackets.
  EXPECT_DEATH(center_precision(zero.x), "radius_is_valid\\(radius\\)");
  num nan(53);
  EXPECT_DEATH(center_precision(nan.x), "radius_is_valid\\(radius\\)");
}

TEST(view, pixel_precision_known_answers) {
  struct row {
    const char *radius;
    double height;
    int bits;
  } rows[] = {
      {"2", 720, 11},     {"0.5", 720, 13}, {"1e-6", 720, 32}, {"1e-10", 720, 46},
      {"1e-14", 720, 59}, {"2", 1080, 12},  {"1", 1, 2},       {"1", 1024, 12},
      {"1", 1025, 13},    {"1.5", 720, 12}, {"3", 720, 11},    {"0.75", 720, 13},
  };
  // The rows fit 2 + log2(height) rounded up - log2(radius) rounded down. Each logarithm is
  // rounded on its own: radius 1.5 at height 720 gives 2 + 10 - 0 = 12, where rounding the
  // logarithm of 720 / 1.5 = 480 once would give 11.
  for (const row &r : rows) {
    num x(r.radius, 53);
    EXPECT_EQ(pixel_precision(x.x, r.height), r.bits) << r.radius << " at height " << r.height;
  }
}

// Centre 1 + 2^-100 (120 bits) - 2^-70 i (90 bits), radius 2^-60: every expected point
// is exact at the output precision, and none survives a detour through doubles.
class pixel_to_complex_test : public ::testing::Test {
 protected:
  view v;
  void SetUp() override {
    view_init(&v);
    // Setting the precision discards the value, so it has to come before the numbers are stored.
    mpfr_set_prec(v.re, 120);
    mpfr_set_prec(v.im, 90);
    mpfr_set_ui_2exp(v.re, 1, -100, MPFR_RNDN);
    // The sum needs 101 bits, so it fits in 120 without rounding.
    mpfr_add_ui(v.re, v.re, 1, MPFR_RNDN);
    mpfr_set_si_2exp(v.im, -1, -70, MPFR_RNDN);
    mpfr_set_ui_2exp(v.radius, 1, -60, MPFR_RNDN);
  }
  void TearDown() override { view_clear(&v); }
  // c + k * 2^-60, exact at 128 bits.
  void expect_offset(const mpfr_t got, const mpfr_t centre, long k, const char *what) {
    // Eight bits above the centre's precision, as the output must have: 128 for the real part and
    // 98 for the imaginary.
    num want(mpfr_get_prec(centre) + 8);
    mpfr_set_si_2exp(want.x, k, -60, MPFR_RNDN);
    mpfr_add(want.x, want.x, centre, MPFR_RNDN);
    EXPECT_TRUE(mpfr_equal_p(got, want.x))
        << what << ": got " << show(got) << " want " << show(want.x);
    EXPECT_EQ(mpfr_get_prec(got), mpfr_get_prec(centre) + 8) << what;
  }
};

TEST_F(pixel_to_complex_test, known_positions) {
  struct row {
    const char *what;
    // y counts down from the top, so the top edge is +1 radius. A radius is half the height: x =
    // 1000 is 360 pixels right of the centre at 640, hence 1.
    int width, height;
    double x, y;
    long re_offset, im_offset;  // in radii
  } rows[] = {
      {"centre", 1280, 720, 640, 360, 0, 0},
      {"top edge", 1280, 720, 640, 0, 0, 1},
      {"bottom edge", 1280, 720, 640, 720, 0, -1},
      {"right of centre by H/2", 1280, 720, 1000, 360, 1, 0},
      {"left edge of a 2:1 image", 1440, 720, 0, 360, -2, 0},
      {"bottom-left corner of a 2:1 image", 1440, 720, 0, 720, -2, -1},
      {"odd size, centre", 7, 5, 3.5, 2.5, 0, 0},
  };
  for (const row &r : rows) {
    // Precisions far from the expected ones, one too small and one too large, show that
    // pixel_to_complex sets them itself.
    num out_re(20), out_im(500);
    pixel_to_complex(out_re.x, out_im.x, r.width, r.height, &v, r.x, r.y);
    expect_offset(out_re.x, v.re, r.re_offset, r.what);
    expect_offset(out_im.x, v.im, r.im_offset, r.what);
  }
}

TEST_F(pixel_to_complex_test, output_precision_follows_the_centre) {
  // Pixel (50, 50) is the middle of a 100 x 100 image, so the result must equal the centre bit for
  // bit. With a precision of 2 left in place, 1 + 2^-100 would round to 1.
  for (mpfr_prec_t before : {2, 53, 128, 4000}) {
    num out_re(before), out_im(before);
    pixel_to_complex(out_re.x, out_im.x, 100, 100, &v, 50, 50);
    EXPECT_EQ(mpfr_get_prec(out_re.x), 128) << before;
    EXPECT_EQ(mpfr_get_prec(out_im.x), 98) << before;
    EXPECT_TRUE(mpfr_equal_p(out_re.x, v.re)) << before;
    EXPECT_TRUE(mpfr_equal_p(out_im.x, v.im)) << before;
  }
}
