// The point stages on the real GL, driven directly on tiny buffers: the coordinate
// fill, the fp32 and fp64 init, step, unescaped and escaped stages for chosen c, the
// point layouts with and without DE; and the shader assembly (pieces, links, captured
// names, link failures).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/process.h"
#include "gpu/shader.h"
#include "gpu/stage.h"
#include "render/render_driver.h"
#include "stages/fp32_fillc.h"
#include "support/capture.h"
#include "support/gl_retry.h"
#include "support/mp.h"
#include "support/texel.h"

namespace {

// About 363409, the bound on |z|^2, so a point counts as escaped once |z| passes roughly 603: an
// orbit value of 38 is still inside, 1446 is outside.
const double er2 = 524288.0 * std::log(2.0);
// Storage of each bench buffer. The largest stream here is 16 points of 64 bytes, 1024 in all, so
// there is always a tail left in which a stray write shows up.
const int buffer_bytes = 4096;
const unsigned char sentinel = 0xab;

// Overwrites the whole buffer in place. glBufferSubData allocates nothing, so the buffer must
// already have buffer_bytes of storage, which bench::open gives it. Filling with the sentinel just
// before a stage runs is what gives untouched_from its meaning.
void fill_buffer(GLuint buffer, unsigned char byte) {
  std::vector<unsigned char> bytes(buffer_bytes, byte);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, buffer_bytes, bytes.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

std::vector<unsigned char> read_buffer(GLuint buffer) {
  std::vector<unsigned char> bytes(buffer_bytes);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, buffer_bytes, bytes.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return bytes;
}

// True when every byte from offset on still holds the sentinel.
bool untouched_from(const std::vector<unsigned char> &bytes, size_t offset) {
  // An offset at or past the end checks nothing and yields true.
  for (size_t i = offset; i < bytes.size(); ++i)
    if (bytes[i] != sentinel) return false;
  return true;
}

// Storage of size x size zeros for a texture the render created.
void allocate_texture(GLuint t, int size) {
  glBindTexture(GL_TEXTURE_2D, t);
  // Four floats per texel to match GL_RGBA32F with GL_RGBA and GL_FLOAT. The cast comes first so
  // that the product is formed in size_t and not in int.
  std::vector<float> zeros((size_t)size * size * 4, 0.0f);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, size, size, 0, GL_RGBA, GL_FLOAT, zeros.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

// One point record as the test reads it, at the stride the program must use.
struct point {
  // Members stand in the order of the scalars in the buffer, since read_points fills them by
  // position.
  double c_re, c_im, n, e, z_re, z_im, dz_re, dz_im;
};

// Six scalars without DE, eight with it, because dz takes two more. At 8 bytes each that is 48 or
// 64, at 4 bytes 24 or 32. All scalars of a record, n and e included, have the same width.
int point_stride(bool doubles, bool de) { return doubles ? (de ? 64 : 48) : (de ? 32 : 24); }

// Decodes count records packed from the start of the buffer. Without DE the two dz members keep
// their initial 0, so they say nothing about the shader. The caller must make sure that count *
// stride fits in bytes.
std::vector<point> read_points(const std::vector<unsigned char> &bytes, bool doubles, bool de,
                               int count) {
  int stride = point_stride(doubles, de);
  std::vector<point> points;
  for (int k = 0; k < count; ++k) {
    double v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int scalars = de ? 8 : 6;
    for (int i = 0; i < scalars; ++i) {
      // For example, scalar 4 (z_re) of record 2 in fp64 with DE is at 2 * 64 + 4 * 8 = 160; in
      // fp32 without DE it is at 2 * 24 + 4 * 4 = 64.
      const unsigned char *at = bytes.data() + (size_t)k * stride + i * (doubles ? 8 : 4);
      if (doubles) {
        memcpy(&v[i], at, 8);
      } else {
        float f;
        memcpy(&f, at, 4);
        // Widening float to double is exact, so callers may compare fp32 results with EXPECT_EQ.
        v[i] = f;
      }
    }
    points.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
  }
  return points;
}

// The shaders' iteration in double: z and dz from 0 until e = |z|^2 - er2 > 0.
struct orbit {
  int n;
  double z_re, z_im, dz_re, dz_im;
};

// Reference result for the escaped texels. A point that does not escape comes back with n equal to
// limit, so callers must pick a c that escapes sooner if they want a meaningful texel from it.
orbit iterate(double c_re, double c_im, int limit) {
  orbit o = {0, 0, 0, 0, 0};
  while (o.n < limit && !(o.z_re * o.z_re + o.z_im * o.z_im - er2 > 0)) {
    // The derivative needs the z from before this iteration, dz' = 2 z dz + 1. All four new values
    // are therefore computed first and stored together at the end of the loop body; updating z
    // early would give a wrong dz.
    double dr = 2 * (o.z_re * o.dz_re - o.z_im * o.dz_im) + 1;
    double di = 2 * (o.z_re * o.dz_im + o.z_im * o.dz_re);
    double zr = o.z_re * o.z_re - o.z_im * o.z_im + c_re;
    double zi = 2 * o.z_re * o.z_im + c_im;
    o = {o.n + 1, zr, zi, dr, di};
  }
  return o;
}

// The escaped texel an orbit must give.
texel escaped_texel(const orbit &o, double pxs, bool de) {
  double z2 = o.z_re * o.z_re + o.z_im * o.z_im;
  double dz2 = o.dz_re * o.dz_re + o.dz_im * o.dz_im;
  double v = std::log2(std::log(z2) / std::log(er2));
  double iters = 1 + o.n - std::fmin(std::fmax(v, 0.00001), 0.99999);
  double dist = de ? std::log(z2) * std::sqrt(z2 / dz2) * pxs : 0.0;
  // With DE the angle is the direction of z / dz, that of z conj(dz).
  double angle =
      de ? std::atan2(o.z_im * o.dz_re - o.z_re * o.dz_im, o.z_re * o.dz_re + o.z_im * o.dz_im)
         : std::atan2(o.z_im, o.z_re);
  return {(float)iters, (float)dist, (float)angle, 0.0f};
}

enum method { FP32, FP64 };
const char *method_label(method m) { return m == FP32 ? "fp32" : "fp64"; }

// A context and a render set up as the program sets one up, its buffers and textures
// given tiny storage; the stage records of both methods are the render's own.
struct bench {
  gl_context ctx;
  bool de = true;
  render driver = render();
  GLuint (&buffers)[2] = driver.buffers;
  GLuint &query = driver.query, &framebuffer = driver.framebuffer;
  GLuint &ida = driver.ida_texture, &fillc_texture = driver.fillc_texture;
  int size = 0;
  fp32_fillc *fillc() { return render_stage<fp32_fillc>(&driver, STAGE_FILL); }
  // The method's stage in slot which (its init slot + 0 .. 3: init, step, unescaped, escaped).
  template <class T>
  T *stage_of(method m, int which) {
    return render_stage<T>(&driver, (m == FP32 ? STAGE_FP32_INIT : STAGE_FP64_INIT) + which);
  }

  // Must succeed before any other method is used. The order matters: opening the context settles
  // fp64_supported, and render_init needs a context before its buffer and texture names can be
  // given storage.
  bool open(bool with_de, int texture_size) {
    de = with_de;
    if (!gl_context_open_retrying(&ctx, 16, 16, with_de)) return false;
    // The tests run both methods, so a context without fp64 counts as a failed open, not as a
    // reason to run fp32 alone.
    if (!fp64_supported) return false;
    render_init(&driver);
    for (GLuint b : buffers) {
      glBindBuffer(GL_ARRAY_BUFFER, b);
      glBufferData(GL_ARRAY_BUFFER, buffer_bytes, nullptr, GL_DYNAMIC_COPY);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    size = texture_size;
    allocate_texture(ida, size);
    allocate_texture(fillc_texture, size);
    return true;
  }

  ~bench() { render_destroy(&driver); }

  // Coordinate records (x, y, 0, 0) straight into B1.
  void write_coordinates(const std::vector<float> &xy) {
    std::vector<float> records;
    // Takes the values in pairs; an odd last value is dropped. The two zeros take the places where
    // the coordinate fill puts the old texel's iters and error.
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
      records.insert(records.end(), {xy[i], xy[i + 1], 0.0f, 0.0f});
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)(records.size() * 4), records.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }

  void init(method m, int *count, int w, int h, const mp &re, const mp &im, const mp &r) {
    direct_init_do(stage_of<direct_init>(m, 0), count, buffers, 0, query, w, h,
                   mp_view(re.v, im.v, r.v).get());
  }
  void step_start(method m, GLuint src) {
    direct_step_start(stage_of<direct_step>(m, 1), src, er2);
  }
  void step(method m, int *count, GLuint dst) {
    direct_step_do(stage_of<direct_step>(m, 1), count, dst, query);
  }
  void unescaped_start(method m, GLuint src) {
    direct_unescaped_start(stage_of<direct_unescaped>(m, 2), src);
  }
  void unescaped(method m, int *out, int in, GLuint dst) {
    direct_unescaped_do(stage_of<direct_unescaped>(m, 2), out, in, dst, query);
  }
  void escaped_start(method m, GLuint src, int w, int h, const mp &re, const mp &im, const mp &r) {
    const double center[2] = {mpfr_get_d(re.v, MPFR_RNDN), mpfr_get_d(im.v, MPFR_RNDN)};
    escaped_place place = escaped_place_of(er2, w, h, center, mpfr_get_d(r.v, MPFR_RNDN));
    direct_escaped_start(stage_of<direct_escaped>(m, 3), ida, framebuffer, src, &place);
  }
  void escaped(method m, int count) { direct_escaped_do(stage_of<direct_escaped>(m, 3), count); }
  // The ida texture as a render starts with it: nothing decided.
  void clear_ida() {
    texel_write(ida, size, size, std::vector<texel>((size_t)size * size, {-1, 0, 0, 0}));
  }
};

// The tolerance is relative for expected values above 1 and absolute below: with 2e-4, an iters of
// 4.8 may be off by 9.6e-4 but an angle only by 2e-4. The error field must match exactly.
void expect_texel_near(const texel &t, const texel &want, double tolerance) {
  EXPECT_NEAR(t.iters, want.iters, tolerance * std::fmax(1.0, std::fabs(want.iters)));
  EXPECT_NEAR(t.de, want.de, tolerance * std::fmax(1.0, std::fabs(want.de)));
  EXPECT_NEAR(t.angle, want.angle, tolerance);
  EXPECT_EQ(t.error, want.error);
}

void expect_cleared(const texel &t) {
  EXPECT_EQ(t.iters, -1.0f);
  EXPECT_EQ(t.de, 0.0f);
  EXPECT_EQ(t.angle, 0.0f);
  EXPECT_EQ(t.error, 0.0f);
}

// c = 2 escapes after 4 iterations; 0, -1 and -0.1 + 0.1i are proved interior and
// leave the stream; -2 never escapes and stays, n growing by one step's iterations.
void check_step_results(bench &b, method m) {
  SCOPED_TRACE(method_label(m));
  const bool doubles = m == FP64;
  // These must equal FP32_STEP_ITERS and FP64_STEP_ITERS as defined in the shader header pieces;
  // change them together.
  const int step_iters = m == FP32 ? 512 : 1024;
  const int stride = point_stride(doubles, b.de);
  const std::vector<float> cs = {2, 0, 0, 0, -1, 0, -0.1f, 0.1f, -2, 0};
  const int n_points = 5;
  b.write_coordinates(cs);
  mp zero(0), one(1);
  int count = 0;
  fill_buffer(b.buffers[0], sentinel);
  // With centre 0 and radius 1 the mapping centre + radius * coordinate leaves the coordinates as
  // they are, so c can be compared exactly. The fp64 points also hold the float value of -0.1,
  // since the coordinates are floats.
  b.init(m, &count, n_points, 1, zero, zero, one);
  ASSERT_EQ(count, n_points);
  std::vector<unsigned char> bytes = read_buffer(b.buffers[0]);
  EXPECT_TRUE(untouched_from(bytes, (size_t)n_points * stride));
  std::vector<point> p = read_points(bytes, doubles, b.de, n_points);
  for (int k = 0; k < n_points; ++k) {
    EXPECT_EQ(p[k].c_re, cs[2 * k]) << k;
    EXPECT_EQ(p[k].c_im, cs[2 * k + 1]) << k;
    EXPECT_EQ(p[k].n, 0.0) << k;
    EXPECT_EQ(p[k].e, 0.0) << k;
    EXPECT_EQ(p[k].z_re, 0.0) << k;
    EXPECT_EQ(p[k].dz_re, 0.0) << k;
  }

  b.step_start(m, b.buffers[0]);
  fill_buffer(b.buffers[1], sentinel);
  b.step(m, &count, b.buffers[1]);
  // The step drops nothing. Interior points are still in its output, only marked, and it is the
  // unescaped stage that removes them.
  ASSERT_EQ(count, n_points);
  bytes = read_buffer(b.buffers[1]);
  EXPECT_TRUE(untouched_from(bytes, (size_t)n_points * stride));
  p = read_points(bytes, doubles, b.de, n_points);
  // c = 2: z = 2, 6, 38, 1446 and dz = 1, 5, 61, 4637.
  EXPECT_EQ(p[0].n, 4.0);
  EXPECT_EQ(p[0].z_re, 1446.0);
  EXPECT_EQ(p[0].z_im, 0.0);
  // 1446^2 is 2090916, so e is about 1727507. Floats of that size are 0.125 apart, and the
  // tolerance of 1 leaves room for fp32 rounding.
  EXPECT_NEAR(p[0].e, 1446.0 * 1446.0 - er2, 1.0);
  EXPECT_GT(p[0].e, 0.0);
  if (b.de) {
    EXPECT_EQ(p[0].dz_re, 4637.0);
    EXPECT_EQ(p[0].dz_im, 0.0);
  }
  // An interior point also has e = 0, which alone would look like a running one; n = -1 is what
  // tells the two apart.
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(p[k].n, -1.0);
    EXPECT_EQ(p[k].e, 0.0);
    EXPECT_EQ(p[k].z_re, 0.0);
    EXPECT_EQ(p[k].z_im, 0.0);
  }
  // The orbit of -2 goes -2, 2, 2 and so on, exactly in either precision, so z_re must be 2 and e
  // stays near 4 - er2. Its dz is not compared: it grows about fourfold per iteration and leaves
  // the float range within one step.
  EXPECT_EQ(p[4].n, step_iters);
  EXPECT_LE(p[4].e, 0.0);
  EXPECT_EQ(p[4].z_re, 2.0);

  // Only c = -2 keeps running.
  b.unescaped_start(m, b.buffers[1]);
  int running = 0;
  fill_buffer(b.buffers[0], sentinel);
  b.unescaped(m, &running, count, b.buffers[0]);
  ASSERT_EQ(running, 1);
  bytes = read_buffer(b.buffers[0]);
  EXPECT_TRUE(untouched_from(bytes, (size_t)stride));
  p = read_points(bytes, doubles, b.de, 1);
  EXPECT_EQ(p[0].c_re, -2.0);
  EXPECT_EQ(p[0].n, step_iters);

  // The second step reads buffers[0] without a new step_start: that source is still set and now
  // holds the single survivor. The count has to shrink to 1 as well, or the step would read
  // sentinel bytes as points.
  count = running;
  b.step(m, &count, b.buffers[1]);
  ASSERT_EQ(count, 1);
  p = read_points(read_buffer(b.buffers[1]), doubles, b.de, 1);
  EXPECT_EQ(p[0].c_re, -2.0);
  EXPECT_EQ(p[0].n, 2 * step_iters);
  EXPECT_LE(p[0].e, 0.0);
  b.unescaped(m, &running, count, b.buffers[0]);
  EXPECT_EQ(running, 1);
}

// Points escaping after counts from a few to past two blocks of 32 iterations, at every
// place within a block of 8: the step iterates in blocks with one escape test each, and
// must end each point where one test per iteration ends it: the same n, and z and dz as
// the iteration leaves them then (to rounding: the shader compiler may order or fuse the
// operations its own way; an iteration more or less would square z, far past that). On
// the fp64 stage: the fp32 one is the same source, and its floats drift too far on these
// slow orbits for the comparison.
void check_escape_counts(bench &b) {
  const int step_iters = 1024;
  const int n_points = 60;
  ASSERT_LE(n_points * point_stride(true, b.de), buffer_bytes);
  // Just right of the cusp at 1/4 an orbit escapes after about pi / sqrt(c - 1/4)
  // iterations.
  std::vector<float> cs;
  for (int k = 1; k <= n_points; ++k) {
    float d = 2.8f / (float)k;
    cs.insert(cs.end(), {0.25f + d * d, 0.0f});
  }
  b.write_coordinates(cs);
  mp zero(0), one(1);
  int count = 0;
  b.init(FP64, &count, n_points, 1, zero, zero, one);
  ASSERT_EQ(count, n_points);
  b.step_start(FP64, b.buffers[0]);
  b.step(FP64, &count, b.buffers[1]);
  ASSERT_EQ(count, n_points);
  std::vector<point> p = read_points(read_buffer(b.buffers[1]), true, b.de, n_points);
  std::set<int> counts, places;
  for (int k = 0; k < n_points; ++k) {
    SCOPED_TRACE(k);
    orbit o = iterate(p[k].c_re, p[k].c_im, step_iters);
    ASSERT_LT(o.n, step_iters);
    EXPECT_EQ(p[k].n, o.n);
    EXPECT_GT(p[k].e, 0.0);
    const double z = std::hypot(o.z_re, o.z_im), dz = std::hypot(o.dz_re, o.dz_im);
    EXPECT_NEAR(p[k].z_re, o.z_re, 1e-6 * z);
    EXPECT_NEAR(p[k].z_im, o.z_im, 1e-6 * z);
    if (b.de) {
      EXPECT_NEAR(p[k].dz_re, o.dz_re, 1e-6 * dz);
      EXPECT_NEAR(p[k].dz_im, o.dz_im, 1e-6 * dz);
    }
    counts.insert(o.n);
    places.insert(o.n % 8);
  }
  EXPECT_GE(counts.size(), 40u);
  EXPECT_GT(*counts.rbegin(), 64);
  EXPECT_EQ(places.size(), 8u);
}

// The step's records after steps of the given lengths from the init, each step's
// output (escaped points too) fed back whole as the next one's input.
std::vector<unsigned char> records_after(bench &b, method m, const std::vector<float> &cs,
                                         const std::vector<int> &lengths) {
  const int n_points = (int)cs.size() / 2;
  b.write_coordinates(cs);
  mp zero(0), one(1);
  int count = 0;
  b.init(m, &count, n_points, 1, zero, zero, one);
  b.step_start(m, b.buffers[0]);
  direct_step *s = b.stage_of<direct_step>(m, 1);
  for (size_t k = 0; k < lengths.size(); ++k) {
    if (k > 0) {
      glBindBuffer(GL_COPY_READ_BUFFER, b.buffers[1]);
      glBindBuffer(GL_COPY_WRITE_BUFFER, b.buffers[0]);
      glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, buffer_bytes);
      glBindBuffer(GL_COPY_READ_BUFFER, 0);
      glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    direct_step_length(s, lengths[k]);
    count = n_points;
    b.step(m, &count, b.buffers[1]);
  }
  direct_step_length(s, 1);
  std::vector<unsigned char> bytes = read_buffer(b.buffers[1]);
  bytes.resize((size_t)n_points * point_stride(m == FP64, b.de));
  return bytes;
}

// A long step is that many steps in a row, to the byte: points escaping in each of four
// steps (right of the cusp at 1/4, after about pi / sqrt(c - 1/4) iterations), one
// proved interior at its first step (0), one escaping at once (2) and one never (-2).
void check_long_steps(bench &b, method m) {
  SCOPED_TRACE(method_label(m));
  const int step_iters = m == FP32 ? 512 : 1024;
  std::vector<float> cs = {0, 0, 2, 0, -2, 0};
  for (int k = 0; k < 30; ++k) {
    float d = 3.14159f / (float)(step_iters / 8 + k * step_iters / 8);
    cs.insert(cs.end(), {0.25f + d * d, 0.0f});
  }
  ASSERT_LE((int)cs.size() / 2 * point_stride(true, b.de), buffer_bytes);
  std::vector<unsigned char> singles = records_after(b, m, cs, {1, 1, 1, 1});
  std::vector<point> p = read_points(singles, m == FP64, b.de, (int)cs.size() / 2);
  EXPECT_EQ(p[0].n, -1.0);
  EXPECT_EQ(p[1].n, 4.0);
  EXPECT_EQ(p[2].n, 4.0 * step_iters);
  std::set<int> steps_escaped;
  for (size_t k = 3; k < p.size(); ++k)
    if (p[k].e > 0) steps_escaped.insert((int)std::ceil(p[k].n / step_iters));
  EXPECT_EQ(steps_escaped, (std::set<int>{1, 2, 3, 4}));
  const std::vector<std::vector<int>> schedules = {{4}, {1, 3}, {2, 2}, {1, 1, 2}};
  for (const std::vector<int> &lengths : schedules) {
    SCOPED_TRACE(testing::PrintToString(lengths));
    EXPECT_TRUE(records_after(b, m, cs, lengths) == singles);
  }
}

// Each point as if its first iteration were done (n = 1, z = c, dz = 1), so that the
// first step's cardioid test does not decide it.
void start_past_first_iteration(bench &b, method m, int n_points) {
  const bool doubles = m == FP64;
  const int stride = point_stride(doubles, b.de), scalar = doubles ? 8 : 4;
  std::vector<unsigned char> bytes = read_buffer(b.buffers[0]);
  for (int k = 0; k < n_points; ++k) {
    unsigned char *at = bytes.data() + (size_t)k * stride;
    auto get = [&](int i) {
      if (doubles) {
        double v;
        memcpy(&v, at + i * scalar, 8);
        return v;
      }
      float f;
      memcpy(&f, at + i * scalar, 4);
      return (double)f;
    };
    auto put = [&](int i, double v) {
      if (doubles) {
        memcpy(at + i * scalar, &v, 8);
      } else {
        float f = (float)v;
        memcpy(at + i * scalar, &f, 4);
      }
    };
    put(2, 1.0);
    put(4, get(0));
    put(5, get(1));
    if (b.de) put(6, 1.0);
  }
  glBindBuffer(GL_ARRAY_BUFFER, b.buffers[0]);
  glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)bytes.size(), bytes.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The interior proof from where orbits stand, on points whose cycles attract so weakly
// (multipliers 0.996 to 0.998, past what the steps' cycle detection proves) that their
// orbits settle over thousands of iterations: just inside the main cardioid's cusp (in
// floats 4e-6 inside, where their rounding still lets the bound hold) and inside the
// period-3 bulb next to its root, both proved within two steps. Just outside the cusp
// and in the neck between the cardioid and the period-2 disc, orbits that pass slowly
// by parabolic points are never taken for interior and escape where the iteration
// escapes (in doubles to the count; floats drift on such slow orbits).
void check_interior_proof(bench &b, method m) {
  SCOPED_TRACE(method_label(m));
  const int step_iters = m == FP32 ? 512 : 1024;
  struct proof_case {
    float re, im;
    bool interior;
  };
  const proof_case cases[] = {
      {m == FP32 ? 0.25f - 4e-6f : 0.25f - 1e-6f, 0.0f, true},
      {-0.12499998979675148f, 0.6497114999448278f, true},
      {0.25f + 1e-6f, 0.0f, false},
      {-0.75f, 1e-3f, false},
  };
  const int n_points = (int)(sizeof cases / sizeof cases[0]);
  std::vector<float> cs;
  for (const proof_case &c : cases) cs.insert(cs.end(), {c.re, c.im});
  b.write_coordinates(cs);
  mp zero(0), one(1);
  int count = 0;
  b.init(m, &count, n_points, 1, zero, zero, one);
  ASSERT_EQ(count, n_points);
  start_past_first_iteration(b, m, n_points);
  b.step_start(m, b.buffers[0]);
  direct_step *s = b.stage_of<direct_step>(m, 1);
  direct_step_prove(s, 1, RENDER_PROVE_PERIODS);
  const int steps = 8192 / step_iters;
  std::vector<int> proved_at(n_points, 0);
  std::vector<point> p;
  for (int k = 1; k <= steps; ++k) {
    count = n_points;
    b.step(m, &count, b.buffers[1]);
    p = read_points(read_buffer(b.buffers[1]), m == FP64, b.de, n_points);
    for (int i = 0; i < n_points; ++i)
      if (p[i].n < 0 && proved_at[i] == 0) proved_at[i] = k;
    glBindBuffer(GL_COPY_READ_BUFFER, b.buffers[1]);
    glBindBuffer(GL_COPY_WRITE_BUFFER, b.buffers[0]);
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, buffer_bytes);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  }
  direct_step_prove(s, 0, 0);
  for (int i = 0; i < n_points; ++i) {
    SCOPED_TRACE(testing::Message() << "c = " << cases[i].re << " + " << cases[i].im << " i");
    if (cases[i].interior) {
      EXPECT_GE(proved_at[i], 1);
      EXPECT_LE(proved_at[i], 2);
      continue;
    }
    EXPECT_EQ(proved_at[i], 0);
    EXPECT_GT(p[i].e, 0.0) << "still running after " << p[i].n;
    orbit o = iterate(p[i].c_re, p[i].c_im, steps * step_iters);
    EXPECT_GT(o.n, 2 * step_iters);
    if (m == FP64) EXPECT_EQ(p[i].n, o.n);
  }
}

// A 4 x 1 image at centre -1, radius 1: its pixels are c = -4, -2, 0 and 2. One step
// and the escaped stage leave the two escaped results in their own texels; the
// running point (-2) and the interior one (0) keep the cleared value.
void check_escaped_texels(bench &b, method m) {
  SCOPED_TRACE(method_label(m));
  const int w = 4, h = 1;
  mp re(-1), im(0), radius(1);
  int count = 0, running = 0;
  const unsigned saved_level = log_level;
  log_level = LOG_DEBUG;
  std::string log = capture_log([&] {
    const picture_size picture = {w, h, b.size, b.size};
    b.clear_ida();
    fp32_fillc_do(b.fillc(), b.buffers[1], b.framebuffer, b.ida, b.fillc_texture, &picture);
    b.init(m, &count, w, h, re, im, radius);
    b.step_start(m, b.buffers[0]);
    b.escaped_start(m, b.buffers[1], w, h, re, im, radius);
    b.unescaped_start(m, b.buffers[1]);
    b.step(m, &count, b.buffers[1]);
    b.unescaped(m, &running, count, b.buffers[0]);
    glBindFramebuffer(GL_FRAMEBUFFER, b.framebuffer);
    b.escaped(m, count);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  });
  log_level = saved_level;
  EXPECT_EQ(count, 4);
  EXPECT_EQ(running, 1);
  // One line per operation, naming the buffers it read and wrote.
  const std::string b0 = std::to_string(b.buffers[0]), b1 = std::to_string(b.buffers[1]);
  EXPECT_EQ(log, "DEBUG\tVBO fillc: ? -> " + b1 + "\nDEBUG\tVBO init: " + b1 + " -> " + b0 +
                     "\nDEBUG\tVBO step: " + b0 + " -> ?\nDEBUG\tVBO escaped: " + b1 +
                     " -> ?\nDEBUG\tVBO unescaped: " + b1 + " -> ?\nDEBUG\tVBO step: ? -> " + b1 +
                     "\nDEBUG\tVBO unescaped: ? -> " + b0 + "\nDEBUG\tVBO escaped: ? -> frag\n");

  std::vector<texel> t = texel_read(b.ida, b.size, b.size);
  const double pxs = h / (1.0 * std::sqrt(2.0));
  expect_texel_near(t[0], escaped_texel(iterate(-4, 0, 512), pxs, b.de), 2e-4);
  expect_cleared(t[1]);
  expect_cleared(t[2]);
  expect_texel_near(t[3], escaped_texel(iterate(2, 0, 512), pxs, b.de), 2e-4);
  EXPECT_NEAR(t[3].iters, 4.8152, 1e-4);
  EXPECT_NEAR(t[3].de, b.de ? 4.5382 * pxs : 0.0, 1e-4);
  if (!b.de) {
    EXPECT_EQ(t[0].de, 0.0f);
  }
}

}  // namespace

