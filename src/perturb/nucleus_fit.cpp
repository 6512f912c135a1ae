#include "perturb/nucleus_fit.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "perturb/fixed_orbit.h"
#include "perturb/nucleus.h"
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


// The centre's orbit at twice its precision, computed as far as it is asked for: Z_0 ..
// Z_length; final once it escaped (|Z|^2 > fit_er2 at Z_length).
struct centre_orbit {
  fixed_orbit f;
  ref_orbit o;
};

void centre_orbit_start(centre_orbit *c, const mpfr_t cx, const mpfr_t cy) {
  fixed_orbit_start(&c->f, cx, cy, 2 * mpfr_get_prec(cx));
  c->o.z.clear();
  c->o.length = -1;
  c->o.final = false;
}

// Iterates until Z_n is known or the orbit escaped.
void centre_orbit_reach(centre_orbit *c, int n) {
  while (c->o.length < n && !c->o.final) {
    if (c->o.length >= 0 && !fixed_orbit_step(&c->f)) {
      c->o.final = true;
      break;
    }
    double re, im;
    fixed_orbit_get(&c->f, &re, &im);
    c->o.z.push_back(re);
    c->o.z.push_back(im);
    c->o.length += 1;
    c->o.final = !(re * re + im * im <= fit_er2);
  }
}

// A corner of the box: its offset from the centre, its delta and reference iteration.
struct box_corner {
  cplx dc, z;
  int m;
};

// One iteration of a corner against the centre's orbit (which must hold Z_(m+1)),
// rebased as the pixels are; returns the full iterate.
cplx box_corner_step(box_corner *q, const ref_orbit &o) {
  const double *Zs = o.z.data();
  if (q->m == o.length) {
    q->z = add(q->z, {Zs[2 * q->m], Zs[2 * q->m + 1]});
    q->m = 0;
  }
  cplx Z = {Zs[2 * q->m], Zs[2 * q->m + 1]};
  q->z = add(mul({2 * Z.re + q->z.re, 2 * Z.im + q->z.im}, q->z), q->dc);
  q->m += 1;
  cplx full = add({Zs[2 * q->m], Zs[2 * q->m + 1]}, q->z);
  if (magnitude(full) < magnitude(q->z)) {
    q->z = full;
    q->m = 0;
  }
  return full;
}

int sign(double x) { return (x > 0) - (x < 0); }

// box_edge_crosses in doubles.
bool edge_crosses(cplx a, cplx b) {
  double u = b.im - a.im;
  int s1 = sign(u);
  return s1 == sign(u * a.re - (b.re - a.re) * a.im);
}

// The box period of nucleus.h with the corners' iterates perturbed against the centre's
// orbit, which it computes as far as the period (or the limit).
unsigned box_period_perturbed(centre_orbit *c, double r, unsigned limit) {
  // Counter-clockwise from the lower left.
  box_corner corner[4] = {
      {{-r, -r}, {0, 0}, 0}, {{r, -r}, {0, 0}, 0}, {{r, r}, {0, 0}, 0}, {{-r, r}, {0, 0}, 0}};
  for (unsigned i = 1; i <= limit; ++i) {
    cplx z[4];
    for (int k = 0; k < 4; ++k) {
      centre_orbit_reach(c, corner[k].m + 1);
      z[k] = box_corner_step(&corner[k], c->o);
      if (!(std::fabs(z[k].re) < 1024 && std::fabs(z[k].im) < 1024)) return 0;
    }
    int count = 0;
    for (int k = 0; k < 4; ++k) {
      cplx a = z[k], b = z[(k + 1) % 4];
      if (sign(a.im) != sign(b.im)) count += edge_crosses(a, b) ? 1 : 0;
    }
    if (count % 2 == 1) return i;
  }
  return 0;
}

}  // namespace

bool nucleus_fit_find(nucleus_fit *f, mpfr_t cx, mpfr_t cy, const mpfr_t radius,
                      unsigned period_limit) {
  double r = mpfr_get_d(radius, MPFR_RNDN);
  f->period = 0;
  if (!(r > 1e-300) || !std::isfinite(r)) {
    f->period = box_period(cx, cy, radius, period_limit);
    return false;
  }
  // The orbit's rounding grows with its derivative by z, about as fast as the derivative
  // by c: at the view's precision it would hide where the nucleus lies within the pixel
  // spacing. The offset's rounding decides at twice the precision.
  centre_orbit c;
  centre_orbit_start(&c, cx, cy);
  const unsigned period = box_period_perturbed(&c, r, period_limit);
  f->period = period;
  bool found = period != 0;
  if (found) centre_orbit_reach(&c, (int)period);
  cplx dc = {0, 0};
  scaled d = {{0, 0}, 0};
  bool settled = false;
  for (int step = 0; found && step < fit_max_steps && !settled; ++step) {
    cplx zp = {0, 0};
    // dc <- dc - z_p / dz_p, the division taken apart from the derivative's scale.
    found = fit_orbit(c.o, period, dc, &zp, &d);
    double q = d.d.re * d.d.re + d.d.im * d.d.im;
    found = found && q > 0;
    cplx ratio = {(zp.re * d.d.re + zp.im * d.d.im) / q, (zp.im * d.d.re - zp.re * d.d.im) / q};
    cplx change = {std::ldexp(ratio.re, -d.e), std::ldexp(ratio.im, -d.e)};
    dc = {dc.re - change.re, dc.im - change.im};
    found = found && magnitude(dc) <= fit_reach * r;
    settled = magnitude(change) <= fit_settled * r;
  }
  if (!found || !settled) return false;
  f->slope = floatexp_make(std::hypot(d.d.re, d.d.im), d.e);
  mpfr_prec_t prec = 2 * mpfr_get_prec(cx);
  mpfr_prec_round(cx, prec, MPFR_RNDN);
  mpfr_prec_round(cy, prec, MPFR_RNDN);
  mpfr_add_d(cx, cx, dc.re, MPFR_RNDN);
  mpfr_add_d(cy, cy, dc.im, MPFR_RNDN);
  return true;
}
