// One-shot runs of the real program in scratch folders: the saved file (name, header,
// comment line, pixel rows top first), the report line, the exit status; the pictures
// of three views against independently computed references; --overhead; the OpenGL
// 3.3 fallback; views wholly inside the set, and slowly settling interior proved early;
// the neighbour shading without distance estimates.
#include <gtest/gtest.h>
#include <mpfr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/ppm.h"
#include "support/run.h"
#include "support/text_match.h"

namespace {

const char *const timeout_program = "/usr/bin/timeout";

// Runs the program in dir, killed after seconds. Xvfb refuses connections for a moment
// whenever its last client has gone (it resets itself), so a run that could not even
// initialise GLFW is tried again.
run_result run_in(const std::string &dir, const std::vector<std::string> &args,
                  const std::vector<std::string> &env = {}, int seconds = 120,
                  const std::vector<std::string> &prefix = {}) {
  std::vector<std::string> argv = {timeout_program, "-s", "KILL", std::to_string(seconds)};
  argv.insert(argv.end(), prefix.begin(), prefix.end());
  argv.push_back(FL_BINARY);
  argv.insert(argv.end(), args.begin(), args.end());
  run_result r;
  for (int attempt = 0; attempt < 20; ++attempt) {
    r = run_command(argv, dir, env);
    if (!(r.status == 1 && r.err.find("FATAL\tcouldn't initialize glfw\n") != std::string::npos))
      break;
    usleep(200 * 1000);
  }
  return r;
}

std::vector<std::string> split(const std::string &s, char sep) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at = s.find(sep); at != std::string::npos; at = s.find(sep, from)) {
    parts.push_back(s.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(s.substr(from));
  return parts;
}

// The eight fields of the one report line on standard output, or none.
std::vector<std::string> report_fields(const std::string &out) {
  if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1) return {};
  std::vector<std::string> fields = split(out.substr(0, out.size() - 1), ',');
  return fields.size() == 8 ? fields : std::vector<std::string>();
}

const char *const name_pattern =
    "^fathomlens_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}_0000_00_00\\.ppm$";

// The one file a one-shot run left in dir, parsed; fails the test otherwise.
picture the_one_picture(const std::string &dir, std::string *name = nullptr) {
  std::vector<std::string> files = list_files(dir, "");
  EXPECT_EQ(files.size(), 1u);
  if (files.size() != 1) return picture();
  EXPECT_TRUE(text_matches(files[0], name_pattern)) << files[0];
  if (name) *name = files[0];
  picture p = parse_ppm(read_file(dir + "/" + files[0]));
  EXPECT_TRUE(p.ok) << files[0];
  return p;
}

picture reference(const char *name) {
  picture p = parse_ppm(read_file(shared_path("reference", name)));
  EXPECT_TRUE(p.ok) << name;
  return p;
}

// The name a run started at t would give its one-shot image.
std::string name_at(time_t t) {
  struct tm f;
  localtime_r(&t, &f);
  char name[100];
  snprintf(name, sizeof name, "fathomlens_%04d-%02d-%02d_%02d-%02d-%02d_0000_00_00.ppm",
           f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec);
  return name;
}

// A one-shot render compared with a reference picture, through each pipeline.
void expect_reference_render(const std::string &test, const std::vector<std::string> &args,
                             const char *reference_name, const char *method,
                             const char *report_name) {
  for (const char *pipeline : {"compute", "feedback"}) {
    SCOPED_TRACE(pipeline);
    std::string dir = scratch_dir(test + "_" + pipeline);
    ASSERT_FALSE(dir.empty());
    std::vector<std::string> through = {"--pipeline", pipeline, "--verbose", "info"};
    through.insert(through.end(), args.begin(), args.end());
    run_result r = run_in(dir, through, {}, 300);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(std::string("INFO\tpipeline: ") + pipeline + "\n"), std::string::npos)
        << r.err;
    std::vector<std::string> fields = report_fields(r.out);
    ASSERT_EQ(fields.size(), 8u) << r.out;
    EXPECT_EQ(fields[0], report_name);
    EXPECT_EQ(fields[1], "ok") << r.out;
    EXPECT_EQ(fields[2], method) << r.out;
    EXPECT_EQ(r.err.find("WARN\t"), std::string::npos) << r.err;
    picture p = the_one_picture(dir);
    EXPECT_GE(agreement(p, reference(reference_name)), 0.999);
  }
}

