#include "gpu/fp64_unescaped.h"

#include "app/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

static const char *const varyings[] = {"cne", "zdz"};

void fp64_unescaped_create(fp64_unescaped *s) {
  s->program = shader_create_tf("fp64_unescaped", glsl_fp64_pass_vert, glsl_fp64_unescaped_geom,
                                nullptr, 2, varyings);
  s->cne0 = glGetAttribLocation(s->program, "cne0");
  s->zdz0 = glGetAttribLocation(s->program, "zdz0");
  glGenVertexArrays(1, &s->vao);
}

void fp64_unescaped_destroy(fp64_unescaped *s) {
  glDeleteProgram(s->program);
  glDeleteVertexArrays(1, &s->vao);
}

void fp64_unescaped_start(fp64_unescaped *s, GLuint src) {
  stage_bind_points(s->vao, src, POINTS_FP64, s->cne0, s->zdz0, -1);
  log_message(LOG_DEBUG, "VBO unescaped: %d -> ?\n", (int)src);
}

void fp64_unescaped_do(fp64_unescaped *s, int *out_count, int in_count, GLuint dst, GLuint query) {
  *out_count = stage_capture(s->program, s->vao, in_count, dst, query, true);
  log_message(LOG_DEBUG, "VBO unescaped: ? -> %d\n", (int)dst);
}
