#include "app/run_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "app/input.h"
#include "app/newton_zoom.h"
#include "app/video_run.h"
#include "app/window.h"
#include "base/fl_assert.h"
#include "base/log.h"
#include "gpu/picture_read.h"
#include "output/exr_read.h"
#include "output/output_name.h"
#include "output/record.h"
#include "output/safe_file.h"
#include "view/interact.h"
#include "view/tiling.h"
#include "view/view_text.h"
#include "view/zoom.h"

// What a run does, resolved once from the options: nothing past start-up, interactive,
// one picture, the tiles of one picture, the frames of a zoom, or the tiles of every
// frame of a zoom.
enum run_mode {
  RUN_OVERHEAD,
  RUN_INTERACTIVE,
  RUN_ONE_SHOT,
  RUN_TILES,
  RUN_FRAMES,
  RUN_FRAMES_OF_TILES,
  RUN_DIVE,  // a one-shot of every level of --dive
  RUN_VIDEO
};

static run_mode run_mode_of(const options *o, const dive_path *dive) {
  if (o->overhead) return RUN_OVERHEAD;
  if (o->interactive) return RUN_INTERACTIVE;
  if (o->one_shot) return dive && o->dive ? RUN_DIVE : RUN_ONE_SHOT;
  if (o->video) return RUN_VIDEO;
  if (o->tile) return o->zoom ? RUN_FRAMES_OF_TILES : RUN_TILES;
  return RUN_FRAMES;
}

// The tile cap's floor: a tile is cut short only once its render has computed as many
// iterations as two passes in which every pixel ran to the idle bound (see tile_cap).
enum { TILE_WORK_PER_PIXEL = 1 << 25 };

// The state of one run besides the renderer.
struct run_state {
  const options *opt;
  run_mode mode;
  render_params *params;
  render *renderer;
  platform *host;
  const dive_path *dive;  // or null
  int level;              // RUN_DIVE: the level rendering, from 1
  GLFWwindow *window;     // interactive runs only
  start_time stamp;
  record writer;
  bool idle;
  interact nav;
  newton_zoom newton;  // interactive: the Newton zoom's search
  zoom frames;
  video_run video;
  bool video_started;  // video holds a plan and a file that video_run_end must close
  tiling tiles;
  bool tiling_active;     // tiles holds numbers that tiling_end must release
  double tile_most_work;  // the most iterations computed for a tile of this run so far
  double tile_floor;      // the tile cap's least iterations computed a pixel
  int failed_saves;       // of one-shot, tile and zoom runs: their files are the product
  int unfinished_tiles;   // saved as they stood when the tile cap ended them
  window_place windowed;  // interactive: the window's place before full screen
  char title[256];        // interactive: the window title last set
  colouring loaded;       // interactive: the palette of a file at the start, for P
  bool has_loaded;
};

// The file name of a piece: the --name stem or the run's start time.
static char *piece_name(const run_state *s, int frame, int column, int row) {
  // A video's keyframes keep their raw results.
  bool exr = s->opt->exr || s->mode == RUN_VIDEO;
  const char *extension = s->opt->png ? "png" : exr ? "exr" : "ppm";
  if (s->opt->name) return output_name_stem(s->opt->name, extension, frame, column, row);
  return output_name(&s->stamp, extension, frame, column, row);
}

