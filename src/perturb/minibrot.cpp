#include "perturb/minibrot.h"

#include <algorithm>
#include <cmath>

#include "perturb/complex_mp.h"
#include "perturb/newton_orbit.h"
#include "perturb/nucleus.h"
#include "perturb/nucleus_fit.h"
#include "perturb/nucleus_size.h"

// Each round shrinks the box by this power of two: the nucleus it found lies within
// about 2^-46 of the box (nucleus_fit's settling), far inside the next one.
static const int round_shrink_bits = 36;
// The search ends once the box is within this power of two of the size.
static const int final_box_bits = 20;
// Bits beyond those the box's half width needs, for the rounds' points.
static const int round_guard_bits = 32;
// Where Newton's method from a box's centre fails, it starts from 4, then 16 points
// spread over the box.
static const int start_levels = 2;

void minibrot_init(minibrot *m) {
  m->period = 0;
  mpfr_inits2(53, m->re, m->im, (mpfr_ptr) nullptr);
  m->size = floatexp_complex_make(0, 0, 0);
}

void minibrot_clear(minibrot *m) { mpfr_clears(m->re, m->im, (mpfr_ptr) nullptr); }

floatexp minibrot_radius(const minibrot *m) { return floatexp_complex_abs(m->size); }

double minibrot_log10_size(const minibrot *m) {
  return floatexp_log2(minibrot_radius(m)) * 0.30102999566398120;
}

void minibrot_radius_mpfr(mpfr_t x, const minibrot *m) {
  floatexp s = minibrot_radius(m);
  mpfr_set_prec(x, 53);
  mpfr_set_d(x, s.m, MPFR_RNDN);
  mpfr_mul_2si(x, x, s.e, MPFR_RNDN);
}

// The precision a box of half width 2^e needs around its centre.
static mpfr_prec_t box_precision(long e, mpfr_prec_t least) {
  long p = round_guard_bits - e;
  return p > least ? p : least;
}

static void size_visit(void *ctx, const complex_mp *z) {
  nucleus_size_add((nucleus_size *)ctx, floatexp_complex_from_mpfr(z->re, z->im));
}

// Newton's method in MPFR from the box's centre, for a period the rounds found; the size
// from one more orbit at the nucleus.
static bool refine_in_mpfr(unsigned period, mpfr_t x, mpfr_t y, floatexp_complex *size) {
  mpfr_t s;
  mpfr_init2(s, 53);
  bool ok = nucleus_refine(period, x, y, s) && mpfr_number_p(x) && mpfr_number_p(y);
  mpfr_clear(s);
  if (!ok) return false;
  complex_mp c, z, d;
  mpfr_prec_t prec = mpfr_get_prec(x);
  complex_mp_init(&c, prec);
  complex_mp_init(&z, prec);
  complex_mp_init(&d, prec);
  complex_mp_set_parts(&c, x, y);
  nucleus_size sum;
  nucleus_size_start(&sum);
  newton_nucleus_orbit(period, &c, &z, &d, size_visit, &sum);
  complex_mp_clear(&c);
  complex_mp_clear(&z);
  complex_mp_clear(&d);
  return nucleus_size_result(&sum, size);
}

// A nucleus this many half widths from the box's centre belongs to another box (Newton's
// method in MPFR can land on a nucleus of a divisor of the period far away).
static const double box_reach = 4;

static bool box_near(const mpfr_t x, const mpfr_t y, const mpfr_t cx, const mpfr_t cy,
                     const mpfr_t half_width) {
  mpfr_t d, reach;
  mpfr_init2(d, 53);
  mpfr_init2(reach, 53);
  mpfr_mul_d(reach, half_width, box_reach, MPFR_RNDN);
  mpfr_sub(d, x, cx, MPFR_RNDN);
  bool near = mpfr_cmpabs(d, reach) <= 0;
  mpfr_sub(d, y, cy, MPFR_RNDN);
  near = near && mpfr_cmpabs(d, reach) <= 0;
  mpfr_clears(d, reach, (mpfr_ptr) nullptr);
  return near;
}

