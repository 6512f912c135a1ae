// The bilinear-approximation table against direct perturbation, and a pixel iterated
// with skips and rebasing against a plain MPFR iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "perturb/bla.h"
#include "perturb/ref_orbit.h"
#include "support/mp_iterate.h"

namespace {

typedef std::complex<long double> cld;

const double ER2 = 524288.0 * 0.69314718055994530942;

// The reference and view of the deep tests' 1e-20 view (the nucleus its render takes).
const char *const REF_RE = "-4.9470029063104093751569497415726201882589396926180602687e-02";
const char *const REF_IM = "6.7478757584467536401135094248390010085550105167631965153e-01";

struct orbit_fixture {
  ref_orbit o;
  bla_table t;
  double c_max;
  orbit_fixture(const char *re, const char *im, double radius) {
    mpfr_t x, y;
    mpfr_inits2(200, x, y, (mpfr_ptr) nullptr);
    mpfr_set_str(x, re, 10, MPFR_RNDN);
    mpfr_set_str(y, im, 10, MPFR_RNDN);
    ref_orbit_compute(&o, x, y, ER2, radius * 1e-6, REF_ORBIT_MAX_ITERS);
    mpfr_clears(x, y, (mpfr_ptr) nullptr);
    c_max = 2 * radius;
    bla_build(&t, &o, c_max);
  }
  cld Z(int m) const { return cld(o.z[2 * m], o.z[2 * m + 1]); }
};

cld of(const double v[2]) { return cld(v[0], v[1]); }

// 2^level perturbation steps from m in long double.
cld direct(const orbit_fixture &f, int m, int level, cld z, cld c) {
  for (int i = 0; i < (1 << level); ++i) z = 2.0L * f.Z(m + i) * z + z * z + c;
  return z;
}

TEST(bla, single_steps_and_their_merge) {
  orbit_fixture f(REF_RE, REF_IM, 1e-20);
  ASSERT_TRUE(f.o.final);
  ASSERT_GT(f.t.levels, 8);
  bla_entry x = bla_single(&f.o, 5), y = bla_single(&f.o, 6);
  EXPECT_EQ(of(x.a), cld(2.0L) * f.Z(5));
  EXPECT_EQ(of(x.b), cld(1.0L));
  EXPECT_DOUBLE_EQ(x.r, BLA_EPSILON * std::abs(2.0 * std::complex<double>(f.o.z[10], f.o.z[11])));
  bla_entry xy = bla_merge(x, y, 1e-12);
  std::complex<double> ax(x.a[0], x.a[1]), ay(y.a[0], y.a[1]);
  EXPECT_NEAR(std::abs(std::complex<double>(xy.a[0], xy.a[1]) - ay * ax), 0,
              1e-15 * std::abs(ay * ax));
  EXPECT_NEAR(std::abs(std::complex<double>(xy.b[0], xy.b[1]) - (ay + 1.0)), 0, 1e-15);
  EXPECT_DOUBLE_EQ(xy.r, std::min(x.r, (y.r - 1e-12) / std::abs(ax)));
  EXPECT_GT(xy.r, 0);
  // A c term larger than y's radius leaves nothing valid.
  EXPECT_EQ(bla_merge(x, y, 1.0).r, 0.0);
  // The table's level 1 entry over steps 5, 6 and level 2 over 5 .. 8 are these merges.
  const bla_entry &l1 = f.t.entries[f.t.start[1] + 2];
  bla_entry again = bla_merge(x, y, f.c_max);
  EXPECT_EQ(l1.r, again.r);
  EXPECT_EQ(of(l1.a), of(again.a));
  bla_entry next = bla_merge(bla_single(&f.o, 7), bla_single(&f.o, 8), f.c_max);
  bla_entry four = bla_merge(again, next, f.c_max);
  const bla_entry &l2 = f.t.entries[f.t.start[2] + 1];
  EXPECT_EQ(l2.r, four.r);
  EXPECT_EQ(of(l2.b), of(four.b));
}

// Entries of every level, used at |z| just under their radius: the skip lands within
// eps per step of the direct iteration (in long double); at the radius itself, or
// beyond, the look-up refuses the level.
TEST(bla, entries_hold_to_their_radius_and_no_further) {
  orbit_fixture f(REF_RE, REF_IM, 1e-20);
  int checked = 0;
  for (int level = 1; level <= f.t.levels; ++level) {
    int count = bla_level_count(f.t.length, level);
    for (int j : {0, count / 3, count - 1}) {
      const bla_entry &e = f.t.entries[f.t.start[level] + j];
      if (!(e.r > 0)) continue;
      int m = 1 + (j << level);
      for (double turn : {0.3, 2.0, 4.5}) {
        SCOPED_TRACE(testing::Message() << "level " << level << " entry " << j << " turn " << turn);
        // |re| + |im| of z just under R, and c at the largest magnitude of the view.
        double s = 0.999 * e.r / (std::fabs(std::cos(turn)) + std::fabs(std::sin(turn)));
        cld z = std::polar((long double)s, (long double)turn);
        cld c = std::polar((long double)f.c_max, (long double)(turn + 1));
        cld exact = direct(f, m, level, z, c);
        cld skip = of(e.a) * z + of(e.b) * c;
        long double scale = std::abs(of(e.a)) * std::abs(z) + std::abs(of(e.b)) * std::abs(c);
        EXPECT_LE(std::abs(skip - exact), (1 << level) * BLA_EPSILON * scale);
        const bla_entry *found = nullptr;
        double mag = std::fabs((double)z.real()) + std::fabs((double)z.imag());
        EXPECT_GE(bla_find(&f.t, m, mag, &found), level);
        int refused = bla_find(&f.t, m, e.r, &found);
        EXPECT_LT(refused, level) << "at the radius";
        EXPECT_LT(bla_find(&f.t, m, 2 * e.r, &found), level) << "beyond the radius";
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 30);
}

// Pixels of the deep 1e-20 view (32 x 18, as the GL test renders it), iterated with
// skips and rebasing against the nucleus reference, and directly in MPFR: the same
// escape count and smooth count (within what the approximation's error grows to: the
// spread of a displacement of BLA_DISPLACEMENT of the height, see bla.h). Their orbits
// come close to 0 again and again, so each rebases on the way.
TEST(bla, rebasing_pixels_match_mpfr_iteration) {
  const char *centre_re = "-0.0494700290631040937516922267273536301187457124882248793181";
  const char *centre_im = "0.6747875758446753640113920531305976563347707068224034806979";
  const double radius = 1e-20;
  const int w = 32, h = 18;
  orbit_fixture f(REF_RE, REF_IM, radius);
  mpfr_t cx, cy, rx, ry, px, py;
  mpfr_inits2(200, cx, cy, rx, ry, px, py, (mpfr_ptr) nullptr);
  mpfr_set_str(cx, centre_re, 10, MPFR_RNDN);
  mpfr_set_str(cy, centre_im, 10, MPFR_RNDN);
  mpfr_set_str(rx, REF_RE, 10, MPFR_RNDN);
  mpfr_set_str(ry, REF_IM, 10, MPFR_RNDN);
  const int pixels[][2] = {{2, 2}, {9, 13}, {16, 9}, {24, 4}, {30, 16}};
  for (const int *p : pixels) {
    SCOPED_TRACE(testing::Message() << "pixel " << p[0] << ", " << p[1]);
    double ox = radius * (2.0 * p[0] + 1 - w) / h, oy = radius * (h - 2.0 * p[1] - 1) / h;
    mpfr_set_d(px, ox, MPFR_RNDN);
    mpfr_add(px, px, cx, MPFR_RNDN);
    mpfr_set_d(py, oy, MPFR_RNDN);
    mpfr_add(py, py, cy, MPFR_RNDN);
    mp_iterate_result want = mp_iterate(px, py, 200, 100000);
    ASSERT_TRUE(want.escaped);
    mpfr_sub(px, px, rx, MPFR_RNDN);
    mpfr_sub(py, py, ry, MPFR_RNDN);
    bla_point q = {};
    q.c[0] = mpfr_get_d(px, MPFR_RNDN);
    q.c[1] = mpfr_get_d(py, MPFR_RNDN);
    int rebases = 0, rounds = 0;
    while (!q.escaped && q.n < 200000) {
      rounds += bla_point_run(&q, &f.o, &f.t, ER2, 1.0, 1);
      if (!q.escaped && q.m == 0) ++rebases;
    }
    ASSERT_TRUE(q.escaped);
    EXPECT_EQ(q.n, want.n);
    double z2 = q.z[0] * q.z[0] + q.z[1] * q.z[1];
    double v = std::log2(std::log(z2) / std::log(ER2));
    double smooth = 1 + q.n - std::min(std::max(v, 0.00001), 0.99999);
    // |grad smooth| = 2 / (distance ln 2), the distance |z| ln |z| / |dz| in pixels.
    double distance =
        0.5 * std::sqrt(z2) * std::log(z2) / std::hypot(q.dz[0], q.dz[1]) / (2 * radius / h);
    double spread = 2 / std::log(2.0) * BLA_DISPLACEMENT * h / distance;
    EXPECT_NEAR(smooth, want.smooth, 0.01 + spread) << "the deep GL tests' tolerance";
    EXPECT_GT(rebases, 0);
    EXPECT_LT(rounds * 4, q.n) << "skips do most of the work";
    EXPECT_EQ(q.err, 0) << "a complete orbit";
  }
  mpfr_clears(cx, cy, rx, ry, px, py, (mpfr_ptr) nullptr);
}

// An orbit that is cut short carries its pixels on from Z_0 and counts that as an error;
// one that escapes ends complete.
TEST(bla, orbit_ends) {
  mpfr_t x, y;
  mpfr_inits2(100, x, y, (mpfr_ptr) nullptr);
  ref_orbit o;
  mpfr_set_d(x, -1.0, MPFR_RNDN);  // period 2: 0, -1, 0, ...
  mpfr_set_d(y, 0.0, MPFR_RNDN);
  ref_orbit_compute(&o, x, y, ER2, 1e-30, 1000);
  EXPECT_TRUE(o.final);
  EXPECT_EQ(o.length, 2) << "back at 0 after its period";
  mpfr_set_d(x, 0.3, MPFR_RNDN);  // escapes
  ref_orbit_compute(&o, x, y, ER2, 1e-30, 1000);
  EXPECT_TRUE(o.final);
  EXPECT_GT(o.z[2 * o.length] * o.z[2 * o.length], ER2);
  mpfr_set_d(x, -0.1, MPFR_RNDN);  // attracted to a fixed point: never ends
  ref_orbit_compute(&o, x, y, ER2, 1e-30, 1000);
  EXPECT_FALSE(o.final);
  EXPECT_EQ(o.length, 1000);
  EXPECT_EQ((int)o.z.size(), 2 * 1001);
  bla_table t;
  bla_build(&t, &o, 1e-3);
  bla_point p = {};
  p.c[0] = 1e-4;
  bla_point_run(&p, &o, &t, ER2, 1.0, 3000);
  EXPECT_FALSE(p.escaped);
  EXPECT_GE(p.err, 1) << "carried past the cut";
  mpfr_clears(x, y, (mpfr_ptr) nullptr);
}

float entry_number(const void *, int entry) { return (float)entry; }

// The GPU stages find a radius without a table of where each group of the radii starts:
// group g follows the groups before it, each bla_radii_group_texels long, and holds at
// texel k >> (4g + 1) of its own the radii of the entries starting at k (levels 4g + 1
// .. 4g + 4), -inf for a level that does not start there or does not exist.
TEST(bla, radii_groups_follow_one_another) {
  for (int length : {2, 3, 4, 5, 17, 33, 34, 1000, 86614, (1 << 20) + 3}) {
    int start[BLA_MAX_LEVELS + 1], levels;
    bla_layout(length, start, &levels);
    std::vector<float> radii;
    bla_radii_layout(length, levels, start, entry_number, nullptr, &radii);
    int base = 0, wrong = 0;
    for (int g = 0; 4 * g < levels; ++g) {
      int shift = 4 * g + 1;
      for (int k = 0; k <= length - 2; k += 1 << shift)
        for (int l = shift; l < shift + 4; ++l) {
          bool starts = l <= levels && (k & ((1 << l) - 1)) == 0;
          float want = starts ? (float)(start[l] + (k >> l)) : -INFINITY;
          if (radii[4 * (base + (k >> shift)) + l - shift] != want) ++wrong;
        }
      base += bla_radii_group_texels(length, g);
    }
    EXPECT_EQ(wrong, 0) << "length " << length;
    EXPECT_GE((int)radii.size(), 4 * base + 4) << "length " << length << ": a texel to spare";
  }
}

// The GPU stages' tree order: every entry of levels 1 .. levels but the one of radius 0
// that ends each level has a place of its own, k + 2^(l - 1) - 1 for its start k (as the
// stages find it), among fewer places than the orbit has iterations.
TEST(bla, tree_places_every_entry_once_by_its_start) {
  for (int length : {2, 3, 4, 5, 17, 33, 34, 1000, 86614, (1 << 20) + 3}) {
    int start[BLA_MAX_LEVELS + 1], levels;
    int total = bla_layout(length, start, &levels);
    std::vector<int> entry_at;
    bla_tree_layout(length, levels, start, &entry_at);
    EXPECT_LE((int)entry_at.size(), std::max(length - 1, 1)) << "length " << length;
    int wrong = 0;
    for (int l = 1; l <= levels; ++l)
      for (int j = 0; j < bla_level_count(length, l); ++j) {
        int k = j << l, place = k + (1 << (l - 1)) - 1;
        if (bla_tree_place(l, j) != place || place >= (int)entry_at.size() ||
            entry_at[place] != start[l] + j)
          ++wrong;
      }
    std::vector<int> seen(total, 0);
    int placed = 0;
    for (int e : entry_at) {
      if (e < 0) continue;
      ++placed;
      if (e >= total || seen[e]++ > 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "length " << length;
    EXPECT_EQ(placed, total - levels) << "length " << length << ": all but the ends of levels";
  }
}

}  // namespace
