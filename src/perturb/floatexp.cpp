/*
 * Arithmetic on a double mantissa paired with an int exponent, real and complex. Results are
 * computed on the mantissas as plain doubles, then pass through floatexp_make or
 * floatexp_complex_make, which restore the normal form and turn exponents out of range into zero
 * or infinity. Zero and non-finite values carry marker exponents, so products and quotients keep
 * these out of the exponent sum. Sums first align both operands to the larger exponent.
 */
#include "perturb/floatexp.h"

#include <algorithm>
#include <cmath>

static bool finite_nonzero(double m) { return m != 0 && std::isfinite(m); }

// The exponent e with x = m 2^e once the mantissa is brought into [0.5, 1): beyond
// the limits the value is 0 or infinite, which the caller's sign takes.
static bool exponent_in_range(long e) { return e >= -FLOATEXP_MAX_EXP && e <= FLOATEXP_MAX_EXP; }

// frexp moves the mantissa's power of two into e: m = 6, e = 0 gives 0.75 and 3. Too small a
// result becomes +0 whatever its sign, while one too large keeps its sign as an infinity.
floatexp floatexp_make(double m, long e) {
  if (!finite_nonzero(m)) return m == 0 ? floatexp{0.0, FLOATEXP_ZERO_EXP} : floatexp{m, 0};
  int k = 0;
  double f = std::frexp(m, &k);
  e += k;
  if (exponent_in_range(e)) return {f, (int)e};
  if (e < 0) return {0.0, FLOATEXP_ZERO_EXP};
  return {std::copysign(INFINITY, m), 0};
}

floatexp floatexp_from_mpfr(mpfr_srcptr x) {
  long e = 0;
  double m = mpfr_get_d_2exp(&e, x, MPFR_RNDN);
  if (mpfr_inf_p(x) || mpfr_nan_p(x)) return {mpfr_get_d(x, MPFR_RNDN), 0};
  return floatexp_make(m, e);
}

double floatexp_to_double(floatexp x) {
  if (!finite_nonzero(x.m)) return x.m;
  // A normal mantissa at an exponent above 1100 exceeds the largest double, and one below -1100
  // lies far under the smallest subnormal, 2^-1074. ldexp rounds what lies between.
  if (x.e > 1100) return std::copysign(INFINITY, x.m);
  if (x.e < -1100) return std::copysign(0.0, x.m);
  return std::ldexp(x.m, x.e);
}

floatexp floatexp_mul(floatexp a, floatexp b) {
  if (!finite_nonzero(a.m) || !finite_nonzero(b.m)) return floatexp_make(a.m * b.m, 0);
  return floatexp_make(a.m * b.m, (long)a.e + b.e);
}

floatexp floatexp_div(floatexp a, floatexp b) {
  if (!finite_nonzero(a.m) || !finite_nonzero(b.m)) return floatexp_make(a.m / b.m, 0);
  return floatexp_make(a.m / b.m, (long)a.e - b.e);
}

// The sum of two mantissas at exponents ea >= eb: b is aligned to a's exponent, and
// drops out once it is beyond a's precision (ldexp then gives 0).
static double aligned_sum(double a, int ea, double b, int eb) {
  // d is at most 0, so b only shrinks: 0.5 at exponent 3 plus 0.5 at exponent 1 gives 0.5 + 0.125
  // = 0.625 at 3, which is 5.
  long d = (long)eb - ea;
  return a + (d < -1100 ? 0.0 * b : std::ldexp(b, (int)d));
}

floatexp floatexp_add(floatexp a, floatexp b) {
  if (!std::isfinite(a.m) || !std::isfinite(b.m)) return {a.m + b.m, 0};
  // aligned_sum needs the larger exponent first; the swap also moves a zero operand, with its
  // lowest exponent, to second place.
  if (a.e < b.e) std::swap(a, b);
  return floatexp_make(aligned_sum(a.m, a.e, b.m, b.e), a.e);
}

floatexp floatexp_sub(floatexp a, floatexp b) { return floatexp_add(a, floatexp{-b.m, b.e}); }

