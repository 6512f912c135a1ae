#include "perturb/nucleus.h"

#include "perturb/complex_mp.h"

// Exponent above which a corner iterate counts as escaped: magnitude 1024 or more.
static const mpfr_exp_t box_escape_exponent = 10;
// Newton steps per stage and precision level.
static const int refine_max_steps = 100;
// Bits dropped by the convergence test.
static const mpfr_prec_t refine_guard_bits = 32;
// The most work a refinement may do, counted in multiplications of one limb of the
// working precision (a multiplication at n limbs counts n): a few seconds. Deep views
// with long periods (a period of 50,000 at 1,800 bits) would otherwise spend a minute
// here before the render starts.
static const double refine_work_limit = 0x1p27;

static bool box_part_escaped(const mpfr_t x) {
  if (mpfr_nan_p(x) || mpfr_inf_p(x)) return true;
  return mpfr_regular_p(x) && mpfr_get_exp(x) > box_escape_exponent;
}

bool box_edge_crosses(const mpfr_t ax, const mpfr_t ay, const mpfr_t bx, const mpfr_t by) {
  mpfr_t u, v;
  mpfr_init2(u, mpfr_get_prec(ax));
  mpfr_init2(v, mpfr_get_prec(ax));
  mpfr_sub(u, by, ay, MPFR_RNDN);
  int s1 = mpfr_sgn(u);
  mpfr_mul(u, u, ax, MPFR_RNDN);
  mpfr_sub(v, bx, ax, MPFR_RNDN);
  mpfr_mul(v, v, ay, MPFR_RNDN);
  mpfr_sub(u, u, v, MPFR_RNDN);
  bool crosses = s1 == mpfr_sgn(u);
  mpfr_clear(u);
  mpfr_clear(v);
  return crosses;
}

// The corner iterates' quadrilateral z0 -> z1 -> z2 -> z3 -> z0 crosses the positive
// real axis an odd number of times exactly when it winds around the origin.
static bool box_winds(const complex_mp z[4]) {
  int count = 0;
  for (int k = 0; k < 4; ++k) {
    const complex_mp *a = &z[k];
    const complex_mp *b = &z[(k + 1) % 4];
    if (mpfr_sgn(a->im) != mpfr_sgn(b->im))
      count += box_edge_crosses(a->re, a->im, b->re, b->im) ? 1 : 0;
  }
  return count % 2 == 1;
}

unsigned box_period(const mpfr_t cx, const mpfr_t cy, const mpfr_t r, unsigned period_limit) {
  mpfr_prec_t prec = mpfr_get_prec(cx);
  complex_mp c[4], z[4];
  mpfr_t x2, y2;
  mpfr_init2(x2, prec);
  mpfr_init2(y2, prec);
  // Counter-clockwise from the lower left.
  static const int sign_re[4] = {-1, 1, 1, -1};
  static const int sign_im[4] = {-1, -1, 1, 1};
  for (int k = 0; k < 4; ++k) {
    complex_mp_init(&c[k], prec);
    complex_mp_init(&z[k], prec);
    if (sign_re[k] < 0)
      mpfr_sub(c[k].re, cx, r, MPFR_RNDN);
    else
      mpfr_add(c[k].re, cx, r, MPFR_RNDN);
    if (sign_im[k] < 0)
      mpfr_sub(c[k].im, cy, r, MPFR_RNDN);
    else
      mpfr_add(c[k].im, cy, r, MPFR_RNDN);
    complex_mp_set_si(&z[k], 0);
  }
  unsigned period = 0;
  for (unsigned i = 1; period_limit != 0; ++i) {
    bool escaped = false;
    for (int k = 0; k < 4 && !escaped; ++k) {
      mpfr_sqr(x2, z[k].re, MPFR_RNDN);
      mpfr_sqr(y2, z[k].im, MPFR_RNDN);
      mpfr_mul(z[k].im, z[k].re, z[k].im, MPFR_RNDN);
      mpfr_mul_2ui(z[k].im, z[k].im, 1, MPFR_RNDN);
      mpfr_add(z[k].im, z[k].im, c[k].im, MPFR_RNDN);
      mpfr_sub(z[k].re, x2, y2, MPFR_RNDN);
      mpfr_add(z[k].re, z[k].re, c[k].re, MPFR_RNDN);
      escaped = box_part_escaped(z[k].re) || box_part_escaped(z[k].im);
    }
    if (escaped) break;
    if (box_winds(z)) {
      period = i;
      break;
    }
    if (i >= period_limit) break;
  }
  for (int k = 0; k < 4; ++k) {
    complex_mp_clear(&c[k]);
    complex_mp_clear(&z[k]);
  }
  mpfr_clear(x2);
  mpfr_clear(y2);
  return period;
}

