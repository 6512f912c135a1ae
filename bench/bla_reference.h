// The benchmarks' first reference of a deep view as a render takes it: the nucleus found
// about the centre pixel (or the centre pixel itself), its orbit and table in the
// rebasing stage s (created here; the caller destroys it). ref must be initialised;
// returns whether a nucleus was found, its period in fit->period.
#pragma once

#include "perturb/nucleus_fit.h"
#include "stages/fpxx_bla.h"
#include "view/view.h"

static inline bool bla_reference_make(const view *v, int w, int h, double er2, complex_mp *ref,
                                      nucleus_fit *fit, fpxx_bla *s) {
  pixel_to_complex(ref->re, ref->im, w, h, v, 0.5 * w + 0.5, 0.5 * h + 0.5);
  bool fitted = nucleus_fit_find(fit, ref->re, ref->im, v->radius, REF_ORBIT_MAX_ITERS);
  if (!fitted) fit->period = 0;
  const fpxx_frame frame = {v, ref, w, h};
  fpxx_bla_create(s);
  fpxx_bla_plan(s, er2, &frame, fitted ? fit : nullptr);
  fpxx_bla_compute(s);
  return fitted;
}
