// The perturbation passes: the first pass of a render puts its reference on a nucleus
// near the centre (found by perturbation on the rebasing path, in MPFR where that fails
// and on the others); every pass runs the perturbed stages against the newest reference;
// a finished pass is judged by the glitch search, which may add a reference and ask
// for another pass over the glitched pixels.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/log.h"
#include "base/process.h"
#include "base/work_cancel.h"
#include "gpu/ida_read.h"
#include "gpu/shader.h"
#include "perturb/find_ref.h"
#include "perturb/nucleus.h"
#include "perturb/nucleus_fit.h"
#include "perturb/ref_set.h"
#include "render/reference_ahead.h"
#include "render/render_driver.h"
#include "view/view.h"

enum { PASS_LIMIT = 1000 };

// The rebasing paths' step stage.
static fpxx_rebase *rebase_of(const render *r) {
  return render_stage<fpxx_rebase>(r, render_path_now(r)->step_slot);
}
static fpxx_approx *approx_of(const render *r) {
  return render_stage<fpxx_approx>(r, STAGE_FPXX_APPROX);
}

void render_drop_refs(render *r) {
  if (!r->refs) return;
  ref_set_delete(r->refs);
  r->refs = nullptr;
}

void render_log_reference(render *r) {
  const complex_mp *ref = r->refs ? ref_set_head(r->refs) : nullptr;
  if (!ref) return;
  log_message(LOG_INFO, "%Re +R\n", ref->re);
  log_message(LOG_INFO, "%Re iR\n", ref->im);
}

void render_centre_pixel(const view *v, int width, int height, mpfr_t cx, mpfr_t cy) {
  pixel_to_complex(cx, cy, width, height, v, 0.5 * width + 0.5, 0.5 * height + 0.5);
}

static void centre_pixel(const render_params *p, mpfr_t cx, mpfr_t cy) {
  render_centre_pixel(&p->view, p->width, p->height, cx, cy);
}

// A period whose nucleus Newton's method missed (no convergence, or one far outside the
// view) leaves the reference at the centre, whose orbit may escape long before the pixels
// do (a 1e-15 view: period 1477 missed, the centre escaping at 1,558 iterations, the
// pixels at 6,500). Boxes a quarter as wide each time, down to 1/64 of the view's, find
// the nucleus of a higher period nearer the centre; true with it in fit, cx and cy.
static bool fit_in_smaller_box(nucleus_fit *fit, mpfr_t cx, mpfr_t cy, const mpfr_t radius) {
  unsigned missed = fit->period;
  mpfr_t size;
  mpfr_init2(size, 53);
  mpfr_set(size, radius, MPFR_RNDN);
  bool fitted = false;
  for (int share = 4; share <= 64 && !fitted; share *= 4) {
    mpfr_div_ui(size, size, 4, MPFR_RNDN);
    nucleus_fit smaller;
    fitted = nucleus_fit_find(&smaller, cx, cy, size, RENDER_FIT_PERIOD_LIMIT);
    if (fitted) {
      *fit = smaller;
      log_message(LOG_INFO, "no nucleus of period %u found: period %u in a box 1/%d as wide\n",
                  missed, smaller.period, share);
    }
  }
  mpfr_clear(size);
  return fitted;
}

// orbit_ready: the search found ahead also brought the pass's orbit and table.
static void choose_first_reference(render *r, bool *orbit_ready) {
  const render_params *p = &r->params;
  r->refs = ref_set_new();
  mpfr_t cx, cy, size;
  mpfr_inits2(53, cx, cy, size, (mpfr_ptr) nullptr);
  centre_pixel(p, cx, cy);
  mpfr_set(size, p->view.radius, MPFR_RNDN);
  bool fitted = false;
  unsigned period;
  fpxx_bla *bla = render_stage<fpxx_bla>(r, STAGE_FPXX_BLA);
  if (reference_ahead_take(r->ahead, p, cx, cy, &r->first_fit, bla, orbit_ready)) {
    fitted = true;
    period = r->first_fit.period;
  } else if (render_path_now(r)->deep.rebasing) {
    fitted = nucleus_fit_find(&r->first_fit, cx, cy, size, RENDER_FIT_PERIOD_LIMIT);
    if (!fitted && r->first_fit.period != 0)
      fitted = fit_in_smaller_box(&r->first_fit, cx, cy, size);
    period = r->first_fit.period;
  } else {
    period = box_period(cx, cy, size, RENDER_BOX_PERIOD_LIMIT);
  }
  if (!fitted) r->first_fit.period = 0;
  // A refinement that gave up may have wandered anywhere: the centre is the safer guess.
  if (period != 0 && !fitted &&
      (!nucleus_refine(period, cx, cy, size) || !mpfr_number_p(cx) || !mpfr_number_p(cy))) {
    log_message(LOG_INFO, "no nucleus of period %u found: reference at the centre\n", period);
    centre_pixel(p, cx, cy);
  }
  if (!ref_set_contains(r->refs, cx, cy)) ref_set_insert(r->refs, cx, cy);
  render_log_view(r, render_path_now(r)->name);
  mpfr_clears(cx, cy, size, (mpfr_ptr) nullptr);
}

