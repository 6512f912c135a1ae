// The fpxx unescaped stage: keeps the perturbed points still running.
// Call order: fpxx_unescaped_create; per pass fpxx_unescaped_start; per step
// fpxx_unescaped_do; stage_release.
#pragma once
#include "gpu/gl.h"
#include "gpu/stage.h"

struct fpxx_unescaped : stage {
  GLint cne0, zdz0, err0;
};

void fpxx_unescaped_create(fpxx_unescaped *s);
void fpxx_unescaped_start(fpxx_unescaped *s, GLuint src);
void fpxx_unescaped_do(fpxx_unescaped *s, int *out_count, int in_count, GLuint dst, GLuint query);