const std::vector<std::string> seahorse = {"--view", "-0.743643887037151", "0.131825904205330",
                                           "1e-10"};

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(oneshot, saves_one_file_with_the_view_top_row_first) {
  std::string dir = scratch_dir("oneshot_file");
  ASSERT_FALSE(dir.empty());
  // Escaped points above, the main cardioid below.
  const char *re = "-0.35", *im = "0.62", *radius = "0.55";
  time_t before = time(nullptr);
  run_result r = run_in(dir, {"--one-shot", "--size", "32x18", "--view", re, im, radius});
  time_t after = time(nullptr);
  ASSERT_EQ(r.status, 0) << r.err;

  std::vector<std::string> files = list_files(dir, "");
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0];
  EXPECT_TRUE(text_matches(name, name_pattern)) << name;
  bool named_by_start = false;
  for (time_t t = before; t <= after; ++t) named_by_start = named_by_start || name == name_at(t);
  EXPECT_TRUE(named_by_start) << name;

  // Header: the view exactly as the program holds it (53 bits here).
  const std::string data = read_file(dir + "/" + name);
  mpfr_t x, y, rad, back;
  mpfr_inits2(53, x, y, rad, (mpfr_ptr) nullptr);
  mpfr_init2(back, 53);
  mpfr_set_str(x, re, 10, MPFR_RNDN);
  mpfr_set_str(y, im, 10, MPFR_RNDN);
  mpfr_set_str(rad, radius, 10, MPFR_RNDN);
  char *header = nullptr;
  ASSERT_GT(mpfr_asprintf(&header, "P6\n# fathomlens %Re + %Re i @ %Re\n32 18\n255\n", x, y, rad),
            0);
  const std::string expected_header = header;
  mpfr_free_str(header);
  EXPECT_EQ(data.substr(0, expected_header.size()), expected_header);
  EXPECT_EQ(data.size(), expected_header.size() + 3 * 32 * 18);
  picture p = parse_ppm(data);
  ASSERT_TRUE(p.ok);
  std::vector<std::string> numbers = split(p.comment, ' ');
  ASSERT_EQ(numbers.size(), 7u) << p.comment;
  EXPECT_EQ(numbers[0], "fathomlens");
  EXPECT_EQ(numbers[2], "+");
  EXPECT_EQ(numbers[4], "i");
  EXPECT_EQ(numbers[5], "@");
  const mpfr_ptr view[3] = {x, y, rad};
  const int at[3] = {1, 3, 6};
  for (int k = 0; k < 3; ++k) {
    // Read back at the number's own precision, it must give the same number.
    mpfr_set_prec(back, mpfr_get_prec(view[k]));
    ASSERT_EQ(mpfr_set_str(back, numbers[at[k]].c_str(), 10, MPFR_RNDN), 0) << numbers[at[k]];
    EXPECT_EQ(mpfr_cmp(back, view[k]), 0) << numbers[at[k]];
  }
  mpfr_clears(x, y, rad, back, (mpfr_ptr) nullptr);

  // The first rows of the file are the top of the picture: escaped, no yellow there.
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < p.w; ++col)
      EXPECT_FALSE(is_yellow(p.at(col, row))) << col << ", " << row;
  int yellow_bottom = 0;
  for (int col = 0; col < p.w; ++col) yellow_bottom += is_yellow(p.at(col, p.h - 1));
  EXPECT_GE(yellow_bottom, p.w / 2);

  EXPECT_TRUE(
      text_matches(r.out, "^,ok,fp32,[0-9]+\\.[0-9]{6},[0-9]+\\.[0-9]{6},[0-9]+\\.[0-9]{6},,\n$"))
      << r.out;
  EXPECT_EQ(report_fields(r.out).size(), 8u);
  EXPECT_NE(r.err.find("NOTICE\tsaved: " + name + "\n"), std::string::npos) << r.err;
}

