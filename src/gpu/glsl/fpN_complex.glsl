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
