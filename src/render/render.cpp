#include "render/render_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/log.h"
#include "base/process.h"
#include "gpu/ida_read.h"
#include "gpu/points_extent.h"
#include "gpu/shader.h"
#include "perturb/glitch.h"
#include "view/view.h"

// The bytes of a method's point record. The methods number their point kinds the same way.
static int point_stride(int method) { return point_layout_of((point_kind)method).stride; }

// The points of a w x h picture in the method's records.
static size_t buffer_bytes(int w, int h, int method) {
  return (size_t)point_stride(method) * w * h;
}

// The records the second point buffer holds: through transform feedback every point (a
// step captures them all), on the compute pipeline a dispatch's kept points.
static int scratch_points(int w, int h) {
  long long all = (long long)w * h;
  return (int)(compute_pipeline ? std::min(all, (long long)RENDER_SCRATCH_POINTS) : all);
}

static void create_texture(GLuint *texture) {
  glGenTextures(1, texture);
  glBindTexture(GL_TEXTURE_2D, *texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
}

static fp32_fillc *fill_of(const render *r) { return render_stage<fp32_fillc>(r, STAGE_FILL); }
static fp32_colour *colour_of(const render *r) {
  return render_stage<fp32_colour>(r, STAGE_COLOUR);
}

// The slots of every path this context runs, each made once.
static void make_stages(render *r) {
  for (const render_path &path : render_paths) {
    if (path.needs_fp64 && !fp64_supported) continue;
    for (int slot : path.stages) {
      if (slot == STAGE_SLOTS) break;
      if (r->stages[slot]) continue;
      r->stages[slot] = render_stage_kinds[slot].make();
      if (!r->stages[slot])
        log_message(LOG_ERROR, "out of memory making the %s stage\n",
                    render_stage_kinds[slot].name);
    }
  }
}

static void release_stages(render *r) {
  for (int slot = 0; slot < STAGE_SLOTS; ++slot) {
    if (r->stages[slot]) render_stage_kinds[slot].release(r->stages[slot]);
    r->stages[slot] = nullptr;
  }
}

double render_escape_radius2() { return 524288.0 * std::log(2.0); }

void render_set_ahead(render *r, reference_ahead *a) {
  render_fpxx_setup_cancel(r);  // it may be taking the search being replaced
  r->ahead = a;
}

void render_init(render *r) {
  if (r->initialised) return;
  *r = render();
  render_params_init(&r->params);
  r->total_timer = timer_new();
  r->slice_timer = timer_new();
  r->dispatch_timer = timer_new();
  r->draw_timer = timer_new();
  timer_reset(r->draw_timer);
  timer_start(r->draw_timer);
  timer_reset(r->total_timer);
  timer_start(r->total_timer);
  timer_reset(r->slice_timer);
  timer_start(r->slice_timer);
  r->refs = nullptr;
  r->texture_width = r->texture_height = -1;
  r->sized_width = r->sized_height = -1;
  r->buffer_bytes = 0;
  r->er2 = render_escape_radius2();
  r->ahead = nullptr;
  r->setup = nullptr;
  r->count = 0;
  r->on_screen = true;
  r->lattice = 1;
  complex_mp_init(&r->gpu_ref, 53);
  r->gpu_path = -1;
  r->last_seconds = -1;
  // Tests choose whether a window's renders count as short (0: never, a large figure:
  // whenever the last view was comparable).
  const char *short_seconds = getenv("FATHOMLENS_SHORT_SECONDS");
  r->short_seconds =
      short_seconds && atof(short_seconds) >= 0 ? atof(short_seconds) : RENDER_SHORT_SECONDS;
  // Tests prove that nothing depends on how a step is sliced by fixing the slices.
  const char *fixed = getenv("FATHOMLENS_DISPATCH_POINTS");
  r->sweep_fixed = fixed ? std::max(0, atoi(fixed)) : 0;
  r->dispatch_seconds = RENDER_DISPATCH_SECONDS;
  // Raw results must not be clamped to [0, 1] anywhere on their way.
  glClampColor(GL_CLAMP_VERTEX_COLOR, GL_FALSE);
  glGetError();
  glClampColor(GL_CLAMP_READ_COLOR, GL_FALSE);
  glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE);
  glGetError();
  gl_limits_query(&r->limits);
  create_texture(&r->ida_texture);
  create_texture(&r->fillc_texture);
  glGenFramebuffers(1, &r->framebuffer);
  glGenQueries(1, &r->query);
  glGenQueries(1, &r->escape_query);
  glGenBuffers(2, r->buffers);
  if (compute_pipeline) sweep_create(&r->sweep);
  make_stages(r);
  r->callback = nullptr;
  r->initialised = true;
}

