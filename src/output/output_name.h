// Output file names: "fathomlens_YYYY-MM-DD_hh-mm-ss_FFFF_RR_CC.ext" from the moment the
// run started (local time), a frame number and a tile's row and column, so that all the
// files of one run sort together and in order. A chosen stem replaces the time-stamped
// one ("STEM_FFFF_RR_CC.ext"), so that runs on several machines name their pieces of
// one picture alike.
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
// The same with a chosen stem instead of the time-stamped one.
char *output_name_stem(const char *stem, const char *extension, int frame, int column, int row);

// Longest stem output_stem_is_safe accepts.
enum { OUTPUT_STEM_MAX = 200 };
// A stem that names a plain file in the current folder, harmless in shell commands: 1 to
// OUTPUT_STEM_MAX letters, digits and "_.+-", not starting with "." or "-".
bool output_stem_is_safe(const char *stem);
