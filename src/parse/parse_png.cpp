#include "parse/parse_png.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "parse/parse.h"

static const unsigned char png_signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
static const uint32_t png_text_type = 0x74455874;  // "tEXt"

static uint32_t read_be32(const unsigned char *p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

// True when a tEXt chunk's data begins with keyword and its zero byte.
static bool text_keyword(const unsigned char *data, size_t size, const char *keyword) {
  size_t n = strlen(keyword) + 1;
  return size >= n && memcmp(data, keyword, n) == 0;
}

// Walks the chunks for the Software mark and the first Title; the title copy is malloc'd.
static bool png_find_title(const unsigned char *file, size_t length, char **title) {
  bool marked = false;
  *title = nullptr;
  size_t pos = 8;
  // Sizes are compared by what remains, never by adding a declared length to a position.
  while (length - pos >= 8) {
    uint32_t size = read_be32(file + pos);
    uint32_t type = read_be32(file + pos + 4);
    if (length - pos - 8 < size) break;
    log_message(LOG_DEBUG, "parse_png type = %08x (want %08x)\n", type, png_text_type);
    const unsigned char *data = file + pos + 8;
    if (type == png_text_type) {
      if (!marked && text_keyword(data, size, "Software")) {
        log_message(LOG_DEBUG, "parse_png Software\n");
        if (size - 9 == 10 && memcmp(data + 9, "fathomlens", 10) == 0) {
          marked = true;
          log_message(LOG_DEBUG, "parse_png Software fathomlens\n");
        }
      } else if (!*title && text_keyword(data, size, "Title")) {
        *title = (char *)malloc(size - 6 + 1);
        if (!*title) return false;
        memcpy(*title, data + 6, size - 6);
        (*title)[size - 6] = 0;
        log_message(LOG_DEBUG, "parse_png Title\n");
        log_message(LOG_DEBUG, "parse_png Title '%s'\n", *title);
      }
    }
    if (marked && *title) return true;
    // The chunk's CRC must fit too, or there is no room for a further chunk.
    if (length - pos - 8 - size < 4) break;
    pos += 12 + (size_t)size;
  }
  return false;
}

bool parse_png(const char *buffer, size_t length, view *v) {
  const unsigned char *file = (const unsigned char *)buffer;
  if (length < 8 || memcmp(file, png_signature, 8) != 0) return false;
  char *title;
  if (!png_find_title(file, length, &title)) {
    free(title);
    return false;
  }
  log_message(LOG_DEBUG, "parse_png Software fathomlens + Title\n");
  char *sx, *sy, *sz;
  bool ok = parse_match_three(title, "%s + %s i @ %s", &sx, &sy, &sz);
  if (ok) {
    log_message(LOG_DEBUG, "parse_png sx '%s'\n", sx);
    log_message(LOG_DEBUG, "parse_png sy '%s'\n", sy);
    log_message(LOG_DEBUG, "parse_png sz '%s'\n", sz);
    ok = parse_view(v, sx, sy, sz);
  }
  free(title);
  return ok;
}
