// The whole reference orbit of a perturbation pass as doubles, for the rebasing and
// bilinear-approximation path: Z_0 = 0, Z_1 = c_ref, ..., Z_length, iterated in MPFR at
// the reference's precision and rounded to the nearest double.
//
// The orbit ends at the first iterate that escapes (|Z|^2 > er2), at the first iterate
// after Z_0 that comes back to 0 (|Z| below `zero`, as a nucleus does after its period),
// or at max_iters. A reference put on a nucleus in doubles (perturb/nucleus_fit.h) comes
// back only near 0: given its period, the orbit also ends there when |Z| is below
// `period_zero`. Pixels that reach the end rebase onto Z_0, which is exact at the
// first kinds of end (`final`); at max_iters the pixel carries the full value on
// from there, which is only as good as double precision allows.
#pragma once
#include <mpfr.h>

#include <vector>

// How long a pass's reference orbit may run. A render starts at REF_ORBIT_MAX_ITERS
// iterations (16 MiB of doubles, and as much again for the approximation table); pixels
// that outlast an orbit cut short there are glitched, and their pass found the length,
// not the reference, wanting: the next pass then takes twice as many, up to
// REF_ORBIT_LONGEST (64 MiB) or the limit of the table's buffer textures.
enum { REF_ORBIT_MAX_ITERS = 1 << 20, REF_ORBIT_LONGEST = 1 << 22 };

struct orbit_cap {
  int iters;  // the longest orbit of the next pass
  int limit;  // what iters may grow to
};

// A cap whose limit is the smaller of REF_ORBIT_LONGEST and gl_limit, reset.
void orbit_cap_init(orbit_cap *c, long gl_limit);
// Back to REF_ORBIT_MAX_ITERS (or the limit) for a new render.
void orbit_cap_reset(orbit_cap *c);
// Twice the iterations, up to the limit; false when the cap was at its limit already.
bool orbit_cap_lengthen(orbit_cap *c);

struct ref_orbit {
  std::vector<double> z;  // re, im of Z_0 .. Z_length
  int length;
  bool final;  // ended by escape or by a return to 0
};

void ref_orbit_compute(ref_orbit *o, const mpfr_t ref_re, const mpfr_t ref_im, double er2,
                       double zero, int max_iters, int period = 0, double period_zero = 0.0);
