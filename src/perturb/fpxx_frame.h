// What a perturbation pass renders: a width x height picture of the view, each of its
// points an offset from the reference.
#pragma once
#include "perturb/complex_mp.h"
#include "view/view.h"

struct fpxx_frame {
  const view *v;
  const complex_mp *ref;
  int width, height;
};

// The view's centre - the reference, at the reference's precision, as two doubles; logs
// them with prefix ("init", "escaped").
void fpxx_offset(const char *prefix, const view *v, const complex_mp *ref, double offset[2]);
