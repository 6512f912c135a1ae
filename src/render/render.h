// The render driver: one record for the whole run that owns every GL object of the
// renderer (two textures, a framebuffer, a query, the two point buffers, the stage
// records through the table of paths), the pass loop's timers and trackers, and the
// references of an fpxx render.
//
// A render is a sequence of passes, a pass a sequence of GPU steps. render_update runs
// whole steps until the time budget since the last display is spent, restarting when
// the method, size or view of the request changed; render_display draws the picture in the
// window (on_screen; while a render runs at most once per RENDER_DRAW_SECONDS, and drawn
// says it did, for the caller's swap) and, once a pass has finished, judges the render (one
// pass for fp32 and fp64; fpxx may ask for further passes against new references) and
// prints its report line.
//
// Call order: render_init once the GL context is current; render_update and
// render_display on every turn; render_destroy before the window closes.
#pragma once
#include "base/timer.h"
#include "gpu/gl_limits.h"
#include "gpu/stage.h"
#include "gpu/sweep.h"
#include "perturb/complex_mp.h"
#include "perturb/nucleus_fit.h"
#include "render/completion.h"
#include "render/progress.h"
#include "render/render_params.h"
#include "render/render_paths.h"

struct ref_set;
struct render;
typedef void (*render_step)(render *r);

struct reference_ahead;
struct render_setup;

struct render {
  bool initialised;
  render_params params;
  render_step callback;
  double er2;
  // The size of the picture's textures (the picture's own), -1 before any size.
  int texture_width, texture_height;
  int sized_width, sized_height;  // the picture size the storage was last made for
  bool failed;  // that size does not fit this GL: nothing renders until one that fits
  gl_limits limits;
  GLuint ida_texture;
  GLuint fillc_texture;
  GLuint framebuffer;
  GLuint query;
  GLuint escape_query;  // counts the points drawn as escaped in a detecting step
  GLuint buffers[2];
  // What the points buffer (buffers[0]) holds, 0 before any size; buffers[1] holds as many
  // points through transform feedback, a dispatch's on the compute pipeline.
  size_t buffer_bytes;
  timer *total_timer;
  timer *slice_timer;
  timer *dispatch_timer;  // the compute pipeline's last dispatch
  double work_time;
  double timing;
  double cpu_began;  // the process's CPU seconds when the render began
  int count;
  int pass_steps;           // steps of the current pass, in steps of its path's step_iters
  int step_steps;           // of them, the step in progress
  int interior;             // points of this pass proved interior by their cycles
  double idle_iters;        // iterations since a point last left the stream
  double least_iters;       // the slowest running point's count after the last step
  double most_iters;        // the largest count of a point escaped in this render
  double work;              // iterations computed in this render: points stepped times a step's
                            // iterations, over every pass (what the tile cap counts)
  double work_limit;        // set by the caller, who then ends the render (render_cut_short): a
                            // slice ends at the step whose work reaches it; 0: none
  bool detect_pays;         // the last detecting step proved enough points interior
  bool prove_pays;          // the last step with the interior proof proved enough points
  int step_proving;         // the interior proof's choice of points in the step in progress
  int escaped;              // points that escaped in the last step
  struct sweep sweep;       // the compute pipeline's step
  int sweep_next;           // the first point of the step's next dispatch; 0 between steps
  int sweep_points;         // points of the next dispatch
  int sweep_fixed;          // FATHOMLENS_DISPATCH_POINTS: every dispatch this many points; 0: timed
  double dispatch_seconds;  // what a timed dispatch is to take, by the slice's budget
  // The stage records, one a slot (render/render_paths.h): those of every path this
  // context runs, null for the others.
  stage *stages[STAGE_SLOTS];
  int pass;
  ref_set *refs;
  nucleus_fit first_fit;   // the first reference's nucleus found in doubles; period 0: none
  reference_ahead *ahead;  // the first reference searched for ahead, or null (not owned)
  render_setup *setup;     // an fpxx pass's CPU set-up on its thread, or null
  completion step_progress;
  completion pass_progress;
  int previous_count;
  bool last_pass;         // pass_progress found further passes no longer pay off
  bool beyond_reference;  // the pass ended as every point outlasted its reference's orbit
  bool longer_orbit;      // the first pass starts again with the orbit cap lengthened
  bool judged;            // the finished pass has been judged; cleared by a new pass
  bool done;
  bool too_deep;        // the view is past render_too_deep: nothing renders, nothing saves
  bool broken;          // a program of the pass failed to build or GL refused a stage: nothing
                        // renders, nothing saves
  bool progress_lines;  // log progress lines while rendering (set by the caller)
  // A window shows framebuffer 0 (the default; the caller clears it for a headless run):
  // every display draws the picture there. Headless, only the saves draw it.
  bool on_screen;
  double progress_last;  // time of the last progress line in this render, -1 before it
  // The window's picture: drawn since the caller last presented it; the next display
  // draws at once (a new render); the time since the last draw while rendering.
  bool drawn;
  bool draw_now;
  timer *draw_timer;
  double draw_cost;       // seconds the last draw of a running render took
  long long draw_shows;   // what the last draw showed (render_draw_state): equal, the same picture
  long long left_points;  // points that left the stream in this render's finished steps
  // A coarse preview first (render/render_preview.cpp), for an interactive window (set by
  // the caller; off as made); the lattice of the pass that runs (1 for the render's own
  // passes); whether this render's preview is over; whether the pass that begins next
  // takes its set-up and stage start from the preview just over (cleared as it begins).
  bool previews;
  int lattice;
  bool previewed;
  bool preview_handoff;
  // The reference whose orbit and table the rebasing stage of path gpu_path (-1: none)
  // holds on the GPU since a pass began on them: a new view's preview runs on them while
  // its own set-up runs (preview_early).
  complex_mp gpu_ref;
  int gpu_path;
  bool preview_early;
  double preview_began;    // seconds into the render when its preview began
  double preview_seconds;  // what this render's preview took; 0: none
  int sweep_points_kept;   // the dispatch size before the preview
  // The forecast of a window's render from the last one of a comparable view
  // (render_preview_forecast): short, it runs no preview and leaves the kept picture
  // undrawn; first_draw_wait: no draw has shown this render yet.
  bool short_render;
  bool first_draw_wait;
  double short_seconds;  // under this a render counts as short (FATHOMLENS_SHORT_SECONDS)
  int last_method;       // of the last finished render: its method, size, radius's binary
  int last_width;        // exponent and seconds without its preview (-1: none yet)
  int last_height;
  long last_exponent;
  double last_seconds;
};

