// The fp64 unescaped stage: keeps the points still running; escaped points and points
// proved interior leave the stream.
// Call order: fp64_unescaped_create; per pass fp64_unescaped_start; per step
// fp64_unescaped_do; stage_release.
#pragma once
#include "gpu/gl.h"
#include "gpu/stage.h"

struct fp64_unescaped : stage {
  GLint cne0, zdz0;
};

void fp64_unescaped_create(fp64_unescaped *s);
void fp64_unescaped_start(fp64_unescaped *s, GLuint src);
void fp64_unescaped_do(fp64_unescaped *s, int *out_count, int in_count, GLuint dst, GLuint query);
