// The cycle proof of the direct steps (fpN_step_vert.glsl) over the formula's orbit
// (fpN_formula.glsl), in either precision; cycle_attracts is fpN_complex.glsl's.
// The orbit of c from w over p iterations: g(w) = f^p(w) - w, (f^p)'(w), and the moduli.
void cycle_orbit(@vec2@ c, @vec2@ w, int p, out @vec2@ g, out @vec2@ d1, out @vec4@ m) {
  @vec2@ z = w, d2 = @vec2@(0.0);
  d1 = @vec2@(1.0, 0.0);
  for (int j = 0; j < p; ++j) {
    formula_dw(z, d1, d2);
    z = formula(z, c);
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