TEST(oneshot, whole_set_matches_its_reference) {
  const std::vector<std::string> base = {"--one-shot", "--size", "160x90"};
  expect_reference_render("oneshot_whole_set", base, "whole-set_160x90.ppm", "fp32", "");
  expect_reference_render("oneshot_whole_set_de", join(base, {"--de"}), "whole-set_160x90.ppm",
                          "fp32", "");
}

TEST(oneshot, seahorse_matches_its_reference_with_fp64) {
  expect_reference_render("oneshot_seahorse", join({"--one-shot", "--size", "160x90"}, seahorse),
                          "seahorse-1e-10_160x90.ppm", "fp64", "");
}

TEST(oneshot, deep_kfr_view_matches_its_reference_with_fpxx) {
  const std::string kfr = fixture_path("kfr/LegalizeAdulthood_benchmarks_1e50.kfr");
  // The reference pictures are in the default look: --palette classic sets it over the
  // file's own colouring.
  expect_reference_render(
      "oneshot_kfr", {"--one-shot", "--size", "160x90", "--palette", "classic", kfr},
      "kfr-benchmark-1e50_160x90.ppm", "fpxx", "LegalizeAdulthood_benchmarks_1e50.kfr");
  expect_reference_render(
      "oneshot_kfr_series",
      {"--series", "--one-shot", "--size", "160x90", "--palette", "classic", kfr},
      "kfr-benchmark-1e50_160x90.ppm", "fpxx", "LegalizeAdulthood_benchmarks_1e50.kfr");
}

// Past the double range (4e-533, 1e-1086) the rebasing path renders in extended range.
// At 4e-533 no nucleus is found within the refinement's work bound: the reference is
// the centre.
TEST(oneshot, kfr_views_past_the_double_range_match_their_references) {
  for (const char *name : {"4e533", "1e1086"}) {
    const std::string file = std::string("LegalizeAdulthood_benchmarks_") + name + ".kfr";
    expect_reference_render(
        std::string("oneshot_kfr_") + name,
        {"--one-shot", "--size", "160x90", "--palette", "classic", fixture_path("kfr/" + file)},
        (std::string("kfr-benchmark-") + name + "_160x90.ppm").c_str(), "fpxx", file.c_str());
  }
}

// A kfr file's centre with another radius, as --view arguments (kfr stores -Im).
std::vector<std::string> kfr_view(const char *file, const char *radius) {
  std::string text = read_file(std::string(FL_SHARED_DIR) + "/fixtures/params/kfr/" + file);
  std::string re, im;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 4, "Re: ") == 0) re = line.substr(4);
    if (line.compare(0, 4, "Im: ") == 0) im = line.substr(4);
    at = end + 1;
  }
  im = !im.empty() && im[0] == '-' ? im.substr(1) : "-" + im;
  return {"--view", re, im, radius};
}

// Rebasing and the series approximation with its glitch passes give the same pictures
// at the deep views of the GL tests.
TEST(oneshot, rebasing_agrees_with_the_series_path) {
  const std::vector<std::string> views[] = {
      kfr_view("LegalizeAdulthood_benchmarks_1e50.kfr", "1e-20"),
      kfr_view("LegalizeAdulthood_benchmarks_1e1086.kfr", "1e-60")};
  for (const std::vector<std::string> &view : views) {
    SCOPED_TRACE(view[3]);
    picture p[2];
    for (int series = 0; series < 2; ++series) {
      std::string dir = scratch_dir(series ? "oneshot_agree_series" : "oneshot_agree_bla");
      ASSERT_FALSE(dir.empty());
      std::vector<std::string> args = join({"--one-shot", "--size", "80x45"}, view);
      if (series) args.insert(args.begin(), "--series");
      run_result r = run_in(dir, args, {}, 120);
      ASSERT_EQ(r.status, 0) << r.err;
      p[series] = the_one_picture(dir);
    }
    EXPECT_GE(agreement(p[0], p[1]), 0.999);
  }
}

