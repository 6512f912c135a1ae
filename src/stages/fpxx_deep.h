// The fpxx step stage of the rebasing path for views past the double range (radius
// below FPXX_DEEP_BELOW): fpxx_bla's work with the reference orbit, the approximation
// table and every pixel's c, z and dz in extended range (perturb/floatexp.h,
// gpu/glsl/floatexp.glsl). Every pass computes the orbit in MPFR and the table on the
// CPU and hands both to the GPU as buffer textures on units 6 .. 10 (bound there for the
// stage's lifetime); every step runs REBASE_STEP_ROUNDS rounds of fpxx_rebase_vert.
//
// The pixels' c are doubles in units of 2^c_exponent, the view's binary exponent: the
// init and escaped stages take them from the view that fpxx_deep_scaled_view gives,
// which places every pixel at the same double offsets, scaled by 2^-c_exponent.
// Points enter as fpxx_bla's do (fpxx_approx_start_at_zero); escaped points leave with
// their full z and with dz scaled by radius sqrt(2) / height as plain doubles.
// Call order: fpxx_deep_create; per pass fpxx_deep_scaled_view, fpxx_deep_plan,
// fpxx_deep_compute (on any thread, as fpxx_bla_compute), fpxx_deep_start; per step
// fpxx_rebase_do (and fpxx_rebase_detect); fpxx_deep_destroy.
#pragma once
#include <mpfr.h>

#include "gpu/gl.h"
#include "gpu/stage.h"
#include "perturb/bla_deep.h"
#include "perturb/fpxx_frame.h"
#include "perturb/nucleus_fit.h"
#include "perturb/ref_orbit.h"
#include "perturb/ref_orbit_deep.h"
#include "stages/fpxx_rebase.h"
#include "view/view.h"

// Views below this radius take this stage: above it, doubles hold every delta, the
// derivative and the table of fpxx_bla.
#define FPXX_DEEP_BELOW 1e-290
// The deepest radius it renders, as a power of ten: the points' exponents reach far
// past it (2^29), so the bound is that of the view's precision, which stays below
// PARSE_PRECISION_MAX bits down to about 1e-301025.
enum { FPXX_DEEP_LIMIT_EXP10 = -301000 };

struct fpxx_deep : fpxx_rebase {
  GLint dc_mantissa, dc_exponent, c_exponent, log2_epsilon;
  GLint orbit, orbit_exp, table, table_exp, radii;
  GLuint textures[5], buffers[5];  // orbit, its exponents, table, its exponents, radii
  ref_orbit_deep ref;
  bla_deep_table bla;
  floatexp plan_zero, plan_c_max, plan_period_zero;
};

// Does a view of this radius take the extended-range stage?
bool fpxx_deep_needed(const mpfr_t radius);
// The view's binary exponent: radius = f 2^e with f in [0.5, 1).
int fpxx_deep_exponent(const mpfr_t radius);
// v with the centre's offset from the reference and the radius scaled by 2^-exponent
// (out initialised by view_init).
void fpxx_deep_scaled_view(view *out, const view *v, const mpfr_t ref_re, const mpfr_t ref_im,
                           int exponent);

void fpxx_deep_create(fpxx_deep *s);
void fpxx_deep_destroy(fpxx_deep *s);
// As fpxx_bla_plan, fpxx_bla_compute and fpxx_bla_start, in extended range.
void fpxx_deep_plan(fpxx_deep *s, double er2, const fpxx_frame *f, const nucleus_fit *fit);
void fpxx_deep_compute(fpxx_deep *s);
void fpxx_deep_start(fpxx_deep *s, GLuint src, int count, double er2, const fpxx_frame *f);