// nucleus_fit_find in the box of half width r around (x, y); where Newton's method from
// the centre fails, from the centres of the box's quarters, then of their quarters (its
// basin for a long period is a fractal), each also with its own box's period (the box
// test of a long period is only a guide). On success (x, y) is the nucleus.
static bool fit_in_box(nucleus_fit *f, mpfr_t x, mpfr_t y, const mpfr_t r, unsigned limit) {
  if (nucleus_fit_find(f, x, y, r, limit, true)) return true;
  const unsigned period = f->period;
  if (period == 0) return false;
  mpfr_t sx, sy, step, sr;
  mpfr_inits2(mpfr_get_prec(x) + 2 * start_levels, sx, sy, (mpfr_ptr) nullptr);
  mpfr_inits2(53, step, sr, (mpfr_ptr) nullptr);
  bool fitted = false;
  for (int level = 1; level <= start_levels && !fitted; ++level) {
    int n = 1 << level;  // n x n starts, each at the centre of its cell
    mpfr_div_2ui(sr, r, level, MPFR_RNDN);
    for (int k = 0; k < n * n && !fitted; ++k) {
      // x - r + (2i + 1) r / n
      mpfr_mul_si(step, sr, 2 * (k % n) + 1 - n, MPFR_RNDN);
      mpfr_add(sx, x, step, MPFR_RNDN);
      mpfr_mul_si(step, sr, 2 * (k / n) + 1 - n, MPFR_RNDN);
      mpfr_add(sy, y, step, MPFR_RNDN);
      fitted = nucleus_fit_newton(f, sx, sy, sr, period, true);
      if (!fitted) {
        nucleus_fit g;
        fitted = nucleus_fit_find(&g, sx, sy, sr, limit, true);
        if (fitted) *f = g;
      }
    }
  }
  if (fitted) {
    mpfr_set_prec(x, mpfr_get_prec(sx));
    mpfr_set_prec(y, mpfr_get_prec(sy));
    mpfr_set(x, sx, MPFR_RNDN);
    mpfr_set(y, sy, MPFR_RNDN);
  }
  if (!fitted) f->period = period;
  mpfr_clears(sx, sy, step, sr, (mpfr_ptr) nullptr);
  return fitted;
}

bool minibrot_find(minibrot *m, const mpfr_t cx, const mpfr_t cy, const mpfr_t half_width,
                   unsigned period_limit, const std::atomic<bool> *cancel) {
  if (!mpfr_regular_p(half_width) || mpfr_sgn(half_width) <= 0) return false;
  const mpfr_prec_t least = 53;
  mpfr_t x, y, r;
  mpfr_prec_t prec = box_precision(mpfr_get_exp(half_width), least);
  mpfr_inits2(prec, x, y, (mpfr_ptr) nullptr);
  mpfr_init2(r, 53);
  mpfr_set(x, cx, MPFR_RNDN);
  mpfr_set(y, cy, MPFR_RNDN);
  mpfr_set(r, half_width, MPFR_RNDN);
  unsigned period = 0;
  floatexp_complex size = floatexp_complex_make(0, 0, 0);
  bool found = false;
  // The orbits' rounding grows with the derivative, about 1 / size at the nucleus, which
  // is about the square of the box's scale or less: the first round, not knowing the
  // size, takes twice the box's bits, the later ones what the size needs.
  mpfr_prec_t bits = 2 * prec;
  for (int round = 0; !(cancel && *cancel); ++round) {
    mpfr_prec_round(x, std::max(bits, box_precision(mpfr_get_exp(r), least)), MPFR_RNDN);
    mpfr_prec_round(y, mpfr_get_prec(x), MPFR_RNDN);
    nucleus_fit f;
    bool fitted = fit_in_box(&f, x, y, r, round == 0 ? period_limit : period);
    if (round == 0) period = f.period;
    if (period == 0) break;
    if (!fitted || !f.sized || f.period != period) {
      // The rounds failed: MPFR from the last box's centre (x, y are unchanged).
      found = refine_in_mpfr(period, x, y, &size);
      break;
    }
    size = f.size;
    floatexp s = floatexp_complex_abs(size);
    bits = box_precision(s.e - 32, least);
    // The box is near enough when r < 2^final_box_bits |size|.
    long e = (long)mpfr_get_exp(r) - 1;
    if (e - s.e < final_box_bits) {
      found = true;
      break;
    }
    long next = std::max(e - round_shrink_bits, (long)s.e + final_box_bits - 4);
    mpfr_set_ui_2exp(r, 1, next, MPFR_RNDN);
  }
  // The nucleus lies within about 2^-26 of the size of the box's centre: kept to 2^-64.
  if (found) {
    floatexp s = floatexp_complex_abs(size);
    // No minibrot is larger than the whole set (size 1).
    found = std::isfinite(s.m) && s.m != 0 && s.e <= 2 && box_near(x, y, cx, cy, half_width);
    if (found) {
      mpfr_prec_round(x, box_precision(s.e - 32, least), MPFR_RNDN);
      mpfr_prec_round(y, mpfr_get_prec(x), MPFR_RNDN);
    }
  }
  if (found && !(cancel && *cancel)) {
    m->period = period;
    mpfr_set_prec(m->re, mpfr_get_prec(x));
    mpfr_set_prec(m->im, mpfr_get_prec(x));
    mpfr_set(m->re, x, MPFR_RNDN);
    mpfr_set(m->im, y, MPFR_RNDN);
    m->size = size;
  }
  mpfr_clears(x, y, r, (mpfr_ptr) nullptr);
  return found && !(cancel && *cancel);
}

