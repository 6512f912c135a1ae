/*
 * Keeps a view's three numbers at their own precisions and maps pixels to the plane: the offset
 * from the centre is a double counted in radii, and MPFR does the scaling and the sum.
 */
#include "view/view.h"

#include <cmath>

#include "base/fl_assert.h"

void view_init(view *v) { mpfr_inits2(53, v->re, v->im, v->radius, (mpfr_ptr) nullptr); }

void view_clear(view *v) { mpfr_clears(v->re, v->im, v->radius, (mpfr_ptr) nullptr); }

void view_number_copy(mpfr_t dst, const mpfr_t src) {
  // Setting the precision discards dst's value, so dst and src must be different numbers.
  mpfr_set_prec(dst, mpfr_get_prec(src));
  mpfr_set(dst, src, MPFR_RNDN);
}

void view_set(view *v, const mpfr_t re, const mpfr_t im, const mpfr_t radius) {
  view_number_copy(v->re, re);
  view_number_copy(v->im, im);
  view_number_copy(v->radius, radius);
}

void view_copy(view *dst, const view *src) { view_set(dst, src->re, src->im, src->radius); }

bool radius_is_valid(const mpfr_t radius) { return mpfr_regular_p(radius) && mpfr_sgn(radius) > 0; }

static double log2_radius(const mpfr_t radius) {
  mpfr_t l;
  mpfr_init2(l, 53);
  mpfr_log2(l, radius, MPFR_RNDN);
  double d = mpfr_get_d(l, MPFR_RNDN);
  mpfr_clear(l);
  return d;
}

int center_precision(const mpfr_t radius) {
  FL_ASSERT(radius_is_valid(radius));
  // A radius of 2^-100 gives 16 + 100 = 116 bits; from 2^-37 up the result stays 53.
  double bits = 16 - log2_radius(radius);
  return (int)std::ceil(bits > 53 ? bits : 53);
}

int pixel_precision(const mpfr_t radius, double height) {
  int f = (int)std::floor(log2_radius(radius));
  int c = (int)std::ceil(std::log2(height));
  return c + 2 - f;
}

void pixel_to_complex(mpfr_t out_re, mpfr_t out_im, int width, int height, const view *v, double x,
                      double y) {
  mpfr_set_prec(out_re, mpfr_get_prec(v->re) + 8);
  mpfr_set_prec(out_im, mpfr_get_prec(v->im) + 8);
  // Both count radii from the centre: w runs from 1 at the top edge to -1 at the bottom, u from
  // -width / height to width / height.
  double u = 2.0 * (x - width / 2.0) / height;
  double w = 2.0 * (height / 2.0 - y) / height;
  mpfr_mul_d(out_re, v->radius, u, MPFR_RNDN);
  mpfr_add(out_re, out_re, v->re, MPFR_RNDN);
  mpfr_mul_d(out_im, v->radius, w, MPFR_RNDN);
  mpfr_add(out_im, out_im, v->im, MPFR_RNDN);
}

int max_int(int a, int b) { return a > b ? a : b; }
