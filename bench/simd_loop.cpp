// The seahorse view's direct iterations as this machine's CPU runs them at its best, for
// bench/simd-loop.sh: the program's own iteration (z <- z^2 + c with the derivative
// dz <- 2 z dz + 1, from z = 0, until |z|^2 passes the program's escape radius squared,
// the main cardioid and the period-2 disc taken as interior at sight) over the program's
// pixel grid, four doubles to an AVX2 register with fused multiply-adds, two registers
// interleaved on each thread, every core through OpenMP, and a lane taking the next
// pixel as soon as its own escapes. Prints the best and the median time of the loop
// alone (no start-up) and the iteration total; given the program's OpenEXR file of the
// same view, also that picture's total (the whole iterations of its escaped pixels).
//
//   simd_loop WIDTH HEIGHT RE IM RADIUS LIMIT RUNS [EXR]
#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "output/exr_read.h"

namespace {

struct grid {
  int width, height;
  double re, im, radius;
};

// The pixel's c as the program's coordinate fill makes it: a float view coordinate from
// -aspect to aspect across and -1 to 1 up, at the pixel's centre, scaled by the radius
// about the centre in doubles. Pixel 0 is the bottom row's first.
void pixel_c(const grid &g, int pixel, double *cr, double *ci) {
  int x = pixel % g.width, y = pixel / g.width;
  float aspect = (float)g.width / (float)g.height;
  float tx = -aspect + ((float)x + 0.5f) * (2.0f * aspect / (float)g.width);
  float ty = -1.0f + ((float)y + 0.5f) * (2.0f / (float)g.height);
  *cr = g.radius * (double)tx + g.re;
  *ci = g.radius * (double)ty + g.im;
}

bool interior(double cr, double ci) {
  double a = cr - 0.25, q = a * a + ci * ci;
  if (q * (q + a) < 0.25 * ci * ci) return true;
  double b = cr + 1.0;
  return b * b + ci * ci < 0.0625;
}

// Eight lanes in two registers of each quantity; pixel[k] is lane k's pixel, -1 idle.
struct lanes {
  __m256d zr[2], zi[2], dr[2], di[2], cr[2], ci[2], n[2];
  int pixel[8];
};

double &lane(__m256d *v, int k) { return ((double *)&v[k / 4])[k % 4]; }

// Gives lane k the next pixel of next .. end that takes iterations (interior ones count
// 0); an idle lane iterates c = 0, which never escapes, and is never counted.
void lane_load(lanes *l, int k, const grid &g, int *next, int end, double *counts) {
  l->pixel[k] = -1;
  double cr = 0, ci = 0;
  while (*next < end) {
    int p = (*next)++;
    pixel_c(g, p, &cr, &ci);
    if (!interior(cr, ci)) {
      l->pixel[k] = p;
      break;
    }
    counts[p] = 0;
    cr = ci = 0;
  }
  lane(l->zr, k) = lane(l->zi, k) = lane(l->dr, k) = lane(l->di, k) = 0;
  lane(l->cr, k) = cr;
  lane(l->ci, k) = ci;
  lane(l->n, k) = l->pixel[k] >= 0 ? 0 : -1e300;
}

// The counts of pixels first .. end-1: iterations up to and with the one that escaped,
// or the limit.
void iterate_range(const grid &g, int first, int end, double limit, double *counts) {
  const __m256d er2 = _mm256_set1_pd(524288.0 * std::log(2.0));
  const __m256d one = _mm256_set1_pd(1.0), two = _mm256_set1_pd(2.0);
  const __m256d most = _mm256_set1_pd(limit);
  lanes l;
  int next = first, busy = 0;
  for (int k = 0; k < 8; ++k) {
    lane_load(&l, k, g, &next, end, counts);
    busy += l.pixel[k] >= 0;
  }
  while (busy > 0) {
    __m256d done[2];
    for (int v = 0; v < 2; ++v) {
      __m256d zr = l.zr[v], zi = l.zi[v], dr = l.dr[v], di = l.di[v];
      l.dr[v] = _mm256_fmadd_pd(two, _mm256_fmsub_pd(zr, dr, _mm256_mul_pd(zi, di)), one);
      l.di[v] = _mm256_mul_pd(two, _mm256_fmadd_pd(zr, di, _mm256_mul_pd(zi, dr)));
      l.zr[v] = _mm256_add_pd(_mm256_fmsub_pd(zr, zr, _mm256_mul_pd(zi, zi)), l.cr[v]);
      l.zi[v] = _mm256_fmadd_pd(_mm256_add_pd(zr, zr), zi, l.ci[v]);
      l.n[v] = _mm256_add_pd(l.n[v], one);
      __m256d m2 = _mm256_fmadd_pd(l.zr[v], l.zr[v], _mm256_mul_pd(l.zi[v], l.zi[v]));
      done[v] =
          _mm256_or_pd(_mm256_cmp_pd(m2, er2, _CMP_GT_OQ), _mm256_cmp_pd(l.n[v], most, _CMP_GE_OQ));
    }
    int mask = _mm256_movemask_pd(done[0]) | _mm256_movemask_pd(done[1]) << 4;
    for (int k = 0; mask && k < 8; ++k) {
      if (!(mask >> k & 1) || l.pixel[k] < 0) continue;
      counts[l.pixel[k]] = lane(l.n, k);
      lane_load(&l, k, g, &next, end, counts);
      busy -= l.pixel[k] < 0;
    }
  }
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[(v.size() - 1) / 2];
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 8) {
    fprintf(stderr, "usage: %s WIDTH HEIGHT RE IM RADIUS LIMIT RUNS [EXR]\n", argv[0]);
    return 1;
  }
  grid g = {atoi(argv[1]), atoi(argv[2]), atof(argv[3]), atof(argv[4]), atof(argv[5])};
  double limit = atof(argv[6]);
  int runs = std::max(1, atoi(argv[7]));
  int pixels = g.width * g.height;
  std::vector<double> counts(pixels);
  std::vector<double> times;
  const int chunk = 256;  // the pixels a thread takes at a time
  // The thread team starts before the timed runs, so that a single run times the loop alone.
#pragma omp parallel
  { (void)omp_get_thread_num(); }
  for (int run = 0; run < runs; ++run) {
    double start = omp_get_wtime();
#pragma omp parallel for schedule(dynamic, 1)
    for (int first = 0; first < pixels; first += chunk)
      iterate_range(g, first, std::min(pixels, first + chunk), limit, counts.data());
    times.push_back(omp_get_wtime() - start);
  }
  double total = 0;
  for (double n : counts) total += n;
  printf("loop: %d threads, best %.4f s, median %.4f s of %d runs, %.0f iterations\n",
         omp_get_max_threads(), *std::min_element(times.begin(), times.end()), median(times), runs,
         total);
  if (argc < 9) return 0;
  exr_raw raw;
  if (!exr_read(argv[8], &raw)) return 1;
  if (raw.width != g.width || raw.height != g.height) {
    fprintf(stderr, "%s: %dx%d, not the grid's %dx%d\n", argv[8], raw.width, raw.height, g.width,
            g.height);
    exr_raw_free(&raw);
    return 1;
  }
  // An escaped pixel's continuous count is 1 + n less a fraction: its whole part is n.
  double theirs = 0;
  int unescaped = 0;
  for (int p = 0; p < pixels; ++p) {
    float count = raw.texels[4 * p];
    if (count > 0)
      theirs += std::floor((double)count);
    else
      unescaped += 1;
  }
  printf("program: %.0f iterations in its escaped pixels (%+.4f %% of the loop's), %d unescaped\n",
         theirs, 100 * (theirs - total) / total, unescaped);
  exr_raw_free(&raw);
  return 0;
}
