// The program entry: start-up (command line, run mode, view, parameter file, GL context,
// renderer), the main loop of the run, and shutdown. Exit status 0 after the usage,
// the version, and every run that reached the main loop and saved what it had to; 1 for
// failures at start-up and for runs that could not save a file; 2 for tile runs that
// saved a tile cut short by the tile cap.
#include <algorithm>
#include <cstdio>
#include <thread>

#include "app/address_space.h"
#include "app/colour_options.h"
#include "app/dive.h"
#include "app/huge_pages.h"
#include "app/platform.h"
#include "app/run_loop.h"
#include "app/startup.h"
#include "base/log.h"
#include "base/process.h"
#include "base/timer.h"
#include "gpu/gl_limits.h"
#include "output/safe_file.h"
#include "parse/palette_file.h"
#include "parse/parse.h"
#include "render/reference_ahead.h"
#include "render/render.h"
#include "render/report.h"
#include "view/keyframe_plan.h"

// The debug log's stamps of where a run's time goes, from the process's start.
static void phase(const char *what) {
  log_message(LOG_DEBUG, "phase: %s at %.3f s\n", what, timer_process_seconds());
}

// The view of the run: --view, or the default (-0.75 + 0i, radius 2).
static void starting_view(const options *o, render_params *params) {
  if (o->has_view) {
    render_params_set_view(params, &o->view);
    return;
  }
  params->method = 0;
  mpfr_set_prec(params->view.re, 53);
  mpfr_set_prec(params->view.im, 53);
  mpfr_set_prec(params->view.radius, 53);
  mpfr_set_d(params->view.re, -0.75, MPFR_RNDN);
  mpfr_set_d(params->view.im, 0, MPFR_RNDN);
  mpfr_set_d(params->view.radius, 2, MPFR_RNDN);
}

// A parameter file named on the command line replaces the view; false when it fails.
static bool load_view_file(const char *filename, const char *entry, render_params *params) {
  view v;
  view_init(&v);
  bool ok = load_parameter_file(filename, entry, &v);
  if (ok) {
    render_params_set_view(params, &v);
  } else {
    log_message(LOG_FATAL, "failed to load parameters: %s\n", filename);
    benchmark_line(filename, STATUS_PARSE, 0, {});
  }
  view_clear(&v);
  return ok;
}

// Compute shaders where the context has them, unless --pipeline feedback says otherwise;
// the log says which pipeline runs.
static void choose_pipeline(pipeline_choice choice) {
  bool available = gl_has_compute();
  if (choice == PIPELINE_COMPUTE && !available)
    log_message(LOG_WARN,
                "--pipeline compute: this OpenGL context has no compute shaders "
                "(OpenGL 4.3): using feedback\n");
  compute_pipeline = available && choice != PIPELINE_FEEDBACK;
  // Past this many groups a dispatch would run nothing: the stages split their points.
  if (compute_pipeline) compute_groups_max = std::max(1, gl_compute_groups_max());
  log_message(LOG_INFO, "pipeline: %s\n", compute_pipeline ? "compute" : "feedback");
}

// Makes the render's storage for the run's size. On the compute pipeline of a headless run
// the path's programs are built meanwhile on a thread with a context of its own, so that
// compiling them and clearing the fresh buffers' pages overlap (a window's context builds
// them as the first pass needs them).
static bool resize_building_ahead(platform *host, render *r, const render_params *p) {
  headless_helper helper = headless_helper();
  bool helping = compute_pipeline && !host->window && headless_helper_open(&host->egl, &helper);
  std::thread builder;
  if (helping)
    builder = std::thread([&] {
      headless_helper_attach(&host->egl, &helper, true);
      render_build_ahead(r, p);
      headless_helper_attach(&host->egl, &helper, false);
    });
  bool fits = render_resize(r, p->width, p->height, p->method);
  if (helping) {
    builder.join();
    headless_helper_close(&host->egl, &helper);
  }
  return fits;
}

