/*
 * Filters a step's points through a geometry shader, capturing those still running into another
 * buffer. The start of a pass binds the source once, and each step then supplies its count and
 * destination.
 */
#include "stages/direct_unescaped.h"

#include "base/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

static const char *const varyings[] = {"cne", "zdz"};

// Indexed by point_kind; the captured varyings, cne and zdz, are the same for both kinds.
static const stage_program programs[2] = {
    {"fp32_unescaped", glsl_fp32_pass_vert, glsl_fp32_unescaped_geom, nullptr, 2, varyings,
     nullptr},
    {"fp64_unescaped", glsl_fp64_pass_vert, glsl_fp64_unescaped_geom, nullptr, 2, varyings,
     nullptr}};

// The locations in the program, once it is built.
static void locate(direct_unescaped *s) {
  s->cne0 = glGetAttribLocation(s->program, "cne0");
  s->zdz0 = glGetAttribLocation(s->program, "zdz0");
}

void direct_unescaped_create(direct_unescaped *s, point_kind kind) {
  s->kind = kind;
  stage_create(s, &programs[kind]);
}

void direct_unescaped_start(direct_unescaped *s, GLuint src) {
  if (stage_ready(s)) locate(s);
  stage_bind_points(s->vao, src, s->kind, s->cne0, s->zdz0, -1);
  log_message(LOG_DEBUG, "VBO unescaped: %d -> ?\n", (int)src);
}

// The count comes back separately because the shader can drop points: out_count is what was
// captured, and in_count is how many were drawn.
void direct_unescaped_do(direct_unescaped *s, int *out_count, int in_count, GLuint dst,
                         GLuint query) {
  *out_count = stage_capture(s->program, s->vao, in_count, dst, query, true);
  log_message(LOG_DEBUG, "VBO unescaped: ? -> %d\n", (int)dst);
}
