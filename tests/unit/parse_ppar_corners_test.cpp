/*
 * Checks how a corners setting of slash-separated edges becomes a centre and a radius, and which
 * setting is picked from a text with many. The tables go from the value alone to settings spread
 * over lines and then to whole entries, where type and coordinates belong together. A named entry
 * is looked up by calling the parser directly, since the fixture's run takes no name. The
 * remaining tests compare the debug log and the digits kept in deep views.
 */
#include "parse/parse_ppar_corners.h"

#include <sstream>

#include "parse_test_support.h"

using parse_ppar_corners_test = parse_test;

// The first view of the text, no entry named.
static bool corners_first(const char *buffer, size_t length, view *v) {
  // With a null name the first suitable entry decides, and the function fits the parse_fn type
  // that run expects.
  return parse_ppar(buffer, length, nullptr, v);
}

TEST_F(parse_ppar_corners_test, corners_give_middle_and_half_height) {
  // The plain row gives (-2 + 1) / 2 = -0.5, (-1.5 + 1.5) / 2 = 0 and half the height, 3 / 2 =
  // 1.5. Swapped y edges give the same radius, and fields after the fourth have no effect. The
  // deep box has no width at all and still loads, because the radius comes from the height; a zero
  // height is refused.
  check_cases(
      corners_first,
      {
          {"plain", "corners=-2/1/-1.5/1.5\n", "-0.5", "0", "1.5", 53},
          {"ymin above ymax", "corners=-2/1/1.5/-1.5\n", "-0.5", "0", "1.5", 53},
          {"empty field does not count", "corners=-2//1/-1.5/1.5\n", "-0.5", "0", "1.5", 53},
          {"slashes at both ends", "corners=/-2/1/-1.5/1.5/\n", "-0.5", "0", "1.5", 53},
          {"six fields of a rotated box", "corners=-2/1/-1.5/1.5/-2/-1.5\n", "-0.5", "0", "1.5",
           53},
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
          {"no corners", "center-mag=-0.75/0/1\n", nullptr},
      });
}

// Settings as Fractint writes them: indented, several on a line, continued with "\",
// commented with ";".
TEST_F(parse_ppar_corners_test, settings_anywhere_on_a_line) {
  // A backslash at the end of a line joins it to the next and drops that line's leading blanks, so
  // a number split after "-1." is read as -1.5. The key must start a setting of its own:
  // "orbitcorners" and "xcorners" do not match.
  check_cases(
      corners_first,
      {
          {"indented", "  corners=-2/1/-1.5/1.5\n", "-0.5", "0", "1.5", 53},
          {"after other settings", "reset=2004 type=mandel corners=-2/1/-1.5/1.5 inside=0\n",
           "-0.5", "0", "1.5", 53},
          {"tab before", "reset\tcorners=-2/1/-1.5/1.5\n", "-0.5", "0", "1.5", 53},
          {"continued inside a number", "  corners=-2/1/-1.\\\n  5/1.5 maxiter=9\n", "-0.5", "0",
           "1.5", 53},
          {"continued after a slash", "corners=-2/1/\\\n\t-1.5/1.5\n", "-0.5", "0", "1.5", 53},
          {"continued twice", "corners=-2/\\\n 1/-1.5/\\\n 1.5\n", "-0.5", "0", "1.5", 53},
          {"continued with CR LF", "corners=-2/1/-1.\\\r\n  5/1.5\r\n", "-0.5", "0", "1.5", 53},
          {"comment after", "corners=-2/1/-1.5/1.5 ; corners=0/1/0/1\n", "-0.5", "0", "1.5", 53},
          {"commented out", "; corners=0/1/0/1\ncorners=-2/1/-1.5/1.5\n", "-0.5", "0", "1.5", 53},
          {"only in a comment", "type=mandel ; corners=-2/1/-1.5/1.5\n", nullptr},
          {"part of another setting", "orbitcorners=-2/1/-1.5/1.5\n", nullptr},
          {"not a setting of its own", "xcorners=-2/1/-1.5/1.5\n", nullptr},
      });
}

// Each entry is read on its own: the first Mandelbrot entry with coordinates decides.
TEST_F(parse_ppar_corners_test, entries_apart) {
  // An entry's type may follow its corners, so the whole entry has to be read before it is
  // accepted or passed over. An entry without a type counts as Mandelbrot, and a new header ends
  // an entry whose brace is missing. Once a text holds entries, settings outside them are not
  // used, although a text without entries is read as a whole.
  check_cases(
      corners_first,
      {
          {"default type", "A { ; no type\n  corners=-2/1/-1.5/1.5\n}\n", "-0.5", "0", "1.5", 53},
          {"after another type",
           "J { type=julia corners=0/1/0/1 }\nM { type=mandel\n"
           "  corners=-2/1/-1.5/1.5 }\n",
           "-0.5", "0", "1.5", 53},
          {"type after the corners",
           "J { corners=0/1/0/1 type=julia }\nM {\n"
           "corners=-2/1/-1.5/1.5\n}\n",
           "-0.5", "0", "1.5", 53},
          {"no coordinates in the first",
           "S { type=mandel maxiter=150 }\nM { "
           "corners=-2/1/-1.5/1.5 }\n",
           "-0.5", "0", "1.5", 53},
          {"closing brace missing", "J { type=julia corners=0/1/0/1\nM { corners=-2/1/-1.5/1.5 }\n",
           "-0.5", "0", "1.5", 53},
          {"CR LF", "M {\r\n  reset type=mandel\r\n  corners=-2/1/-1.5/1.5\r\n  }\r\n", "-0.5", "0",
           "1.5", 53},
          {"on one line", "M { type=mandel corners=-2/1/-1.5/1.5 }", "-0.5", "0", "1.5", 53},
          // A type of one entry does not reach the next, nor corners the one before.
          {"type does not leak", "M { type=mandel }\nJ { type=julia corners=-2/1/-1.5/1.5 }\n",
           nullptr},
          {"corners do not leak back", "M { type=mandel }\nN { corners=-2/1/-1.5/1.5 }\n", "-0.5",
           "0", "1.5", 53},
          {"only other types", "J { type=julia corners=-2/1/-1.5/1.5 }\n", nullptr},
          {"text outside entries", "corners=-2/1/-1.5/1.5\nJ { type=julia }\n", nullptr},
          // The chosen entry has only the other form: this parser leaves it to the next one.
          {"first entry in centre form", "C { center-mag=0/0/1 }\nM { corners=-2/1/-1.5/1.5 }\n",
           nullptr},
      });
}

