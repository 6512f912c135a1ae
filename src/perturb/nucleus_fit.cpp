#include "perturb/nucleus_fit.h"

#include <cmath>
#include <vector>

#include "base/work_cancel.h"
#include "base/work_progress.h"
#include "perturb/fixed_orbit.h"
#include "perturb/formula.h"
#include "perturb/nucleus.h"
#include "perturb/nucleus_size.h"

// Newton steps before giving up; quadratic convergence from a box of the period needs
// far fewer.
static const int fit_max_steps = 64;
// A step below this share of the radius ends the search: the next one would move the
// point by less than the offset's rounding.
static const double fit_settled = 0x1p-46;
// A nucleus found beyond this many radii from the start belongs to another box.
static const double fit_reach = 4.0;
// The centre's orbit ends here, like a pixel's: the perturbed orbits rebase at its end.
static const double fit_er2 = 1e6;
// Offsets below this take extended range (their products with small iterates would
// leave the doubles' range).
static const double fit_doubles_above = 1e-290;

namespace {

struct cplx {
  double re, im;
};

double magnitude(cplx a) { return std::fabs(a.re) + std::fabs(a.im); }

// The search's numbers, two ways: doubles while the view's offsets fit them, extended
// range past them. Each gives its complex type with the arithmetic the search takes, and
// the derivative by c (which outgrows the doubles' range either way). One body of the
// search below runs on both.
struct in_doubles {
  typedef cplx num;
  struct deriv {
    cplx d;
    int e;       // the derivative is d 2^e
    double one;  // 1 at that scale
  };
  static num of(double re, double im) { return {re, im}; }
  static num of_real(floatexp x) { return {floatexp_to_double(x), 0}; }
  static num of_orbit(const fixed_orbit *f) {
    num z;
    fixed_orbit_get(f, &z.re, &z.im);
    return z;
  }
  static num add(num a, num b) { return {a.re + b.re, a.im + b.im}; }
  static num mul(num a, num b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
  static num twice(num a) { return {2 * a.re, 2 * a.im}; }
  static bool nearer(num a, num b) { return magnitude(a) < magnitude(b); }
  static bool bounded(num z) { return magnitude(z) <= 1e150; }
  static floatexp size(num z) { return floatexp_make(magnitude(z), 0); }
  static cplx doubles(num z) { return z; }
  static floatexp_complex extended(num z) { return floatexp_complex_make(z.re, z.im, 0); }
  static deriv deriv_zero() { return {{0, 0}, 0, 1.0}; }
  // d <- 2 full d + 1, rescaled before it overflows.
  static void deriv_step(deriv *d, num full) {
    d->d = formula_dc<in_doubles>(full, d->d, num{d->one, 0});
    if (magnitude(d->d) > 0x1p500) {
      d->d = {std::ldexp(d->d.re, -500), std::ldexp(d->d.im, -500)};
      d->e += 500;
      d->one = std::ldexp(d->one, -500);
    }
  }
  static bool deriv_finite(const deriv &d) { return std::isfinite(d.d.re + d.d.im); }
  static floatexp deriv_abs(const deriv &d) {
    return floatexp_make(std::hypot(d.d.re, d.d.im), d.e);
  }
  // z / d; false for a zero derivative.
  static bool divide(num z, const deriv &d, num *q) {
    double n = d.d.re * d.d.re + d.d.im * d.d.im;
    if (!(n > 0)) return false;
    *q = {std::ldexp((z.re * d.d.re + z.im * d.d.im) / n, -d.e),
          std::ldexp((z.im * d.d.re - z.re * d.d.im) / n, -d.e)};
    return true;
  }
  static void add_to(mpfr_t x, mpfr_t y, num dc) {
    mpfr_add_d(x, x, dc.re, MPFR_RNDN);
    mpfr_add_d(y, y, dc.im, MPFR_RNDN);
  }
  static void quad(const num z[4], cplx out[4]) {
    for (int k = 0; k < 4; ++k) out[k] = z[k];
  }
};

struct in_extended {
  typedef floatexp_complex num;
  typedef floatexp_complex deriv;
  static num of(double re, double im) { return floatexp_complex_make(re, im, 0); }
  static num of_real(floatexp x) { return floatexp_complex_make(x.m, 0, x.e); }
  static num of_orbit(const fixed_orbit *f) {
    num z;
    fixed_orbit_get_floatexp(f, &z);
    return z;
  }
  static num add(num a, num b) { return floatexp_complex_add(a, b); }
  static num mul(num a, num b) { return floatexp_complex_mul(a, b); }
  static num twice(num a) { return floatexp_complex_scale(a, floatexp_make(2, 0)); }
  static bool nearer(num a, num b) {
    return floatexp_less(floatexp_complex_magnitude(a), floatexp_complex_magnitude(b));
  }
  static bool bounded(num z) { return std::isfinite(z.re + z.im) && z.e <= 500; }
  static floatexp size(num z) { return floatexp_complex_magnitude(z); }
  static cplx doubles(num z) {
    return {floatexp_to_double(floatexp_complex_re(z)), floatexp_to_double(floatexp_complex_im(z))};
  }
  static floatexp_complex extended(num z) { return z; }
  static deriv deriv_zero() { return of(0, 0); }
  static void deriv_step(deriv *d, num full) { *d = formula_dc<in_extended>(full, *d, of(1, 0)); }
  static bool deriv_finite(const deriv &d) { return std::isfinite(d.re + d.im); }
  static floatexp deriv_abs(const deriv &d) { return floatexp_complex_abs(d); }
  static bool divide(num z, const deriv &d, num *q) {
    double n = d.re * d.re + d.im * d.im;
    if (!(n > 0)) return false;
    *q = mul(z, floatexp_complex_make(d.re / n, -d.im / n, -(long)d.e));
    return true;
  }
  static void add_part(mpfr_t x, floatexp p) {
    mpfr_t t;
    mpfr_init2(t, 53);
    mpfr_set_d(t, p.m, MPFR_RNDN);
    mpfr_mul_2si(t, t, p.e, MPFR_RNDN);
    mpfr_add(x, x, t, MPFR_RNDN);
    mpfr_clear(t);
  }
  static void add_to(mpfr_t x, mpfr_t y, num dc) {
    add_part(x, floatexp_complex_re(dc));
    add_part(y, floatexp_complex_im(dc));
  }
  // At the largest one's scale: signs and crossings keep.
  static void quad(const num z[4], cplx out[4]) {
    int e = z[0].e;
    for (int k = 1; k < 4; ++k) e = z[k].e > e ? z[k].e : e;
    for (int k = 0; k < 4; ++k)
      out[k] = {std::ldexp(z[k].re, z[k].e - e), std::ldexp(z[k].im, z[k].e - e)};
  }
};

// The centre's orbit 64 bits beyond its precision (see fit_find), computed as far as it
// is asked for: Z_0 .. Z_length; final once it escaped (|Z|^2 > fit_er2 at Z_length).
template <class P>
struct centre_orbit {
  fixed_orbit f;
  std::vector<typename P::num> z;
  int length;
  bool final;
};

template <class P>
void centre_orbit_start(centre_orbit<P> *c, const mpfr_t cx, const mpfr_t cy) {
  fixed_orbit_start(&c->f, cx, cy, mpfr_get_prec(cx) + 64);
  c->z.clear();
  c->length = -1;
  c->final = false;
}

// Iterates until Z_n is known or the orbit escaped.
template <class P>
void centre_orbit_reach(centre_orbit<P> *c, int n) {
  while (c->length < n && !c->final) {
    if (c->length >= 0 && !fixed_orbit_step(&c->f)) {
      c->final = true;
      break;
    }
    c->z.push_back(P::of_orbit(&c->f));
    c->length += 1;
    cplx d = P::doubles(c->z.back());
    c->final = !(d.re * d.re + d.im * d.im <= fit_er2);
  }
}

// A perturbed orbit against the centre's: the delta and the reference iteration.
template <class P>
struct perturbed {
  typename P::num z;
  int m;
};

// One iteration with offset dc, rebased as the pixels are; the centre's orbit must hold
// Z_(m+1). Returns the full iterate; with derivative, the full iterate's derivative by c
// follows.
template <class P>
inline typename P::num perturbed_step(perturbed<P> *q, typename P::num dc, const centre_orbit<P> &o,
                                      typename P::deriv *d) {
  typedef typename P::num num;
  if (q->m == o.length) {
    q->z = P::add(q->z, o.z[q->m]);
    q->m = 0;
  }
  const num Z = o.z[q->m];
  if (d) P::deriv_step(d, P::add(Z, q->z));
  q->z = formula_perturb<P>(Z, q->z, dc);
  q->m += 1;
  num full = P::add(o.z[q->m], q->z);
  if (P::nearer(full, q->z)) {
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
// orbit, which it computes as far as the period (or the limit). The centre's orbit costs
// three multiplications an iteration at its precision: past NUCLEUS_WORK_LIMIT of them
// (at a million bits, after about 2,900 iterations, tens of seconds) the search gives up.
template <class P>
unsigned box_period_perturbed(centre_orbit<P> *c, typename P::num r, unsigned limit) {
  typedef typename P::num num;
  const double limbs = c->f.mp ? (double)(mpfr_get_prec(c->f.x) + 63) / 64 : c->f.limbs;
  const double cost = 3.0 * limbs;
  const double affordable = NUCLEUS_WORK_LIMIT / cost;
  work_progress progress;
  work_progress_start(&progress, "nucleus box search", affordable < limit ? affordable : limit,
                      "iterations");
  // Counter-clockwise from the lower left.
  const num ones[4] = {P::of(-1, -1), P::of(1, -1), P::of(1, 1), P::of(-1, 1)};
  num dc[4];
  perturbed<P> corner[4];
  for (int k = 0; k < 4; ++k) {
    dc[k] = P::mul(ones[k], r);
    corner[k] = {P::of(0, 0), 0};
  }
  for (unsigned i = 1; i <= limit; ++i) {
    if (!work_progress_at(&progress, i)) return 0;
    if ((double)c->length > affordable) return 0;
    num z[4];
    for (int k = 0; k < 4; ++k) {
      centre_orbit_reach(c, corner[k].m + 1);
      z[k] = perturbed_step<P>(&corner[k], dc[k], *c, nullptr);
      cplx d = P::doubles(z[k]);
      if (!(std::fabs(d.re) < 1024 && std::fabs(d.im) < 1024)) return 0;
    }
    cplx q[4];
    P::quad(z, q);
    int count = 0;
    for (int k = 0; k < 4; ++k) {
      cplx a = q[k], b = q[(k + 1) % 4];
      if (sign(a.im) != sign(b.im)) count += edge_crosses(a, b) ? 1 : 0;
    }
    if (count % 2 == 1) return i;
  }
  return 0;
}

// One orbit of the trial point centre + dc over the period with its derivative: the full
// z_p into zp and dz_p/dc into d, and when size is given the size estimate's sum over
// z_1 .. z_(p-1). False when a number leaves the range.
template <class P>
bool fit_orbit(const centre_orbit<P> &o, unsigned period, typename P::num dc, typename P::num *zp,
               typename P::deriv *d, nucleus_size *size) {
  perturbed<P> q = {P::of(0, 0), 0};
  *d = P::deriv_zero();
  if (size) nucleus_size_start(size);
  for (unsigned n = 0; n < period; ++n) {
    typename P::num full = perturbed_step<P>(&q, dc, o, d);
    if (!P::bounded(q.z)) return false;
    if (size && n + 1 < period) nucleus_size_add(size, P::extended(full));
  }
  *zp = P::add(o.z[q.m], q.z);
  return P::deriv_finite(*d);
}

// The whole search in one kind of numbers (see nucleus_fit_find).
template <class P>
bool fit_find(nucleus_fit *f, mpfr_t cx, mpfr_t cy, floatexp radius, unsigned period_limit,
              unsigned known_period, bool want_size) {
  typedef typename P::num num;
  // The orbit's rounding grows with its derivative by z, about as fast as the derivative
  // by c: a rounding of 2^-p moves the nucleus by about 2^-p. At the view's precision
  // that hides where it lies within the pixel spacing; 64 bits more leave the offset's
  // own rounding (2^-50 of the radius) to decide.
  centre_orbit<P> c;
  centre_orbit_start(&c, cx, cy);
  const unsigned period =
      known_period ? known_period : box_period_perturbed<P>(&c, P::of_real(radius), period_limit);
  f->period = period;
  bool found = period != 0;
  if (found) centre_orbit_reach(&c, (int)period);
  const floatexp reach = floatexp_mul(radius, floatexp_make(fit_reach, 0));
  const floatexp settle = floatexp_mul(radius, floatexp_make(fit_settled, 0));
  num dc = P::of(0, 0);
  typename P::deriv d = P::deriv_zero();
  bool settled = false;
  for (int step = 0; found && step < fit_max_steps && !settled && !work_cancelled(); ++step) {
    num zp = P::of(0, 0), change = P::of(0, 0);
    // dc <- dc - z_p / dz_p
    found = fit_orbit<P>(c, period, dc, &zp, &d, nullptr) && P::divide(zp, d, &change);
    dc = P::add(dc, P::mul(P::of(-1, 0), change));
    found = found && !floatexp_less(reach, P::size(dc));
    settled = !floatexp_less(settle, P::size(change));
  }
  // The size takes one more orbit, at the nucleus found.
  f->sized = false;
  if (found && settled && want_size) {
    num zp;
    typename P::deriv dn;
    nucleus_size size;
    f->sized = fit_orbit<P>(c, period, dc, &zp, &dn, &size) && nucleus_size_result(&size, &f->size);
  }
  fixed_orbit_clear(&c.f);
  if (!found || !settled) return false;
  f->slope = P::deriv_abs(d);
  mpfr_prec_t prec = 2 * mpfr_get_prec(cx);
  mpfr_prec_round(cx, prec, MPFR_RNDN);
  mpfr_prec_round(cy, prec, MPFR_RNDN);
  P::add_to(cx, cy, dc);
  return true;
}

}  // namespace

// The search with the box's period, or with a known one.
static bool fit_search(nucleus_fit *f, mpfr_t cx, mpfr_t cy, const mpfr_t radius,
                       unsigned period_limit, unsigned known_period, bool want_size) {
  f->period = 0;
  f->sized = false;
  if (!mpfr_regular_p(radius) || mpfr_sgn(radius) < 0) return false;
  floatexp r = floatexp_from_mpfr(radius);
  if (mpfr_cmp_d(radius, fit_doubles_above) > 0)
    return fit_find<in_doubles>(f, cx, cy, r, period_limit, known_period, want_size);
  return fit_find<in_extended>(f, cx, cy, r, period_limit, known_period, want_size);
}

bool nucleus_fit_find(nucleus_fit *f, mpfr_t cx, mpfr_t cy, const mpfr_t radius,
                      unsigned period_limit, bool want_size) {
  return fit_search(f, cx, cy, radius, period_limit, 0, want_size);
}

bool nucleus_fit_newton(nucleus_fit *f, mpfr_t cx, mpfr_t cy, const mpfr_t radius, unsigned period,
                        bool want_size) {
  return period != 0 && fit_search(f, cx, cy, radius, 0, period, want_size);
}
