/*
 * Runs the rebasing steps for views below a set radius, with numbers held as mantissas and a
 * separate exponent. For each pass, fpxx_deep_plan reduces the frame to a reference and a few
 * bounds, fpxx_deep_compute builds the orbit and its skip table from them on the CPU, and
 * fpxx_deep_start packs both into buffer textures and sets the uniforms. The three must run in
 * that order, because each reads what the one before left in the stage.
 */
#include "stages/fpxx_deep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/log.h"
#include "glsl_sources.h"
#include "gpu/formula.h"
#include "gpu/shader.h"
#include "perturb/reference.h"

static const char *const varyings[] = {"cne", "zdz", "err"};

// The order is shared by formats, the textures, the buffers and the list of samplers in
// fpxx_deep_start. Mantissas and exponents go into separate textures: two doubles fill an RGBA32UI
// texel as four words, and the exponent they share is a plain integer.
enum { ORBIT, ORBIT_EXP, TABLE, TABLE_EXP, RADII, TEXTURES };
static const GLenum formats[TEXTURES] = {GL_RGBA32UI, GL_R32I, GL_RGBA32UI, GL_RG32I, GL_RGBA32F};
// Takes units 6 to 10, clear of 3 to 5, which fpxx_bla keeps bound, and of 2, the series path's.
static const int first_unit = 6;

bool fpxx_deep_needed(const mpfr_t radius) { return mpfr_cmp_d(radius, FPXX_DEEP_BELOW) < 0; }

// MPFR's exponent puts the mantissa in [0.5, 1), so a radius of 2^-1100 = 0.5 * 2^-1099 gives
// -1099. The radius must not be zero, which has no exponent.
int fpxx_deep_exponent(const mpfr_t radius) { return (int)mpfr_get_exp(radius); }

// Enlarges the view about the reference by 2^-exponent: the centre's offset and the radius grow
// alike, so every pixel's offset from the reference is the true one times that factor. With the
// exponent of fpxx_deep_exponent the radius lands in [0.5, 1), well inside a double's range.
void fpxx_deep_scaled_view(view *out, const view *v, const mpfr_t ref_re, const mpfr_t ref_im,
                           int exponent) {
  // The two centres agree in most of their leading digits, so the offset lives in the low bits;
  // the wider precision plus 64 bits keeps them.
  mpfr_prec_t prec = std::max(mpfr_get_prec(ref_re), mpfr_get_prec(v->re)) + 64;
  mpfr_t re, im, radius;
  mpfr_inits2(prec, re, im, radius, (mpfr_ptr) nullptr);
  mpfr_sub(re, v->re, ref_re, MPFR_RNDN);
  mpfr_mul_2si(re, re, -exponent, MPFR_RNDN);
  mpfr_add(re, re, ref_re, MPFR_RNDN);
  mpfr_sub(im, v->im, ref_im, MPFR_RNDN);
  mpfr_mul_2si(im, im, -exponent, MPFR_RNDN);
  mpfr_add(im, im, ref_im, MPFR_RNDN);
  mpfr_mul_2si(radius, v->radius, -exponent, MPFR_RNDN);
  view_set(out, re, im, radius);
  mpfr_clears(re, im, radius, (mpfr_ptr) nullptr);
}

// The transform-feedback form's library: the extended-range arithmetic and the formula's
// step in it, the points' inputs and outputs that every fpxx step stage declares alike,
// the shape of the orbit and table, then the numbers in extended range that the rebasing
// body (fpxx_rebase_vert.glsl) runs on.
static const std::string &library() {
  // GLSL needs declarations before use, so the arithmetic comes first, then the formula written in
  // it, then what builds on both. The string is static because the program keeps a bare pointer to
  // its characters.
  static const std::string s = std::string(glsl_floatexp) + shader_formula_in_use()->floatexp +
                               glsl_fpxx_step_io + glsl_bla_shape + glsl_rebase_floatexp;
  return s;
}

static const stage_program program = {"fpxx_deep", glsl_fpxx_rebase_vert, nullptr, nullptr, 3,
                                      varyings,    library().c_str()};

// The compute form takes the library but the points' inputs and outputs as part of its
// body.
static const std::string &compute_body() {
  static const std::string s = std::string(glsl_floatexp) + shader_formula_in_use()->floatexp +
                               glsl_bla_shape + glsl_rebase_floatexp + glsl_fpxx_rebase_vert;
  return s;
}

static const compute_program &compute_form() {
  static const compute_program p = {"fpxx_deep compute", POINTS_FPXX, compute_body().c_str(),
                                    glsl_fp64_ida,       nullptr,     nullptr};
  return p;
}

