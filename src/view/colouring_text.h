// The colouring as one line of text, as saved images record it (the PPM comment line
// "# fathomlens colouring: TEXT", the PNG text chunk "Colouring"), and read back:
//   shading=both method=standard smooth=1 flat=0 density=64 offset=0.25
//   interior=ff8000 slopes=1,45,50,20 name=fire stops=000000,800000,...
// (one line; interior=classic for the classic interior; slopes=ON,ANGLE,POWER,RATIO).
// Numbers are written with 17 significant digits, so they read back exactly.
#pragma once
#include <cstddef>

#include "view/colouring.h"

// The text of c, zero-terminated; false when size is too small.
bool colouring_format(const colouring *c, char *out, size_t size);
// A text colouring_format wrote (its fields in any order; unknown fields are skipped)
// into c; false, c unchanged, when a field is malformed or the stops are missing.
bool colouring_read(const char *text, colouring *c);

// The PNG tEXt keyword and the PPM comment's start.
#define COLOURING_PNG_KEY "Colouring"
#define COLOURING_PPM_PREFIX "# fathomlens colouring: "

// Six hexadecimal digits at s ("rrggbb", either case) into rgb; false when any is not one.
bool colouring_hex(const char *s, unsigned char rgb[3]);

// Longest text colouring_format writes.
enum { COLOURING_TEXT_MAX = 256 + 7 * COLOURING_STOPS_MAX };
