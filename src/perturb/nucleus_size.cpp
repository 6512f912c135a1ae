/*
 * Keeps a running product of doubled iterates and the sum of its reciprocals, from which the last
 * call forms the size.
 */
#include "perturb/nucleus_size.h"

#include <cmath>

void nucleus_size_start(nucleus_size *s) {
  s->l = floatexp_complex_make(1, 0, 0);
  s->b = floatexp_complex_make(1, 0, 0);
}

static floatexp_complex reciprocal(floatexp_complex x) {
  double n = x.re * x.re + x.im * x.im;
  return floatexp_complex_make(x.re / n, -x.im / n, -(long)x.e);
}

void nucleus_size_add(nucleus_size *s, floatexp_complex z) {
  // Raising the exponent doubles z: z_1 = -1 gives l = -2, b = 1/2 and size 1/2.
  z.e += 1;
  s->l = floatexp_complex_mul(s->l, z);
  s->b = floatexp_complex_add(s->b, reciprocal(s->l));
}

bool nucleus_size_result(const nucleus_size *s, floatexp_complex *size) {
  floatexp_complex bl2 = floatexp_complex_mul(s->b, floatexp_complex_mul(s->l, s->l));
  *size = reciprocal(bl2);
  floatexp a = floatexp_complex_abs(*size);
  return std::isfinite(a.m) && a.m != 0;
}
