/*
 * Finds a program's table and orbit uniforms by name and fills them in. Setting acts on the
 * program in use, so u must hold the locations of that same program.
 */
#include "stages/bla_uniforms.h"

void bla_uniforms_locate(GLuint program, bla_uniforms *u) {
  u->orbit_length = glGetUniformLocation(program, "orbit_length");
  u->orbit_final = glGetUniformLocation(program, "orbit_final");
  u->levels = glGetUniformLocation(program, "bla_levels");
  u->detect = glGetUniformLocation(program, "detect");
}

void bla_uniforms_set(const bla_uniforms *u, int orbit_length, bool orbit_final, int levels) {
  glUniform1i(u->orbit_length, orbit_length);
  glUniform1i(u->orbit_final, orbit_final ? 1 : 0);
  glUniform1i(u->levels, levels);
  glUniform1i(u->detect, 0);
}