void render_destroy(render *r) {
  if (!r->initialised) return;
  render_fpxx_setup_cancel(r);
  render_drop_refs(r);
  complex_mp_clear(&r->gpu_ref);
  render_params_clear(&r->params);
  timer_delete(r->total_timer);
  timer_delete(r->slice_timer);
  timer_delete(r->dispatch_timer);
  timer_delete(r->draw_timer);
  glDeleteTextures(1, &r->ida_texture);
  glDeleteTextures(1, &r->fillc_texture);
  glDeleteFramebuffers(1, &r->framebuffer);
  glDeleteQueries(1, &r->query);
  glDeleteQueries(1, &r->escape_query);
  glDeleteBuffers(2, r->buffers);
  if (r->sweep.counts) sweep_destroy(&r->sweep);
  release_stages(r);
  r->initialised = false;
}

// The error GL raised since the last call, after a finish so that none is still to come.
static GLenum gl_error_now() {
  glFinish();
  GLenum e = glGetError();
  while (glGetError() != GL_NO_ERROR) {}
  return e;
}

// The point buffers need no clearing: every stage writes the points it reads.
static bool allocate_buffers(render *r, int w, int h, int method) {
  const size_t bytes[2] = {buffer_bytes(w, h, method),
                           (size_t)point_stride(method) * scratch_points(w, h)};
  r->buffer_bytes = 0;
  gl_error_now();
  GLenum e = GL_NO_ERROR;
  int i = 0;
  for (; i < 2 && e == GL_NO_ERROR; ++i) {
    glBindBuffer(GL_ARRAY_BUFFER, r->buffers[i]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)bytes[i], nullptr, GL_DYNAMIC_COPY);
    e = gl_error_now();
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (e != GL_NO_ERROR)
    log_message(LOG_ERROR, "couldn't allocate a point buffer of %zu bytes for %dx%d: %s\n",
                bytes[i - 1], w, h, gl_error_name(e));
  else
    r->buffer_bytes = bytes[0];
  return e == GL_NO_ERROR;
}

// A w x h RGBA float texture, logged when it cannot be had.
static bool allocate_texture(GLuint texture, int w, int h) {
  gl_error_now();
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
  GLenum e = gl_error_now();
  glBindTexture(GL_TEXTURE_2D, 0);
  if (e != GL_NO_ERROR)
    log_message(LOG_ERROR, "couldn't allocate a %dx%d texture of %zu bytes: %s\n", w, h,
                (size_t)w * h * 16, gl_error_name(e));
  return e == GL_NO_ERROR;
}

// The textures need no clearing either: each render clears the ida texture, and the fill
// draws all of its own.
static bool allocate_textures(render *r, int tw, int th) {
  if (!allocate_texture(r->ida_texture, tw, th)) return false;
  // The stages draw into the ida texture through the framebuffer.
  glBindFramebuffer(GL_FRAMEBUFFER, r->framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, r->ida_texture, 0);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    log_message(LOG_ERROR, "a framebuffer on %dx%d textures is incomplete (status 0x%x)\n", tw, th,
                (unsigned)status);
    return false;
  }
  return true;
}

bool render_resize(render *r, int w, int h, int method) {
  r->sized_width = w;
  r->sized_height = h;
  r->failed = !gl_limits_fit(&r->limits, w, h) || !allocate_buffers(r, w, h, method);
  // The textures, of the picture's own size, are made anew only for a new size (a method
  // with larger points grows the buffers alone).
  if (!r->failed && (w != r->texture_width || h != r->texture_height)) {
    r->failed = !allocate_texture(r->fillc_texture, w, h) || !allocate_textures(r, w, h);
    r->texture_width = r->failed ? -1 : w;
    r->texture_height = r->failed ? -1 : h;
  }
  if (r->failed) return false;
  fp32_colour_resize(colour_of(r), w, h, w, h);
  return true;
}

static bool view_differs(const render_params *a, const render_params *b) {
  return !mpfr_equal_p(a->view.re, b->view.re) || !mpfr_equal_p(a->view.im, b->view.im) ||
         !mpfr_equal_p(a->view.radius, b->view.radius);
}

