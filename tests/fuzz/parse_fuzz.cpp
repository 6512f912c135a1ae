// libFuzzer target for the parameter-file dispatcher: every input is handed to
// parse_parameters() the way the loader hands over a file (its bytes plus a zero byte).
// An accepted input must come with a usable radius and a finite centre; a refused one is
// also handed to the reason a Fractint file gives, with and without an entry name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "parse/parse.h"
#include "parse/parse_ppar_entry.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  // Every DEBUG line of the parsers is formatted, into nowhere.
  log_target = fopen("/dev/null", "w");
  if (!log_target) abort();
  log_level = LOG_DEBUG;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char *buffer = (char *)malloc(size + 1);
  if (!buffer) return 0;
  if (size) memcpy(buffer, data, size);
  buffer[size] = 0;
  view v;
  view_init(&v);
  if (parse_parameters(buffer, size, nullptr, &v)) {
    // A loaded view always has a finite, positive radius at 53 bits and a finite centre.
    if (!mpfr_regular_p(v.radius) || mpfr_sgn(v.radius) <= 0 || mpfr_get_prec(v.radius) != 53)
      abort();
    if (!mpfr_number_p(v.re) || !mpfr_number_p(v.im)) abort();
  } else {
    char why[300];
    static const char *const names[] = {nullptr, "a"};
    for (const char *name : names)
      if (ppar_entry_problem(buffer, size, name, why, sizeof why) && !memchr(why, 0, sizeof why))
        abort();
  }
  view_clear(&v);
  free(buffer);
  return 0;
}
