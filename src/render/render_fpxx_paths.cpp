// Each perturbation path's own operations, for its row of render_paths: the series path
// (series approximation and glitch passes, or plain perturbation) steps the perturbed
// orbit; the rebasing paths skip by the approximation table, in doubles (bla) or in
// extended range past the double range (deep).
#include "render/render_driver.h"

static fpxx_step *series_of(const render *r) { return render_stage<fpxx_step>(r, STAGE_FPXX_STEP); }
static fpxx_bla *bla_of(const render *r) { return render_stage<fpxx_bla>(r, STAGE_FPXX_BLA); }
static fpxx_deep *deep_of(const render *r) { return render_stage<fpxx_deep>(r, STAGE_FPXX_DEEP); }

void render_series_detect(render *r, int every) { fpxx_step_detect(series_of(r), every); }
void render_series_step(render *r) {
  fpxx_step_do(series_of(r), &r->count, r->buffers[1], r->query);
}
void render_series_prepare(render *r) { fpxx_step_advance(series_of(r)); }
GLuint render_series_compute(render *r) { return series_of(r)->run; }
// The points start where the approximation left them.
void render_series_start(render *r, const fpxx_frame *f) {
  const fpxx_approx *a = render_stage<fpxx_approx>(r, STAGE_FPXX_APPROX);
  fpxx_step_start(series_of(r), r->buffers[0], r->er2, f->ref, &a->z, &a->dz);
}

// The rebasing paths' step stage, of either number type.
static fpxx_rebase *rebase_of(const render *r) {
  return render_stage<fpxx_rebase>(r, render_path_now(r)->step_slot);
}
void render_rebase_detect(render *r, int every) { fpxx_rebase_detect(rebase_of(r), every); }
void render_rebase_step(render *r) {
  fpxx_rebase_do(rebase_of(r), &r->count, r->buffers[1], r->query);
}
void render_rebase_prepare(render *r) { fpxx_rebase_count(rebase_of(r), r->count); }
GLuint render_rebase_compute(render *r) { return rebase_of(r)->run; }

void render_bla_plan(render *r, const fpxx_frame *f, const nucleus_fit *fit) {
  fpxx_bla_plan(bla_of(r), r->er2, f, fit);
}
void render_bla_orbit(render *r) { fpxx_bla_compute(bla_of(r)); }
void render_bla_start(render *r, const fpxx_frame *f) {
  fpxx_bla_start(bla_of(r), r->buffers[0], r->count, r->er2, f);
}

void render_deep_plan(render *r, const fpxx_frame *f, const nucleus_fit *fit) {
  fpxx_deep_plan(deep_of(r), r->er2, f, fit);
}
void render_deep_orbit(render *r) { fpxx_deep_compute(deep_of(r)); }
void render_deep_start(render *r, const fpxx_frame *f) {
  fpxx_deep_start(deep_of(r), r->buffers[0], r->count, r->er2, f);
}

// What the stages' starts set from the view, on the orbit and table already there: the
// derivative's scale, radius sqrt(2) / height, and the extended stage's exponent of the
// view's scale.
void render_bla_rescale(render *r, const fpxx_frame *f) {
  fpxx_bla *s = bla_of(r);
  glUseProgram(s->run);
  glUniform1d(s->dc_scale, fpxx_bla_dc_scale(mpfr_get_d(f->v->radius, MPFR_RNDN), f->height));
}
void render_deep_rescale(render *r, const fpxx_frame *f) {
  fpxx_deep *s = deep_of(r);
  mpfr_t scale;
  mpfr_init2(scale, 64);
  mpfr_mul_d(scale, f->v->radius, 1.4142135623730951 / f->height, MPFR_RNDN);
  floatexp dc = floatexp_from_mpfr(scale);
  mpfr_clear(scale);
  glUseProgram(s->run);
  glUniform2d(s->dc_mantissa, dc.m, 0.0);
  glUniform1i(s->dc_exponent, dc.e);
  glUniform1i(s->c_exponent, fpxx_deep_exponent(f->v->radius));
}