// Both methods on one context.
void check_both_methods(bool de, void (*check)(bench &, method)) {
  bench b;
  // A failed ASSERT leaves only this function, which is enough to keep the checks from running on
  // a bench that did not open.
  ASSERT_TRUE(b.open(de, 4));
  check(b, FP32);
  // Runs on the buffers and textures the fp32 check has used, so a check must write its own
  // coordinates and clear ida itself if it depends on them.
  check(b, FP64);
}

TEST(stages, step_results_with_de) { check_both_methods(true, check_step_results); }
TEST(stages, step_results_without_de) { check_both_methods(false, check_step_results); }
TEST(stages, escape_counts_with_de) {
  bench b;
  ASSERT_TRUE(b.open(true, 4));
  check_escape_counts(b);
}
TEST(stages, escape_counts_without_de) {
  bench b;
  ASSERT_TRUE(b.open(false, 4));
  check_escape_counts(b);
}
TEST(stages, long_steps_with_de) { check_both_methods(true, check_long_steps); }
TEST(stages, long_steps_without_de) { check_both_methods(false, check_long_steps); }
TEST(stages, interior_proof_with_de) { check_both_methods(true, check_interior_proof); }
TEST(stages, interior_proof_without_de) { check_both_methods(false, check_interior_proof); }
TEST(stages, escaped_results_with_de) { check_both_methods(true, check_escaped_texels); }
TEST(stages, escaped_results_without_de) { check_both_methods(false, check_escaped_texels); }