TEST(oneshot, overhead_renders_and_saves_nothing) {
  const std::vector<std::string> cases[] = {
      {"--overhead", "--size", "32x18"},
      {"--one-shot", "--overhead", "--size", "32x18"},
  };
  for (const std::vector<std::string> &args : cases) {
    std::string dir = scratch_dir("oneshot_overhead");
    ASSERT_FALSE(dir.empty());
    run_result r = run_in(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(list_files(dir, "").empty());
    EXPECT_EQ(r.err.find("rendering"), std::string::npos) << r.err;
  }
}

// Compute shaders are the default where the context has them; an OpenGL 4.1 context
// has none, and a run that asks for them says so and renders the same picture through
// transform feedback.
TEST(oneshot, pipeline_follows_the_context) {
  const std::vector<std::string> args = {"--one-shot", "--size",    "32x18",
                                         "--verbose",  "info",      "--view",
                                         seahorse[1],  seahorse[2], "1e-3"};
  struct {
    const char *name;
    std::vector<std::string> extra, env;
    const char *pipeline;
    bool warned;
  } cases[] = {
      {"default", {}, {}, "compute", false},
      {"override_4_1", {}, {"MESA_GL_VERSION_OVERRIDE=4.1"}, "feedback", false},
      {"asked_on_4_1",
       {"--pipeline", "compute"},
       {"MESA_GL_VERSION_OVERRIDE=4.1"},
       "feedback",
       true},
  };
  std::string pixels;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = scratch_dir(std::string("oneshot_pipeline_") + c.name);
    ASSERT_FALSE(dir.empty());
    run_result r = run_in(dir, join(args, c.extra), c.env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(std::string("INFO\tpipeline: ") + c.pipeline + "\n"), std::string::npos)
        << r.err;
    const std::string warning =
        "WARN\t--pipeline compute: this OpenGL context has no compute "
        "shaders (OpenGL 4.3): using feedback\n";
    EXPECT_EQ(r.err.find(warning) != std::string::npos, c.warned) << r.err;
    EXPECT_EQ(report_fields(r.out).size(), 8u) << r.out;
    picture p = the_one_picture(dir);
    ASSERT_TRUE(p.ok);
    if (pixels.empty()) pixels = p.pixels;
    EXPECT_TRUE(p.pixels == pixels) << "the picture differs from the default run's";
  }
}

