// OpenEXR output: the file holds the channels of the common deep-zoom convention with
// their types (N unsigned int, the rest float), top row first, the picture's colours
// and the view attribute; the raw results read back to the texels written, and the file
// loads back as a parameter file to exactly its view. A damaged header loads as no view.
#include <gtest/gtest.h>
#include <openexr.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/log.h"
#include "output/exr_channels.h"
#include "output/exr_read.h"
#include "output/exr_write.h"
#include "output/picture.h"
#include "output/safe_file.h"
#include "parse/parse.h"
#include "parse/parse_exr.h"
#include "support/mp.h"
#include "support/run.h"
#include "view/view.h"

namespace {

// The library's and the loader's messages go to standard error.
struct log_to_stderr : testing::Environment {
  void SetUp() override { log_target = stderr; }
};
const testing::Environment *const logging = testing::AddGlobalTestEnvironment(new log_to_stderr);

struct deep_view {
  mpfr_t re, im, r;
  deep_view() {
    mpfr_init2(r, 53);
    mpfr_set_str(r, "3.7e-60", 10, MPFR_RNDN);
    mpfr_inits2(center_precision(r), re, im, (mpfr_ptr) nullptr);
    mpfr_set_str(re, "-1.74909304748379463782928301647221074391012845729104736", 10, MPFR_RNDN);
    mpfr_set_str(im, "-2.43574328198304177329091471065134002317e-5", 10, MPFR_RNDN);
  }
  ~deep_view() { mpfr_clears(re, im, r, (mpfr_ptr) nullptr); }
};

// A 3x2 picture, bottom row first as GL gives it: escaped pixels with small and large
// counts, negative and positive angles, an unescaped pixel, a glitched one, an infinite
// distance (a derivative that underflowed), which must colour alike once read back.
const int W = 3, H = 2;
const float texels[W * H][4] = {
    {1.25f, 0.5f, -3.0f, 0},  {0.0f, 0.0f, 0.0f, 0},        {203964.6875f, 7.0f, 3.1f, 0},
    {17.75f, 2.5f, 0.75f, 0}, {1048577.5f, 0.0f, -0.1f, 3}, {2.5f, INFINITY, 1.5f, 0},
};

std::vector<unsigned char> test_rows() {
  std::vector<unsigned char> rows(3 * W * H);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = (unsigned char)(i * 37 + 5);
  return rows;
}

std::string write_exr(const std::string &dir, const view *v,
                      const std::vector<unsigned char> &rows) {
  picture p = {rows.data(), W, H, v, &texels[0][0]};
  char *used = safe_file_write((dir + "/t.exr").c_str(), exr_write, &p);
  std::string name = used ? used : "";
  free(used);
  return name;
}

// Every channel of the file as 4-byte values, top row first, with its pixel type.
struct channel_data {
  exr_pixel_type_t type;
  std::vector<uint32_t> values;
};

std::map<std::string, channel_data> read_channels(const std::string &path, std::string *view) {
  std::map<std::string, channel_data> out;
  exr_context_t ctx = nullptr;
  exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
  if (exr_start_read(&ctx, path.c_str(), &init) != EXR_ERR_SUCCESS) return out;
  const exr_attr_chlist_t *list = nullptr;
  exr_get_channels(ctx, 0, &list);
  for (int i = 0; list && i < list->num_channels; ++i)
    out[list->entries[i].name.str] = {list->entries[i].pixel_type, std::vector<uint32_t>(W * H)};
  const char *text = nullptr;
  int32_t length = 0;
  if (exr_attr_get_string(ctx, 0, EXR_VIEW_ATTRIBUTE, &length, &text) == EXR_ERR_SUCCESS)
    *view = std::string(text, length);
  exr_chunk_info_t chunk;
  exr_decode_pipeline_t d = {};
  EXPECT_EQ(exr_read_scanline_chunk_info(ctx, 0, 0, &chunk), EXR_ERR_SUCCESS);
  EXPECT_EQ(chunk.height, H);  // a ZIP chunk of 16 lines holds both
  EXPECT_EQ(exr_decoding_initialize(ctx, 0, &chunk, &d), EXR_ERR_SUCCESS);
  for (int i = 0; i < d.channel_count; ++i) {
    exr_coding_channel_info_t *c = &d.channels[i];
    c->decode_to_ptr = (uint8_t *)out[c->channel_name].values.data();
    c->user_pixel_stride = 4;
    c->user_line_stride = 4 * W;
    c->user_bytes_per_element = 4;
    c->user_data_type = c->data_type;
  }
  EXPECT_EQ(exr_decoding_choose_default_routines(ctx, 0, &d), EXR_ERR_SUCCESS);
  EXPECT_EQ(exr_decoding_run(ctx, 0, &d), EXR_ERR_SUCCESS);
  exr_decoding_destroy(ctx, &d);
  exr_finish(&ctx);
  return out;
}

float as_float(uint32_t bits) {
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

}  // namespace

TEST(exr, channels_types_rows_and_view_attribute) {
  std::string dir = scratch_dir("exr_channels");
  deep_view v;
  mp_view view(v.re, v.im, v.r);
  std::vector<unsigned char> rows = test_rows();
  std::string path = write_exr(dir, view.get(), rows);
  ASSERT_FALSE(path.empty());
  std::string attribute;
  auto ch = read_channels(path, &attribute);
  const char *names[] = {"B", "DEX", "DEY", "G", "N", "NF", "R", "T"};
  ASSERT_EQ(ch.size(), 8u);
  for (const char *n : names) {
    SCOPED_TRACE(n);
    ASSERT_EQ(ch.count(n), 1u);
    EXPECT_EQ(ch[n].type, strcmp(n, "N") == 0 ? EXR_PIXEL_UINT : EXR_PIXEL_FLOAT);
  }
  char *expected = nullptr;
  mpfr_asprintf(&expected, "%Re + %Re i @ %Re", v.re, v.im, v.r);
  EXPECT_EQ(attribute, expected);
  mpfr_free_str(expected);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
      int file = y * W + x, gl = (H - 1 - y) * W + x;  // the file's top row is GL's last
      const float *t = texels[gl];
      bool escaped = t[0] > 0;
      EXPECT_EQ(ch["N"].values[file], escaped ? (uint32_t)std::floor(t[0]) : 0xFFFFFFFFu);
      EXPECT_EQ(as_float(ch["NF"].values[file]), escaped ? t[0] - std::floor(t[0]) : 0.0f);
      EXPECT_EQ(as_float(ch["DEX"].values[file]), t[1]);
      EXPECT_EQ(as_float(ch["DEY"].values[file]), 0.0f);
      float turn = as_float(ch["T"].values[file]);
      EXPECT_GE(turn, 0.0f);
      EXPECT_LT(turn, 1.0f);
      if (escaped) {
        EXPECT_NEAR(std::remainder(turn * 6.283185307 - t[2], 6.283185307), 0, 1e-5);
      }
      EXPECT_EQ(as_float(ch["R"].values[file]), rows[3 * gl] / 255.0f);
      EXPECT_EQ(as_float(ch["G"].values[file]), rows[3 * gl + 1] / 255.0f);
      EXPECT_EQ(as_float(ch["B"].values[file]), rows[3 * gl + 2] / 255.0f);
    }
}