// The nucleus the pass's reference was fitted on, if it was: only the first reference
// sits there; later ones are glitch fixes.
static const nucleus_fit *first_fit(const render *r) {
  bool first = r->refs->head->next == nullptr && r->first_fit.period != 0;
  return first ? &r->first_fit : nullptr;
}

struct render_setup {
  std::thread thread;
  std::atomic<bool> ended{false};
  std::atomic<bool> cancel{false};  // a new view abandons the work (base/work_cancel.h)
};

// What the set-up's thread does: the first reference, then its orbit and table. Until it
// has ended the main thread touches none of what it writes (the references, the first
// fit, the rebasing stage's plan, orbit and table).
static void setup_run(render *r, render_setup *s) {
  work_cancel_watch(&s->cancel);
  const render_deep_ops *path = &render_path_now(r)->deep;
  // An orbit the search ahead brought is the double path's already.
  bool orbit_ready = false;
  if (!r->refs) choose_first_reference(r, &orbit_ready);
  if (path->plan && !orbit_ready && !work_cancelled()) {
    const fpxx_frame frame = {&r->params.view, ref_set_head(r->refs), r->params.width,
                              r->params.height};
    path->plan(r, &frame, first_fit(r));
    path->orbit(r);
  }
  work_cancel_watch(nullptr);
  s->ended = true;
}

bool render_fpxx_setup_ready(render *r) {
  if (!r->setup) {
    const render_deep_ops *path = &render_path_now(r)->deep;
    if (r->pass == 0) {
      r->done = r->last_pass = r->beyond_reference = false;
      if (path->rebasing && !r->longer_orbit) orbit_cap_reset(&rebase_of(r)->cap);
      r->longer_orbit = false;
    }
    r->setup = new render_setup();
    r->setup->thread = std::thread(setup_run, r, r->setup);
    return false;
  }
  if (!r->setup->ended) {
    // The caller's loop comes back at once: a short sleep keeps it from spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return false;
  }
  render_fpxx_setup_wait(r);
  return true;
}

bool render_fpxx_setup_running(const render *r) { return r->setup && !r->setup->ended; }

void render_fpxx_setup_cancel(render *r) {
  if (!r->setup) return;
  if (!r->setup->ended)
    log_message(LOG_INFO, "the reference search of the view left is abandoned\n");
  r->setup->cancel = true;
  render_fpxx_setup_wait(r);
}

void render_fpxx_setup_wait(render *r) {
  if (!r->setup) return;
  r->setup->thread.join();
  delete r->setup;
  r->setup = nullptr;
}

// The reference whose orbit and table the rebasing stage took to the GPU.
static void remember_gpu_reference(render *r, const complex_mp *ref) {
  complex_mp_set_prec(&r->gpu_ref, mpfr_get_prec(ref->re));
  complex_mp_set(&r->gpu_ref, ref);
  r->gpu_path = (int)(render_path_now(r) - render_paths);
}

