// The render's own account of its progress, for the progress lines and the title.
#include "render/render_driver.h"

static double pass_steps_done(const render *r);

// The iterations the running pixels have reached in this pass: the rounds computed, the
// share of the step in progress included, or on the compute pipeline the iterations the
// slowest running point represents when that is more (a round of the rebasing path skips
// up to a whole period); with the series, the iterations it skipped besides.
static long long iterations_reached(const render *r) {
  int method = r->params.method;
  if (method < 0 || method > 2 || r->callback == render_pass_begin || r->lattice > 1) return 0;
  const render_path *path = render_path_now(r);
  double iters = path->step_iters * pass_steps_done(r);
  if (compute_pipeline && r->least_iters > iters) iters = r->least_iters;
  if (path->method == METHOD_FPXX && !path->deep.rebasing)  // skipped by the series
    iters += render_stage<fpxx_approx>(r, STAGE_FPXX_APPROX)->sr.n;
  return (long long)iters;
}

// Steps of this pass that the running points have been through, with the share of the
// step in progress that the compute pipeline has dispatched.
static double pass_steps_done(const render *r) {
  double t = r->pass_steps;
  if (compute_pipeline && r->callback == render_method_step && r->sweep_next > 0 && r->count > 0)
    t += (double)r->sweep_next / r->count * r->step_steps;
  return t;
}

// The share of the picture done, counting work as well as escapes: a pixel that left the
// stream counts whole, one still running after t steps of its pass counts t / (t + 1) of
// a half. So the figure rises with every dispatch of a deep view whose pixels all run
// for many steps before the first escapes (a step of the rebasing path there takes
// seconds), and never falls within a pass: an escape adds more than its pixel counted.
static double share_done(const render *r) {
  double pixels = (double)r->params.width * r->params.height;
  if (!r->callback) return 1.0;
  // A preview is not the render's work: nothing is done until its first pass begins.
  if (!(pixels > 0) || (r->callback == render_pass_begin && r->pass == 0) || r->lattice > 1)
    return 0.0;
  double t = pass_steps_done(r);
  double running = r->count;
  double credit = 0.5 * t / (t + 1);
  double done = 1.0 - running / pixels * (1.0 - credit);
  return done < 0 ? 0.0 : done > 1 ? 1.0 : done;
}

progress render_progress(render *r) {
  progress p;
  p.rendering = r->callback != nullptr;
  p.pass = r->pass + 1;
  p.done = share_done(r);
  p.iters = iterations_reached(r);
  timer_stop(r->total_timer);
  p.seconds = timer_total(r->total_timer);
  timer_start(r->total_timer);
  return p;
}

void render_report_progress(render *r) {
  if (!r->callback) return;
  progress p = render_progress(r);
  if (progress_due(p.seconds, &r->progress_last)) progress_log(&p);
}
