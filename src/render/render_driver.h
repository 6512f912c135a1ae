// The render driver's own pieces, shared by its files (render.cpp, render_paths.cpp,
// render_methods.cpp, render_fpxx.cpp, render_fpxx_paths.cpp, render_progress.cpp) and
// the tests of its parts; the main loop needs only render/render.h.
//
// Each path has one row in render_paths (render/render_paths.h): its stages, the start
// of its pass (after the coordinate fill), the operations of a step, and the judging of
// a finished pass.
#pragma once
#include "base/log.h"
#include "render/render.h"
#include "render/render_paths.h"
#include "render/report.h"
#include "stages/direct_escaped.h"
#include "stages/direct_init.h"
#include "stages/direct_step.h"
#include "stages/direct_unescaped.h"
#include "stages/fp32_colour.h"
#include "stages/fp32_fillc.h"
#include "stages/fpxx_approx.h"
#include "stages/fpxx_bla.h"
#include "stages/fpxx_deep.h"
#include "stages/fpxx_escaped.h"
#include "stages/fpxx_init.h"
#include "stages/fpxx_step.h"
#include "stages/fpxx_unescaped.h"

// The figures of a finished image, read from the ida texture bound on unit 0 (passes
// left 0 for the caller), and the status they give.
struct image_stats {
  report_figures figures;
  int status;  // 0 ok, 1 glitch (glitched over 0.02 %), STATUS_ERROR (not read)
};

// One GPU step of any path (render_method_step): step, keep the running points, draw
// the escaped ones, update the step tracker. Steps 4, 8, 16, ... of a pass, unless more
// than 1/16 of the running points escaped in the step before, try to catch orbits in
// attracting cycles for one point in RENDER_PROBE, chosen by its pixel (detection costs time where
// it finds nothing); every step after one in which that proved at least 1/64 of the
// points it tried interior catches them for all points. Those of the probing steps
// whose number is a power of two, where the path has one (fp32 and fp64), first run the
// interior proof from where the orbits stand, for the same points (for all once the last
// of them proved 1/64 of the points it tried), over periods up to a
// quarter of the iterations made (RENDER_PROVE_PERIODS to RENDER_PROVE_PERIODS_MAX): it
// proves orbits that settle too slowly for the detection. The points proved interior
// still count as active for the step tracker (as they did when nothing caught them), so
// that the sharpness rule ends passes as before. A pass in which no point has left the
// stream for RENDER_IDLE_ITERS iterations ends: its running points stay unescaped. The
// sharpness rule judges a pass only once it is settled: its slowest running point has
// gone RENDER_SETTLE times the largest iteration count at which a point escaped in the
// render (until then escapes are still to come, however quiet the last steps were). A
// pass in which no point escaped yet is judged so only once some of its points are proved
// interior and the slowest running point has made RENDER_QUIET_ITERS iterations.
// Every rule counts iterations and points, never time: the same view at the same size
// ends its passes at the same steps whatever the load and the dispatches' sizes.
// Where a path allows (lengthen), a step of few running points runs up to
// RENDER_TAIL_STEPS steps in a row, RENDER_TAIL_POINTS over the running points, so that
// the last points of a pass do not pay a dispatch and the read-backs every step_iters
// iterations. A long step runs no cycle detection and ends before the steps that probe,
// by the step tracker's next check and by the idle bound: every point iterates as in
// short steps, the tracker checks at the same steps with the same counts, and every rule
// fires at the same step.
enum {
  RENDER_IDLE_ITERS = 1 << 24,
  RENDER_PROBE = 16,
  RENDER_SETTLE = 2,
  RENDER_QUIET_ITERS = 1 << 16,
  RENDER_TAIL_POINTS = 16384,
  RENDER_TAIL_STEPS = 128,
  RENDER_PROVE_PERIODS = 1024,
  RENDER_PROVE_PERIODS_MAX = 4096
};
//
// On the compute pipeline the dispatches of a step are sized by work: each dispatch is
// to take about RENDER_DISPATCH_SECONDS (half the slice where that is longer: a window's
// slices grow once its render has run a while), so that a slice keeps to its budget
// (render_update returns between dispatches) while every core stays busy. In slices of
// RENDER_LONG_SLICE seconds or more (no window waits on them) a dispatch is to take
// RENDER_DISPATCH_SECONDS_LONG, and the first of a render takes as many points as the
// scratch holds: every dispatch waits for its slowest thread, and on a loaded machine
// that wait is most of what more dispatches cost.
#define RENDER_DISPATCH_SECONDS 0.02
#define RENDER_DISPATCH_SECONDS_LONG 0.25
#define RENDER_LONG_SLICE 1.0
// How often a display draws the picture of a render that runs (see render_display).
#define RENDER_DRAW_SECONDS 0.25
// Draws that cost more are spaced this many times their cost apart.
#define RENDER_DRAW_SPACING 50
// A running render's picture that no point has changed since the last draw is drawn
// again only after this many spacings (to mend a window that lost its contents).
#define RENDER_DRAW_UNCHANGED 8
// The most points one dispatch of a step takes: the compute pipeline's second point
// buffer holds that many (a 16 MiB scratch of fp64 records), not the whole picture.
enum { RENDER_SCRATCH_POINTS = 1 << 18 };

