// View coordinates and precision.
//
// A view is a centre (real, imaginary) and a radius, three MPFR numbers; the radius is
// half the image height in the plane, pixels are square, pixel y grows downward and the
// imaginary part upward. These helpers are the only ways to size view numbers and to
// convert between pixels and the plane.
#pragma once
#include <gmp.h>
#include <mpfr.h>

// A view as one record; each number keeps its own precision.
struct view {
  mpfr_t re, im, radius;
};

// view_init gives three numbers of 53 bits, view_clear releases them; view_copy and
// view_set give the numbers the values and the precisions of the source.
void view_init(view *v);
void view_clear(view *v);
void view_copy(view *dst, const view *src);
void view_set(view *v, const mpfr_t re, const mpfr_t im, const mpfr_t radius);
// dst (initialised) takes src's value at src's precision.
void view_number_copy(mpfr_t dst, const mpfr_t src);

// Finite, non-zero and positive.
bool radius_is_valid(const mpfr_t radius);

// Bits for the centre of a view just read from text: max(53, ceil(16 - log2 radius)).
// The radius must be valid (asserted).
int center_precision(const mpfr_t radius);

// Bits needed to tell neighbouring pixels apart: ceil(log2 height) + 2 - floor(log2 radius).
int pixel_precision(const mpfr_t radius, double height);

// The point of the plane at pixel position (x, y) of a width x height image of the view.
// The outputs get the centre's precision plus 8 bits.
void pixel_to_complex(mpfr_t out_re, mpfr_t out_im, int width, int height, const view *v, double x,
                      double y);

int max_int(int a, int b);
