// The init stage of the fp32 and fp64 methods: coordinate records become points (B0) of
// the stage's kind at c = centre + radius * (x, y), with n = e = 0 and z = dz = 0. Through
// transform feedback it reads the records from B1, as the fill read them back; a compute
// init reads them from the fill's texture (coordinates), and B1 is not needed.
// Call order: direct_init_create, direct_init_do at the start of every pass, stage_release.
#pragma once
#include <mpfr.h>

#include "gpu/gl.h"
#include "gpu/stage.h"
#include "view/view.h"

struct direct_init : stage {
  point_kind kind;  // POINTS_FP32 or POINTS_FP64
  GLint radius, center, lattice_at;
  GLint c;
  int lattice;  // as fpxx_init's (stages/fpxx_init.h): a coarse preview's, or 1
};

void direct_init_create(direct_init *s, point_kind kind);
void direct_init_do(direct_init *s, int *count, const GLuint buffers[2], GLuint coordinates,
                    GLuint query, int w, int h, const view *v);
