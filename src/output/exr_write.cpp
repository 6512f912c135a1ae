/*
 * Encodes a picture and its raw texels as an OpenEXR file on an already open stream. exr_write
 * formats the view, has planes_fill split the pixels into one plane per channel, then lets
 * header_write declare the channels and chunks_write feed the planes to the encoder. The library's
 * output passes through write_at into the stream. The header has to be complete before the first
 * chunk, and the planes must live until the last chunk is encoded, because the encoder reads
 * straight from them.
 */
#include "output/exr_write.h"

#include <cstdlib>
#include <cstring>
#include <openexr.h>

#include "base/fl_assert.h"
#include "base/log.h"
#include "output/exr_channels.h"
#include "output/picture.h"
#include "view/view_text.h"

// The channels in the file's (alphabetical) order.
enum { CH_B, CH_DEX, CH_DEY, CH_G, CH_N, CH_NF, CH_R, CH_T, CHANNELS };
// Indexed by the CH_ values, so both lists must change together, as must the initialiser of f in
// planes_fill.
static const char *const channel_names[CHANNELS] = {"B", "DEX", "DEY", "G", "N", "NF", "R", "T"};

static void on_error(exr_const_context_t, exr_result_t code, const char *message) {
  log_message(LOG_ERROR, "EXR: %s (%s)\n", message, exr_get_error_code_as_string(code));
}

// The library writes at offsets; the stream is a fresh regular file, so seeking works.
static int64_t write_at(exr_const_context_t, void *userdata, const void *buffer, uint64_t size,
                        uint64_t offset, exr_stream_error_func_ptr_t) {
  // Seeks only when the stream is not already at the offset, so consecutive writes go straight on.
  // Each block is written whole or reported as -1.
  FILE *out = (FILE *)userdata;
  if ((uint64_t)ftello(out) != offset && fseeko(out, (off_t)offset, SEEK_SET) != 0) return -1;
  if (size > 0 && fwrite(buffer, size, 1, out) != 1) return -1;
  return (int64_t)size;
}

// Every channel as its own plane of 4-byte values, top row first.
static bool planes_fill(const picture *p, uint32_t *planes[CHANNELS]) {
  size_t count = (size_t)p->width * p->height;
  for (int c = 0; c < CHANNELS; ++c) {
    planes[c] = (uint32_t *)malloc(count * 4);
    // Planes allocated so far stay in the array; exr_write frees them all, the missing ones being
    // null.
    if (!planes[c]) return false;
  }
  for (int y = 0; y < p->height; ++y) {
    size_t source_row = (size_t)(p->height - 1 - y) * p->width;  // GL's rows: bottom first
    for (int x = 0; x < p->width; ++x) {
      size_t s = source_row + x, d = (size_t)y * p->width + x;
      exr_pixel e = exr_pixel_of(p->raw + 4 * s);
      const unsigned char *rgb = p->rows + 3 * s;
      // In the order of the CH_ values, so blue comes first. Colour bytes become 0 to 1: 51 gives
      // 0.2. The 0 holds the place of N.
      float f[CHANNELS] = {rgb[2] / 255.0f, e.dex, e.dey, rgb[1] / 255.0f, 0, e.nf,
                           rgb[0] / 255.0f, e.t};
      for (int c = 0; c < CHANNELS; ++c) memcpy(planes[c] + d, f + c, 4);
      // N is stored as an integer, not through f: a float cannot hold EXR_UNESCAPED, 4294967295,
      // and would round it to 4294967296.
      planes[CH_N][d] = e.n;
    }
  }
  return true;
}

static bool header_write(exr_context_t ctx, const picture *p, const char *view) {
  int part = 0;
  if (exr_add_part(ctx, "fractal", EXR_STORAGE_SCANLINE, &part) != EXR_ERR_SUCCESS) return false;
  if (exr_initialize_required_attr_simple(ctx, part, p->width, p->height, EXR_COMPRESSION_ZIP) !=
      EXR_ERR_SUCCESS)
    return false;
  for (int c = 0; c < CHANNELS; ++c) {
    exr_pixel_type_t type = c == CH_N ? EXR_PIXEL_UINT : EXR_PIXEL_FLOAT;
    if (exr_add_channel(ctx, part, channel_names[c], type, EXR_PERCEPTUALLY_LINEAR, 1, 1) !=
        EXR_ERR_SUCCESS)
      return false;
  }
  return exr_attr_set_string(ctx, part, EXR_VIEW_ATTRIBUTE, view) == EXR_ERR_SUCCESS &&
         exr_write_header(ctx) == EXR_ERR_SUCCESS;
}