TEST(oneshot, without_opengl_4_1_renders_with_fp32) {
  std::string dir = scratch_dir("oneshot_gl33");
  ASSERT_FALSE(dir.empty());
  run_result r =
      run_in(dir, {"--one-shot", "--size", "32x18", "--view", seahorse[1], seahorse[2], "1e-3"},
             {"MESA_GL_VERSION_OVERRIDE=3.3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("WARN\tcouldn't create window with OpenGL core 4.1 context\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("WARN\tno FP64 support available, zoom depth will be limited\n"),
            std::string::npos)
      << r.err;
  std::vector<std::string> fields = report_fields(r.out);
  ASSERT_EQ(fields.size(), 8u) << r.out;
  EXPECT_EQ(fields[2], "fp32");
  the_one_picture(dir);
}

// Single precision alone cannot tell the pixels of a view apart that needs more than 23
// bits: such a view fails plainly instead of saving a flat picture marked ok.
TEST(oneshot, without_opengl_4_1_views_needing_fp64_fail) {
  // 24 bits at 18 rows (1e-5) is already one too many.
  const struct {
    const char *radius, *shown;
  } cases[] = {{"1e-10", "1.000e-10"}, {"1e-5", "1.000e-05"}};
  for (const auto &c : cases) {
    const char *radius = c.radius;
    SCOPED_TRACE(radius);
    std::string dir = scratch_dir(std::string("oneshot_gl33_deep_") + radius);
    ASSERT_FALSE(dir.empty());
    run_result r =
        run_in(dir, {"--one-shot", "--size", "32x18", "--view", seahorse[1], seahorse[2], radius},
               {"MESA_GL_VERSION_OVERRIDE=3.3"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(std::string("ERROR\tview too deep: radius ") + c.shown +
                         " needs double precision, which this OpenGL context lacks\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, ",depth,,,,,,\n");
    EXPECT_TRUE(list_files(dir, "").empty()) << "no flat picture is left";
  }
}

TEST(oneshot, views_inside_the_set_finish) {
  const struct {
    std::vector<std::string> view;
    const char *method;
  } cases[] = {
      {{"0", "0", "0.1"}, "fp32"},       // inside the main cardioid
      {{"-1", "0", "0.05"}, "fp32"},     // inside the period-2 disc
      {{"-1", "0.01", "1e-9"}, "fp64"},  // the same disc, deep enough for fp64
      // Other components: their orbits are caught in attracting cycles.
      {{"-0.1226", "0.7449", "0.001"}, "fp32"},                         // period 3
      {{"-0.1226", "0.7449", "1e-9"}, "fp64"},                          // period 3
      {{"-1.3107026", "0", "0.001"}, "fp32"},                           // period 4, on the disc
      {{"0.2822", "0.5301", "1e-9"}, "fp64"},                           // period 4, on the cardioid
      {{"-0.12256116687665", "0.74486176661974", "1e-20"}, "fpxx"},     // period 3
      {{"0.2822713907669139", "0.5300606175785253", "1e-20"}, "fpxx"},  // period 4
      {{"-1.7548776662466927", "0", "1e-20"}, "fpxx"},                  // a period-3 minibrot
      {{"-1.7548776662466927", "0", "1e-20", "--series"}, "fpxx"},      // the series path
      // Past the double range, in extended range.
      {{"-0.1", "0.1", "1e-300"}, "fpxx"},                             // the main cardioid
      {{"-1.7548776662466927", "0", "1e-400"}, "fpxx"},                // the period-3 minibrot
      {{"-0.12256116687665", "0.74486176661974", "1e-1000"}, "fpxx"},  // period 3
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.view[0] + " " + c.view[1] + " " + c.view[2] +
                 (c.view.size() > 3 ? " " + c.view[3] : ""));
    std::string dir = scratch_dir("oneshot_interior");
    ASSERT_FALSE(dir.empty());
    run_result r = run_in(dir, join({"--one-shot", "--size", "32x18", "--view"}, c.view), {}, 60);
    ASSERT_EQ(r.status, 0) << "killed after 60 s, or failed: " << r.err;
    std::vector<std::string> fields = report_fields(r.out);
    ASSERT_EQ(fields.size(), 8u) << r.out;
    EXPECT_EQ(fields[1], "ok");
    EXPECT_EQ(fields[2], c.method);
    EXPECT_EQ(fields[4], "0.000000");
    EXPECT_EQ(fields[5], "100.000000");
    picture p = the_one_picture(dir);
    ASSERT_TRUE(p.ok);
    int yellow = 0;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) yellow += is_yellow(p.at(x, y));
    EXPECT_EQ(yellow, p.w * p.h);
  }
}

// Orbits that settle slowly on weakly attracting cycles, at the cusp of the 1e-50
// fixture's period-112 minibrot and in a mostly interior seahorse view, are proved
// interior from where they stand: the renders end in a fraction of the iterations the
// steps' cycle detection alone took (1.26e8 and 1.11e8 at this size), and no point is
// left to the idle bound.
TEST(oneshot, slowly_settling_interior_is_proved_early) {
  const struct {
    std::vector<std::string> view;
    double most;
  } cases[] = {
      {{"-0.04947002906310409375169222672735363011874571248822487931810494",
        "0.67478757584467536401139205313059765633477070682240348069799979", "2.33e-10"},
       4e7},
      {{"-0.7436438870371587", "0.1318259042053", "1e-7"}, 6e7},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.view[0] + " " + c.view[1] + " " + c.view[2]);
    std::string dir = scratch_dir("oneshot_slow_interior");
    ASSERT_FALSE(dir.empty());
    run_result r =
        run_in(dir, join({"--one-shot", "--size", "64x36", "--verbose", "info", "--view"}, c.view));
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        r.err, m, std::regex("INFO\tdone in [0-9.]+ seconds, ([0-9]+) iterations computed")))
        << r.err;
    EXPECT_LT(std::stod(m[1].str()), c.most);
    EXPECT_EQ(r.err.find("left unescaped"), std::string::npos) << r.err;
  }
}

