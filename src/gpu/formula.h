// The formula the stages iterate, as the shaders have it: one row a formula, its GLSL in
// each number type (the step, its derivatives, the points interior at sight and the
// perturbed step; see fpN_formula.glsl). The renderer iterates the first row, z^2 + c; a
// second formula is its GLSL files and a row here (with its CPU side, perturb/formula.h).
#pragma once

struct shader_formula {
  const char *name;
  const char *fp32, *fp64;  // fpN_formula.glsl in each precision
  const char *floatexp;     // the perturbed step in extended range
};

// The formula in use.
const shader_formula *shader_formula_in_use();
