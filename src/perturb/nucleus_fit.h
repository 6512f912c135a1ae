// Nucleus location by perturbation, for the rebasing path: Newton's method on f^p(0) = 0
// with the orbits of the trial points perturbed against one orbit of the starting point
// (fixed point, 64 bits beyond its precision), rebased as the GPU rebases a pixel
// (|Z_m + z| < |z|: carry on from Z_0 with the full value). The trial point's offset from
// the start is a double (in extended range past 1e-290, where the offsets leave the
// doubles' range), so the nucleus comes out within the rounding of the offset (about
// 2^-50 of the view's radius), not to the reference's full precision; its orbit comes
// back near 0 after the period, not to 0. `slope`, |dZ_p/dc| there, tells how near: a
// pixel at a distance d from the reference lies about slope d from it after the period,
// so a return |Z_p| far below slope times the pixel spacing is as good as an exact one
// for the pixels (see ref_orbit.h).
//
// The period comes the same way: the box of box_period with its corners' orbits perturbed
// against the centre's. So the whole search is one orbit of the period and a few Newton
// steps over it, where box_period iterates four MPFR orbits and nucleus_refine doubles
// the precision and runs Newton's method in MPFR at each level.
//
// On false the caller falls back to nucleus_refine with the period found, if any.
#pragma once
#include <gmp.h>
#include <mpfr.h>

#include "perturb/floatexp.h"

struct nucleus_fit {
  unsigned period;
  floatexp slope;         // |dZ_p/dc| at the nucleus found
  floatexp_complex size;  // the minibrot's complex size (perturb/nucleus_size.h)
  bool sized;             // size is finite and not zero
};

// Finds the lowest period <= period_limit of a nucleus in the box of half-width radius
// around (cx, cy), as box_period does, into f->period (0 for none), then moves (cx, cy)
// onto that nucleus. On success cx, cy
// are at twice their precision (the point and the offset exactly) and f->slope is set,
// and with want_size f->size and f->sized (one more orbit, at the nucleus found);
// on failure (no period, no convergence, an orbit that leaves the numbers' range, a
// nucleus far outside the view) cx, cy are unchanged.
bool nucleus_fit_find(nucleus_fit *f, mpfr_t cx, mpfr_t cy, const mpfr_t radius,
                      unsigned period_limit, bool want_size = false);

// The same with the period given, not searched for: Newton's method from (cx, cy), the
// nucleus to lie within 4 radii of it.
bool nucleus_fit_newton(nucleus_fit *f, mpfr_t cx, mpfr_t cy, const mpfr_t radius, unsigned period,
                        bool want_size);
