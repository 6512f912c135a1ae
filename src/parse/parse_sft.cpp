#include "parse/parse_sft.h"

#include "parse/parse.h"

static bool sft_text(char *text, mpfr_t cx, mpfr_t cy, mpfr_t radius) {
  parse_key keys[] = {{"r=", nullptr}, {"i=", nullptr}, {"s=", nullptr}};
  if (!parse_keys(text, keys, 3)) return false;
  return parse_view(cx, cy, radius, keys[0].value, keys[1].value, keys[2].value);
}

bool parse_sft(const char *buffer, size_t length, mpfr_t cx, mpfr_t cy, mpfr_t radius) {
  return parse_text(buffer, length, cx, cy, radius, sft_text);
}
