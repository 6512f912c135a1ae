// An independent reference renderer for deep views, for checking fathomlens's pictures
// where no published reference exists: the centre's orbit in MPFR, every pixel's
// difference from it in 80-bit long double (whose exponent reaches past 1e-4900) with
// rebasing, no approximation. Colours as fathomlens's defaults: distance estimation
// on, weight 0, interior (1.0, 0.7, 0.0), escaped grey tanh(clamp(de / 2, 0, 4)).
//
//   deep_reference RE IM RADIUS WIDTH HEIGHT OUT.ppm [MAX_ITERS]
//   deep_reference --compare A.ppm B.ppm   (the share of pixels within 16 in every channel)
// (built and run by bench/deep-reference.sh)
#include <mpfr.h>

#include "ppm_read.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// Iterates one high-precision orbit at the centre, rounds it to long double and shares it
// read-only between threads that write separate rows of one RGB buffer. Each pixel follows only
// its difference from that orbit, so the orbit must be complete before the rows start, and all
// threads must be joined before the PPM is written. A separate mode compares two finished pictures
// instead.
typedef std::complex<long double> cld;

static long double to_ld(mpfr_srcptr x) { return mpfr_get_ld(x, MPFR_RNDN); }

static int compare(const char *a, const char *b) {
  int wa, ha, wb, hb;
  std::vector<unsigned char> pa, pb;
  if (!read_ppm(a, &wa, &ha, &pa) || !read_ppm(b, &wb, &hb, &pb) || wa != wb || ha != hb) {
    fprintf(stderr, "deep_reference: cannot compare %s and %s\n", a, b);
    return 1;
  }
  long within = 0;
  for (size_t i = 0; i < pa.size(); i += 3) {
    bool near = true;
    for (int k = 0; k < 3; ++k) near = near && std::abs(pa[i + k] - pb[i + k]) <= 16;
    within += near;
  }
  printf("%.3f\n", 100.0 * within / ((double)wa * ha));
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 4 && std::string(argv[1]) == "--compare") return compare(argv[2], argv[3]);
  if (argc < 7) {
    fprintf(stderr, "usage: deep_reference RE IM RADIUS WIDTH HEIGHT OUT.ppm [MAX_ITERS]\n");
    return 2;
  }
  int w = atoi(argv[4]), h = atoi(argv[5]);
  long max_iters = argc > 7 ? atol(argv[7]) : 100000;
  mpfr_t r;
  mpfr_init2(r, 64);
  mpfr_set_str(r, argv[3], 10, MPFR_RNDN);
  // Bits grow as the radius shrinks, so neighbouring pixels stay distinct from the centre: a
  // radius of 1e-100 has exponent -332, and with h = 1023 this gives 64 + 332 + 20 = 416 bits.
  mpfr_prec_t prec = 64 - mpfr_get_exp(r) + 2 * (mpfr_prec_t)std::log2((double)h + 1);
  mpfr_t cx, cy, x, y, xx, yy, xy;
  mpfr_inits2(prec, cx, cy, x, y, xx, yy, xy, (mpfr_ptr) nullptr);
  mpfr_set_str(cx, argv[1], 10, MPFR_RNDN);
  mpfr_set_str(cy, argv[2], 10, MPFR_RNDN);
  mpfr_set_ui(x, 0, MPFR_RNDN);
  mpfr_set_ui(y, 0, MPFR_RNDN);
  const long double er2 = 524288.0L * std::log(2.0L);
  std::vector<cld> Z;
  for (long k = 0; k <= max_iters; ++k) {
    Z.push_back(cld(to_ld(x), to_ld(y)));
    // The escaped value stays in Z as its last entry, so length is the index of a usable point.
    if (std::norm(Z.back()) > er2) break;
    mpfr_sqr(xx, x, MPFR_RNDN);
    mpfr_sqr(yy, y, MPFR_RNDN);
    // The product must be taken before x is overwritten below.
    mpfr_mul(xy, x, y, MPFR_RNDN);
    mpfr_sub(x, xx, yy, MPFR_RNDN);
    mpfr_add(x, x, cx, MPFR_RNDN);
    mpfr_mul_2ui(xy, xy, 1, MPFR_RNDN);
    mpfr_add(y, xy, cy, MPFR_RNDN);
  }
  long length = (long)Z.size() - 1;
  long double radius = to_ld(r);
  long double spacing = radius * std::sqrt(2.0L) / h;
  std::vector<unsigned char> rgb((size_t)w * h * 3);
  auto row = [&](int j) {
    for (int i = 0; i < w; ++i) {
      // The radius spans half the height, and row 0 has the largest imaginary part: with w = h =
      // 4, i = 3 and j = 0 give u = v = 0.75.
      long double u = 2.0L * (i + 0.5L - w / 2.0L) / h, v = 2.0L * (h / 2.0L - (j + 0.5L)) / h;
      cld dc(radius * u, radius * v), z(0), dz(0);
      long m = 0;
      long n = 0;
      bool escaped = false;
      for (; n < max_iters; ++n) {
        // No Z[m + 1] exists here. As Z[0] is 0, folding Z[m] into z and restarting keeps the full
        // value unchanged.
        if (m == length) {
          z += Z[m];
          m = 0;
        }
        // Uses z from before the step, so it must precede the next line. dz is the derivative of
        // the full value, which is why rebasing leaves it alone.
        dz = 2.0L * (Z[m] + z) * dz + 1.0L;
        z = (2.0L * Z[m] + z) * z + dc;
        ++m;
        cld full = Z[m] + z;
        if (std::norm(full) > er2) {
          z = full;
          escaped = true;
          ++n;
          break;
        }
        // A sum smaller than the difference means the two nearly cancel and digits would be lost,
        // so the full value becomes the difference from Z[0].
        if (std::abs(full.real()) + std::abs(full.imag()) <
            std::abs(z.real()) + std::abs(z.imag())) {
          z = full;
          m = 0;
        }
      }
      unsigned char *p = &rgb[3 * ((size_t)j * w + i)];
      if (!escaped) {
        p[0] = 255;
        p[1] = (unsigned char)std::lround(0.7 * 255);
        p[2] = 0;
        continue;
      }
      // z holds the full value here, set on escape.
      long double z2 = std::norm(z);
      long double de = std::log(z2) * std::sqrt(z2) / std::abs(dz) / spacing;
      double shade = std::tanh(std::min(std::max((double)de / 2.0, 0.0), 4.0));
      p[0] = p[1] = p[2] = (unsigned char)std::lround(shade * 255);
    }
  };
  std::vector<std::thread> pool;
  int threads = (int)std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      // Interleaved rows spread costly regions over the threads.
      for (int j = t; j < h; j += threads) row(j);
    });
  for (std::thread &th : pool) th.join();
  FILE *f = fopen(argv[6], "wb");
  if (!f) return 1;
  fprintf(f, "P6\n%d %d\n255\n", w, h);
  fwrite(rgb.data(), 1, rgb.size(), f);
  fclose(f);
  mpfr_clears(r, cx, cy, x, y, xx, yy, xy, (mpfr_ptr) nullptr);
  return 0;
}
