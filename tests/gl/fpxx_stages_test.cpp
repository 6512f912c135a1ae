// The perturbation stages on the real GL, driven directly on a handful of points: the
// reference orbit texture (doubles through GL_RGBA32UI, bit for bit), fpxx_init's pixel
// selection and texel reset, fpxx_step's escape, running and glitch counting on orbits
// whose doubles are exact, the record layout without DE, fpxx_approx with the series
// switched off, and the results fpxx_escaped draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/process.h"
#include "gpu/gl_limits.h"
#include "gpu/shader.h"
#include "gpu/stage.h"
#include "stages/fp32_fillc.h"
#include "stages/fpxx_approx.h"
#include "stages/fpxx_escaped.h"
#include "stages/fpxx_init.h"
#include "stages/fpxx_step.h"
#include "stages/fpxx_unescaped.h"
#include "support/capture.h"
#include "support/gl_retry.h"
#include "support/mp.h"
#include "view/view.h"

namespace {

const double er2 = 524288.0 * std::log(2.0);

// One point record as the stages see it; packed by hand with the byte layout of the
// method (cne at 0, zdz at 32, err at 64 with DE and 48 without).
struct point {
  double c[2], n, e, z[2], dz[2], err;
};

int record_bytes() { return de_enabled ? 72 : 56; }

std::vector<double> pack(const std::vector<point> &points) {
  int doubles = record_bytes() / 8;
  std::vector<double> out(points.size() * doubles);
  for (size_t i = 0; i < points.size(); ++i) {
    const point &p = points[i];
    double *r = &out[i * doubles];
    double all[9] = {p.c[0], p.c[1], p.n, p.e, p.z[0], p.z[1], p.dz[0], p.dz[1], p.err};
    memcpy(r, all, 6 * sizeof(double));
    if (de_enabled) {
      r[6] = p.dz[0];
      r[7] = p.dz[1];
    }
    r[doubles - 1] = p.err;
  }
  return out;
}

std::vector<point> unpack(const std::vector<double> &data) {
  int doubles = record_bytes() / 8;
  std::vector<point> out(data.size() / doubles);
  for (size_t i = 0; i < out.size(); ++i) {
    const double *r = &data[i * doubles];
    point &p = out[i];
    p = {{r[0], r[1]}, r[2], r[3], {r[4], r[5]}, {0, 0}, r[doubles - 1]};
    if (de_enabled) {
      p.dz[0] = r[6];
      p.dz[1] = r[7];
    }
  }
  return out;
}

template <class T>
std::vector<T> read_buffer(GLuint buffer, size_t count) {
  std::vector<T> v(count);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)(count * sizeof(T)), v.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return v;
}

void write_points(GLuint buffer, const std::vector<point> &points) {
  std::vector<double> data = pack(points);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)(data.size() * 8), data.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

std::vector<point> read_points(GLuint buffer, int count) {
  return unpack(read_buffer<double>(buffer, (size_t)count * record_bytes() / 8));
}

uint64_t bits(double d) {
  uint64_t b;
  memcpy(&b, &d, sizeof b);
  return b;
}

// A context, the render's two point buffers and its query.
struct gl_fixture {
  gl_context ctx;
  GLuint buffers[2] = {0, 0};
  GLuint query = 0;

