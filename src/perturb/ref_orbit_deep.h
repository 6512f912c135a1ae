// The whole reference orbit in extended range, for views past the double range: as
// ref_orbit (Z_0 = 0, Z_1 = c_ref, ... Z_length, with the same ends), but every iterate
// keeps its own exponent, so that values far below 1e-308 (near the returns to 0 of a
// deep orbit) stay exact to a double's precision instead of flushing to 0.
#pragma once
#include <mpfr.h>

#include <vector>

#include "perturb/floatexp.h"

struct ref_orbit_deep {
  std::vector<floatexp_complex> z;  // Z_0 .. Z_length
  int length;
  bool final;  // ended by escape or by a return to 0
};

// Iterated in MPFR at the precision of ref_re; the orbit ends at an iterate with
// |Z|^2 > er2, at one after Z_0 with |re| + |im| < zero, at Z_period with it below
// period_zero (a nucleus found in doubles, as in ref_orbit.h), or at max_iters.
void ref_orbit_deep_compute(ref_orbit_deep *o, const mpfr_t ref_re, const mpfr_t ref_im, double er2,
                            floatexp zero, int max_iters, int period = 0,
                            floatexp period_zero = floatexp{0.0, FLOATEXP_ZERO_EXP});