// The stage's own uniforms in the program the steps run.
static void locate(fpxx_deep *s) {
  GLuint p = s->run;
  s->dc_mantissa = glGetUniformLocation(p, "dc_mantissa");
  s->dc_exponent = glGetUniformLocation(p, "dc_exponent");
  s->c_exponent = glGetUniformLocation(p, "c_exponent");
  s->log2_epsilon = glGetUniformLocation(p, "bla_log2_epsilon");
  s->orbit = glGetUniformLocation(p, "orbit");
  s->orbit_exp = glGetUniformLocation(p, "orbit_exp");
  s->table = glGetUniformLocation(p, "bla_table");
  s->table_exp = glGetUniformLocation(p, "bla_exp");
  s->radii = glGetUniformLocation(p, "bla_radii");
}

void fpxx_deep_create(fpxx_deep *s) {
  fpxx_rebase_create(s, &program, &compute_form(), "deep");
  for (int i = 0; i < TEXTURES; ++i)
    stage_buffer_texture_create(GL_TEXTURE0 + first_unit + i, formats[i], &s->textures[i],
                                &s->buffers[i]);
  s->ref = ref_orbit_deep();
  s->bla = bla_deep_table();
}

void fpxx_deep_destroy(fpxx_deep *s) {
  stage_release(s);
  for (int i = 0; i < TEXTURES; ++i)
    stage_buffer_texture_delete(GL_TEXTURE0 + first_unit + i, &s->textures[i], &s->buffers[i]);
  s->ref = ref_orbit_deep();
  s->bla = bla_deep_table();
}

template <class T>
static void upload(GLuint buffer, const std::vector<T> &data) {
  // The extra 16 bytes are one texel of the widest format used, so the store is never empty even
  // when data is. The buffer texture follows the buffer's new store without being attached again.
  glBindBuffer(GL_TEXTURE_BUFFER, buffer);
  GLsizeiptr bytes = (GLsizeiptr)(data.size() * sizeof(T));
  glBufferData(GL_TEXTURE_BUFFER, bytes + 16, nullptr, GL_STATIC_DRAW);
  glBufferSubData(GL_TEXTURE_BUFFER, 0, bytes, data.data());
  glBindBuffer(GL_TEXTURE_BUFFER, 0);
}

// Appends the mantissas only; the caller must add the exponent to its own list in the same step,
// or the two textures fall out of line.
static void put(std::vector<uint32_t> &words, const floatexp_complex &z) {
  uint32_t w[4];
  double_split(z.re, &w[0], &w[1]);
  double_split(z.im, &w[2], &w[3]);
  words.insert(words.end(), w, w + 4);
}

static void upload_orbit(fpxx_deep *s) {
  std::vector<uint32_t> words;
  std::vector<int32_t> exps;
  for (const floatexp_complex &z : s->ref.z) {
    put(words, z);
    exps.push_back(z.e);
  }
  upload(s->buffers[ORBIT], words);
  upload(s->buffers[ORBIT_EXP], exps);
}

// In the tree's order (bla_tree_layout); a place without an entry holds zeros.
static void upload_table(fpxx_deep *s) {
  const bla_deep_table &t = s->bla;
  std::vector<int> entry_at;
  bla_tree_layout(t.length, t.levels, t.start, &entry_at);
  std::vector<uint32_t> words;
  std::vector<int32_t> exps;
  const bla_deep_entry none = bla_deep_entry();
  // A place without an entry is written too, or every later place would shift. Place 3, for
  // example, has A at texel 6, B at texel 7 and both exponents in texel 3 of the exponent texture.
  for (int at : entry_at) {
    const bla_deep_entry &e = at >= 0 ? t.entries[at] : none;
    put(words, e.a);
    put(words, e.b);
    exps.push_back(e.a.e);
    exps.push_back(e.b.e);
  }
  upload(s->buffers[TABLE], words);
  upload(s->buffers[TABLE_EXP], exps);
}

// log2 R as a float no larger than the exact one: the margin covers the float's
// rounding of log2 R and of the stage's log2 |z| at any exponent.
static float log_radius(floatexp r) {
  double l = floatexp_log2(r);
  // Written as a negation so that a NaN ends here as well.
  if (!(l > -INFINITY)) return -INFINITY;
  // The margin grows with the exponent because a float's spacing does. At l = -100000 it is about
  // 0.096, while rounding to float moves the value by at most 0.004. A radius too small only loses
  // some skips; one too large would allow a skip where the entry is not valid.
  return (float)(l - (std::fabs(l) * 0x1p-20 + 0x1p-10));
}

static float entry_log_radius(const void *table, int entry) {
  return log_radius(((const bla_deep_table *)table)->entries[entry].r);
}