static bool save(run_state *s, int frame, int column, int row) {
  char *name = piece_name(s, frame, column, row);
  if (!name) {
    log_message(LOG_ERROR, "couldn't make an output file name\n");
    return false;
  }
  if (s->renderer->too_deep || s->renderer->broken) {
    // Nothing was rendered: no file, so that no picture passes for this view.
    log_message(LOG_ERROR, "not saved, %s: %s\n",
                s->renderer->too_deep ? "the view is too deep" : "the view could not be rendered",
                name);
    free(name);
    return false;
  }
  const render_params *p = s->params;
  render *r = s->renderer;
  // The file holds the image as the render has decided it, without the kept picture of
  // an earlier view that the window may show meanwhile. A finished render's display in
  // a window, just before, has drawn it so.
  bool drawn = r->done && r->on_screen;
  log_message(LOG_DEBUG, "phase: rendered at %.3f s\n", timer_process_seconds());
  if (!drawn) render_draw(r, p, true);
  bool exr = s->opt->exr || s->mode == RUN_VIDEO;
  record_format format = s->opt->png ? RECORD_PNG : exr ? RECORD_EXR : RECORD_PPM;
  // The picture is the render's size over its samples.
  int width = p->width / p->colour.samples, height = p->height / p->colour.samples;
  unsigned char *rows = record_buffer(&s->writer, width, height, name);
  bool ok = rows && picture_read(render_picture(r), width, height, rows, name);
  log_message(LOG_DEBUG, "phase: coloured and read back at %.3f s\n", timer_process_seconds());
  if (ok && s->opt->name) safe_file_remove_stale(name);  // of a run of this name killed mid-save
  float *raw = ok && format == RECORD_EXR ? render_raw(r, p->width, p->height, name) : nullptr;
  if (ok && (raw || format != RECORD_EXR)) {
    const colouring *look = colouring_is_classic(&p->colour) ? nullptr : &p->colour;
    picture shown = {rows, width, height, &p->view, raw, look};
    ok = record_write(&shown, name, format);
  } else {
    ok = false;
  }
  free(raw);
  log_message(LOG_DEBUG, "phase: written at %.3f s\n", timer_process_seconds());
  if (!r->done && r->on_screen) render_draw(r, p, false);
  free(name);
  return ok;
}

// A save of a run whose files are its product: a failure is counted for the exit status.
static void save_product(run_state *s, int frame, int column, int row) {
  if (!save(s, frame, column, row)) s->failed_saves += 1;
}

static void close_window(run_state *s) { platform_request_close(s->host); }

static bool tiled(const run_state *s) {
  return s->mode == RUN_TILES || s->mode == RUN_FRAMES_OF_TILES;
}
static bool framed(const run_state *s) {
  return s->mode == RUN_FRAMES || s->mode == RUN_FRAMES_OF_TILES;
}

static void set_tile_view(run_state *s) { render_params_set_view(s->params, &s->tiles.tile); }

static void start_tiles(run_state *s) {
  const render_params *p = s->params;
  tiling_start(&s->tiles, s->opt->tile_columns, s->opt->tile_rows, p->width, p->height, &p->view);
  s->tiling_active = true;
}

// The current piece of a tile, zoom or video run: its frame (keyframe) and its tile
// counted row by row.
static int piece_frame(const run_state *s) {
  if (s->mode == RUN_VIDEO) return s->video.key_index;
  return framed(s) ? s->frames.frame : 0;
}
static long long piece_tile(const run_state *s) {
  return tiled(s) ? (long long)s->tiles.row * s->tiles.columns + s->tiles.column : 0;
}

// Past the last frame of --frames nothing more is wanted.
static bool past_frame_range(const run_state *s) {
  return s->opt->frame_range && piece_frame(s) > s->opt->frame_last;
}

// A piece in the --tiles and --frames ranges, and with --name not saved yet: a re-run of
// a farm part renders only what is missing. Only a file this program saved counts as
// done; anything else at the name is left alone and the piece counts as not saved.
static bool piece_wanted(run_state *s) {
  const options *o = s->opt;
  int frame = piece_frame(s);
  long long tile = piece_tile(s);
  if (o->frame_range && (frame < o->frame_first || frame > o->frame_last)) return false;
  if (o->tile_range && (tile < o->tile_first || tile > o->tile_last)) return false;
  if (!o->name) return true;
  int column = tiled(s) ? s->tiles.column : 0, row = tiled(s) ? s->tiles.row : 0;
  char *name = piece_name(s, frame, column, row);
  if (!name) return true;  // the save says why
  record_found found = record_find(name);
  if (found == RECORD_SAVED)
    log_message(LOG_NOTICE, "already saved, not rendered again: %s\n", name);
  if (found == RECORD_FOREIGN) {
    log_message(LOG_ERROR,
                "not rendered: %s exists and is not a picture saved by this program "
                "(remove it to have the piece rendered)\n",
                name);
    s->failed_saves += 1;
  }
  free(name);
  return found == RECORD_ABSENT;
}