// The picture on screen stays in sight, placed in the new view, until the new render
// decides its pixels.
static void keep_picture(render *r, const render_params *request) {
  const render_params *p = &r->params;
  view_map m;
  bool placed = view_map_between(&m, &p->view, p->width, p->height, &request->view, request->width,
                                 request->height);
  fp32_colour_keep(colour_of(r), placed ? &m : nullptr);
}

bool render_update(render *r, const render_params *request, double budget) {
  glBindFramebuffer(GL_FRAMEBUFFER, r->framebuffer);
  bool resized = request->width != r->params.width || request->height != r->params.height;
  bool restart =
      resized || request->method != r->params.method || view_differs(request, &r->params);
  // The set-up of the render being left may still run on its thread, which reads its
  // parameters and writes its references: it is abandoned, and the new render starts
  // at once.
  if (restart) render_fpxx_setup_cancel(r);
  // A method with larger points than the buffers hold (a zoom into fpxx) grows them.
  if (request->width != r->sized_width || request->height != r->sized_height ||
      (!r->failed &&
       buffer_bytes(request->width, request->height, request->method) > r->buffer_bytes))
    render_resize(r, request->width, request->height, request->method);
  if (restart) keep_picture(r, request);
  // A pass's set-up thread reads the parameters: nothing changes them meanwhile.
  if (restart || !r->setup) render_params_copy(&r->params, request);
  if (r->failed) {
    r->callback = nullptr;
    r->work_time = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return false;
  }
  if (restart) {
    render_drop_refs(r);
    render_start(r, request);
    // The new view shows at once (the kept picture in its place): its work begins on the
    // next turn, after this one's display.
    return r->callback != nullptr;
  }
  r->dispatch_seconds = budget >= RENDER_LONG_SLICE ? RENDER_DISPATCH_SECONDS_LONG
                                                    : std::max(RENDER_DISPATCH_SECONDS, budget / 2);
  for (;;) {
    timer_stop(r->slice_timer);
    double t = timer_total(r->slice_timer);
    timer_start(r->slice_timer);
    if (!r->callback) {
      r->work_time += t;
      return false;
    }
    // The caller's work limit ends the slice at the same step on every run.
    bool limited = r->work_limit > 0 && r->work >= r->work_limit;
    if (!(t >= 0) || t >= budget || limited) {
      r->work_time += t;
      return true;
    }
    render_run_step(r);
    if (r->progress_lines) render_report_progress(r);
  }
}

void render_run_step(render *r) {
  r->callback(r);
  if (!r->callback && r->lattice > 1 && !r->broken) render_preview_end(r);
}

