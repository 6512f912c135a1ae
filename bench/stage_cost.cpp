// The cost of one round of the extended-range step stage (fpxx_deep) against one of the
// double stage (fpxx_bla): both stages step the same points of the same view (radius
// 1e-280, inside the double range, where both are right) through the same orbit and
// table for a fixed number of steps, on the feedback pipeline. The view lies inside
// the main cardioid, so no point escapes and every step runs all its rounds on every
// point. Prints the nanoseconds per point round of each and their ratio.
//   stage_cost [POINTS] [STEPS]   (built and run by bench/stage-cost.sh)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/headless.h"
#include "base/process.h"
#include "gpu/shader.h"
#include "gpu/stage.h"
#include "stages/fpxx_bla.h"
#include "stages/fpxx_deep.h"
#include "view/view.h"

// Points of a side x side grid over the view, offsets from the reference (the centre)
// in units of 2^exponent, as the init stage leaves them.
static std::vector<double> grid(int side, double radius, int exponent, int count) {
  point_layout l = point_layout_of(POINTS_FPXX);
  int doubles = l.stride / 8;
  std::vector<double> d((size_t)count * doubles, 0.0);
  for (int i = 0; i < count; ++i) {
    double u = (i % side + 0.5) / side * 2 - 1, v = (i / side + 0.5) / side * 2 - 1;
    d[(size_t)i * doubles] = std::ldexp(radius * u, -exponent);
    d[(size_t)i * doubles + 1] = std::ldexp(radius * v, -exponent);
  }
  return d;
}

template <class S, class Start, class Do>
static double time_stage(S *s, Start start, Do step, const std::vector<double> &points,
                         GLuint buffers[2], GLuint query, int count, int steps) {
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)(points.size() * 8), points.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  start(s, buffers[0]);
  int n = count;
  step(s, &n, buffers[1], query);  // warm up: the shader compiles on first use
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < steps; ++i) {
    n = count;
    step(s, &n, buffers[1], query);
    if (n != count) fprintf(stderr, "stage_cost: %d of %d points kept\n", n, count);
  }
  glFinish();
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(t1 - t0).count() * 1e9 /
         ((double)count * steps * REBASE_STEP_ROUNDS);
}

int main(int argc, char **argv) {
  int side = argc > 1 ? atoi(argv[1]) : 256;
  int steps = argc > 2 ? atoi(argv[2]) : 10;
  int count = side * side;
  headless h;
  de_enabled = true;
  if (!headless_open(&h, 64, 64, true) || !fp64_supported) {
    fprintf(stderr, "stage_cost: no OpenGL context with fp64\n");
    return 1;
  }
  compute_pipeline = false;
  view v;
  view_init(&v);
  mpfr_set_prec(v.re, 1000);
  mpfr_set_prec(v.im, 1000);
  mpfr_set_d(v.re, -0.1, MPFR_RNDN);
  mpfr_set_d(v.im, 0.1, MPFR_RNDN);
  mpfr_set_str(v.radius, "1e-280", 10, MPFR_RNDN);
  double radius = 1e-280, er2 = 524288.0 * 0.69314718055994530942;
  int exponent = fpxx_deep_exponent(v.radius);
  complex_mp ref;  // at the view's centre
  complex_mp_init(&ref, 1000);
  mpfr_set(ref.re, v.re, MPFR_RNDN);
  mpfr_set(ref.im, v.im, MPFR_RNDN);
  const fpxx_frame frame = {&v, &ref, side, side};
  GLuint buffers[2], query;
  glGenBuffers(2, buffers);
  for (GLuint b : buffers) {
    glBindBuffer(GL_ARRAY_BUFFER, b);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)count * point_layout_of(POINTS_FPXX).stride, nullptr,
                 GL_DYNAMIC_COPY);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glGenQueries(1, &query);
  fpxx_bla bla;
  fpxx_bla_create(&bla);
  double t_double = time_stage(
      &bla,
      [&](fpxx_bla *s, GLuint src) {
        fpxx_bla_plan(s, er2, &frame, nullptr);
        fpxx_bla_compute(s);
        fpxx_bla_start(s, src, count, er2, &frame);
      },
      fpxx_rebase_do, grid(side, radius, 0, count), buffers, query, count, steps);
  fpxx_bla_destroy(&bla);
  fpxx_deep deep;
  fpxx_deep_create(&deep);
  double t_deep = time_stage(
      &deep,
      [&](fpxx_deep *s, GLuint src) {
        fpxx_deep_plan(s, er2, &frame, nullptr);
        fpxx_deep_compute(s);
        fpxx_deep_start(s, src, count, er2, &frame);
      },
      fpxx_rebase_do, grid(side, radius, exponent, count), buffers, query, count, steps);
  fpxx_deep_destroy(&deep);
  printf("points %d, steps %d of %d rounds\n", count, steps, REBASE_STEP_ROUNDS);
  printf("double          %8.2f ns per point round\n", t_double);
  printf("extended range  %8.2f ns per point round\n", t_deep);
  printf("ratio           %8.2f\n", t_deep / t_double);
  glDeleteBuffers(2, buffers);
  glDeleteQueries(1, &query);
  complex_mp_clear(&ref);
  view_clear(&v);
  headless_close(&h);
  return 0;
}
