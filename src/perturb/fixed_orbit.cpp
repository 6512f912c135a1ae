#include "perturb/fixed_orbit.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Where each number lives in the store, in units of `limbs`.
enum {
  C_RE = 0,
  C_IM = 1,
  Z_RE = 2,
  Z_IM = 3,
  T_RE = 4,
  SQ_RE = 5,
  SQ_IM = 7,
  PROD = 9,
  SLOTS = 11
};

static mp_limb_t *slot(fixed_orbit *o, int at) { return o->store.data() + (size_t)at * o->limbs; }
static const mp_limb_t *slot(const fixed_orbit *o, int at) {
  return o->store.data() + (size_t)at * o->limbs;
}

static int from_mpfr(mp_limb_t *out, int limbs, const mpfr_t x) {
  mpfr_t scaled;
  mpfr_init2(scaled, mpfr_get_prec(x));
  mpfr_mul_2si(scaled, x, 64L * (limbs - 1), MPFR_RNDN);
  mpz_t z;
  mpz_init(z);
  mpfr_get_z(z, scaled, MPFR_RNDN);
  for (int i = 0; i < limbs; ++i) out[i] = mpz_getlimbn(z, i);
  int sign = mpz_sgn(z);
  mpz_clear(z);
  mpfr_clear(scaled);
  return sign;
}

// The MPFR numbers of a long orbit, all at prec bits.
static mpfr_ptr mp_number(fixed_orbit *o, int i) {
  mpfr_ptr all[] = {o->x, o->y, o->c_re, o->c_im, o->xx, o->yy, o->xy};
  return i < (int)(sizeof all / sizeof all[0]) ? all[i] : nullptr;
}

void fixed_orbit_start(fixed_orbit *o, const mpfr_t c_re, const mpfr_t c_im, mpfr_prec_t prec) {
  o->limbs = 1 + (int)((prec + 64 + 63) / 64);
  o->mp = o->limbs > FIXED_ORBIT_LIMBS;
  if (o->mp) {
    for (int i = 0; mpfr_ptr x = mp_number(o, i); ++i) mpfr_init2(x, prec);
    mpfr_set_ui(o->x, 0, MPFR_RNDN);
    mpfr_set_ui(o->y, 0, MPFR_RNDN);
    mpfr_set(o->c_re, c_re, MPFR_RNDN);
    mpfr_set(o->c_im, c_im, MPFR_RNDN);
    return;
  }
  o->store.assign((size_t)SLOTS * o->limbs, 0);
  o->sign[C_RE] = from_mpfr(slot(o, C_RE), o->limbs, c_re);
  o->sign[C_IM] = from_mpfr(slot(o, C_IM), o->limbs, c_im);
  o->sign[Z_RE] = o->sign[Z_IM] = 0;
}

// |x| = d 2^e for the magnitude m, d a double holding the top 64 bits rounded to nearest
// (as a double of 53 bits): false for 0.
static bool top_bits(const mp_limb_t *m, int limbs, double *d, long *e) {
  int t = limbs - 1;
  while (t >= 0 && m[t] == 0) --t;
  if (t < 0) return false;
  int lz = __builtin_clzll((unsigned long long)m[t]);
  uint64_t hi = (uint64_t)m[t] << lz;
  bool sticky = false;
  if (t > 0) {
    if (lz > 0) hi |= (uint64_t)m[t - 1] >> (64 - lz);
    sticky = ((uint64_t)m[t - 1] << lz) != 0;
    for (int k = 0; k < t - 1 && !sticky; ++k) sticky = m[k] != 0;
  }
  // The conversion rounds the 64 bits to nearest; a remainder below them breaks a tie
  // upwards as it should, and moves nothing else.
  if (sticky) hi |= 1;
  *d = (double)hi;
  *e = 64L * t - lz - 64L * (limbs - 1);
  return true;
}

void fixed_orbit_clear(fixed_orbit *o) {
  if (o->mp)
    for (int i = 0; mpfr_ptr x = mp_number(o, i); ++i) mpfr_clear(x);
  o->mp = false;
  o->store.clear();
}

static double to_double(const mp_limb_t *m, int limbs, int sign) {
  double d;
  long e;
  if (sign == 0 || !top_bits(m, limbs, &d, &e)) return 0.0;
  d = std::ldexp(d, (int)e);
  return sign < 0 ? -d : d;
}

static floatexp to_floatexp(const mp_limb_t *m, int limbs, int sign) {
  double d;
  long e;
  if (sign == 0 || !top_bits(m, limbs, &d, &e)) return floatexp_make(0, 0);
  return floatexp_make(sign < 0 ? -d : d, e);
}