TEST(stages, fill_reports_previous_texels_and_leaves_them) {
  bench b;
  ASSERT_TRUE(b.open(true, 4));
  const int w = 4, h = 3;
  std::vector<texel> before;
  for (int k = 0; k < 16; ++k) before.push_back({10.0f + k, 100.0f + k, 200.0f + k, k % 3 - 1.0f});
  texel_write(b.ida, b.size, b.size, before);

  fill_buffer(b.buffers[1], sentinel);
  const picture_size picture = {w, h, b.size, b.size};
  fp32_fillc_do(b.fillc(), b.buffers[1], b.framebuffer, b.ida, b.fillc_texture, &picture);
  // The escaped stages rely on finding this state.
  GLint bound = 0, attached = 0, viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ((GLuint)bound, b.framebuffer);
  EXPECT_EQ((GLuint)attached, b.ida);
  EXPECT_EQ(viewport[2], w);
  EXPECT_EQ(viewport[3], h);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  std::vector<unsigned char> bytes = read_buffer(b.buffers[1]);
  EXPECT_TRUE(untouched_from(bytes, (size_t)w * h * 16));
  for (int k = 0; k < w * h; ++k) {
    int i = k % w, j = k / w;
    SCOPED_TRACE(k);
    float rec[4];
    memcpy(rec, bytes.data() + 16 * k, 16);
    EXPECT_NEAR(rec[0], -4.0 / 3 + (8.0 / 3) * (i + 0.5) / w, 1e-6);
    EXPECT_NEAR(rec[1], -1.0 + 2.0 * (j + 0.5) / h, 1e-6);
    const texel &old = before[j * b.size + i];
    EXPECT_EQ(rec[2], old.iters);
    EXPECT_EQ(rec[3], old.error);
  }
  std::vector<texel> after = texel_read(b.ida, b.size, b.size);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(after[k].iters, before[k].iters) << k;
    EXPECT_EQ(after[k].de, before[k].de) << k;
    EXPECT_EQ(after[k].error, before[k].error) << k;
  }
}