  bool open(bool de) {
    if (!gl_context_open_retrying(&ctx, 64, 64, de)) return false;
    if (!fp64_supported) return false;
    glGenBuffers(2, buffers);
    for (GLuint b : buffers) {
      glBindBuffer(GL_ARRAY_BUFFER, b);
      glBufferData(GL_ARRAY_BUFFER, 64 * 72, nullptr, GL_DYNAMIC_COPY);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGenQueries(1, &query);
    return true;
  }

  ~gl_fixture() {
    if (!ctx.current()) return;
    glDeleteBuffers(2, buffers);
    glDeleteQueries(1, &query);
  }
};

// Starts the step stage on buffers[0] against reference c with Z = z and DZ = dz at the
// first texel, and runs one step of the given points into buffers[1].
std::vector<point> run_step(gl_fixture *f, fpxx_step *s, const double c[2], const double z[2],
                            const double dz[2], const std::vector<point> &points, int steps = 1) {
  mp_complex ref(c[0], c[1]), z0(z[0], z[1]), dz0(dz[0], dz[1]);
  write_points(f->buffers[0], points);
  fpxx_step_start(s, f->buffers[0], er2, &ref, &z0, &dz0);
  int count = (int)points.size();
  for (int i = 0; i < steps; ++i) {
    if (i > 0) {
      // The step's output becomes its input again, as the unescaped stage would leave it.
      glBindBuffer(GL_COPY_READ_BUFFER, f->buffers[1]);
      glBindBuffer(GL_COPY_WRITE_BUFFER, f->buffers[0]);
      glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0,
                          (GLsizeiptr)count * record_bytes());
      glBindBuffer(GL_COPY_READ_BUFFER, 0);
      glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    int before = count;
    fpxx_step_do(s, &count, f->buffers[1], f->query);
    EXPECT_EQ(count, before) << "the step writes every point it draws";
  }
  return read_points(f->buffers[1], count);
}

// Reads the orbit texture on unit 2 back through a shader that rebuilds each texel's
// doubles with packDouble2x32, capturing the raw words alongside.
struct texel_read {
  double value[2];
  uint32_t raw[4];
};

const char texel_reader[] =
    "uniform usampler2D orbit;\n"
    "flat out dvec2 value;\n"
    "flat out uvec4 raw;\n"
    "void main() {\n"
    "  uvec4 t = texelFetch(orbit, ivec2(gl_VertexID % FPXX_STEP_ITERS,\n"
    "                                    gl_VertexID / FPXX_STEP_ITERS), 0);\n"
    "  raw = t;\n"
    "  value = dvec2(packDouble2x32(t.xy), packDouble2x32(t.zw));\n"
    "}\n";

std::vector<texel_read> read_orbit_texture(gl_fixture *f, int rows) {
  static const char *const varyings[] = {"value", "raw"};
  GLuint program =
      shader_create_tf("texel_reader", nullptr, texel_reader, nullptr, nullptr, 2, varyings);
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "orbit"), 2);
  GLuint vao;
  glGenVertexArrays(1, &vao);
  int texels = REFERENCE_ITERS * rows;
  GLuint out;
  glGenBuffers(1, &out);
  glBindBuffer(GL_ARRAY_BUFFER, out);
  glBufferData(GL_ARRAY_BUFFER, texels * (GLsizeiptr)sizeof(texel_read), nullptr, GL_DYNAMIC_COPY);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  int written = stage_capture(program, vao, texels, out, f->query, true);
  EXPECT_EQ(written, texels);
  std::vector<texel_read> t = read_buffer<texel_read>(out, (size_t)texels);
  glDeleteBuffers(1, &out);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
  return t;
}

class fpxx_stages : public ::testing::Test {
 protected:
  gl_fixture f;
  void open(bool de) {
    if (!f.open(de)) GTEST_SKIP() << "no OpenGL 4.1 context";
  }
};

TEST_F(fpxx_stages, orbit_texture_carries_doubles_bit_exactly) {
  open(true);
  fpxx_step s;
  fpxx_step_create(&s);
  GLint active = 0, bound = 0, width = 0, height = 0, format = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE0) << "create switches back to unit 0";
  glActiveTexture(GL_TEXTURE2);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(bound, (GLint)s.texture);
  EXPECT_EQ(width, 256);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(format, GL_RGBA32UI);

  // Texel 0 of each row holds the reference state as handed over (z, dz), the other
  // texels its iterates. c = 0 and |z| <= 1 keep the orbits finite.
  const double awkward[][4] = {
      {1.0, -0.0, -0.1, 1e-300},
      {4.9406564584124654e-324, -2.2250738585072014e-308, 2.225073858507201e-308, -1e-300},
      {-0.1, 1.0 / 3.0, DBL_MAX, -DBL_MAX},
  };
  const double c[2] = {0, 0};
  for (const auto &a : awkward) {
    int count = 0;
    mp_complex ref(c[0], c[1]), z(a[0], a[1]), dz(a[2], a[3]);
    fpxx_step_start(&s, f.buffers[0], er2, &ref, &z, &dz);
    fpxx_step_do(&s, &count, f.buffers[1], f.query);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0) << "the step switches back to unit 0";
    std::vector<texel_read> t = read_orbit_texture(&f, 2);
    ASSERT_EQ(t.size(), 512u);
    for (int row = 0; row < 2; ++row) {
      EXPECT_EQ(bits(t[row * 256].value[0]), bits(a[2 * row])) << a[2 * row];
      EXPECT_EQ(bits(t[row * 256].value[1]), bits(a[2 * row + 1])) << a[2 * row + 1];
    }
    for (int i = 0; i < 512; ++i) {
      const uint32_t *want = &s.staging[4 * i];
      EXPECT_EQ(memcmp(t[i].raw, want, 16), 0) << "texel " << i;
      uint64_t re = ((uint64_t)want[1] << 32) | want[0];
      uint64_t im = ((uint64_t)want[3] << 32) | want[2];
      EXPECT_EQ(bits(t[i].value[0]), re) << "texel " << i;
      EXPECT_EQ(bits(t[i].value[1]), im) << "texel " << i;
    }
    if (a[0] == 1.0) {
      EXPECT_EQ(t[0].raw[0], 0x00000000u);
      EXPECT_EQ(t[0].raw[1], 0x3FF00000u);
    }
  }

  // Through the step itself: a point with epsilon = eta = 0 escapes at texel 0 (|Z|^2
  // overflows) and leaves with z = Z, dz = DZ exactly as stored.
  const double z[2] = {1e300, -0.1}, dz[2] = {1e-300, -0.3};
  std::vector<point> out =
      run_step(&f, &s, c, z, dz, {point{{1e-30, 2e-30}, 7, 0, {0, 0}, {0, 0}, 0}});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].n, 7);
  EXPECT_FALSE(out[0].e <= 0);
  EXPECT_EQ(bits(out[0].z[0]), bits(z[0]));
  EXPECT_EQ(bits(out[0].z[1]), bits(z[1]));
  EXPECT_EQ(bits(out[0].dz[0]), bits(dz[0]));
  EXPECT_EQ(bits(out[0].dz[1]), bits(dz[1]));
  fpxx_step_destroy(&s);
}

