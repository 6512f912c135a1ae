// The fpxx init stage, run at the start of every perturbation pass: turns the fill's
// coordinate records into fpxx points holding each pixel's offset from the reference:
// through transform feedback from B0 (as the fill read them back) into B1, as a compute
// dispatch from the fill's texture (coordinates) into B0. Pass 0 keeps every pixel; later passes
// only the pixels that escaped with a glitch count, whose texels are reset to unescaped until they
// escape again. On the compute pipeline it runs as one compute dispatch over every core (a
// transform-feedback draw with a geometry shader runs on one thread in llvmpipe: 0.4 s at
// 1280x720), keeping its points in groups as the steps do.
// Call order: fpxx_init_create; fpxx_init_do per pass, with the render's framebuffer
// bound (ida texture attached); fpxx_init_destroy.
#pragma once
#include <mpfr.h>

#include "gpu/gl.h"
#include "gpu/stage.h"
#include "perturb/fpxx_frame.h"

struct fpxx_init : stage {
  GLint radius, center, aspect, pass, lattice_at;
  GLint c;
  GLuint counts;  // the compute form's count of points kept
  // Pass 0 of a coarse preview (the compute form only): > 1 keeps only the middle pixel of
  // every lattice x lattice cell (stage_lattice_points); 1, as created, all.
  int lattice;
};

void fpxx_init_create(fpxx_init *s);
void fpxx_init_destroy(fpxx_init *s);
void fpxx_init_do(fpxx_init *s, int *count, const GLuint buffers[2], GLuint coordinates,
                  GLuint query, int pass, const fpxx_frame *f, GLuint ida_texture);
