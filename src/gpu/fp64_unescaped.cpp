/*
 * Drops finished double-precision points from the stream: a geometry shader passes on the ones to
 * keep, and transform feedback packs them into the destination. The captured count is what the
 * caller should use for the next step.
 */
#include "gpu/fp64_unescaped.h"

#include "app/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

static const char *const varyings[] = {"cne", "zdz"};

static const stage_program program = {"fp64_unescaped", glsl_fp64_pass_vert,
                                      glsl_fp64_unescaped_geom, nullptr, 2, varyings, nullptr};

// The locations in the program, once it is built.
static void locate(fp64_unescaped *s) {
  s->cne0 = glGetAttribLocation(s->program, "cne0");
  s->zdz0 = glGetAttribLocation(s->program, "zdz0");
}

void fp64_unescaped_create(fp64_unescaped *s) {
  stage_create(s, &program);
}

void fp64_unescaped_start(fp64_unescaped *s, GLuint src) {
  // The attribute locations must be known before the points are bound, so this check comes first.
  if (stage_ready(s)) locate(s);
  stage_bind_points(s->vao, src, POINTS_FP64, s->cne0, s->zdz0, -1);
  log_message(LOG_DEBUG, "VBO unescaped: %d -> ?\n", (int)src);
}

// src stays bound from the start of the pass; dst has to be a different buffer, as one draw may
// not both read and capture into the same one.
void fp64_unescaped_do(fp64_unescaped *s, int *out_count, int in_count, GLuint dst, GLuint query) {
  *out_count = stage_capture(s->program, s->vao, in_count, dst, query, true);
  log_message(LOG_DEBUG, "VBO unescaped: ? -> %d\n", (int)dst);
}
