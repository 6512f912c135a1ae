/*
 * Writes the picture as binary PPM straight to the stream: magic, view comment, optional colouring
 * comment, size, then the rows.
 */
#include "output/ppm_write.h"

#include <mpfr.h>

#include "output/picture.h"
#include "view/colouring_text.h"
#include "view/view_text.h"

bool ppm_write(FILE *out, void *context) {
  const picture *p = (const picture *)context;
  size_t row_bytes = 3 * (size_t)p->width;
  // The view comment must directly follow the magic, because record_find recognises a PPM by
  // exactly these first bytes.
  if (fprintf(out, "P6\n") < 0) return false;
  view_digits d = view_text_digits(p->view);
  if (mpfr_fprintf(out, "# fathomlens %.*Re + %.*Re i @ %.*Re\n", d.re, p->view->re, d.im,
                   p->view->im, d.radius, p->view->radius) < 0)
    return false;
  char text[COLOURING_TEXT_MAX];
  // Without a colouring, or when it cannot be formatted, the line is left out and the save goes
  // on.
  if (p->colour && colouring_format(p->colour, text, sizeof text) &&
      fprintf(out, COLOURING_PPM_PREFIX "%s\n", text) < 0)
    return false;
  if (fprintf(out, "%d %d\n255\n", p->width, p->height) < 0) return false;
  // GL delivers the bottom row first; the file starts with the top row.
  for (int y = p->height - 1; y >= 0; --y)
    if (fwrite(p->rows + (size_t)y * row_bytes, row_bytes, 1, out) != 1) return false;
  return true;
}
