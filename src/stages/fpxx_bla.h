// The fpxx step stage of the rebasing path: every pass computes the whole reference
// orbit (MPFR, as doubles) and its bilinear-approximation table on the CPU, hands both
// to the GPU once as buffer textures (the orbit on unit 3, the table on unit 4, its radii
// on unit 5, bound there for the stage's lifetime; unit 2 stays with the series path's
// step),
// and every step runs REBASE_STEP_ROUNDS rounds of fpxx_rebase_vert per running pixel: one
// skip or one perturbation step each, with rebasing onto the start of the orbit.
//
// Points enter with n = 0, e = 0 (m = 0), z = 0, dz = 0 (fpxx_approx_start_at_zero);
// escaped points leave with their full z and with dz scaled by radius sqrt(2) / height,
// which is why fpxx_escaped then takes a pixel scale of 1.
// Call order: fpxx_bla_create; per pass fpxx_bla_plan, fpxx_bla_compute (on any thread,
// while the GL thread goes on with other work), fpxx_bla_start; per step fpxx_rebase_do (and
// fpxx_rebase_detect); fpxx_bla_destroy.
#pragma once
#include <mpfr.h>

#include "gpu/gl.h"
#include "gpu/stage.h"
#include "perturb/bla.h"
#include "perturb/fpxx_frame.h"
#include "perturb/nucleus_fit.h"
#include "perturb/ref_orbit.h"
#include "stages/fpxx_rebase.h"
#include "view/view.h"

struct fpxx_bla : fpxx_rebase {
  GLint dc_scale, epsilon, orbit, table, radii;
  GLuint orbit_texture, table_texture, radii_texture;  // buffer textures over these
  GLuint orbit_buffer, table_buffer, radii_buffer;
  ref_orbit ref;
  bla_table bla;
  double plan_zero, plan_c_max, plan_period_zero;
};

void fpxx_bla_create(fpxx_bla *s);
void fpxx_bla_destroy(fpxx_bla *s);
// What the pass's orbit and table are computed for: the frame's reference, and its view
// (logs; on the GL thread). The frame's reference must stay as it is until
// fpxx_bla_compute returns. fit is the reference's nucleus when nucleus_fit_find put it
// there (its orbit then ends near 0 at the period), else null.
void fpxx_bla_plan(fpxx_bla *s, double er2, const fpxx_frame *f, const nucleus_fit *fit);
// The orbit of the planned reference and its table, the CPU half of a pass's start: it
// touches nothing but the stage's orbit and table, and no GL.
void fpxx_bla_compute(fpxx_bla *s);
// Hands the orbit and table to the GPU for the frame; count is the pass's points.
void fpxx_bla_start(fpxx_bla *s, GLuint src, int count, double er2, const fpxx_frame *f);
// The derivative scale of the stage for a view: radius sqrt(2) / height.
double fpxx_bla_dc_scale(double radius, int h);