// The record in a slot of the render's stages, as its stage module's own.
template <class T>
T *render_stage(const render *r, int slot) {
  return static_cast<T *>(r->stages[slot]);
}
// The row of the render's current parameters.
inline const render_path *render_path_now(const render *r) { return render_path_of(&r->params); }

// The coarse preview of a render in an interactive window (render.previews; in
// render_preview.cpp): on the compute pipeline, before the first pass of an fp32, fp64 or
// rebasing render, the same pass over the middle pixel of every RENDER_PREVIEW_LATTICE-
// square cell (a 64th of the work), each cell drawn in its pixel's colour. Once it is
// over, that coarse picture is kept (as the picture of an earlier view is) and the
// render's own first pass begins on a cleared ida texture, on the same reference,
// refining the picture in place: the finished picture is the one the render makes
// without a preview, to the byte.
enum { RENDER_PREVIEW_LATTICE = 8 };
// A rebasing render's preview need not wait for its set-up (seconds at depth): where
// the rebasing stage still holds the orbit and table of the view left, on the same path,
// and its reference lies within RENDER_EARLY_REACH radii of the new view (a zoom, a move,
// Backspace), the preview runs on them while the new reference is computed; the render's
// own pass then starts on its own reference, as ever.
enum { RENDER_EARLY_REACH = 1024 };
// Whether the pass about to begin, whose set-up still runs, previews on the orbit of the
// view left; sets preview_early.
bool render_preview_early(render *r);
// The lattice of the pass about to begin: RENDER_PREVIEW_LATTICE for a render's preview,
// 1 otherwise.
void render_preview_choose(render *r);
// After the last step of the preview: its picture is shown and kept, and the render's
// first pass is next.
void render_preview_end(render *r);
// A window's render is forecast short where the last finished render was of the same
// method and size, its radius within RENDER_SHORT_DOUBLINGS doublings of this one's, and
// took less than short_seconds (RENDER_SHORT_SECONDS) without its preview: a short render
// runs no preview, and the kept picture is not drawn at the click (the finished picture
// comes about as soon); should it still run after RENDER_SHORT_FIRST_DRAW seconds, what
// it has decided is drawn then. A rebasing render whose set-up still runs
// RENDER_SHORT_SETUP_WAIT seconds after its start is not short after all (the kept
// picture is drawn then, and its preview may run). Called as a render starts (on
// r->params); forecasts never change a picture.
#define RENDER_SHORT_SECONDS 0.5
#define RENDER_SHORT_FIRST_DRAW 0.25
#define RENDER_SHORT_SETUP_WAIT 0.1
enum { RENDER_SHORT_DOUBLINGS = 3 };
void render_preview_forecast(render *r);
// Keeps the finished render's method, size, depth and time for the next forecast.
void render_preview_record(render *r);
// What a draw of the running render shows, as one number that changes whenever a pixel
// may have: the points that have left the stream in the render (a point leaves as its
// pixel is decided), also within a step's dispatches so far.
long long render_draw_state(const render *r);
// A draw of the running render has just shown the picture: the next is a spacing away.
void render_drew(render *r);
// Nothing of the previous render (or preview) counts as decided.
void render_clear_ida(render *r);
// The render's own raw results coloured as request asks (render_colour), a preview's
// lattice x lattice cells each in its middle result's colour (1: every pixel its own).
void render_colour_own(render *r, const render_params *request, bool settled, int lattice);

// The pieces of the pass loop.
// The next piece of the render that runs (its callback), as render_update runs them,
// then the end of a preview whose steps are over.
void render_run_step(render *r);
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