void render_fpxx_begin(render *r) {
  const render_params *p = &r->params;
  const render_deep_ops *path = &render_path_now(r)->deep;
  // An early preview runs on the reference the stage holds the orbit of; the set-up's
  // thread makes this pass's own meanwhile.
  bool early = r->preview_early;
  const complex_mp *ref = early ? &r->gpu_ref : ref_set_head(r->refs);
  const fpxx_frame frame = {&p->view, ref, p->width, p->height};
  // The extended-range stage takes the pixels' offsets in units of the view's scale.
  view scaled;
  view_init(&scaled);
  if (path->extended)
    fpxx_deep_scaled_view(&scaled, &p->view, ref->re, ref->im, fpxx_deep_exponent(p->view.radius));
  const view *placed = path->extended ? &scaled : &p->view;
  // The first pass after a preview takes the orbit and table the preview took to the
  // GPU, and logs nothing of them again.
  bool again = r->preview_handoff;
  if (r->pass == 0 && !r->previewed)
    log_message(LOG_INFO, "perturbation deltas: %s\n",
                path->extended ? "extended range" : "double");
  glBindFramebuffer(GL_FRAMEBUFFER, r->framebuffer);
  const fpxx_frame placed_frame = {placed, ref, p->width, p->height};
  fpxx_init *init = render_stage<fpxx_init>(r, STAGE_FPXX_INIT);
  init->lattice = r->lattice;
  fpxx_init_do(init, &r->count, r->buffers, r->fillc_texture, r->query, r->pass, &placed_frame,
               r->ida_texture);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (r->pass == 0) {
    completion_start(&r->step_progress, r->count);
    completion_start(&r->pass_progress, r->count);
    render_step_begin(r);
    r->pass_progress.next_check = 4;
  } else {
    completion_reset(&r->step_progress, r->count);
    render_step_begin(r);
    if (completion_update(&r->pass_progress, r->count, r->previous_count - r->count, 1, 0.0, true,
                          false) &&
        completion_done(&r->pass_progress))
      r->last_pass = true;
  }
  r->previous_count = r->count;
  if (path->rebasing) {
    fpxx_approx_start_at_zero(approx_of(r), &r->count, r->buffers, r->query);
  } else {
    fpxx_approx_do(approx_of(r), &r->count, r->buffers, r->fillc_texture, r->query, r->pass, &frame,
                   p->approx);
  }
  if (early) path->rescale(r, &frame);
  if ((again || early) && path->rebasing) {
    fpxx_rebase_begin(rebase_of(r), r->buffers[0], r->count);
  } else {
    path->start(r, &frame);
    if (path->rebasing) remember_gpu_reference(r, ref);
  }
  // Positions are relative to the view centre, whatever the reference; the rebasing
  // path's points come with their derivative already scaled to pixels.
  double offset[2];
  fpxx_offset("escaped", placed, ref, offset);
  escaped_place place =
      escaped_place_of(r->er2, p->width, p->height, offset, mpfr_get_d(placed->radius, MPFR_RNDN));
  stage_set_detect_rows(render_path_now(r)->step.compute(r), true,
                        0.5 * p->height / mpfr_get_d(placed->radius, MPFR_RNDN));
  view_clear(&scaled);
  if (path->rebasing) place.pxs = 1.0;
  if (compute_pipeline) {
    stage_place_compute(render_path_now(r)->step.compute(r), true, &place);
    return;
  }
  fpxx_escaped_start(render_stage<fpxx_escaped>(r, STAGE_FPXX_ESCAPED), r->ida_texture,
                     r->framebuffer, r->buffers[1], &place);
  fpxx_unescaped_start(render_stage<fpxx_unescaped>(r, STAGE_FPXX_UNESCAPED), r->buffers[1]);
}

bool render_fpxx_beyond_reference(const render *r, double least) {
  const render_path *path = render_path_now(r);
  if (path->method != METHOD_FPXX || !path->deep.rebasing || r->pass != 0) return false;
  const fpxx_rebase *s = rebase_of(r);
  return !s->complete && r->most_iters == 0 && least >= s->length;
}

bool render_fpxx_glitch_free(const render *r) {
  const render_path *path = render_path_now(r);
  return path->method == METHOD_FPXX && path->deep.rebasing && r->pass == 0 &&
         rebase_of(r)->complete;
}

bool render_fpxx_rebasing(const render_params *p) { return p->approx && !p->series; }

bool render_fpxx_deep(const render_params *p) {
  return render_fpxx_rebasing(p) && fpxx_deep_needed(p->view.radius);
}

