// The coarse preview of a window's render (see render/render_driver.h).
#include <cstdlib>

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
         !r->short_render && (p->method != METHOD_FPXX || render_fpxx_rebasing(p));
}

// Seconds since the render began.
static double render_seconds(render *r) {
  timer_stop(r->total_timer);
  double t = timer_total(r->total_timer);
  timer_start(r->total_timer);
  return t;
}

// Whether the reference the stage holds the orbit of lies within reach of the view.
static bool within_reach(const render *r) {
  const view *v = &r->params.view;
  mpfr_t d, e, reach;
  mpfr_inits2(mpfr_get_prec(v->re) + 16, d, e, reach, (mpfr_ptr) nullptr);
  mpfr_sub(d, r->gpu_ref.re, v->re, MPFR_RNDN);
  mpfr_sub(e, r->gpu_ref.im, v->im, MPFR_RNDN);
  mpfr_hypot(d, d, e, MPFR_RNDU);
  mpfr_mul_ui(reach, v->radius, RENDER_EARLY_REACH, MPFR_RNDN);
  bool near = mpfr_number_p(d) && mpfr_lessequal_p(d, reach);
  mpfr_clears(d, e, reach, (mpfr_ptr) nullptr);
  return near;
}

bool render_preview_early(render *r) {
  // A set-up that outlasts RENDER_SHORT_SETUP_WAIT is no short render's: the kept
  // picture shows at once, as for any other render, and the preview may run.
  if (r->short_render && render_seconds(r) < RENDER_SHORT_SETUP_WAIT) return false;
  if (r->short_render) r->draw_now = true;
  r->short_render = r->first_draw_wait = false;
  r->preview_early = preview_wanted(r) && render_path_now(r)->deep.rescale &&
                     r->gpu_path == (int)(render_path_now(r) - render_paths) && within_reach(r);
  return r->preview_early;
}

void render_preview_choose(render *r) {
  if (r->short_render && r->pass == 0)
    log_message(LOG_INFO, "no coarse preview: the last render of a comparable view took %.3f s\n",
                r->last_seconds);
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
  render_colour_own(r, p, true, r->lattice);
  fp32_colour_show(colour);
  r->drawn = true;
  const view_map same = {1.0, 0.0, 0.0};
  fp32_colour_keep(colour, &same);
  double now = render_seconds(r);
  r->preview_seconds = now - r->preview_began;
  log_message(LOG_INFO,
              "coarse preview: %d points in %.3f s, shown %.3f s after the render began%s\n",
              stage_lattice_points(p->width, p->height, r->lattice), now - r->preview_began, now,
              r->preview_early ? ", on the last view's reference" : "");
  render_clear_ida(r);
  // The render's own first pass starts as it would have without the preview, as a pass
  // set-up leaves it.
  r->lattice = 1;
  // An early preview's orbit is not the pass's: its own set-up takes the stage over.
  r->previewed = true;
  r->preview_handoff = !r->preview_early;
  r->preview_early = false;
  r->most_iters = 0;
  r->done = r->last_pass = r->beyond_reference = false;
  r->sweep_points = r->sweep_points_kept;
  r->callback = render_pass_begin;
  render_drew(r);
}

void render_preview_forecast(render *r) {
  const render_params *p = &r->params;
  long doublings = std::labs(mpfr_get_exp(p->view.radius) - r->last_exponent);
  bool comparable = r->last_seconds >= 0 && r->last_method == p->method &&
                    r->last_width == p->width && r->last_height == p->height &&
                    mpfr_number_p(p->view.radius) && doublings <= RENDER_SHORT_DOUBLINGS;
  r->short_render = r->previews && r->on_screen && comparable && r->last_seconds < r->short_seconds;
  r->first_draw_wait = r->short_render;
  r->preview_seconds = 0;
}

void render_preview_record(render *r) {
  const render_params *p = &r->params;
  r->last_method = p->method;
  r->last_width = p->width;
  r->last_height = p->height;
  r->last_exponent = mpfr_number_p(p->view.radius) ? mpfr_get_exp(p->view.radius) : 0;
  r->last_seconds = mpfr_number_p(p->view.radius) ? r->timing - r->preview_seconds : -1;
}
