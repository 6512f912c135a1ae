// The bilinear-approximation table of perturb/bla.h in extended range, for views past
// the double range: the same tree over the orbit, the same merge rules and the same
// epsilon, with coefficients and radii that keep their own exponents (a skip's B grows
// with the product of the orbit's 2 Z over the run, its R falls with the view's size,
// both far past the double range at depth).
#pragma once
#include <vector>

#include "perturb/bla.h"
#include "perturb/floatexp.h"
#include "perturb/ref_orbit_deep.h"

struct bla_deep_entry {
  floatexp_complex a, b;
  floatexp r;
};

struct bla_deep_table {
  std::vector<bla_deep_entry> entries;  // laid out as bla_table's
  int start[BLA_MAX_LEVELS + 1];
  int levels;
  int length;
};

bla_deep_entry bla_deep_single(const ref_orbit_deep *o, int m);
bla_deep_entry bla_deep_merge(const bla_deep_entry &x, const bla_deep_entry &y, floatexp c_max);
void bla_deep_build(bla_deep_table *t, const ref_orbit_deep *o, floatexp c_max);
