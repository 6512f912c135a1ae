/*
 * Checks the parsing of settings that give a view by its left, right and top edges plus an aspect,
 * at a precision stated in the file itself. One test sends texts, mostly built by mdz, through
 * check_cases, including edges, aspects and precisions that must be refused. The other uses edges
 * that differ only in the 44th decimal, where 53-bit arithmetic would lose the view.
 */
#include "parse/parse_mdz_corners.h"

#include "parse_test_support.h"

using parse_mdz_corners_test = parse_test;

static std::string mdz(const char *precision, const char *aspect, const char *xmin,
                       const char *xmax, const char *ymax) {
  // Values go in as raw text, so rows can pass malformed numbers. Keys appended behind the data
  // line still count, as the last-key row shows.
  return std::string("mdz fractal settings\nsettings\nprecision ") + precision + "\naspect " +
         aspect + "\nxmin " + xmin + "\nxmax " + xmax + "\nymax " + ymax + "\npalette\ndata\n";
}

TEST_F(parse_mdz_corners_test, corner_keys_give_centre_at_file_precision) {
  // In the plain row cx = (-2 + 1) / 2 = -0.5, the radius is 3 / 2 / 1.5 = 1 and cy = 1 - 1 = 0.
  // The one-bit row uses just 0, 2 and 4, which one bit holds exactly.
  check_cases(
      parse_mdz_corners,
      {
          {"plain", mdz("200", "1.5", "-2", "1", "1"), "-0.5", "0", "1", 200},
          {"low precision", mdz("8", "1", "-2", "2", "2"), "0", "0", "2", 8},
          {"precision of one bit", mdz("1", "1", "0", "4", "4"), "2", "2", "2", 1},
          {"precision at the bound", mdz("1000000", "1", "-1", "1", "1"), "0", "0", "1", 1000000},
          {"last key wins",
           mdz("64", "1", "5", "6", "7") + "precision 200\naspect 1.5\nxmin -2\n"
                                           "xmax 1\nymax 1\n",
           "-0.5", "0", "1", 200},
          {"missing ymax", "precision 200\naspect 1.5\nxmin -2\nxmax 1\n", nullptr},
          // Files the rest of the program could not use are refused like the other formats.
          {"xmax equal to xmin", mdz("200", "1.5", "-2", "-2", "1"), nullptr},
          {"xmax below xmin", mdz("200", "1.5", "1", "-2", "1"), nullptr},
          {"aspect of zero", mdz("200", "0", "-2", "1", "1"), nullptr},
          {"aspect in hexadecimal", mdz("200", "0x1.8p0", "-2", "1", "1"), nullptr},
          {"aspect after blanks", mdz("200", "  1.5", "-2", "1", "1"), "-0.5", "0", "1", 200},
          {"precision of zero", mdz("0", "1.5", "-2", "1", "1"), nullptr},
          {"negative precision", mdz("-53", "1.5", "-2", "1", "1"), nullptr},
          {"precision not a number", mdz("many", "1.5", "-2", "1", "1"), nullptr},
          {"precision above the bound", mdz("1000001", "1.5", "-2", "1", "1"), nullptr},
          {"precision beyond any integer", mdz("99999999999999999999999", "1.5", "-2", "1", "1"),
           nullptr},
      });
}

// cy = ymax - radius is rounded to the file's precision, not to 53 bits.
TEST_F(parse_mdz_corners_test, centre_keeps_file_digits) {
  ASSERT_TRUE(
      run(parse_mdz_corners, mdz("256", "1", "-1.00000000000000000000000000000000000000000002",
                                 "-1.00000000000000000000000000000000000000000000", "0.5")));
  expect_near(v.re, "-1.00000000000000000000000000000000000000000001", 1e-60, "cx");
  expect_near(v.radius, "1e-44", 1e-15, "radius");
  // At 53 bits 0.5 - 1e-44 would round back to 0.5, far outside this tolerance.
  expect_near(v.im, "0.49999999999999999999999999999999999999999999", 1e-58, "cy");
  // The radius stays at 53 bits even though the centre takes 256.
  EXPECT_EQ(mpfr_get_prec(v.radius), 53);
}