// The rebasing path goes on in extended range past the double range, as deep as the
// reference's precision goes. The series path and plain perturbation keep
// the derivative by c, about 1e8 over the pixel spacing where the shading still shows:
// past 1e-290 it overflows at large heights, and at 1e-300 already at 18 rows (distance
// estimates of visible grey come out 0).
int render_fpxx_depth_limit(const render_params *p) {
  if (p->method != METHOD_FPXX) return 0;
  return render_fpxx_rebasing(p) ? FPXX_DEEP_LIMIT_EXP10 : -290;
}

static bool below_depth_limit(const render_params *p) {
  int limit = render_fpxx_depth_limit(p);
  if (limit == 0) return false;
  // The bound rounded as the radius is: "1e-301000" read into the radius's bits is the
  // bound itself, not a number below a bound of more bits.
  mpfr_t bound;
  mpfr_init2(bound, mpfr_get_prec(p->view.radius));
  mpfr_set_si(bound, 10, MPFR_RNDN);
  mpfr_pow_si(bound, bound, limit, MPFR_RNDN);
  bool below = mpfr_cmp(p->view.radius, bound) < 0;
  mpfr_clear(bound);
  return below;
}

// Without fp64 every view renders in single precision, which cannot tell the pixels of a
// view apart once it needs more than 23 bits: it would come out flat.
static bool needs_missing_fp64(const render_params *p) {
  return !fp64_supported && pixel_precision(p->view.radius, (double)p->height) > 23;
}

bool render_too_deep(const render_params *p) {
  return needs_missing_fp64(p) || below_depth_limit(p);
}

void render_depth_message(char *buf, size_t size, const render_params *p) {
  if (needs_missing_fp64(p))
    mpfr_snprintf(buf, size,
                  "view too deep: radius %.3Re needs double precision, which this OpenGL "
                  "context lacks",
                  p->view.radius);
  else
    mpfr_snprintf(buf, size, "view too deep: radius %.3Re is beyond the 1e%d this build renders",
                  p->view.radius, render_fpxx_depth_limit(p));
}

void render_fpxx_unescaped(render *r, int *running) {
  fpxx_unescaped_do(render_stage<fpxx_unescaped>(r, STAGE_FPXX_UNESCAPED), running, r->count,
                    r->buffers[0], r->query);
}
void render_fpxx_escaped(render *r) {
  fpxx_escaped_do(render_stage<fpxx_escaped>(r, STAGE_FPXX_ESCAPED), r->count);
}

// What the skips saved in the pass just finished: the mean iteration count of the
// escaped pixels against the rounds the stage ran per pixel of the pass (an upper bound:
// a point that escapes is counted with its whole last step).
// texels: the pass's ida texture as ida_read gave it.
static void log_iterations(render *r, const render_params *p, const float *texels) {
  if (!texels) return;
  double sum = 0;
  long escaped = 0;
  for (long i = 0; i < (long)p->width * p->height; ++i)
    if (texels[4 * i] > 0) {
      sum += texels[4 * i];
      ++escaped;
    }
  double rounds = rebase_of(r)->rounds;
  int pixels = rebase_of(r)->pixels;
  log_message(LOG_INFO,
              "iterations per pixel: %.0f represented (escaped pixels), at most %.0f computed\n",
              escaped ? sum / escaped : 0.0, pixels ? rounds / pixels : 0.0);
}

// On the rebasing path only pixels that outlast an orbit cut short are glitched: the
// passes after one take orbits twice as long.
static void lengthen_cut_orbit(render *r, const render_params *p) {
  bool final = rebase_of(r)->complete;
  orbit_cap *cap = &rebase_of(r)->cap;
  int was = cap->iters;
  if (!final && orbit_cap_lengthen(cap))
    log_message(LOG_INFO,
                "reference orbit cut short at %d iterations: later passes take up to %d\n", was,
                cap->iters);
}

