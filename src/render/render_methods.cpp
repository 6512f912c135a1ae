// The method table and the fp32 and fp64 passes: one sequence (fill, init, then steps
// until the points are done) on the stages of the method's precision.
#include "base/process.h"
#include "gpu/shader.h"
#include "render/render_driver.h"

escaped_place render_direct_place(render *r) {
  const render_params *p = &r->params;
  const double center[2] = {mpfr_get_d(p->view.re, MPFR_RNDN), mpfr_get_d(p->view.im, MPFR_RNDN)};
  return escaped_place_of(r->er2, p->width, p->height, center,
                          mpfr_get_d(p->view.radius, MPFR_RNDN));
}

// The stages of the current direct method.
static direct_stages *direct_of(render *r) { return &r->direct[r->params.method]; }

static void direct_start(render *r) {
  direct_stages *d = direct_of(r);
  escaped_place place = render_direct_place(r);
  direct_step_start(&d->step, r->buffers[0], r->er2);
  if (compute_pipeline) {
    stage_place_compute(d->step.run, d->step.kind != POINTS_FP32, &place);
    return;
  }
  direct_escaped_start(&d->escaped, r->ida_texture, r->framebuffer, r->buffers[1], &place);
  direct_unescaped_start(&d->unescaped, r->buffers[1]);
}
static void direct_step_op(render *r) {
  direct_step_do(&direct_of(r)->step, &r->count, r->buffers[1], r->query);
}
static void direct_unescaped_op(render *r, int *running) {
  direct_unescaped_do(&direct_of(r)->unescaped, running, r->count, r->buffers[0], r->query);
}
static void direct_escaped_op(render *r) { direct_escaped_do(&direct_of(r)->escaped, r->count); }
static void direct_detect_op(render *r, int every) {
  direct_step_detect(&direct_of(r)->step, every);
}
static GLuint direct_compute_op(render *r) { return direct_of(r)->step.run; }
static void no_prepare(render *) {}

// A direct pass: the points into B0 (their number into r->count), then the step,
// escaped and unescaped stages for the pass.
static void direct_begin(render *r) {
  const render_params *p = &r->params;
  render_log_view(r, render_methods[p->method].name);
  direct_init_do(&direct_of(r)->init, &r->count, r->buffers, r->query, p->width, p->height,
                 &p->view);
  completion_start(&r->step_progress, r->count);
  render_step_begin(r);
  direct_start(r);
}

static const render_step_ops direct_ops = {direct_detect_op,  direct_step_op, direct_unescaped_op,
                                           direct_escaped_op, no_prepare,     direct_compute_op};

// One pass and done: fp32 and fp64 renders take their image as the pass leaves it.
static bool direct_judge(render *r, const render_params *request) {
  if (r->done) return false;
  render_finish(r, request, -1, 0);
  return false;
}

const render_method_entry render_methods[3] = {
    {"fp32", FP32_STEP_ITERS, direct_begin, direct_ops, direct_judge},
    {"fp64", FP64_STEP_ITERS, direct_begin, direct_ops, direct_judge},
    {"fpxx",
     FPXX_STEP_ITERS,
     render_fpxx_begin,
     {render_fpxx_detect_op, render_fpxx_step_op, render_fpxx_unescaped_op, render_fpxx_escaped_op,
      render_fpxx_prepare_op, render_fpxx_compute_op},
     render_fpxx_judge},
};