// An entry named: found without regard to case, and refused rather than replaced when
// it is not a Mandelbrot view.
TEST_F(parse_ppar_corners_test, named_entry) {
  // The entries differ in height so that a wrong pick shows: the first Second has the radius 2 / 2
  // = 1, the later one would give 4 and Julia 2.
  const std::string text =
      "First { corners=-2/1/-1.5/1.5 }\n"
      "Second { type=mandel corners=0/1/0/2 }\n"
      "Julia { type=julia corners=0/1/0/4 }\n"
      "Bare { type=mandel }\n"
      "Second { corners=0/1/0/8 }\n";
  // A null re marks a name that must be refused; "Sec" shows that a prefix is not a match.
  struct {
    const char *name, *re, *im, *r;
  } cases[] = {
      {"Second", "0.5", "1", "1"},  // the first of two entries of that name
      {"second", "0.5", "1", "1"},          {"First", "-0.5", "0", "1.5"},
      {"Julia", nullptr, nullptr, nullptr}, {"Bare", nullptr, nullptr, nullptr},
      {"Third", nullptr, nullptr, nullptr}, {"Sec", nullptr, nullptr, nullptr},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Changing the precision also sets the number to NaN, so the real part left by the row before
    // cannot pass for this one's.
    mpfr_set_prec(v.re, 53);
    // c_str keeps a zero byte behind the text, as run would have added.
    bool ok = parse_ppar(text.c_str(), text.size(), c.name, &v);
    ASSERT_EQ(ok, c.re != nullptr);
    if (ok) expect_view(c.re, c.im, c.r, 53);
  }
  // Text without entries has no names.
  EXPECT_FALSE(parse_ppar("corners=-2/1/-1.5/1.5\n", 22, "corners", &v));
}

TEST_F(parse_ppar_corners_test, logs_the_entry_name) {
  ASSERT_TRUE(run(corners_first, "Dragon { ; comment\n  corners=-2/1/-1.5/1.5\n}\n"));
  // Position 0 means that these two lines open the log, with the name stripped of the blank and
  // brace after it.
  EXPECT_EQ(log_text().find("DEBUG\tparse_ppar: entry = Dragon\n"
                            "DEBUG\tparse_ppar: corners = -2/1/-1.5/1.5\n"),
            0u)
      << log_text();
}

// The centre comes from 256-bit corners, so digits beyond double survive.
TEST_F(parse_ppar_corners_test, corners_keep_digits_beyond_double) {
  // The middle of the x edges is -1 - 1e-20. At 53 bits both edges would round to -1 and the
  // centre would miss by 1e-20, more than the 1e-24 allowed below.
  ASSERT_TRUE(run(corners_first, "corners=-1.00000000000000000002/-1/1e-20/3e-20\n"));
  // The radius 1e-20 asks for 16 + 66.4 bits, rounded up to 83.
  EXPECT_EQ(mpfr_get_prec(v.re), 83);
  expect_near(v.re, "-1.00000000000000000001", 1e-24, "cx");
  expect_near(v.im, "2e-20", 1e-15, "cy");
  expect_near(v.radius, "1e-20", 1e-15, "radius");
}

static std::vector<std::string> log_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the line ends, so a final newline adds no empty element.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(parse_ppar_corners_test, logs_every_step) {
  ASSERT_TRUE(run(corners_first, "corners=-2/1/-1.5/1.5/9/9\n"));
  // Corners print with every digit of their 256 bits, the results with 53.
  std::string zeros(78, '0');
  // Printing 256 bits takes 79 digits: one before the point and 78 after it, of which the 5 in 1.5
  // uses one, hence substr(1). Both sides are 3 long, so the radius is 3 / 2 = 1.5. The two 9
  // fields show up in the first line and nowhere else.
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
  // Order and number of the messages count too.
  EXPECT_EQ(log_lines(log_text()), want);
}

TEST_F(parse_ppar_corners_test, missing_fields_log_empty_and_fail) {
  ASSERT_FALSE(run(corners_first, "corners=-2/1/-1.5\n"));
  std::string log = log_text();
  // The newline right after "symax = " proves the field empty; the fields are logged before the
  // refusal.
  EXPECT_NE(log.find("sxmin = -2 ; sxmax = 1 ; symin = -1.5 ; symax = \n"), std::string::npos);
  // No centre is logged, so the parse gave up before that step.
  EXPECT_EQ(log.find("parse_ppar: cx"), std::string::npos);
}
