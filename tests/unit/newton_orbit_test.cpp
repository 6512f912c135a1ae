#include "perturb/newton_orbit.h"

#include <gtest/gtest.h>

#include <vector>

// A point whose orbit stays bounded for far longer than the periods here, and wanders
// (a deep view's centre): the values keep all their bits busy.
static const char *const point_re =
    "-0.04947002906310409375169222672735363011874571248822487931810494023264219477";
static const char *const point_im =
    "-0.67478757584467536401139205313059765633477070682240348069799979479099834548";

static void point(complex_mp *c, mpfr_prec_t prec) {
  complex_mp_init(c, prec);
  mpfr_set_str(c->re, point_re, 10, MPFR_RNDN);
  mpfr_set_str(c->im, point_im, 10, MPFR_RNDN);
}

static bool same(const complex_mp *a, const complex_mp *b) {
  return mpfr_equal_p(a->re, b->re) && mpfr_equal_p(a->im, b->im);
}

// Periods on both sides of where the recurrences move to threads, with chunks that do
// and do not divide them, at one and at several limbs.
struct orbit_case {
  unsigned period;
  mpfr_prec_t prec;
};
static const orbit_case cases[] = {{700, 190}, {8192, 190}, {20011, 190}, {9000, 400}};

// What the visitor saw against the plain loop's iterates.
struct visits {
  std::vector<complex_mp> expected;  // z_1 .. z_(p-1)
  size_t seen = 0;
  size_t wrong = 0;
};

static void visit(void *ctx, const complex_mp *z) {
  visits *v = (visits *)ctx;
  if (v->seen >= v->expected.size() || !same(z, &v->expected[v->seen])) ++v->wrong;
  ++v->seen;
}

// Against the plain loop, one round after the other.
TEST(newton_orbit, nucleus_orbit_matches_the_plain_loop_bit_for_bit) {
  for (const orbit_case &k : cases) {
    complex_mp c, z, d, ez, ed;
    point(&c, k.prec);
    complex_mp_init(&z, k.prec);
    complex_mp_init(&d, k.prec);
    complex_mp_init(&ez, k.prec);
    complex_mp_init(&ed, k.prec);
    complex_mp_scratch s;
    complex_mp_scratch_init(&s, k.prec);
    complex_mp_set_si(&ez, 0);
    complex_mp_set_si(&ed, 0);
    visits v;
    for (unsigned i = 0; i < k.period; ++i) {
      complex_mp_mul(&ed, &ez, &ed, &s);
      complex_mp_mul_2(&ed, &ed);
      complex_mp_add_si(&ed, &ed, 1);
      complex_mp_sqr(&ez, &ez, &s);
      complex_mp_add(&ez, &ez, &c);
      if (i + 1 < k.period) {
        v.expected.emplace_back();
        complex_mp_init(&v.expected.back(), k.prec);
        complex_mp_set(&v.expected.back(), &ez);
      }
    }
    newton_nucleus_orbit(k.period, &c, &z, &d, visit, &v);
    EXPECT_TRUE(same(&z, &ez)) << "period " << k.period << " at " << k.prec;
    EXPECT_TRUE(same(&d, &ed)) << "period " << k.period << " at " << k.prec;
    EXPECT_TRUE(mpfr_regular_p(ed.re)) << "the derivative did not blow up";
    EXPECT_EQ(v.seen, (size_t)k.period - 1) << "period " << k.period;
    EXPECT_EQ(v.wrong, 0u) << "period " << k.period;
    for (complex_mp *x : {&c, &z, &d, &ez, &ed}) complex_mp_clear(x);
    for (complex_mp &x : v.expected) complex_mp_clear(&x);
    complex_mp_scratch_clear(&s);
  }
}
