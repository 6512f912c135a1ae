#include "parse/parse_png.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "parse/parse.h"
#include "parse/parse_json_view.h"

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

// The text chunks that may hold a view, each a malloc'd copy of the first of its kind.
struct png_texts {
  bool marked;     // "Software" is fathomlens
  char *title;     // "Title"
  char *params;    // "fractall-params", a JSON object
  int text_count;  // every tEXt chunk
};

static char *text_copy(const unsigned char *data, size_t size, const char *keyword) {
  size_t skip = strlen(keyword) + 1;
  char *t = (char *)malloc(size - skip + 1);
  if (!t) return nullptr;
  memcpy(t, data + skip, size - skip);
  t[size - skip] = 0;
  return t;
}

// Walks the chunks for the texts.
static void png_find_texts(const unsigned char *file, size_t length, png_texts *t) {
  size_t pos = 8;
  // Sizes are compared by what remains, never by adding a declared length to a position.
  while (length - pos >= 8) {
    uint32_t size = read_be32(file + pos);
    uint32_t type = read_be32(file + pos + 4);
    if (length - pos - 8 < size) break;
    const unsigned char *data = file + pos + 8;
    if (type == png_text_type) {
      t->text_count += 1;
      if (!t->marked && text_keyword(data, size, "Software"))
        t->marked = size - 9 == 10 && memcmp(data + 9, "fathomlens", 10) == 0;
      else if (!t->title && text_keyword(data, size, "Title"))
        t->title = text_copy(data, size, "Title");
      else if (!t->params && text_keyword(data, size, "fractall-params"))
        t->params = text_copy(data, size, "fractall-params");
    }
    // The chunk's CRC must fit too, or there is no room for a further chunk.
    if (length - pos - 8 - size < 4) break;
    pos += 12 + (size_t)size;
  }
}

// Our own Title: "RE + IM i @ RADIUS".
static bool title_view(char *title, view *v) {
  char *sx, *sy, *sz;
  if (!parse_match_three(title, "%s + %s i @ %s", &sx, &sy, &sz))
    return parse_refuse("PNG: the Title is not \"RE + IM i @ RADIUS\"");
  static const parse_names names = {"PNG Title's centre", "PNG Title's imaginary part",
                                    "PNG Title's radius"};
  return parse_view(v, sx, sy, sz, &names);
}

bool parse_png(const char *buffer, size_t length, view *v) {
  const unsigned char *file = (const unsigned char *)buffer;
  if (length < 8 || memcmp(file, png_signature, 8) != 0) return false;
  png_texts t = {};
  png_find_texts(file, length, &t);
  bool ok;
  if (t.marked && t.title)
    ok = title_view(t.title, v);
  else if (t.params)
    ok = json_view_parse(t.params, v);
  else if (t.text_count == 0)
    ok = parse_refuse("PNG: no text chunks, so no view is recorded");
  else
    ok = parse_refuse("PNG: no text chunk records a view (Title of fathomlens, fractall-params)");
  free(t.title);
  free(t.params);
  return ok;
}
