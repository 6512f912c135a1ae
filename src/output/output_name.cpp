#include "output/output_name.h"

#include <cstdio>
#include <cstdlib>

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

char *output_name(const start_time *stamp, const char *extension, int frame, int column, int row) {
  const size_t limit = 1000;  // 999 characters and the terminator
  char *name = (char *)malloc(limit);
  if (!name) return nullptr;
  snprintf(name, limit, "fathomlens_%04d-%02d-%02d_%02d-%02d-%02d_%04d_%02d_%02d.%s",
           stamp->year + 1900, stamp->month + 1, stamp->day, stamp->hour, stamp->minute,
           stamp->second, frame, row, column, extension);
  return name;
}