bool floatexp_less(floatexp a, floatexp b) {
  if (!std::isfinite(a.m) || !std::isfinite(b.m)) return a.m < b.m;
  bool neg_a = a.m < 0, neg_b = b.m < 0;
  if (a.m == 0 || b.m == 0 || neg_a != neg_b) return a.m < b.m;
  // With normal mantissas the larger exponent means the larger magnitude, which for negatives is
  // the smaller number: -4 (exponent 3) is less than -1 (exponent 1).
  if (a.e != b.e) return neg_a ? a.e > b.e : a.e < b.e;
  return a.m < b.m;
}

double floatexp_log2(floatexp x) {
  if (x.m == 0) return -INFINITY;
  if (!std::isfinite(x.m)) return std::fabs(x.m);
  return (double)x.e + std::log2(std::fabs(x.m));
}

// The larger part sets the shared exponent: 3 and 0.5 at e = 0 become 0.75 and 0.125 at 2.
floatexp_complex floatexp_complex_make(double re, double im, long e) {
  double big = std::max(std::fabs(re), std::fabs(im));
  if (!finite_nonzero(big)) {
    if (big == 0) return {re, im, FLOATEXP_ZERO_EXP};
    return {re, im, 0};
  }
  int k = 0;
  std::frexp(big, &k);
  e += k;
  if (exponent_in_range(e)) return {std::ldexp(re, -k), std::ldexp(im, -k), (int)e};
  if (e < 0) return {0.0, 0.0, FLOATEXP_ZERO_EXP};
  return {re == 0 ? 0.0 : std::copysign(INFINITY, re), im == 0 ? 0.0 : std::copysign(INFINITY, im),
          0};
}

// A part at the complex's exponent, as a floatexp.
static floatexp part(double m, int e) {
  return finite_nonzero(m) ? floatexp_make(m, e) : floatexp_make(m, 0);
}

floatexp floatexp_complex_re(floatexp_complex z) { return part(z.re, z.e); }
floatexp floatexp_complex_im(floatexp_complex z) { return part(z.im, z.e); }

floatexp_complex floatexp_complex_from_mpfr(mpfr_srcptr re, mpfr_srcptr im) {
  floatexp a = floatexp_from_mpfr(re), b = floatexp_from_mpfr(im);
  if (!std::isfinite(a.m) || !std::isfinite(b.m)) return {a.m, b.m, 0};
  int e = std::max(a.e, b.e);
  return floatexp_complex_make(aligned_sum(0.0, e, a.m, a.e), aligned_sum(0.0, e, b.m, b.e), e);
}

floatexp_complex floatexp_complex_mul(floatexp_complex a, floatexp_complex b) {
  double re = a.re * b.re - a.im * b.im;
  double im = a.re * b.im + a.im * b.re;
  bool plain = !std::isfinite(re) || !std::isfinite(im) || (re == 0 && im == 0);
  return floatexp_complex_make(re, im, plain ? 0 : (long)a.e + b.e);
}

floatexp_complex floatexp_complex_add(floatexp_complex a, floatexp_complex b) {
  // One sum tests both parts, since mantissas in normal form are too small to overflow it.
  if (!std::isfinite(a.re + a.im) || !std::isfinite(b.re + b.im))
    return {a.re + b.re, a.im + b.im, 0};
  if (a.e < b.e) std::swap(a, b);
  return floatexp_complex_make(aligned_sum(a.re, a.e, b.re, b.e), aligned_sum(a.im, a.e, b.im, b.e),
                               a.e);
}

floatexp_complex floatexp_complex_scale(floatexp_complex a, floatexp s) {
  return floatexp_complex_mul(a, floatexp_complex{s.m, 0.0, s.e});
}

floatexp floatexp_complex_abs(floatexp_complex z) {
  // Parts 0.6 and 0.8 give 1, outside the normal form, so floatexp_make still has to shift the
  // result.
  double h = std::hypot(z.re, z.im);
  return finite_nonzero(h) ? floatexp_make(h, z.e) : floatexp_make(h, 0);
}

floatexp floatexp_complex_magnitude(floatexp_complex z) {
  double s = std::fabs(z.re) + std::fabs(z.im);
  return finite_nonzero(s) ? floatexp_make(s, z.e) : floatexp_make(s, 0);
}
