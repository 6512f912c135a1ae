#include "stages/fpxx_bla.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/log.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"
#include "perturb/reference.h"

static const char *const varyings[] = {"cne", "zdz", "err"};

// The transform-feedback form's library: the points' inputs and outputs, the shape of
// the orbit and table, then the numbers in doubles that the rebasing body
// (fpxx_rebase_vert.glsl) runs on (the compute form takes all but the first as part of
// its body).
static const std::string &library() {
  static const std::string s = std::string(glsl_fpxx_step_io) + glsl_bla_shape + glsl_rebase_double;
  return s;
}

static const std::string &compute_body() {
  static const std::string s =
      std::string(glsl_bla_shape) + glsl_rebase_double + glsl_fpxx_rebase_vert;
  return s;
}

static const compute_program &compute_form() {
  static const compute_program p = {"fpxx_bla compute", POINTS_FPXX, compute_body().c_str(),
                                    glsl_fp64_ida,      nullptr,     nullptr};
  return p;
}

static const stage_program program = {"fpxx_bla", glsl_fpxx_rebase_vert, nullptr, nullptr, 3,
                                      varyings,   library().c_str()};

// The stage's own uniforms in the program the steps run.
static void locate(fpxx_bla *s) {
  GLuint p = s->run;
  s->dc_scale = glGetUniformLocation(p, "dc_scale");
  s->epsilon = glGetUniformLocation(p, "bla_epsilon");
  s->orbit = glGetUniformLocation(p, "orbit");
  s->table = glGetUniformLocation(p, "bla_table");
  s->radii = glGetUniformLocation(p, "bla_radii");
}

void fpxx_bla_create(fpxx_bla *s) {
  fpxx_rebase_create(s, &program, &compute_form(), "bla");
  stage_buffer_texture_create(GL_TEXTURE3, GL_RGBA32UI, &s->orbit_texture, &s->orbit_buffer);
  stage_buffer_texture_create(GL_TEXTURE4, GL_RGBA32UI, &s->table_texture, &s->table_buffer);
  stage_buffer_texture_create(GL_TEXTURE5, GL_RGBA32F, &s->radii_texture, &s->radii_buffer);
  s->ref = ref_orbit();
  s->bla = bla_table();
}

void fpxx_bla_destroy(fpxx_bla *s) {
  stage_release(s);
  stage_buffer_texture_delete(GL_TEXTURE5, &s->radii_texture, &s->radii_buffer);
  stage_buffer_texture_delete(GL_TEXTURE4, &s->table_texture, &s->table_buffer);
  stage_buffer_texture_delete(GL_TEXTURE3, &s->orbit_texture, &s->orbit_buffer);
  s->ref = ref_orbit();
  s->bla = bla_table();
}

static void put(std::vector<uint32_t> &words, size_t texel, double re, double im) {
  double_split(re, &words[4 * texel], &words[4 * texel + 1]);
  double_split(im, &words[4 * texel + 2], &words[4 * texel + 3]);
}

// Texels of two doubles each into the buffer behind a buffer texture.
static void upload(GLuint buffer, const std::vector<uint32_t> &words) {
  glBindBuffer(GL_TEXTURE_BUFFER, buffer);
  glBufferData(GL_TEXTURE_BUFFER, (GLsizeiptr)(words.size() * 4 + 16), nullptr, GL_STATIC_DRAW);
  glBufferSubData(GL_TEXTURE_BUFFER, 0, (GLsizeiptr)(words.size() * 4), words.data());
  glBindBuffer(GL_TEXTURE_BUFFER, 0);
}

static void upload_orbit(fpxx_bla *s) {
  size_t texels = (size_t)s->ref.length + 1;
  std::vector<uint32_t> words(texels * 4);
  for (size_t i = 0; i < texels; ++i) put(words, i, s->ref.z[2 * i], s->ref.z[2 * i + 1]);
  upload(s->orbit_buffer, words);
}

