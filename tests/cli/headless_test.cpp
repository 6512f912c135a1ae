// Runs of the real program without a display: one-shot, tile and zoom runs render
// headless through EGL and save byte for byte the files that the same run saves in a
// window under the X server, on OpenGL 4.1 and on the 3.3 fallback; a display that
// cannot be opened also gives a headless render; --overhead needs no display; an
// interactive run without a display stops at once with a plain message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

const char *const timeout_program = "/usr/bin/timeout";

run_result run_program(const std::string &dir, const std::vector<std::string> &args,
                       const std::vector<std::string> &env) {
  std::vector<std::string> argv = {timeout_program, "-s",        "KILL", "120",
                                   FL_BINARY,       "--verbose", "info"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, dir, env);
}

// The run in a window on the test's X display. A moment when the server refuses clients
// would make the program render headless instead; then it is run again.
run_result run_in_window(const std::string &dir, const std::vector<std::string> &args,
                         const std::vector<std::string> &env) {
  run_result r;
  for (int attempt = 0; attempt < 20; ++attempt) {
    r = run_program(dir, args, env);
    if (r.err.find("rendering headless") == std::string::npos) break;
    std::string clear = "rm -f '" + dir + "'/*.ppm";
    if (system(clear.c_str()) != 0) break;
    usleep(200 * 1000);
  }
  return r;
}

// The saved files by the tail of their names ("_0001_00_01.ppm"), with their contents.
std::map<std::string, std::string> saved_files(const std::string &dir) {
  std::map<std::string, std::string> files;
  for (const std::string &name : list_files(dir, "fathomlens_"))
    files[name.size() < 15 ? name : name.substr(name.size() - 15)] = read_file(dir + "/" + name);
  return files;
}

std::vector<std::string> with(std::vector<std::string> env, const std::string &entry) {
  env.push_back(entry);
  return env;
}

const char *const seahorse[] = {"--view", "-0.743643887037151", "0.131825904205330", "1e-10"};

}  // namespace

TEST(headless, renders_the_files_a_window_renders) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display to compare with";
  const struct {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char *version;
    size_t files;
  } cases[] = {
      {"whole_set", {"--one-shot", "--size", "96x54"}, {}, "4.1", 1},
      {"seahorse_fp64",
       {"--one-shot", "--size", "96x54", seahorse[0], seahorse[1], seahorse[2], seahorse[3]},
       {},
       "4.1",
       1},
      {"seahorse_fpxx",
       {"--one-shot", "--size", "96x54", seahorse[0], seahorse[1], seahorse[2], "1e-18"},
       {},
       "4.1",
       1},
      {"tiles", {"--tile", "2x1", "--size", "32x18", "--view", "-0.75", "0.1", "1"}, {}, "4.1", 2},
      {"zoom", {"--zoom", "2", "--size", "32x18", "--view", "-0.75", "0.1", "1"}, {}, "4.1", 2},
      {"gl33_seahorse_fp32",
       {"--one-shot", "--size", "96x54", seahorse[0], seahorse[1], seahorse[2], "1e-3"},
       {"MESA_GL_VERSION_OVERRIDE=3.3"},
       "3.3",
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string headless_dir = scratch_dir(std::string("headless_") + c.name);
    std::string window_dir = scratch_dir(std::string("headless_window_") + c.name);
    ASSERT_FALSE(headless_dir.empty() || window_dir.empty());
    // No display at all: the program must not reach any X server.
    run_result alone = run_program(headless_dir, c.args, with(c.env, "DISPLAY"));
    run_result shown = run_in_window(window_dir, c.args, c.env);
    ASSERT_EQ(alone.status, 0) << alone.err;
    ASSERT_EQ(shown.status, 0) << shown.err;
    const std::string version = c.version;
    EXPECT_NE(alone.err.find("INFO\tOpenGL core " + version + " context headless through EGL ("),
              std::string::npos)
        << alone.err;
    EXPECT_NE(shown.err.find("INFO\tOpenGL core " + version + " context in a window\n"),
              std::string::npos)
        << shown.err;
    if (version == "3.3") {
      EXPECT_NE(alone.err.find("WARN\tno FP64 support available, zoom depth will be limited\n"),
                std::string::npos)
          << alone.err;
    }
    EXPECT_FALSE(alone.out.empty());
    EXPECT_EQ(alone.out, shown.out);  // the report lines
    std::map<std::string, std::string> a = saved_files(headless_dir), b = saved_files(window_dir);
    EXPECT_EQ(a.size(), c.files);
    ASSERT_EQ(a.size(), b.size());
    for (const auto &f : a) {
      SCOPED_TRACE(f.first);
      ASSERT_EQ(b.count(f.first), 1u);
      EXPECT_GT(f.second.size(), 3u * 32 * 18);
      EXPECT_TRUE(f.second == b[f.first]) << "header, comment or pixels differ";
    }
  }
}