void minibrot_copy(minibrot *dst, const minibrot *src) {
  dst->period = src->period;
  mpfr_set_prec(dst->re, mpfr_get_prec(src->re));
  mpfr_set_prec(dst->im, mpfr_get_prec(src->im));
  mpfr_set(dst->re, src->re, MPFR_RNDN);
  mpfr_set(dst->im, src->im, MPFR_RNDN);
  dst->size = src->size;
}

// x <- a + m 2^e
static void add_scaled(mpfr_t x, const mpfr_t a, double m, long e) {
  mpfr_t t;
  mpfr_init2(t, 53);
  mpfr_set_d(t, m, MPFR_RNDN);
  mpfr_mul_2si(t, t, e, MPFR_RNDN);
  mpfr_add(x, a, t, MPFR_RNDN);
  mpfr_clear(t);
}

// Where the deeper minibrot is sought, in units of rho along m's orientation, and the
// box's half width in the same units.
static const double deeper_places[4][2] = {{0.5, 0}, {-0.5, 0}, {0, 0.5}, {0, -0.5}};
static const double deeper_box = 0.1;
// Else m's copy of the period-3 minibrot on the whole set's antenna, in units of m's size.
static const double antenna_minibrot = -1.7548776662466927;
static const double antenna_box = 0.01;

// The minibrot in the box of half width b 2^e around m's nucleus + w 2^e (w and b in
// units of 2^e, w turned by m's orientation), when it is deeper than m.
static bool deeper_at(minibrot *next, const minibrot *m, const double w[2], double b, long e,
                      const std::atomic<bool> *cancel) {
  double a = std::hypot(m->size.re, m->size.im);
  double unit_re = m->size.re / a, unit_im = m->size.im / a;
  mpfr_prec_t prec = box_precision(e + (long)std::floor(std::log2(b)), mpfr_get_prec(m->re));
  mpfr_t x, y, r;
  mpfr_inits2(prec, x, y, (mpfr_ptr) nullptr);
  mpfr_init2(r, 53);
  mpfr_set_d(r, b, MPFR_RNDN);
  mpfr_mul_2si(r, r, e, MPFR_RNDN);
  add_scaled(x, m->re, unit_re * w[0] - unit_im * w[1], e);
  add_scaled(y, m->im, unit_re * w[1] + unit_im * w[0], e);
  // Deeper only: a box that finds m again, or a larger minibrot, does not count.
  minibrot n;
  minibrot_init(&n);
  bool found = minibrot_find(&n, x, y, r, MINIBROT_PERIOD_LIMIT, cancel) && n.period > m->period &&
               floatexp_less(minibrot_radius(&n), minibrot_radius(m));
  if (found) minibrot_copy(next, &n);
  minibrot_clear(&n);
  mpfr_clears(x, y, r, (mpfr_ptr) nullptr);
  return found;
}