// One step of two points against the reference c = -2 from Z_1 = -2 (Z = -2, 2, 2, ...,
// DZ = 1, -3, -11, -43, ...), with the error counts they carry in.
//  - escaping: c = -2.5 (delta = -0.5) from iterate 1 with epsilon = delta, eta = 0. Its
//    iterates -2.5, 3.75, 11.5625, 131.19..., 17208.5... are dyadic fractions short
//    enough to be exact in doubles; the fifth is the first outside, met at texel 4.
//  - at_zero: c = 0 (delta = 2) from iterate n0 with z = Z + epsilon = 0 at every iterate,
//    far below 0.001 |Z| = 0.002 each time: 256 glitching iterations in the step.
// Checks what both layouts share and returns the two records.
std::vector<point> step_against_minus_2(gl_fixture *f, fpxx_step *s, double err_escaping, double n0,
                                        double err_zero) {
  const double c[2] = {-2, 0}, z1[2] = {-2, 0}, dz1[2] = {1, 0};
  point escaping = {{-0.5, 0}, 1, 0, {-0.5, 0}, {0, 0}, err_escaping};
  point at_zero = {{2, 0}, n0, 0, {2, 0}, {0, 0}, err_zero};
  std::vector<point> out = run_step(f, s, c, z1, dz1, {escaping, at_zero});
  if (out.size() != 2) {
    ADD_FAILURE() << out.size() << " records";
    return out;
  }
  double z = -2.5;
  for (int k = 1; k < 5; ++k) z = z * z - 2.5;
  EXPECT_EQ(out[0].n, 1 + 4) << "n grows by the texel index of the escape";
  EXPECT_GT(out[0].e, 0);
  EXPECT_DOUBLE_EQ(out[0].e, z * z - er2);
  EXPECT_EQ(out[0].z[0], z) << "full z = Z + epsilon";
  EXPECT_EQ(out[0].z[1], 0);
  EXPECT_EQ(out[0].c[0], -0.5);
  EXPECT_EQ(out[0].err, err_escaping) << "no glitch on the way out";
  EXPECT_EQ(out[1].n, n0 + 256);
  EXPECT_EQ(out[1].e, -er2);
  EXPECT_EQ(out[1].z[0], -2) << "epsilon = -Z = -2 from the second iterate on";
  EXPECT_EQ(out[1].err, err_zero + 256);
  return out;
}

TEST_F(fpxx_stages, step_escapes_runs_and_counts_glitches) {
  open(true);
  fpxx_step s;
  fpxx_step_create(&s);
  fpxx_unescaped u;
  fpxx_unescaped_create(&u);

  std::vector<point> out = step_against_minus_2(&f, &s, 2, 40, 1);
  ASSERT_EQ(out.size(), 2u);
  // The escaping point's derivative, dz_{k+1} = 2 z_k dz_k + 1 from dz_1 = 1: full dz =
  // DZ + eta at the fifth iterate.
  double z = -2.5, dz = 1;
  for (int k = 1; k < 5; ++k) {
    dz = 2 * z * dz + 1;
    z = z * z - 2.5;
  }
  EXPECT_EQ(out[0].dz[0], dz) << "full dz = DZ + eta";
  EXPECT_EQ(out[0].dz[1], 0);

  // fpxx_unescaped keeps the running point, unchanged, and drops the escaped one.
  fpxx_unescaped_start(&u, f.buffers[1]);
  int running = 0;
  fpxx_unescaped_do(&u, &running, 2, f.buffers[0], f.query);
  ASSERT_EQ(running, 1);
  std::vector<point> kept = read_points(f.buffers[0], 1);
  EXPECT_EQ(memcmp(&kept[0], &out[1], sizeof(point)), 0);

  // Glitches counted on the way out: reference c = 0 from Z = 16 (Z = 2^4, 2^8, 2^16,
  // 2^32, 2^64) and a point c = 0 from z = 2 (z = 2, 4, 16, 256, 65536). |z| < 0.001 |Z|
  // from the third iterate on, and the fifth escapes: three glitches, the last on the
  // escaping iteration. All values are powers of two, so epsilon = z - Z is exact.
  const double c0[2] = {0, 0}, z16[2] = {16, 0}, one[2] = {1, 0};
  point three = {{0, 0}, 1, 0, {2 - 16, 0}, {0, 0}, 5};
  // A point that never glitches: the reference orbit itself (epsilon = 0).
  point on_reference = {{0, 0}, 1, 0, {0, 0}, {0, 0}, 0};
  out = run_step(&f, &s, c0, z16, one, {three, on_reference});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].n, 5);
  EXPECT_GT(out[0].e, 0);
  EXPECT_EQ(out[0].z[0], 65536);
  EXPECT_EQ(out[0].err, 5 + 3);
  EXPECT_EQ(out[1].n, 3) << "the reference orbit escapes at its third iterate";
  EXPECT_EQ(out[1].z[0], 65536);
  EXPECT_EQ(out[1].err, 0);

  // The threshold itself: against Z_1 = 2^30 (c = 0), points whose z = Z + epsilon is
  // 0.00099 or 0.00101 times Z escape at once, and only the first glitches.
  const double z30[2] = {std::ldexp(1.0, 30), 0};
  std::vector<point> edge;
  for (double ratio : {0.00099, 0.00101})
    edge.push_back(point{{0, 0}, 1, 0, {(ratio - 1) * z30[0], 0}, {0, 0}, 0});
  out = run_step(&f, &s, c0, z30, one, edge);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].n, 1);
  EXPECT_GT(out[0].e, 0);
  EXPECT_EQ(out[0].err, 1);
  EXPECT_EQ(out[1].n, 1);
  EXPECT_GT(out[1].e, 0);
  EXPECT_EQ(out[1].err, 0);

  stage_release(&u);
  fpxx_step_destroy(&s);
}

