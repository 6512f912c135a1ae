// What one render is asked to produce, and the rule that picks the numeric method from
// the depth of the view: fp32 up to 23 bits per pixel step, fp64 from 24 to 52, fpxx
// (perturbation) from 53; without a 4.1 context always fp32.
// Call order: render_params_init; render_params_set_view whenever the view changes;
// render_params_copy into another initialised record; render_params_clear at the end.
#pragma once
#include <mpfr.h>

#include "view/colouring.h"
#include "view/view.h"

enum render_method { METHOD_FP32 = 0, METHOD_FP64 = 1, METHOD_FPXX = 2 };

struct render_params {
  int method;
  bool de;
  bool approx;
  bool series;  // fpxx: series approximation and glitch passes instead of rebasing
  struct view view;
  double weight;
  double max_glitch;
  double sharpness;
  bool show_glitches;
  colouring colour;  // how the raw results become the picture (no render depends on it)
  int width;
  int height;
  const char *filename;  // the parameter file the view came from, or null
};

void render_params_init(render_params *p);
void render_params_clear(render_params *p);
// The method for a view of this radius at the record's height: the direct methods while
// the bits a pixel needs (view/view.h: pixel_precision) stay 3 below their significand's
// 24 and 53. Nearer it, the rounding of the iterations grows past a pixel's spacing
// where orbits linger (fp64 at 52 bits put 1.7 % of a 1e-13 view near -1.76 wrong, at 51
// bits 0.35 %; fp32 at 23 bits 0.3 % of a 5e-5 view there), and perturbation is right.
enum { RENDER_FP32_BITS = 21, RENDER_FP64_BITS = 50 };
int render_method_for(const mpfr_t radius, int height);
// A copy of v (each number at its own precision), and the method its depth calls for.
void render_params_set_view(render_params *p, const view *v);
void render_params_copy(render_params *dst, const render_params *src);
