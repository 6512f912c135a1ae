/*
 * Accepts a text by its first two lines: the P6 magic, then a comment whose three captured words
 * go to parse_view as centre and radius.
 */
#include "parse/parse_ppm.h"

#include <cstring>

#include "parse/parse.h"

static bool ppm_text(char *text, view *v) {
  char *cursor = text;
  if (strcmp(next_line(&cursor), "P6") != 0 || !cursor) return false;
  char *comment = next_line(&cursor);
  if (strlen(comment) <= 20) return false;
  char *re, *im, *r;
  if (!parse_match_three(comment, "# fathomlens %s + %s i @ %s", &re, &im, &r)) return false;
  return parse_view(v, re, im, r);
}

bool parse_ppm(const char *buffer, size_t length, view *v) {
  return parse_text(buffer, length, v, ppm_text);
}