TEST(exr, raw_results_and_view_load_back) {
  std::string dir = scratch_dir("exr_back");
  deep_view v;
  mp_view view(v.re, v.im, v.r);
  std::string path = write_exr(dir, view.get(), test_rows());
  ASSERT_FALSE(path.empty());
  exr_raw raw;
  ASSERT_TRUE(exr_read(path.c_str(), &raw));
  ASSERT_EQ(raw.width, W);
  ASSERT_EQ(raw.height, H);
  for (int i = 0; i < W * H; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(raw.texels[4 * i], texels[i][0]);  // the count comes back exactly
    EXPECT_EQ(raw.texels[4 * i + 1], texels[i][1]);
    if (texels[i][0] > 0) {
      EXPECT_NEAR(raw.texels[4 * i + 2], texels[i][2], 1e-5);
    }
    EXPECT_EQ(raw.texels[4 * i + 3], 0.0f);  // glitch counts are not stored
  }
  exr_raw_free(&raw);
  struct view loaded;
  view_init(&loaded);
  ASSERT_TRUE(load_parameter_file(path.c_str(), nullptr, &loaded));
  EXPECT_TRUE(mpfr_equal_p(loaded.re, v.re));
  EXPECT_TRUE(mpfr_equal_p(loaded.im, v.im));
  EXPECT_TRUE(mpfr_equal_p(loaded.radius, v.r));
  view_clear(&loaded);
}

TEST(exr, damaged_or_foreign_headers_give_no_view) {
  std::string dir = scratch_dir("exr_damaged");
  deep_view v;
  mp_view view(v.re, v.im, v.r);
  std::string path = write_exr(dir, view.get(), test_rows());
  std::string bytes = read_file(path);
  size_t at = bytes.find(EXR_VIEW_ATTRIBUTE);
  ASSERT_NE(at, std::string::npos);
  struct view out;
  view_init(&out);
  EXPECT_TRUE(parse_exr(bytes.data(), bytes.size(), &out));
  // Cut anywhere up to the end of the view's value, the header gives nothing.
  for (size_t cut = 0; cut < at + 80; cut += 7) {
    SCOPED_TRACE(cut);
    std::string part = bytes.substr(0, cut);
    EXPECT_FALSE(parse_exr(part.data(), part.size(), &out));
  }
  std::string renamed = bytes;
  renamed[at] = 'F';  // another program's attribute
  EXPECT_FALSE(parse_exr(renamed.data(), renamed.size(), &out));
  std::string huge = bytes;  // a declared size past the end
  size_t size_at = at + strlen(EXR_VIEW_ATTRIBUTE) + 1 + strlen("string") + 1;
  huge[size_at + 3] = 0x7f;
  EXPECT_FALSE(parse_exr(huge.data(), huge.size(), &out));
  view_clear(&out);
}

TEST(exr, a_file_without_the_raw_channels_is_refused) {
  std::string dir = scratch_dir("exr_foreign");
  write_file(dir + "/x.exr", "v/1\x02not an image at all");
  exr_raw raw;
  EXPECT_FALSE(exr_read((dir + "/x.exr").c_str(), &raw));
  EXPECT_EQ(raw.texels, nullptr);
}
