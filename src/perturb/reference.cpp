/*
 * Steps z and, on request, its derivative through MPFR arithmetic and stores each value as 32-bit
 * halves of a double. Only the stored copies are rounded to double; the iteration carries on at
 * full precision, so successive calls continue the same orbit.
 */
#include "perturb/reference.h"

#include <cstring>

#include "perturb/formula.h"

void double_split(double d, uint32_t *lo, uint32_t *hi) {
  uint64_t bits;
  memcpy(&bits, &d, sizeof bits);
  *lo = (uint32_t)(bits & 0xffffffffu);
  *hi = (uint32_t)(bits >> 32);
}

double double_join(uint32_t lo, uint32_t hi) {
  uint64_t bits = ((uint64_t)hi << 32) | lo;
  double d;
  memcpy(&d, &bits, sizeof d);
  return d;
}

// Returns null past the last entry, which ends the loops in create, destroy and start. A number
// added to the struct must be listed here, or it is neither initialised nor cleared.
static mpfr_ptr reference_number(reference *r, int i) {
  mpfr_ptr all[] = {r->c_re,  r->c_im, r->z_re, r->z_im, r->dz_re,
                    r->dz_im, r->t[0], r->t[1], r->t[2], r->t[3]};
  return i < (int)(sizeof all / sizeof all[0]) ? all[i] : nullptr;
}

void reference_create(reference *r) {
  for (int i = 0; mpfr_ptr x = reference_number(r, i); ++i) mpfr_init2(x, 53);
}

void reference_destroy(reference *r) {
  for (int i = 0; mpfr_ptr x = reference_number(r, i); ++i) mpfr_clear(x);
}

void reference_start(reference *r, const mpfr_t c_re, const mpfr_t c_im, const complex_mp *z,
                     const complex_mp *dz) {
  mpfr_prec_t prec = mpfr_get_prec(c_re);
  // mpfr_set_prec discards the old value, so this precedes the copies, and z and dz must not point
  // at r's own numbers.
  for (int i = 0; mpfr_ptr x = reference_number(r, i); ++i) mpfr_set_prec(x, prec);
  mpfr_set(r->c_re, c_re, MPFR_RNDN);
  mpfr_set(r->c_im, c_im, MPFR_RNDN);
  mpfr_set(r->z_re, z->re, MPFR_RNDN);
  mpfr_set(r->z_im, z->im, MPFR_RNDN);
  mpfr_set(r->dz_re, dz->re, MPFR_RNDN);
  mpfr_set(r->dz_im, dz->im, MPFR_RNDN);
}

static void reference_store(uint32_t *texel, const mpfr_t re, const mpfr_t im) {
  double_split(mpfr_get_d(re, MPFR_RNDN), &texel[0], &texel[1]);
  double_split(mpfr_get_d(im, MPFR_RNDN), &texel[2], &texel[3]);
}

void reference_advance(reference *r, bool de, uint32_t staging[REFERENCE_STAGING_WORDS]) {
  for (int i = 0; i < REFERENCE_ITERS; ++i) {
    reference_store(&staging[4 * i], r->z_re, r->z_im);
    if (de) {
      // For i = 3, z goes to words 12 to 15 and dz to words 1036 to 1039.
      reference_store(&staging[REFERENCE_ROW_WORDS + 4 * i], r->dz_re, r->dz_im);
      formula_mp_dc(r->dz_re, r->dz_im, r->z_re, r->z_im, r->t);
    }
    formula_mp_squares(r->t[0], r->t[1], r->z_re, r->z_im);
    formula_mp_finish(r->z_re, r->z_im, r->t[0], r->t[1], r->t[2], r->c_re, r->c_im);
  }
}