int main(int argc, char **argv) {
  bool huge_pages = huge_pages_start(argv);
  log_target = stderr;
  safe_file_signals_install();
  options o;
  options_init(&o);
  if (!parse_command_line(&o, argc, argv)) {
    log_message(LOG_FATAL, "couldn't parse command line\n");
    options_clear(&o);
    return 1;
  }
  if (!run_mode_rule(&o) || !range_rule(&o) || !tile_size_rule(&o) || !video_rule(&o) ||
      !samples_rule(&o)) {
    options_clear(&o);
    return 1;
  }
  render_params params;
  render_params_init(&params);
  params.show_glitches = o.show_glitches;
  params.weight = o.weight;
  params.de = o.de;
  params.max_glitch = o.max_glitch;
  params.approx = o.approx;
  params.series = o.series;
  params.sharpness = o.sharpness;
  params.width = o.width;
  params.height = o.height;
  starting_view(&o, &params);
  params.filename = o.filename;
  de_enabled = o.de;
  // The runs that show their renders' progress show that of the CPU work too, from the
  // search that a one-shot starts while the context opens.
  work_progress_lines = !o.interactive && !o.overhead;
  int status = 0;
  if (o.version || o.help) {
    log_target = stdout;
    if (o.version)
      print_version();
    else
      print_usage(argv[0]);
  } else {
    log_level = (unsigned)o.verbose;
    phase("main");
    print_banner();
    if (huge_pages) log_message(LOG_INFO, "memory: large allocations on transparent huge pages\n");
    if (o.entry && !o.filename)
      log_message(LOG_WARN, "--entry %s: no parameter file is named: the option has no effect\n",
                  o.entry);
    status = 1;
    platform host;
    bool loaded = !o.filename || load_view_file(o.filename, o.entry, &params);
    // --nucleus and --dive find their minibrots first; --nucleus alone only prints.
    dive_path dive = dive_path();
    bool diving = loaded && (o.nucleus || o.dive);
    if (diving) {
      loaded =
          dive_plan(&dive, &params.view, o.dive ? o.dive : 1, o.frame, params.height, o.dive > 0);
      // An interactive run goes down the levels itself (run_loop); the others start at
      // the first.
      if (loaded && !o.interactive) render_params_set_view(&params, &dive.views[0]);
      if (o.nucleus_only) {
        status = loaded ? 0 : 1;
        loaded = false;
      }
    }
    // The file's colouring, then the command line's over it.
    if (loaded && o.filename && o.colour_fields != COLOUR_SET_ALL)
      palette_of_parameter_file(o.filename, &params.colour);
    colour_options_merge(&params.colour, &o.colour, o.colour_fields);
    // --samples renders samples times the picture's size; the colouring averages them.
    params.colour.samples = o.samples;
    if (!o.de) colour_options_without_de(&params.colour);
    params.width = o.width * o.samples;
    params.height = o.height * o.samples;
    if (o.video) {
      // A video renders only keyframes, larger than its frames (view/keyframe_plan.h),
      // one result a texel; its frames take the samples.
      params.colour.samples = 1;
      params.width = keyframe_plan_key_size(params.width, o.keyframe_scale);
      params.height = keyframe_plan_key_size(params.height, o.keyframe_scale);
    }
    // Under too small an address-space limit the context would crash being made.
    loaded = loaded && address_space_check(params.width, params.height);
    // A one-shot's first reference is searched for while the context opens.
    reference_ahead ahead = reference_ahead();
    if (loaded && o.one_shot && !o.overhead)
      reference_ahead_start(&ahead, &params, render_escape_radius2());
    if (loaded && platform_open(&host, o.interactive && !o.overhead, o.width, o.height)) {
      // The method was chosen before the context told whether fp64 exists.
      phase("context");
      params.method = render_method_for(params.view.radius, params.height);
      choose_pipeline(o.pipeline);
      render renderer = render();
      render_init(&renderer);
      renderer.on_screen = host.window != nullptr;
      render_set_ahead(&renderer, &ahead);
      // A size the context cannot hold is refused before anything renders.
      bool fits = resize_building_ahead(&host, &renderer, &params);
      phase("storage and programs");
      if (fits)
        status = run_loop(&o, &params, &renderer, &host, diving ? &dive : nullptr);
      else
        log_message(LOG_FATAL, "--size %dx%d: too large for this OpenGL\n", params.width,
                    params.height);
      phase("run");
      render_destroy(&renderer);
      platform_close(&host);
      phase("context closed");
    }
    reference_ahead_finish(&ahead);
    if (diving) dive_clear(&dive);
  }
  render_params_clear(&params);
  options_clear(&o);
  phase("exit");
  return status;
}
