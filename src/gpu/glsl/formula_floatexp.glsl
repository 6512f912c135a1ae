// The formula's perturbed step in extended range (floatexp.glsl), for the rebasing stage
// past the double range: z <- (2 Z + z) z + c and dz <- 2 (Z + z) dz + dc, with w = Z + z
// the full iterate. As fpN_formula.glsl's, a formula of its own is a file of the same
// functions.
void formula_perturb_fxc(fxc Z, fxc c, fxc dc, inout fxc z, inout fxc dz) {
  fxc w = fxc_add(Z, z);
#ifdef DE
  dz = fxc_add(fxc_scale2(fxc_mul(w, dz)), dc);
#endif
  z = fxc_add(fxc_mul(fxc_add(Z, w), z), c);
}
// z <- f(w) - f(Z) alone, for the cycle proofs (wf = Z + z, as they have it).
fxc formula_perturb_fxc_z(fxc Z, fxc wf, fxc z, fxc c) {
  return fxc_add(fxc_mul(fxc_add(Z, wf), z), c);
}
