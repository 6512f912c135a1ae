#include "view/view_map.h"

#include <cmath>

// (a - b) / unit as a double; the difference is taken exactly (at the larger precision
// plus the bits between the two exponents), since deep centres agree in most of their
// digits and a double subtraction would leave nothing of the offset.
static double offset_in(const mpfr_t a, const mpfr_t b, const mpfr_t unit) {
  mpfr_prec_t pa = mpfr_get_prec(a), pb = mpfr_get_prec(b);
  mpfr_t d;
  mpfr_init2(d, (pa > pb ? pa : pb) + 64);
  mpfr_sub(d, a, b, MPFR_RNDN);
  mpfr_div(d, d, unit, MPFR_RNDN);
  double x = mpfr_get_d(d, MPFR_RNDN);
  mpfr_clear(d);
  return x;
}

bool view_map_between(view_map *m, const view *old_view, int old_width, int old_height,
                      const view *new_view, int new_width, int new_height) {
  if (old_width < 1 || old_height < 1 || new_width < 1 || new_height < 1) return false;
  mpfr_t ratio;
  mpfr_init2(ratio, 53);
  mpfr_div(ratio, new_view->radius, old_view->radius, MPFR_RNDN);
  // old pixels per new pixel: the radius spans half of each height
  double scale = mpfr_get_d(ratio, MPFR_RNDN) * old_height / new_height;
  mpfr_clear(ratio);
  if (!(scale <= VIEW_MAP_LIMIT && scale >= 1 / VIEW_MAP_LIMIT)) return false;
  // The new centre in old pixels from the old centre; the radius is old_height / 2 of them.
  double half = 0.5 * old_height;
  double dx = offset_in(new_view->re, old_view->re, old_view->radius) * half;
  double dy = offset_in(new_view->im, old_view->im, old_view->radius) * half;
  double ox = 0.5 * old_width + dx - scale * 0.5 * new_width;
  double oy = half + dy - scale * 0.5 * new_height;
  // Far offsets would cancel in float arithmetic to no better than a pixel.
  if (!(std::fabs(ox) <= 10 * VIEW_MAP_LIMIT && std::fabs(oy) <= 10 * VIEW_MAP_LIMIT)) return false;
  m->scale = scale;
  m->offset_x = ox;
  m->offset_y = oy;
  return true;
}
