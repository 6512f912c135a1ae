// The fp32 unescaped stage: keeps the points still running; escaped points and points
// proved interior leave the stream.
// Call order: fp32_unescaped_create; per pass fp32_unescaped_start; per step
// fp32_unescaped_do; stage_release.
#pragma once
#include "gpu/gl.h"
#include "gpu/stage.h"

struct fp32_unescaped : stage {
  GLint cne0, zdz0;
};

void fp32_unescaped_create(fp32_unescaped *s);
void fp32_unescaped_start(fp32_unescaped *s, GLuint src);
void fp32_unescaped_do(fp32_unescaped *s, int *out_count, int in_count, GLuint dst, GLuint query);
