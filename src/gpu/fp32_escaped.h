// The fp32 escaped stage: draws each escaped point's results (iters, de, angle, 0)
// into its texel of the ida texture.
// Call order: fp32_escaped_create; per pass fp32_escaped_start; during steps
// fp32_escaped_do with the render's framebuffer bound; stage_release.
#pragma once
#include "gpu/gl.h"
#include "gpu/stage.h"

struct fp32_escaped : stage {
  escaped_locations loc;
};

void fp32_escaped_create(fp32_escaped *s);
void fp32_escaped_start(fp32_escaped *s, GLuint ida_texture, GLuint framebuffer, GLuint src,
                        const escaped_place *place);
void fp32_escaped_do(fp32_escaped *s, int count);