// The current keyframe from its saved file, with --name: a part's keyframe already saved,
// or the whole video's keyframe loaded; true when it is not to be rendered.
static bool keyframe_saved(run_state *s) {
  video_run *v = &s->video;
  if (!video_run_wants(v, v->key_index)) return true;
  if (!s->opt->name) return false;
  char *name = piece_name(s, v->key_index, 0, 0);
  record_found found = name ? record_find(name) : RECORD_ABSENT;
  bool taken = found == RECORD_SAVED;
  // A keyframe of another size (another --size, --samples or --keyframe-scale) is no use
  // to this video: the whole video renders it again; a part, which would save it beside
  // the old file, fails without touching it.
  exr_raw raw = exr_raw();
  taken = taken && exr_read(name, &raw);
  bool other_size = taken && (raw.width != v->plan.key_width || raw.height != v->plan.key_height);
  if (other_size) {
    log_message(LOG_ERROR, "video: %s is %dx%d, not the keyframes' %dx%d: %s\n", name, raw.width,
                raw.height, v->plan.key_width, v->plan.key_height,
                v->part ? "delete it or give another --name" : "rendered again");
    if (v->part) s->failed_saves += 1;
    taken = v->part;
  }
  if (taken && v->part && !other_size)
    log_message(LOG_NOTICE, "already saved, not rendered again: %s\n", name);
  if (taken && !v->part) {
    log_message(LOG_NOTICE, "video: keyframe loaded from %s\n", name);
    taken = video_run_key_raw(v, raw.texels, s->params);
    if (!taken) s->failed_saves += 1;
  }
  exr_raw_free(&raw);
  if (!v->part && !taken && v->failed) taken = true;  // nothing more is made
  free(name);
  return taken;
}

// The next keyframe to render, past those its saved files give; false after the last.
static bool next_keyframe(run_state *s) {
  while (video_run_next_key(&s->video)) {
    render_params_set_view(s->params, &s->video.key);
    if (keyframe_saved(s)) continue;
    video_run_ahead(&s->video, s->renderer, s->params);
    return true;
  }
  return false;
}

// Moves to the next piece: the next tile, or the next frame and its first tile, and sets
// its view; false after the last.
static bool next_piece(run_state *s) {
  if (s->mode == RUN_VIDEO) return next_keyframe(s);
  if (tiled(s)) {
    if (tiling_next(&s->tiles)) {
      set_tile_view(s);
      return true;
    }
    if (!framed(s)) return false;
    tiling_end(&s->tiles);
    s->tiling_active = false;
  }
  if (!zoom_next(&s->frames)) return false;
  render_params_set_view(s->params, &s->frames.view);
  if (tiled(s)) {
    start_tiles(s);
    FL_ASSERT(tiling_next(&s->tiles));  // a new frame's tiling has a first tile
    set_tile_view(s);
  }
  return true;
}

// From the current piece on, the first one wanted; false when none is left.
static bool seek_wanted_piece(run_state *s, bool skip_current) {
  if (!skip_current && piece_wanted(s)) return true;
  while (!past_frame_range(s) && next_piece(s))
    if (piece_wanted(s)) return true;
  return false;
}

// An interactive run with --dive or --nucleus starts at the last level, as if Newton
// zooms had led there from the view it was given (Home).
static void start_at_dive(run_state *s) {
  const dive_path *d = s->dive;
  for (int i = 0; i < d->count; ++i) {
    const view *v = &d->views[i];
    interact_go(&s->nav, v->re, v->im, v->radius);
  }
  newton_zoom_know(&s->newton, &s->nav.view, &d->last, d->last_parent);
  render_params_set_view(s->params, &s->nav.view);
}

