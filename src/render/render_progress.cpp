// The render's own account of its progress, for the progress lines and the title.
#include "render/render_driver.h"

static long long iterations_reached(const render *r) {
  int method = r->params.method;
  if (method < 0 || method > 2 || r->callback == render_pass_begin) return 0;
  long long iters = render_methods[method].step_iters * (long long)r->step_progress.steps;
  // On the rebasing path a step is FPXX_STEP_ITERS rounds of skips or single steps: the
  // count is of iterations computed, which represent many more.
  if (method == METHOD_FPXX && !render_fpxx_rebasing(&r->params))
    iters += r->fpxx_approx.sr.n;  // skipped by the series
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
