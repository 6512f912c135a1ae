#include "parse/parse_ppar_corners.h"

#include <sstream>

#include "parse_test_support.h"

using parse_ppar_corners_test = parse_test;

TEST_F(parse_ppar_corners_test, corners_give_middle_and_half_height) {
  check_cases(parse_ppar, {
      {"plain", "corners=-2/1/-1.5/1.5\n", "-0.5", "0", "1.5", 53},
      {"ymin above ymax", "corners=-2/1/1.5/-1.5\n", "-0.5", "0", "1.5", 53},
      {"empty field does not count", "corners=-2//1/-1.5/1.5\n", "-0.5", "0", "1.5", 53},
      {"slashes at both ends", "corners=/-2/1/-1.5/1.5/\n", "-0.5", "0", "1.5", 53},
      {"six fields of a rotated box", "corners=-2/1/-1.5/1.5/-2/-1.5\n", "-0.5", "0", "1.5", 53},
      {"other parameters after the value", "corners=-2/1/-1.5/1.5 maxiter=100 inside=0\n",
       "-0.5", "0", "1.5", 53},
      {"inside an entry", "Mandel { ; comment\nreset type=mandel\ncorners=-2/1/-1.5/1.5\n}\n",
       "-0.5", "0", "1.5", 53},
      {"deep box", "corners=-1/-1/0/2e-20\n", "-1", "1e-20", "1e-20", 83},
      {"only the first corners line", "corners=-2/1/-1.5/1.5\ncorners=0/1/0/1\n", "-0.5", "0",
       "1.5", 53},
      {"first corners line invalid", "corners=0/1/1/1\ncorners=-2/1/-1.5/1.5\n", nullptr},
      {"three fields", "corners=-2/1/-1.5\n", nullptr},
      {"zero height", "corners=-2/1/1/1\n", nullptr},
      {"blank before the key", " corners=-2/1/-1.5/1.5\n", nullptr},
      {"parameter before the key", "type=mandel corners=-2/1/-1.5/1.5\n", nullptr},
      {"no corners", "center-mag=-0.75/0/1\n", nullptr},
  });
}

// The centre comes from 256-bit corners, so digits beyond double survive.
TEST_F(parse_ppar_corners_test, corners_keep_digits_beyond_double) {
  ASSERT_TRUE(run(parse_ppar, "corners=-1.00000000000000000002/-1/1e-20/3e-20\n"));
  EXPECT_EQ(mpfr_get_prec(cx), 83);
  expect_near(cx, "-1.00000000000000000001", 1e-24, "cx");
  expect_near(cy, "2e-20", 1e-15, "cy");
  expect_near(radius, "1e-20", 1e-15, "radius");
}

static std::vector<std::string> log_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(parse_ppar_corners_test, logs_every_step) {
  ASSERT_TRUE(run(parse_ppar, "corners=-2/1/-1.5/1.5/9/9\n"));
  // Corners print with every digit of their 256 bits, the results with 53.
  std::string zeros(78, '0');
  std::vector<std::string> want = {
      "DEBUG\tparse_ppar: corners = -2/1/-1.5/1.5/9/9",
      "DEBUG\tparse_ppar: sxmin = -2 ; sxmax = 1 ; symin = -1.5 ; symax = 1.5",
      "DEBUG\tparse_ppar: xmin = -2." + zeros + "e+00",
      "DEBUG\tparse_ppar: xmax = 1." + zeros + "e+00",
      "DEBUG\tparse_ppar: ymin = -1.5" + zeros.substr(1) + "e+00",
      "DEBUG\tparse_ppar: ymax = 1.5" + zeros.substr(1) + "e+00",
      "DEBUG\tparse_ppar: dx = 3." + zeros + "e+00",
      "DEBUG\tparse_ppar: dy = 3." + zeros + "e+00",
      "DEBUG\tparse_ppar: radius = cz = 1.5000000000000000e+00",
      "DEBUG\tparse_ppar: cy = 0.0000000000000000e+00",
      "DEBUG\tparse_ppar: cx = -5.0000000000000000e-01",
  };
  EXPECT_EQ(log_lines(log_text()), want);
}

TEST_F(parse_ppar_corners_test, missing_fields_log_empty_and_fail) {
  ASSERT_FALSE(run(parse_ppar, "corners=-2/1/-1.5\n"));
  std::string log = log_text();
  EXPECT_NE(log.find("sxmin = -2 ; sxmax = 1 ; symin = -1.5 ; symax = \n"), std::string::npos);
  EXPECT_NE(log.find("parse_ppar: radius = cz = nan\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("parse_ppar: cx"), std::string::npos);
}