static void mode_start(run_state *s) {
  const options *o = s->opt;
  if (s->mode == RUN_INTERACTIVE) {
    log_message(LOG_INFO, "interactive begin\n");
    s->renderer->previews = true;
    glfwSetWindowAttrib(s->window, GLFW_RESIZABLE, GLFW_TRUE);
    input_install(s->window, &s->nav);
    interact_start(&s->nav, s->params->width, s->params->height, &s->params->view, o->weight,
                   o->show_glitches);
    newton_zoom_start(&s->newton, o->frame, glfwPostEmptyEvent);
    if (s->dive) start_at_dive(s);
    s->loaded = s->params->colour;
    s->has_loaded = strcmp(s->loaded.name, "file") == 0 || strcmp(s->loaded.name, "kfr") == 0;
    return;
  }
  s->renderer->progress_lines = true;
  // The launcher's word on a mode it chose, said only by a run that renders.
  if (const char *note = getenv("FATHOMLENS_RENDER_NOTE")) fprintf(stderr, "%s\n", note);
  if (s->mode == RUN_ONE_SHOT) {
    log_message(LOG_INFO, "one-shot begin\n");
    return;
  }
  if (s->mode == RUN_VIDEO) {
    // A video's keyframes are every one needed (none is skipped), and its own progress
    // line stands for theirs.
    s->renderer->progress_lines = false;
    s->video_started = video_run_start(&s->video, o, s->params);
    // Keyframes loaded from their files may leave nothing to render.
    if (!s->video_started) s->failed_saves += 1;
    if (!s->video_started || !next_piece(s)) close_window(s);
    return;
  }
  if (s->mode == RUN_DIVE) {
    log_message(LOG_INFO, "dive begin\n");
    s->level = 1;
    render_params_set_view(s->params, &s->dive->views[0]);
    return;
  }
  if (framed(s)) {
    log_message(LOG_INFO, "zoom begin\n");
    zoom_start(&s->frames, o->zoom_frames, s->params->view.re, s->params->view.im);
    zoom_next(&s->frames);
    render_params_set_view(s->params, &s->frames.view);
  }
  if (tiled(s)) {
    log_message(LOG_INFO, "tile begin\n");
    start_tiles(s);
    if (tiling_next(&s->tiles))
      set_tile_view(s);
    else
      close_window(s);
    s->tile_most_work = 0;
    // Tests make the cap fire on small tiles.
    const char *floor = getenv("FATHOMLENS_TILE_WORK");
    s->tile_floor = floor && atof(floor) > 0 ? atof(floor) : (double)TILE_WORK_PER_PIXEL;
  }
  if (!seek_wanted_piece(s, false)) close_window(s);
}

static void mode_end(run_state *s) {
  if (s->mode == RUN_INTERACTIVE) {
    newton_zoom_end(&s->newton);
    interact_end(&s->nav);
  }
  if (s->mode == RUN_VIDEO) render_set_ahead(s->renderer, nullptr);  // the video's searches end
  if (s->mode == RUN_VIDEO && !video_run_end(&s->video) && s->video_started) s->failed_saves += 1;
  if (tiled(s) && s->tiling_active) tiling_end(&s->tiles);
  if (framed(s)) zoom_end(&s->frames);
}

// The tile cap: a tile whose render has computed 1.1 times the iterations of the most
// costly tile before it, and at least the floor for each of its pixels, is saved as it
// stands, said in the log and counted as unfinished; its report line says error. Counted
// in iterations, never in time, so that the same tiles come out on every run at any load:
// the render stops its slice at the step that reaches the limit.
static double tile_work_limit(const run_state *s) {
  double pixels = (double)s->params->width * s->params->height;
  return std::max(s->tile_floor * pixels, 1.1 * s->tile_most_work);
}

static bool tile_cap(run_state *s, bool more) {
  double work = s->renderer->work;
  if (!more || work < tile_work_limit(s)) return more;
  log_message(LOG_WARN,
              "tile row %d column %d unfinished after %.0f iterations computed: saved as it "
              "stands\n",
              s->tiles.row, s->tiles.column, work);
  s->unfinished_tiles += 1;
  render_cut_short(s->renderer);
  return false;
}

