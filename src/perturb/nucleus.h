// Nucleus location: the first reference of a perturbation render is put on the nucleus
// of a periodic component near the image centre, whose orbit never escapes.
//
// box_period finds the lowest period p whose nucleus lies in a square box around a
// point: it iterates the four corners of the box and returns the first iteration at which
// the quadrilateral of their iterates winds around the origin. nucleus_refine then moves
// the point onto the nucleus of period p by Newton's method, doubling the working
// precision until a level resolves the size of the component: only there is the nucleus
// known well enough to lie inside its component, with an orbit that returns to 0.
// The size is the estimate of perturb/nucleus_size.h, its magnitude.
//
// MPFR and extended-range numbers only: no logging, no state between calls. Call box_period, then,
// when it found a period, nucleus_refine with it; the caller decides what to do with a non-finite
// result.
#pragma once
#include <gmp.h>
#include <mpfr.h>

// The most work a search or a refinement may do, counted in multiplications of one limb
// of the working precision (a multiplication at n limbs counts n): a few seconds. Past it
// the search gives up and the caller falls back to the centre.
constexpr double NUCLEUS_WORK_LIMIT = 0x1p27;

// Both write progress lines (base/work_progress.h) as "nucleus box search" and "nucleus
// refinement".

// Lowest period <= period_limit of a nucleus inside the box of half-width r around
// (cx, cy), at the precision of cx; 0 when a corner iterate reaches magnitude 1024 or is
// not finite, when period_limit is 0, or when no period up to the limit is found. The
// arguments are not changed.
unsigned box_period(const mpfr_t cx, const mpfr_t cy, const mpfr_t r, unsigned period_limit);

// Whether the edge from a to b, whose ends lie on opposite sides of the real axis (or one
// on it), crosses the positive real axis; a crossing at the origin itself counts as none.
bool box_edge_crosses(const mpfr_t ax, const mpfr_t ay, const mpfr_t bx, const mpfr_t by);

// Newton's method from (cx, cy) onto the nucleus of the given period. On return cx, cy
// hold the last nucleus iterate at the final working precision (at least twice their
// starting precision on success, and enough to resolve the size), and size holds the
// component's size estimate rounded to its own precision (NaN if no level completed). True when
// every Newton stage converged; on failure cx, cy may be far from any nucleus or not finite. A
// refinement gives up (false) once it has done about 2^27 limb multiplications, a few seconds of
// work.
bool nucleus_refine(unsigned period, mpfr_t cx, mpfr_t cy, mpfr_t size);
