// The escaped stage of the fp32 and fp64 methods: draws each escaped point's results
// (iters, de, angle, 0) into its texel of the ida texture.
// Call order: direct_escaped_create; per pass direct_escaped_start; during steps
// direct_escaped_do with the render's framebuffer bound; stage_release.
#pragma once
#include "gpu/gl.h"
#include "gpu/stage.h"

struct direct_escaped : stage {
  point_kind kind;  // POINTS_FP32 or POINTS_FP64
  escaped_locations loc;
};

void direct_escaped_create(direct_escaped *s, point_kind kind);
void direct_escaped_start(direct_escaped *s, GLuint ida_texture, GLuint framebuffer, GLuint src,
                          const escaped_place *place);
void direct_escaped_do(direct_escaped *s, int count);
