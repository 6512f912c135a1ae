/*
 * Walks the text line by line, sorts each line by its last character into one of three slots, and
 * gives the numbers found to parse_view.
 */
#include "parse/parse_view_listing.h"

#include <cstring>

#include "parse/parse.h"

// A line of the program's log begins with its level ("NOTICE\t"): the listing is what follows.
static char *without_level(char *line) {
  char *s = line;
  while (*s >= 'A' && *s <= 'Z') ++s;
  // Unless capitals and a tab both lead the line, it is returned whole.
  return s > line && *s == '\t' ? s + 1 : line;
}

static bool view_listing_text(char *text, view *v) {
  const char *re = nullptr, *im = nullptr, *r = nullptr;
  char *cursor = text;
  while (cursor) {
    char *line = without_level(next_line(&cursor));
    size_t n = strlen(line);
    // The shortest match is "2 @": n is 3, and the blank at index 1 becomes the terminator.
    if (n < 3 || line[n - 2] != ' ') continue;
    char marker = line[n - 1];
    line[n - 2] = 0;
    if (marker == '+')
      re = line;
    else if (marker == 'i')
      im = line;
    else if (marker == '@')
      r = line;
  }
  // No marker at all means another format, passed over silently; an incomplete set is reported.
  if (!re && !im && !r) return false;
  if (!re || !im || !r)
    return parse_refuse("view listing: no \"%s\" line", !re ? "RE +" : !im ? "IM i" : "RADIUS @");
  static const parse_names names = {"view listing centre", "view listing imaginary part",
                                    "view listing radius"};
  return parse_view(v, re, im, r, &names);
}

bool parse_view_listing(const char *buffer, size_t length, view *v) {
  return parse_text(buffer, length, v, view_listing_text);
}
