// The render's own account of its progress, for the progress lines and the title.
#include "render/render_driver.h"

static long long iterations_reached(const render *r) {
  int method = r->params.method;
  if (method < 0 || method > 2 || r->callback == render_pass_begin) return 0;
  const render_path *path = render_path_now(r);
  long long iters = path->step_iters * (long long)r->step_progress.steps;
  // On the rebasing path a step is FPXX_STEP_ITERS rounds of skips or single steps: the
  // count is of iterations computed, which represent many more.
  if (path->method == METHOD_FPXX && !path->deep.rebasing)  // skipped by the series
    iters += render_stage<fpxx_approx>(r, STAGE_FPXX_APPROX)->sr.n;
  return iters;
}

static double share_done(const render *r) {
  double pixels = (double)r->params.width * r->params.height;
  if (!r->callback) return 1.0;
  if (!(pixels > 0) || (r->callback == render_pass_begin && r->pass == 0)) return 0.0;
  double done = 1.0 - (double)r->count / pixels;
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
