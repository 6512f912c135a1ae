// Output file names: "fathomlens_YYYY-MM-DD_hh-mm-ss_FFFF_RR_CC.ext" from the moment the
// run started (local time), a frame number and a tile's row and column, so that all the
// files of one run sort together and in order.
// Call order: start_time_take once per run, then output_name per file (free the result).
#pragma once
#include <ctime>

struct start_time {
  time_t time;
  int second, minute, hour;
  int day;    // 1 to 31
  int month;  // 0 to 11
  int year;   // since 1900
};

void start_time_take(start_time *stamp);
// Newly allocated (free() it); null when memory runs out.
char *output_name(const start_time *stamp, const char *extension, int frame, int column, int row);