TEST_F(fpxx_stages, step_continues_the_reference_across_steps) {
  open(true);
  fpxx_step s;
  fpxx_step_create(&s);
  // Reference c = -2 from Z = -2; a point with delta = 0 and epsilon = 0 runs on the
  // reference orbit, which stays bounded, for two steps.
  const double c[2] = {-2, 0}, z1[2] = {-2, 0}, dz1[2] = {1, 0};
  std::vector<point> out =
      run_step(&f, &s, c, z1, dz1, {point{{0, 0}, 1, 0, {0, 0}, {0, 0}, 0}}, 2);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].n, 1 + 512);
  EXPECT_LE(out[0].e, 0);
  EXPECT_EQ(out[0].err, 0);
  // The second upload starts at iterate 257 of the reference (Z = 2), where the first
  // began with Z_1 = -2.
  std::vector<texel_read> t = read_orbit_texture(&f, 1);
  EXPECT_EQ(t[0].value[0], 2);
  fpxx_step_destroy(&s);
}

TEST_F(fpxx_stages, without_de_the_record_has_56_bytes_and_the_orbit_one_row) {
  open(false);
  point_layout l = point_layout_of(POINTS_FPXX);
  EXPECT_EQ(l.stride, 56);
  EXPECT_EQ(l.zdz_offset, 32);
  EXPECT_EQ(l.zdz_size, 2);
  EXPECT_EQ(l.err_offset, 48);
  fpxx_step s;
  fpxx_step_create(&s);
  glActiveTexture(GL_TEXTURE2);
  GLint width = 0, height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(width, 256);
  EXPECT_EQ(height, 1);

  // err is read from and written to offset 48.
  step_against_minus_2(&f, &s, 3, 9, 0);
  std::vector<texel_read> t = read_orbit_texture(&f, 1);
  ASSERT_EQ(t.size(), 256u);
  EXPECT_EQ(t[0].value[0], -2);
  EXPECT_EQ(t[255].value[0], 2);
  fpxx_step_destroy(&s);
}

// fpxx_init on an 8 x 4 image whose ida texels hold every kind of previous result.
struct init_case {
  const char *what;
  float texel[4];  // iters, de, angle, error
  bool kept_later;
};

const float nan_f = NAN;
const init_case init_cases[] = {
    {"escaped, glitched", {12.5f, 0.5f, 1.0f, 3.0f}, true},
    {"escaped, clean", {7.25f, 1.5f, 0.3f, 0.0f}, false},
    {"unescaped, glitched", {-4.0f, 0.0f, 0.0f, 2.0f}, false},
    {"unescaped", {-1.0f, 0.0f, 0.0f, 0.0f}, false},
    {"escaped, NaN error", {9.0f, 2.0f, -1.0f, nan_f}, true},
    {"NaN iters, glitched", {nan_f, 0.0f, 0.0f, 1.0f}, false},
    {"escaped, negative error", {300.75f, 0.1f, 0.2f, -2.0f}, true},
};
const int init_kinds = sizeof init_cases / sizeof init_cases[0];

bool same_float(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Whether records (w x h, row after row) are the picture's part of the size-wide texels.
bool same_records(const std::vector<float> &records, const std::vector<float> &texels, int w, int h,
                  int size) {
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < 4 * w; ++i)
      if (!same_float(records[4 * y * w + i], texels[4 * y * size + i])) return false;
  return true;
}