// The list is flat, and the RGBA32F texture reads it four radii to a texel.
static void upload_radii(fpxx_deep *s) {
  std::vector<float> radii;
  const bla_deep_table &t = s->bla;
  bla_radii_layout(t.length, t.levels, t.start, entry_log_radius, &t, &radii);
  upload(s->buffers[RADII], radii);
}

static floatexp of_mpfr_times(const mpfr_t x, double factor) {
  mpfr_t t;
  // The product is formed in MPFR since x may lie below the smallest double and would turn to 0 if
  // converted first. 64 bits are more than the mantissa's 53.
  mpfr_init2(t, 64);
  mpfr_mul_d(t, x, factor, MPFR_RNDN);
  floatexp f = floatexp_from_mpfr(t);
  mpfr_clear(t);
  return f;
}

// The largest |c| of the view: the centre's offset from the reference plus the half
// diagonal.
static floatexp largest_c(const view *v, const mpfr_t ref_re, const mpfr_t ref_im, int w, int h) {
  mpfr_t dx, dy;
  mpfr_inits2(mpfr_get_prec(ref_re), dx, dy, (mpfr_ptr) nullptr);
  mpfr_sub(dx, v->re, ref_re, MPFR_RNDN);
  mpfr_sub(dy, v->im, ref_im, MPFR_RNDN);
  // Rounded up so that the bound does not come out short. By the triangle inequality no pixel lies
  // farther from the reference than this plus the half diagonal, which at 1920 x 1080 is about
  // 2.04 times the radius.
  mpfr_hypot(dx, dx, dy, MPFR_RNDU);
  floatexp c = floatexp_add(floatexp_from_mpfr(dx),
                            of_mpfr_times(v->radius, std::hypot(1.0, (double)w / h)));
  mpfr_clears(dx, dy, (mpfr_ptr) nullptr);
  return c;
}

void fpxx_deep_plan(fpxx_deep *s, double er2, const fpxx_frame *f, const nucleus_fit *fit) {
  const view *v = f->v;
  int h = f->height;
  // Only the pointer is kept, so the reference must stay unchanged until fpxx_deep_compute has
  // read it.
  s->plan_ref = f->ref;
  s->plan_er2 = er2;
  // A return to 0 counts once the orbit comes far closer to 0 than any pixel offset.
  s->plan_zero = of_mpfr_times(v->radius, 2.0 / h * 0x1p-10);
  s->plan_c_max = largest_c(v, f->ref->re, f->ref->im, f->width, h);
  s->plan_period = fit ? (int)fit->period : 0;
  // The slope carries the threshold from an offset in c over to a distance of the orbit from 0.
  // With h = 1000, plan_zero is about 1.95e-6 times the radius. Without a fit both the period and
  // its threshold are 0.
  s->plan_period_zero = fit ? floatexp_mul(fit->slope, s->plan_zero) : floatexp_make(0, 0);
}

// The orbit comes first because the table is built from it, for offsets up to plan_c_max. The
// planned values are read from the stage, and no GL is called here.
void fpxx_deep_compute(fpxx_deep *s) {
  ref_orbit_deep_compute(&s->ref, s->plan_ref->re, s->plan_ref->im, s->plan_er2, s->plan_zero,
                         s->cap.iters, s->plan_period, s->plan_period_zero);
  bla_deep_build(&s->bla, &s->ref, s->plan_c_max);
}

void fpxx_deep_start(fpxx_deep *s, GLuint src, int count, double er2, const fpxx_frame *f) {
  const view *v = f->v;
  int h = f->height;
  upload_orbit(s);
  upload_table(s);
  upload_radii(s);
  // The derivative scale, radius * sqrt(2) / height, kept in extended range because a double could
  // underflow to 0. It is sent below as a mantissa with no imaginary part and an exponent.
  floatexp dc = of_mpfr_times(v->radius, 1.4142135623730951 / h);
  // This must come before locate and the uniforms: it settles which program runs, and both the
  // locations and the values belong to that program.
  fpxx_rebase_choose(s, er2, s->ref.length, s->ref.final, s->bla.levels);
  locate(s);
  glUniform2d(s->dc_mantissa, dc.m, 0.0);
  glUniform1i(s->dc_exponent, dc.e);
  glUniform1i(s->c_exponent, fpxx_deep_exponent(v->radius));
  glUniform1f(s->log2_epsilon, (float)std::log2(BLA_EPSILON));
  // Listed in the order of the enum, so that each sampler gets the unit its own texture was bound
  // to.
  GLint units[TEXTURES] = {s->orbit, s->orbit_exp, s->table, s->table_exp, s->radii};
  for (int i = 0; i < TEXTURES; ++i) glUniform1i(units[i], first_unit + i);
  fpxx_rebase_begin(s, src, count);
}
