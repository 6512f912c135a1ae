#include "perturb/nucleus.h"

#include <algorithm>
#include <cmath>

#include "base/work_progress.h"
#include "perturb/complex_mp.h"
#include "perturb/floatexp.h"
#include "perturb/newton_orbit.h"
#include "perturb/nucleus_size.h"

// Newton steps per stage and precision level.
static const int refine_max_steps = 100;
// Bits dropped by the convergence test.
static const mpfr_prec_t refine_guard_bits = 32;
// The most work a refinement may do (NUCLEUS_WORK_LIMIT): deep views with long periods
// (a period of 50,000 at 1,800 bits) would otherwise spend a minute here before the
// render starts.
static const double refine_work_limit = NUCLEUS_WORK_LIMIT;

// The working numbers of one nucleus_refine call, allocated once and resized between
// precision levels.
struct refine_work {
  complex_mp c, c_next, z, d, num, t;
  complex_mp_scratch s;
  mpfr_t q;
  mpfr_t cmp_new, cmp_old, cmp_d;  // the convergence test, 32 bits fewer
  double work;                     // limb multiplications so far (see refine_work_limit)
  work_progress progress;
};

// Counts a Newton step of period iterations with mults multiplications each; false once
// the refinement has done all the work it may, or has been abandoned.
static bool refine_afford(refine_work *k, unsigned period, int mults) {
  double limbs = (double)(mpfr_get_prec(k->q) + 63) / 64;
  k->work += (double)period * mults * limbs;
  return work_progress_at(&k->progress, k->work) && k->work <= refine_work_limit;
}

static complex_mp *refine_numbers(refine_work *k, int i) {
  complex_mp *all[] = {&k->c, &k->c_next, &k->z, &k->d, &k->num, &k->t};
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
  work_progress_start(&k->progress, "nucleus refinement", refine_work_limit,
                      "limb multiplications");
}

static void refine_work_clear(refine_work *k) {
  for (int i = 0; complex_mp *z = refine_numbers(k, i); ++i) complex_mp_clear(z);
  complex_mp_scratch_clear(&k->s);
  mpfr_clears(k->q, k->cmp_new, k->cmp_old, k->cmp_d, (mpfr_ptr)0);
}

// Next precision level: c keeps its value, everything else is only resized.
static void refine_work_set_prec(refine_work *k, mpfr_prec_t prec) {
  for (int i = 0; complex_mp *z = refine_numbers(k, i); ++i) {
    if (z == &k->c)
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

// The size estimate (nucleus_size.h) over the orbit Newton's method iterates.
static void size_sum_add(void *ctx, const complex_mp *z) {
  nucleus_size_add((nucleus_size *)ctx, floatexp_complex_from_mpfr(z->re, z->im));
}

static void size_sum_result(const nucleus_size *s, mpfr_t size) {
  floatexp_complex z;
  if (!nucleus_size_result(s, &z)) {
    mpfr_set_nan(size);
    return;
  }
  floatexp r = floatexp_complex_abs(z);
  mpfr_set_d(size, r.m, MPFR_RNDN);
  mpfr_mul_2si(size, size, r.e, MPFR_RNDN);
}

// The binary exponent of a Newton step's larger part; very small for a zero step.
static long change_exponent(const complex_mp *step) {
  long e = -(1L << 40);
  if (mpfr_regular_p(step->re)) e = std::max(e, (long)mpfr_get_exp(step->re));
  if (mpfr_regular_p(step->im)) e = std::max(e, (long)mpfr_get_exp(step->im));
  return e;
}

// Newton's method on f^p(0) = 0 in c: c <- c - z/d with d = dz/dc. The last step's orbit
// gives the component's size.
static bool refine_nucleus(refine_work *k, unsigned period, mpfr_t size) {
  long last_change = 0;  // binary exponent of the previous step, 0 before the first
  for (int step = 0; step < refine_max_steps; ++step) {
    if (!refine_afford(k, period, 4)) return false;
    nucleus_size sum;
    nucleus_size_start(&sum);
    newton_nucleus_orbit(period, &k->c, &k->z, &k->d, size_sum_add, &sum);
    size_sum_result(&sum, size);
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
    // Converging quadratically, a step of 2^e after one of 2^e0 leaves an error of about
    // 2^(3 e - 2 e0): once that is below what the test asks, the next step would only
    // confirm it.
    long change = change_exponent(&k->num);
    if (step > 0 && change < last_change - 8 &&
        3 * change - 2 * last_change < -(long)refine_compare_prec(mpfr_get_prec(k->q)))
      settled = true;
    last_change = change;
    complex_mp_set(&k->c, &k->c_next);
    if (settled) return true;
  }
  return false;
}

// No precision level beyond this many bits (far beyond any view's needs).
static const mpfr_prec_t refine_max_prec = (mpfr_prec_t)1 << 20;

bool nucleus_refine(unsigned period, mpfr_t cx, mpfr_t cy, mpfr_t size) {
  const mpfr_prec_t start = mpfr_get_prec(cx);
  mpfr_prec_t prec = start;
  refine_work k;
  refine_work_init(&k, prec);
  complex_mp_set_parts(&k.c, cx, cy);
  mpfr_set_nan(size);
  bool ok = false;
  for (;;) {
    if (!refine_nucleus(&k, period, size)) {
      mpfr_set_nan(size);
      break;
    }
    // The size resolves only against the precision this level worked at: a component
    // below it is lost in the rounding, and so is its nucleus, which may then lie
    // outside the component (its orbit escapes).
    bool resolved = mpfr_regular_p(size) &&
                    mpfr_get_exp(size) + prec >= mpfr_get_prec(size) + refine_guard_bits;
    if (resolved && prec >= 2 * start) {
      ok = true;
      break;
    }
    // A size that never resolves gives up rather than doubling the precision for ever,
    // and before the point grows beyond the cap.
    if (prec > refine_max_prec / 2) break;
    prec *= 2;
    refine_work_set_prec(&k, prec);
  }
  mpfr_set_prec(cx, prec);
  mpfr_set_prec(cy, prec);
  mpfr_set(cx, k.c.re, MPFR_RNDN);
  mpfr_set(cy, k.c.im, MPFR_RNDN);
  refine_work_clear(&k);
  return ok;
}