struct init_fixture {
  fp32_fillc fillc;
  fpxx_init init;
  GLuint framebuffer, ida, fillc_texture;
  static const int w = 8, h = 4, size = 8;

  void create() {
    fp32_fillc_create(&fillc);
    fpxx_init_create(&init);
    glGenFramebuffers(1, &framebuffer);
    GLuint t[2];
    glGenTextures(2, t);
    ida = t[0];
    fillc_texture = t[1];
    for (GLuint x : t) {
      glBindTexture(GL_TEXTURE_2D, x);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, size, size, 0, GL_RGBA, GL_FLOAT, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  void destroy() {
    fp32_fillc_destroy(&fillc);
    fpxx_init_destroy(&init);
    glDeleteFramebuffers(1, &framebuffer);
    GLuint t[2] = {ida, fillc_texture};
    glDeleteTextures(2, t);
  }

  // The case of the pixel in column x, texture row y.
  static const init_case &kind(int x, int y) { return init_cases[(x + y * w) % init_kinds]; }

  std::vector<float> texels(GLuint texture) {
    std::vector<float> t(size * size * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, t.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
  }

  // Fills the ida texture with the cases, runs the fill (as on a later pass, so that the
  // texture is kept) and then fpxx_init with the given pass number.
  int run(gl_fixture *f, int pass, const mpfr_t center_re, const mpfr_t center_im,
          const mpfr_t radius, const mpfr_t ref_re, const mpfr_t ref_im) {
    std::vector<float> t(size * size * 4, 0.0f);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) memcpy(&t[4 * (y * size + x)], kind(x, y).texel, 16);
    glBindTexture(GL_TEXTURE_2D, ida);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size, size, GL_RGBA, GL_FLOAT, t.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const picture_size picture = {w, h, size, size};
    // As the render runs it: the records read back only for transform feedback.
    fp32_fillc_do(&fillc, compute_pipeline ? 0 : f->buffers[0], framebuffer, ida, fillc_texture,
                  &picture);
    int count = -1;
    mp_view v(center_re, center_im, radius);
    mp_complex ref(ref_re, ref_im);
    const fpxx_frame frame = {v.get(), &ref, w, h};
    fpxx_init_do(&init, &count, f->buffers, fillc_texture, f->query, pass, &frame, ida);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return count;
  }
};

// Through both pipelines: the compute form (reading the fill's texture, keeping the points
// in B0) keeps the pixels of pass 0 in their order and those of later passes in some order.
TEST_F(fpxx_stages, init_keeps_all_pixels_on_pass_0_and_the_glitched_escaped_later) {
  open(true);
  const int w = init_fixture::w, h = init_fixture::h, size = init_fixture::size;
  // delta = radius (x, y) + (centre - reference) = 0.5 (x, y) + (0.125, -0.0625): exact.
  mp center_re(0.3), center_im(-0.2), radius(0.5), ref_re, ref_im;
  mpfr_sub_d(ref_re.v, center_re.v, 0.125, MPFR_RNDN);
  mpfr_add_d(ref_im.v, center_im.v, 0.0625, MPFR_RNDN);

  for (bool compute : {false, true}) {
    if (compute && !gl_has_compute()) continue;
    compute_pipeline = compute;
    init_fixture g;
    g.create();
    for (int pass : {0, 1, 4}) {
      SCOPED_TRACE(testing::Message() << (compute ? "compute" : "feedback") << " pass " << pass);
      int count = g.run(&f, pass, center_re.v, center_im.v, radius.v, ref_re.v, ref_im.v);
      // The fill's records (its texture, row 0 first, as read back) give each pixel's view
      // coordinates, from which the kept points' offsets follow.
      std::vector<float> coords = g.texels(g.fillc_texture);
      if (!compute)
        EXPECT_TRUE(same_records(read_buffer<float>(f.buffers[0], w * h * 4), coords, w, h, size))
            << "transform feedback reads the records read back";
      std::vector<int> expected;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const float *c = &coords[4 * (y * size + x)];
          const float *was = g.kind(x, y).texel;
          EXPECT_TRUE(same_float(c[2], was[0]) && same_float(c[3], was[3]))
              << "the fill carries the previous iters and error";
          if (pass == 0 || g.kind(x, y).kept_later) expected.push_back(y * size + x);
        }
      }
      ASSERT_EQ(count, (int)expected.size());
      if (pass == 0) {
        EXPECT_EQ(count, w * h);
      }
      std::vector<point> out = read_points(f.buffers[compute ? 0 : 1], count);
      if (pass > 0 && compute) {
        // Back into pixel order: the points of each pixel are told apart by their offsets.
        auto before = [](const point &a, const point &b) {
          return a.c[1] != b.c[1] ? a.c[1] < b.c[1] : a.c[0] < b.c[0];
        };
        std::sort(out.begin(), out.end(), before);
      }
      for (int i = 0; i < count; ++i) {
        const float *c = &coords[4 * expected[i]];
        double dx = 0.5 * (double)c[0] + 0.125, dy = 0.5 * (double)c[1] - 0.0625;
        EXPECT_EQ(out[i].c[0], dx) << "point " << i;
        EXPECT_EQ(out[i].c[1], dy) << "point " << i;
        EXPECT_EQ(out[i].n, 0);
        EXPECT_EQ(out[i].e, 0);
        EXPECT_EQ(out[i].z[0], dx);
        EXPECT_EQ(out[i].z[1], dy);
        EXPECT_EQ(out[i].dz[0], 0);
        EXPECT_EQ(out[i].dz[1], 0);
        EXPECT_EQ(out[i].err, 0);
      }
      // Kept pixels read (-|previous iters|, 0, 0, 0); the others keep their texel.
      std::vector<float> t = g.texels(g.ida);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const init_case &k = g.kind(x, y);
          const float *got = &t[4 * (y * size + x)];
          bool kept = pass == 0 || k.kept_later;
          float want[4] = {-std::fabs(k.texel[0]), 0, 0, 0};
          const float *expect = kept ? want : k.texel;
          for (int ch = 0; ch < 4; ++ch)
            EXPECT_TRUE(same_float(got[ch], expect[ch]))
                << k.what << " at (" << x << ", " << y << ") channel " << ch << ": " << got[ch];
        }
      }
    }
    g.destroy();
  }
  compute_pipeline = false;
}

