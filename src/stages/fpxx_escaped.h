// The fpxx escaped stage: draws each escaped pixel's results (iters, de, angle, glitch
// count) into its texel of the ida texture.
// Call order: fpxx_escaped_create; per pass fpxx_escaped_start; during steps
// fpxx_escaped_do with the render's framebuffer bound; stage_release.
#pragma once
#include "gpu/gl.h"
#include "gpu/stage.h"

struct fpxx_escaped : stage {
  escaped_locations loc;
};

void fpxx_escaped_create(fpxx_escaped *s);
void fpxx_escaped_start(fpxx_escaped *s, GLuint ida_texture, GLuint framebuffer, GLuint src,
                        const escaped_place *place);
void fpxx_escaped_do(fpxx_escaped *s, int count);
