#include "parse/parse_kfr.h"

#include "parse_test_support.h"

using parse_kfr_test = parse_test;

TEST_F(parse_kfr_test, keys_give_centre_and_two_over_zoom) {
  check_cases(
      parse_kfr,
      {
          {"plain", "Re: -0.75\nIm: 0.1\nZoom: 1\n", "-0.75", "-0.1", "2", 53},
          {"imaginary part is negated", "Re: 0\nIm: -0.5\nZoom: 4\n", "0", "0.5", "0.5", 53},
          {"keys in any order, others between",
           "Iterations: 100\nZoom: 1\nRe: 1\nColors: 1,2\nIm: 2\n", "1", "-2", "2", 53},
          {"deep zoom", "Re: -0.75\nIm: 0.1\nZoom: 1e300\n", "-0.75", "-0.1", "2e-300", 1012},
          {"last key wins", "Re: 5\nIm: 5\nZoom: 5\nRe: -0.75\nIm: 0.1\nZoom: 1\n", "-0.75", "-0.1",
           "2", 53},
          {"CR LF line ends", "Re: -0.75\r\nIm: 0.1\r\nZoom: 1\r\n", "-0.75", "-0.1", "2", 53},
          {"byte-order mark", "\xEF\xBB\xBFRe: -0.75\nIm: 0.1\nZoom: 1\n", "-0.75", "-0.1", "2",
           53},
          {"no final newline", "Re: -0.75\nIm: 0.1\nZoom: 1", "-0.75", "-0.1", "2", 53},
          {"text after a number is ignored", "Re: -0.75xyz\nIm: 0.1 \nZoom: 1 (deep)\n", "-0.75",
           "-0.1", "2", 53},
          {"zoom of zero: infinite radius", "Re: -0.75\nIm: 0.1\nZoom: 0\n", nullptr},
          {"negative zoom", "Re: -0.75\nIm: 0.1\nZoom: -1\n", nullptr},
          {"zoom that is not a number", "Re: -0.75\nIm: 0.1\nZoom: deep\n", nullptr},
          {"empty zoom", "Re: -0.75\nIm: 0.1\nZoom: \n", nullptr},
          {"lower-case key", "re: -0.75\nIm: 0.1\nZoom: 1\n", nullptr},
          {"key without its blank", "Re:-0.75\nIm: 0.1\nZoom: 1\n", nullptr},
          {"key after a blank", " Re: -0.75\nIm: 0.1\nZoom: 1\n", nullptr},
          {"missing zoom", "Re: -0.75\nIm: 0.1\n", nullptr},
          {"empty text", "", nullptr},
      });
}

TEST_F(parse_kfr_test, centre_texts_are_not_validated) {
  ASSERT_TRUE(run(parse_kfr, "Re: \nIm: x\nZoom: 1\n"));
  EXPECT_TRUE(mpfr_nan_p(v.re));
  EXPECT_TRUE(mpfr_zero_p(v.im));
}

TEST_F(parse_kfr_test, writes_no_log) {
  ASSERT_TRUE(run(parse_kfr, "Re: -0.75\nIm: 0.1\nZoom: 1\n"));
  EXPECT_EQ(log_text(), "");
}
