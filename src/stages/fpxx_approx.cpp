/*
 * Starts a pass's points at the iteration the series approximation reaches. fpxx_approx_do runs
 * the series on the CPU, which leaves its coefficients in the stage, then picks one of two ways to
 * evaluate them: a GPU program over the points already kept, or an MPFR loop over the pixels. Both
 * leave records of one layout in buffers[0] and their number in count. The rebasing start reuses
 * the GPU way with zero coefficients.
 */
#include "stages/fpxx_approx.h"

#include <cstdint>
#include <cstdlib>

#include "base/log.h"
#include "base/process.h"
#include "glsl_sources.h"
#include "gpu/shader.h"
#include "gpu/stage.h"
#include "view/view.h"

static const char *const varyings[] = {"cne", "zdz", "err"};

static const stage_program program = {
    "fpxx_approx", glsl_fpxx_approx_vert, nullptr, nullptr, 3, varyings, nullptr};
// On the compute pipeline over every core, not as a draw on one thread.
static const compute_program compute = {"fpxx_approx compute",    POINTS_FPXX,
                                        glsl_fpxx_approx_vert,    nullptr,
                                        glsl_compute_approx_head, glsl_compute_approx_tail};

// The locations in the program that runs, once it is built.
static void locate(fpxx_approx *s) {
  s->iters = glGetUniformLocation(s->run, "iters");
  s->abcuvw = glGetUniformLocation(s->run, "abcuvw");
  // The attribute is used by the transform-feedback program alone; the compute form takes its
  // points from a bound buffer.
  s->c0 = s->run == s->program ? glGetAttribLocation(s->program, "c0") : -1;
}

void fpxx_approx_create(fpxx_approx *s) {
  stage_create(s, &program, &compute);
  series_create(&s->sr);
  complex_mp_init(&s->z, 53);
  complex_mp_init(&s->dz, 53);
  s->delta_zero = false;
}

void fpxx_approx_destroy(fpxx_approx *s) {
  stage_release(s);
  series_destroy(&s->sr);
  complex_mp_clear(&s->z);
  complex_mp_clear(&s->dz);
}

