/*
 * Advances the running points by one step, with settings that persist between steps: cycle
 * detection, the interior proof and the number of step lengths run in a row. The start of a pass
 * chooses the program, sets the escape bound and puts those settings back to off, off and one. The
 * setters then change single uniforms, and each setting has a field that mirrors its uniform.
 */
#include "stages/direct_step.h"

#include "base/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

static const char *const varyings[] = {"cne", "zdz"};

static const stage_program programs[2] = {
    {"fp32_step", glsl_fp32_step_vert, nullptr, nullptr, 2, varyings, nullptr},
    {"fp64_step", glsl_fp64_step_vert, nullptr, nullptr, 2, varyings, nullptr}};
static const compute_program computes[2] = {
    {"fp32_step compute", POINTS_FP32, glsl_fp32_step_vert, glsl_fp32_ida, nullptr, nullptr},
    {"fp64_step compute", POINTS_FP64, glsl_fp64_step_vert, glsl_fp64_ida, nullptr, nullptr}};

// The locations in the program, once it is built.
static void locate(direct_step *s) {
  s->cne0 = glGetAttribLocation(s->program, "cne0");
  s->zdz0 = glGetAttribLocation(s->program, "zdz0");
}

void direct_step_create(direct_step *s, point_kind kind) {
  s->kind = kind;
  stage_create(s, &programs[kind], &computes[kind]);
}

void direct_step_start(direct_step *s, GLuint src, double er2) {
  // The attributes are asked of the transform-feedback program, while the uniforms below are asked
  // of the program that runs, which may be the compute one.
  if (stage_choose_run(s)) locate(s);
  s->er2 = glGetUniformLocation(s->run, "er2");
  s->detect = glGetUniformLocation(s->run, "detect");
  s->prove = glGetUniformLocation(s->run, "prove");
  s->prove_window = glGetUniformLocation(s->run, "prove_window");
  s->steps = glGetUniformLocation(s->run, "steps");
  glUseProgram(s->run);
  // The uniform's type differs between the kinds: a float for fp32, a double for fp64, and each
  // needs the matching call.
  if (s->kind == POINTS_FP32)
    glUniform1f(s->er2, (float)er2);
  else
    glUniform1d(s->er2, er2);
  glUniform1i(s->detect, 0);
  glUniform1i(s->prove, 0);
  glUniform1i(s->prove_window, 0);
  glUniform1i(s->steps, 1);
  glUseProgram(0);
  // These mirrors must equal the uniforms just set, since stage_set_int is handed them along with
  // each new value.
  s->detecting = 0;
  s->proving = 0;
  s->window = 0;
  s->stepping = 1;
  if (s->run == s->program)  // compute steps read the points buffer themselves
    stage_bind_points(s->vao, src, s->kind, s->cne0, s->zdz0, -1);
  log_message(LOG_DEBUG, "VBO step: %d -> ?\n", (int)src);
}

void direct_step_detect(direct_step *s, int every) {
  stage_set_int(s->run, s->detect, every, &s->detecting);
}

void direct_step_prove(direct_step *s, int every, int window) {
  stage_set_int(s->run, s->prove, every, &s->proving);
  stage_set_int(s->run, s->prove_window, window, &s->window);
}

void direct_step_length(direct_step *s, int steps) {
  stage_set_int(s->run, s->steps, steps, &s->stepping);
}

// Uses s->program rather than s->run: this is the transform-feedback step, from the buffer that
// direct_step_start bound into dst.
void direct_step_do(direct_step *s, int *count, GLuint dst, GLuint query) {
  *count = stage_capture(s->program, s->vao, *count, dst, query, true);
  log_message(LOG_DEBUG, "VBO step: ? -> %d\n", (int)dst);
}
