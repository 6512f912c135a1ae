/*
 * Turns the N, NF, DEX, DEY and T channels of an OpenEXR file back into four-float texels, and
 * fetches the view's text beside them. exr_read sizes one plane of 4-byte values per channel from
 * the data window, chunks_read decodes the file into those planes, and texels_fill joins them
 * pixel by pixel through exr_pixel_texel. The planes are only a stage in between and are freed on
 * success and failure alike; after a failure the caller's exr_raw is empty again.
 */
#include "output/exr_read.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <openexr.h>

#include "base/log.h"
#include "output/exr_channels.h"

// Indices of the planes. raw_names must keep this order, since raw_channel returns a name's
// position there.
enum { RAW_N, RAW_NF, RAW_DEX, RAW_DEY, RAW_T, RAW_CHANNELS };
static const char *const raw_names[RAW_CHANNELS] = {"N", "NF", "DEX", "DEY", "T"};

static void on_error(exr_const_context_t, exr_result_t code, const char *message) {
  log_message(LOG_ERROR, "EXR: %s (%s)\n", message, exr_get_error_code_as_string(code));
}

// Names must match exactly: "NF" gives 1, while "R" gives -1 and is passed over.
static int raw_channel(const char *name) {
  for (int c = 0; c < RAW_CHANNELS; ++c)
    if (strcmp(name, raw_names[c]) == 0) return c;
  return -1;
}

// Decodes every chunk's raw channels into planes (top row first), as unsigned int for N
// and float for the others; the other channels are skipped.
static bool chunks_read(exr_context_t ctx, int width, int height, uint32_t *const planes[]) {
  int lines = 0;
  if (exr_get_scanlines_per_chunk(ctx, 0, &lines) != EXR_ERR_SUCCESS || lines < 1) return false;
  // One pipeline serves all chunks: initialised at the first, then only updated for each later
  // one.
  exr_decode_pipeline_t decoder = {};
  bool ok = true, started = false;
  int found = 0;
  for (int y = 0; ok && y < height; y += lines) {
    exr_chunk_info_t chunk;
    ok = exr_read_scanline_chunk_info(ctx, 0, y, &chunk) == EXR_ERR_SUCCESS;
    if (ok)
      ok = (started ? exr_decoding_update(ctx, 0, &chunk, &decoder)
                    : exr_decoding_initialize(ctx, 0, &chunk, &decoder)) == EXR_ERR_SUCCESS;
    found = 0;
    for (int i = 0; ok && i < decoder.channel_count; ++i) {
      exr_coding_channel_info_t *ch = &decoder.channels[i];
      int c = raw_channel(ch->channel_name);
      if (c < 0) {
        ch->decode_to_ptr = nullptr;
        continue;
      }
      found += 1;
      // A chunk lands at its own rows of the plane: with a width of 100, one starting at row 16
      // begins 1600 values in. The strides count bytes, the pointer offset counts values.
      ch->decode_to_ptr = (uint8_t *)(planes[c] + (size_t)(chunk.start_y) * width);
      ch->user_pixel_stride = 4;
      ch->user_line_stride = 4 * width;
      ch->user_bytes_per_element = 4;
      ch->user_data_type = c == RAW_N ? EXR_PIXEL_UINT : EXR_PIXEL_FLOAT;
    }
    if (ok && found != RAW_CHANNELS) {
      log_message(LOG_ERROR, "EXR: the file lacks a channel of N, NF, DEX, DEY, T\n");
      ok = false;
    }
    // The routines are picked to suit the types and strides just set, so this must follow the loop
    // above; those stay the same from chunk to chunk, so once is enough.
    if (ok && !started) ok = exr_decoding_choose_default_routines(ctx, 0, &decoder) == 0;
    started = started || ok;
    if (ok) ok = exr_decoding_run(ctx, 0, &decoder) == EXR_ERR_SUCCESS;
  }
  if (started) exr_decoding_destroy(ctx, &decoder);
  return ok;
}

// Copies the text because the library's own belongs to ctx, which exr_finish releases. A file
// without the attribute gives null, and exr_read still succeeds.
static char *view_text(exr_context_t ctx) {
  const char *text = nullptr;
  int32_t length = 0;
  if (exr_attr_get_string(ctx, 0, EXR_VIEW_ATTRIBUTE, &length, &text) != EXR_ERR_SUCCESS)
    return nullptr;
  char *copy = (char *)malloc((size_t)length + 1);
  if (copy) {
    memcpy(copy, text, (size_t)length);
    copy[length] = 0;
  }
  return copy;
}

// The texels, bottom row first, from the planes.
static bool texels_fill(exr_raw *out, uint32_t *const planes[]) {
  size_t count = (size_t)out->width * out->height;
  out->texels = (float *)malloc(count * 4 * sizeof(float));
  if (!out->texels) return false;
  for (int y = 0; y < out->height; ++y)
    for (int x = 0; x < out->width; ++x) {
      size_t s = (size_t)y * out->width + x;
      // The row order turns over: at height 3, plane row 0 goes to texel row 2.
      size_t d = (size_t)(out->height - 1 - y) * out->width + x;
      exr_pixel p;
      p.n = planes[RAW_N][s];
      // These planes hold the bits of floats in uint32_t storage; an assignment would convert the
      // number instead of keeping its bits.
      memcpy(&p.nf, planes[RAW_NF] + s, 4);
      memcpy(&p.dex, planes[RAW_DEX] + s, 4);
      memcpy(&p.dey, planes[RAW_DEY] + s, 4);
      memcpy(&p.t, planes[RAW_T] + s, 4);
      exr_pixel_texel(&p, out->texels + 4 * d);
    }
  return true;
}

bool exr_read(const char *path, exr_raw *out) {
  *out = exr_raw();
  exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
  init.error_handler_fn = on_error;
  exr_context_t ctx = nullptr;
  bool ok = exr_start_read(&ctx, path, &init) == EXR_ERR_SUCCESS;
  exr_attr_box2i_t box = {};
  if (ok) ok = exr_get_data_window(ctx, 0, &box) == EXR_ERR_SUCCESS;
  // Both corners of the window belong to it, hence the + 1: 0 to 99 is 100 pixels.
  int width = box.max.x - box.min.x + 1, height = box.max.y - box.min.y + 1;
  ok = ok && width > 0 && height > 0 && (size_t)width * height < ((size_t)1 << 31);
  uint32_t *planes[RAW_CHANNELS] = {};
  for (int c = 0; ok && c < RAW_CHANNELS; ++c) {
    planes[c] = (uint32_t *)malloc((size_t)width * height * 4);
    ok = planes[c] != nullptr;
  }
  if (ok) ok = chunks_read(ctx, width, height, planes);
  if (ok) {
    out->width = width;
    out->height = height;
    out->view = view_text(ctx);
    ok = texels_fill(out, planes);
  }
  // Planes never allocated are still null, which free accepts.
  for (uint32_t *plane : planes) free(plane);
  if (ctx) exr_finish(&ctx);
  if (!ok) {
    log_message(LOG_ERROR, "couldn't read the raw results of %s\n", path);
    exr_raw_free(out);
  }
  return ok;
}

void exr_raw_free(exr_raw *r) {
  free(r->texels);
  free(r->view);
  *r = exr_raw();
}
