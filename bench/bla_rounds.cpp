// Rounds per pixel of the rebasing path on a real deep view: the view's reference and
// table as a render makes them, then every pixel of a WIDTH x HEIGHT grid iterated to its
// escape by the CPU model of the stage's rounds (bla_point_run: a skip or a perturbation
// step, then the escape and rebase tests, as the GPU counts them), at most MAX rounds.
// Prints the least, mean, 99th percentile and most rounds of the escaped pixels, the
// mean iterations they represent, how many escaped within MAX, and the shares of the
// rounds by what they do (a skip, or a single step, and why). The approximation's
// epsilon is the one the libraries were built with (BLA_EPSILON).
//   bla_rounds FILE|RE,IM,RADIUS WIDTH HEIGHT [MAX]  (built and run by bench/bla-rounds.sh)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bla_reference.h"

#include "app/headless.h"
#include "base/process.h"
#include "gpu/gl_limits.h"
#include "parse/parse.h"
#include "stages/fpxx_bla.h"
#include "view/view.h"

struct pixel_rounds {
  int rounds;
  double n;
  bool escaped;
};

// What a round does: a skip, or the single step from Z_0, from an odd k (where no entry
// starts), or from an even k for a |z| of this size against |Z_m| (magnitudes |re| + |im|).
enum { KIND_SKIP, KIND_START, KIND_ODD, KIND_LARGE, KIND_MILLI, KIND_EPSILON, KIND_SMALL, KINDS };
static const char *const kind_names[KINDS] = {"skips",
                                              "single steps from Z_0",
                                              "from an odd k",
                                              "from an even k, |z| >= |Z|",
                                              "|Z| > |z| >= 1e-3 |Z|",
                                              "1e-3 |Z| > |z| >= 2 eps |Z|",
                                              "|z| < 2 eps |Z|"};

static int round_kind(const bla_point *p, const ref_orbit *o, const bla_table *t) {
  if (p->m == 0 || p->m == o->length) return KIND_START;
  double z = std::fabs(p->z[0]) + std::fabs(p->z[1]);
  double Z = std::fabs(o->z[2 * p->m]) + std::fabs(o->z[2 * p->m + 1]);
  const bla_entry *e = nullptr;
  if (bla_find(t, p->m, z, &e) > 0) return KIND_SKIP;
  if ((p->m & 1) == 0) return KIND_ODD;
  if (z >= Z) return KIND_LARGE;
  if (z >= 1e-3 * Z) return KIND_MILLI;
  return z >= 2 * BLA_EPSILON * Z ? KIND_EPSILON : KIND_SMALL;
}

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: bla_rounds FILE|RE,IM,RADIUS WIDTH HEIGHT [MAX]\n");
    return 2;
  }
  int w = atoi(argv[2]), h = atoi(argv[3]);
  int most = argc > 4 ? atoi(argv[4]) : 1 << 20;
  log_target = stderr;
  headless hl;
  if (!headless_open(&hl, 64, 64, true)) {
    fprintf(stderr, "bla_rounds: no OpenGL context\n");
    return 1;
  }
  view v;
  view_init(&v);
  if (strchr(argv[1], ',')) {
    // A centre and radius as text: the radius first, which sets the centre's precision.
    std::string text = argv[1];
    size_t a = text.find(','), b = text.find(',', a + 1);
    mpfr_t re, im, r;
    mpfr_init2(r, 53);
    if (b == std::string::npos || mpfr_set_str(r, text.substr(b + 1).c_str(), 10, MPFR_RNDN) != 0 ||
        !radius_is_valid(r)) {
      fprintf(stderr, "bla_rounds: no view in %s\n", argv[1]);
      return 1;
    }
    mpfr_inits2(center_precision(r), re, im, (mpfr_ptr) nullptr);
    mpfr_set_str(re, text.substr(0, a).c_str(), 10, MPFR_RNDN);
    mpfr_set_str(im, text.substr(a + 1, b - a - 1).c_str(), 10, MPFR_RNDN);
    view_set(&v, re, im, r);
    mpfr_clears(re, im, r, (mpfr_ptr) nullptr);
  } else if (!load_parameter_file(argv[1], nullptr, &v)) {
    return 1;
  }
  complex_mp ref;
  complex_mp_init(&ref, 53);
  nucleus_fit fit;
  double er2 = 524288.0 * std::log(2.0);
  fpxx_bla bla;
  bla_reference_make(&v, w, h, er2, &ref, &fit, &bla);
  double offset[2];
  fpxx_offset("bench", &v, &ref, offset);
  double radius = mpfr_get_d(v.radius, MPFR_RNDN), aspect = (double)h / w;
  double s = fpxx_bla_dc_scale(radius, h);
  std::vector<pixel_rounds> pixels((size_t)w * h);
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  std::vector<std::vector<long>> kinds(threads, std::vector<long>(KINDS, 0));
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (int i = (int)t; i < w * h; i += (int)threads) {
        bla_point p = {};
        double x = ((i % w) + 0.5) / w * 2 - 1, y = ((i / w) + 0.5) / h * 2 - 1;
        p.c[0] = offset[0] + x * radius / aspect;
        p.c[1] = offset[1] + y * radius;
        int used = 0;
        for (; used < most && !p.escaped; ++used) {
          ++kinds[t][round_kind(&p, &bla.ref, &bla.bla)];
          bla_point_run(&p, &bla.ref, &bla.bla, er2, s, 1);
        }
        pixels[i] = {used, p.n, p.escaped};
      }
    });
  for (std::thread &th : pool) th.join();
  std::vector<int> rounds;
  double represented = 0;
  for (const pixel_rounds &p : pixels)
    if (p.escaped) {
      rounds.push_back(p.rounds);
      represented += p.n;
    }
  std::sort(rounds.begin(), rounds.end());
  long total = 0;
  for (int r : rounds) total += r;
  size_t n = rounds.size();
  printf("epsilon 2^%g, period %u, orbit %d iterations, %d levels: escaped %zu of %d",
         std::log2(BLA_EPSILON), fit.period, bla.ref.length, bla.bla.levels, n, w * h);
  if (n > 0)
    printf(", rounds least %d, mean %.1f, 99%% %d, most %d, iterations mean %.0f\n", rounds[0],
           (double)total / n, rounds[std::min(n - 1, n * 99 / 100)], rounds.back(),
           represented / n);
  else
    printf("\n");
  // Over every round of every pixel, escaped or not.
  long all = 0, by_kind[KINDS] = {0};
  for (const std::vector<long> &k : kinds)
    for (int j = 0; j < KINDS; ++j) {
      by_kind[j] += k[j];
      all += k[j];
    }
  printf("  rounds:");
  for (int j = 0; j < KINDS && all > 0; ++j)
    printf("%s %s %.3f", j > 0 ? "," : "", kind_names[j], (double)by_kind[j] / all);
  printf("\n");
  fpxx_bla_destroy(&bla);
  complex_mp_clear(&ref);
  view_clear(&v);
  headless_close(&hl);
  return 0;
}
