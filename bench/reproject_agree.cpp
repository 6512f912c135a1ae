// How closely zoom video frames reprojected from their two keyframes agree with frames
// rendered directly at their radii, beside how closely two direct renders of the same
// radius agree when one is moved by half a pixel: with one sample a pixel that is the
// noise floor of point sampling (both are equally right, and where filaments are finer
// than a pixel they differ often); with more it is what half a pixel of misplacement
// would cost. For each depth D the keyframes have radii R 2^D and R 2^(D-1) (R the
// view's radius), rendered at KEY_SCALE times the frames' raw size, and the frames lie a
// quarter, a half and three quarters of the way between them. Shares are of pixels
// within 16 levels in every channel; the frames are coloured in the default look, with
// SAMPLES x SAMPLES samples a pixel for frames and direct renders alike.
//   reproject_agree FILE WxH KEY_SCALE SAMPLES D...   (built and run by bench/reproject-agree.sh)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/headless.h"
#include "base/log.h"
#include "gpu/picture_read.h"
#include "parse/parse.h"
#include "render/frame_build.h"
#include "render/render.h"
#include "view/view.h"

// One render for keyframes and frames alike (it resizes itself), with the request of each.
static render the_render;

struct bench_render {
  render &r = the_render;
  render_params p;
};

static void bench_render_init(bench_render *b, int width, int height, int samples) {
  render_params_init(&b->p);
  b->p.de = true;
  b->p.approx = true;
  b->p.max_glitch = 0.02;
  b->p.sharpness = 0.01;
  b->p.width = width * samples;
  b->p.height = height * samples;
  b->p.colour.samples = samples;
}

// Renders centre moved by (dx, dy) pixels of the picture at radius base 2^-halvings.
static void render_at(bench_render *b, const view *centre, const mpfr_t base, double halvings,
                      double dx, double dy) {
  view v;
  view_init(&v);
  view_copy(&v, centre);
  mpfr_set_prec(v.radius, 53);
  mpfr_mul_d(v.radius, base, std::exp2(-halvings), MPFR_RNDN);
  mpfr_t step;
  mpfr_init2(step, 53);
  mpfr_mul_d(step, v.radius, 2.0 * b->p.colour.samples / b->p.height, MPFR_RNDN);
  mpfr_t move;
  mpfr_init2(move, mpfr_get_prec(v.re) + 64);
  mpfr_mul_d(move, step, dx, MPFR_RNDN);
  mpfr_add(v.re, v.re, move, MPFR_RNDN);
  mpfr_mul_d(move, step, dy, MPFR_RNDN);
  mpfr_add(v.im, v.im, move, MPFR_RNDN);
  mpfr_clear(move);
  mpfr_clear(step);
  render_params_set_view(&b->p, &v);
  view_clear(&v);
  for (int turn = 0; turn < 1000000; ++turn) {
    bool more = render_update(&b->r, &b->p, 4.0);
    more = render_display(&b->r, &b->p) || more;
    if (!more) break;
  }
}

static std::vector<unsigned char> picture(bench_render *b, int width, int height) {
  render_draw(&b->r, &b->p, true);
  std::vector<unsigned char> rows(3 * (size_t)width * height);
  picture_read(render_picture(&b->r), width, height, rows.data(), "bench");
  return rows;
}

static double share_within(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b,
                           int levels) {
  size_t n = a.size() / 3, good = 0;
  for (size_t i = 0; i < n; ++i) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a[3 * i + c] - b[3 * i + c]));
    good += d <= levels;
  }
  return (double)good / n;
}

int main(int argc, char **argv) {
  int width = 0, height = 0;
  if (argc < 6 || sscanf(argv[2], "%dx%d", &width, &height) != 2) {
    fprintf(stderr, "usage: reproject_agree FILE WxH KEY_SCALE SAMPLES D...\n");
    return 2;
  }
  double key_scale = atof(argv[3]);
  int samples = atoi(argv[4]);
  log_target = stderr;
  log_level = LOG_WARN;
  view centre;
  view_init(&centre);
  if (!load_parameter_file(argv[1], nullptr, &centre)) return 1;
  int key_width = (int)std::ceil(width * samples * key_scale);
  int key_height = (int)std::ceil(height * samples * key_scale);
  headless h;
  de_enabled = true;
  if (!headless_open(&h, width, height, true)) return 1;
  the_render = render();
  render_init(&the_render);
  bench_render keys, frames;
  bench_render_init(&keys, key_width, key_height, 1);
  bench_render_init(&frames, width, height, samples);
  frame_build b;
  if (!frame_build_create(&b, width * samples, height * samples, samples, key_width, key_height))
    return 1;
  printf("size %dx%d, keyframes %dx%d, samples %d\n", width, height, key_width, key_height,
         samples);
  printf("%6s %8s %12s %12s\n", "depth", "between", "reprojected", "half-pixel");
  for (int i = 5; i < argc; ++i) {
    double depth = atof(argv[i]);
    mpfr_t base;
    mpfr_init2(base, 53);
    mpfr_mul_d(base, centre.radius, std::exp2(depth), MPFR_RNDN);
    for (int k = 0; k < 2; ++k) {
      render_at(&keys, &centre, base, k, 0, 0);
      float *raw = render_raw(&keys.r, key_width, key_height, "bench");
      frame_build_key(&b, 1 - k, raw);
      free(raw);
    }
    for (double between : {0.25, 0.5, 0.75}) {
      std::vector<unsigned char> frame(3 * (size_t)width * height);
      double outer = std::exp2(-between) * key_height / ((double)height * samples);
      frame_build_do(&b, 1, outer, 2 * outer, between, &frames.p, frame.data());
      render_at(&frames, &centre, base, between, 0, 0);
      std::vector<unsigned char> direct = picture(&frames, width, height);
      render_at(&frames, &centre, base, between, 0.5, 0.5);
      std::vector<unsigned char> moved = picture(&frames, width, height);
      printf("%6g %8g %12.4f %12.4f\n", depth, between, share_within(frame, direct, 16),
             share_within(moved, direct, 16));
      fflush(stdout);
    }
    mpfr_clear(base);
  }
  frame_build_destroy(&b);
  render_destroy(&the_render);
  render_params_clear(&keys.p);
  render_params_clear(&frames.p);
  view_clear(&centre);
  headless_close(&h);
  return 0;
}
