#include "app/video_run.h"

#include <cmath>
#include <cstdlib>

#include "base/log.h"
#include "output/video_encode.h"
#include "output/video_queue.h"

// How many frames the options ask for: fps times the length (given, or the doublings
// at the zoom speed, 1 a second by default), at least 2.
static int frame_count(const options *o, double doublings) {
  double seconds = o->seconds ? o->seconds : doublings / (o->zoom_speed ? o->zoom_speed : 1.0);
  double n = std::round(seconds * o->fps);
  return n < 2 ? 2 : n > 1e8 ? 100000000 : (int)n;
}

// The plan from start (centre and start radius) to the view; false after the FATAL
// message when the start is not outside the view, or a --keyframes range is outside it.
static bool plan_make(keyframe_plan *plan, const view *start, const options *o,
                      const render_params *params) {
  const mpfr_t &end = params->view.radius;
  // The frames' raw results: samples x samples a pixel.
  int width = o->width * o->samples, height = o->height * o->samples;
  keyframe_plan probe;
  if (!keyframe_plan_make(&probe, start->radius, end, 2, width, height, o->keyframe_scale)) {
    log_message(LOG_FATAL, "--video: the start radius %Rg is not outside the view's %Rg\n",
                start->radius, end);
    return false;
  }
  int frames = frame_count(o, probe.doublings);
  keyframe_plan_make(plan, start->radius, end, frames, width, height, o->keyframe_scale);
  if (o->keyframe_range && o->keyframe_last >= plan->keyframes) {
    log_message(LOG_FATAL, "--keyframes: range %d-%d is outside the video's keyframes 0-%d\n",
                o->keyframe_first, o->keyframe_last, plan->keyframes - 1);
    return false;
  }
  log_message(LOG_NOTICE,
              "video: %d frames at %d fps (%.1f s), %.2f doublings, %d keyframes of %dx%d\n",
              frames, o->fps, (double)frames / o->fps, plan->doublings, plan->keyframes,
              plan->key_width, plan->key_height);
  return true;
}

// Buffers for the encoding thread: a pair's frames and one more, so that they all wait
// for it while the next keyframe renders, within about 100 MB.
static int queue_slots(const keyframe_plan *plan, size_t frame_bytes) {
  double per_pair = std::ceil(plan->frames / plan->doublings) + 1;
  double fit = 100e6 / (double)frame_bytes;
  return (int)(per_pair < fit ? per_pair : fit);
}

static void start_view(view *start, const options *o, const render_params *params) {
  view_init(start);
  view_copy(start, &params->view);
  mpfr_set_prec(start->radius, 53);
  mpfr_set_d(start->radius, o->video_from ? o->video_from : 2.0, MPFR_RNDN);
}

bool video_run_describe(const options *o, const render_params *params) {
  view start;
  start_view(&start, o, params);
  keyframe_plan plan;
  bool ok = plan_make(&plan, &start, o, params);
  view_clear(&start);
  return ok;
}

bool video_run_wants(const video_run *v, int key) {
  return !v->part || (key >= v->first_key && key <= v->last_key);
}

bool video_run_start(video_run *v, const options *o, const render_params *params) {
  *v = video_run();
  v->key_index = -1;
  v->last_line = -1;
  start_view(&v->start, o, params);
  view_init(&v->key);
  if (!plan_make(&v->plan, &v->start, o, params)) return false;
  v->part = o->keyframe_range;
  v->first_key = o->keyframe_first;
  v->last_key = o->keyframe_last;
  v->clock = timer_new();
  timer_reset(v->clock);
  timer_start(v->clock);
  if (v->part) return true;
  video_encoder *e = video_encode_open(o->video, o->width, o->height, o->fps, o->quality);
  size_t bytes = 3 * (size_t)o->width * o->height;
  v->encoder = e ? video_queue_start(e, bytes, queue_slots(&v->plan, bytes)) : nullptr;
  if (!v->encoder) {
    log_message(LOG_FATAL, "--video: couldn't start %s\n", o->video);
    return false;
  }
  v->built = frame_build_create(&v->build, v->plan.width, v->plan.height, o->samples,
                                v->plan.key_width, v->plan.key_height);
  return v->built;
}

bool video_run_next_key(video_run *v) {
  if (v->failed || v->key_index + 1 >= v->plan.keyframes) return false;
  v->key_index += 1;
  view_copy(&v->key, &v->start);
  keyframe_plan_key_radius(v->key.radius, v->start.radius, v->key_index);
  return true;
}

