// The unescaped stage of the fp32 and fp64 methods: keeps the points still running;
// escaped points and points proved interior leave the stream.
// Call order: direct_unescaped_create; per pass direct_unescaped_start; per step
// direct_unescaped_do; stage_release.
#pragma once
#include "gpu/gl.h"
#include "gpu/stage.h"

struct direct_unescaped : stage {
  point_kind kind;  // POINTS_FP32 or POINTS_FP64
  GLint cne0, zdz0;
};

void direct_unescaped_create(direct_unescaped *s, point_kind kind);
void direct_unescaped_start(direct_unescaped *s, GLuint src);
void direct_unescaped_do(direct_unescaped *s, int *out_count, int in_count, GLuint dst,
                         GLuint query);
