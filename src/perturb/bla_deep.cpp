/*
 * Builds the skip table for orbits whose numbers carry their own exponents. bla_deep_build sizes
 * it, then bla_build_levels calls build_range level by level, which merges pairs from the level
 * below, or pairs of single orbit steps at level 1.
 */
#include "perturb/bla_deep.h"

#include "perturb/formula.h"

static const floatexp zero = {0.0, FLOATEXP_ZERO_EXP};

bla_deep_entry bla_deep_single(const ref_orbit_deep *o, int m) {
  bla_deep_entry e;
  formula_linear(o->z[m], &e.a, &e.b);
  e.r = floatexp_mul(floatexp_make(BLA_EPSILON, 0), floatexp_complex_abs(e.a));
  return e;
}

bla_deep_entry bla_deep_merge(const bla_deep_entry &x, const bla_deep_entry &y, floatexp c_max) {
  bla_deep_entry e;
  e.a = floatexp_complex_mul(y.a, x.a);
  e.b = floatexp_complex_add(floatexp_complex_mul(y.a, x.b), y.b);
  floatexp ax = floatexp_complex_abs(x.a);
  // The quotient counts only if ax is above zero, which the next line checks.
  floatexp ry = floatexp_div(floatexp_sub(y.r, floatexp_mul(floatexp_complex_abs(x.b), c_max)), ax);
  bool valid = floatexp_less(zero, ax) && floatexp_less(zero, ry);
  e.r = valid ? (floatexp_less(ry, x.r) ? ry : x.r) : zero;
  if (!floatexp_less(zero, e.r)) e.r = zero;
  return e;
}

namespace {
struct build_job {
  bla_deep_table *t;
  const ref_orbit_deep *o;
  floatexp c_max;
};
}  // namespace

// May run on several threads at once: a call writes just its own entries of level l and reads the
// finished level below or the orbit.
static void build_range(void *ctx, int l, int from, int to) {
  build_job *j = (build_job *)ctx;
  bla_deep_table *t = j->t;
  for (int k = from; k < to; ++k) {
    bla_deep_entry x, y;
    if (l == 1) {
      x = bla_deep_single(j->o, 1 + 2 * k);
      y = bla_deep_single(j->o, 2 + 2 * k);
    } else {
      x = t->entries[t->start[l - 1] + 2 * k];
      y = t->entries[t->start[l - 1] + 2 * k + 1];
    }
    t->entries[t->start[l] + k] = bla_deep_merge(x, y, j->c_max);
  }
}

void bla_deep_build(bla_deep_table *t, const ref_orbit_deep *o, floatexp c_max) {
  t->length = o->length;
  int total = bla_layout(o->length, t->start, &t->levels);
  bla_deep_entry never = {{0.0, 0.0, FLOATEXP_ZERO_EXP}, {0.0, 0.0, FLOATEXP_ZERO_EXP}, zero};
  // Radius 0 remains in the entry that ends each level, and in levels left unbuilt when the build
  // is abandoned.
  t->entries.assign(total, never);
  build_job job = {t, o, c_max};
  bla_build_levels(o->length, t->levels, build_range, &job);
}
