// The fp64 passes: the fp32 sequence with the double-precision stages.
#include "gpu/shader.h"
#include "render/render.h"

void render_fp64_begin(render *r) {
  const render_params *p = &r->params;
  render_log_view(r, "fp64");
  // The coordinate fill comes first because it sets r->count, the number of points the step
  // tracker below starts from.
  fp64_init_do(&r->fp64_init, &r->count, r->buffers, r->query, p->width, p->height, p->center_re,
               p->center_im, p->radius);
  completion_start(&r->step_progress, r->count);
  render_step_begin(r);
  fp64_step_start(&r->fp64_step, r->buffers[0], r->er2);
  // The escaped and unescaped stages both take buffers[1], where step_op leaves its points;
  // unescaped_op then puts the running ones back into buffers[0] for the next step.
  fp64_escaped_start(&r->fp64_escaped, r->ida_texture, r->framebuffer, r->buffers[1], r->er2,
                     p->width, p->height, p->center_re, p->center_im, p->radius);
  fp64_unescaped_start(&r->fp64_unescaped, r->buffers[1]);
  r->callback = render_fp64_step;
}

static void step_op(render *r) { fp64_step_do(&r->fp64_step, &r->count, r->buffers[1], r->query); }
// The number kept goes out through running and r->count stays as it was, so escaped_op can still
// draw from all the points of the step.
static void unescaped_op(render *r, int *running) {
  fp64_unescaped_do(&r->fp64_unescaped, running, r->count, r->buffers[0], r->query);
}
static void escaped_op(render *r) { fp64_escaped_do(&r->fp64_escaped, r->count); }
static void detect_op(render *r, int every) { fp64_step_detect(&r->fp64_step, every); }

// Runs as r->callback, set when the pass begins.
void render_fp64_step(render *r) {
  static const render_step_ops ops = {FP64_STEP_ITERS, detect_op, step_op, unescaped_op,
                                      escaped_op};
  render_step_with(r, &ops);
}
