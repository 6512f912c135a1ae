// What a render in progress reports about itself: the progress lines on standard error
// of the runs that save files, and the window title of an interactive run.
//
// The line, at NOTICE, once a render has run PROGRESS_DELAY seconds and then at most
// once per PROGRESS_INTERVAL seconds:
//   "progress: pass 2, 37.5% done, 4096 iterations, 12.3 s"
// The title: "fathomlens: -0.75 +0.1i @ 0.002, fp32", and while rendering
// ", pass 1, 37%" after it.
#pragma once
#include <cstddef>

#include <gmp.h>
#include <mpfr.h>

#include "base/work_progress.h"  // the cadence: progress_due
#include "view/view.h"

struct progress {
  bool rendering;   // false once the render is complete
  int pass;         // 1 for the first pass
  double done;      // share of the pixels finished, 0 to 1
  long long iters;  // iterations the running pixels of this pass have reached
  double seconds;   // since the render started
};

void progress_log(const progress *p);
// The title into buf (truncated to size); the centre in 8 digits, the radius in 3.
void progress_title(char *buf, size_t size, const view *v, unsigned method, const progress *p);
