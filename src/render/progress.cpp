/*
 * Formats a render's progress as a log line and as a window title.
 */
#include "render/progress.h"

#include <cstdio>

#include "base/log.h"
#include "render/report.h"

void progress_log(const progress *p) {
  log_message(LOG_NOTICE, "progress: pass %d, %.1f%% done, %lld iterations, %.1f s\n", p->pass,
              100.0 * p->done, p->iters, p->seconds);
}

void progress_title(char *buf, size_t size, const view *v, unsigned method, const progress *p) {
  int n = mpfr_snprintf(buf, size, "fathomlens: %.8Rg %+.8Rgi @ %.3Rg, %s", v->re, v->im, v->radius,
                        method_name(method));
  // n is the length the full text needs. Stopping when it reaches size keeps size - n from
  // wrapping around.
  if (n < 0 || (size_t)n >= size || !p->rendering) return;
  // The cast truncates, so 0.999 shows as 99%.
  snprintf(buf + n, size - (size_t)n, ", pass %d, %d%%", p->pass, (int)(100.0 * p->done));
}
