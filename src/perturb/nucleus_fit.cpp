#include "perturb/nucleus_fit.h"

#include <cmath>

#include "perturb/ref_orbit.h"

// Newton steps before giving up; quadratic convergence from a box of the period needs
// far fewer.
static const int fit_max_steps = 64;
// A step below this share of the radius ends the search: the next one would move the
// point by less than the offset's rounding.
static const double fit_settled = 0x1p-46;
// A nucleus found beyond this many radii from the start belongs to another box.
static const double fit_reach = 4.0;
// The MPFR orbit ends here, like a pixel's: the perturbed orbits rebase at its end.
static const double fit_er2 = 1e6;

namespace {

struct cplx {
  double re, im;
};

cplx add(cplx a, cplx b) { return {a.re + b.re, a.im + b.im}; }
cplx mul(cplx a, cplx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
double magnitude(cplx a) { return std::fabs(a.re) + std::fabs(a.im); }

// The derivative by c, d 2^e: it grows past the doubles' range for deep components.
struct scaled {
  cplx d;
  int e;
};

// One orbit of the trial point c_start + dc over the period, perturbed against o, with its
// derivative: the full z_p into zp and dz_p/dc into dzp. False when a number stops being
// finite.
bool fit_orbit(const ref_orbit &o, unsigned period, cplx dc, cplx *zp, scaled *dzp) {
  const double *Zs = o.z.data();
  cplx z = {0, 0};
  scaled d = {{0, 0}, 0};
  double one = 1.0;  // 1 in the derivative's scale
  int m = 0;
  for (unsigned n = 0; n < period; ++n) {
    if (m == o.length) {
      z = add(z, {Zs[2 * m], Zs[2 * m + 1]});
      m = 0;
    }
    cplx Z = {Zs[2 * m], Zs[2 * m + 1]};
    cplx full = add(Z, z);
    d.d = add(mul({2 * full.re, 2 * full.im}, d.d), {one, 0});
    z = add(mul({2 * Z.re + z.re, 2 * Z.im + z.im}, z), dc);
    ++m;
    full = add({Zs[2 * m], Zs[2 * m + 1]}, z);
    if (magnitude(full) < magnitude(z)) {
      z = full;
      m = 0;
    }
    if (!(magnitude(z) <= 1e150)) return false;
    if (magnitude(d.d) > 0x1p500) {
      d.d = {std::ldexp(d.d.re, -500), std::ldexp(d.d.im, -500)};
      d.e += 500;
      one = std::ldexp(one, -500);
    }
  }
  *zp = add({Zs[2 * m], Zs[2 * m + 1]}, z);
  *dzp = d;
  return std::isfinite(d.d.re) && std::isfinite(d.d.im);
}

}  // namespace

bool nucleus_fit_find(nucleus_fit *f, unsigned period, mpfr_t cx, mpfr_t cy,
                      const mpfr_t radius) {
  double r = mpfr_get_d(radius, MPFR_RNDN);
  if (period == 0 || !(r > 1e-300) || !std::isfinite(r)) return false;
  // The orbit's rounding grows with its derivative by z, about as fast as the derivative
  // by c: at the view's precision it would hide where the nucleus lies within the pixel
  // spacing. The offset's rounding decides at twice the precision.
  mpfr_prec_t prec = 2 * mpfr_get_prec(cx);
  mpfr_t x, y;
  mpfr_inits2(prec, x, y, (mpfr_ptr)nullptr);
  mpfr_set(x, cx, MPFR_RNDN);
  mpfr_set(y, cy, MPFR_RNDN);
  ref_orbit o;
  ref_orbit_compute(&o, x, y, fit_er2, 0.0, (int)period);
  mpfr_clears(x, y, (mpfr_ptr)nullptr);
  cplx dc = {0, 0};
  scaled d = {{0, 0}, 0};
  bool settled = false;
  for (int step = 0; step < fit_max_steps && !settled; ++step) {
    cplx zp;
    if (!fit_orbit(o, period, dc, &zp, &d)) return false;
    // dc <- dc - z_p / dz_p, the division taken apart from the derivative's scale.
    double q = d.d.re * d.d.re + d.d.im * d.d.im;
    if (!(q > 0)) return false;
    cplx ratio = {(zp.re * d.d.re + zp.im * d.d.im) / q, (zp.im * d.d.re - zp.re * d.d.im) / q};
    cplx change = {std::ldexp(ratio.re, -d.e), std::ldexp(ratio.im, -d.e)};
    dc = {dc.re - change.re, dc.im - change.im};
    if (!(magnitude(dc) <= fit_reach * r)) return false;
    settled = magnitude(change) <= fit_settled * r;
  }
  if (!settled) return false;
  f->period = period;
  f->slope = floatexp_make(std::hypot(d.d.re, d.d.im), d.e);
  mpfr_prec_round(cx, prec, MPFR_RNDN);
  mpfr_prec_round(cy, prec, MPFR_RNDN);
  mpfr_add_d(cx, cx, dc.re, MPFR_RNDN);
  mpfr_add_d(cy, cy, dc.im, MPFR_RNDN);
  return true;
}
