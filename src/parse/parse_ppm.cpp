/*
 * Matches the second line of the text against one fixed pattern and hands the three words it
 * captures to parse_view as centre and radius.
 */
#include "parse/parse_ppm.h"

#include <cstring>

#include "parse/parse.h"

static bool ppm_text(char *text, view *v) {
  char *cursor = text;
  // P6 with nothing after it is refused without a message, like any other foreign text.
  if (strcmp(next_line(&cursor), "P6") != 0 || !cursor) return false;
  char *comment = next_line(&cursor);
  char *re, *im, *r;
  if (strlen(comment) <= 20 ||
      !parse_match_three(comment, "# fathomlens %s + %s i @ %s", &re, &im, &r))
    return parse_refuse("PPM: no comment line \"# fathomlens RE + IM i @ RADIUS\" after P6");
  static const parse_names names = {"PPM centre", "PPM centre's imaginary part", "PPM radius"};
  return parse_view(v, re, im, r, &names);
}

bool parse_ppm(const char *buffer, size_t length, view *v) {
  return parse_text(buffer, length, v, ppm_text);
}