// A first pass's glitched pixels that no new reference can serve are the reference's own
// (the centre pixel): where its orbit, in the reference's full precision, was cut short
// without escaping, the pixel is known not to escape within the orbit, and its escape
// past the end, in doubles only, is noise (the -2 antenna tip at 9.4e-60: 87 iterations
// past 2^20, and as far past every longer orbit). Such pixels are left unescaped, in
// the ida texture and in its texels; true when there were any.
static bool settle_reference_pixels(render *r, const render_params *p, float *texels) {
  if (r->pass != 0 || !render_path_now(r)->deep.rebasing || rebase_of(r)->complete) return false;
  static const float unescaped[4] = {-1, 0, 0, 0};
  int settled = 0;
  glBindTexture(GL_TEXTURE_2D, r->ida_texture);
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x) {
      float *t = texels + 4 * ((size_t)y * p->width + x);
      if (t[3] == 0) continue;
      for (int k = 0; k < 4; ++k) t[k] = unescaped[k];
      glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, 1, 1, GL_RGBA, GL_FLOAT, unescaped);
      settled += 1;
    }
  if (settled)
    log_message(LOG_INFO,
                "%d glitched pixel%s of the reference, whose orbit was cut short at %d iterations "
                "without escaping: left unescaped\n",
                settled, settled == 1 ? "" : "s", rebase_of(r)->length);
  return settled > 0;
}

// The judgement of a finished pass, over the ida texture read back once for the log, the
// glitch search and the statistics.
static bool judge_pass(render *r, const render_params *request, float *texels) {
  bool rebasing = render_path_of(request)->deep.rebasing;
  if (rebasing && log_level >= LOG_INFO) log_iterations(r, request, texels);
  if (r->last_pass) {
    log_message(LOG_INFO, "further passes no longer reduce the glitched pixels, after passes: %d\n",
                r->pass + 1);
    render_finish(r, request, -1, r->pass + 1, texels);
    return false;
  }
  int found = find_ref_in(r->refs, texels, request->width, request->height, &request->view,
                          request->max_glitch);
  if (found == 1) {
    log_message(LOG_DEBUG, "found another reference\n");
    if (rebasing) lengthen_cut_orbit(r, request);
    render_cont(r);
    return true;
  }
  if (r->done) return false;
  if (found == FIND_REF_NO_MEMORY) {
    log_message(LOG_ERROR, "glitch search: out of memory, after passes: %d\n", r->pass + 1);
    render_finish(r, request, -1, r->pass + 1, texels);
  } else if (found == -1 && settle_reference_pixels(r, request, texels)) {
    render_finish(r, request, -1, r->pass + 1, texels);
  } else if (found == -1) {
    log_message(LOG_INFO, "failed to find reference, after passes: %d\n", r->pass + 1);
    render_finish(r, request, -1, r->pass + 1, texels);
  } else if (approx_of(r)->delta_zero) {
    log_message(LOG_INFO, "possibly errors in image, took passes: %d\n", r->pass + 1);
    render_finish(r, request, STATUS_DEEP, r->pass + 1, texels);
  } else {
    log_message(LOG_INFO, "no more errors in image, took passes: %d\n", r->pass + 1);
    render_finish(r, request, -1, r->pass + 1, texels);
  }
  return false;
}

// A first pass ended as every point outlasted the reference's orbit, cut short, with
// none escaped: nothing of it is decided, and it starts again against the same reference
// with an orbit twice as long, which may take the pixels to their escapes; once the cap
// is at its limit, the points are left unescaped. True when it started again.
static bool start_again_longer(render *r) {
  if (!r->beyond_reference) return false;
  orbit_cap *cap = &rebase_of(r)->cap;
  int was = cap->iters;
  if (!orbit_cap_lengthen(cap)) {
    log_message(LOG_INFO, "the reference orbit is at its longest: the points left unescaped\n");
    return false;
  }
  log_message(LOG_INFO,
              "no point escaped within the reference orbit cut short at %d iterations: the "
              "pass starts again with up to %d\n",
              was, cap->iters);
  r->longer_orbit = true;
  r->work_time = 0;
  r->judged = false;
  r->callback = render_pass_begin;
  return true;
}

bool render_fpxx_judge(render *r, const render_params *request) {
  log_message(LOG_DEBUG, "timing: %f\n", r->timing);
  if (start_again_longer(r)) return true;
  if (r->pass >= PASS_LIMIT) {
    if (r->done) return false;
    log_message(LOG_INFO, "too many passes: %d\n", r->pass);
    render_finish(r, request, -1, r->pass);
    return false;
  }
  float *texels = ida_read(request->width, request->height);
  bool more = judge_pass(r, request, texels);
  free(texels);
  return more;
}
