#include "parse/parse_exr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "parse/parse.h"

static const unsigned char exr_magic[4] = {0x76, 0x2f, 0x31, 0x01};

// The zero-terminated text at file + *pos of at most 255 characters; null when it does
// not end within the file.
static const char *header_text(const char *file, size_t length, size_t *pos) {
  size_t room = length - *pos < 256 ? length - *pos : 256;
  const char *text = file + *pos;
  const char *end = (const char *)memchr(text, 0, room);
  if (!end) return nullptr;
  *pos += (size_t)(end - text) + 1;
  return text;
}

// The value of the string attribute named, copied and zero-terminated (malloc'd); null
// when the first header has none.
static char *string_attribute(const char *file, size_t length, const char *name) {
  size_t pos = 8;
  while (pos < length) {
    const char *key = header_text(file, length, &pos);
    if (!key || !*key) return nullptr;  // the header ends with an empty name
    const char *type = header_text(file, length, &pos);
    if (!type || length - pos < 4) return nullptr;
    const unsigned char *s = (const unsigned char *)file + pos;
    uint32_t size = s[0] | (uint32_t)s[1] << 8 | (uint32_t)s[2] << 16 | (uint32_t)s[3] << 24;
    pos += 4;
    if (length - pos < size) return nullptr;
    if (strcmp(key, name) == 0 && strcmp(type, "string") == 0) {
      char *value = (char *)malloc((size_t)size + 1);
      if (!value) return nullptr;
      memcpy(value, file + pos, size);
      value[size] = 0;
      return value;
    }
    pos += size;
  }
  return nullptr;
}

bool parse_exr(const char *buffer, size_t length, view *v) {
  if (length < 8 || memcmp(buffer, exr_magic, 4) != 0) return false;
  char *text = string_attribute(buffer, length, "fathomlens");
  if (!text) return false;
  char *sx, *sy, *sz;
  static const parse_names names = {"EXR view's centre", "EXR view's imaginary part",
                                    "EXR view's radius"};
  bool ok = parse_match_three(text, "%s + %s i @ %s", &sx, &sy, &sz)
                ? parse_view(v, sx, sy, sz, &names)
                : parse_refuse("EXR: the view is not \"RE + IM i @ RADIUS\"");
  free(text);
  return ok;
}
