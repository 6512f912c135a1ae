/*
 * Takes the values of r=, i= and s= from the text and passes them to parse_view as real part,
 * imaginary part and radius.
 */
#include "parse/parse_sft.h"

#include "parse/parse.h"

static bool sft_text(char *text, view *v) {
  parse_key keys[] = {{"r=", nullptr}, {"i=", nullptr}, {"s=", nullptr}};
  if (!parse_keys(text, keys, 3, "sft")) return false;
  static const parse_names names = {"sft r=", "sft i=", "sft s="};
  return parse_view(v, keys[0].value, keys[1].value, keys[2].value, &names);
}

bool parse_sft(const char *buffer, size_t length, view *v) {
  return parse_text(buffer, length, v, sft_text);
}