static void gpu_path(fpxx_approx *s, int *count, const GLuint buffers[2], GLuint query, int n) {
  GLuint before_run = s->run;
  // The choice can change the program that runs, and uniform locations belong to one program, so
  // they are looked up again after a change.
  stage_choose_run(s);
  if (s->run != before_run) locate(s);
  log_message(LOG_DEBUG, "approx GPU\n");
  bool feedback = s->run == s->program;
  if (feedback) {
    point_layout l = point_layout_of(POINTS_FPXX);
    glBindVertexArray(s->vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    // The L form hands the shader real doubles; the plain call would convert them to floats. c is
    // the first thing in a record, hence offset 0.
    glVertexAttribLPointer(s->c0, 2, GL_DOUBLE, l.stride, nullptr);
    glEnableVertexAttribArray(s->c0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
  }
  glUseProgram(s->run);
  // Counted in pairs of doubles: 3 pairs are the first six coefficients, 6 pairs add those of the
  // derivative.
  glUniform2dv(s->abcuvw, de_enabled ? 6 : 3, s->coefficients);
  glUniform1i(s->iters, n);
  int before = *count;
  if (feedback) {
    *count = stage_capture(s->program, s->vao, before, buffers[0], query, true);
    glBindVertexArray(s->vao);
    glDisableVertexAttribArray(s->c0);
    glBindVertexArray(0);
  } else {
    // Each point's record is read, then written, by its own invocation alone.
    stage_dispatch(before, buffers[0], buffers[0]);
  }
  glUseProgram(0);
  log_message(LOG_DEBUG, "approx active_count: %d -> %d\n", before, *count);
  log_message(LOG_DEBUG, "VBO approx: %d -> %d\n", (int)buffers[1], (int)buffers[0]);
}

// Selected pixels: every pixel on pass 0, later those that fpxx_init kept, which is
// what the fill's coordinate records (its texture) say: escaped with a glitch.
static float *read_coordinates(GLuint texture, int w, int h) {
  // Four floats a texel, 16 bytes. The caller frees the result, which is null when memory runs
  // out.
  size_t bytes = (size_t)w * h * 16;
  float *records = (float *)malloc(bytes);
  if (!records) return nullptr;
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, records);
  glBindTexture(GL_TEXTURE_2D, 0);
  return records;
}

static void cpu_path(fpxx_approx *s, int *count, const GLuint buffers[2], GLuint coordinates, int n,
                     int pass, const fpxx_frame *f) {
  int w = f->width, h = f->height;
  log_message(LOG_DEBUG, "approx CPU (overflow risk)\n");
  point_layout l = point_layout_of(POINTS_FPXX);
  // The record's length in doubles, which depends on the layout in use. Fields follow the order of
  // the varyings: c, n and e, then z and perhaps dz, and err in the last place.
  int doubles = l.stride / 8;
  // Room for every pixel, the most the loop below can keep.
  double *out = (double *)calloc((size_t)w * h, (size_t)l.stride);
  float *coords = pass == 0 ? nullptr : read_coordinates(coordinates, w, h);
  // A count of 0 leaves the pass without points. Either pointer may be null here, which free
  // accepts.
  if (!out || (pass != 0 && !coords)) {
    log_message(LOG_ERROR, "approx: out of memory for %d pixels\n", w * h);
    free(out);
    free(coords);
    *count = 0;
    return;
  }
  mpfr_t dre, dim;
  mpfr_init2(dre, 53);
  mpfr_init2(dim, 53);
  int records = 0;
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      if (coords) {
        // OpenGL's rows start at the bottom while i starts at the other end: with h = 1080, row i
        // = 0 is read from texture row 1079.
        const float *c = coords + 4 * ((size_t)(h - 1 - i) * w + j);
        // Keeps pixels with a positive iteration count and a nonzero error. As written, a NaN
        // error keeps the pixel and a NaN count skips it.
        if (!(c[2] > 0 && !(c[3] == 0))) continue;
      }
      pixel_to_complex(dre, dim, w, h, f->v, j + 0.5, i + 0.5);
      mpfr_sub(dre, dre, f->ref->re, MPFR_RNDN);
      mpfr_sub(dim, dim, f->ref->im, MPFR_RNDN);
      double e[6];
      series_eval(&s->sr, dre, dim, de_enabled, e);
      double *rec = out + (size_t)records * doubles;
      rec[0] = e[0];
      rec[1] = e[1];
      // One series serves the whole pass, so all its points start at the same iteration.
      rec[2] = n;
      rec[3] = 0;
      rec[4] = e[2];
      rec[5] = e[3];
      if (de_enabled) {
        rec[6] = e[4];
        rec[7] = e[5];
      }
      rec[doubles - 1] = 0;
      ++records;
    }
  }
  mpfr_clear(dre);
  mpfr_clear(dim);
  if (records == 0) {
    *count = 0;
  } else {
    // Records are packed without gaps, so the first one is pixel (0, 0) only on pass 0, where
    // nothing is skipped.
    if (pass == 0 && out[0] == 0 && out[1] == 0) {
      log_message(LOG_WARN, "approx delta(z)_0 == 0, rendering will probably fail\n");
      s->delta_zero = true;
    }
    if (de_enabled)
      log_message(LOG_DEBUG, "approx data: c %e %e z %e %e dz %e %e\n", out[0], out[1], out[4],
                  out[5], out[6], out[7]);
    else
      log_message(LOG_DEBUG, "approx data: c %e %e z %e %e\n", out[0], out[1], out[4], out[5]);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    // Sends only the filled records. The buffer must already have room for them, since this call
    // allocates nothing.
    glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)records * l.stride, out);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    *count = records;
  }
  free(out);
  free(coords);
  log_message(LOG_DEBUG, "VBO approx: ? -> %d\n", (int)buffers[0]);
}

// The series must run first: its coefficients decide the path and are what both paths evaluate.
// The GPU path reads the points in buffers, while the CPU path selects its pixels again from
// coordinates and only writes buffers[0].
void fpxx_approx_do(fpxx_approx *s, int *count, const GLuint buffers[2], GLuint coordinates,
                    GLuint query, int pass, const fpxx_frame *f, bool approx) {
  s->delta_zero = false;
  int n =
      series_run(&s->sr, f->ref->re, f->ref->im, f->v->radius, approx, de_enabled, s->coefficients);
  series_hand_over(&s->sr, &s->z, &s->dz);
  if (series_gpu_path_ok(s->coefficients, de_enabled))
    gpu_path(s, count, buffers, query, n);
  else
    cpu_path(s, count, buffers, coordinates, n, pass, f);
}

void fpxx_approx_start_at_zero(fpxx_approx *s, int *count, const GLuint buffers[2], GLuint query) {
  s->delta_zero = false;
  // With all twelve at zero the series gives z = 0 and dz = 0 for any c, whether 3 or 6 pairs are
  // sent.
  for (double &c : s->coefficients) c = 0;
  gpu_path(s, count, buffers, query, 0);
}
