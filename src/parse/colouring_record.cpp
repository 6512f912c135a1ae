/*
 * Recovers a colouring from the raw bytes of a PNG or PPM image by locating its text and passing a
 * terminated copy to colouring_read. The first matching record decides the result, even when its
 * text proves unreadable.
 */
#include "parse/colouring_record.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "view/colouring_text.h"

static uint32_t read_be32(const unsigned char *p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// The text of a zero-terminated copy of size bytes read into c.
static bool read_text(const char *text, size_t size, colouring *c) {
  // Longer text is refused, not cut short.
  if (size > COLOURING_TEXT_MAX) return false;
  char copy[COLOURING_TEXT_MAX + 1];
  memcpy(copy, text, size);
  copy[size] = 0;
  return colouring_read(copy, c);
}

// Walks the chunks for the first tEXt "Colouring", within the file's length.
static bool png_record(const unsigned char *file, size_t length, colouring *c) {
  static const unsigned char signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (length < 8 || memcmp(file, signature, 8) != 0) return false;
  size_t key = strlen(COLOURING_PNG_KEY);
  // A chunk is length, type, data and checksum, 12 bytes besides the data: 13 data bytes in the
  // chunk at 8 put the next one at 33. The size check keeps at within length, so length - at
  // cannot wrap.
  for (size_t at = 8; length - at >= 12;) {
    uint32_t size = read_be32(file + at);
    if (size > length - at - 12) return false;
    const unsigned char *data = file + at + 8;
    // Comparing key + 1 bytes includes the zero that ends the keyword, so a longer keyword does
    // not match.
    if (memcmp(file + at + 4, "tEXt", 4) == 0 && size > key &&
        memcmp(data, COLOURING_PNG_KEY, key + 1) == 0)
      return read_text((const char *)data + key + 1, size - key - 1, c);
    at += 12 + (size_t)size;
  }
  return false;
}

// The comment lines between "P6" and the size.
static bool ppm_record(const char *file, size_t length, colouring *c) {
  if (length < 3 || memcmp(file, "P6\n", 3) != 0) return false;
  size_t prefix = strlen(COLOURING_PPM_PREFIX);
  for (size_t at = 3; at < length && file[at] == '#';) {
    const char *end = (const char *)memchr(file + at, '\n', length - at);
    if (!end) return false;
    size_t line = (size_t)(end - (file + at));
    if (line > prefix && memcmp(file + at, COLOURING_PPM_PREFIX, prefix) == 0)
      return read_text(file + at + prefix, line - prefix, c);
    at += line + 1;
  }
  return false;
}

bool colouring_record_parse(const char *buffer, size_t length, colouring *c) {
  return png_record((const unsigned char *)buffer, length, c) || ppm_record(buffer, length, c);
}
