/*
 * Advances an orbit and its series coefficients together, one iteration at a time, for as long as
 * the next set passes the acceptance test. Candidates are kept apart from the accepted set, so a
 * rejected step leaves iteration n intact for the hand-over and for per-pixel evaluation. All
 * working numbers and temporaries live in the series struct, so series_eval depends on the state
 * and precision that series_run left there, and one struct cannot serve two threads at once.
 */
#include "perturb/series.h"

#include <cmath>

#include "base/log.h"
#include "perturb/formula.h"

// Acceptance: |C'| r^3 < 1e-20 |A'| r, and the reference still near the set.
static const double series_rho_limit = 1e-40;
// Compared with the squared magnitude of Z, so the orbit may reach |Z| of about 2.236.
static const double series_z2_limit = 5;

int series_max_iters(mpfr_prec_t prec) {
  // Examples: 1000 bits give 67108, cut to 65536; 2048 bits give 32768; 20000 bits give 3355,
  // raised to 4096. A precision of 0 or less counts as 1, which avoids dividing by zero.
  long bound = (1L << 26) / (prec > 0 ? prec : 1);
  if (bound > SERIES_MAX_ITERS) return SERIES_MAX_ITERS;
  if (bound < SERIES_MIN_ITERS) return SERIES_MIN_ITERS;
  return (int)bound;
}

// Null after the last entry ends the loops that initialise, resize and clear. A complex number
// added to the struct has to be listed here as well.
static complex_mp *series_number(series *s, int i) {
  complex_mp *all[] = {&s->c_ref, &s->Z,  &s->A,  &s->B,     &s->C,      &s->U,     &s->V,  &s->W,
                       &s->Z1,    &s->A1, &s->B1, &s->C1,    &s->U1,     &s->V1,    &s->W1, &s->t,
                       &s->u,     &s->a2, &s->ab, &s->delta, &s->delta2, &s->delta3};
  return i < (int)(sizeof all / sizeof all[0]) ? all[i] : nullptr;
}

// Changing the precision discards the values. r4 is left out on purpose: series_run fills it
// before calling this, and it would be lost.
static void series_set_prec(series *s, mpfr_prec_t prec) {
  for (int i = 0; complex_mp *z = series_number(s, i); ++i) complex_mp_set_prec(z, prec);
  complex_mp_scratch_set_prec(&s->s, prec);
  mpfr_set_prec(s->norm_c, prec);
  mpfr_set_prec(s->norm_a, prec);
}

void series_create(series *s) {
  for (int i = 0; complex_mp *z = series_number(s, i); ++i) complex_mp_init(z, 53);
  complex_mp_scratch_init(&s->s, 53);
  mpfr_inits2(53, s->norm_c, s->norm_a, s->r4, (mpfr_ptr)0);
  s->n = 0;
}

void series_destroy(series *s) {
  for (int i = 0; complex_mp *z = series_number(s, i); ++i) complex_mp_clear(z);
  complex_mp_scratch_clear(&s->s);
  mpfr_clears(s->norm_c, s->norm_a, s->r4, (mpfr_ptr)0);
}

static void series_write_coeffs(const series *s, double coeffs[12]) {
  const complex_mp *all[6] = {&s->A, &s->B, &s->C, &s->U, &s->V, &s->W};
  for (int i = 0; i < 6; ++i) complex_mp_get_d(all[i], &coeffs[2 * i], &coeffs[2 * i + 1]);
}

// Whether the candidates keep the cubic term negligible at the view's radius.
static bool series_accept(series *s) {
  // The norms are squared magnitudes, so the limit is tested squared: |C'|^2 r^4 / |A'|^2 < 1e-40
  // is |C'| r^3 < 1e-20 |A'| r with both sides squared and r^2 divided out.
  complex_mp_norm(s->norm_c, &s->C1, &s->s);
  complex_mp_norm(s->norm_a, &s->A1, &s->s);
  mpfr_div(s->norm_c, s->norm_c, s->norm_a, MPFR_RNDN);
  mpfr_mul(s->norm_c, s->norm_c, s->r4, MPFR_RNDN);
  double rho = mpfr_get_d(s->norm_c, MPFR_RNDN);
  // norm_a is reused for |Z1|^2, which is possible only because the division above is already
  // done.
  complex_mp_norm(s->norm_a, &s->Z1, &s->s);
  double z2 = mpfr_get_d(s->norm_a, MPFR_RNDN);
  // A NaN ratio, as from 0 / 0, fails the first comparison and so ends the loop.
  return rho < series_rho_limit && !(z2 > series_z2_limit);
}

