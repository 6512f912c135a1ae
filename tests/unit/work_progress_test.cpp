// Progress lines of long CPU work: none in the first two seconds, then one at most every
// second, with the share of the most the work may take; none at all where the run shows
// no progress. The start time is set back instead of waiting, so no result depends on
// the clock.
#include "base/work_progress.h"

#include <gtest/gtest.h>

#include <string>

#include "base/log.h"
#include "base/process.h"
#include "support/capture.h"

namespace {

// Calls work_progress_at as often as one reading of the clock takes.
std::string reach(work_progress *w, double done) {
  return capture_log([&] {
    for (unsigned i = 0; i < w->every; ++i) work_progress_at(w, done);
  });
}

}  // namespace

TEST(work_progress, lines_follow_the_cadence) {
  log_level = LOG_NOTICE;
  work_progress_lines = true;
  work_progress w;
  work_progress_start(&w, "reference orbit", 1000, "iterations");
  EXPECT_EQ(reach(&w, 10), "") << "not in the first two seconds";
  w.start_ns -= 3000000000LL;  // as if it began three seconds ago
  std::string line = reach(&w, 400);
  EXPECT_EQ(line.substr(0, line.rfind(',')),
            "NOTICE\treference orbit: 40% (400 of at most 1000 iterations)");
  EXPECT_EQ(line.substr(line.size() - 6, 2), "3.") << line;  // seconds since the start
  EXPECT_EQ(reach(&w, 500), "") << "at most one line a second";
  w.start_ns -= 1000000000LL;
  EXPECT_NE(reach(&w, 600).find("60% (600 of at most 1000 iterations), 4."), std::string::npos);

  work_progress quiet;
  work_progress_lines = false;
  work_progress_start(&quiet, "nucleus box search", 100, "iterations", 1);
  quiet.start_ns -= 3000000000LL;
  EXPECT_EQ(reach(&quiet, 50), "") << "runs that show no progress";
}