void video_run_ahead(video_run *v, render *r, const render_params *params) {
  int now = v->key_index % 2;
  render_set_ahead(r, &v->ahead[now]);
  reference_ahead_finish(&v->ahead[1 - now]);  // the keyframe before's: it has rendered
  // A part's last keyframe has no next one to render.
  if (v->key_index + 1 >= v->plan.keyframes || !video_run_wants(v, v->key_index + 1)) return;
  render_params next;
  render_params_init(&next);
  render_params_copy(&next, params);
  view key;
  view_init(&key);
  view_copy(&key, &v->start);
  keyframe_plan_key_radius(key.radius, v->start.radius, v->key_index + 1);
  render_params_set_view(&next, &key);
  reference_ahead_start(&v->ahead[1 - now], &next, render_escape_radius2());
  view_clear(&key);
  render_params_clear(&next);
}

static double elapsed(const video_run *v) {
  timer_stop(v->clock);
  double t = timer_total(v->clock);
  timer_start(v->clock);
  return t;
}

// At most once a second, and after the last frame: keyframes and frames done, the time
// so far and the time left, estimated from the keyframes done (most of the work).
static void progress_line(video_run *v, bool last) {
  double t = elapsed(v);
  if (!last && v->last_line >= 0 && t - v->last_line < 1.0) return;
  v->last_line = t;
  double done = (double)(v->key_index + 1) / v->plan.keyframes;
  double left = done > 0 ? t / done - t : 0;
  log_message(LOG_NOTICE, "video: keyframe %d/%d, frame %d/%d, %.1f s, ETA %d:%02d\n",
              v->key_index + 1, v->plan.keyframes, v->frames_done, v->plan.frames, t,
              (int)left / 60, (int)left % 60);
}

// The frames of the pair whose inner keyframe is the one just done.
static bool frames_encode(video_run *v, const render_params *params) {
  int pair = v->key_index - 1, first, last;
  keyframe_plan_frames_of(&v->plan, pair, &first, &last);
  for (int k = first; k <= last; ++k) {
    double outer = keyframe_plan_texels_per_pixel(&v->plan, k, pair);
    double inner = keyframe_plan_texels_per_pixel(&v->plan, k, pair + 1);
    double between = keyframe_plan_between(&v->plan, k);
    unsigned char *rows = video_queue_rows(v->encoder);
    if (!rows || !frame_build_do(&v->build, pair % 2, outer, inner, between, params, rows))
      return false;
    video_queue_push(v->encoder);
    v->frames_done += 1;
    progress_line(v, false);
  }
  return true;
}

bool video_run_key_done(video_run *v, render *r, const render_params *params) {
  if (r->too_deep || r->broken) {
    log_message(LOG_ERROR, "video: keyframe %d could not be rendered\n", v->key_index);
    v->failed = true;
    return false;
  }
  if (v->part) {
    progress_line(v, false);
    return true;
  }
  float *raw = render_raw(r, v->plan.key_width, v->plan.key_height, "the video's keyframe");
  bool ok = raw && video_run_key_raw(v, raw, params);
  free(raw);
  v->failed = !ok;
  return ok;
}

bool video_run_key_raw(video_run *v, const float *texels, const render_params *params) {
  frame_build_key(&v->build, v->key_index % 2, texels);
  bool ok = v->key_index == 0 || frames_encode(v, params);
  if (!ok) {
    log_message(LOG_ERROR, "video: couldn't make frame %d\n", v->frames_done);
    v->failed = true;
  }
  progress_line(v, ok && v->frames_done == v->plan.frames);
  return ok;
}

bool video_run_end(video_run *v) {
  for (reference_ahead &a : v->ahead) reference_ahead_finish(&a);
  if (v->part) {
    bool done = !v->failed && v->key_index >= v->last_key;
    if (v->clock) timer_delete(v->clock);
    view_clear(&v->start);
    view_clear(&v->key);
    return done;
  }
  bool complete = !v->failed && v->encoder && v->frames_done == v->plan.frames;
  char *used = nullptr;
  if (complete)
    used = video_queue_finish(v->encoder);
  else if (v->encoder)
    video_queue_abandon(v->encoder);
  if (v->encoder && !complete) log_message(LOG_ERROR, "video: not saved, unfinished\n");
  free(used);
  if (v->built) frame_build_destroy(&v->build);
  if (v->clock) timer_delete(v->clock);
  view_clear(&v->start);
  view_clear(&v->key);
  return used != nullptr;
}
