/*
 * Moves perturbed points along a reference orbit that the CPU computes one batch at a time.
 * fpxx_step_start restarts the orbit and sets the uniforms for a pass; each step then fills
 * staging, uploads it to the texture on unit 2 and runs the points against it. fpxx_step_do does
 * both halves, while a compute step calls fpxx_step_advance and dispatches elsewhere.
 */
#include "stages/fpxx_step.h"

#include "base/log.h"
#include "base/process.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"

static const char *const varyings[] = {"cne", "zdz", "err"};

// Both the allocation and every upload take their height from here, so de_enabled must not turn on
// after fpxx_step_create: a two-row upload does not fit a one-row texture.
static int orbit_rows() { return de_enabled ? 2 : 1; }

static const stage_program program = {"fpxx_step", glsl_fpxx_step_vert, nullptr, nullptr, 3,
                                      varyings,    glsl_fpxx_step_io};
static const compute_program compute = {"fpxx_step compute", POINTS_FPXX, glsl_fpxx_step_vert,
                                        glsl_fp64_ida,       nullptr,     nullptr};

// The attribute locations in the transform-feedback program, once it is built.
static void locate_points(fpxx_step *s) {
  s->cne0 = glGetAttribLocation(s->program, "cne0");
  s->zdz0 = glGetAttribLocation(s->program, "zdz0");
  s->err0 = glGetAttribLocation(s->program, "err0");
}

void fpxx_step_create(fpxx_step *s) {
  stage_create(s, &program, &compute);
  glActiveTexture(GL_TEXTURE2);
  glGenTextures(1, &s->texture);
  glBindTexture(GL_TEXTURE_2D, s->texture);
  // Integer textures cannot be filtered, and the default minifying filter expects mipmaps; without
  // nearest filtering the texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32UI, REFERENCE_ITERS, orbit_rows(), 0, GL_RGBA_INTEGER,
               GL_UNSIGNED_INT, nullptr);
  glActiveTexture(GL_TEXTURE0);
  reference_create(&s->ref);
}

void fpxx_step_destroy(fpxx_step *s) {
  stage_release(s);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &s->texture);
  glActiveTexture(GL_TEXTURE0);
  reference_destroy(&s->ref);
}

void fpxx_step_start(fpxx_step *s, GLuint src, double er2, const complex_mp *ref,
                     const complex_mp *z, const complex_mp *dz) {
  reference_start(&s->ref, ref->re, ref->im, z, dz);
  if (stage_choose_run(s)) locate_points(s);
  s->er2 = glGetUniformLocation(s->run, "er2");
  s->detect = glGetUniformLocation(s->run, "detect");
  s->zdz0s = glGetUniformLocation(s->run, "zdz0s");
  glUseProgram(s->run);
  glUniform1d(s->er2, er2);
  // A sampler uniform takes the unit's number, so 2 matches the GL_TEXTURE2 that the texture is
  // bound to.
  glUniform1i(s->zdz0s, 2);
  glUniform1i(s->detect, 0);
  glUseProgram(0);
  s->detecting = 0;
  if (s->run == s->program)  // compute steps read the points buffer themselves
    stage_bind_points(s->vao, src, POINTS_FPXX, s->cne0, s->zdz0, s->err0);
  log_message(LOG_DEBUG, "VBO step: %d -> ?\n", (int)src);
}

void fpxx_step_detect(fpxx_step *s, int every) {
  stage_set_int(s->run, s->detect, every, &s->detecting);
}

void fpxx_step_advance(fpxx_step *s) {
  reference_advance(&s->ref, de_enabled, s->staging);
  glActiveTexture(GL_TEXTURE2);
  // This writes to whatever unit 2 has bound, so nothing else may bind a 2D texture there while
  // the stage lives.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, REFERENCE_ITERS, orbit_rows(), GL_RGBA_INTEGER,
                  GL_UNSIGNED_INT, s->staging);
  glActiveTexture(GL_TEXTURE0);
}

void fpxx_step_do(fpxx_step *s, int *count, GLuint dst, GLuint query) {
  fpxx_step_advance(s);
  int before = *count;
  *count = stage_capture(s->program, s->vao, before, dst, query, true);
  log_message(LOG_DEBUG, "step active_count: %d -> %d\n", before, *count);
  log_message(LOG_DEBUG, "VBO step: ? -> %d\n", (int)dst);
}