// The working numbers of one nucleus_refine call, allocated once and resized between
// precision levels.
struct refine_work {
  complex_mp c, c_next, z, d, num, t;
  complex_mp b, z0, b_next, z0_next, w, A, B, C, G, det;
  complex_mp_scratch s;
  mpfr_t q;
  mpfr_t cmp_new, cmp_old, cmp_d;  // the convergence test, 32 bits fewer
  double work;                     // limb multiplications so far (see refine_work_limit)
};

// Counts a Newton step of period iterations with mults multiplications each; false once
// the refinement has done all the work it may.
static bool refine_afford(refine_work *k, unsigned period, int mults) {
  double limbs = (double)(mpfr_get_prec(k->q) + 63) / 64;
  k->work += (double)period * mults * limbs;
  return k->work <= refine_work_limit;
}

static complex_mp *refine_numbers(refine_work *k, int i) {
  complex_mp *all[] = {&k->c,  &k->c_next,  &k->z, &k->d, &k->num, &k->t, &k->b, &k->z0,
                       &k->b_next, &k->z0_next, &k->w, &k->A, &k->B, &k->C, &k->G, &k->det};
  return i < (int)(sizeof all / sizeof all[0]) ? all[i] : nullptr;
}

static mpfr_prec_t refine_compare_prec(mpfr_prec_t prec) {
  mpfr_prec_t p = prec - refine_guard_bits;
  return p < MPFR_PREC_MIN ? MPFR_PREC_MIN : p;
}

static void refine_work_init(refine_work *k, mpfr_prec_t prec) {
  for (int i = 0; complex_mp *z = refine_numbers(k, i); ++i) complex_mp_init(z, prec);
  complex_mp_scratch_init(&k->s, prec);
  mpfr_init2(k->q, prec);
  mpfr_prec_t cp = refine_compare_prec(prec);
  mpfr_inits2(cp, k->cmp_new, k->cmp_old, k->cmp_d, (mpfr_ptr)0);
  k->work = 0;
}

static void refine_work_clear(refine_work *k) {
  for (int i = 0; complex_mp *z = refine_numbers(k, i); ++i) complex_mp_clear(z);
  complex_mp_scratch_clear(&k->s);
  mpfr_clears(k->q, k->cmp_new, k->cmp_old, k->cmp_d, (mpfr_ptr)0);
}

// Next precision level: c keeps its value, everything else is only resized.
static void refine_work_set_prec(refine_work *k, mpfr_prec_t prec) {
  for (int i = 0; complex_mp *z = refine_numbers(k, i); ++i) {
    if (z == &k->c || z == &k->b || z == &k->z0)
      complex_mp_prec_round(z, prec);
    else
      complex_mp_set_prec(z, prec);
  }
  complex_mp_scratch_set_prec(&k->s, prec);
  mpfr_set_prec(k->q, prec);
  mpfr_prec_t cp = refine_compare_prec(prec);
  mpfr_set_prec(k->cmp_new, cp);
  mpfr_set_prec(k->cmp_old, cp);
  mpfr_set_prec(k->cmp_d, cp);
}

// A coordinate has settled when its change vanishes against 1 at 32 bits below the
// working precision.
static bool refine_settled_part(refine_work *k, const mpfr_t next, const mpfr_t old) {
  mpfr_set(k->cmp_new, next, MPFR_RNDN);
  mpfr_set(k->cmp_old, old, MPFR_RNDN);
  mpfr_sub(k->cmp_d, k->cmp_new, k->cmp_old, MPFR_RNDN);
  mpfr_add_ui(k->cmp_d, k->cmp_d, 1, MPFR_RNDN);
  mpfr_sub_ui(k->cmp_d, k->cmp_d, 1, MPFR_RNDN);
  return mpfr_zero_p(k->cmp_d);
}

