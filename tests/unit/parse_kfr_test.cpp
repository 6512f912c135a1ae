/*
 * Checks that parse_kfr turns the lines Re:, Im: and Zoom: into a view with the imaginary part
 * negated and a radius of 2 / zoom. Most of the work is in one table, whose rows give a text and
 * either the expected centre, radius and bits or nullptr for a refusal. The rest covers unusable
 * centre texts and the empty log.
 */
#include "parse/parse_kfr.h"

#include "parse_test_support.h"

using parse_kfr_test = parse_test;

// Zoom 4 gives radius 2 / 4 = 0.5. Precision is 53 bits at least and grows with depth: for 1e300
// the radius is 2e-300, about 2 to the power -995.6, and 16 bits more, rounded up, make 1012. Keys
// must match exactly at the start of a line, after any byte-order mark, and a repeated key
// replaces the earlier value. Blanks around a number are accepted, but other text behind it
// refuses the file.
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
          {"blanks around a number", "Re:  -0.75 \nIm: 0.1\t\nZoom: 1 \n", "-0.75", "-0.1", "2",
           53},
          {"text after a number", "Re: -0.75xyz\nIm: 0.1\nZoom: 1\n", nullptr},
          {"text after the zoom", "Re: -0.75\nIm: 0.1\nZoom: 1 (deep)\n", nullptr},
          {"hexadecimal centre", "Re: 0x1p3\nIm: 0\nZoom: 1\n", nullptr},
          {"nan centre", "Re: nan\nIm: 0\nZoom: 1\n", nullptr},
          {"centre beyond any number", "Re: 1e999999999999\nIm: 0\nZoom: 1\n", nullptr},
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

// An empty value and a word must both be refused, not read as 0, since 0 would be a valid centre.
TEST_F(parse_kfr_test, centre_texts_must_be_decimal_numbers) {
  EXPECT_FALSE(run(parse_kfr, "Re: \nIm: 0\nZoom: 1\n"));
  EXPECT_FALSE(run(parse_kfr, "Re: 0\nIm: x\nZoom: 1\n"));
}

// The run has to succeed first, or an empty log would prove nothing about a file that loads.
TEST_F(parse_kfr_test, writes_no_log) {
  ASSERT_TRUE(run(parse_kfr, "Re: -0.75\nIm: 0.1\nZoom: 1\n"));
  EXPECT_EQ(log_text(), "");
}