// Nothing of the previous render counts as decided in this one, also before its first
// pass has begun: the one clear of a render (and of its preview) (a whole texture of 32 MB at
// 1280x720; later passes read the texels of the earlier ones back).
void render_clear_ida(render *r) {
  glBindFramebuffer(GL_FRAMEBUFFER, r->framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, r->ida_texture, 0);
  glClearColor(-1, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

// A view past the depth limit renders nothing: a flat picture would look like a render.
// The window shows neutral grey, and the report line says why.
static void refuse_depth(render *r, const render_params *request) {
  char message[200];
  render_depth_message(message, sizeof message, request);
  log_message(LOG_ERROR, "%s\n", message);
  benchmark_line(request->filename, STATUS_DEPTH, request->method, {});
  fp32_colour_keep(colour_of(r), nullptr);
  r->callback = nullptr;
  r->judged = true;
}

// Whether a stage of the path is missing or failed to build a program: a pass without
// it would leave a flat picture that looks like a render.
static bool stages_failed(const render *r, const render_path *path) {
  for (int slot : path->stages) {
    if (slot == STAGE_SLOTS) break;
    if (!r->stages[slot] || r->stages[slot]->failed) return true;
  }
  return false;
}

void render_build_ahead(render *r, const render_params *p) {
  for (int slot : render_path_of(p)->stages) {
    if (slot == STAGE_SLOTS) break;
    if (r->stages[slot]) stage_build_ahead(r->stages[slot]);
  }
  // Built and linked before the render's thread uses them.
  glFinish();
}

// A pass whose programs failed to build, or one of whose stages GL refused to run,
// renders nothing; the report line says error.
static void refuse_broken(render *r, const char *why) {
  log_message(LOG_ERROR, "%s: the view cannot be rendered\n", why);
  benchmark_line(r->params.filename, STATUS_ERROR, r->params.method, {});
  fp32_colour_keep(colour_of(r), nullptr);
  r->broken = true;
  r->callback = nullptr;
  r->judged = true;
}

void render_start(render *r, const render_params *request) {
  render_clear_ida(r);
  r->lattice = 1;
  r->previewed = r->preview_handoff = r->preview_early = false;
  render_params_copy(&r->params, request);
  render_preview_forecast(r);
  // A short render's click leaves the picture on screen as it is (see draw_due).
  r->draw_now = !r->short_render;
  if (r->short_render) render_drew(r);
  timer_reset(r->total_timer);
  timer_start(r->total_timer);
  r->pass = 0;
  r->done = false;
  r->judged = false;
  r->last_pass = false;
  r->beyond_reference = r->longer_orbit = false;
  r->callback = render_pass_begin;
  r->work_time = 0;
  r->timing = 0;
  r->cpu_began = timer_process_cpu_seconds();
  r->progress_last = -1;
  r->most_iters = 0;
  r->work = 0;
  r->left_points = 0;
  log_message(LOG_DEBUG, "render_start()\n");
  r->broken = false;
  r->too_deep = render_too_deep(request);
  if (r->too_deep) {
    refuse_depth(r, request);
    return;
  }
  log_message(LOG_INFO, "pass: %d\n", r->pass + 1);
}

void render_cont(render *r) {
  if (r->params.method == METHOD_FPXX && r->done) {
    r->callback = nullptr;
    return;
  }
  r->pass += 1;
  r->work_time = 0;
  r->judged = false;
  r->callback = render_pass_begin;
  log_message(LOG_DEBUG, "render_cont()\n");
  log_message(LOG_INFO, "pass: %d\n", r->pass + 1);
}

// Clears GL's errors, so that the next refused_stage sees only what comes after.
static void clear_gl_errors() {
  while (glGetError() != GL_NO_ERROR) {}
}

// Whether GL refused a stage since clear_gl_errors (a dispatch past the context's limits,
// memory it could not have): its points were never made or stepped, and the picture
// would be flat where it should show the view. Refuses the render when it did.
static bool refused_stage(render *r) {
  GLenum e = glGetError();
  if (e == GL_NO_ERROR) return false;
  clear_gl_errors();
  char why[100];
  snprintf(why, sizeof why, "a GPU stage could not run (%s)", gl_error_name(e));
  refuse_broken(r, why);
  return true;
}

void render_pass_begin(render *r) {
  const render_params *p = &r->params;
  clear_gl_errors();
  bool fpxx = p->method == METHOD_FPXX;
  const picture_size size = {p->width, p->height, r->texture_width, r->texture_height};
  const render_path *path = render_path_of(p);
  if (stages_failed(r, path)) {
    refuse_broken(r, "a shader program failed to build");
    return;
  }
  // The first pass after a preview has its set-up: the preview's. While a set-up runs,
  // the callback comes again, unless the preview can run meanwhile.
  if (fpxx && !r->preview_handoff && !render_fpxx_setup_ready(r) && !render_preview_early(r))
    return;
  render_preview_choose(r);
  // A compute init reads the fill's texture; transform feedback, the records read back.
  GLuint records = compute_pipeline ? 0 : r->buffers[fpxx ? 0 : 1];
  fp32_fillc_do(fill_of(r), records, r->framebuffer, r->ida_texture, r->fillc_texture, &size);
  path->begin(r);
  r->preview_handoff = false;
  r->callback = render_method_step;
  glBindFramebuffer(GL_FRAMEBUFFER, r->framebuffer);
  if (stages_failed(r, path))
    refuse_broken(r, "a shader program failed to build");
  else
    refused_stage(r);
}

// A centre of more bits than this is shown at NOTICE to the digits a person reads (about
// 2 KB a render at 1e-1000 otherwise); the view listing keeps every digit at INFO.
enum { NOTICE_CENTRE_BITS = 64 };

void render_log_view(render *r, const char *name) {
  const view *v = &r->params.view;
  bool long_centre =
      mpfr_get_prec(v->re) > NOTICE_CENTRE_BITS || mpfr_get_prec(v->im) > NOTICE_CENTRE_BITS;
  if (long_centre)
    log_message(LOG_NOTICE,
                "view: %.19Re + %.19Re i @ %.3Re (the centre to 20 digits; --verbose info lists "
                "every digit)\n",
                v->re, v->im, v->radius);
  unsigned level = long_centre ? LOG_INFO : LOG_NOTICE;
  log_message(level, "%Re +\n", v->re);
  log_message(level, "%Re i\n", v->im);
  log_message(level, "%Re @\n", v->radius);
  log_message(LOG_NOTICE, "%s rendering\n", name);
  if (r->params.method == METHOD_FPXX) render_log_reference(r);
}

void render_step_begin(render *r) {
  r->pass_steps = 0;
  r->step_steps = 1;
  r->interior = 0;
  r->idle_iters = 0;
  r->least_iters = 0;
  r->detect_pays = false;
  r->prove_pays = false;
  r->step_proving = 0;
  r->escaped = 0;
  r->sweep_next = 0;
  if (r->sweep_points <= 0)
    r->sweep_points =
        r->dispatch_seconds > RENDER_DISPATCH_SECONDS ? RENDER_SCRATCH_POINTS : 64 * COMPUTE_GROUP;
  if (r->sweep_fixed > 0) r->sweep_points = r->sweep_fixed;
}

// The escaped draw, counted when some of the points that left may have been proved
// interior instead.
static int draw_escaped(render *r, const render_step_ops *ops, bool counted) {
  if (!counted) {
    ops->escaped(r);
    return -1;
  }
  glBeginQuery(GL_PRIMITIVES_GENERATED, r->escape_query);
  ops->escaped(r);
  glEndQuery(GL_PRIMITIVES_GENERATED);
  GLuint drawn = 0;
  glGetQueryObjectuiv(r->escape_query, GL_QUERY_RESULT, &drawn);
  return (int)drawn;
}

// The length of the next step in steps (see RENDER_TAIL_STEPS). A long step never
// detects: it ends two steps before the next probing step (which, and the step before
// it whose escapes decide the probe, run alone), by the step tracker's next check and by
// the idle bound. Under a work limit (a tile's cap) steps stay single: the work counts
// the points that enter a step for its whole length, and the limit ends a slice between
// steps.
static int step_length(const render *r, const render_path *m) {
  if (!m->step.lengthen || r->detect_pays || r->pass_steps == 0 || r->work_limit > 0) return 1;
  int probe = 4;
  while (probe <= r->pass_steps) probe *= 2;
  int most = std::min(RENDER_TAIL_POINTS / std::max(1, r->count), (int)RENDER_TAIL_STEPS);
  most = std::min(most, probe - 2 - r->pass_steps);
  most = std::min(most, completion_units_to_check(&r->step_progress));
  double idle_left = (RENDER_IDLE_ITERS - r->idle_iters) / m->step_iters;
  if (idle_left < most) most = (int)idle_left;
  return std::max(1, most);
}

// The cycle detection of the next step (see render_step_ops).
static int detect_every(const render *r) {
  int step = r->pass_steps + 1;
  bool probe = step >= 4 && (step & (step - 1)) == 0 && (double)r->escaped * 16 <= r->count;
  return r->detect_pays ? 1 : probe ? RENDER_PROBE : 0;
}

// The interior proof of the next step (see render_step_ops): in the detecting steps
// 4, 8, 16, ... of a pass, for the points that detect, or for all once it proved at
// least 1/64 of the points it tried at the last of them (the detection may have stopped
// paying meanwhile: the proof took the orbits it catches), over periods up to a quarter
// of the iterations the points have made (at least RENDER_PROVE_PERIODS, at most
// RENDER_PROVE_PERIODS_MAX). It costs a point up to a few windows' iterations, so the
// doubling spacing keeps it to a small share of any point's work.
static void prove_next(render *r, const render_path *m, int every) {
  int step = r->pass_steps + 1;
  double made = (double)r->pass_steps * m->step_iters;
  int window = (int)std::min((double)RENDER_PROVE_PERIODS_MAX,
                             std::max((double)RENDER_PROVE_PERIODS, made / 4));
  bool due = every > 0 && (step & (step - 1)) == 0;
  r->step_proving = due ? (r->prove_pays ? 1 : every) : 0;
  m->step.prove(r, r->step_proving, window);
}

// The idle iterations after a step of steps steps in which points left: those of its
// steps after the last in which one escaped (a long step's points only escape; all of
// a direct pass's running points are at the same count, steps times step_iters on).
static double idle_after(const render *r, long long step_iters, int steps, double most) {
  if (steps == 1 || most < 0) return 0;
  int last = (int)std::ceil(most / (double)step_iters);
  last = std::max(r->pass_steps - steps + 1, std::min(r->pass_steps, last));
  return (double)(r->pass_steps - last) * step_iters;
}

// The next points of the step in progress on the compute pipeline, sized to take about
// r->dispatch_seconds by the time the last dispatch took; true once the step's last
// points are done, with the points kept and drawn.
static bool compute_step(render *r, const render_step_ops *ops, int *running, int *drawn) {
  if (r->sweep_next == 0) {
    ops->prepare(r);
    sweep_begin(&r->sweep, ops->compute(r), r->buffers[0], point_stride(r->params.method),
                r->buffers[1], r->ida_texture, r->params.width, r->params.height);
  }
  int first = r->sweep_next;
  // No dispatch has more groups than the context allows, nor more points than the
  // scratch or a buffer texture holds.
  int most = std::min(dispatch_points_max(compute_groups_max),
                      scratch_points(r->params.width, r->params.height));
  most = std::min(most, sweep_points_most(&r->sweep));
  int n = std::min(std::min(r->sweep_points, most), r->count - first);
  timer_reset(r->dispatch_timer);
  timer_start(r->dispatch_timer);
  sweep_do(&r->sweep, first, first + n);
  glFinish();
  timer_stop(r->dispatch_timer);
  if (refused_stage(r)) return false;
  double took = timer_total(r->dispatch_timer);
  log_message(LOG_DEBUG, "dispatch: points %d .. %d of %d in %.4f s\n", first, first + n, r->count,
              took);
  // A full dispatch tells how long points take; the scale is kept within a factor of two
  // per dispatch, so that one slow or fast range cannot swing it far.
  if (n == r->sweep_points && took > 0 && r->sweep_fixed == 0) {
    double scale = std::max(0.5, std::min(2.0, r->dispatch_seconds / took));
    int points = (int)std::min((double)most, r->sweep_points * scale);
    r->sweep_points = std::max(COMPUTE_GROUP, points / COMPUTE_GROUP * COMPUTE_GROUP);
  }
  r->sweep_next = first + n;
  if (r->sweep_next < r->count) return false;
  r->sweep_next = 0;
  sweep_end(&r->sweep, running, drawn);
  return true;
}

void render_method_step(render *r) {
  if (r->count == 0) {
    r->callback = nullptr;
    return;
  }
  const render_path *m = render_path_of(&r->params);
  const render_step_ops *ops = &m->step;
  // A compute step keeps its length over its dispatches.
  if (!compute_pipeline || r->sweep_next == 0) r->step_steps = step_length(r, m);
  int steps = r->step_steps;
  int every = steps > 1 ? 0 : detect_every(r);
  bool detect = every > 0;
  // Where points may leave proved interior, the escaped ones are counted: in a detecting
  // step, and in a pass's first, where the direct steps prove the cardioid and the
  // period-2 disc interior at sight (counted as escapes, they ended a pass whose
  // boundary pixels escape later).
  bool counted = detect || r->pass_steps == 0;
  int running = 0, drawn = -1;
  clear_gl_errors();
  if (compute_pipeline) {
    if (r->sweep_next == 0) {
      ops->detect(r, every);
      if (ops->prove) prove_next(r, m, every);
      if (ops->lengthen) ops->lengthen(r, steps);
    }
    if (!compute_step(r, ops, &running, &drawn)) return;
    // Counted as on the feedback pipeline: else every point that left counts as escaped.
    if (!counted) drawn = -1;
  } else {
    ops->detect(r, every);
    if (ops->prove) prove_next(r, m, every);
    if (ops->lengthen) ops->lengthen(r, steps);
    ops->step(r);
    ops->unescaped(r, &running);
  }
  r->pass_steps += steps;
  double step_iters = (double)m->step_iters * steps;
  r->work += r->count * step_iters;
  points_extent extent = {r->sweep.least, r->sweep.most};
  if (!compute_pipeline)
    extent = points_extent_read(r->buffers[1], r->count, (point_kind)r->params.method);
  r->most_iters = std::max(r->most_iters, extent.most);
  // A step where no point left counts a step's worth of iterations, or what the slowest
  // running point advanced when that is more: a round of the rebasing path skips up to a
  // whole period.
  double advance = step_iters;
  if (extent.least >= 0) {
    advance = std::max(advance, extent.least - r->least_iters);
    r->least_iters = extent.least;
  }
  // Escapes are still to come while the slowest running point has not gone well past
  // the iteration counts at which points escaped so far.
  bool settled = running == 0 || extent.least >= RENDER_SETTLE * r->most_iters;
  int left = r->count - running, escaped = left;
  if (left > 0 && !compute_pipeline) drawn = draw_escaped(r, ops, counted);
  if (!compute_pipeline && refused_stage(r)) return;
  if (left > 0) {
    if (drawn >= 0 && drawn <= left) escaped = drawn;
    r->interior += left - escaped;
    r->idle_iters = idle_after(r, m->step_iters, steps, extent.most);
  } else {
    r->idle_iters += advance;
  }
  if (detect) r->detect_pays = (double)(left - escaped) * 64 * every >= (double)r->count;
  if (r->step_proving > 0)
    r->prove_pays = (double)(left - escaped) * 64 * r->step_proving >= (double)r->count;
  r->escaped = escaped;
  // A pass without escapes so far whose points are proved interior may end as quiet once
  // the slowest running point is far along: the rest is taken for interior too.
  bool proven = r->interior > 0 && extent.least >= RENDER_QUIET_ITERS;
  if (completion_update(&r->step_progress, running + r->interior, escaped, steps,
                        r->params.sharpness, settled, proven) &&
      completion_done(&r->step_progress))
    r->callback = nullptr;
  if (r->idle_iters >= RENDER_IDLE_ITERS && running > 0) {
    log_message(LOG_INFO, "no point left the stream for %.0f iterations: %d left unescaped\n",
                r->idle_iters, running);
    r->callback = nullptr;
  } else if (running > 0 && render_fpxx_beyond_reference(r, extent.least)) {
    log_message(LOG_INFO, "no point escaped, and all outlasted the reference orbit: %d running\n",
                running);
    r->beyond_reference = true;
    r->callback = nullptr;
  }
  r->left_points += left;
  r->count = running;
}

image_stats render_image_stats(const picture_size *size, const float *texels) {
  int w = size->width, h = size->height;
  image_stats s = {{0, 0, 0, 0, 0}, STATUS_ERROR};
  float *read = texels ? nullptr : ida_read(w, h);
  const float *data = texels ? texels : read;
  if (!data) {
    log_message(LOG_ERROR, "image statistics: out of memory reading back the image\n");
    return s;
  }
  float largest = 0;
  long escaped = 0, unescaped = 0, glitched = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float *t = data + 4 * ((size_t)y * w + x);
      float a = std::fabs(t[0]);
      if (a > largest) largest = a;
      if (t[0] > 0) escaped += 1;
      if (t[0] <= 0) unescaped += 1;
      if (t[3] != 0) glitched += 1;
    }
  }
  free(read);
  double scale = 100.0 / ((double)w * h);
  s.figures.largest_iters = largest;
  s.figures.escaped = escaped * scale;
  s.figures.unescaped = unescaped * scale;
  s.figures.glitched = glitched * scale;
  s.status = glitch_over_limit(glitched, (long)w * h, 0.02) ? STATUS_GLITCH : STATUS_OK;
  return s;
}

