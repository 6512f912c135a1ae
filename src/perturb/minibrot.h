// The minibrot near a point: the nucleus of the lowest period in a box around it, found
// to well within the minibrot's size, with that size (perturb/nucleus_size.h). What the
// Newton zoom, --nucleus and --dive go to.
//
// The search runs by perturbation (perturb/nucleus_fit.h) in rounds: each round finds
// the nucleus within about 2^-46 of its box, and the next searches a box 2^-36 as wide
// around it, until the box is within 2^20 sizes of the minibrot; so the nucleus comes to
// about 2^-26 of its size, at a precision that grows with the depth only. Where a round
// fails, Newton's method in MPFR (nucleus_refine) takes over from the box's period.
//
// Call order: minibrot_init, minibrot_find (any number of times), minibrot_clear.
#pragma once
#include <atomic>

#include <gmp.h>
#include <mpfr.h>

#include <cstddef>

#include "perturb/floatexp.h"
#include "view/view.h"

struct minibrot {
  unsigned period;
  mpfr_t re, im;          // the nucleus
  floatexp_complex size;  // the complex size: the copy of the whole set is re + i im + size u
};

// The longest period the search tries, as long as the longest reference orbit a render
// takes.
enum { MINIBROT_PERIOD_LIMIT = 1 << 22 };

void minibrot_init(minibrot *m);
void minibrot_clear(minibrot *m);

// Finds the nucleus of the lowest period up to period_limit in the box of the given half
// width around (cx, cy) (at least the precision of cx is kept), and its size. False when
// the box holds none, an orbit leaves the numbers' range or Newton's method fails; m is
// then unchanged. cancel, when given, is read between the rounds: true gives up (false).
bool minibrot_find(minibrot *m, const mpfr_t cx, const mpfr_t cy, const mpfr_t half_width,
                   unsigned period_limit, const std::atomic<bool> *cancel = nullptr);

// |size| as a double's mantissa and a power of two, and log10 |size|.
floatexp minibrot_radius(const minibrot *m);
double minibrot_log10_size(const minibrot *m);
// |size| into x (initialised), at 53 bits.
void minibrot_radius_mpfr(mpfr_t x, const minibrot *m);

// The next minibrot of a dive from m: the one at the centre of an embedded Julia set near
// m. With rho the geometric mean of m's size and its parent's (parent_radius; m's own
// size when it has none), the scale of the embedded Julia sets around m, the search box
// has half width rho / 10 around m's nucleus + rho / 2 along m's orientation (then
// against it, and across it both ways, where a box holds none). Its minibrot's size is
// about the square of m's over its parent's, and its period about twice m's. Where none
// of these boxes holds a deeper minibrot, and first where the parent is not 16 times m's
// size or more (unknown: pass m's size), m's copy of the period-3 minibrot on the whole
// set's antenna (period 3 times m's, size about 1/50 of m's).
bool minibrot_deeper(minibrot *next, const minibrot *m, floatexp parent_radius,
                     const std::atomic<bool> *cancel = nullptr);

// The parent of m: the minibrot of the lowest period below m's, and at least 32 times
// m's size (twice for a period that divides m's: a bulb's parent), in boxes around m's nucleus
// growing 16-fold from 4 times its size to the whole set's scale. False when there is none (m is
// the main cardioid, or the boxes hold no such minibrot).
bool minibrot_parent(minibrot *parent, const minibrot *m,
                     const std::atomic<bool> *cancel = nullptr);

// Copies the nucleus, period and size.
void minibrot_copy(minibrot *dst, const minibrot *src);

// The view that frames m: centred on its nucleus, radius multiple times its size. v must
// be initialised.
void minibrot_frame(view *v, const minibrot *m, double multiple);
// "period P, X +Yi, size S" into buf (truncated to n): the nucleus with the digits a
// height-pixel picture of the framed view needs to place it, the size in 3 digits.
void minibrot_text(char *buf, size_t n, const minibrot *m, double multiple, int height);
