// The method table and the fp32 and fp64 passes: one sequence (fill, init, then steps
// until the points are done) on each precision's stages.
#include "app/process.h"
#include "gpu/shader.h"
#include "render/render_driver.h"

escaped_place render_direct_place(render *r) {
  const render_params *p = &r->params;
  const double center[2] = {mpfr_get_d(p->view.re, MPFR_RNDN), mpfr_get_d(p->view.im, MPFR_RNDN)};
  return escaped_place_of(r->er2, p->width, p->height, center,
                          mpfr_get_d(p->view.radius, MPFR_RNDN));
}

static void fp32_init_op(render *r) {
  const render_params *p = &r->params;
  fp32_init_do(&r->fp32_init, &r->count, r->buffers, r->query, p->width, p->height, &p->view);
}
static void fp32_start_op(render *r) {
  escaped_place place = render_direct_place(r);
  fp32_step_start(&r->fp32_step, r->buffers[0], r->er2);
  if (compute_pipeline) {
    stage_place_compute(r->fp32_step.run, false, &place);
    return;
  }
  fp32_escaped_start(&r->fp32_escaped, r->ida_texture, r->framebuffer, r->buffers[1], &place);
  fp32_unescaped_start(&r->fp32_unescaped, r->buffers[1]);
}
static void fp32_step_op(render *r) {
  fp32_step_do(&r->fp32_step, &r->count, r->buffers[1], r->query);
}
static void fp32_unescaped_op(render *r, int *running) {
  fp32_unescaped_do(&r->fp32_unescaped, running, r->count, r->buffers[0], r->query);
}
static void fp32_escaped_op(render *r) { fp32_escaped_do(&r->fp32_escaped, r->count); }
static void fp32_detect_op(render *r, int every) { fp32_step_detect(&r->fp32_step, every); }
static GLuint fp32_compute_op(render *r) { return r->fp32_step.run; }

static void fp64_init_op(render *r) {
  const render_params *p = &r->params;
  fp64_init_do(&r->fp64_init, &r->count, r->buffers, r->query, p->width, p->height, &p->view);
}
static void fp64_start_op(render *r) {
  escaped_place place = render_direct_place(r);
  fp64_step_start(&r->fp64_step, r->buffers[0], r->er2);
  if (compute_pipeline) {
    stage_place_compute(r->fp64_step.run, true, &place);
    return;
  }
  fp64_escaped_start(&r->fp64_escaped, r->ida_texture, r->framebuffer, r->buffers[1], &place);
  fp64_unescaped_start(&r->fp64_unescaped, r->buffers[1]);
}
static void fp64_step_op(render *r) {
  fp64_step_do(&r->fp64_step, &r->count, r->buffers[1], r->query);
}
static void fp64_unescaped_op(render *r, int *running) {
  fp64_unescaped_do(&r->fp64_unescaped, running, r->count, r->buffers[0], r->query);
}
static void fp64_escaped_op(render *r) { fp64_escaped_do(&r->fp64_escaped, r->count); }
static void fp64_detect_op(render *r, int every) { fp64_step_detect(&r->fp64_step, every); }
static GLuint fp64_compute_op(render *r) { return r->fp64_step.run; }

static void no_prepare(render *) {}

// The set-up of a direct pass on the stages of its precision.
struct direct_pass {
  void (*init)(render *r);   // the pass's points into B0, their number into r->count
  void (*start)(render *r);  // the step, escaped and unescaped stages for the pass
};
static const direct_pass direct_passes[2] = {{fp32_init_op, fp32_start_op},
                                             {fp64_init_op, fp64_start_op}};

static void direct_begin(render *r) {
  const direct_pass *d = &direct_passes[r->params.method];
  render_log_view(r, render_methods[r->params.method].name);
  d->init(r);
  completion_start(&r->step_progress, r->count);
  render_step_begin(r);
  d->start(r);
}

// One pass and done: fp32 and fp64 renders take their image as the pass leaves it.
static bool direct_judge(render *r, const render_params *request) {
  if (r->done) return false;
  render_finish(r, request, -1, 0);
  return false;
}

const render_method_entry render_methods[3] = {
    {"fp32", FP32_STEP_ITERS, direct_begin,
     {fp32_detect_op, fp32_step_op, fp32_unescaped_op, fp32_escaped_op, no_prepare,
      fp32_compute_op},
     direct_judge},
    {"fp64", FP64_STEP_ITERS, direct_begin,
     {fp64_detect_op, fp64_step_op, fp64_unescaped_op, fp64_escaped_op, no_prepare,
      fp64_compute_op},
     direct_judge},
    {"fpxx", FPXX_STEP_ITERS, render_fpxx_begin,
     {render_fpxx_detect_op, render_fpxx_step_op, render_fpxx_unescaped_op, render_fpxx_escaped_op,
      render_fpxx_prepare_op, render_fpxx_compute_op},
     render_fpxx_judge},
};
