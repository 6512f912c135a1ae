// The uniforms that both approximation-table stages (fpxx_bla and fpxx_deep) give the
// shape of their table and orbit and their cycle detection (declared in bla_shape.glsl):
// located once per program, set once per pass.
#pragma once
#include "gpu/gl.h"
#include "perturb/bla.h"

struct bla_uniforms {
  GLint orbit_length, orbit_final, levels, detect;
};

void bla_uniforms_locate(GLuint program, bla_uniforms *u);
// With the program in use: the orbit's length and whether it is final, the table's
// levels; detection off.
void bla_uniforms_set(const bla_uniforms *u, int orbit_length, bool orbit_final, int levels);
