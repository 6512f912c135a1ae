// The PNG writer: the file decodes to the picture (top row first), carries the view in
// its text chunks and loads back through the parameter-file loader to exactly that view;
// a failed write reports false.
#include "output/png_write.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "output/picture.h"
#include "parse/parse.h"
#include "support/capture.h"
#include "support/mp.h"
#include "view/view.h"

namespace {

// A deep view, whose centre needs many more digits than a double holds, at the
// precision the program gives such a centre.
struct deep_view {
  mpfr_t re, im, r;
  deep_view() {
    mpfr_init2(r, 53);
    mpfr_set_str(r, "3.7e-40", 10, MPFR_RNDN);
    mpfr_inits2(center_precision(r), re, im, (mpfr_ptr) nullptr);
    mpfr_set_str(re, "-1.7490930474837946378292830164722107439101284", 10, MPFR_RNDN);
    mpfr_set_str(im, "-2.4357432819830417732909147106513400231e-5", 10, MPFR_RNDN);
  }
  ~deep_view() { mpfr_clears(re, im, r, (mpfr_ptr) nullptr); }
};

// Pixels that tell every row, column and channel apart; rows bottom first, as GL reads.
std::vector<unsigned char> test_rows(int width, int height) {
  std::vector<unsigned char> rows(3 * (size_t)width * height);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = (unsigned char)(i * 7 + 3);
  return rows;
}

// The bytes png_write puts in a file, and whether it succeeded.
std::string encode(const picture &p, bool *ok) {
  FILE *f = tmpfile();
  if (!f) return "";
  *ok = png_write(f, (void *)&p);
  fflush(f);
  std::string bytes = capture_read_all(f);
  fclose(f);
  return bytes;
}

}  // namespace

TEST(png_write, decodes_to_the_picture_top_row_first) {
  const int width = 5, height = 3;  // rows of 15 bytes: no alignment to lean on
  std::vector<unsigned char> rows = test_rows(width, height);
  deep_view v;
  bool ok = false;
  std::string bytes =
      encode({rows.data(), width, height, mp_view(v.re, v.im, v.r).get(), nullptr}, &ok);
  ASSERT_TRUE(ok);
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
  EXPECT_EQ(image.width, (unsigned)width);
  EXPECT_EQ(image.height, (unsigned)height);
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLOR, (unsigned)PNG_FORMAT_FLAG_COLOR);
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> decoded(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr));
  size_t row = 3 * (size_t)width;
  for (int y = 0; y < height; ++y)
    EXPECT_EQ(0, memcmp(decoded.data() + y * row, rows.data() + (height - 1 - y) * row, row))
        << "file row " << y;
}

TEST(png_write, text_chunks_hold_the_view_that_loads_back) {
  std::vector<unsigned char> rows = test_rows(2, 2);
  deep_view v;
  bool ok = false;
  std::string bytes = encode({rows.data(), 2, 2, mp_view(v.re, v.im, v.r).get(), nullptr}, &ok);
  ASSERT_TRUE(ok);
  // The chunks as they stand in the file: keyword, zero byte, text.
  char *title = nullptr;
  mpfr_asprintf(&title, "%Re + %Re i @ %Re", v.re, v.im, v.r);
  std::string software = std::string("tEXtSoftware") + '\0' + "fathomlens";
  std::string title_chunk = std::string("tEXtTitle") + '\0' + title;
  size_t at = bytes.find(software);
  ASSERT_NE(at, std::string::npos);
  // The data length before the type: exactly the keyword, the zero and "fathomlens".
  EXPECT_EQ(bytes.substr(at - 4, 4), std::string("\0\0\0\x13", 4));
  at = bytes.find(title_chunk);
  ASSERT_NE(at, std::string::npos);
  size_t length = ((size_t)(unsigned char)bytes[at - 2] << 8) | (unsigned char)bytes[at - 1];
  EXPECT_EQ(length, 6 + strlen(title));
  mpfr_free_str(title);

  // So the file is a parameter file: the loader reads back exactly the view, centre
  // digits beyond double included.
  view loaded;
  view_init(&loaded);
  std::string buffer = bytes + '\0';
  ASSERT_TRUE(parse_parameters(buffer.data(), bytes.size(), nullptr, &loaded));
  EXPECT_TRUE(mpfr_equal_p(loaded.radius, v.r));
  EXPECT_EQ(mpfr_get_prec(loaded.re), mpfr_get_prec(v.re));
  EXPECT_TRUE(mpfr_equal_p(loaded.re, v.re));
  EXPECT_TRUE(mpfr_equal_p(loaded.im, v.im));
  view_clear(&loaded);
}

// A stream that refuses every write: the encoder's failure comes back as false, logged.
TEST(png_write, failed_write_reports_false) {
  std::vector<unsigned char> rows = test_rows(8, 8);
  deep_view v;
  mp_view view(v.re, v.im, v.r);
  picture p = {rows.data(), 8, 8, view.get(), nullptr};
  FILE *f = fopen("/dev/null", "rb");
  ASSERT_NE(f, nullptr);
  setvbuf(f, nullptr, _IONBF, 0);  // every write reaches the descriptor and fails there
  bool ok = true;
  std::string log = capture_log([&] { ok = png_write(f, &p); });
  fclose(f);
  EXPECT_FALSE(ok);
  EXPECT_EQ(log.compare(0, 10, "ERROR\tPNG:"), 0) << log;
}
