// Interactive runs of the real program, driven by real X input events: keys and mouse
// buttons injected with xdotool (XTEST) into the program's window, then the saved images'
// views, the log and the exit status checked.
//
// Every test starts its own Xvfb server (the test runner runs many tests at once on one
// display; injected events go to whatever window has the focus or lies under the
// pointer, so a shared display would let the tests steal each other's input). The
// server has no window manager: the tests give the window the focus themselves.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"
#include "support/ppm.h"
#include "support/run.h"
#include "support/text_match.h"
#include "view/view.h"

// Last: its macros (None, Bool, Status) would clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

const int width = 64;
const int height = 36;
const double seconds_to_exit = 60;

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

void sleep_seconds(double s) {
  timespec t = {(time_t)s, (long)((s - (time_t)s) * 1e9)};
  nanosleep(&t, nullptr);
}

// The full path of a program on PATH, or "" when there is none.
std::string find_program(const std::string &name) {
  const char *path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// A process this test started.
struct child {
  pid_t pid = -1;
  bool exited = false;
  int status = -1;  // exit status once exited, -1 when killed by a signal
};

// True while the process runs; reaps it once it has ended.
bool child_running(child *c) {
  if (c->pid <= 0 || c->exited) return false;
  int wstatus = 0;
  if (waitpid(c->pid, &wstatus, WNOHANG) == 0) return true;
  c->exited = true;
  c->status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return false;
}

// Kills the process if it is still running (a failed test must not leave it behind).
void child_kill(child *c, int signal = SIGKILL) {
  if (!child_running(c)) return;
  kill(c->pid, signal);
  int wstatus = 0;
  waitpid(c->pid, &wstatus, 0);
  c->exited = true;
  c->status = -1;
}

// The exit status; -1 (after SIGKILL) when the process has not ended within seconds.
int child_wait(child *c, double seconds) {
  double deadline = now() + seconds;
  while (child_running(c) && now() < deadline) sleep_seconds(0.02);
  if (child_running(c)) child_kill(c);
  return c->status;
}

run_result xdotool_on(const std::string &display, std::vector<std::string> args) {
  args.insert(args.begin(), find_program("xdotool"));
  return run_command(args, "", {"DISPLAY=" + display});
}

// A private X server.
struct xserver {
  child process;
  std::string display;
  std::string log;  // its standard error
};

// One attempt: the display number the server reports once it listens, then a client
// connection. A server that starts while another one shuts down can lose its display
// and exit, so the caller tries again.
bool xserver_try_start(xserver *x, const std::string &program) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  x->process = child();
  x->process.pid = fork();
  if (x->process.pid == 0) {
    close(fds[0]);
    int null_fd = open("/dev/null", O_WRONLY);
    int log_fd = open(x->log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(null_fd, 1);
    dup2(log_fd < 0 ? null_fd : log_fd, 2);
    std::string fd = std::to_string(fds[1]);
    // -noreset: the probe below is the server's only client for a moment; without it
    // the server resets when the probe leaves and refuses the program meanwhile.
    execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "256x256x24",
          "-nolisten", "tcp", "-noreset", (char *)nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  double deadline = now() + 10;
  pollfd p = {fds[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos && now() < deadline) {
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    number += c;
  }
  close(fds[0]);
  if (number.empty() || number.back() != '\n') return false;
  number.pop_back();
  x->display = ":" + number;
  deadline = now() + 5;
  while (child_running(&x->process) && now() < deadline) {
    if (xdotool_on(x->display, {"getdisplaygeometry"}).status == 0) return true;
    sleep_seconds(0.05);
  }
  return false;
}

bool xserver_start(xserver *x, const std::string &log) {
  std::string program = find_program("Xvfb");
  x->log = log;
  unlink(log.c_str());
  for (int attempt = 0; attempt < 5 && !program.empty(); ++attempt) {
    if (xserver_try_start(x, program)) return true;
    child_kill(&x->process);
  }
  return false;
}

void xserver_stop(xserver *x) {
  if (!child_running(&x->process)) return;
  kill(x->process.pid, SIGTERM);
  child_wait(&x->process, 10);
}

// The program running in its own folder, standard output and error in files there.
struct app {
  child process;
  std::string dir;
  std::string display;
};

std::string app_err(const app &a) { return read_file(a.dir + "/stderr.txt"); }

void app_start(app *a, const std::string &dir, const std::string &display,
               const std::vector<std::string> &args) {
  a->dir = dir;
  a->display = display;
  a->process = child();
  a->process.pid = fork();
  if (a->process.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int out_fd = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err_fd = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(FL_BINARY));
    for (const std::string &s : args) argv.push_back(const_cast<char *>(s.c_str()));
    argv.push_back(nullptr);
    execv(FL_BINARY, argv.data());
    _exit(127);
  }
}

int app_wait_exit(app *a) { return child_wait(&a->process, seconds_to_exit); }

size_t count_of(const std::string &text, const std::string &needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// Waits until the program's log holds needle at least n times.
bool wait_for_log(app &a, const std::string &needle, size_t n, double seconds = 30) {
  double deadline = now() + seconds;
  while (now() < deadline) {
    bool running = child_running(&a.process);
    if (count_of(app_err(a), needle) >= n) return true;
    if (!running) return false;
    sleep_seconds(0.02);
  }
  return false;
}

run_result xdotool(const app &a, const std::vector<std::string> &args) {
  return xdotool_on(a.display, args);
}

// The program's window, once it is mapped, with the keyboard focus; "" after 20 s.
std::string focus_window(app &a) {
  double deadline = now() + 20;
  while (now() < deadline && child_running(&a.process)) {
    run_result r = xdotool(a, {"search", "--onlyvisible", "--name", "^fathomlens"});
    if (r.status == 0 && !r.out.empty()) {
      std::string w = r.out.substr(0, r.out.find('\n'));
      if (xdotool(a, {"windowfocus", "--sync", w}).status != 0) return "";
      return w;
    }
    sleep_seconds(0.05);
  }
  return "";
}

// What a window manager sends when the user closes the window: a WM_DELETE_WINDOW
// client message. libX11 is loaded at run time, the test is not linked with it.
bool request_close(const app &a, const std::string &window) {
  void *lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;
  auto open_display = (Display * (*)(const char *)) dlsym(lib, "XOpenDisplay");
  auto intern_atom = (Atom(*)(Display *, const char *, Bool))dlsym(lib, "XInternAtom");
  auto send_event = (Status(*)(Display *, Window, Bool, long, XEvent *))dlsym(lib, "XSendEvent");
  auto sync = (int (*)(Display *, Bool))dlsym(lib, "XSync");
  auto close_display = (int (*)(Display *))dlsym(lib, "XCloseDisplay");
  bool ok = false;
  Display *d = open_display && intern_atom && send_event && sync && close_display
                   ? open_display(a.display.c_str())
                   : nullptr;
  if (d) {
    XEvent e = XEvent();
    e.xclient.type = ClientMessage;
    e.xclient.window = strtoul(window.c_str(), nullptr, 10);
    e.xclient.message_type = intern_atom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)intern_atom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    ok = send_event(d, e.xclient.window, False, NoEventMask, &e) != 0;
    sync(d, False);
    close_display(d);
  }
  dlclose(lib);
  return ok;
}

// The view in a saved image's comment line, each number read at prec bits.
struct saved_view : view {};

bool read_saved_view(const std::string &path, mpfr_prec_t prec, saved_view *v) {
  std::string text = read_file(path);
  size_t start = text.find('\n') + 1;
  std::string line = text.substr(start, text.find('\n', start) - start);
  char re[200], im[200], radius[200];
  if (sscanf(line.c_str(), "# fathomlens %199s + %199s i @ %199s", re, im, radius) != 3)
    return false;
  mpfr_inits2(prec, v->re, v->im, v->radius, (mpfr_ptr) nullptr);
  return mpfr_set_str(v->re, re, 10, MPFR_RNDN) == 0 &&
         mpfr_set_str(v->im, im, 10, MPFR_RNDN) == 0 &&
         mpfr_set_str(v->radius, radius, 10, MPFR_RNDN) == 0;
}

void clear_saved_view(saved_view *v) { mpfr_clears(v->re, v->im, v->radius, (mpfr_ptr) nullptr); }

// The log line of a saved picture.
const char *const saved = "NOTICE\tsaved: ";

// The interactive run of one test: a private server and the program in a scratch folder.
class interactive_run : public ::testing::Test {
 protected:
  xserver server;
  app program;
  std::string window;

  void SetUp() override {
    ASSERT_FALSE(find_program("xdotool").empty()) << "xdotool is not installed";
    std::string log = std::string(FL_TEST_TMP) + "/xvfb_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    ASSERT_TRUE(xserver_start(&server, log)) << "couldn't start Xvfb:\n" << read_file(log);
  }

  void TearDown() override {
    unsetenv("FATHOMLENS_SHORT_SECONDS");
    child_kill(&program.process);
    xserver_stop(&server);
  }

  // Starts the program and waits until its window has the focus and the first render
  // is done, so that the program sleeps waiting for events.
  void launch(const std::string &name, std::vector<std::string> args) {
    std::string dir = scratch_dir(::testing::UnitTest::GetInstance()->current_test_suite()->name() +
                                  std::string("_") + name);
    ASSERT_FALSE(dir.empty());
    args.insert(args.begin(),
                {"--interactive", "--size", std::to_string(width) + "x" + std::to_string(height),
                 "--verbose", "info"});
    app_start(&program, dir, server.display, args);
    window = focus_window(program);
    ASSERT_FALSE(window.empty()) << "no window appeared\n" << app_err(program);
    ASSERT_TRUE(wait_for_log(program, "INFO\tdone in ", 1)) << app_err(program);
  }

  // Starts the program on a view that takes seconds to render and returns once its
  // window has the focus, while it renders: the 1e-50 kfr fixture with the series
  // approximation's passes (the rebasing path takes a fraction of a second).
  void launch_busy(const std::string &name) {
    std::string dir = scratch_dir("interactive_run_" + name);
    ASSERT_FALSE(dir.empty());
    std::string kfr = fixture_path("kfr/LegalizeAdulthood_benchmarks_1e50.kfr");
    app_start(&program, dir, server.display,
              {"--series", "--size", "48x27", "--verbose", "info", "--palette", "classic", kfr});
    window = focus_window(program);
    ASSERT_FALSE(window.empty()) << app_err(program);
  }

  void send(const std::vector<std::string> &args) {
    run_result r = xdotool(program, args);
    ASSERT_EQ(r.status, 0) << "xdotool failed: " << r.err;
  }

  // Sends a key and waits until the log holds needle n times.
  void key_until(const std::string &key, const std::string &needle, size_t n) {
    send({"key", key});
    ASSERT_TRUE(wait_for_log(program, needle, n)) << "after key " << key << ":\n"
                                                  << app_err(program);
  }

  // S saves the picture, C prints the view, Q quits (status 0); the program's log.
  std::string save_copy_and_quit() {
    key_until("s", saved, 1);
    key_until("c", "\n--view ", 1);
    send({"key", "q"});
    EXPECT_EQ(app_wait_exit(&program), 0) << app_err(program);
    return app_err(program);
  }

  std::vector<std::string> saved_files() { return list_files(program.dir, "fathomlens_"); }
  std::string path(const std::string &name) { return program.dir + "/" + name; }

  // The pixels of the one picture the program saved; "" after a failure.
  std::string saved_pixels() {
    std::vector<std::string> files = saved_files();
    if (files.size() != 1) {
      ADD_FAILURE() << files.size() << " files saved\n" << app_err(program);
      return "";
    }
    picture saved_picture = parse_ppm(read_file(path(files[0])));
    EXPECT_TRUE(saved_picture.ok) << files[0];
    return saved_picture.pixels;
  }

  // The pixels of the one-shot picture, in the classic look, of the view that the last
  // C printed into the program's log; "" after a failure.
  std::string one_shot_pixels(const std::string &name, const std::string &size) {
    std::string err = app_err(program);
    size_t at = err.rfind("\n--view ") + 1;
    std::string line = err.substr(at, err.find('\n', at) - at);
    std::vector<char> re(line.size()), im(line.size()), radius(line.size());
    if (sscanf(line.c_str(), "--view %s %s %s", re.data(), im.data(), radius.data()) != 3) {
      ADD_FAILURE() << "no view printed: " << line;
      return "";
    }
    app again;
    std::string dir = scratch_dir("interactive_run_" + name);
    app_start(&again, dir, server.display,
              {"--one-shot", "--size", size, "--palette", "classic", "--view", re.data(), im.data(),
               radius.data()});
    EXPECT_EQ(app_wait_exit(&again), 0) << app_err(again);
    std::vector<std::string> shots = list_files(dir, "fathomlens_");
    if (shots.size() != 1) {
      ADD_FAILURE() << app_err(again);
      return "";
    }
    picture shot = parse_ppm(read_file(dir + "/" + shots[0]));
    EXPECT_TRUE(shot.ok) << shots[0];
    return shot.pixels;
  }
};

// The window's title once it equals want (within 30 s), or the last one seen.
std::string wait_for_title(const app &a, const std::string &window, const std::string &want) {
  std::string title;
  double deadline = now() + 30;
  while (now() < deadline) {
    run_result r = xdotool(a, {"getwindowname", window});
    title = r.out.empty() ? r.out : r.out.substr(0, r.out.size() - 1);
    if (title == want) break;
    sleep_seconds(0.05);
  }
  return title;
}

// Width and height in a PPM header, or (-1, -1).
std::pair<int, int> ppm_size(const std::string &path) {
  std::string text = read_file(path);
  size_t comment = text.find('\n') + 1;
  size_t dims = text.find('\n', comment) + 1;
  int w = -1, h = -1;
  if (sscanf(text.c_str() + dims, "%d %d", &w, &h) != 2) return {-1, -1};
  return {w, h};
}

bool same_view(const saved_view &a, const saved_view &b) {
  return mpfr_equal_p(a.re, b.re) && mpfr_equal_p(a.im, b.im) && mpfr_equal_p(a.radius, b.radius);
}

bool has_suffix(const std::string &s, const std::string &suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// S, Page Up, S, a left click, S, Q: three images whose views are the start view, the
// start view zoomed in about its centre, and that zoomed in again about the clicked point,
// which stays under the cursor.
TEST_F(interactive_run, keys_and_a_click_navigate_and_save) {
  launch("navigate", {"--view", "-0.75", "0", "1.5"});
  key_until("s", saved, 1);
  send({"key", "Page_Up"});
  key_until("s", saved, 2);
  const int click_x = 10, click_y = 5;
  send({"mousemove", "--window", window, "--sync", std::to_string(click_x),
        std::to_string(click_y)});
  send({"click", "1"});
  key_until("s", saved, 3);
  send({"key", "q"});
  EXPECT_EQ(app_wait_exit(&program), 0) << app_err(program);

  std::vector<std::string> files = saved_files();
  ASSERT_EQ(files.size(), 3u) << app_err(program);
  const char *const suffixes[] = {"_0000_00_00.ppm", "_0001_00_00.ppm", "_0002_00_00.ppm"};
  saved_view v[3];
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(has_suffix(files[i], suffixes[i])) << files[i];
    ASSERT_TRUE(read_saved_view(path(files[i]), 53, &v[i])) << files[i];
  }

  // Each zoom step multiplies the radius by the double nearest sqrt(1/2), rounding to
  // 53 bits; Page Up keeps the centre.
  const double a = 0.7071067811865476;
  mpfr_t r;
  mpfr_init2(r, 53);
  mpfr_set_d(r, 1.5, MPFR_RNDN);
  EXPECT_EQ(mpfr_cmp_d(v[0].re, -0.75), 0);
  EXPECT_EQ(mpfr_cmp_d(v[0].im, 0), 0);
  EXPECT_TRUE(mpfr_equal_p(v[0].radius, r));
  mpfr_mul_d(r, r, a, MPFR_RNDN);
  EXPECT_EQ(mpfr_cmp_d(v[1].re, -0.75), 0);
  EXPECT_EQ(mpfr_cmp_d(v[1].im, 0), 0);
  EXPECT_TRUE(mpfr_equal_p(v[1].radius, r));
  mpfr_mul_d(r, r, a, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(v[2].radius, r));

  // The point under the cursor before the click is under it afterwards (to rounding);
  // one pixel is 2 * radius / height, about 0.04 here.
  mpfr_t before_re, before_im, after_re, after_im;
  mpfr_inits2(53, before_re, before_im, after_re, after_im, (mpfr_ptr) nullptr);
  pixel_to_complex(before_re, before_im, width, height, &v[1], click_x, click_y);
  pixel_to_complex(after_re, after_im, width, height, &v[2], click_x, click_y);
  double dre = mpfr_get_d(after_re, MPFR_RNDN) - mpfr_get_d(before_re, MPFR_RNDN);
  double dim = mpfr_get_d(after_im, MPFR_RNDN) - mpfr_get_d(before_im, MPFR_RNDN);
  EXPECT_LT(std::abs(dre), 1e-13) << mpfr_get_d(v[2].re, MPFR_RNDN);
  EXPECT_LT(std::abs(dim), 1e-13) << mpfr_get_d(v[2].im, MPFR_RNDN);
  // The centre moved towards the click (up and to the left), not stayed.
  EXPECT_LT(mpfr_cmp(v[2].re, v[1].re), 0);
  EXPECT_GT(mpfr_cmp(v[2].im, v[1].im), 0);
  mpfr_clears(r, before_re, before_im, after_re, after_im, (mpfr_ptr) nullptr);
  for (saved_view &s : v) clear_saved_view(&s);
}

// A key held long enough for the X server to auto-repeat it (the repeat starts after
// about 0.66 s) acts once; E toggles the glitch highlighting on and off; Escape quits.
TEST_F(interactive_run, held_key_acts_once_and_e_toggles_glitches) {
  launch("hold", {});
  send({"keydown", "s"});
  sleep_seconds(1.5);
  send({"keyup", "s"});
  // A second, separate press: once its image is saved, any repeat would have been too.
  key_until("s", saved, 2);
  key_until("e", "NOTICE\tshow glitches: yes\n", 1);
  key_until("e", "NOTICE\tshow glitches: no\n", 1);
  send({"key", "Escape"});
  EXPECT_EQ(app_wait_exit(&program), 0) << app_err(program);

  std::string err = app_err(program);
  EXPECT_EQ(count_of(err, saved), 2u) << err;
  std::vector<std::string> files = saved_files();
  ASSERT_EQ(files.size(), 2u) << err;
  EXPECT_TRUE(has_suffix(files[0], "_0000_00_00.ppm")) << files[0];
  EXPECT_TRUE(has_suffix(files[1], "_0001_00_00.ppm")) << files[1];
  EXPECT_EQ(count_of(err, "show glitches: "), 2u) << err;
  EXPECT_LT(err.find("show glitches: yes"), err.find("show glitches: no")) << err;
  // Toggling the highlighting only redraws: the view is rendered once.
  EXPECT_EQ(count_of(err, "INFO\tdone in "), 1u) << err;
}

// Closing the window ends the run with status 0 and saves nothing.
TEST_F(interactive_run, closing_the_window_exits_0) {
  launch("close", {});
  ASSERT_TRUE(request_close(program, window));
  EXPECT_EQ(app_wait_exit(&program), 0) << app_err(program);
  EXPECT_TRUE(saved_files().empty());
}

// The title shows the view and the method once the render is done, and follows a zoom.
TEST_F(interactive_run, title_follows_the_view) {
  launch("title", {"--view", "-0.75", "0.125", "1.5"});
  EXPECT_EQ(wait_for_title(program, window, "fathomlens: -0.75 +0.125i @ 1.5, fp32"),
            "fathomlens: -0.75 +0.125i @ 1.5, fp32");
  key_until("Page_Up", "INFO\tdone in ", 2);
  EXPECT_EQ(wait_for_title(program, window, "fathomlens: -0.75 +0.125i @ 1.06, fp32"),
            "fathomlens: -0.75 +0.125i @ 1.06, fp32");
  send({"key", "q"});
  EXPECT_EQ(app_wait_exit(&program), 0) << app_err(program);
}

// Zooming past the depth limit (Ctrl+Shift+Page Up: 2^25; the series path's 1e-290,
// since the rebasing path's lies where no test can wait for it) renders nothing: the message
// in the log and the title, and S saves no file; zooming back out renders again.
TEST_F(interactive_run, zooming_past_the_depth_limit_shows_the_limit) {
  launch("depth", {"--series", "--view", "-0.743643887037151", "0.131825904205330", "1e-283"});
  key_until("ctrl+shift+Page_Up",
            "ERROR\tview too deep: radius 2.980e-291 is beyond the "
            "1e-290 this build renders\n",
            1);
  EXPECT_EQ(wait_for_title(program, window,
                           "fathomlens: view too deep: radius 2.980e-291 is beyond the 1e-290 "
                           "this build renders"),
            "fathomlens: view too deep: radius 2.980e-291 is beyond the 1e-290 this build renders");
  key_until("s", "ERROR\tnot saved, the view is too deep: ", 1);
  key_until("ctrl+shift+Page_Down", "INFO\tdone in ", 2);
  key_until("s", saved, 1);
  send({"key", "q"});
  EXPECT_EQ(app_wait_exit(&program), 0) << app_err(program);
  EXPECT_EQ(saved_files().size(), 1u) << app_err(program);
  EXPECT_EQ(count_of(app_err(program), "too deep"), 2u) << app_err(program);
}

// Zooming past the double range (Ctrl+Shift+Page Up from 1e-283: 2.98e-291) renders in
// extended range, and S saves the view with its radius, 1e-283 / 2^25 (to the rounding of
// the 50 steps of sqrt(1/2) it is made of).
TEST_F(interactive_run, zooming_past_the_double_range_renders_in_extended_range) {
  launch("extended", {"--view", "-0.743643887037151", "0.131825904205330", "1e-283"});
  key_until("ctrl+shift+Page_Up", "INFO\tdone in ", 2);
  key_until("s", saved, 1);
  send({"key", "q"});
  EXPECT_EQ(app_wait_exit(&program), 0) << app_err(program);
  std::string err = app_err(program);
  EXPECT_EQ(count_of(err, "INFO\tperturbation deltas: double\n"), 1u) << err;
  EXPECT_EQ(count_of(err, "INFO\tperturbation deltas: extended range\n"), 1u) << err;
  EXPECT_EQ(err.find("too deep"), std::string::npos) << err;
  std::vector<std::string> files = saved_files();
  ASSERT_EQ(files.size(), 1u) << err;
  // The comment line ends "@ RADIUS" (the centre's digits run past read_saved_view's).
  std::string text = read_file(path(files[0]));
  size_t line = text.find('\n') + 1, end = text.find('\n', line);
  size_t at = text.rfind(" @ ", end);
  ASSERT_NE(at, std::string::npos) << text.substr(0, end);
  mpfr_t want, got;
  mpfr_inits2(53, want, got, (mpfr_ptr) nullptr);
  mpfr_set_str(want, "1e-283", 10, MPFR_RNDN);
  mpfr_div_2ui(want, want, 25, MPFR_RNDN);
  ASSERT_EQ(mpfr_set_str(got, text.substr(at + 3, end - at - 3).c_str(), 10, MPFR_RNDN), 0);
  mpfr_div(got, got, want, MPFR_RNDN);
  EXPECT_NEAR(mpfr_get_d(got, MPFR_RNDN), 1.0, 1e-13) << text.substr(at, end - at);
  mpfr_clears(want, got, (mpfr_ptr) nullptr);
}

// A new window size renders again at that size with the same view (radius half the
// new height); F11 fills the screen (the private server's 256x256).
TEST_F(interactive_run, resize_and_full_screen_render_at_the_new_size) {
  launch("resize", {"--view", "-0.75", "0", "1.5"});
  send({"windowsize", "--sync", window, "100", "50"});
  ASSERT_TRUE(wait_for_log(program, "INFO\tdone in ", 2)) << app_err(program);
  key_until("s", saved, 1);
  key_until("F11", "INFO\tdone in ", 3);
  key_until("s", saved, 2);
  send({"key", "q"});
  EXPECT_EQ(app_wait_exit(&program), 0) << app_err(program);

  std::vector<std::string> files = saved_files();
  ASSERT_EQ(files.size(), 2u) << app_err(program);
  EXPECT_EQ(ppm_size(path(files[0])), std::make_pair(100, 50));
  EXPECT_EQ(ppm_size(path(files[1])), std::make_pair(256, 256));
  for (const std::string &f : files) {
    saved_view v;
    ASSERT_TRUE(read_saved_view(path(f), 53, &v)) << f;
    EXPECT_EQ(mpfr_cmp_d(v.re, -0.75), 0) << f;
    EXPECT_EQ(mpfr_cmp_d(v.radius, 1.5), 0) << f;
    clear_saved_view(&v);
  }
}

// Backspace steps back through the views left, Home goes to the start view; each
// save shows where it went.
TEST_F(interactive_run, backspace_and_home_return_to_earlier_views) {
  launch("back", {"--view", "-0.75", "0.0625", "1.5"});
  key_until("s", saved, 1);  // start
  key_until("Page_Up", "INFO\tdone in ", 2);
  key_until("s", saved, 2);  // zoomed once
  send({"mousemove", "--window", window, "--sync", "12", "30"});
  send({"click", "1"});
  ASSERT_TRUE(wait_for_log(program, "INFO\tdone in ", 3)) << app_err(program);
  key_until("BackSpace", "INFO\tdone in ", 4);
  key_until("s", saved, 3);  // back at zoomed once
  key_until("BackSpace", "INFO\tdone in ", 5);
  key_until("s", saved, 4);  // back at the start
  key_until("BackSpace", "NOTICE\tno earlier view\n", 1);
  key_until("Page_Down", "INFO\tdone in ", 6);
  key_until("Home", "INFO\tdone in ", 7);
  key_until("s", saved, 5);  // home: the start
  send({"key", "q"});
  EXPECT_EQ(app_wait_exit(&program), 0) << app_err(program);

  std::vector<std::string> files = saved_files();
  ASSERT_EQ(files.size(), 5u) << app_err(program);
  saved_view v[5];
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(read_saved_view(path(files[i]), 200, &v[i]));
  EXPECT_FALSE(same_view(v[0], v[1]));
  EXPECT_TRUE(same_view(v[2], v[1]));
  EXPECT_TRUE(same_view(v[3], v[0]));
  EXPECT_TRUE(same_view(v[4], v[0]));
  for (saved_view &s : v) clear_saved_view(&s);
}

// C prints the view as a --view option and puts it on the clipboard; a one-shot run with
// it renders exactly that view (deep enough that the centre has more than 53 bits), and
// H lists the keys.
TEST_F(interactive_run, c_prints_a_view_option_that_reproduces_the_view) {
  launch("copy", {"--view", "-1.7400623825793399", "0.028175339779211", "1e-13"});
  key_until("ctrl+Page_Up", "INFO\tdone in ", 2);
  send({"mousemove", "--window", window, "--sync", "7", "29"});
  send({"click", "1"});
  ASSERT_TRUE(wait_for_log(program, "INFO\tdone in ", 3)) << app_err(program);
  key_until("s", saved, 1);
  key_until("c", "\n--view ", 1);
  key_until("h", "  Backspace ", 1);
  // The program holds the clipboard while it runs.
  ASSERT_FALSE(find_program("xclip").empty()) << "xclip is not installed";
  run_result clip = run_command({find_program("xclip"), "-o", "-selection", "clipboard"}, "",
                                {"DISPLAY=" + server.display});
  send({"key", "q"});
  EXPECT_EQ(app_wait_exit(&program), 0) << app_err(program);

  std::string err = app_err(program);
  size_t at = err.find("\n--view ") + 1;
  std::string line = err.substr(at, err.find('\n', at) - at);
  EXPECT_EQ(clip.status, 0) << clip.err;
  EXPECT_EQ(clip.out, line);
  std::vector<std::string> args = {"--one-shot", "--size", "64x36"};
  char re[400], im[400], radius[400];
  ASSERT_EQ(sscanf(line.c_str(), "--view %399s %399s %399s", re, im, radius), 3) << line;
  args.insert(args.end(), {"--view", re, im, radius});
  std::vector<std::string> files = saved_files();
  ASSERT_EQ(files.size(), 1u) << err;

  app again;
  std::string dir = scratch_dir("interactive_copy_again");
  app_start(&again, dir, server.display, args);
  ASSERT_EQ(app_wait_exit(&again), 0) << app_err(again);
  std::vector<std::string> shots = list_files(dir, "fathomlens_");
  ASSERT_EQ(shots.size(), 1u) << app_err(again);
  // Each comment line gives its number back at the precision it was written from; the
  // one-shot's centre has more bits than the interactive one, holding the same value.
  saved_view shallow;
  ASSERT_TRUE(read_saved_view(path(files[0]), 53, &shallow));
  mpfr_prec_t bits = pixel_precision(shallow.radius, height);
  clear_saved_view(&shallow);
  ASSERT_GT(bits, 53) << "deep enough for a centre of more than 53 bits";
  saved_view here, there;
  ASSERT_TRUE(read_saved_view(path(files[0]), bits, &here));
  ASSERT_TRUE(read_saved_view(dir + "/" + shots[0], bits, &there));
  EXPECT_TRUE(same_view(here, there)) << line;
  EXPECT_GT(strlen(re), 20u) << "the centre carries more digits than a double";
  clear_saved_view(&here);
  clear_saved_view(&there);
}

// While a render runs the title tells its pass and share done; once it is complete, only
// the view and the method.
TEST_F(interactive_run, title_shows_the_pass_while_rendering) {
  ASSERT_NO_FATAL_FAILURE(launch_busy("busy_title"));
  std::string busy;
  double deadline = now() + 30;
  while (now() < deadline && busy.empty() && child_running(&program.process)) {
    run_result r = xdotool(program, {"getwindowname", window});
    if (r.out.find(", pass ") != std::string::npos) busy = r.out;
    sleep_seconds(0.05);
  }
  ASSERT_TRUE(wait_for_log(program, "INFO\tdone in ", 1, 120)) << app_err(program);
  EXPECT_TRUE(text_matches(busy,
                           "^fathomlens: -0\\.049470029 \\+0\\.67478758i @ 2e-50, fpxx, "
                           "pass [0-9]+, [0-9]{1,2}%\n$"))
      << busy;
  std::string idle = busy;
  deadline = now() + 30;
  while (now() < deadline && idle.find(", pass ") != std::string::npos) {
    idle = xdotool(program, {"getwindowname", window}).out;
    sleep_seconds(0.05);
  }
  EXPECT_EQ(idle, "fathomlens: -0.049470029 +0.67478758i @ 2e-50, fpxx\n");
  send({"key", "q"});
  EXPECT_EQ(app_wait_exit(&program), 0) << app_err(program);
}

// A save during a render holds the image as far as the render has decided it, the rest
// as interior, as it always has: not the grey (or the earlier picture) that the window
// shows meanwhile.
TEST_F(interactive_run, a_save_during_a_render_holds_the_render_alone) {
  ASSERT_NO_FATAL_FAILURE(launch_busy("busy_save"));
  std::string dir = program.dir;
  key_until("s", saved, 1);
  ASSERT_TRUE(wait_for_log(program, "INFO\tdone in ", 1, 120)) << app_err(program);
  send({"key", "q"});
  EXPECT_EQ(app_wait_exit(&program), 0) << app_err(program);
  std::string err = app_err(program);
  ASSERT_LT(err.find(saved), err.find("INFO\tdone in ")) << "the render ended before the save";

  std::vector<std::string> files = list_files(dir, "fathomlens_");
  ASSERT_EQ(files.size(), 1u) << err;
  std::string ppm = read_file(dir + "/" + files[0]);
  size_t at = 0;
  for (int line = 0; line < 4; ++line) at = ppm.find('\n', at) + 1;  // P6, comment, size, 255
  ASSERT_EQ(ppm.size() - at, (size_t)3 * 48 * 27);
  int grey = 0, yellow = 0;
  for (size_t i = at; i + 2 < ppm.size(); i += 3) {
    unsigned char r = ppm[i], g = ppm[i + 1], b = ppm[i + 2];
    grey += r == 77 && g == 77 && b == 77;
    yellow += r == 255 && b == 0 && g > 170 && g < 185;
  }
  EXPECT_EQ(grey, 0);
  EXPECT_GT(yellow, 0) << "pixels still running are saved as interior";
}

// N zooms to the minibrot nearest the cursor (the period-3 bulb), framed at 2.5 times
// its size, and the log and title say its period, nucleus and size; Shift+J goes out
// to its parent, the main cardioid; J from there into the antenna's period-3 minibrot.
TEST_F(interactive_run, newton_zoom_to_the_minibrot_at_the_cursor_and_out_and_in) {
  launch("newton", {"--view", "-0.75", "0", "2"});
  send({"mousemove", "--window", window, "--sync", "38", "11"});
  key_until("n", "NOTICE\tNewton zoom: period 3, -1.2256116687665", 1);
  ASSERT_TRUE(wait_for_log(program, "INFO\tdone in ", 2)) << app_err(program);
  EXPECT_EQ(wait_for_title(program, window,
                           "fathomlens: -0.12256117 +0.74486177i @ 0.472, fp32, period 3, size "
                           "1.889e-01"),
            "fathomlens: -0.12256117 +0.74486177i @ 0.472, fp32, period 3, size 1.889e-01");
  key_until("s", saved, 1);
  key_until("shift+j", "NOTICE\tNewton zoom: period 1, 0.0", 1);
  EXPECT_EQ(
      wait_for_title(program, window, "fathomlens: 0 +0i @ 2.5, fp32, period 1, size 1.000e+00"),
      "fathomlens: 0 +0i @ 2.5, fp32, period 1, size 1.000e+00");
  key_until("j", "NOTICE\tNewton zoom: period 3, -1.7548776662466", 1);
  send({"key", "q"});
  EXPECT_EQ(app_wait_exit(&program), 0) << app_err(program);
  std::vector<std::string> files = saved_files();
  ASSERT_EQ(files.size(), 1u) << app_err(program);
  saved_view v;
  ASSERT_TRUE(read_saved_view(path(files[0]), 64, &v));
  EXPECT_NEAR(mpfr_get_d(v.re, MPFR_RNDN), -0.12256116687665, 1e-13);
  EXPECT_NEAR(mpfr_get_d(v.im, MPFR_RNDN), 0.74486176661974, 1e-13);
  EXPECT_NEAR(mpfr_get_d(v.radius, MPFR_RNDN), 2.5 * 0.188913837033, 1e-9);
  clear_saved_view(&v);
}

// The pass's set-up (the reference orbit of the 1e-1086 benchmark: half a million
// iterations at 3,600 bits, seconds of work) runs off the main thread: a click and C
// sent meanwhile are handled at once, C printing the zoomed view before the orbit's line
// comes; the zoomed view renders once the set-up has ended.
TEST_F(interactive_run, a_click_at_1e_1086_is_handled_while_the_orbit_is_computed) {
  std::string dir = scratch_dir("interactive_run_setup");
  ASSERT_FALSE(dir.empty());
  app_start(&program, dir, server.display,
            {"--size", "32x18", "--verbose", "info",
             fixture_path("kfr/LegalizeAdulthood_benchmarks_1e1086.kfr")});
  window = focus_window(program);
  ASSERT_FALSE(window.empty()) << app_err(program);
  send({"mousemove", "--window", window, "--sync", "16", "9"});
  send({"click", "1"});
  key_until("c", "--view -1.7686104930146770745", 1);
  std::string err = app_err(program);
  size_t view_at = err.find("--view -1.7686104930146770745");
  EXPECT_EQ(err.find("INFO\tbla orbit: "), std::string::npos) << err.substr(0, view_at);
  EXPECT_NE(err.find(" 1.4142135623730950e-1086\n", view_at), std::string::npos)
      << "C shows the zoomed view";
  ASSERT_TRUE(wait_for_log(program, "INFO\tdone in ", 1, 120)) << app_err(program);
  send({"key", "q"});
  EXPECT_EQ(app_wait_exit(&program), 0) << app_err(program);
  // One render finished, of the zoomed view: the first one's set-up was its last work.
  err = app_err(program);
  EXPECT_EQ(count_of(err, "INFO\tbla orbit: "), 1u) << err;
  EXPECT_EQ(count_of(err, "INFO\tdone in "), 1u) << err;
}

// A click while the set-up of the 1e-1086 benchmark runs (its reference orbit takes
// seconds) abandons that work, and so does a second click while the first click's
// set-up runs: the one render that finishes is of the second click's view, and its
// picture is that view's one-shot picture, byte for byte.
TEST_F(interactive_run, a_second_click_abandons_the_set_up_of_the_first) {
  std::string dir = scratch_dir("interactive_run_abandon");
  ASSERT_FALSE(dir.empty());
  app_start(&program, dir, server.display,
            {"--size", "32x18", "--verbose", "info", "--palette", "classic",
             fixture_path("kfr/LegalizeAdulthood_benchmarks_1e1086.kfr")});
  window = focus_window(program);
  ASSERT_FALSE(window.empty()) << app_err(program);
  // Each set-up logs its view once its reference is chosen, before the orbit.
  const char *const chosen = "NOTICE\tfpxx rendering\n";
  ASSERT_TRUE(wait_for_log(program, chosen, 1)) << app_err(program);
  send({"mousemove", "--window", window, "--sync", "16", "9"});
  send({"click", "1"});
  ASSERT_TRUE(wait_for_log(program, chosen, 2)) << app_err(program);
  send({"mousemove", "--window", window, "--sync", "4", "3"});
  send({"click", "1"});
  ASSERT_TRUE(wait_for_log(program, "INFO\tdone in ", 1, 120)) << app_err(program);
  std::string err = save_copy_and_quit();
  EXPECT_EQ(count_of(err, "INFO\tthe reference search of the view left is abandoned\n"), 2u) << err;
  EXPECT_EQ(count_of(err, "INFO\tbla orbit: "), 1u) << err;
  EXPECT_EQ(count_of(err, "INFO\tdone in "), 1u) << err;

  std::vector<std::string> files = saved_files();
  ASSERT_EQ(files.size(), 1u) << err;
  picture here = parse_ppm(read_file(path(files[0])));
  ASSERT_TRUE(here.ok) << files[0];
  size_t radius_at = here.comment.rfind(" @ ");
  ASSERT_NE(radius_at, std::string::npos) << here.comment;
  mpfr_t ratio, start;
  mpfr_inits2(64, ratio, start, (mpfr_ptr) nullptr);
  mpfr_set_str(start, "2e-1086", 10, MPFR_RNDN);
  ASSERT_EQ(mpfr_set_str(ratio, here.comment.substr(radius_at + 3).c_str(), 10, MPFR_RNDN), 0);
  mpfr_div(ratio, ratio, start, MPFR_RNDN);
  EXPECT_NEAR(mpfr_get_d(ratio, MPFR_RNDN), 0.5, 1e-12) << "two zooms by sqrt(2)";
  mpfr_clears(ratio, start, (mpfr_ptr) nullptr);

  EXPECT_TRUE(here.pixels == one_shot_pixels("abandon_again", "32x18"));
}

// In a window every render first shows its coarse preview (a point for each 8 x 8 cell:
// 8 x 5 of them at 64x36), logged as it is shown, before the render's own pass; after a
// click the zoomed view's preview comes before its render ends, and the finished picture
// is the view's one-shot picture, byte for byte.
TEST_F(interactive_run, a_click_shows_a_coarse_preview_then_the_one_shot_picture) {
  // Not forecast short, however fast the first render was.
  setenv("FATHOMLENS_SHORT_SECONDS", "0", 1);
  launch("preview",
         {"--palette", "classic", fixture_path("kfr/LegalizeAdulthood_benchmarks_1e50.kfr")});
  unsetenv("FATHOMLENS_SHORT_SECONDS");
  send({"mousemove", "--window", window, "--sync", "20", "10"});
  send({"click", "1"});
  ASSERT_TRUE(wait_for_log(program, "INFO\tdone in ", 2)) << app_err(program);
  std::string err = save_copy_and_quit();
  const std::string preview = "INFO\tcoarse preview: 40 points in ";
  EXPECT_EQ(count_of(err, preview), 2u) << err;
  size_t first_done = err.find("INFO\tdone in ");
  ASSERT_NE(first_done, std::string::npos) << err;
  size_t second_preview = err.find(preview, first_done);
  EXPECT_LT(second_preview, err.find("INFO\tdone in ", first_done + 1)) << err;

  std::string pixels = saved_pixels();
  EXPECT_TRUE(!pixels.empty() && pixels == one_shot_pixels("preview_again", "64x36"));
}

// A click on a view whose last render counted as short (every render does here) runs
// no preview: the log says so, and the finished picture is the one-shot's.
TEST_F(interactive_run, a_short_render_runs_no_preview) {
  setenv("FATHOMLENS_SHORT_SECONDS", "1e9", 1);
  launch("short",
         {"--palette", "classic", "--view", "-0.743643887037151", "0.131825904205330", "1e-10"});
  unsetenv("FATHOMLENS_SHORT_SECONDS");
  send({"mousemove", "--window", window, "--sync", "20", "10"});
  send({"click", "1"});
  ASSERT_TRUE(wait_for_log(program, "INFO\tdone in ", 2)) << app_err(program);
  std::string err = save_copy_and_quit();
  EXPECT_EQ(count_of(err, "INFO\tcoarse preview: "), 1u) << "the first render's alone\n" << err;
  size_t first_done = err.find("INFO\tdone in ");
  EXPECT_NE(
      err.find("INFO\tno coarse preview: the last render of a comparable view took ", first_done),
      std::string::npos)
      << err;
  std::string pixels = saved_pixels();
  EXPECT_TRUE(!pixels.empty() && pixels == one_shot_pixels("short_again", "64x36"));
}

// After a click at 1e-1086, whose reference orbit takes seconds, the preview runs on the
// orbit of the view left while the new one is computed: it is shown before the zoomed
// view's own orbit is done, and the finished picture is still the zoomed view's one-shot
// picture, byte for byte. A render whose set-up outlasts the click's turn previews even
// where the last render counted as short.
TEST_F(interactive_run, a_preview_at_depth_runs_on_the_last_orbit_meanwhile) {
  setenv("FATHOMLENS_SHORT_SECONDS", "1e9", 1);
  launch("early", {"--size", "32x18", "--palette", "classic",
                   fixture_path("kfr/LegalizeAdulthood_benchmarks_1e1086.kfr")});
  unsetenv("FATHOMLENS_SHORT_SECONDS");
  send({"mousemove", "--window", window, "--sync", "16", "9"});
  send({"click", "1"});
  ASSERT_TRUE(wait_for_log(program, "INFO\tdone in ", 2, 120)) << app_err(program);
  std::string err = save_copy_and_quit();
  size_t second = err.find("INFO\tdone in ") + 1;
  size_t early = err.find(", on the last view's reference\n", second);
  ASSERT_NE(early, std::string::npos) << err;
  EXPECT_LT(early, err.find("INFO\tbla orbit: ", second)) << "shown before the new orbit is done";
  EXPECT_EQ(count_of(err, "INFO\tcoarse preview: 12 points in "), 2u) << err;
  std::string pixels = saved_pixels();
  EXPECT_TRUE(!pixels.empty() && pixels == one_shot_pixels("early_again", "32x18"));
}