static void on_complete(run_state *s) {
  if (s->mode == RUN_INTERACTIVE) {
    s->idle = true;
  } else if (s->mode == RUN_ONE_SHOT) {
    save_product(s, 0, 0, 0);
    close_window(s);
  } else if (s->mode == RUN_DIVE) {
    save_product(s, s->level, 0, 0);
    if (s->level < s->dive->count) {
      render_params_set_view(s->params, &s->dive->views[s->level]);
      s->level += 1;
    } else {
      close_window(s);
    }
  } else if (s->mode == RUN_VIDEO) {
    if (s->opt->exr || s->video.part) save_product(s, piece_frame(s), 0, 0);
    if (!video_run_key_done(&s->video, s->renderer, s->params) || !next_piece(s)) close_window(s);
  } else {
    save_product(s, piece_frame(s), tiled(s) ? s->tiles.column : 0, tiled(s) ? s->tiles.row : 0);
    if (!seek_wanted_piece(s, true)) close_window(s);
  }
  if (tiled(s)) s->tile_most_work = std::max(s->tile_most_work, s->renderer->work);
}

// C: the view as the option that reproduces it, on standard error and the clipboard.
static void copy_view(run_state *s) {
  char *text = view_option_text(&s->nav.view);
  if (!text) {
    log_message(LOG_ERROR, "couldn't write the view out\n");
    return;
  }
  fprintf(stderr, "%s\n", text);
  glfwSetClipboardString(s->window, text);
  free(text);
}

// The title shows the view and method, and while rendering the pass and share done.
static void show_title(run_state *s) {
  progress p = render_progress(s->renderer);
  const render_params *q = s->params;
  char title[sizeof s->title];
  if (s->renderer->too_deep) {
    strcpy(title, "fathomlens: ");
    render_depth_message(title + strlen(title), sizeof title - strlen(title), q);
  } else if (s->renderer->broken) {
    strcpy(title, "fathomlens: the view could not be rendered");
  } else {
    progress_title(title, sizeof title, &q->view, q->method, &p);
    size_t n = strlen(title);
    newton_zoom_title(title + n, sizeof title - n, &s->newton, &s->nav);
  }
  if (strcmp(title, s->title) == 0) return;
  strcpy(s->title, title);
  glfwSetWindowTitle(s->window, title);
}

// The colouring keys of this turn: the next draw shows them, nothing renders again.
static void take_colouring(run_state *s) {
  const interact *n = &s->nav;
  colouring *c = &s->params->colour;
  if (n->palette_step) {
    colouring_cycle(c, s->has_loaded ? &s->loaded : nullptr, n->palette_step);
    log_message(LOG_NOTICE, "palette: %s\n", c->shading == SHADING_DE ? "classic" : c->name);
  }
  if (n->stretch_steps) {
    colouring_stretch(c, std::pow(2.0, n->stretch_steps / 2.0));
    log_message(LOG_NOTICE, "palette density: %g per cycle\n", c->density);
  }
  if (n->shift_steps) {
    colouring_shift(c, n->shift_steps / 16.0);
    log_message(LOG_NOTICE, "palette offset: %g cycles\n", c->offset);
  }
  if (n->slopes && !s->params->de) {
    log_message(LOG_NOTICE, "slopes need distance estimation, which --no-de turns off\n");
  } else if (n->slopes) {
    c->slopes = !c->slopes;
    log_message(LOG_NOTICE, "slopes: %s\n", c->slopes ? "on" : "off");
  }
}