void render_finish(render *r, const render_params *request, int status, int passes,
                   const float *texels) {
  const picture_size size = {request->width, request->height, r->texture_width, r->texture_height};
  image_stats s = render_image_stats(&size, texels);
  // Figures that could not be taken are never reported under another status.
  if (s.status == STATUS_ERROR || status < 0) status = s.status;
  s.figures.passes = passes;
  benchmark_line(request->filename, status, request->method, s.figures);
  log_message(LOG_INFO, "done in %f seconds, %.0f iterations computed, %.2f s of CPU\n", r->timing,
              r->work, timer_process_cpu_seconds() - r->cpu_began);
  r->done = true;
  render_preview_record(r);
}

void render_cut_short(render *r) {
  benchmark_line(r->params.filename, STATUS_ERROR, r->params.method, {});
  r->callback = nullptr;
  r->judged = true;
}

void render_colour(fp32_colour *colour, GLuint raw_texture, const render_params *request,
                   bool settled) {
  fp32_colour_do(colour, raw_texture, &request->colour, request->show_glitches,
                 (float)std::pow(0.5, request->weight), settled);
}

void render_colour_own(render *r, const render_params *request, bool settled, int lattice) {
  fp32_colour *colour = colour_of(r);
  colour->lattice = lattice;
  // The direct methods never mark a result glitched: their draws need no masking, nor
  // do those of a rebasing render's first pass on a complete orbit.
  colour->glitch_free = r->params.method != METHOD_FPXX || render_fpxx_glitch_free(r);
  render_colour(colour, r->ida_texture, request, settled);
  colour->lattice = 1;
  colour->glitch_free = false;
}