// In the tree's order (bla_tree_layout), A and B of place p at texels 2p and 2p + 1.
static void upload_table(fpxx_bla *s) {
  const bla_table &t = s->bla;
  std::vector<int> entry_at;
  bla_tree_layout(t.length, t.levels, t.start, &entry_at);
  std::vector<uint32_t> words(entry_at.size() * 2 * 4, 0);
  for (size_t p = 0; p < entry_at.size(); ++p) {
    if (entry_at[p] < 0) continue;
    const bla_entry &e = t.entries[entry_at[p]];
    put(words, 2 * p, e.a[0], e.a[1]);
    put(words, 2 * p + 1, e.b[0], e.b[1]);
  }
  upload(s->table_buffer, words);
}

// log2 R as a float no larger than the exact one (a margin of 2^-10 covers the float's
// rounding of values down to -1100); -inf where there is no valid entry.
static float log_radius(double r) {
  if (!(r > 0)) return -INFINITY;
  return (float)(std::log2(r) - 0x1p-10);
}

static float entry_log_radius(const void *table, int entry) {
  return log_radius(((const bla_table *)table)->entries[entry].r);
}

static void upload_radii(fpxx_bla *s) {
  const bla_table &t = s->bla;
  std::vector<float> radii;
  bla_radii_layout(t.length, t.levels, t.start, entry_log_radius, &t, &radii);
  glBindBuffer(GL_TEXTURE_BUFFER, s->radii_buffer);
  glBufferData(GL_TEXTURE_BUFFER, (GLsizeiptr)(radii.size() * sizeof(float)), radii.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_TEXTURE_BUFFER, 0);
}

double fpxx_bla_dc_scale(double radius, int h) { return radius * 1.4142135623730951 / h; }

void fpxx_bla_plan(fpxx_bla *s, double er2, const fpxx_frame *f, const nucleus_fit *fit) {
  int w = f->width, h = f->height;
  double r = mpfr_get_d(f->v->radius, MPFR_RNDN);
  double offset[2];
  fpxx_offset("bla", f->v, f->ref, offset);
  s->plan_ref = f->ref;
  s->plan_er2 = er2;
  // The largest |c| of the view: the centre's offset plus the half diagonal.
  s->plan_c_max = std::hypot(offset[0], offset[1]) + r * std::hypot(1.0, (double)w / h);
  // A return to 0 counts once the orbit comes far closer to 0 than any pixel offset.
  s->plan_zero = 2 * r / h * 0x1p-10;
  // At the period of a nucleus found in doubles the orbit is as good as back at 0 once
  // it lies far closer to it than the pixels next to the reference: slope times the
  // pixel spacing.
  s->plan_period = fit ? (int)fit->period : 0;
  s->plan_period_zero =
      fit ? floatexp_to_double(floatexp_mul(fit->slope, floatexp_make(s->plan_zero, 0))) : 0.0;
}

void fpxx_bla_compute(fpxx_bla *s) {
  ref_orbit_compute(&s->ref, s->plan_ref->re, s->plan_ref->im, s->plan_er2, s->plan_zero,
                    s->cap.iters, s->plan_period, s->plan_period_zero);
  bla_build(&s->bla, &s->ref, s->plan_c_max);
}

void fpxx_bla_start(fpxx_bla *s, GLuint src, int count, double er2, const fpxx_frame *f) {
  int h = f->height;
  double r = mpfr_get_d(f->v->radius, MPFR_RNDN);
  upload_orbit(s);
  upload_table(s);
  upload_radii(s);
  fpxx_rebase_choose(s, er2, s->ref.length, s->ref.final, s->bla.levels);
  locate(s);
  glUniform1d(s->dc_scale, fpxx_bla_dc_scale(r, h));
  glUniform1d(s->epsilon, BLA_EPSILON);
  glUniform1i(s->orbit, 3);
  glUniform1i(s->table, 4);
  glUniform1i(s->radii, 5);
  fpxx_rebase_begin(s, src, count);
}
