// Nucleus location in doubles, for the rebasing path: Newton's method on f^p(0) = 0 with
// the orbits of the trial points perturbed against one MPFR orbit of the starting point,
// rebased as the GPU rebases a pixel (|Z_m + z| < |z|: carry on from Z_0 with the full
// value). The trial point's offset from the start is a double, so the nucleus comes out
// within the rounding of the offset (about 2^-50 of the view's radius), not to the
// reference's full precision; its orbit comes back near 0 after the period, not to 0.
// `slope`, |dZ_p/dc| there, tells how near: a pixel at a distance d from the reference
// lies about slope d from it after the period, so a return |Z_p| far below slope times
// the pixel spacing is as good as an exact one for the pixels (see ref_orbit.h).
//
// One MPFR orbit of the period and a few dozen double orbits, where nucleus_refine
// doubles the precision and runs Newton's method in MPFR at each level. Views past the
// doubles' range (offsets below about 1e-300) keep nucleus_refine.
//
// Call box_period first; on false the caller falls back to nucleus_refine.
#pragma once
#include <gmp.h>
#include <mpfr.h>

#include "perturb/floatexp.h"

struct nucleus_fit {
  unsigned period;
  floatexp slope;  // |dZ_p/dc| at the nucleus found
};

// Moves (cx, cy) onto the nucleus of the given period within about radius (the view's
// half-height). On success cx, cy are at twice their precision (the point and the offset
// exactly) and f is filled in; on failure (no convergence, an orbit that escapes before
// the period, a nucleus far outside the view, a period of 0) cx, cy are unchanged.
bool nucleus_fit_find(nucleus_fit *f, unsigned period, mpfr_t cx, mpfr_t cy,
                      const mpfr_t radius);
