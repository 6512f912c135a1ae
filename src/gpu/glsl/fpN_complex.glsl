// One source for both precisions: the build makes the fp32 and the fp64 library of it
// (cmake/embed_glsl.cmake fills in each precision's types); a context with fp64 gets
// both, as overloads.
@real@ cmag2(@vec2@ z) { return dot(z, z); }
@vec2@ csqr(@vec2@ z) { return @vec2@(z.x * z.x - z.y * z.y, 2.0 * z.x * z.y); }
@vec2@ cmul(@vec2@ z, @vec2@ w) { return @vec2@(z.x * w.x - z.y * w.y, z.x * w.y + z.y * w.x); }
@vec2@ cdiv(@vec2@ z, @vec2@ w) { return @vec2@(z.x * w.x + z.y * w.y, z.y * w.x - z.x * w.y) / cmag2(w); }

// The proof, from the orbit of a point w over p iterations with moduli m = (|g(w)|,
// |(f^p)'(w)|, |g'(w)|, |g''(w)|) for g(w) = f^p(w) - w. Newton-Kantorovich with
// K = 4 |g''| (room for g'' to vary over the small ball): K |g| <= h |g'|^2, h <= 1/2,
// puts a fixed point of f^p within 2 |g| / |g'| of w, whose multiplier differs from
// (f^p)'(w) by at most 2 K |g| / |g'|. Below 1 - 1/256 the cycle attracts, so c is
// interior and never escapes. The caller first tests the saved point with h = 1/4, then
// moves it by Newton's method onto the fixed point and requires h = 1/1024 there, where
// the ball is tiny. NaN and infinite terms fail every comparison.
bool cycle_attracts(@vec4@ m, @real@ h) {
  @real@ k = 4.0 * m.w;
  return k * m.x <= h * m.z * m.z && m.y + 2.0 * k * m.x / m.z <= 1.0 - 1.0 / 256.0;
}

// The orbit of c from w over p iterations: g(w) = f^p(w) - w, (f^p)'(w), and the moduli.
void cycle_orbit(@vec2@ c, @vec2@ w, int p, out @vec2@ g, out @vec2@ d1, out @vec4@ m) {
  @vec2@ z = w, d2 = @vec2@(0.0);
  d1 = @vec2@(1.0, 0.0);
  for (int j = 0; j < p; ++j) {
    d2 = 2.0 * (csqr(d1) + cmul(z, d2));
    d1 = 2.0 * cmul(z, d1);
    z = csqr(z) + c;
  }
  g = z - w;
  m = @vec4@(length(g), length(d1), length(d1 - @vec2@(1.0, 0.0)), length(d2));
}

// Whether the orbit of c returns from w after p iterations into an attracting cycle.
bool cycle_caught(@vec2@ c, @vec2@ w, int p) {
  @vec2@ g, d1;
  @vec4@ m;
  cycle_orbit(c, w, p, g, d1, m);
  if (!cycle_attracts(m, 0.25)) return false;
  for (int k = 0; k < CYCLE_NEWTON_STEPS; ++k) {
    w -= cdiv(g, d1 - @vec2@(1.0, 0.0));
    cycle_orbit(c, w, p, g, d1, m);
  }
  return cycle_attracts(m, 1.0 / 1024.0);
}