TEST(stages, fp64_tells_neighbouring_pixels_apart_at_radius_1e_9) {
  bench b;
  ASSERT_TRUE(b.open(true, 8));
  const int w = 8, h = 2;
  const double radius = 1e-9;
  mp re(-0.75), im(0), r(radius);
  const picture_size picture = {w, h, b.size, b.size};
  b.clear_ida();
  fp32_fillc_do(b.fillc(), b.buffers[1], b.framebuffer, b.ida, b.fillc_texture, &picture);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  int count = 0;
  b.init(FP64, &count, w, h, re, im, r);
  ASSERT_EQ(count, w * h);
  std::vector<unsigned char> coords = read_buffer(b.buffers[1]);
  std::vector<point> p = read_points(read_buffer(b.buffers[0]), true, true, w * h);
  for (int k = 0; k < w * h; ++k) {
    SCOPED_TRACE(k);
    float rec[4];
    memcpy(rec, coords.data() + 16 * k, 16);
    EXPECT_NEAR(p[k].c_re, -0.75 + radius * rec[0], 2.5e-16);
    EXPECT_NEAR(p[k].c_im, radius * rec[1], 1e-24);
    if (k % w > 0) {
      EXPECT_NEAR(p[k].c_re - p[k - 1].c_re, 2 * radius / h, 1e-12);
    }
    if (k >= w) {
      EXPECT_NEAR(p[k].c_im - p[k - w].c_im, 2 * radius / h, 1e-12);
    }
  }
}

