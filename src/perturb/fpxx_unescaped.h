// The fpxx unescaped stage: keeps the perturbed points still running.
// Call order: fpxx_unescaped_create; per pass fpxx_unescaped_start; per step
// fpxx_unescaped_do; fpxx_unescaped_destroy.
#pragma once
#include "gpu/gl.h"

struct fpxx_unescaped {
  GLuint program;
  GLint cne0, zdz0, err0;
  GLuint vao;
};

void fpxx_unescaped_create(fpxx_unescaped *s);
void fpxx_unescaped_destroy(fpxx_unescaped *s);
void fpxx_unescaped_start(fpxx_unescaped *s, GLuint src);
void fpxx_unescaped_do(fpxx_unescaped *s, int *out_count, int in_count, GLuint dst, GLuint query);
