/*
 * Filters points through a geometry shader under transform feedback, with no fragment shader, and
 * reports how many it wrote. The source is bound once per pass, so each later call reads that same
 * buffer, and dst must be a different one.
 */
#include "stages/fpxx_unescaped.h"

#include "base/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

static const char *const varyings[] = {"cne", "zdz", "err"};

static const stage_program program = {
    "fpxx_unescaped", glsl_fpxx_pass_vert, glsl_fpxx_unescaped_geom, nullptr, 3, varyings, nullptr};

// The locations in the program, once it is built.
static void locate(fpxx_unescaped *s) {
  s->cne0 = glGetAttribLocation(s->program, "cne0");
  s->zdz0 = glGetAttribLocation(s->program, "zdz0");
  s->err0 = glGetAttribLocation(s->program, "err0");
}

void fpxx_unescaped_create(fpxx_unescaped *s) { stage_create(s, &program); }

void fpxx_unescaped_start(fpxx_unescaped *s, GLuint src) {
  if (stage_ready(s)) locate(s);
  stage_bind_points(s->vao, src, POINTS_FPXX, s->cne0, s->zdz0, s->err0);
  log_message(LOG_DEBUG, "VBO unescaped: %d -> ?\n", (int)src);
}

// The result goes to out_count apart from in_count, so the caller keeps the number of points it
// passed in.
void fpxx_unescaped_do(fpxx_unescaped *s, int *out_count, int in_count, GLuint dst, GLuint query) {
  *out_count = stage_capture(s->program, s->vao, in_count, dst, query, true);
  log_message(LOG_DEBUG, "unescaped active_count: %d -> %d\n", in_count, *out_count);
  log_message(LOG_DEBUG, "VBO unescaped: ? -> %d\n", (int)dst);
}
