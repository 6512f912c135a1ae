// Bilinear approximation of the perturbation iteration z <- 2 Z_m z + z^2 + c over runs
// of reference iterations: 2^l iterations from m are replaced by z <- A z + B c, valid
// while |z| < R. Deltas and coefficients are doubles here; the arithmetic is kept in a
// few small functions so that it can move to a wider exponent range as a whole.
//
// One step from m: A = 2 Z_m, B = 1; the dropped term is z^2. With |z| < R = eps |A| it
// is at most eps |A| |z|: the step is exact to within a share eps of what it computes.
// Two steps x then y merge into A = A_y A_x, B = A_y B_x + B_y and
// R = max(0, min(R_x, (R_y - |B_x| cmax) / |A_x|)), cmax the largest |c| of the view: a z
// valid for x lands inside R_y after x, so every step of a skip keeps that bound.
//
// The choice of eps. With eps = 2^-53, the rounding of a double, a skip is as exact as
// the perturbation steps it replaces, but most deep pixels then skip little: their
// difference from the reference stays above 2^-53 of it for most of the orbit. A larger
// eps lets a pixel skip sooner and further, at a cost in accuracy: a skip's relative
// error, carried on and grown wherever the pixel's orbit later passes near 0 (and
// rebases), moves its count and distance estimate as a displacement of the pixel would,
// on the deep test views by up to about 3 eps of the view's height (BLA_DISPLACEMENT
// bounds it with a margin; the single-precision placement of the pixels is a sixth of
// that). eps = BLA_EPSILON = 2^-20 keeps it below a hundredth of a pixel at 3840x2160,
// with a little more than half the rounds of 2^-26 on the deep views
// (bench/bla-rounds.sh); 2^-18 starts to change the grey of small clusters of pixels
// near the set by a few levels. A build may set another eps (bench/bla-rounds.sh does).
//
// The table is a binary tree over the orbit: level l (1 .. levels) entry j merges the
// steps 1 + j 2^l .. (j + 1) 2^l. It starts at step 1 since the step from Z_0 = 0,
// z^2 + c, is not linear in z. Magnitudes |z| are taken as |re| + |im| (an upper bound
// that does not underflow), so a skip is never taken outside its radius.
//
// Call order: bla_build per reference; bla_find / bla_point_run any number of times.
#pragma once
#include <vector>

#include "perturb/ref_orbit.h"

#ifndef BLA_EPSILON
#define BLA_EPSILON 0x1p-20
#endif
#define BLA_DISPLACEMENT (8 * BLA_EPSILON)

enum { BLA_MAX_LEVELS = 24 };

struct bla_entry {
  double a[2], b[2];
  double r;
};

struct bla_table {
  // Level 1 first, then level 2, ...; every level ends with one more entry of radius 0,
  // where a run from the level's last start would reach past the orbit.
  std::vector<bla_entry> entries;
  int start[BLA_MAX_LEVELS + 1];  // index of level l's first entry
  int levels;                     // highest level with an entry, 0 for none
  int length;                     // the orbit's length: steps 0 .. length - 1 exist
};

// The single step from iteration m of the orbit.
bla_entry bla_single(const ref_orbit *o, int m);
// x then y.
bla_entry bla_merge(const bla_entry &x, const bla_entry &y, double c_max);
// Entries of level l in a table over an orbit of this length.
int bla_level_count(int length, int level);

// The table's layout over an orbit of this length: start and levels as in bla_table;
// returns the number of entries.
int bla_layout(int length, int start[BLA_MAX_LEVELS + 1], int *levels);
// Runs range(ctx, l, from, to) over the entries of levels 1 .. levels in turn, a level
// of many entries split between several threads.
void bla_build_levels(int length, int levels, void (*range)(void *, int, int, int), void *ctx);

// The radii as the GPU stages read them, four levels to a texel of four floats: group g
// holds levels 4g + 1 .. 4g + 4 of the entries starting at steps k divisible by
// 2^(4g + 1), k = 0 .. length - 2, one texel per k, the groups of levels 1 .. levels one
// after the other (so that group g starts at the sum of bla_radii_group_texels of the
// groups before it, as the stages count it); levels that do not start at k, or do not
// exist, read -inf. log_radius(ctx, i) gives the value of entry i.
enum { BLA_RADII_GROUPS = (BLA_MAX_LEVELS + 3) / 4 };
int bla_radii_group_texels(int length, int g);
void bla_radii_layout(int length, int levels, const int start[BLA_MAX_LEVELS + 1],
                      float (*log_radius)(const void *ctx, int entry), const void *ctx,
                      std::vector<float> *radii);

// The GPU stages' order of the table: a binary tree laid out in order, entry j of level
// l at place (j << l) + 2^(l - 1) - 1. A stage then finds the entry of level l that starts
// at step k as k + 2^(l - 1) - 1, from k and l alone, and entries that start near each
// other lie near each other. The entries of radius 0 that end the levels are left out
// (no stage takes them); entry_at[p] is the table's entry at place p, -1 for none, over
// fewer places than the orbit has iterations.
int bla_tree_place(int level, int j);
void bla_tree_layout(int length, int levels, const int start[BLA_MAX_LEVELS + 1],
                     std::vector<int> *entry_at);

// The longest orbit whose table fits in buffer textures of this many texels: two per
// entry, and fewer entries than the orbit has iterations, plus one per level.
long bla_orbit_limit(long texels);

// Builds every level from the orbit, levels of many entries on several threads.
void bla_build(bla_table *t, const ref_orbit *o, double c_max);

// The longest skip at iteration m for a z of magnitude z_mag: its level (0: none valid)
// and entry.
int bla_find(const bla_table *t, int m, double z_mag, const bla_entry **e);

// One pixel iterated as the GPU stage does: z the difference from Z_m, dz the
// derivative of the full iterate by c scaled by s (starts at 0 with z = 0, m = 0, n = 0).
struct bla_point {
  double c[2], z[2], dz[2];
  double n;      // iteration index of the current iterate
  int m;         // the reference iteration z is taken against
  double err;    // rebases at the end of an orbit that is not final
  bool escaped;  // then z and dz are the full values
};

// Up to rounds rounds (a round is one skip, or one perturbation step, each followed by
// the escape test and the rebase test); returns the rounds used.
int bla_point_run(bla_point *p, const ref_orbit *o, const bla_table *t, double er2, double s,
                  int rounds);