static bool refine_settled(refine_work *k, const complex_mp *next, const complex_mp *old) {
  bool re = refine_settled_part(k, next->re, old->re);
  bool im = refine_settled_part(k, next->im, old->im);
  return re && im;
}

// Newton's method on f^p(0) = 0 in c: c <- c - z/d with d = dz/dc.
static bool refine_nucleus(refine_work *k, unsigned period) {
  for (int step = 0; step < refine_max_steps; ++step) {
    if (!refine_afford(k, period, 4)) return false;
    complex_mp_set_si(&k->z, 0);
    complex_mp_set_si(&k->d, 0);
    for (unsigned i = 0; i < period; ++i) {
      complex_mp_mul(&k->d, &k->z, &k->d, &k->s);
      complex_mp_mul_2(&k->d, &k->d);
      complex_mp_add_si(&k->d, &k->d, 1);
      complex_mp_sqr(&k->z, &k->z, &k->s);
      complex_mp_add(&k->z, &k->z, &k->c);
    }
    complex_mp_norm(k->q, &k->d, &k->s);
    // num = z * conj(d), so that z/d = num/q
    mpfr_mul(k->t.re, k->z.re, k->d.re, MPFR_RNDN);
    mpfr_mul(k->t.im, k->z.im, k->d.im, MPFR_RNDN);
    mpfr_add(k->num.re, k->t.re, k->t.im, MPFR_RNDN);
    mpfr_mul(k->t.re, k->z.im, k->d.re, MPFR_RNDN);
    mpfr_mul(k->t.im, k->z.re, k->d.im, MPFR_RNDN);
    mpfr_sub(k->num.im, k->t.re, k->t.im, MPFR_RNDN);
    mpfr_div(k->num.re, k->num.re, k->q, MPFR_RNDN);
    mpfr_div(k->num.im, k->num.im, k->q, MPFR_RNDN);
    complex_mp_sub(&k->c_next, &k->c, &k->num);
    bool settled = refine_settled(k, &k->c_next, &k->c);
    complex_mp_set(&k->c, &k->c_next);
    if (settled) return true;
  }
  return false;
}