// Interactive requests of this turn; false when the user asked to quit.
static bool take_navigation(run_state *s) {
  s->params->weight = s->nav.weight;
  s->params->show_glitches = s->nav.show_glitches;
  if (s->nav.quit) {
    close_window(s);
    return false;
  }
  if (s->nav.help) input_print_keys(stderr);
  take_colouring(s);
  if (s->nav.copy) copy_view(s);
  if (s->nav.fullscreen) window_toggle_fullscreen(s->window, &s->windowed);
  // A move of the view abandons a Newton zoom's search; a search that ended moves it.
  if (s->nav.changed || s->nav.resized) newton_zoom_abandon(&s->newton);
  newton_zoom_request(&s->newton, &s->nav);
  newton_zoom_poll(&s->newton, &s->nav);
  if (s->nav.resized) {
    // The view keeps its centre and its radius, half the new height: a wider window
    // shows more of the plane across, a taller one the same span larger.
    s->params->width = s->nav.width;
    s->params->height = s->nav.height;
  }
  if (s->nav.changed || s->nav.resized) {
    render_params_set_view(s->params, &s->nav.view);
    s->idle = false;
  }
  return true;
}

// A window's slice of render work between looks at its input: short while the render is
// young (its preview and first pictures come within a few slices), longer once it has run
// a while, whose dispatches (half a slice, render_update) wait less for the slowest core:
// llvmpipe splits a dispatch between its threads up front. A click then waits at most a
// slice and a dispatch. A render forecast short (render.short_render: it shows nothing
// before it is done or a quarter of a second has passed) takes the longer slices from its
// start. Slices never change a picture.
static double window_slice(render *r) {
  const double slice = 0.04, slice_long = 0.1, settle_seconds = 0.5;
  bool young = render_progress(r).seconds < settle_seconds && !r->short_render;
  return young ? slice : slice_long;
}

// The run's exit status: 1 when a file of the product was not saved (also a view too
// deep to render), 2 when all were saved but the tile cap cut a tile short, 0 otherwise.
static int run_status(const run_state *s) {
  if (s->failed_saves)
    log_message(LOG_ERROR, "%d file%s not saved\n", s->failed_saves,
                s->failed_saves == 1 ? "" : "s");
  if (s->unfinished_tiles)
    log_message(LOG_ERROR, "%d tile%s saved unfinished\n", s->unfinished_tiles,
                s->unfinished_tiles == 1 ? "" : "s");
  return s->failed_saves ? 1 : s->unfinished_tiles ? 2 : 0;
}

int run_loop(const options *opt, render_params *params, render *renderer, platform *host,
             const dive_path *dive) {
  run_mode mode = run_mode_of(opt, dive);
  // Start-up is all such a run does: no mode starts (a video's plan is told, for a farm).
  if (mode == RUN_OVERHEAD) return opt->video && !video_run_describe(opt, params) ? 1 : 0;
  run_state s = run_state();
  s.opt = opt;
  s.mode = mode;
  s.params = params;
  s.renderer = renderer;
  s.host = host;
  s.dive = dive;
  s.window = host->window;
  start_time_take(&s.stamp);
  mode_start(&s);
  record_init(&s.writer);
  s.idle = false;
  const bool interactive = s.mode == RUN_INTERACTIVE;
  double budget = interactive ? 0.04 : 4.0;
  while (!platform_closing(host)) {
    if (interactive) interact_clear_flags(&s.nav);
    platform_events(host, interactive && s.idle);
    if (interactive && !take_navigation(&s)) break;
    if (platform_closing(host)) break;
    renderer->work_limit = tiled(&s) ? tile_work_limit(&s) : 0;
    if (interactive) budget = window_slice(renderer);
    bool more = render_update(renderer, params, budget);
    if (platform_closing(host)) break;
    more = render_display(renderer, params) || more;
    if (tiled(&s)) more = tile_cap(&s, more);
    if (interactive && s.nav.save) {
      save(&s, s.nav.save_counter, 0, 0);
      s.nav.save = false;
      s.nav.save_counter += 1;
    }
    if (!more) on_complete(&s);
    if (interactive) show_title(&s);
    // A turn that drew nothing keeps the picture shown: swapping would show a stale one.
    if (renderer->drawn) platform_present(host);
    renderer->drawn = false;
  }
  mode_end(&s);
  record_free(&s.writer);
  return run_status(&s);
}
