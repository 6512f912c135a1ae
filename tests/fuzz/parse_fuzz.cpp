// libFuzzer target for the parameter-file dispatcher: every input is handed to
// parse_parameters() the way the loader hands over a file (its bytes plus a zero byte).
// An accepted input must come with a usable radius and a finite centre; a refused one is
// also handed to the reason a Fractint file gives, with and without an entry name. Every
// input is also read as the colouring of a kfr file, of a saved image and as a palette
// text file: what they accept is always a usable colouring.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "parse/colouring_record.h"
#include "parse/kfr_colour.h"
#include "parse/palette_file.h"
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
  colouring c;
  colouring_init(&c);
  char unsupported[256], reason[128];
  bool kfr = kfr_colour_parse(buffer, size, &c, unsupported, sizeof unsupported);
  if (kfr && !memchr(unsupported, 0, sizeof unsupported)) abort();
  if (kfr || colouring_record_parse(buffer, size, &c) ||
      palette_text_parse(buffer, &c, reason, sizeof reason))
    if (c.stop_count < 1 || c.stop_count > COLOURING_STOPS_MAX || !(c.density > 0)) abort();
  free(buffer);
  return 0;
}
