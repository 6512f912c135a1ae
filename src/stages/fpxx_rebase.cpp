/*
 * Carries a rebasing pass from the choice of program to its draws. fpxx_rebase_choose leaves the
 * program in use so that the stage on top can set its own uniforms, and fpxx_rebase_begin then
 * releases it, binds the points and resets the pass's counters. Each fpxx_rebase_do replaces the
 * caller's count with the number of points captured.
 */
#include "stages/fpxx_rebase.h"

#include "base/log.h"
#include "gpu/shader.h"
#include "perturb/bla.h"

void fpxx_rebase_create(fpxx_rebase *s, const stage_program *program,
                        const compute_program *compute, const char *label) {
  stage_create(s, program, compute);
  s->label = label;
  GLint texels = 0;
  glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &texels);
  orbit_cap_init(&s->cap, bla_orbit_limit(texels));
  s->rounds = 0;
  s->pixels = 0;
}

// The attribute locations in the transform-feedback program, once it is built.
static void locate_points(fpxx_rebase *s) {
  s->cne0 = glGetAttribLocation(s->program, "cne0");
  s->zdz0 = glGetAttribLocation(s->program, "zdz0");
  s->err0 = glGetAttribLocation(s->program, "err0");
}

void fpxx_rebase_choose(fpxx_rebase *s, double er2, int orbit_length, bool orbit_final,
                        int levels) {
  log_message(LOG_INFO, "bla orbit: %d iterations (%s), %d levels\n", orbit_length,
              orbit_final ? "complete" : "cut short", levels);
  s->complete = orbit_final;
  s->length = orbit_length;
  if (stage_choose_run(s)) locate_points(s);
  s->er2 = glGetUniformLocation(s->run, "er2");
  bla_uniforms_locate(s->run, &s->shape);
  glUseProgram(s->run);
  glUniform1d(s->er2, er2);
  bla_uniforms_set(&s->shape, orbit_length, orbit_final, levels);
}

void fpxx_rebase_begin(fpxx_rebase *s, GLuint src, int count) {
  // Ends the use begun in fpxx_rebase_choose, so uniforms set through the current program must
  // come before this call.
  glUseProgram(0);
  s->detecting = 0;
  if (s->run == s->program)  // compute steps read the points buffer themselves
    stage_bind_points(s->vao, src, POINTS_FPXX, s->cne0, s->zdz0, s->err0);
  s->rounds = 0;
  s->pixels = count;
  log_message(LOG_DEBUG, "VBO %s: %d -> ?\n", s->label, (int)src);
}

void fpxx_rebase_detect(fpxx_rebase *s, int every) {
  stage_set_int(s->run, s->shape.detect, every, &s->detecting);
}

void fpxx_rebase_count(fpxx_rebase *s, int count) {
  // The product is taken in double, since points times rounds, summed over a pass, could overflow
  // an int.
  s->rounds += (double)count * REBASE_STEP_ROUNDS;
}

void fpxx_rebase_do(fpxx_rebase *s, int *count, GLuint dst, GLuint query) {
  int before = *count;
  // Counted from the points going in, before the capture overwrites *count.
  fpxx_rebase_count(s, before);
  *count = stage_capture(s->program, s->vao, before, dst, query, true);
  log_message(LOG_DEBUG, "%s active_count: %d -> %d\n", s->label, before, *count);
}