void render_init(render *r);
// |z|^2 beyond which a point counts as escaped.
double render_escape_radius2();
// The search for the first reference started ahead of the render (render/reference_ahead.h),
// which its first fpxx pass takes when it was for that pass; a stays the caller's. A pass's
// set-up still running is abandoned first (it may be taking the search being replaced), so
// that the caller may release the search it gave before once this returns.
void render_set_ahead(render *r, reference_ahead *a);
// On the compute pipeline, builds the compute programs of the path that renders p, on a
// thread of its own whose context shares the render's objects, while the render's own
// thread makes the buffers (render_resize): the first pass then finds them built. No
// other call on r may run meanwhile but render_resize.
void render_build_ahead(render *r, const render_params *p);
// Makes the point buffers (for the records of the method's points) and textures for a
// w x h picture, within the context's limits and checking GL's errors; false after the
// ERROR that names the limit or the failed allocation (r->failed is then set).
// render_update calls it whenever the size changes or a method needs larger buffers.
bool render_resize(render *r, int w, int h, int method);
void render_destroy(render *r);
bool render_update(render *r, const render_params *request, double budget);
bool render_display(render *r, const render_params *request);
// Ends the current render before it finished (the tile cap): its report line says
// error, since its figures would describe a picture that is not the view's, and nothing
// of it is judged or reported afterwards.
void render_cut_short(render *r);
// Draws the picture as it stands, into the window when on_screen; settled draws
// undecided pixels as interior, as the finished image shows them (what a save writes).
void render_draw(render *r, const render_params *request, bool settled);
struct fp32_colour;
// The colouring of raw results held in raw_texture (as the ida texture holds them) as
// request asks for it, drawn by colour; the one colouring of renders and video frames.
void render_colour(fp32_colour *colour, GLuint raw_texture, const render_params *request,
                   bool settled);
// The framebuffer that reads the picture last drawn back.
GLuint render_picture(const render *r);
// The raw results of the w x h picture (gpu/ida_read.h: four floats a pixel, bottom row
// first), malloc'd; null after an ERROR naming path when memory runs out.
float *render_raw(const render *r, int w, int h, const char *path);
// Where the current render stands: pass, share done, iterations, time so far.
progress render_progress(render *r);
// "view too deep: radius R is beyond the LIMIT this build renders", for the log and the
// window title of a view past the depth limit (render.too_deep).
void render_depth_message(char *buf, size_t size, const render_params *p);
