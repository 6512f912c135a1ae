// The CPU work before a deep render's first step, part by part: the box period search
// and the nucleus refinement that place the first reference, then the reference orbit
// and its approximation table, for the views of parameter files at a given image size
// (the box and the reference as the renderer chooses them, the orbit as the double path
// takes it: views past the double range end theirs there only at the longest orbit). Prints the
// median of RUNS runs of each part, in seconds.
//
//   first_reference WxH RUNS FILE...
// (built and run by bench/first-reference.sh)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "parse/parse.h"
#include "perturb/bla.h"
#include "perturb/nucleus.h"
#include "perturb/ref_orbit.h"
#include "view/view.h"

static double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static double median(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

int main(int argc, char **argv) {
  int w = 0, h = 0;
  if (argc < 4 || sscanf(argv[1], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || atoi(argv[2]) <= 0) {
    fprintf(stderr, "usage: first_reference WxH RUNS FILE...\n");
    return 2;
  }
  int runs = atoi(argv[2]);
  log_target = stderr;
  log_level = LOG_WARN;
  // The renderer's escape radius and its longest orbit.
  const double er2 = 524288.0 * std::log(2.0);
  printf("%-44s %7s %6s %8s %8s %8s %8s %8s\n", "view", "period", "bits", "orbit", "box", "refine",
         "orbit s", "table s");
  for (int a = 3; a < argc; ++a) {
    view v;
    view_init(&v);
    if (!load_parameter_file(argv[a], nullptr, &v)) continue;
    double r = mpfr_get_d(v.radius, MPFR_RNDN);
    std::vector<double> box, refine, orbit, table;
    unsigned period = 0;
    long bits = 0;
    int length = 0;
    for (int k = 0; k < runs; ++k) {
      mpfr_t cx, cy, size;
      mpfr_inits2(53, cx, cy, size, (mpfr_ptr)0);
      pixel_to_complex(cx, cy, w, h, &v, 0.5 * w + 0.5, 0.5 * h + 0.5);
      double t0 = now();
      period = box_period(cx, cy, v.radius, 100000);
      double t1 = now();
      if (period) nucleus_refine(period, cx, cy, size);
      double t2 = now();
      ref_orbit o;
      ref_orbit_compute(&o, cx, cy, er2, 2 * r / h * 0x1p-10, REF_ORBIT_MAX_ITERS);
      double t3 = now();
      bla_table t;
      bla_build(&t, &o, r * std::hypot(1.0, (double)w / h));
      double t4 = now();
      box.push_back(t1 - t0);
      refine.push_back(t2 - t1);
      orbit.push_back(t3 - t2);
      table.push_back(t4 - t3);
      bits = (long)mpfr_get_prec(cx);
      length = o.length;
      mpfr_clears(cx, cy, size, (mpfr_ptr)0);
    }
    const char *name = strrchr(argv[a], '/') ? strrchr(argv[a], '/') + 1 : argv[a];
    printf("%-44s %7u %6ld %8d %8.3f %8.3f %8.3f %8.3f\n", name, period, bits, length, median(box),
           median(refine), median(orbit), median(table));
    view_clear(&v);
  }
  return 0;
}
