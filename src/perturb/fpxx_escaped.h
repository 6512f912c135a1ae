// The fpxx escaped stage: draws each escaped pixel's results (iters, de, angle, glitch
// count) into its texel of the ida texture.
// Call order: fpxx_escaped_create; per pass fpxx_escaped_start; during steps
// fpxx_escaped_do with the render's framebuffer bound; stage_release.
#pragma once
#include <mpfr.h>

#include "gpu/gl.h"
#include "gpu/stage.h"
#include "view/view.h"

struct fpxx_escaped : stage {
  escaped_locations loc;
};

void fpxx_escaped_create(fpxx_escaped *s);
void fpxx_escaped_start(fpxx_escaped *s, GLuint ida_texture, GLuint framebuffer, GLuint src,
                        double er2, int w, int h, const view *v, const mpfr_t ref_re,
                        const mpfr_t ref_im);
// After fpxx_escaped_start: the factor from |z| / |dz| to pixels, for points whose dz
// comes scaled (the rebasing path's points take 1).
void fpxx_escaped_set_pxs(fpxx_escaped *s, double pxs);
void fpxx_escaped_do(fpxx_escaped *s, int count);
