// The fp64 escaped stage: draws each escaped point's results (iters, de, angle, 0)
// into its texel of the ida texture.
// Call order: fp64_escaped_create; per pass fp64_escaped_start; during steps
// fp64_escaped_do with the render's framebuffer bound; stage_release.
#pragma once
#include "gpu/gl.h"
#include "gpu/stage.h"

struct fp64_escaped : stage {
  escaped_locations loc;
};

void fp64_escaped_create(fp64_escaped *s);
void fp64_escaped_start(fp64_escaped *s, GLuint ida_texture, GLuint framebuffer, GLuint src,
                        const escaped_place *place);
void fp64_escaped_do(fp64_escaped *s, int count);
