// The colouring a saved image records (view/colouring_text.h): in a PPM file the comment
// line "# fathomlens colouring: TEXT" after the view's, in a PNG file the tEXt chunk
// "Colouring". Files without it (older ones) have none: the caller keeps its colouring.
#pragma once
#include <cstddef>

#include "view/colouring.h"

// True when buffer (length bytes, zero bytes included) is such a file with a readable
// record; c is then its colouring.
bool colouring_record_parse(const char *buffer, size_t length, colouring *c);