// The scan-line chunks, each from the planes' rows it covers.
static bool chunks_write(exr_context_t ctx, const picture *p, uint32_t *const planes[CHANNELS]) {
  int lines = 0;
  if (exr_get_scanlines_per_chunk(ctx, 0, &lines) != EXR_ERR_SUCCESS || lines < 1) return false;
  exr_encode_pipeline_t encoder = {};
  bool ok = true, started = false;
  // A step of one chunk's lines. ZIP packs 16, so a height of 40 gives chunks at rows 0, 16 and
  // 32, the last with 8 rows.
  for (int y = 0; ok && y < p->height; y += lines) {
    exr_chunk_info_t chunk;
    ok = exr_write_scanline_chunk_info(ctx, 0, y, &chunk) == EXR_ERR_SUCCESS;
    if (ok)
      ok = (started ? exr_encoding_update(ctx, 0, &chunk, &encoder)
                    : exr_encoding_initialize(ctx, 0, &chunk, &encoder)) == EXR_ERR_SUCCESS;
    for (int i = 0; ok && i < encoder.channel_count; ++i) {
      exr_coding_channel_info_t *ch = &encoder.channels[i];
      // Looks the plane up by name, so this does not depend on the order in which the encoder
      // lists its channels.
      int c = 0;
      while (c < CHANNELS && strcmp(ch->channel_name, channel_names[c]) != 0) ++c;
      FL_ASSERT(c < CHANNELS);
      ch->encode_from_ptr = (const uint8_t *)(planes[c] + (size_t)chunk.start_y * p->width);
      ch->user_pixel_stride = 4;
      ch->user_line_stride = 4 * p->width;
      ch->user_bytes_per_element = 4;
      // The planes already hold the type header_write declared for the channel, so the encoder has
      // nothing to convert.
      ch->user_data_type = ch->data_type;
    }
    // Chosen once, after the first chunk's channel layout is set, since the choice depends on it.
    if (ok && !started) ok = exr_encoding_choose_default_routines(ctx, 0, &encoder) == 0;
    started = started || ok;
    if (ok) ok = exr_encoding_run(ctx, 0, &encoder) == EXR_ERR_SUCCESS;
  }
  if (started) exr_encoding_destroy(ctx, &encoder);
  return ok;
}

bool exr_write(FILE *out, void *context) {
  const picture *p = (const picture *)context;
  FL_ASSERT(p->raw);
  char *view = nullptr;
  view_digits d = view_text_digits(p->view);
  // Each number gets its own digit count from view_text_digits, as deep views need far more digits
  // for the centre than for the radius.
  if (mpfr_asprintf(&view, "%.*Re + %.*Re i @ %.*Re", d.re, p->view->re, d.im, p->view->im,
                    d.radius, p->view->radius) < 0) {
    log_message(LOG_ERROR, "EXR: no memory for the view\n");
    return false;
  }
  uint32_t *planes[CHANNELS] = {};
  bool ok = planes_fill(p, planes);
  if (!ok) log_message(LOG_ERROR, "EXR: no memory for the channels\n");
  exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
  init.error_handler_fn = on_error;
  init.user_data = out;
  init.write_fn = write_at;
  exr_context_t ctx = nullptr;
  // The name "exr" opens no file, as write_fn takes the bytes.
  if (ok) ok = exr_start_write(&ctx, "exr", EXR_WRITE_FILE_DIRECTLY, &init) == EXR_ERR_SUCCESS;
  if (ok) ok = header_write(ctx, p, view) && chunks_write(ctx, p, planes);
  // Finishing runs after a failure too, to release the context, and an error here also fails the
  // save.
  if (ctx && exr_finish(&ctx) != EXR_ERR_SUCCESS) ok = false;
  for (uint32_t *plane : planes) free(plane);
  mpfr_free_str(view);
  return ok;
}