void render_draw(render *r, const render_params *request, bool settled) {
  // A preview's cells show on screen as their pixels decide; what a save draws (settled)
  // is the render alone.
  render_colour_own(r, request, settled, settled ? 1 : r->lattice);
  if (r->on_screen) fp32_colour_show(colour_of(r));
  r->drawn = r->drawn || r->on_screen;
}

long long render_draw_state(const render *r) {
  long long left = r->left_points;
  if (compute_pipeline && r->sweep_next > 0) left += r->sweep_next - (long long)r->sweep.kept;
  return left;
}

void render_drew(render *r) {
  r->draw_shows = render_draw_state(r);
  timer_reset(r->draw_timer);
  timer_start(r->draw_timer);
}

// While a render runs the window's picture is drawn once per RENDER_DRAW_SECONDS, not on
// every turn: colouring and showing a 1280x720 picture in software OpenGL takes as long
// as a good share of a turn's work (and some 0.15 s of CPU over every core). Where a
// draw costs more (12 ms on a quiet machine, 70 ms and more on a loaded one), the draws
// are spaced RENDER_DRAW_SPACING times its cost apart, so that they never take more than
// a fiftieth of the render's time; a picture that no point has changed since the last
// draw (the kept picture while the set-up runs, the preview while every point still
// runs) waits RENDER_DRAW_UNCHANGED times as long. A new render shows at once (the kept
// picture in its place), but one forecast short first after RENDER_SHORT_FIRST_DRAW
// (render_preview_forecast), and a render that is over, or idle, on every turn (what
// wakes an idle loop).
static bool draw_due(render *r) {
  timer_stop(r->draw_timer);
  double t = timer_total(r->draw_timer);
  timer_start(r->draw_timer);
  double spacing = std::max(RENDER_DRAW_SECONDS, RENDER_DRAW_SPACING * r->draw_cost);
  if (render_draw_state(r) == r->draw_shows) spacing *= RENDER_DRAW_UNCHANGED;
  if (r->first_draw_wait) spacing = RENDER_SHORT_FIRST_DRAW;
  if (!r->callback || r->draw_now || !(t < spacing)) {
    r->draw_now = r->first_draw_wait = false;
    render_drew(r);
    return true;
  }
  return false;
}

