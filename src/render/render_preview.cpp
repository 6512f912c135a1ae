// The coarse preview of a window's render (see render/render_driver.h).
#include "base/log.h"
#include "base/process.h"
#include "render/render_driver.h"

static fp32_colour *colour_of(const render *r) {
  return render_stage<fp32_colour>(r, STAGE_COLOUR);
}

// Only where an interactive window shows the picture (a one-shot in a window previews
// nothing: its picture is its product), and not on the series path, whose approximation
// of the points would be computed twice.
static bool preview_wanted(const render *r) {
  const render_params *p = &r->params;
  return r->previews && r->on_screen && compute_pipeline && r->pass == 0 && !r->previewed &&
         (p->method != METHOD_FPXX || render_fpxx_rebasing(p));
}

// Seconds since the render began.
static double render_seconds(render *r) {
  timer_stop(r->total_timer);
  double t = timer_total(r->total_timer);
  timer_start(r->total_timer);
  return t;
}

void render_preview_choose(render *r) {
  r->lattice = preview_wanted(r) ? RENDER_PREVIEW_LATTICE : 1;
  if (r->lattice == 1) return;
  r->preview_began = render_seconds(r);
  // Its few points take one dispatch a step (a dispatch costs the same fixed time
  // whatever it holds), and leave the size the render's own points found alone.
  r->sweep_points_kept = r->sweep_points;
  r->sweep_points = RENDER_SCRATCH_POINTS;
}

void render_preview_end(render *r) {
  const render_params *p = &r->params;
  fp32_colour *colour = colour_of(r);
  // Every cell is decided: its pixel escaped, or is taken for interior as a finished
  // pass takes the points still running.
  colour->lattice = r->lattice;
  render_colour(colour, r->ida_texture, p, true);
  colour->lattice = 1;
  fp32_colour_show(colour);
  r->drawn = true;
  const view_map same = {1.0, 0.0, 0.0};
  fp32_colour_keep(colour, &same);
  double now = render_seconds(r);
  log_message(LOG_INFO,
              "coarse preview: %d points in %.3f s, shown %.3f s after the render began\n",
              stage_lattice_points(p->width, p->height, r->lattice), now - r->preview_began, now);
  render_clear_ida(r);
  // The render's own first pass starts as it would have without the preview, as a pass
  // set-up leaves it.
  r->lattice = 1;
  r->previewed = r->preview_handoff = true;
  r->most_iters = 0;
  r->done = r->last_pass = r->beyond_reference = false;
  r->sweep_points = r->sweep_points_kept;
  r->callback = render_pass_begin;
}
