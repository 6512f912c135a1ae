/*
 * Manages the render settings, whose view holds MPFR numbers and so needs explicit initialising,
 * copying and clearing, and picks the arithmetic from the bits that a pixel needs.
 */
#include "render/render_params.h"

#include "base/process.h"
#include "view/view.h"

void render_params_init(render_params *p) {
  *p = render_params();
  view_init(&p->view);
  colouring_init(&p->colour);
}

void render_params_clear(render_params *p) { view_clear(&p->view); }

int render_method_for(const mpfr_t radius, int height) {
  int bits = pixel_precision(radius, (double)height);
  int method = bits <= RENDER_FP32_BITS   ? METHOD_FP32
               : bits <= RENDER_FP64_BITS ? METHOD_FP64
                                          : METHOD_FPXX;
  // Without double support in the GPU, METHOD_FP32 is returned whatever the depth.
  return fp64_supported ? method : METHOD_FP32;
}

void render_params_set_view(render_params *p, const view *v) {
  // The method depends on p->height, so the height must be set before the view.
  p->method = render_method_for(v->radius, p->height);
  view_copy(&p->view, v);
}

// Copies field by field because plain assignment would make both views share MPFR storage. dst
// must already be initialised, and a new field must be added here.
void render_params_copy(render_params *dst, const render_params *src) {
  dst->method = src->method;
  dst->de = src->de;
  dst->approx = src->approx;
  dst->series = src->series;
  view_copy(&dst->view, &src->view);
  dst->weight = src->weight;
  dst->max_glitch = src->max_glitch;
  dst->sharpness = src->sharpness;
  dst->show_glitches = src->show_glitches;
  dst->colour = src->colour;
  dst->width = src->width;
  dst->height = src->height;
  dst->filename = src->filename;
}
