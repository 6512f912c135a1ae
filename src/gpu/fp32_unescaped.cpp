/*
 * Filters single-precision points with a geometry shader, which may emit fewer points than it
 * receives, and captures the survivors by transform feedback. Starting a pass binds the source
 * buffer; each step then names a destination and gets the captured count back.
 */
#include "gpu/fp32_unescaped.h"

#include "app/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

// Capture follows this order, so it must agree with the point layout that later stages read.
static const char *const varyings[] = {"cne", "zdz"};

static const stage_program program = {"fp32_unescaped", glsl_fp32_pass_vert,
                                      glsl_fp32_unescaped_geom, nullptr, 2, varyings, nullptr};

// The locations in the program, once it is built.
static void locate(fp32_unescaped *s) {
  s->cne0 = glGetAttribLocation(s->program, "cne0");
  s->zdz0 = glGetAttribLocation(s->program, "zdz0");
}

void fp32_unescaped_create(fp32_unescaped *s) {
  stage_create(s, &program);
}

void fp32_unescaped_start(fp32_unescaped *s, GLuint src) {
  if (stage_ready(s)) locate(s);
  stage_bind_points(s->vao, src, POINTS_FP32, s->cne0, s->zdz0, -1);
  log_message(LOG_DEBUG, "VBO unescaped: %d -> ?\n", (int)src);
}

// dst must not be the buffer bound as src, because transform feedback may not write a buffer the
// same draw reads.
void fp32_unescaped_do(fp32_unescaped *s, int *out_count, int in_count, GLuint dst, GLuint query) {
  *out_count = stage_capture(s->program, s->vao, in_count, dst, query, true);
  log_message(LOG_DEBUG, "VBO unescaped: ? -> %d\n", (int)dst);
}