TEST(shader, pieces_follow_the_context_and_de) {
  const bool saved_fp64 = fp64_supported, saved_de = de_enabled;
  const char *body = "void main() {}\n";
  const char *const header_410 = "#version 410 core\nprecision highp float;\n";
  const char *const header_330 = "#version 330 core\nprecision highp float;\n";
  const char *const defines =
      "#define FP32_STEP_ITERS 512\n#define FP64_STEP_ITERS 1024\n#define FPXX_STEP_ITERS 256\n"
      "#define REBASE_STEP_ROUNDS 1024\n";
  for (bool fp64 : {true, false}) {
    for (bool de : {true, false}) {
      SCOPED_TRACE(std::string(fp64 ? "4.10" : "3.30") + (de ? " DE" : " no DE"));
      fp64_supported = fp64;
      de_enabled = de;
      const char *pieces[SHADER_PIECES_MAX] = {};
      const char *const sources[SHADER_SOURCES_MAX] = {body, nullptr, nullptr, nullptr};
      int n = shader_pieces(GL_VERTEX_SHADER, sources, pieces);
      ASSERT_EQ(n, fp64 ? 8 : 7);
      EXPECT_STREQ(pieces[0], fp64 ? header_410 : header_330);
      EXPECT_STREQ(pieces[1], defines);
      EXPECT_STREQ(pieces[2], de ? "#define DE 1\n" : "");
      std::string cycle = pieces[3];
      EXPECT_NE(cycle.find("const float CYCLE_RETURN"), std::string::npos);
      EXPECT_NE(cycle.find("const int CYCLE_NEWTON_STEPS"), std::string::npos);
      std::string interior = pieces[4];
      EXPECT_NE(interior.find("const int INTERIOR_WINDOW_MAX"), std::string::npos);
      std::string single = pieces[5];
      EXPECT_NE(single.find("float cmag2(vec2 z)"), std::string::npos);
      EXPECT_NE(single.find("vec2 csqr(vec2 z)"), std::string::npos);
      EXPECT_NE(single.find("vec2 cmul(vec2 z, vec2 w)"), std::string::npos);
      EXPECT_EQ(single.find("double"), std::string::npos);
      if (fp64) {
        std::string dbl = pieces[6];
        EXPECT_NE(dbl.find("double cmag2(dvec2 z)"), std::string::npos);
        EXPECT_NE(dbl.find("dvec2 csqr(dvec2 z)"), std::string::npos);
        EXPECT_NE(dbl.find("dvec2 cmul(dvec2 z, dvec2 w)"), std::string::npos);
      }
      EXPECT_EQ(pieces[n - 1], body);
      for (int i = 0; i + 1 < n; ++i) {
        std::string s = pieces[i];
        if (i == 2 && !de) continue;
        ASSERT_FALSE(s.empty()) << i;
        EXPECT_EQ(s.back(), '\n') << i;
      }
    }
  }
  fp64_supported = saved_fp64;
  de_enabled = saved_de;
}