TEST_F(fpxx_stages, approx_off_starts_every_pixel_at_its_offset) {
  open(true);
  fpxx_approx a;
  fpxx_approx_create(&a);
  // buffers[1] as fpxx_init leaves it: the offsets, with stale values elsewhere.
  std::vector<point> in = {
      {{1e-200, -3e-201}, 0, 0, {9, 9}, {9, 9}, 9},
      {{-2.5e-7, 0.0}, 0, 0, {9, 9}, {9, 9}, 9},
      {{0.0, 0.0}, 0, 0, {9, 9}, {9, 9}, 9},
      {{0.125, -0.375}, 0, 0, {9, 9}, {9, 9}, 9},
  };
  write_points(f.buffers[1], in);
  mp ref_re(-0.75), ref_im(0.1), center_re(-0.75), center_im(0.1), radius(1e-5);
  int count = (int)in.size();
  mp_view v(center_re.v, center_im.v, radius.v);
  mp_complex ref(ref_re.v, ref_im.v);
  const fpxx_frame frame = {v.get(), &ref, 4, 1};
  fpxx_approx_do(&a, &count, f.buffers, 0, f.query, 0, &frame, false);
  const complex_mp &z = a.z, &dz = a.dz;
  ASSERT_EQ(count, (int)in.size());
  EXPECT_EQ(mpfr_cmp(z.re, ref_re.v), 0) << "Z_1 = c_ref";
  EXPECT_EQ(mpfr_cmp(z.im, ref_im.v), 0);
  EXPECT_EQ(mpfr_cmp_ui(dz.re, 1), 0) << "DZ_1 = 1";
  EXPECT_EQ(mpfr_cmp_ui(dz.im, 0), 0);
  EXPECT_FALSE(a.delta_zero);
  std::vector<point> out = read_points(f.buffers[0], count);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(out[i].c[0], in[i].c[0]);
    EXPECT_EQ(out[i].c[1], in[i].c[1]);
    EXPECT_EQ(out[i].n, 1);
    EXPECT_EQ(out[i].e, 0);
    EXPECT_EQ(out[i].z[0], in[i].c[0]) << "epsilon = delta";
    EXPECT_EQ(out[i].z[1], in[i].c[1]);
    EXPECT_EQ(out[i].dz[0], 0) << "eta = 0";
    EXPECT_EQ(out[i].dz[1], 0);
    EXPECT_EQ(out[i].err, 0);
  }

  // With the series on, reference 0 at radius 1e-5 starts at n = 2 with epsilon =
  // delta + delta^2 and eta = 2 delta.
  mp zero;
  count = (int)in.size();
  mp_view at_zero(zero.v, zero.v, radius.v);
  mp_complex ref_zero;
  const fpxx_frame frame_zero = {at_zero.get(), &ref_zero, 4, 1};
  fpxx_approx_do(&a, &count, f.buffers, 0, f.query, 0, &frame_zero, true);
  ASSERT_EQ(count, (int)in.size());
  out = read_points(f.buffers[0], count);
  for (int i = 0; i < count; ++i) {
    double x = in[i].c[0], y = in[i].c[1];
    EXPECT_EQ(out[i].n, 2);
    EXPECT_NEAR(out[i].z[0], x + x * x - y * y, 1e-15 * std::fabs(x));
    EXPECT_NEAR(out[i].z[1], y + 2 * x * y, 1e-15 * std::fabs(y));
    EXPECT_EQ(out[i].dz[0], 2 * x);
    EXPECT_EQ(out[i].dz[1], 2 * y);
  }
  fpxx_approx_destroy(&a);
}

