/*
 * Feeds small texts of cx, cy, size and aspect lines to the parser and checks the view that comes
 * out, or that a text with a missing or unusable key is refused. The fixture's check_cases
 * compares centre, radius and precision exactly, so a row states the whole expected result.
 */
#include "parse/parse_mdz_center.h"

#include "parse_test_support.h"

using parse_mdz_center_test = parse_test;

TEST_F(parse_mdz_center_test, keys_give_radius_from_size_and_aspect) {
  // The radius is half of size / aspect without its sign: 3 / 1.5 / 2 = 1, and 3 / 0.75 / 2 = 2.
  // The centre gets 16 - log2(radius) bits, rounded up and at least 53: for 1e-20 that is 82.4,
  // hence 83.
  check_cases(
      parse_mdz_center,
      {
          {"plain", "cx 0\ncy 0\nsize 3\naspect 1.5\n", "0", "0", "1", 53},
          {"negative size made positive", "cx 0\ncy 0\nsize -3\naspect 1.5\n", "0", "0", "1", 53},
          {"negative aspect made positive", "cx 1\ncy 2\nsize 3\naspect -1.5\n", "1", "2", "1", 53},
          {"deep", "mdz fractal settings\ncx -1.75\ncy 0.25\nsize 2e-20\naspect 1\n", "-1.75",
           "0.25", "1e-20", 83},
          {"last key wins", "cx 9\ncy 9\nsize 9\naspect 9\ncx 0\ncy 0\nsize 3\naspect 1.5\n", "0",
           "0", "1", 53},
          {"aspect with trailing text", "cx 0\ncy 0\nsize 3\naspect 1.5 (wide)\n", nullptr},
          {"missing aspect", "cx 0\ncy 0\nsize 3\n", nullptr},
          {"aspect of zero", "cx 0\ncy 0\nsize 3\naspect 0\n", nullptr},
          {"aspect that is not a number", "cx 0\ncy 0\nsize 3\naspect wide\n", nullptr},
          // The aspect is plain decimal: blanks and a sign before it, a bare fraction, but no
          // hexadecimal (that reads as 0, an infinite radius).
          {"aspect after blanks", "cx 0\ncy 0\nsize 3\naspect \t +1.5\n", "0", "0", "1", 53},
          {"aspect as a bare fraction", "cx 0\ncy 0\nsize 3\naspect .75\n", "0", "0", "2", 53},
          {"aspect in hexadecimal", "cx 0\ncy 0\nsize 3\naspect 0x1.8p0\n", nullptr},
          {"negative hexadecimal aspect", "cx 0\ncy 0\nsize 3\naspect -0X3\n", nullptr},
          {"size of zero", "cx 0\ncy 0\nsize 0\naspect 1\n", nullptr},
          {"commented keys", "#cx 0\ncy 0\nsize 3\naspect 1.5\n", nullptr},
      });
}