namespace {

struct program_entry {
  const char *name;
  // Points into the render given to programs_of, which must outlive the entry.
  stage *s;
  std::vector<std::string> captured;
  bool needs_fp64;
  bool lazy;  // built when first needed, not by render_init
};

// The renderer's programs in creation order, those of this context only.
std::vector<program_entry> programs_of(render &r) {
  const std::vector<std::string> none, two = {"cne", "zdz"}, three = {"cne", "zdz", "err"};
  // What each slot's programs capture, and whether it is built lazily.
  const struct {
    const std::vector<std::string> *captured;
    bool needs_fp64, lazy;
  } expected[STAGE_SLOTS] = {
      {&none, false, false}, {&none, false, false}, {&two, false, true},  {&two, false, true},
      {&two, false, true},   {&none, false, true},  {&two, true, true},   {&two, true, true},
      {&two, true, true},    {&none, true, true},   {&three, true, true}, {&three, true, true},
      {&three, true, true},  {&three, true, true},  {&three, true, true}, {&three, true, true},
      {&none, true, true},
  };
  std::vector<program_entry> all;
  for (int slot = 0; slot < STAGE_SLOTS; ++slot)
    all.push_back({render_stage_kinds[slot].name, r.stages[slot], *expected[slot].captured,
                   expected[slot].needs_fp64, expected[slot].lazy});
  std::vector<program_entry> list;
  for (const program_entry &e : all)
    if (fp64_supported || !e.needs_fp64) list.push_back(e);
  return list;
}

std::vector<std::string> captured_names(GLuint program) {
  GLint count = 0;
  glGetProgramiv(program, GL_TRANSFORM_FEEDBACK_VARYINGS, &count);
  std::vector<std::string> names;
  for (GLint i = 0; i < count; ++i) {
    char name[64];
    GLsizei length = 0, size = 0;
    GLenum type = 0;
    glGetTransformFeedbackVarying(program, (GLuint)i, sizeof name, &length, &size, &type, name);
    // length excludes the terminating null, so the string is built from it directly.
    names.push_back(std::string(name, (size_t)length));
  }
  return names;
}

// Every program of the renderer links and captures exactly its listed outputs; the
// point stages' programs are built when first needed, not before.
void check_all_programs(bool de, bool want_fp64) {
  SCOPED_TRACE(std::string(de ? "DE" : "no DE") + (want_fp64 ? ", 4.1" : ", 3.3"));
  gl_context ctx;
  ASSERT_TRUE(gl_context_open_retrying(&ctx, 8, 8, de, want_fp64));
  ASSERT_EQ(fp64_supported, want_fp64);
  render r = render();
  std::string log = capture_log([&] { render_init(&r); });
  EXPECT_EQ(log.find("failed"), std::string::npos) << log;
  std::vector<program_entry> list = programs_of(r);
  EXPECT_EQ(list.size(), want_fp64 ? 17u : 6u);
  for (const program_entry &e : list) EXPECT_EQ(e.s->program == 0, e.lazy) << e.name;
  log = capture_log([&] {
    for (const program_entry &e : list) EXPECT_EQ(stage_ready(e.s), e.lazy) << e.name;
  });
  EXPECT_EQ(log.find("failed"), std::string::npos) << log;
  for (const program_entry &e : list) {
    SCOPED_TRACE(e.name);
    EXPECT_FALSE(stage_ready(e.s)) << "built once";
    ASSERT_TRUE(glIsProgram(e.s->program));
    GLint status = 0;
    glGetProgramiv(e.s->program, GL_LINK_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);
    EXPECT_EQ(captured_names(e.s->program), e.captured);
    if (!e.captured.empty()) {
      GLint mode = 0;
      glGetProgramiv(e.s->program, GL_TRANSFORM_FEEDBACK_BUFFER_MODE, &mode);
      EXPECT_EQ(mode, GL_INTERLEAVED_ATTRIBS);
    }
  }
  if (!want_fp64) {
    EXPECT_EQ(r.stages[STAGE_FP64_INIT], nullptr);
    EXPECT_EQ(r.stages[STAGE_FPXX_ESCAPED], nullptr);
  }
  render_destroy(&r);
}

}  // namespace

