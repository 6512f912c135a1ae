// The log's level filter and prefixes, MPFR formatting, and the report line.
#include "base/log.h"
#include "render/report.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include "support/capture.h"

namespace {

// Restores the process defaults after each test, so tests can run in one process.
class log_test : public ::testing::Test {
 protected:
  // The tests that never set log_level count on finding 4 here, so a test that changes it must not
  // leak its value into the next one.
  void TearDown() override { log_level = 4; }
};

}  // namespace

// A message passes when its level is at most the threshold: at threshold 4, level 5 gives nothing
// and level 3 gives the WARN line. Levels 0 to 6 each have their own prefix, and a higher level
// that passes prints bare.
TEST_F(log_test, threshold_and_prefixes) {
  struct row {
    unsigned threshold, level;
    const char *want;
  } rows[] = {
      {4, 6, ""},
      {4, 5, ""},
      {4, 4, "NOTICE\tm 7\n"},
      {4, 3, "WARN\tm 7\n"},
      {4, 2, "ERROR\tm 7\n"},
      {4, 1, "FATAL\tm 7\n"},
      {6, 6, "DEBUG\tm 7\n"},
      {6, 5, "INFO\tm 7\n"},
      {1, 2, ""},
      {1, 1, "FATAL\tm 7\n"},
      {0, 1, ""},
      {0, 0, "OOPS\tm 7\n"},  // level 0 passes any threshold
      {6, 0, "OOPS\tm 7\n"},
      {6, 7, ""},
      {7, 7, "m 7\n"},  // above 6: the message without a prefix
      {100, 42, "m 7\n"},
  };
  for (const row &r : rows) {
    log_level = r.threshold;
    unsigned level = r.level;  // a run-time level, as the window creation passes
    std::string got = capture_log([&] { log_message(level, "m %d\n", 7); });
    EXPECT_EQ(got, r.want) << "threshold " << r.threshold << " level " << r.level;
  }
}

// Runs at threshold 4 without setting it, so the debug and info lines drop out and the other two
// keep their order.
TEST_F(log_test, constant_levels_at_the_default_threshold) {
  std::string got = capture_log([] {
    log_message(LOG_DEBUG, "debug\n");
    log_message(LOG_INFO, "info\n");
    log_message(LOG_NOTICE, "notice\n");
    log_message(LOG_FATAL, "fatal\n");
  });
  EXPECT_EQ(got, "NOTICE\tnotice\nFATAL\tfatal\n");
}

TEST_F(log_test, mpfr_numbers_print_on_the_prefix_line) {
  mpfr_t x;
  mpfr_init2(x, 53);
  mpfr_set_d(x, -1.5, MPFR_RNDN);
  // With no precision given, %Re prints enough digits to restore the number exactly, 17 for 53
  // bits. Plain and MPFR conversions share one format string here.
  std::string got = capture_log([&] { log_message(LOG_WARN, "n=%d x=%Re s=%s\n", 3, x, "end"); });
  EXPECT_EQ(got, "WARN\tn=3 x=-1.5000000000000000e+00 s=end\n");
  // A number beyond double range, at full precision.
  mpfr_set_prec(x, 200);
  // mpfr_set_prec discards the old value and leaves x as NaN, so x has to be set again before it
  // is printed.
  mpfr_set_str(x, "1.25e-400000", 10, MPFR_RNDN);
  got = capture_log([&] { log_message(LOG_NOTICE, "%.2Re\n", x); });
  EXPECT_EQ(got, "NOTICE\t1.25e-400000\n");
  mpfr_clear(x);
}

TEST_F(log_test, the_message_supplies_its_own_newline) {
  // Each call writes its prefix even when the line before is still open, so a caller that builds a
  // line in pieces gets a second NOTICE in the middle.
  std::string got = capture_log([] {
    log_message(LOG_NOTICE, "a");
    log_message(LOG_NOTICE, "b\n");
  });
  EXPECT_EQ(got, "NOTICE\taNOTICE\tb\n");
}

TEST_F(log_test, filtered_arguments_are_not_evaluated) {
  int calls = 0;
  auto count = [&] { return ++calls; };
  // The level is tested before the arguments are evaluated, so a call must not rely on side
  // effects in them.
  std::string got = capture_log([&] { log_message(LOG_DEBUG, "%d\n", count()); });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(got, "");
  got = capture_log([&] { log_message(LOG_NOTICE, "%d\n", count()); });
  // Exactly 1 also shows that a message that passes evaluates its argument once, not twice.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, "NOTICE\t1\n");
}

TEST_F(log_test, raw_text_is_filtered_but_has_no_prefix) {
  EXPECT_EQ(capture_log([] { log_raw(LOG_DEBUG, "shader log\n"); }), "");
  // The text is not taken as a format: %d comes out as it went in.
  EXPECT_EQ(capture_log([] { log_raw(LOG_WARN, "100%d\n"); }), "100%d\n");
}

// The name is cut after the last forward slash only; a backslash stays part of it. Statuses 0 and
// 1 need a method from 0 to 2, and just method 2 fills the last two columns. Statuses 2 to 5
// ignore the method and leave all figures blank; a higher status prints nothing.
TEST_F(log_test, benchmark_line_forms) {
  struct row {
    const char *filename;
    unsigned status, method;
    const char *want;
  } rows[] = {
      {"a/b/c.ppm", 0, 0, "c.ppm,ok,fp32,1.000000,2.500000,-3.000000,,\n"},
      {"c.ppm", 1, 1, "c.ppm,glitch,fp64,1.000000,2.500000,-3.000000,,\n"},
      {"dir\\sub\\f.kfr", 0, 1, "dir\\sub\\f.kfr,ok,fp64,1.000000,2.500000,-3.000000,,\n"},
      {"x\\y/z.kfr", 1, 0, "z.kfr,glitch,fp32,1.000000,2.500000,-3.000000,,\n"},
      {"dir/", 0, 0, ",ok,fp32,1.000000,2.500000,-3.000000,,\n"},
      {nullptr, 0, 2, ",ok,fpxx,1.000000,2.500000,-3.000000,0.125000,7\n"},
      {"/abs/deep.mdz", 1, 2, "deep.mdz,glitch,fpxx,1.000000,2.500000,-3.000000,0.125000,7\n"},
      {"p/q.png", 2, 0, "q.png,parse,,,,,,\n"},
      {"p/q.png", 2, 9, "q.png,parse,,,,,,\n"},  // any method
      {nullptr, 3, 2, ",deep,,,,,,\n"},
      {"q", 3, 7, "q,deep,,,,,,\n"},
      {"q", 0, 3, ""},  // no method 3
      {"q", 1, 100, ""},
      {"q", 4, 2, "q,error,,,,,,\n"},  // figures that could not be taken
      {nullptr, 4, 0, ",error,,,,,,\n"},
      {"q", 5, 2, "q,depth,,,,,,\n"},  // a view too deep to render
      {nullptr, 5, 0, ",depth,,,,,,\n"},
      {"q", 6, 0, ""},  // no status 6
      {"q", 99, 2, ""},
  };
  log_level = 0;  // the report line ignores the threshold
  for (const row &r : rows) {
    std::string log;
    // The captures are nested so that a single call is checked on both streams.
    std::string out = capture_stdout([&] {
      log = capture_log([&] {
        benchmark_line(r.filename, r.status, r.method, {1, 2.5, -3, 0.125, 7});
      });
    });
    EXPECT_EQ(out, r.want) << (r.filename ? r.filename : "(none)") << " " << r.status << " "
                           << r.method;
    EXPECT_EQ(log, "") << "the report line goes to standard output, not to the log";
  }
}