// A draw while the render runs, timed to its end: the GPU is done with it before the next
// dispatch, whose time then tells only of its points.
static void draw_running(render *r, const render_params *request) {
  render_draw(r, request, r->done);
  if (!r->callback) return;
  glFinish();
  timer_stop(r->draw_timer);
  r->draw_cost = timer_total(r->draw_timer);
  timer_start(r->draw_timer);
}

GLuint render_picture(const render *r) { return colour_of(r)->framebuffer; }

float *render_raw(const render *r, int w, int h, const char *path) {
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, r->ida_texture);
  float *texels = ida_read(w, h);
  glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
  if (!texels) log_message(LOG_ERROR, "couldn't allocate the raw results to save: %s\n", path);
  return texels;
}

// Judges a finished pass; true when it started another.
static bool judge(render *r, const render_params *request) {
  timer_stop(r->slice_timer);
  timer_reset(r->slice_timer);
  timer_start(r->slice_timer);
  if (r->callback || r->judged || !(r->work_time > 0)) return false;
  r->judged = true;
  timer_stop(r->total_timer);
  r->timing = timer_total(r->total_timer);
  timer_start(r->total_timer);
  r->work_time = -1;
  log_message(LOG_DEBUG, "render method: %d\n", request->method);
  return render_path_of(request)->judge(r, request);
}

bool render_display(render *r, const render_params *request) {
  log_message(LOG_DEBUG, "render_display() %p\n", (void *)r->callback);
  // Judged first, so that a render completed here is drawn complete; the judging reads
  // the ida texture on unit 0.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, r->ida_texture);
  bool another = judge(r, request);
  if (r->on_screen && draw_due(r)) draw_running(r, request);
  return another;
}
