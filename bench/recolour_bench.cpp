// Recolouring against rendering: renders one view headless at the given size, then
// colours its raw results again with other palettes, densities, offsets and slopes, and
// prints the render's time and the median time of one colouring pass (glFinish'd), and
// their ratio. A recolouring computes nothing again: it is one pass over the texture.
//   recolour_bench [WIDTH HEIGHT [RE IM RADIUS [PASSES]]]  (built and run by
//   bench/recolour-bench.sh)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/headless.h"
#include "base/log.h"
#include "base/process.h"
#include "gpu/gl_limits.h"
#include "render/render.h"
#include "view/colouring.h"

static double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int main(int argc, char **argv) {
  int w = argc > 2 ? atoi(argv[1]) : 1280, h = argc > 2 ? atoi(argv[2]) : 720;
  const char *re = argc > 5 ? argv[3] : "-0.75", *im = argc > 5 ? argv[4] : "0";
  const char *radius = argc > 5 ? argv[5] : "2";
  int passes = argc > 6 ? atoi(argv[6]) : 40;
  log_target = stderr;
  log_level = LOG_WARN;
  headless host;
  if (!headless_open(&host, w, h, true)) return 1;
  compute_pipeline = gl_has_compute();
  render_params p;
  render_params_init(&p);
  p.width = w;
  p.height = h;
  p.de = true;
  p.approx = true;
  p.max_glitch = 0.02;
  p.sharpness = 0.01;
  view v;
  view_init(&v);
  mpfr_set_str(v.re, re, 10, MPFR_RNDN);
  mpfr_set_str(v.im, im, 10, MPFR_RNDN);
  mpfr_set_str(v.radius, radius, 10, MPFR_RNDN);
  render_params_set_view(&p, &v);
  view_clear(&v);
  render r = render();
  render_init(&r);
  r.on_screen = false;
  if (!render_resize(&r, w, h, p.method)) return 1;
  double start = now();
  for (;;) {
    bool more = render_update(&r, &p, 4.0);
    more = render_display(&r, &p) || more;
    if (!more) break;
  }
  render_draw(&r, &p, true);
  glFinish();
  double render_time = now() - start;
  const char *palettes[] = {"fire", "ocean", "rainbow", "grey", "keys", "classic"};
  std::vector<double> times;
  for (int i = 0; i < passes; ++i) {
    colouring_builtin(&p.colour, palettes[i % 6]);
    colouring_stretch(&p.colour, i % 2 ? 1.25 : 0.8);
    colouring_shift(&p.colour, 0.05);
    p.colour.slopes = i % 3 == 0;
    double t = now();
    render_draw(&r, &p, true);
    glFinish();
    times.push_back(now() - t);
  }
  std::sort(times.begin(), times.end());
  double median = times[times.size() / 2];
  printf(
      "view %s %s @ %s at %dx%d: render %.3f s, recolouring %.2f ms (median of %d, "
      "fastest %.2f ms), render / recolouring %.0f\n",
      re, im, radius, w, h, render_time, 1000 * median, passes, 1000 * times[0],
      render_time / median);
  render_destroy(&r);
  render_params_clear(&p);
  headless_close(&host);
  return 0;
}
