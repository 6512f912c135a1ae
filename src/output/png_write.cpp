#include "output/png_write.h"

#include <csetjmp>
#include <cstdlib>
#include <png.h>

#include "base/log.h"
#include "output/picture.h"
#include "view/colouring_text.h"
#include "view/view_text.h"

// libpng reports failures by a long jump back into encode (set up by setjmp there);
// its message is logged on the way.
static void on_error(png_structp png, png_const_charp message) {
  log_message(LOG_ERROR, "PNG: %s\n", message);
  png_longjmp(png, 1);
}

static void on_warning(png_structp, png_const_charp message) {
  log_message(LOG_WARN, "PNG: %s\n", message);
}

// Everything between the setjmp and the end lives in the caller's frame, so nothing
// here changes after a jump back.
static bool encode(png_structp png, png_infop info, FILE *out, const picture *p, char *title,
                   png_bytep *rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, out);
  png_set_IHDR(png, info, (png_uint_32)p->width, (png_uint_32)p->height, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_text texts[3] = {};
  texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
  texts[0].key = (png_charp) "Software";
  texts[0].text = (png_charp) "fathomlens";
  texts[1].compression = PNG_TEXT_COMPRESSION_NONE;
  texts[1].key = (png_charp) "Title";
  texts[1].text = title;
  static char colouring_text[COLOURING_TEXT_MAX];
  int count = 2;
  if (p->colour && colouring_format(p->colour, colouring_text, sizeof colouring_text)) {
    texts[2].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[2].key = (png_charp)COLOURING_PNG_KEY;
    texts[2].text = colouring_text;
    count = 3;
  }
  png_set_text(png, info, texts, count);
  // GL delivers the bottom row first; the file starts with the top row.
  size_t row_bytes = 3 * (size_t)p->width;
  for (int y = 0; y < p->height; ++y)
    rows[y] = (png_bytep)(p->rows + (size_t)(p->height - 1 - y) * row_bytes);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

bool png_write(FILE *out, void *context) {
  const picture *p = (const picture *)context;
  char *title = nullptr;
  view_digits d = view_text_digits(p->view);
  if (mpfr_asprintf(&title, "%.*Re + %.*Re i @ %.*Re", d.re, p->view->re, d.im, p->view->im,
                    d.radius, p->view->radius) < 0) {
    log_message(LOG_ERROR, "PNG: no memory for the title\n");
    return false;
  }
  png_bytep *rows = (png_bytep *)malloc(sizeof(png_bytep) * (size_t)p->height);
  png_structp png =
      rows ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning)
           : nullptr;
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = info && encode(png, info, out, p, title, rows);
  if (!info) log_message(LOG_ERROR, "PNG: no memory for the encoder\n");
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  free(rows);
  mpfr_free_str(title);
  return ok;
}
