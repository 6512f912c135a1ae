/*
 * Builds a table of merged linear steps over a reference orbit and iterates pixels with it.
 * bla_build lays out the levels and fills them from the lowest up, since an entry above level 1
 * merges two of the level below. In each round bla_point_run asks bla_find for the longest valid
 * skip and takes one full perturbation step when there is none. bla_layout and bla_build_levels
 * work on lengths, indices and a callback alone, so tables with other entry types can share them.
 */
#include "perturb/bla.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "base/work_progress.h"
#include "perturb/formula.h"

static double magnitude(const double z[2]) { return std::fabs(z[0]) + std::fabs(z[1]); }

static void cmul(const double a[2], const double b[2], double out[2]) {
  double re = a[0] * b[0] - a[1] * b[1];
  double im = a[0] * b[1] + a[1] * b[0];
  out[0] = re;
  out[1] = im;
}

bla_entry bla_single(const ref_orbit *o, int m) {
  bla_entry e;
  formula_linear(&o->z[2 * m], e.a, e.b);
  e.r = BLA_EPSILON * std::hypot(e.a[0], e.a[1]);
  return e;
}

bla_entry bla_merge(const bla_entry &x, const bla_entry &y, double c_max) {
  bla_entry e;
  cmul(y.a, x.a, e.a);
  cmul(y.a, x.b, e.b);
  e.b[0] += y.b[0];
  e.b[1] += y.b[1];
  double ax = std::hypot(x.a[0], x.a[1]);
  // A zero ax makes this infinite or NaN; the test of ax on the next line discards it.
  double ry = (y.r - std::hypot(x.b[0], x.b[1]) * c_max) / ax;
  e.r = ax > 0 && ry > 0 ? std::min(x.r, ry) : 0;
  // A NaN in x.r passes through std::min but fails this test, so it too ends as radius 0.
  if (!(e.r > 0)) e.r = 0;
  return e;
}

long bla_orbit_limit(long texels) { return texels / 2 - BLA_MAX_LEVELS - 2; }

// Step 0 is left out: length 10 leaves 9 steps, giving 4, 2 and 1 entries at levels 1, 2 and 3,
// and none above.
int bla_level_count(int length, int level) { return length > 1 ? (length - 1) >> level : 0; }

// Entries [from, to) of level l from level l - 1 (or from single steps for level 1).
static void build_range(bla_table *t, const ref_orbit *o, double c_max, int l, int from, int to) {
  for (int j = from; j < to; ++j) {
    bla_entry x, y;
    if (l == 1) {
      x = bla_single(o, 1 + 2 * j);
      y = bla_single(o, 2 + 2 * j);
    } else {
      x = t->entries[t->start[l - 1] + 2 * j];
      y = t->entries[t->start[l - 1] + 2 * j + 1];
    }
    t->entries[t->start[l] + j] = bla_merge(x, y, c_max);
  }
}

int bla_layout(int length, int start[BLA_MAX_LEVELS + 1], int *levels) {
  *levels = 0;
  int total = 0;
  for (int l = 1; l <= BLA_MAX_LEVELS; ++l) {
    start[l] = total;
    int n = bla_level_count(length, l);
    if (n == 0) continue;
    *levels = l;
    // The extra entry is never built and keeps radius 0. For length 10 the levels start at 0, 5
    // and 8, and the total is 10.
    total += n + 1;
  }
  start[0] = 0;
  return total;
}

void bla_build_levels(int length, int levels, void (*range)(void *, int, int, int), void *ctx) {
  int threads = (int)std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
  work_progress progress;
  work_progress_start(&progress, "approximation table", levels, "levels", 1);
  for (int l = 1; l <= levels; ++l) {
    // An abandoned table keeps the levels not built as entries of radius 0: never valid.
    if (!work_progress_at(&progress, l - 1)) return;
    int n = bla_level_count(length, l);
    int parts = n >= (1 << 15) ? threads : 1;
    std::vector<std::thread> pool;
    // The calling thread takes part 0 itself. Neighbouring parts share the same rounded bound, so
    // no entry is missed or built twice.
    for (int k = 1; k < parts; ++k)
      pool.emplace_back(range, ctx, l, (int)((long)n * k / parts),
                        (int)((long)n * (k + 1) / parts));
    range(ctx, l, 0, (int)((long)n / parts));
    // The next level reads this one, so all its threads must finish first.
    for (std::thread &th : pool) th.join();
  }
}

namespace {
struct build_job {
  bla_table *t;
  const ref_orbit *o;
  double c_max;
};
}  // namespace

static void build_job_range(void *ctx, int l, int from, int to) {
  build_job *j = (build_job *)ctx;
  build_range(j->t, j->o, j->c_max, l, from, to);
}

void bla_build(bla_table *t, const ref_orbit *o, double c_max) {
  t->length = o->length;
  int total = bla_layout(o->length, t->start, &t->levels);
  t->entries.assign(total, bla_entry());  // radius 0: never valid
  build_job job = {t, o, c_max};
  bla_build_levels(o->length, t->levels, build_job_range, &job);
}

// Level 1 takes the even places 0, 2, 4 and so on; entry 0 of level 2 falls at 1 and entry 0 of
// level 3 at 3.
int bla_tree_place(int level, int j) { return (j << level) + (1 << (level - 1)) - 1; }