// The operations of the rows of render_paths. The fp32 and fp64 paths
// (render_methods.cpp):
void render_direct_begin(render *r);
void render_direct_detect(render *r, int every);
void render_direct_lengthen(render *r, int steps);
void render_direct_prove(render *r, int every, int window);
void render_direct_step(render *r);
void render_direct_unescaped(render *r, int *running);
void render_direct_escaped(render *r);
void render_no_prepare(render *r);
GLuint render_direct_compute(render *r);
bool render_direct_judge(render *r, const render_params *request);
// Where the escaped points of an fp32 or fp64 pass go.
escaped_place render_direct_place(render *r);

// What the perturbation paths share (render_fpxx.cpp).
void render_fpxx_begin(render *r);
// The CPU part of an fpxx pass's set-up (the first reference's nucleus, the reference
// orbit and its table) runs on a thread of its own, so that the main loop goes on (an
// interactive window shows the kept picture and takes input) meanwhile. True once it is
// done for the pass; the first call starts it, the calls until it has ended return false.
bool render_fpxx_setup_ready(render *r);
// Waits for a set-up that runs (a render that ends), and takes one that has ended.
void render_fpxx_setup_wait(render *r);
// Whether a set-up runs and has not ended yet.
bool render_fpxx_setup_running(const render *r);
// Abandons a set-up that runs (its loops end within an iteration or so) and takes it:
// what it found is of no use to anyone.
void render_fpxx_setup_cancel(render *r);
void render_fpxx_unescaped(render *r, int *running);
void render_fpxx_escaped(render *r);
bool render_fpxx_judge(render *r, const render_params *request);

// Each perturbation path's own (render_fpxx_paths.cpp): the series path (also plain
// perturbation), the rebasing paths' steps (either number type), and the orbits and
// starts of rebasing in doubles (bla) and in extended range (deep).
void render_series_detect(render *r, int every);
void render_series_step(render *r);
void render_series_prepare(render *r);
GLuint render_series_compute(render *r);
void render_series_start(render *r, const fpxx_frame *f);
void render_rebase_detect(render *r, int every);
void render_rebase_step(render *r);
void render_rebase_prepare(render *r);
GLuint render_rebase_compute(render *r);
void render_bla_plan(render *r, const fpxx_frame *f, const nucleus_fit *fit);
void render_bla_orbit(render *r);
void render_bla_start(render *r, const fpxx_frame *f);
void render_deep_plan(render *r, const fpxx_frame *f, const nucleus_fit *fit);
void render_deep_orbit(render *r);
void render_deep_start(render *r, const fpxx_frame *f);
void render_bla_rescale(render *r, const fpxx_frame *f);
void render_deep_rescale(render *r, const fpxx_frame *f);

// Whether the first pass of a rebasing render has nothing more to learn from its
// reference: no point escaped in the render, and the slowest running point (least
// iterations) has outlasted the pass's orbit, cut short without the reference escaping.
// Every point then went the orbit's length as the reference did, and past it carries its
// full iterate, which at depth no longer tells the pixels apart. The pass ends then and
// starts again with a longer orbit, up to the cap's limit, past which the points are
// left unescaped as the idle bound would leave them, without running 2^24 iterations
// more in vain (a view inside a period-doubling neck: its pixels would escape after some
// 1e200).
bool render_fpxx_beyond_reference(const render *r, double least);
// Whether the results of the running fpxx render hold no glitched pixel for certain: a
// rebasing pass marks a pixel glitched only where it outlasts an orbit cut short, and
// the first pass's orbit (the one the stage holds, also a preview's) is complete.
bool render_fpxx_glitch_free(const render *r);
// Whether an fpxx render of these parameters takes the rebasing path (the default) or
// the series approximation and glitch passes (--series) or plain perturbation
// (--no-approx).
bool render_fpxx_rebasing(const render_params *p);
// Whether an fpxx render takes the extended-range stage (rebasing, past the double range).
bool render_fpxx_deep(const render_params *p);
// The longest period the first reference's box search tries: in MPFR (box_period, four
// full orbits) up to RENDER_BOX_PERIOD_LIMIT; by perturbation on the rebasing path
// (nucleus_fit_find, one orbit and its work bounded) as far as a first orbit goes, so
// that a view whose pixels outlast it (the 5e-227 kfr benchmark: period 567,135, pixels
// to 1.12 million iterations) gets the nucleus, whose orbit serves them all, not a
// centre's orbit cut short.
enum { RENDER_BOX_PERIOD_LIMIT = 100000, RENDER_FIT_PERIOD_LIMIT = REF_ORBIT_MAX_ITERS };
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
