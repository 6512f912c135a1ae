/*
 * Computes a view's nucleus fit and reference orbit on a worker thread, so that a later render can
 * take them over instead of waiting. The start copies its inputs into the struct, the worker
 * writes its results there, and they are read only after a join. The struct must stay at the same
 * address until then, because the thread holds a pointer to it.
 */
#include "render/reference_ahead.h"

#include <utility>

#include "render/render_driver.h"

// The depth asks for fpxx (the method itself waits for the context: without doubles
// there is no fpxx, and the take refuses).
static bool ahead_applies(const render_params *p) {
  return pixel_precision(p->view.radius, (double)p->height) > 52 && render_fpxx_rebasing(p) &&
         !render_fpxx_deep(p);
}

static void ahead_run(reference_ahead *a) {
  mpfr_t cx, cy;
  mpfr_inits2(53, cx, cy, (mpfr_ptr) nullptr);
  render_centre_pixel(&a->v, a->width, a->height, cx, cy);
  a->fitted = nucleus_fit_find(&a->fit, cx, cy, a->v.radius, RENDER_FIT_PERIOD_LIMIT);
  // Set up before the early return below because reference_ahead_finish clears the point whether
  // or not a fit was found.
  complex_mp_init(&a->point, mpfr_get_prec(cx));
  complex_mp_set_parts(&a->point, cx, cy);
  mpfr_clears(cx, cy, (mpfr_ptr) nullptr);
  if (!a->fitted) return;
  const fpxx_frame frame = {&a->v, &a->point, a->width, a->height};
  orbit_cap_init(&a->orbit.cap, REF_ORBIT_LONGEST);
  fpxx_bla_plan(&a->orbit, a->er2, &frame, &a->fit);
  fpxx_bla_compute(&a->orbit);
}

void reference_ahead_start(reference_ahead *a, const render_params *p, double er2) {
  // The started flag also protects the thread object: assigning over a thread not yet joined would
  // terminate the program.
  if (a->started || !ahead_applies(p)) return;
  view_init(&a->v);
  view_copy(&a->v, &p->view);
  a->width = p->width;
  a->height = p->height;
  a->er2 = er2;
  a->fitted = false;
  a->taken = false;
  a->started = true;
  a->thread = std::thread(ahead_run, a);
}

static bool same_view(const view *a, const view *b) {
  return mpfr_equal_p(a->re, b->re) && mpfr_equal_p(a->im, b->im) &&
         mpfr_equal_p(a->radius, b->radius);
}

bool reference_ahead_take(reference_ahead *a, const render_params *p, mpfr_t cx, mpfr_t cy,
                          nucleus_fit *fit, fpxx_bla *bla, bool *orbit_taken) {
  *orbit_taken = false;
  if (!a || !a->started || a->taken) return false;
  // Blocks until the worker ends. taken is set at once, even if the result is then refused, so
  // that finish does not join a second time; a later take returns false.
  a->thread.join();
  a->taken = true;
  // The result fits only the same picture size and a numerically equal view, since the fit and
  // orbit were computed from them.
  if (!a->fitted || p->method != METHOD_FPXX || !ahead_applies(p) || p->width != a->width ||
      p->height != a->height || !same_view(&p->view, &a->v))
    return false;
  mpfr_set_prec(cx, mpfr_get_prec(a->point.re));
  mpfr_set_prec(cy, mpfr_get_prec(a->point.im));
  mpfr_set(cx, a->point.re, MPFR_RNDN);
  mpfr_set(cy, a->point.im, MPFR_RNDN);
  *fit = a->fit;
  // An orbit longer than the render's cap is left behind, but the centre and fit are still handed
  // over: with a cap of 1000 and a length of 5000, this returns true with orbit_taken false.
  if (a->orbit.ref.length <= bla->cap.iters) {
    std::swap(bla->ref, a->orbit.ref);
    std::swap(bla->bla, a->orbit.bla);
    *orbit_taken = true;
  }
  return true;
}

void reference_ahead_finish(reference_ahead *a) {
  if (!a->started) return;
  // An untaken result still has a running or finished thread, which must be joined before the view
  // and point it uses are cleared.
  if (!a->taken) a->thread.join();
  complex_mp_clear(&a->point);
  view_clear(&a->v);
  a->started = false;
}