bool minibrot_deeper(minibrot *next, const minibrot *m, floatexp parent_radius,
                     const std::atomic<bool> *cancel) {
  floatexp s = minibrot_radius(m);
  if (!(s.m > 0) || !(parent_radius.m > 0)) return false;
  const double antenna[2] = {antenna_minibrot * s.m, 0};
  // Without a parent well beyond m's size the embedded Julia sets' places lie within m.
  bool parent_known = floatexp_log2(parent_radius) > floatexp_log2(s) + 4;
  if (!parent_known) return deeper_at(next, m, antenna, antenna_box * s.m, s.e, cancel);
  double rho_log2 = 0.5 * (floatexp_log2(s) + floatexp_log2(parent_radius));
  long rho_e = (long)std::floor(rho_log2);
  double rho_m = std::exp2(rho_log2 - rho_e);
  for (const double *place : deeper_places) {
    if (cancel && *cancel) return false;
    const double w[2] = {rho_m * place[0], rho_m * place[1]};
    if (deeper_at(next, m, w, rho_m * deeper_box, rho_e, cancel)) return true;
  }
  return !(cancel && *cancel) && deeper_at(next, m, antenna, antenna_box * s.m, s.e, cancel);
}

// A parent is at least 2^parent_bits times the size (a tuned copy's period-3 minibrot is
// 1/50 of it), or twice it when its period divides the size's (a bulb's parent); a box
// test of a long period may report a nearby minibrot of about the same size.
static const int parent_bits = 5;

static bool is_parent(const minibrot *p, const minibrot *m) {
  if (p->period >= m->period) return false;
  double bits = floatexp_log2(minibrot_radius(p)) - floatexp_log2(minibrot_radius(m));
  return bits > parent_bits || (m->period % p->period == 0 && bits > 1);
}

bool minibrot_parent(minibrot *parent, const minibrot *m, const std::atomic<bool> *cancel) {
  floatexp s = minibrot_radius(m);
  if (m->period <= 1 || !(s.m > 0)) return false;
  mpfr_t r;
  mpfr_init2(r, 53);
  bool found = false;
  for (long e = s.e + 2; e <= 4 && !found && !(cancel && *cancel); e += 4) {
    mpfr_set_ui_2exp(r, 1, e, MPFR_RNDN);
    minibrot p;
    minibrot_init(&p);
    found = minibrot_find(&p, m->re, m->im, r, m->period - 1, cancel) && is_parent(&p, m);
    if (found) minibrot_copy(parent, &p);
    minibrot_clear(&p);
  }
  mpfr_clear(r);
  return found;
}

void minibrot_frame(view *v, const minibrot *m, double multiple) {
  minibrot_radius_mpfr(v->radius, m);
  mpfr_mul_d(v->radius, v->radius, multiple, MPFR_RNDN);
  view_number_copy(v->re, m->re);
  view_number_copy(v->im, m->im);
}

void minibrot_text(char *buf, size_t n, const minibrot *m, double multiple, int height) {
  view v;
  view_init(&v);
  minibrot_frame(&v, m, multiple);
  int bits = std::max(53, pixel_precision(v.radius, height));
  int digits = (int)std::ceil(bits * 0.30102999566398120) + 1;
  mpfr_t size;
  mpfr_init2(size, 53);
  minibrot_radius_mpfr(size, m);
  mpfr_snprintf(buf, n, "period %u, %.*Re %+.*Rei, size %.3Re", m->period, digits, m->re, digits,
                m->im, size);
  mpfr_clear(size);
  view_clear(&v);
}
