// Seeded random views for bench/soak.sh, and the small picture tools it needs.
//
//   soak_views views SEED COUNT FIXTURES   one view a line: KIND RE IM RADIUS MAX_ITERS
//   soak_views join COLS ROWS OUT.ppm TILE.ppm...   tiles (row by row) into one PPM
//   soak_views flat A.ppm                  the share of pixels of the commonest colour
//
// Boundary views down to 1e-13 come from a walk in long double: render a coarse grid,
// move to an escaping pixel of the least distance estimate, shrink, repeat. Deeper views
// sit about the centres of deep parameter files (FIXTURES: lines "RE IM RADIUS"), offset
// by a random multiple of the radius and zoomed to a random depth; past a file's own
// depth the extra digits are random, so those views are flat (interior or smooth
// exterior). Views about the Misiurewicz point i reach every depth on the boundary.
// Interior views sit inside components; neck views straddle the pinch points
// of the period-doubling cascade.
#include <mpfr.h>

#include "ppm_read.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

typedef long double ld;
typedef std::complex<ld> cld;

static std::mt19937_64 rng;

static ld uniform(ld a, ld b) { return a + (b - a) * (ld)(rng() >> 11) / (ld)(1ULL << 53); }

// Escapes within max iterations? de is the distance estimate (in the plane) when so.
static bool escapes(cld c, int max, ld *de) {
  cld z(0), dz(0);
  for (int n = 0; n < max; ++n) {
    dz = 2.0L * z * dz + 1.0L;
    z = z * z + c;
    if (std::norm(z) > 1e10L) {
      ld a = std::abs(z);
      *de = a * std::log(a) / std::abs(dz);
      return true;
    }
  }
  return false;
}

// A boundary view of radius about target, by a walk from the whole set.
static void walk(ld target, ld *re, ld *im, ld *radius) {
  cld c(-0.75L, 0.0L);
  ld r = 1.5L;
  const int g = 24;
  while (r > target) {
    ld best = INFINITY;
    cld pick = c;
    std::vector<std::pair<ld, cld>> near;
    for (int j = 0; j < g; ++j)
      for (int i = 0; i < g; ++i) {
        cld p = c + cld(r * (2.0L * (i + uniform(0, 1)) / g - 1),
                        r * (2.0L * (j + uniform(0, 1)) / g - 1));
        ld de;
        if (!escapes(p, 20000, &de)) continue;
        if (de < r / 8) near.push_back({de, p});
        if (de < best) best = de, pick = p;
      }
    if (!near.empty()) pick = near[rng() % near.size()].second;
    c = pick;
    r = std::max(r / uniform(3, 12), (ld)0);
  }
  *re = c.real();
  *im = c.imag();
  *radius = r;
}

// RE + offset, printed with enough digits for radius.
static std::string offset(const std::string &base, ld off, ld radius) {
  int digits = (int)(-std::log10(radius)) + 20;
  mpfr_prec_t prec = (mpfr_prec_t)(digits * 3.33) + 64;
  mpfr_t x, d;
  mpfr_inits2(prec, x, d, (mpfr_ptr) nullptr);
  mpfr_set_str(x, base.c_str(), 10, MPFR_RNDN);
  // off * radius, with random low digits past the base's own precision
  mpfr_set_ld(d, off, MPFR_RNDN);
  mpfr_t rr;
  mpfr_init2(rr, prec);
  mpfr_set_ld(rr, std::log10(radius), MPFR_RNDN);
  mpfr_exp10(rr, rr, MPFR_RNDN);
  mpfr_mul(d, d, rr, MPFR_RNDN);
  mpfr_add(x, x, d, MPFR_RNDN);
  std::vector<char> buf(digits + 64);
  mpfr_snprintf(buf.data(), buf.size(), "%.*Re", digits, x);
  mpfr_clears(x, d, rr, (mpfr_ptr) nullptr);
  return buf.data();
}

