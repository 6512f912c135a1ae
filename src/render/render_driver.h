// The render driver's own pieces, shared by its files (render.cpp, render_methods.cpp,
// render_fpxx.cpp, render_progress.cpp) and the tests of its parts; the main loop needs
// only render/render.h.
//
// Each method has one entry in render_methods, indexed by its render_method value: the
// name the log gives it, the iterations of one step, the start of its pass (after the
// coordinate fill), the three operations of a step, and the judging of a finished pass.
#pragma once
#include "base/log.h"
#include "render/render.h"
#include "render/report.h"

// The figures of a finished image, read from the ida texture bound on unit 0 (passes
// left 0 for the caller), and the status they give.
struct image_stats {
  report_figures figures;
  int status;  // 0 ok, 1 glitch (glitched over 0.02 %), STATUS_ERROR (not read)
};

// One GPU step of any method (render_method_step): step, keep the running points, draw
// the escaped ones, update the step tracker. Steps 4, 8, 16, ... of a pass, unless more
// than 1/16 of the running points escaped in the step before, try to catch orbits in
// attracting cycles for one block of points in RENDER_PROBE (detection costs time where
// it finds nothing); every step after one in which that proved at least 1/64 of the
// points it tried interior catches them for all points. The points proved interior
// still count as active for the step tracker (as they did when nothing caught them), so
// that the sharpness rule ends passes as before. A pass in which no point has left the
// stream for RENDER_IDLE_ITERS iterations ends: its running points stay unescaped.
enum { RENDER_IDLE_ITERS = 1 << 24, RENDER_PROBE = 16 };
//
// On the compute pipeline a step is the compute program's dispatches over consecutive
// ranges of the running points instead (gpu/sweep.h): step, keep and draw in one, with
// the points kept into B1, which then becomes B0. The ranges are sized by work: each
// dispatch is to take about RENDER_DISPATCH_SECONDS, so that a slice keeps to its budget
// (render_update returns between dispatches) while every core stays busy.
struct render_step_ops {
  void (*detect)(render *r, int every);        // cycle detection for the next steps
  void (*step)(render *r);                     // B0 -> B1, count unchanged
  void (*unescaped)(render *r, int *running);  // B1 -> B0
  void (*escaped)(render *r);                  // draws the count points of B1
  void (*prepare)(render *r);                  // compute: before a step's first dispatch
  GLuint (*compute)(render *r);                // compute: the program of the pass's steps
};
#define RENDER_DISPATCH_SECONDS 0.02

struct render_method_entry {
  const char *name;
  long long step_iters;
  void (*begin)(render *r);  // sets r->count and the step stages for the pass
  render_step_ops step;
  // Judges a finished pass; true when it started another pass.
  bool (*judge)(render *r, const render_params *request);
};
extern const render_method_entry render_methods[3];

// The pieces of the pass loop.
void render_start(render *r, const render_params *request);
void render_cont(render *r);
void render_pass_begin(render *r);
// The callback of a pass's steps: one step with the method's operations.
void render_method_step(render *r);
// Starts the per-pass counters of render_method_step.
void render_step_begin(render *r);
// After each step when progress_lines is set: the progress line when one is due.
void render_report_progress(render *r);
void render_log_view(render *r, const char *name);
// The statistics, report line and closing steps of a judged render; status -1 takes
// the status from the statistics. texels: the ida texture as ida_read gave it, when the
// caller read it already; null reads it here.
void render_finish(render *r, const render_params *request, int status, int passes,
                   const float *texels = nullptr);
image_stats render_image_stats(const picture_size *size, const float *texels = nullptr);

// The perturbation method (render_fpxx.cpp).
void render_fpxx_begin(render *r);
void render_fpxx_detect_op(render *r, int every);
void render_fpxx_step_op(render *r);
void render_fpxx_unescaped_op(render *r, int *running);
void render_fpxx_escaped_op(render *r);
void render_fpxx_prepare_op(render *r);
GLuint render_fpxx_compute_op(render *r);
// Where the escaped points of an fp32 or fp64 pass go.
escaped_place render_direct_place(render *r);
bool render_fpxx_judge(render *r, const render_params *request);
// Whether an fpxx render of these parameters takes the rebasing path (the default) or
// the series approximation and glitch passes (--series) or plain perturbation
// (--no-approx).
bool render_fpxx_rebasing(const render_params *p);
// Whether an fpxx render takes the extended-range stage (rebasing, past the double range).
bool render_fpxx_deep(const render_params *p);
// The longest period the first reference's box search tries.
enum { RENDER_BOX_PERIOD_LIMIT = 100000 };
// The centre of the middle pixel of a width x height picture of v, where the first
// reference's search starts.
void render_centre_pixel(const view *v, int width, int height, mpfr_t cx, mpfr_t cy);
// The smallest radius the perturbation stages still render right at every size the
// program accepts, as a power of ten; 0 for fp32 and fp64, which never reach it.
int render_fpxx_depth_limit(const render_params *p);
// Whether the view is past what this build and context render right: past the fpxx depth
// limit, or needing double precision on a context without it.
bool render_too_deep(const render_params *p);
// The two lines of the newest reference that follow the view log of an fpxx render.
void render_log_reference(render *r);
// Releases the references of the current fpxx render, if any.
void render_drop_refs(render *r);