TEST(shader, every_program_links_with_de) { check_all_programs(true, true); }
TEST(shader, every_program_links_without_de) { check_all_programs(false, true); }
TEST(shader, only_the_fp32_programs_exist_on_3_3) { check_all_programs(true, false); }

TEST(shader, a_link_failure_is_logged_with_name_and_info_log) {
  gl_context ctx;
  ASSERT_TRUE(gl_context_open_retrying(&ctx, 8, 8));
  const char *broken = "void main() { this is not glsl; }\n";
  const char *const varyings[] = {"cne", "zdz"};
  const unsigned saved_level = log_level;

  log_level = LOG_WARN;
  GLuint program = 0;
  std::string log = capture_log([&] {
    program = shader_create_tf("broken_stage", nullptr, broken, nullptr, nullptr, 2, varyings);
  });
  const std::string failed = "ERROR\tbroken_stage: OpenGL shader program link failed\n";
  const std::string heading = "WARN\tbroken_stage: shader compile log\n";
  EXPECT_EQ(log.compare(0, failed.size(), failed), 0) << log;
  size_t at = log.find(heading);
  ASSERT_NE(at, std::string::npos) << log;
  std::string text = log.substr(at + heading.size());
  EXPECT_GT(text.size(), 1u);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find("WARN\t"), std::string::npos);
  EXPECT_EQ(text.find("ERROR\t"), std::string::npos);

  // The program is still returned, and using it harms nothing.
  ASSERT_NE(program, 0u);
  GLint status = GL_TRUE;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  EXPECT_EQ(status, GL_FALSE);
  GLuint vao = 0, buffers[2] = {0, 0}, query = 0;
  glGenVertexArrays(1, &vao);
  glGenBuffers(2, buffers);
  glGenQueries(1, &query);
  for (GLuint b : buffers) {
    glBindBuffer(GL_ARRAY_BUFFER, b);
    glBufferData(GL_ARRAY_BUFFER, 1024, nullptr, GL_DYNAMIC_COPY);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  stage_bind_points(vao, buffers[0], POINTS_FP32, 0, 1, -1);
  EXPECT_EQ(stage_capture(program, vao, 4, buffers[1], query, true), 0);
  glGetError();

  // At level "error" only the ERROR line remains; the log text needs "warn".
  log_level = LOG_ERROR;
  log = capture_log([&] { shader_check(program, "broken_stage"); });
  EXPECT_EQ(log, failed);
  log = capture_log([&] { shader_check(0, "no_program"); });
  EXPECT_EQ(log, "ERROR\tno_program: OpenGL program creation failed\n");
  log_level = saved_level;

  glDeleteProgram(program);
  glDeleteVertexArrays(1, &vao);
  glDeleteBuffers(2, buffers);
  glDeleteQueries(1, &query);
}