// A zoom that reaches a view wholly inside the period-3 component finishes every frame.
TEST(oneshot, zoom_into_a_component_finishes) {
  std::string dir = scratch_dir("oneshot_zoom_interior");
  ASSERT_FALSE(dir.empty());
  run_result r =
      run_in(dir, {"--zoom", "16", "--size", "32x18", "--view", "-0.1226", "0.7449", "1"}, {}, 120);
  ASSERT_EQ(r.status, 0) << "killed after 120 s, or failed: " << r.err;
  EXPECT_EQ(lines_of(r.out).size(), 16u) << r.out;
  EXPECT_EQ(list_files(dir, "fathomlens_").size(), 16u);
}

// The one pixel of a 1x1 image lies on the boundary (-0.75, where cardioid and disc
// meet): nothing proves it interior and it never escapes, so the bound on iterations
// without progress ends the pass.
TEST(oneshot, a_pixel_on_the_boundary_ends_by_the_bound) {
  std::string dir = scratch_dir("oneshot_1x1");
  ASSERT_FALSE(dir.empty());
  run_result r = run_in(dir, {"--one-shot", "--size", "1x1", "--verbose", "info"}, {}, 300);
  ASSERT_EQ(r.status, 0) << "killed after 300 s, or failed: " << r.err;
  EXPECT_NE(r.err.find("INFO\tno point left the stream for 16777216 iterations: 1 left "
                       "unescaped\n"),
            std::string::npos)
      << r.err;
  std::vector<std::string> fields = report_fields(r.out);
  ASSERT_EQ(fields.size(), 8u) << r.out;
  EXPECT_EQ(fields[5], "100.000000");
  picture p = the_one_picture(dir);
  ASSERT_TRUE(p.ok);
  EXPECT_TRUE(is_yellow(p.at(0, 0)));
}

TEST(oneshot, without_de_the_boundary_is_shaded_by_neighbours) {
  std::string dir = scratch_dir("oneshot_no_de");
  ASSERT_FALSE(dir.empty());
  run_result r = run_in(dir, {"--one-shot", "--size", "160x90", "--no-de"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> fields = report_fields(r.out);
  ASSERT_EQ(fields.size(), 8u) << r.out;
  EXPECT_EQ(fields[2], "fp32");
  picture p = the_one_picture(dir);
  picture ref = reference("whole-set_160x90.ppm");
  ASSERT_TRUE(p.ok && ref.ok);
  ASSERT_EQ(p.w, ref.w);
  ASSERT_EQ(p.h, ref.h);

  // Distance of each pixel to the nearest yellow one (Chebyshev), capped.
  auto yellow_within = [&](int x, int y, int d) {
    for (int j = std::max(0, y - d); j <= std::min(p.h - 1, y + d); ++j)
      for (int i = std::max(0, x - d); i <= std::min(p.w - 1, x + d); ++i)
        if (is_yellow(p.at(i, j))) return true;
    return false;
  };
  int same_class = 0, escaped = 0, white = 0, differs = 0, near_n = 0, far_n = 0;
  double near_sum = 0, far_sum = 0;
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) {
      const unsigned char *a = p.at(x, y), *b = ref.at(x, y);
      same_class += is_yellow(a) == is_yellow(b);
      if (is_yellow(a)) continue;
      ++escaped;
      EXPECT_TRUE(a[0] == a[1] && a[1] == a[2]) << "escaped pixels are grey: " << x << ", " << y;
      white += a[0] >= 250;
      differs += std::abs(a[0] - b[0]) > 16;
      if (yellow_within(x, y, 1)) {
        near_sum += a[0];
        ++near_n;
      } else if (!yellow_within(x, y, 5)) {
        far_sum += a[0];
        ++far_n;
      }
    }
  }
  const int pixels = p.w * p.h;
  EXPECT_GE(same_class, 0.999 * pixels);
  EXPECT_GE(white, 0.8 * escaped);
  ASSERT_GT(near_n, 0);
  ASSERT_GT(far_n, 0);
  EXPECT_LT(near_sum / near_n, 64.0);
  EXPECT_GT(far_sum / far_n, 240.0);
  // The shading is not the distance-estimate one.
  EXPECT_GE(differs, 0.02 * escaped);
}

