// The fp32 and fp64 paths: one sequence (fill, init, then steps until the points are
// done) on the stages of the method's precision.
#include "base/process.h"
#include "gpu/shader.h"
#include "render/render_driver.h"

escaped_place render_direct_place(render *r) {
  const render_params *p = &r->params;
  const double center[2] = {mpfr_get_d(p->view.re, MPFR_RNDN), mpfr_get_d(p->view.im, MPFR_RNDN)};
  return escaped_place_of(r->er2, p->width, p->height, center,
                          mpfr_get_d(p->view.radius, MPFR_RNDN));
}

// The stages of the current path, from its row: init, step, unescaped, escaped.
template <class T>
static T *direct_of(const render *r, int which) {
  return render_stage<T>(r, render_path_now(r)->stages[1 + which]);
}
static direct_init *init_of(render *r) { return direct_of<direct_init>(r, 0); }
static direct_step *step_of(render *r) { return direct_of<direct_step>(r, 1); }
static direct_unescaped *unescaped_of(render *r) { return direct_of<direct_unescaped>(r, 2); }
static direct_escaped *escaped_of(render *r) { return direct_of<direct_escaped>(r, 3); }

static void direct_start(render *r) {
  direct_step *step = step_of(r);
  const render_params *p = &r->params;
  escaped_place place = render_direct_place(r);
  direct_step_start(step, r->buffers[0], r->er2);
  stage_set_detect_rows(step->run, step->kind != POINTS_FP32,
                        0.5 * p->height / mpfr_get_d(p->view.radius, MPFR_RNDN));
  if (compute_pipeline) {
    stage_place_compute(step->run, step->kind != POINTS_FP32, &place);
    return;
  }
  direct_escaped_start(escaped_of(r), r->ida_texture, r->framebuffer, r->buffers[1], &place);
  direct_unescaped_start(unescaped_of(r), r->buffers[1]);
}
void render_direct_step(render *r) {
  direct_step_do(step_of(r), &r->count, r->buffers[1], r->query);
}
void render_direct_unescaped(render *r, int *running) {
  direct_unescaped_do(unescaped_of(r), running, r->count, r->buffers[0], r->query);
}
void render_direct_escaped(render *r) { direct_escaped_do(escaped_of(r), r->count); }
void render_direct_detect(render *r, int every) { direct_step_detect(step_of(r), every); }
void render_direct_lengthen(render *r, int steps) { direct_step_length(step_of(r), steps); }
void render_direct_prove(render *r, int every, int window) {
  direct_step_prove(step_of(r), every, window);
}
GLuint render_direct_compute(render *r) { return step_of(r)->run; }
void render_no_prepare(render *) {}

// A direct pass: the points into B0 (their number into r->count), then the step,
// escaped and unescaped stages for the pass.
void render_direct_begin(render *r) {
  const render_params *p = &r->params;
  if (!r->preview_handoff) render_log_view(r, render_path_now(r)->name);  // once a render
  init_of(r)->lattice = r->lattice;
  direct_init_do(init_of(r), &r->count, r->buffers, r->fillc_texture, r->query, p->width, p->height,
                 &p->view);
  completion_start(&r->step_progress, r->count);
  render_step_begin(r);
  direct_start(r);
}

// One pass and done: fp32 and fp64 renders take their image as the pass leaves it.
bool render_direct_judge(render *r, const render_params *request) {
  if (r->done) return false;
  render_finish(r, request, -1, 0);
  return false;
}
