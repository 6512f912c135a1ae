// The interior proof from where a running point's orbit stands (interior.glsl), in
// either precision.

// The count in 1 .. window at which the orbit of c from z comes nearest z, taking a later
// count only when it comes at least twice as near: on an orbit that has settled, the
// multiples of the period return as near as the period itself (to the rounding), and
// the period is the cheapest and the best conditioned.
int interior_period(@vec2@ c, @vec2@ z, int window) {
  @vec2@ w = z;
  @real@ nearest = @real_huge@;
  int p = 0;
  for (int k = 1; k <= window; ++k) {
    w = formula(w, c);
    @real@ d = cmag2(w - z);
    if (d < 0.25 * nearest) {
      nearest = d;
      p = k;
    }
  }
  return p;
}

// Whether the derivative d1 of an orbit is still large enough for the proof. Below it
// the products would soon reach subnormal numbers, which some processors flush to zero
// and others keep; so small a multiplier is caught by the steps' own cycle detection.
bool interior_measurable(@vec2@ d1) {
  return cmag2(d1) >= @real_eps@ * @real_eps@ * @real_eps@ * @real_eps@;
}

// Newton's method on f^p(w) = w from z, as one loop of at most INTERIOR_NEWTON_ITERS
// iterations of the orbit (a step w -= g / ((f^p)'(w) - 1), g = f^p(w) - w, after every
// p of them), so that the proof's iterations stay within a bound however long p is.
// Newton's steps shrink on the way to an attracting cycle (by half a step at least near
// two fixed points about to meet, as next to a cusp); steps that grow again show an orbit that is
// not settling. True when the steps became negligible, with w the cycle point.
bool interior_newton(@vec2@ c, int p, inout @vec2@ w) {
  @vec2@ z = w, d1 = @vec2@(1.0, 0.0), d2 = @vec2@(0.0);
  @real@ last = @real_huge@;
  int j = 0, k = 0;
  bool settling = p > 0, settled = false;
  for (int i = 0; settling && !settled && i < INTERIOR_NEWTON_ITERS; ++i) {
    formula_dw(z, d1, d2);
    z = formula(z, c);
    settling = interior_measurable(d1);
    if (++j < p) continue;
    @vec2@ dw = cdiv(z - w, d1 - @vec2@(1.0, 0.0));
    w -= dw;
    @real@ s = cmag2(dw);
    // Cycles lie in the disc of radius 2; NaN fails here too.
    settling = settling && cmag2(w) <= 4.0 && (k < 2 || s <= last);
    settled = s <= 1048576.0 * @real_eps@ * @real_eps@ * cmag2(w);
    last = s;
    ++k;
    j = 0;
    z = w;
    d1 = @vec2@(1.0, 0.0);
    d2 = @vec2@(0.0);
  }
  return settling && settled;
}

// Whether a cycle of period p through a point within the Kantorovich ball of w exists
// and attracts. The orbit of w is computed with a bound e on its distance from the exact
// orbit (formula_rounding) and a bound r on the relative error of its derivatives; the
// test is cycle_attracts's with |g| raised by e, |g'| lowered and the multiplier raised
// by r, and the margin INTERIOR_MARGIN.
bool interior_attracts(@vec2@ c, @vec2@ w, int p) {
  @vec2@ z = w, d1 = @vec2@(1.0, 0.0), d2 = @vec2@(0.0);
  @real@ e = 0.0, r = 0.0, ac = length(c);
  bool measurable = true;
  for (int j = 0; measurable && j < p; ++j) {
    @real@ az = length(z);
    // d1 takes the factor 2 z, whose relative error is e / |z| and the product's.
    r += e / az + 4.0 * @real_eps@;
    formula_dw(z, d1, d2);
    e = formula_rounding(az, ac, e);
    z = formula(z, c);
    measurable = interior_measurable(d1);
  }
  @vec2@ g = z - w;
  @real@ g0 = length(g) + e + 2.0 * @real_eps@ * length(z);
  @real@ l = length(d1) * (1.0 + r);
  @real@ g1 = length(d1 - @vec2@(1.0, 0.0)) - length(d1) * r;
  @real@ k = 4.0 * length(d2) * (1.0 + r);
  return measurable && r <= 1.0 / 16.0 && g1 > 0.0 && k * g0 <= 0.25 * g1 * g1 &&
         l + 2.0 * k * g0 / g1 <= 1.0 - INTERIOR_MARGIN;
}

// Whether the orbit of c, now at z, is proved to stay bounded for ever, by a cycle of a
// period up to window (at most INTERIOR_WINDOW_MAX).
bool interior_proved(@vec2@ c, @vec2@ z, int window) {
  int p = interior_period(c, z, min(window, INTERIOR_WINDOW_MAX));
  @vec2@ w = z;
  return interior_newton(c, p, w) && interior_attracts(c, w, p);
}
