/*
 * Checks that the view can be read from the comment line of a P6 picture, and that the picture
 * writer and this parser agree. A table fixes how strictly the first two lines are read. The round
 * trip writes a picture to a temporary file, parses the bytes and demands identical numbers, then
 * repeats the parse through the dispatcher. A last test makes the output stream fail and expects
 * the writer to return false.
 */
#include "parse/parse_ppm.h"

#include "output/picture.h"
#include "output/ppm_write.h"
#include "parse_test_support.h"
#include "support/mp.h"

using parse_ppm_test = parse_test;

TEST_F(parse_ppm_test, comment_line_gives_view) {
  // The explicit length keeps the zero bytes, which would otherwise end the string: 1 x 2 pixels
  // of 3 bytes are 6.
  const std::string pixels("\xff\x00\x10\x00\x00\x00", 6);
  // The picture size and pixels may be absent, since the view comes from the second line alone.
  // That line needs at least 21 characters: "#fathomlens1 + 1 i@12" just reaches this, and one
  // digit fewer is refused although its numbers are complete. The radius 1e-100 needs 16 + 332.2
  // bits, hence 349.
  check_cases(
      parse_ppm,
      {
          {"as written", "P6\n# fathomlens -7.5e-01 + 0.0e+00 i @ 1.5e+00\n1 2\n255\n" + pixels,
           "-0.75", "0", "1.5", 53},
          {"blanks may be runs or absent", "P6\n#fathomlens\t-0.75   +0 i@  1.5\n", "-0.75", "0",
           "1.5", 53},
          {"text after the radius is ignored", "P6\n# fathomlens -0.75 + 0 i @ 1.5 more\n", "-0.75",
           "0", "1.5", 53},
          {"CR LF", "P6\r\n# fathomlens -0.75 + 0 i @ 1.5\r\n", "-0.75", "0", "1.5", 53},
          {"byte-order mark", "\xEF\xBB\xBFP6\n# fathomlens -0.75 + 0 i @ 1.5\n", "-0.75", "0",
           "1.5", 53},
          {"deep radius", "P6\n# fathomlens -0.75 + 0.1 i @ 1e-100\n", "-0.75", "0.1", "1e-100",
           349},
          {"no comment line", "P6\n1 2\n255\n" + pixels, nullptr},
          {"another program's comment", "P6\n# created by some other program\n1 1\n255\n", nullptr},
          {"single line P6", "P6", nullptr},
          {"P6 and an empty line", "P6\n", nullptr},
          {"first line not exactly P6", "P6 \n# fathomlens -0.75 + 0 i @ 1.5\n", nullptr},
          {"P3", "P3\n# fathomlens -0.75 + 0 i @ 1.5\n", nullptr},
          {"comment of 21 characters", "P6\n#fathomlens1 + 1 i@12\n", "1", "1", "12", 53},
          {"comment of 20 characters", "P6\n#fathomlens1 + 1 i@1\n", nullptr},
          {"missing radius", "P6\n# fathomlens -0.75 + 0 i @      \n", nullptr},
          {"no blank before plus", "P6\n# fathomlens -0.75+ 0 i @ 1.5\n", nullptr},
          {"zero radius", "P6\n# fathomlens -0.75 + 0 i @ 0.0e+00\n", nullptr},
          {"radius not a number", "P6\n# fathomlens -0.75 + 0 i @ wide\n", nullptr},
      });
}

// A file as the image writer writes it loads back to exactly the same numbers, at the
// precision center_precision gives for the radius, and holds the pixels top row first.
TEST_F(parse_ppm_test, round_trip_is_exact) {
  struct {
    const char *re, *im, *r;
    mpfr_prec_t bits;
  } views[] = {
      {"-0.75", "0.1", "1.5", 53},
      {"-1.7490930898799706", "-2.34e-5", "3.1e-13", 58},
      // 16 - log2(2^-984) = 1000 bits of centre.
      {"-1.76861049301467707450317565327022652023967790758866549483767725757530464093", "0.0012666",
       "2.0e-296", 1000},
  };
  // Two rows of two pixels, bottom row first as GL reads them.
  const unsigned char rows[] = {0, 1, 2, 0, 255, 0, 9, 8, 7, 6, 5, 4};
  // The last row in memory, 9 to 4, comes first in the file.
  const std::string top_row_first("\x09\x08\x07\x06\x05\x04\x00\x01\x02\x00\xff\x00", 12);
  for (auto &c : views) {
    SCOPED_TRACE(c.re);
    mpfr_t re, im, r;
    mpfr_inits2(c.bits, re, im, (mpfr_ptr) nullptr);
    mpfr_init2(r, 53);
    mpfr_set_str(r, c.r, 10, MPFR_RNDN);
    // The exact power of two replaces the text value, as 2.0e-296 would ask for just 999 bits.
    if (c.bits == 1000) mpfr_set_ui_2exp(r, 1, -984, MPFR_RNDN);
    mpfr_set_str(re, c.re, 10, MPFR_RNDN);
    mpfr_set_str(im, c.im, 10, MPFR_RNDN);
    // Perturb the last bit so that every digit the writer prints matters.
    mpfr_nextabove(re);
    mp_view view(re, im, r);
    picture shown = {rows, 2, 2, view.get(), nullptr};
    FILE *out = tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(ppm_write(out, &shown));
    // Has to happen before fclose, which deletes a tmpfile.
    std::string file = capture_read_all(out);
    fclose(out);
    // Guards the subtraction below, which would wrap around for a shorter file.
    ASSERT_GT(file.size(), top_row_first.size());
    EXPECT_EQ(file.substr(file.size() - top_row_first.size()), top_row_first);
    EXPECT_NE(file.find("\n2 2\n255\n"), std::string::npos) << file;
    // Back to the 53 bits a parser starts from; this also sets both numbers to NaN, so nothing
    // remains from the view before.
    mpfr_set_prec(v.re, 53);
    mpfr_set_prec(v.im, 53);
    ASSERT_TRUE(run(parse_ppm, file));
    EXPECT_EQ(mpfr_get_prec(v.re), c.bits);
    EXPECT_EQ(mpfr_get_prec(v.im), c.bits);
    EXPECT_EQ(mpfr_get_prec(v.radius), 53);
    EXPECT_TRUE(mpfr_equal_p(v.re, re));
    EXPECT_TRUE(mpfr_equal_p(v.im, im));
    EXPECT_TRUE(mpfr_equal_p(v.radius, r));
    // Through the dispatcher too: no earlier parser takes it.
    ASSERT_TRUE(parse_parameters(file.data(), file.size(), nullptr, &v));
    EXPECT_TRUE(mpfr_equal_p(v.re, re));
    mpfr_clears(re, im, r, (mpfr_ptr) nullptr);
  }
}

// A stream that refuses writing: the writer says so.
TEST_F(parse_ppm_test, failed_write_is_reported) {
  const unsigned char rows[3] = {1, 2, 3};
  mpfr_t one;
  mpfr_init_set_ui(one, 1, MPFR_RNDN);
  mp_view view(one, one, one);
  picture shown = {rows, 1, 1, view.get(), nullptr};
  // On Linux this device opens normally and then fails each write as if the disk were full.
  FILE *full = fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // Without a buffer the error reaches the writer at once. A picture this small would otherwise
  // fit in the buffer, and the failure could wait until the stream is flushed or closed.
  setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_FALSE(ppm_write(full, &shown));
  fclose(full);
  mpfr_clear(one);
}
