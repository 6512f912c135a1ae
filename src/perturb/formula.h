// The formula the renderer iterates, z <- z^2 + c, as the CPU has it: the reference
// orbit's step and its derivative by c in MPFR, the perturbed step and its derivative
// over a number policy P (P::add, P::mul, P::twice, as perturb/nucleus_fit.cpp has them),
// the series approximation's coefficients, and the coefficients of one step written as
// the bilinear approximation's z <- A z + B c.
// The shaders' side is gpu/formula.h; a second formula is these functions of its own.
#pragma once
#include <mpfr.h>

#include "perturb/complex_mp.h"
#include "perturb/floatexp.h"
#include "perturb/series.h"

// The squares of the step, x^2 and y^2, which the escape test reads before the step ends.
inline void formula_mp_squares(mpfr_t xx, mpfr_t yy, const mpfr_t x, const mpfr_t y) {
  mpfr_sqr(xx, x, MPFR_RNDN);
  mpfr_sqr(yy, y, MPFR_RNDN);
}

// The rest of the step z <- z^2 + c for z = x + i y, from its squares; xy is scratch.
inline void formula_mp_finish(mpfr_t x, mpfr_t y, const mpfr_t xx, const mpfr_t yy, mpfr_t xy,
                              const mpfr_t cx, const mpfr_t cy) {
  mpfr_mul(xy, x, y, MPFR_RNDN);
  mpfr_sub(x, xx, yy, MPFR_RNDN);
  mpfr_add(x, x, cx, MPFR_RNDN);
  mpfr_mul_2ui(xy, xy, 1, MPFR_RNDN);
  mpfr_add(y, xy, cy, MPFR_RNDN);
}

// The step from x + i y into out_x + i out_y (another number) from its squares.
inline void formula_mp_finish_into(mpfr_t out_x, mpfr_t out_y, const mpfr_t x, const mpfr_t y,
                                   const mpfr_t xx, const mpfr_t yy, const mpfr_t cx,
                                   const mpfr_t cy) {
  mpfr_mul(out_y, x, y, MPFR_RNDN);
  mpfr_mul_2ui(out_y, out_y, 1, MPFR_RNDN);
  mpfr_add(out_y, out_y, cy, MPFR_RNDN);
  mpfr_sub(out_x, xx, yy, MPFR_RNDN);
  mpfr_add(out_x, out_x, cx, MPFR_RNDN);
}

// The step and the derivative by the orbit's start (v <- 2 z v, plus 1 for the
// derivative by c) on complex_mp numbers, as Newton's method takes them.
inline void formula_mp_step(complex_mp *z, const complex_mp *c, complex_mp_scratch *s) {
  complex_mp_sqr(z, z, s);
  complex_mp_add(z, z, c);
}
inline void formula_mp_derivative(complex_mp *v, const complex_mp *z, bool plus_one,
                                  complex_mp_scratch *s) {
  complex_mp_mul(v, z, v, s);
  complex_mp_mul_2(v, v);
  if (plus_one) complex_mp_add_si(v, v, 1);
}

// The derivative by c along the orbit, dz <- 2 z dz + 1, with four scratch numbers.
inline void formula_mp_dc(mpfr_t dx, mpfr_t dy, const mpfr_t x, const mpfr_t y, mpfr_t t[4]) {
  mpfr_mul(t[0], x, dx, MPFR_RNDN);
  mpfr_mul(t[1], y, dy, MPFR_RNDN);
  mpfr_mul(t[2], x, dy, MPFR_RNDN);
  mpfr_mul(t[3], y, dx, MPFR_RNDN);
  mpfr_sub(dx, t[0], t[1], MPFR_RNDN);
  mpfr_mul_2ui(dx, dx, 1, MPFR_RNDN);
  mpfr_add_ui(dx, dx, 1, MPFR_RNDN);
  mpfr_add(dy, t[2], t[3], MPFR_RNDN);
  mpfr_mul_2ui(dy, dy, 1, MPFR_RNDN);
}

// The series approximation's coefficients of iteration n + 1 from those of iteration n
// (A' = 2 Z A + 1, B' = 2 Z B + A^2, C' = 2 (Z C + A B), with DE the derivative's U, V,
// W) and the reference's step Z' = Z^2 + c, as the series' candidates (Z1, A1, ...).
void formula_series_next(series *s, bool de);

// The perturbed step z <- (2 Z + z) z + dc against the reference's Z, and the derivative
// by c of the full orbit, d <- 2 full d + one.
template <class P>
typename P::num formula_perturb(typename P::num Z, typename P::num z, typename P::num dc) {
  return P::add(P::mul(P::add(P::twice(Z), z), z), dc);
}
template <class P, class N>
N formula_dc(typename P::num full, N d, N one) {
  return P::add(P::mul(P::twice(full), d), one);
}

// One step at the reference's Z as z <- A z + B c: A = 2 Z, B = 1 (the table's single
// entries), in doubles and in extended range.
inline void formula_linear(const double Z[2], double a[2], double b[2]) {
  a[0] = 2 * Z[0];
  a[1] = 2 * Z[1];
  b[0] = 1;
  b[1] = 0;
}
inline void formula_linear(const floatexp_complex &Z, floatexp_complex *a, floatexp_complex *b) {
  *a = floatexp_complex_make(2 * Z.re, 2 * Z.im, Z.e);
  *b = floatexp_complex_make(1.0, 0.0, 0);
}
