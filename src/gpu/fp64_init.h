// The fp64 init stage: coordinate records (B1) become fp64 points (B0) at
// c = centre + radius * (x, y), with n = e = 0 and z = dz = 0.
// Call order: fp64_init_create, fp64_init_do at the start of every pass, stage_release.
#pragma once
#include <mpfr.h>

#include "gpu/gl.h"
#include "gpu/stage.h"
#include "view/view.h"

struct fp64_init : stage {
  GLint radius, center;
  GLint c;
};

void fp64_init_create(fp64_init *s);
void fp64_init_do(fp64_init *s, int *count, const GLuint buffers[2], GLuint query, int w, int h,
                  const view *v);
