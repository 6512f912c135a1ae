// The fp64 step stage: every point advances by up to FP64_STEP_ITERS iterations in
// double precision (points proved interior get n = -1 at their first step).
// Call order: fp64_step_create; per pass fp64_step_start; per step fp64_step_do;
// fp64_step_destroy.
#pragma once
#include "gpu/gl.h"

struct fp64_step {
  GLuint program;
  GLint er2;
  GLint cne0, zdz0;
  GLuint vao;
};

void fp64_step_create(fp64_step *s);
void fp64_step_destroy(fp64_step *s);
void fp64_step_start(fp64_step *s, GLuint src, double er2);
void fp64_step_do(fp64_step *s, int *count, GLuint dst, GLuint query);
