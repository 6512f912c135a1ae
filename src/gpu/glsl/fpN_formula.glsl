// The formula the renderer iterates, z <- z^2 + c, and what its stages need of it, in
// either precision (cmake/embed_glsl.cmake makes the fp32 and the fp64 library of it):
// the step, its derivatives by c and by z, the points it proves interior at sight, and
// the step of a perturbation z against a reference Z (the full iterate Z + z). Every
// stage iterates through these; a formula of its own is a file of the same functions
// (and formula_floatexp.glsl's, in extended range).

// One iteration.
@vec2@ formula(@vec2@ z, @vec2@ c) { return csqr(z) + c; }

// The derivative by c along the orbit: dz <- f'(z) dz + 1.
@vec2@ formula_dc(@vec2@ z, @vec2@ dz) { return 2.0 * cmul(z, dz) + @vec2@(1.0, 0.0); }

// The first and second derivatives by the orbit's start w, for the cycle proofs:
// d1 <- f'(z) d1, d2 <- f''(z) d1^2 + f'(z) d2.
void formula_dw(@vec2@ z, inout @vec2@ d1, inout @vec2@ d2) {
  d2 = 2.0 * (csqr(d1) + cmul(z, d2));
  d1 = 2.0 * cmul(z, d1);
}

// A bound on how far one computed iteration lies from the exact iteration of the exact
// z, from a bound e on how far z (of modulus az; c of modulus ac) lies from it: the
// derivative 2 |z| and the square carry e on, and the iteration's few roundings add at
// most 8 units of roundoff of |z|^2 + |c| (for interior_attracts).
@real@ formula_rounding(@real@ az, @real@ ac, @real@ e) {
  return (2.0 * az + e) * e + 8.0 * @real_eps@ * (az * az + ac);
}

// Points whose orbits are known not to escape: the main cardioid and the period-2 disc.
bool formula_interior(@vec2@ c) {
  @real@ a = c.x - 0.25;
  @real@ q = a * a + c.y * c.y;
  if (q * (q + a) < 0.25 * c.y * c.y) return true;
  @real@ b = c.x + 1.0;
  return b * b + c.y * c.y < 0.0625;
}

// The perturbed step, z <- f(Z + z) - f(Z) for the pixel's offset c: 2 Z z + z^2 + c;
// and its derivative by c, dz <- 2 ((DZ + dz) z + dz Z) with DZ the reference's.
@vec2@ formula_perturb(@vec2@ Z, @vec2@ z, @vec2@ c) { return 2.0 * cmul(Z, z) + csqr(z) + c; }
@vec2@ formula_perturb_dc(@vec2@ Z, @vec2@ DZ, @vec2@ z, @vec2@ dz) {
  return 2.0 * (cmul(DZ, z) + cmul(dz, z) + cmul(dz, Z));
}

// The perturbed step as the approximation's linear form, z <- A z + B c with B = 1 and
// A = 2 Z + z, and dz <- A' dz + B dc with A' = 2 (Z + z) (the rebasing stages' single
// step, written as their skips are); formula_linear_step is z <- A z + c alone.
void formula_linear(@vec2@ Z, @vec2@ z, out @vec2@ A, out @vec2@ Adz) {
  A = 2.0 * Z + z;
  Adz = 2.0 * (Z + z);
}
@vec2@ formula_linear_step(@vec2@ Z, @vec2@ z, @vec2@ c) { return cmul(2.0 * Z + z, z) + c; }