static int views(unsigned long seed, int count, const char *fixtures) {
  rng.seed(seed);
  std::vector<std::vector<std::string>> fix;
  std::ifstream in(fixtures);
  std::string a, b, r;
  while (in >> a >> b >> r) fix.push_back({a, b, r});
  for (int k = 0; k < count; ++k) {
    int kind = k % 9;
    if (kind >= 2 && kind <= 4 && fix.empty()) kind = 5;
    if (kind <= 1 || kind == 7) {  // fp32 and fp64 boundary views
      ld target = std::pow(10.0L, kind != 1 ? uniform(-3, -6) : uniform(-6, -13));
      ld re, im, rad;
      walk(target, &re, &im, &rad);
      printf("%s %.21Le %.21Le %.3Le 200000\n", kind != 1 ? "shallow" : "double", re, im, rad);
    } else if (kind <= 4) {   // about a deep file's centre
      std::vector<int> pool;  // the files deep enough for the band
      for (size_t i = 0; i < fix.size(); ++i)
        if (kind == 2 || std::stold(fix[i][2]) < 1e-290L) pool.push_back((int)i);
      if (pool.empty()) pool.push_back(0);
      const std::vector<std::string> &f = fix[pool[rng() % pool.size()]];
      ld own = std::log10(std::stold(f[2]));
      ld lo = kind == 2 ? -13 : -290, hi = kind == 2 ? std::max(own, (ld)-290) : own;
      if (kind == 4) lo = own - 5, hi = -4000;  // past the file's depth: flat views
      ld exp10 = uniform(lo, hi);
      if (kind != 4 && exp10 < own) exp10 = own;
      ld rad = std::pow(10.0L, exp10);
      // half the flat views sit on the file's own centre (a minibrot's nucleus, often)
      ld spread = kind == 4 && rng() % 2 ? 0 : 1;
      std::string re = offset(f[0], spread * uniform(-1, 1), rad);
      std::string im = offset(f[1], spread * uniform(-1, 1), rad);
      printf("%s %s %s %.3Le %d\n",
             kind == 2   ? "fpxx"
             : kind == 3 ? "extended"
                         : "flat",
             re.c_str(), im.c_str(), rad, 2200000);
    } else if (kind == 8) {  // near the Misiurewicz point i: boundary at every depth
      ld rad = std::pow(10.0L, uniform(-3, -4000));
      std::string re = offset("0", uniform(-1, 1), rad), im = offset("1", uniform(-1, 1), rad);
      printf("misiurewicz %s %s %.3Le 200000\n", re.c_str(), im.c_str(), rad);
    } else if (kind == 5) {  // inside a component
      static const ld centres[][3] = {{-0.1L, 0.0L, 0.4L},
                                      {-1.0L, 0.0L, 0.2L},
                                      {-0.12256116687665L, 0.74486176661974L, 0.06L},
                                      {-1.75487766624669L, 0.0L, 0.015L},
                                      {0.28227139076691L, 0.53006061757852L, 0.03L}};
      const ld *cc = centres[rng() % 5];
      ld rad = std::pow(10.0L, uniform(-3, -12)) * cc[2];
      printf("interior %.21Le %.21Le %.3Le 200000\n", cc[0] + uniform(-0.3L, 0.3L) * cc[2],
             cc[1] + uniform(-0.3L, 0.3L) * cc[2], rad);
    } else {  // a neck of the period-doubling cascade
      static const ld necks[] = {-0.75L, -1.25L, -1.368098939425L};
      ld x = necks[rng() % 3];
      ld rad = std::pow(10.0L, uniform(-3, -7));
      printf("neck %.21Le %.21Le %.3Le 1000000\n", x + uniform(-0.5L, 0.5L) * rad,
             uniform(-0.5L, 0.5L) * rad, rad);
    }
  }
  return 0;
}

static int join(int cols, int rows, const char *out, char **tiles) {
  int w = 0, h = 0;
  std::vector<std::vector<unsigned char>> px(cols * rows);
  for (int t = 0; t < cols * rows; ++t)
    if (!read_ppm(tiles[t], &w, &h, &px[t]))
      return fprintf(stderr, "cannot read %s\n", tiles[t]), 1;
  FILE *f = fopen(out, "wb");
  fprintf(f, "P6\n%d %d\n255\n", w * cols, h * rows);
  for (int j = 0; j < h * rows; ++j)
    for (int i = 0; i < cols; ++i)
      fwrite(&px[(j / h) * cols + i][(size_t)(j % h) * w * 3], 1, w * 3, f);
  fclose(f);
  return 0;
}

static int flat(const char *path) {
  int w, h;
  std::vector<unsigned char> px;
  if (!read_ppm(path, &w, &h, &px)) return 1;
  std::map<long, long> counts;
  long most = 0;
  for (size_t i = 0; i < px.size(); i += 3)
    most = std::max(most, ++counts[px[i] << 16 | px[i + 1] << 8 | px[i + 2]]);
  printf("%.3f\n", 100.0 * most / ((double)w * h));
  return 0;
}

int main(int argc, char **argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "views" && argc == 5)
    return views(strtoul(argv[2], nullptr, 10), atoi(argv[3]), argv[4]);
  if (cmd == "join" && argc > 5) return join(atoi(argv[2]), atoi(argv[3]), argv[4], argv + 5);
  if (cmd == "flat" && argc == 3) return flat(argv[2]);
  fprintf(stderr, "usage: soak_views views SEED COUNT FIXTURES | join C R OUT T... | flat A\n");
  return 2;
}