// Newton's method in (b, z0) on f^p(z0) = z0 and (f^p)'(z0) = -1 with f(z) = z^2 + b:
// the bond point b of the component whose nucleus is c.
static bool refine_bond(refine_work *k, unsigned period) {
  complex_mp_set(&k->b, &k->c);
  complex_mp_set(&k->z0, &k->c);
  for (int step = 0; step < refine_max_steps; ++step) {
    if (!refine_afford(k, period, 14)) return false;
    complex_mp_set(&k->z, &k->z0);
    complex_mp_set_si(&k->w, 1);
    complex_mp_set_si(&k->B, 0);
    complex_mp_set_si(&k->C, 0);
    complex_mp_set_si(&k->A, 0);
    // In this order every update reads only values from before the repetition.
    for (unsigned i = 0; i < period; ++i) {
      complex_mp_mul(&k->t, &k->z, &k->A, &k->s);  // A <- 2 (z A + w B)
      complex_mp_mul(&k->num, &k->w, &k->B, &k->s);
      complex_mp_add(&k->A, &k->t, &k->num);
      complex_mp_mul_2(&k->A, &k->A);
      complex_mp_mul(&k->B, &k->z, &k->B, &k->s);  // B <- 2 z B + 1
      complex_mp_mul_2(&k->B, &k->B);
      complex_mp_add_si(&k->B, &k->B, 1);
      complex_mp_sqr(&k->t, &k->w, &k->s);  // C <- 2 (w^2 + z C)
      complex_mp_mul(&k->C, &k->z, &k->C, &k->s);
      complex_mp_add(&k->C, &k->C, &k->t);
      complex_mp_mul_2(&k->C, &k->C);
      complex_mp_mul(&k->w, &k->z, &k->w, &k->s);  // w <- 2 z w
      complex_mp_mul_2(&k->w, &k->w);
      complex_mp_sqr(&k->z, &k->z, &k->s);  // z <- z^2 + b
      complex_mp_add(&k->z, &k->z, &k->b);
    }
    complex_mp_sub(&k->G, &k->z, &k->z0);
    complex_mp_add_si(&k->t, &k->w, -1);  // det = (w - 1) A - C B
    complex_mp_mul(&k->det, &k->t, &k->A, &k->s);
    complex_mp_mul(&k->num, &k->C, &k->B, &k->s);
    complex_mp_sub(&k->det, &k->det, &k->num);
    complex_mp_norm(k->q, &k->det, &k->s);  // det <- 1 / det
    mpfr_div(k->det.re, k->det.re, k->q, MPFR_RNDN);
    mpfr_div(k->det.im, k->det.im, k->q, MPFR_RNDN);
    mpfr_neg(k->det.im, k->det.im, MPFR_RNDN);
    complex_mp_sqr(&k->t, &k->w, &k->s);  // b' = b - (w^2 - 1 - C G) / det
    complex_mp_add_si(&k->t, &k->t, -1);
    complex_mp_mul(&k->num, &k->C, &k->G, &k->s);
    complex_mp_sub(&k->t, &k->t, &k->num);
    complex_mp_mul(&k->t, &k->t, &k->det, &k->s);
    complex_mp_sub(&k->b_next, &k->b, &k->t);
    complex_mp_mul(&k->t, &k->A, &k->G, &k->s);  // z0' = z0 - (A G - B (w + 1)) / det
    complex_mp_add_si(&k->num, &k->w, 1);
    complex_mp_mul(&k->num, &k->B, &k->num, &k->s);
    complex_mp_sub(&k->t, &k->t, &k->num);
    complex_mp_mul(&k->t, &k->t, &k->det, &k->s);
    complex_mp_sub(&k->z0_next, &k->z0, &k->t);
    bool settled = refine_settled(k, &k->b_next, &k->b);
    settled = refine_settled(k, &k->z0_next, &k->z0) && settled;
    complex_mp_set(&k->b, &k->b_next);
    complex_mp_set(&k->z0, &k->z0_next);
    if (settled) return true;
  }
  return false;
}

// No precision level beyond this many bits (far beyond any view's needs).
static const mpfr_prec_t refine_max_prec = (mpfr_prec_t)1 << 20;

bool nucleus_refine(unsigned period, mpfr_t cx, mpfr_t cy, mpfr_t size) {
  mpfr_prec_t prec = mpfr_get_prec(cx);
  refine_work k;
  refine_work_init(&k, prec);
  complex_mp_set_parts(&k.c, cx, cy);
  mpfr_set_nan(size);
  bool ok = false;
  for (;;) {
    if (!refine_nucleus(&k, period) || !refine_bond(&k, period)) break;
    complex_mp_sub(&k.G, &k.c, &k.b);
    complex_mp_norm(k.q, &k.G, &k.s);
    mpfr_sqrt(k.q, k.q, MPFR_RNDN);
    mpfr_set(size, k.q, MPFR_RNDN);
    bool resolved = mpfr_regular_p(k.q);
    mpfr_exp_t size_exp = resolved ? mpfr_get_exp(k.q) : 0;
    // A size of exactly zero (the bond point landing on the nucleus) never resolves:
    // give up rather than doubling the precision for ever, and before the point grows
    // beyond the cap.
    if (prec > refine_max_prec / 2) break;
    prec *= 2;
    refine_work_set_prec(&k, prec);
    if (resolved && size_exp + prec >= mpfr_get_prec(size) + refine_guard_bits) {
      ok = true;
      break;
    }
  }
  mpfr_set_prec(cx, prec);
  mpfr_set_prec(cy, prec);
  mpfr_set(cx, k.c.re, MPFR_RNDN);
  mpfr_set(cy, k.c.im, MPFR_RNDN);
  refine_work_clear(&k);
  return ok;
}
