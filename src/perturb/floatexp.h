// Numbers past the range of a double: a double mantissa with its own int exponent, for
// the deltas, derivatives and approximation coefficients of views deeper than about
// 1e-290, where doubles underflow.
//
// A floatexp is m 2^e with 0.5 <= |m| < 1, or m = 0 with e = FLOATEXP_ZERO_EXP (below
// every other exponent, so that zero drops out of a sum by the same alignment as any
// tiny term), or m infinite or NaN with e = 0. A floatexp_complex shares one exponent
// between its parts: the larger part's magnitude is in [0.5, 1). Results whose exponent
// leaves +-FLOATEXP_MAX_EXP become infinite or zero; two exponents in range add without
// overflowing an int.
#pragma once
#include <mpfr.h>

enum { FLOATEXP_MAX_EXP = 1 << 29, FLOATEXP_ZERO_EXP = -(1 << 30) };

struct floatexp {
  double m;
  int e;
};

struct floatexp_complex {
  double re, im;
  int e;
};

// m 2^e brought to the normal form.
floatexp floatexp_make(double m, long e);
floatexp floatexp_from_mpfr(mpfr_srcptr x);
// The nearest double: 0 below its range, infinite above.
double floatexp_to_double(floatexp x);
floatexp floatexp_mul(floatexp a, floatexp b);
floatexp floatexp_div(floatexp a, floatexp b);
floatexp floatexp_add(floatexp a, floatexp b);
floatexp floatexp_sub(floatexp a, floatexp b);
// a < b, for numbers that are not NaN.
bool floatexp_less(floatexp a, floatexp b);
// log2 |x|: -inf for 0.
double floatexp_log2(floatexp x);

floatexp_complex floatexp_complex_make(double re, double im, long e);
floatexp_complex floatexp_complex_from_mpfr(mpfr_srcptr re, mpfr_srcptr im);
floatexp floatexp_complex_re(floatexp_complex z);
floatexp floatexp_complex_im(floatexp_complex z);
floatexp_complex floatexp_complex_mul(floatexp_complex a, floatexp_complex b);
floatexp_complex floatexp_complex_add(floatexp_complex a, floatexp_complex b);
floatexp_complex floatexp_complex_scale(floatexp_complex a, floatexp s);
// |z|, and the bound |re| + |im| that magnitude tests take.
floatexp floatexp_complex_abs(floatexp_complex z);
floatexp floatexp_complex_magnitude(floatexp_complex z);