static void series_swap(complex_mp *a, complex_mp *b) {
  mpfr_swap(a->re, b->re);
  mpfr_swap(a->im, b->im);
}

int series_run(series *s, const mpfr_t ref_re, const mpfr_t ref_im, const mpfr_t radius,
               bool approx, bool de, double coeffs[12]) {
  mpfr_sqr(s->r4, radius, MPFR_RNDN);
  mpfr_sqr(s->r4, s->r4, MPFR_RNDN);
  mpfr_prec_t prec = mpfr_get_prec(ref_re);
  int bound = series_max_iters(prec);
  series_set_prec(s, prec);
  complex_mp_set_parts(&s->c_ref, ref_re, ref_im);
  // The state of n = 1: Z_1 is c_ref and a pixel's offset there is d itself, so A is 1 and the
  // other coefficients are 0.
  complex_mp_set(&s->Z, &s->c_ref);
  complex_mp_set_si(&s->A, 1);
  complex_mp *zero[] = {&s->B, &s->C, &s->U, &s->V, &s->W};
  for (complex_mp *z : zero) complex_mp_set_si(z, 0);
  s->n = 1;
  for (;;) {
    // Written before the next step is tried, so whichever break is taken, coeffs, n and the
    // unprimed numbers describe the same iteration.
    series_write_coeffs(s, coeffs);
    if (!approx || s->n >= bound) break;
    formula_series_next(s, de);
    if (!series_accept(s)) break;
    // All numbers share the precision P, so accepting is a swap.
    series_swap(&s->Z, &s->Z1);
    series_swap(&s->A, &s->A1);
    series_swap(&s->B, &s->B1);
    series_swap(&s->C, &s->C1);
    // Without de these keep the 0 set at the start, which is what fills coeffs[6] to coeffs[11].
    if (de) {
      series_swap(&s->U, &s->U1);
      series_swap(&s->V, &s->V1);
      series_swap(&s->W, &s->W1);
    }
    s->n += 1;
  }
  return s->n;
}

void series_hand_over(const series *s, complex_mp *z, complex_mp *dz) {
  // The precision is set first because that wipes the value; the copies below then need no
  // rounding.
  mpfr_set_prec(z->re, mpfr_get_prec(s->Z.re));
  mpfr_set_prec(z->im, mpfr_get_prec(s->Z.im));
  mpfr_set_prec(dz->re, mpfr_get_prec(s->A.re));
  mpfr_set_prec(dz->im, mpfr_get_prec(s->A.im));
  complex_mp_set(z, &s->Z);
  complex_mp_set(dz, &s->A);
  log_message(LOG_DEBUG, "approx skip: %d\n", s->n);
}

bool series_gpu_path_ok(const double coeffs[12], bool de) {
  int used = de ? 12 : 6;
  // The negated <= also rejects NaN, which a plain > 1e144 would let through.
  for (int i = 0; i < used; ++i)
    if (!(std::fabs(coeffs[i]) <= 1e144)) return false;
  return true;
}

// out = P d + Q d^2 + R d^3 with the powers of d already in s.
static void series_poly(series *s, complex_mp *out, const complex_mp *p, const complex_mp *q,
                        const complex_mp *r) {
  // s->u holds each further term, so out must not be s->u; series_eval passes s->t.
  complex_mp_mul(out, p, &s->delta, &s->s);
  complex_mp_mul(&s->u, q, &s->delta2, &s->s);
  complex_mp_add(out, out, &s->u);
  complex_mp_mul(&s->u, r, &s->delta3, &s->s);
  complex_mp_add(out, out, &s->u);
}

void series_eval(series *s, const mpfr_t delta_re, const mpfr_t delta_im, bool de, double out[6]) {
  complex_mp_set_parts(&s->delta, delta_re, delta_im);
  complex_mp_sqr(&s->delta2, &s->delta, &s->s);
  complex_mp_mul(&s->delta3, &s->delta, &s->delta2, &s->s);
  out[0] = mpfr_get_d(delta_re, MPFR_RNDN);
  out[1] = mpfr_get_d(delta_im, MPFR_RNDN);
  series_poly(s, &s->t, &s->A, &s->B, &s->C);
  complex_mp_get_d(&s->t, &out[2], &out[3]);
  out[4] = 0;
  out[5] = 0;
  if (de) {
    series_poly(s, &s->t, &s->U, &s->V, &s->W);
    complex_mp_get_d(&s->t, &out[4], &out[5]);
  }
}