void fixed_orbit_get(const fixed_orbit *o, double *re, double *im) {
  if (o->mp) {
    *re = mpfr_get_d(o->x, MPFR_RNDN);
    *im = mpfr_get_d(o->y, MPFR_RNDN);
    return;
  }
  *re = to_double(slot(o, Z_RE), o->limbs, o->sign[Z_RE]);
  *im = to_double(slot(o, Z_IM), o->limbs, o->sign[Z_IM]);
}

void fixed_orbit_get_floatexp(const fixed_orbit *o, floatexp_complex *z) {
  if (o->mp) {
    *z = floatexp_complex_from_mpfr(o->x, o->y);
    return;
  }
  floatexp re = to_floatexp(slot(o, Z_RE), o->limbs, o->sign[Z_RE]);
  floatexp im = to_floatexp(slot(o, Z_IM), o->limbs, o->sign[Z_IM]);
  int e = re.e > im.e ? re.e : im.e;
  *z = e == FLOATEXP_ZERO_EXP
           ? floatexp_complex_make(0, 0, 0)
           : floatexp_complex_make(std::ldexp(re.m, re.e - e), std::ldexp(im.m, im.e - e), e);
}

// The upper limbs of a product of two numbers, rounded to nearest, in place: returns
// where the number starts.
static mp_limb_t *product_round(mp_limb_t *p, int limbs) {
  mp_limb_t *r = p + (limbs - 1);
  if (p[limbs - 2] >> 63) mpn_add_1(r, r, limbs, 1);
  return r;
}

// r = (sa a) + (sb b) on magnitudes and signs; returns the sign of r.
static int signed_add(mp_limb_t *r, const mp_limb_t *a, int sa, const mp_limb_t *b, int sb,
                      int limbs) {
  if (sb == 0 || sa == 0) {
    std::memcpy(r, sb == 0 ? a : b, sizeof(mp_limb_t) * limbs);
    return sb == 0 ? sa : sb;
  }
  if (sa == sb) {
    mpn_add_n(r, a, b, limbs);
    return sa;
  }
  int cmp = mpn_cmp(a, b, limbs);
  if (cmp == 0) {
    std::memset(r, 0, sizeof(mp_limb_t) * limbs);
    return 0;
  }
  if (cmp > 0) {
    mpn_sub_n(r, a, b, limbs);
    return sa;
  }
  mpn_sub_n(r, b, a, limbs);
  return sb;
}

// The MPFR step, in the order of the orbits before fixed point.
static bool mp_step(fixed_orbit *o) {
  if (mpfr_cmpabs_ui(o->x, 1UL << 31) >= 0 || mpfr_cmpabs_ui(o->y, 1UL << 31) >= 0) return false;
  mpfr_sqr(o->xx, o->x, MPFR_RNDN);
  mpfr_sqr(o->yy, o->y, MPFR_RNDN);
  mpfr_mul(o->xy, o->x, o->y, MPFR_RNDN);
  mpfr_sub(o->x, o->xx, o->yy, MPFR_RNDN);
  mpfr_add(o->x, o->x, o->c_re, MPFR_RNDN);
  mpfr_mul_2ui(o->y, o->xy, 1, MPFR_RNDN);
  mpfr_add(o->y, o->y, o->c_im, MPFR_RNDN);
  return true;
}

bool fixed_orbit_step(fixed_orbit *o) {
  if (o->mp) return mp_step(o);
  const int n = o->limbs;
  mp_limb_t *x = slot(o, Z_RE), *y = slot(o, Z_IM);
  if (x[n - 1] >= ((mp_limb_t)1 << 31) || y[n - 1] >= ((mp_limb_t)1 << 31)) return false;
  mpn_sqr(slot(o, SQ_RE), x, n);
  mpn_sqr(slot(o, SQ_IM), y, n);
  mpn_mul_n(slot(o, PROD), x, y, n);
  const mp_limb_t *xx = product_round(slot(o, SQ_RE), n);
  const mp_limb_t *yy = product_round(slot(o, SQ_IM), n);
  mp_limb_t *xy = product_round(slot(o, PROD), n);
  int sxx = o->sign[Z_RE] != 0, syy = o->sign[Z_IM] != 0;
  int sxy = o->sign[Z_RE] * o->sign[Z_IM];
  // re = x^2 - y^2 + c_re, im = 2 x y + c_im
  int sre = signed_add(slot(o, T_RE), xx, sxx, yy, -syy, n);
  o->sign[Z_RE] = signed_add(x, slot(o, T_RE), sre, slot(o, C_RE), o->sign[C_RE], n);
  mpn_lshift(xy, xy, n, 1);
  o->sign[Z_IM] = signed_add(y, xy, sxy, slot(o, C_IM), o->sign[C_IM], n);
  return true;
}