TEST(headless, a_display_that_cannot_be_opened_gives_a_headless_render) {
  std::string dir = scratch_dir("headless_unreachable");
  ASSERT_FALSE(dir.empty());
  // No X server listens on display 4095.
  run_result r = run_program(dir, {"--one-shot", "--size", "32x18"}, {"DISPLAY=:4095"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("NOTICE\tcouldn't open the display :4095 ("), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("): rendering headless\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("context headless through EGL"), std::string::npos) << r.err;
  EXPECT_EQ(saved_files(dir).size(), 1u);
}

TEST(headless, an_overhead_run_needs_no_display) {
  std::string dir = scratch_dir("headless_overhead");
  ASSERT_FALSE(dir.empty());
  run_result r = run_program(dir, {"--overhead", "--size", "32x18"}, {"DISPLAY"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("context headless through EGL"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(list_files(dir, "").empty());
}

TEST(headless, an_interactive_run_without_a_display_stops_with_a_message) {
  const std::string unset =
      "FATAL\tinteractive runs need a display, and DISPLAY is not set: render with "
      "--one-shot, --tile or --zoom instead\n";
  // No X server listens on display 4095: GLFW's reason stands in the brackets.
  const std::string unreachable =
      "FATAL\tinteractive runs need a display, and :4095 cannot be "
      "opened (";
  const struct {
    std::vector<std::string> args;
    const char *env;
    const std::string &err;
    bool whole;  // the message is the whole of standard error, else its start
  } cases[] = {
      {{"--size", "32x18"}, "DISPLAY", unset, true},  // interactive by default
      {{"--interactive", "--size", "32x18"}, "DISPLAY", unset, true},
      {{"--size", "32x18"}, "DISPLAY=:4095", unreachable, false},
      {{"--interactive", "--size", "32x18"}, "DISPLAY=:4095", unreachable, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.env);
    std::string dir = scratch_dir("headless_interactive");
    ASSERT_FALSE(dir.empty());
    std::vector<std::string> argv = {timeout_program, "-s", "KILL", "60", FL_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    run_result r = run_command(argv, dir, {c.env});
    EXPECT_EQ(r.status, 1);
    if (c.whole)
      EXPECT_EQ(r.err, c.err);
    else
      EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    const std::string advice = ": render with --one-shot, --tile or --zoom instead\n";
    EXPECT_EQ(r.err.rfind(advice) + advice.size(), r.err.size()) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(list_files(dir, "").empty());
  }
}

// Where the kernel gives huge pages on request, the program starts itself again with
// glibc's tunable for them (keeping the user's own tunables), unless the user's tunable
// says no; the picture is the same either way.
TEST(headless, large_allocations_go_on_huge_pages_unless_the_user_says_no) {
  std::string mode = read_file("/sys/kernel/mm/transparent_hugepage/enabled");
  if (mode.find("[madvise]") == std::string::npos)
    GTEST_SKIP() << "the kernel gives huge pages on request only in mode madvise: " << mode;
  const std::string line = "INFO\tmemory: large allocations on transparent huge pages\n";
  struct {
    const char *tunables;
    bool huge;
  } cases[] = {
      {"GLIBC_TUNABLES", true},
      {"GLIBC_TUNABLES=glibc.malloc.arena_max=2", true},
      {"GLIBC_TUNABLES=glibc.malloc.hugetlb=0", false},
  };
  std::string picture;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tunables);
    std::string dir = scratch_dir(std::string("huge_pages_") + (c.huge ? "on" : "off"));
    run_result r = run_program(dir, {"--one-shot", "--size", "32x18"}, {"DISPLAY", c.tunables});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find(line) != std::string::npos, c.huge) << r.err;
    std::map<std::string, std::string> files = saved_files(dir);
    ASSERT_EQ(files.size(), 1u) << r.err;
    if (picture.empty()) picture = files.begin()->second;
    EXPECT_EQ(files.begin()->second, picture);
  }
}
