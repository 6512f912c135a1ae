/*
 * Wraps pairs of MPFR numbers in complex arithmetic, rounding to nearest throughout. Sums and
 * copies work part by part, so an output that is also an input does no harm. Products, squares and
 * norms go through the caller's scratch numbers, whose precision therefore limits the result along
 * with that of the output. Records must be initialised before any other call and cleared once at
 * the end.
 */
#include "perturb/complex_mp.h"

void complex_mp_init(complex_mp *z, mpfr_prec_t prec) {
  mpfr_init2(z->re, prec);
  mpfr_init2(z->im, prec);
}

void complex_mp_clear(complex_mp *z) {
  mpfr_clear(z->re);
  mpfr_clear(z->im);
}

// mpfr_set_prec leaves both parts NaN, so they need a new value before they are read.
void complex_mp_set_prec(complex_mp *z, mpfr_prec_t prec) {
  mpfr_set_prec(z->re, prec);
  mpfr_set_prec(z->im, prec);
}

void complex_mp_prec_round(complex_mp *z, mpfr_prec_t prec) {
  mpfr_prec_round(z->re, prec, MPFR_RNDN);
  mpfr_prec_round(z->im, prec, MPFR_RNDN);
}

void complex_mp_scratch_init(complex_mp_scratch *s, mpfr_prec_t prec) {
  for (mpfr_t &t : s->t) mpfr_init2(t, prec);
}

void complex_mp_scratch_clear(complex_mp_scratch *s) {
  for (mpfr_t &t : s->t) mpfr_clear(t);
}

void complex_mp_scratch_set_prec(complex_mp_scratch *s, mpfr_prec_t prec) {
  for (mpfr_t &t : s->t) mpfr_set_prec(t, prec);
}

void complex_mp_set(complex_mp *out, const complex_mp *a) {
  mpfr_set(out->re, a->re, MPFR_RNDN);
  mpfr_set(out->im, a->im, MPFR_RNDN);
}

void complex_mp_set_parts(complex_mp *out, const mpfr_t re, const mpfr_t im) {
  mpfr_set(out->re, re, MPFR_RNDN);
  mpfr_set(out->im, im, MPFR_RNDN);
}

void complex_mp_set_si(complex_mp *out, long re) {
  mpfr_set_si(out->re, re, MPFR_RNDN);
  // The sign argument 1 makes this +0.
  mpfr_set_zero(out->im, 1);
}

void complex_mp_add(complex_mp *out, const complex_mp *a, const complex_mp *b) {
  mpfr_add(out->re, a->re, b->re, MPFR_RNDN);
  mpfr_add(out->im, a->im, b->im, MPFR_RNDN);
}

void complex_mp_sub(complex_mp *out, const complex_mp *a, const complex_mp *b) {
  mpfr_sub(out->re, a->re, b->re, MPFR_RNDN);
  mpfr_sub(out->im, a->im, b->im, MPFR_RNDN);
}

void complex_mp_add_si(complex_mp *out, const complex_mp *a, long re) {
  mpfr_add_si(out->re, a->re, re, MPFR_RNDN);
  mpfr_set(out->im, a->im, MPFR_RNDN);
}

void complex_mp_mul_2(complex_mp *out, const complex_mp *a) {
  mpfr_mul_2ui(out->re, a->re, 1, MPFR_RNDN);
  mpfr_mul_2ui(out->im, a->im, 1, MPFR_RNDN);
}

void complex_mp_mul(complex_mp *out, const complex_mp *a, const complex_mp *b,
                    complex_mp_scratch *s) {
  mpfr_mul(s->t[0], a->re, b->re, MPFR_RNDN);
  mpfr_mul(s->t[2], a->im, b->im, MPFR_RNDN);
  mpfr_sub(s->t[0], s->t[0], s->t[2], MPFR_RNDN);
  mpfr_mul(s->t[1], a->re, b->im, MPFR_RNDN);
  mpfr_mul(s->t[2], a->im, b->re, MPFR_RNDN);
  // Both inputs have been read in full by now, so out may be a or b; until here the real part
  // waits in t[0]. For (1 + 2i)(3 + 4i), t[0] is 3 - 8 = -5 and im is 4 + 6 = 10.
  mpfr_add(out->im, s->t[1], s->t[2], MPFR_RNDN);
  mpfr_set(out->re, s->t[0], MPFR_RNDN);
}

void complex_mp_sqr(complex_mp *out, const complex_mp *a, complex_mp_scratch *s) {
  mpfr_sqr(s->t[0], a->re, MPFR_RNDN);
  mpfr_sqr(s->t[1], a->im, MPFR_RNDN);
  // This product must be taken before out->re is written, since out may be a. For 1 + 2i it is 2,
  // giving -3 + 4i.
  mpfr_mul(s->t[2], a->re, a->im, MPFR_RNDN);
  mpfr_sub(out->re, s->t[0], s->t[1], MPFR_RNDN);
  mpfr_mul_2ui(out->im, s->t[2], 1, MPFR_RNDN);
}

void complex_mp_norm(mpfr_t out, const complex_mp *a, complex_mp_scratch *s) {
  mpfr_sqr(s->t[0], a->re, MPFR_RNDN);
  mpfr_sqr(s->t[1], a->im, MPFR_RNDN);
  mpfr_add(out, s->t[0], s->t[1], MPFR_RNDN);
}

// A part too large for a double comes back as an infinity, and one too small as zero.
void complex_mp_get_d(const complex_mp *a, double *re, double *im) {
  *re = mpfr_get_d(a->re, MPFR_RNDN);
  *im = mpfr_get_d(a->im, MPFR_RNDN);
}