// fpxx_escaped on a 4 x 2 image at radius 1e-157, against a reference off the view
// centre: each escaped record lands on the pixel its offset names (whatever its place
// in the buffer) with (iters, de, angle, error count); a running record draws nothing.
// The derivatives cover the plain case, one whose squared modulus overflows a double
// (the estimate is still |z| / |dz|), and zero and infinite ones (inf and 0, as the
// quotient of the squares gives them).
TEST_F(fpxx_stages, escaped_draws_each_result_on_its_own_pixel) {
  open(true);
  const int w = 4, h = 2, size = 4;
  const double r = 1e-157, inf = INFINITY;
  const double ref[2] = {-3 * r, r};  // centre 0: centre - reference = (3r, -r)
  struct escaped_case {
    int column, row;  // row 0 at the bottom, as in the texture
    double n, e, z[2], dz[2], err;
  };
  const escaped_case cases[] = {
      {2, 1, 40, 1, {700, -300}, {3e150, 4e150}, 0},
      {0, 0, 12, 5, {-500, 650}, {3e160, -4e160}, 3},
      {3, 0, 300, 1, {0, 900}, {0, 0}, 256},
      {1, 1, 7, 1, {-800, -100}, {inf, 1}, 1},
      {3, 1, 9, 1, {610, 0}, {-inf, -inf}, 0},
      {1, 0, 50, -5, {1, 1}, {1, 1}, 4},  // still running
  };
  std::vector<point> points;
  for (const escaped_case &c : cases) {
    double x = (2.0 * c.column + 1 - w) / h, y = (2.0 * c.row + 1 - h) / h;
    points.push_back(
        point{{3 * r + r * x, -r + r * y}, c.n, c.e, {c.z[0], c.z[1]}, {c.dz[0], c.dz[1]}, c.err});
  }
  write_points(f.buffers[1], points);

  GLuint framebuffer = 0, ida = 0;
  glGenFramebuffers(1, &framebuffer);
  glGenTextures(1, &ida);
  glBindTexture(GL_TEXTURE_2D, ida);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  const float before[4] = {-7, 0, 0, 0};
  std::vector<float> t;
  for (int i = 0; i < size * size; ++i) t.insert(t.end(), before, before + 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, size, size, 0, GL_RGBA, GL_FLOAT, t.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  glClampColor(GL_CLAMP_READ_COLOR, GL_FALSE);
  glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE);

  fpxx_escaped e;
  fpxx_escaped_create(&e);
  mp centre_re(0), centre_im(0), radius(r);
  mp_complex ref_point(ref[0], ref[1]);
  double offset[2];
  fpxx_offset("escaped", mp_view(centre_re.v, centre_im.v, radius.v).get(), &ref_point, offset);
  escaped_place place = escaped_place_of(er2, w, h, offset, r);
  fpxx_escaped_start(&e, ida, framebuffer, f.buffers[1], &place);
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0) << "the start leaves the window's framebuffer bound";
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, w, h);
  fpxx_escaped_do(&e, (int)points.size());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, ida);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, t.data());
  glBindTexture(GL_TEXTURE_2D, 0);

  const double loger2 = std::log(er2), pxs = h / (r * 1.4142135623730951);
  std::vector<bool> written(size * size, false);
  for (const escaped_case &c : cases) {
    SCOPED_TRACE(testing::Message() << "pixel (" << c.column << ", " << c.row << ")");
    const float *got = &t[4 * (c.row * size + c.column)];
    written[c.row * size + c.column] = true;
    if (c.e <= 0) {
      for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(got[ch], before[ch]) << "running: not drawn";
      continue;
    }
    float logz2 = std::log((float)(c.z[0] * c.z[0] + c.z[1] * c.z[1]));
    double v = std::log2((float)(logz2 / loger2));
    EXPECT_NEAR(got[0], 1.0 + c.n - std::fmin(std::fmax(v, 0.00001), 0.99999), 1e-4);
    double ratio = std::hypot(c.z[0], c.z[1]) / std::hypot(c.dz[0], c.dz[1]);
    float de = (float)(logz2 * ratio * pxs);
    if (std::isinf(de) || de == 0) {
      EXPECT_EQ(got[1], de);
    } else {
      EXPECT_NEAR(got[1], de, 1e-5 * de);
    }
    // The direction of z / dz (that of z conj(dz)), 0 where dz gives none.
    double m = std::fmax(std::fabs(c.dz[0]), std::fabs(c.dz[1]));
    double angle = m > 0 && !std::isinf(m) ? std::atan2(c.z[1] * c.dz[0] - c.z[0] * c.dz[1],
                                                        c.z[0] * c.dz[0] + c.z[1] * c.dz[1])
                                           : 0.0;
    EXPECT_NEAR(got[2], angle, 1e-5);
    EXPECT_EQ(got[3], (float)c.err);
  }
  for (int i = 0; i < size * size; ++i) {
    if (written[i]) continue;
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(t[4 * i + ch], before[ch]) << "texel " << i;
  }

  stage_release(&e);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &ida);
}

}  // namespace