// A render that takes more than two seconds says how far it is: progress lines from two
// seconds on, at most one a second, with the pass, the share done, the iterations and
// the time so far.
TEST(oneshot, long_render_prints_progress_lines) {
  std::string dir = scratch_dir("oneshot_progress");
  ASSERT_FALSE(dir.empty());
  std::string kfr = fixture_path("kfr/LegalizeAdulthood_benchmarks_1e50.kfr");
  // The series approximation's passes: the rebasing path is done too soon.
  run_result r =
      run_in(dir, {"--series", "--one-shot", "--size", "160x90", "--verbose", "info", kfr});
  ASSERT_EQ(r.status, 0) << r.err;
  double total = -1;
  size_t done_at = r.err.find("INFO\tdone in ");
  ASSERT_NE(done_at, std::string::npos) << r.err;
  sscanf(r.err.c_str() + done_at, "INFO\tdone in %lf seconds", &total);
  ASSERT_GT(total, 3.0) << "the view renders too fast to need progress lines";

  std::vector<double> times;
  long long most_iters = 0;
  for (size_t at = r.err.find("NOTICE\tprogress: "); at != std::string::npos;
       at = r.err.find("NOTICE\tprogress: ", at + 1)) {
    int pass = 0;
    double share = -1, seconds = -1;
    long long iters = -1;
    std::string line = r.err.substr(at, r.err.find('\n', at) - at);
    ASSERT_EQ(sscanf(line.c_str(), "NOTICE\tprogress: pass %d, %lf%% done, %lld iterations, %lf s",
                     &pass, &share, &iters, &seconds),
              4)
        << line;
    EXPECT_GE(pass, 1) << line;
    EXPECT_TRUE(share >= 0 && share <= 100) << line;
    // 0 while a pass's set-up (its reference and series) runs on its thread.
    EXPECT_GE(iters, 0) << line;
    most_iters = std::max(most_iters, iters);
    EXPECT_GE(seconds, 2.0) << line;
    EXPECT_LE(seconds, total + 0.05) << line;  // the line rounds to a tenth
    if (!times.empty()) {
      EXPECT_GE(seconds - times.back(), 1.0 - 0.05) << line;
    }
    times.push_back(seconds);
  }
  // One line per second from 2 s on, give or take a step.
  EXPECT_GE(times.size(), (size_t)(total - 2.0) / 2 + 1) << r.err;
  EXPECT_GT(most_iters, 0) << r.err;
}

// A deep view's centre has hundreds of digits: the NOTICE line shows 20 of each part,
// and the view listing of every digit (which loads back as a parameter file) is at INFO.
TEST(oneshot, deep_centres_are_shortened_at_notice) {
  std::string dir = scratch_dir("oneshot_notice_centre");
  ASSERT_FALSE(dir.empty());
  const std::string re =
      "-1.768610493014677074503175653270226520239677061339982258937187354260485773027270"
      "8129833621361795";
  const std::vector<std::string> view = {"--size", "16x9", "--view", re, "0.00126661", "1e-90"};
  std::vector<std::string> args = {"--one-shot"};
  args.insert(args.end(), view.begin(), view.end());
  run_result r = run_in(dir, args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("NOTICE\tview: -1.7686104930146770745e+00 + 1.2666100000000000000e-03 i @ "
                       "1.000e-90 (the centre to 20 digits; --verbose info lists every digit)\n"),
            std::string::npos)
      << r.err;
  for (const std::string &line : lines_of(r.err)) EXPECT_LT(line.size(), 200u) << line;

  args.insert(args.end(), {"--verbose", "info"});
  r = run_in(dir, args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("INFO\t-1.7686104930146770745031756532702265202396770613399822589371873542"),
            std::string::npos)
      << r.err;
  write_file(dir + "/listing.txt", r.err);
  r = run_in(dir, {"--overhead", "--size", "16x9", dir + "/listing.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("NOTICE\tloaded parameter file: "), std::string::npos) << r.err;
}
