/*
 * Composes output names from a time stamp or a chosen stem, and checks such a stem. output_name
 * only formats the stem and leaves the rest to output_name_stem, so both kinds share one ending.
 */
#include "output/output_name.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void start_time_take(start_time *stamp) {
  stamp->time = time(nullptr);
  struct tm fields;
  localtime_r(&stamp->time, &fields);
  stamp->second = fields.tm_sec;
  stamp->minute = fields.tm_min;
  stamp->hour = fields.tm_hour;
  stamp->day = fields.tm_mday;
  stamp->month = fields.tm_mon;
  stamp->year = fields.tm_year;
}

char *output_name_stem(const char *stem, const char *extension, int frame, int column, int row) {
  const size_t limit = 1000;  // 999 characters and the terminator
  char *name = (char *)malloc(limit);
  if (!name) return nullptr;
  // Row goes before column, the reverse of the parameters: frame 7, column 2, row 1 ends in
  // "_0007_01_02". A longer result is cut at 999 characters.
  snprintf(name, limit, "%s_%04d_%02d_%02d.%s", stem, frame, row, column, extension);
  return name;
}

char *output_name(const start_time *stamp, const char *extension, int frame, int column, int row) {
  char stem[128];
  snprintf(stem, sizeof stem, "fathomlens_%04d-%02d-%02d_%02d-%02d-%02d", stamp->year + 1900,
           stamp->month + 1, stamp->day, stamp->hour, stamp->minute, stamp->second);
  return output_name_stem(stem, extension, frame, column, row);
}

bool output_stem_is_safe(const char *stem) {
  size_t n = strlen(stem);
  if (n == 0 || n > OUTPUT_STEM_MAX || stem[0] == '.' || stem[0] == '-') return false;
  for (size_t i = 0; i < n; ++i) {
    char c = stem[i];
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // A slash fails here, so the stem cannot lead into another folder.
    if (!alnum && !strchr("_.+-", c)) return false;
  }
  return true;
}