// The CPU path of the series: a reference orbit whose coefficients outgrow doubles
// (c near -2, where every iteration multiplies the derivative by about 4) at radius
// 1e-200. On pass 0 every pixel gets a record, top row first; with the reference exactly
// on the top-left pixel's centre the first offset is zero, which is warned about and
// flagged. A later pass takes only the pixels the fill's records mark as escaped with a
// glitch count, and never flags.
TEST_F(fpxx_stages, approx_cpu_path_selects_pixels_and_flags_a_zero_offset) {
  open(true);
  log_level = LOG_DEBUG;
  const int w = 4, h = 2;
  fpxx_approx a;
  fpxx_approx_create(&a);
  mpfr_t center_re, center_im, radius, ref_re, ref_im;
  mpfr_inits2(700, center_re, center_im, (mpfr_ptr) nullptr);
  mpfr_inits2(53, radius, ref_re, ref_im, (mpfr_ptr) nullptr);
  mpfr_set_str(center_re, "-1.99999999", 10, MPFR_RNDN);
  mpfr_set_ui(center_im, 0, MPFR_RNDN);
  mpfr_set_str(radius, "1e-200", 10, MPFR_RNDN);
  pixel_to_complex(ref_re, ref_im, w, h, mp_view(center_re, center_im, radius).get(), 0.5, 0.5);
  int count = w * h;
  mp_view v(center_re, center_im, radius);
  mp_complex ref(ref_re, ref_im);
  const fpxx_frame frame = {v.get(), &ref, w, h};
  std::string log =
      capture_log([&] { fpxx_approx_do(&a, &count, f.buffers, 0, f.query, 0, &frame, true); });
  EXPECT_NE(log.find("DEBUG\tapprox CPU (overflow risk)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("WARN\tapprox delta(z)_0 == 0, rendering will probably fail\n"),
            std::string::npos);
  EXPECT_TRUE(a.delta_zero);
  ASSERT_EQ(count, w * h);
  std::vector<point> out = read_points(f.buffers[0], count);
  // The centre's 700 bits resolve offsets of about 1e-214 near -2: tolerance 1e-12 r.
  double r = 1e-200, tol = 1e-12 * r;
  int n = (int)out[0].n;
  EXPECT_GT(n, 100) << "the series skips the iterations where the offsets stay linear";
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      const point &p = out[i * w + j];
      SCOPED_TRACE(testing::Message() << "pixel " << j << ", row " << i);
      // Offset from the top-left pixel: j pixels right, i down; a pixel is r wide here.
      EXPECT_NEAR(p.c[0], j * r, tol);
      EXPECT_NEAR(p.c[1], -i * r, tol);
      EXPECT_EQ(p.n, n);
      EXPECT_EQ(p.e, 0);
      EXPECT_EQ(p.err, 0);
      EXPECT_TRUE(std::isfinite(p.z[0]) && std::isfinite(p.dz[0]));
    }
  }

  // Pass 1: the fill's records (its texture, bottom row first) mark two pixels as escaped
  // with a glitch count, one as escaped clean and one as glitched but unescaped.
  std::vector<float> records(4 * w * h, 0.0f);
  auto mark = [&](int column, int row_from_top, float iters, float error) {
    float *rec = &records[4 * ((h - 1 - row_from_top) * w + column)];
    rec[2] = iters;
    rec[3] = error;
  };
  mark(2, 0, 5.5f, 3.0f);
  mark(1, 1, 7.0f, 1.0f);
  mark(3, 1, 9.0f, 0.0f);
  mark(0, 1, -4.0f, 2.0f);
  GLuint coordinates = 0;
  glGenTextures(1, &coordinates);
  glBindTexture(GL_TEXTURE_2D, coordinates);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, records.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  count = 2;
  log = capture_log(
      [&] { fpxx_approx_do(&a, &count, f.buffers, coordinates, f.query, 1, &frame, true); });
  glDeleteTextures(1, &coordinates);
  EXPECT_EQ(log.find("approx delta(z)_0 == 0"), std::string::npos);
  EXPECT_FALSE(a.delta_zero);
  ASSERT_EQ(count, 2);
  out = read_points(f.buffers[0], count);
  EXPECT_NEAR(out[0].c[0], 2 * r, tol) << "row 0 first";
  EXPECT_NEAR(out[0].c[1], 0, tol);
  EXPECT_NEAR(out[1].c[0], 1 * r, tol);
  EXPECT_NEAR(out[1].c[1], -1 * r, tol);
  mpfr_clears(center_re, center_im, radius, ref_re, ref_im, (mpfr_ptr) nullptr);
  fpxx_approx_destroy(&a);
}