void bla_tree_layout(int length, int levels, const int start[BLA_MAX_LEVELS + 1],
                     std::vector<int> *entry_at) {
  entry_at->assign(std::max(length - 1, 1), -1);
  for (int l = 1; l <= levels; ++l)
    for (int j = 0; j < bla_level_count(length, l); ++j)
      (*entry_at)[bla_tree_place(l, j)] = start[l] + j;
}

// Counts the multiples of 2^(4g + 1) from 0 to length - 2: for length 10, group 0 has 0, 2, 4, 6
// and 8, so 5 texels.
int bla_radii_group_texels(int length, int g) { return ((length - 2) >> (4 * g + 1)) + 1; }

void bla_radii_layout(int length, int levels, const int start[BLA_MAX_LEVELS + 1],
                      float (*log_radius)(const void *ctx, int entry), const void *ctx,
                      std::vector<float> *radii) {
  radii->clear();
  for (int g = 0; g < BLA_RADII_GROUPS; ++g) {
    if (4 * g >= levels) continue;
    int shift = 4 * g + 1;
    for (int k = 0; k <= length - 2; k += 1 << shift)
      for (int l = shift; l < shift + 4; ++l) {
        bool starts = l <= levels && (k & ((1 << l) - 1)) == 0;
        // This can ask for the extra entry of a level (length 10, k = 8, level 1), so log_radius
        // must cope with radius 0.
        radii->push_back(starts ? log_radius(ctx, start[l] + (k >> l)) : -INFINITY);
      }
  }
  // One closing texel of -inf, so the list is not empty even for a table without levels.
  radii->resize(radii->size() + 4, -INFINITY);
}

// Entries starting at step k exist for levels 1 .. top (the last entry of every level,
// which would reach past the orbit, has radius 0), and their radii do not grow with the
// level (a merge's radius is at most its first part's), so the valid levels are
// 1 .. found: bisection.
int bla_find(const bla_table *t, int m, double z_mag, const bla_entry **e) {
  if (m < 1 || m >= t->length) return 0;
  // The tree counts from step 1. An entry starts here only at levels where 2^level divides k: m =
  // 5 gives k = 4, so at most level 2.
  int k = m - 1;
  int top = t->levels;
  while (top > 0 && (k & ((1 << top) - 1)) != 0) --top;
  int found = 0;
  while (found < top) {
    // Rounding up keeps l above found; rounding down would loop forever once top is found + 1.
    int l = (found + top + 1) / 2;
    if (z_mag < t->entries[t->start[l] + (k >> l)].r)
      found = l;
    else
      top = l - 1;
  }
  if (found > 0) *e = &t->entries[t->start[found] + (k >> found)];
  return found;
}

int bla_point_run(bla_point *p, const ref_orbit *o, const bla_table *t, double er2, double s,
                  int rounds) {
  int used = 0;
  while (used < rounds && !p->escaped) {
    ++used;
    // The reference is used up: the full value becomes the difference from Z_0 = 0. This reads Z
    // at index length, so the orbit must hold one point more than it has steps.
    if (p->m == o->length) {
      p->z[0] += o->z[2 * p->m];
      p->z[1] += o->z[2 * p->m + 1];
      p->m = 0;
      if (!o->final) p->err += 1;
    }
    const bla_entry *e = nullptr;
    int level = bla_find(t, p->m, magnitude(p->z), &e);
    if (level > 0) {
      double az[2], bc[2], adz[2];
      cmul(e->a, p->z, az);
      cmul(e->b, p->c, bc);
      cmul(e->a, p->dz, adz);
      p->z[0] = az[0] + bc[0];
      p->z[1] = az[1] + bc[1];
      // The derivative follows the same linear form as z, with the real s in place of c.
      p->dz[0] = adz[0] + e->b[0] * s;
      p->dz[1] = adz[1] + e->b[1] * s;
      // Cannot pass the orbit's end, since the entry that would do so has radius 0 and is never
      // chosen.
      p->m += 1 << level;
      p->n += 1 << level;
    } else {
      const double *Z = &o->z[2 * p->m];
      double full[2] = {Z[0] + p->z[0], Z[1] + p->z[1]}, fdz[2], zz[2], Zz[2];
      cmul(full, p->dz, fdz);
      p->dz[0] = 2 * fdz[0] + s;
      p->dz[1] = 2 * fdz[1];
      // Both products need the old z, so they are formed before it is overwritten.
      cmul(Z, p->z, Zz);
      cmul(p->z, p->z, zz);
      p->z[0] = 2 * Zz[0] + zz[0] + p->c[0];
      p->z[1] = 2 * Zz[1] + zz[1] + p->c[1];
      p->m += 1;
      p->n += 1;
    }
    const double *Z = &o->z[2 * p->m];
    double full[2] = {Z[0] + p->z[0], Z[1] + p->z[1]};
    // Written as a negation so that a NaN counts as escaped.
    if (!(full[0] * full[0] + full[1] * full[1] <= er2)) {
      p->z[0] = full[0];
      p->z[1] = full[1];
      p->escaped = true;
    } else if (magnitude(full) < magnitude(p->z)) {
      // Rebase to the smaller full value. dz stays, being the derivative of the full iterate
      // already, and the next round is a plain step because bla_find returns 0 at m = 0.
      p->z[0] = full[0];
      p->z[1] = full[1];
      p->m = 0;
    }
  }
  return used;
}
