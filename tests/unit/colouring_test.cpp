// Palette text files, kfr colour fields, the saved colouring record and the key steps
// of the colouring record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "parse/colouring_record.h"
#include "parse/kfr_colour.h"
#include "parse/palette_file.h"
#include "parse/parse.h"
#include "support/fixtures.h"
#include "view/colouring.h"
#include "view/colouring_text.h"

namespace {

// Writes stop i as six lowercase hex digits, so the expected strings in the tables below must be
// lowercase too; the 8-byte buffer holds them and the terminator. The index is used as given, so i
// must lie within the stops array.
std::string stop(const colouring &c, int i) {
  char s[8];
  snprintf(s, sizeof s, "%02x%02x%02x", c.stops[i][0], c.stops[i][1], c.stops[i][2]);
  return s;
}

// Returns the file's bytes, built from pointer and count so that a zero byte doesn't cut them
// short. A failed read is recorded as a non-fatal failure with its reason and gives an empty
// string, so the caller runs on. The buffer is released here with free once copied.
std::string load(const std::string &path, size_t *length) {
  const char *reason = nullptr;
  char *b = read_whole_file(path.c_str(), length, &reason);
  EXPECT_TRUE(b) << path << ": " << (reason ? reason : "");
  std::string s = b ? std::string(b, *length) : "";
  free(b);
  return s;
}

}  // namespace

// The cases mix the accepted forms: hex in either case, decimal triples split by spaces or commas,
// CRLF endings, indented lines and a last line without a newline. A '#' opens a colour when hex
// digits follow it directly, and a comment when it stands alone or before a space.
TEST(palette_text, good_files) {
  struct {
    const char *text;
    std::vector<std::string> stops;
  } cases[] = {
      {"#ff0000\n#00FF80\n", {"ff0000", "00ff80"}},
      {"255 0 0\r\n0, 128, 255\r\n", {"ff0000", "0080ff"}},
      {"# a comment\n\n  #102030  \n#\n\t1 2 3\n", {"102030", "010203"}},
      {"0 0 0", {"000000"}},
  };
  for (const auto &k : cases) {
    colouring c;
    colouring_init(&c);
    char reason[128] = "";
    ASSERT_TRUE(palette_text_parse(k.text, &c, reason, sizeof reason)) << k.text << reason;
    ASSERT_EQ(c.stop_count, (int)k.stops.size()) << k.text;
    for (size_t i = 0; i < k.stops.size(); ++i) EXPECT_EQ(stop(c, (int)i), k.stops[i]);
    EXPECT_EQ(c.shading, SHADING_BOTH) << "a palette shows once it is loaded";
    EXPECT_STREQ(c.name, "file");
  }
}

TEST(palette_text, bad_files_say_where_and_leave_the_record) {
  std::string many;
  for (int i = 0; i <= COLOURING_STOPS_MAX; ++i) many += "1 2 3\n";
  struct {
    std::string text;
    const char *reason;
  } cases[] = {
      {"", "no colours"},
      {"# only a comment\n\n", "no colours"},
      {"#ff00\n", "line 1: expected #rrggbb or r g b"},
      {"#ff0000\n#gg0000\n", "line 2: expected"},
      {"256 0 0\n", "line 1: expected"},
      {"1 2\n", "line 1: expected"},
      {"1 2 3 4\n", "line 1: expected"},
      {"-1 2 3\n", "line 1: expected"},
      {"red\n", "line 1: expected"},
      {"#ff0000 trailing\n", "line 1: expected"},
      {many, "line 257: more than 256 colours"},
  };
  for (const auto &k : cases) {
    colouring c;
    colouring_init(&c);
    // The snapshot shows that a refused text changes nothing, even when valid lines came before
    // the bad one, as with #ff0000 ahead of #gg0000.
    colouring before = c;
    char reason[128] = "";
    EXPECT_FALSE(palette_text_parse(k.text.c_str(), &c, reason, sizeof reason)) << k.text;
    // The expected text is searched for within the reason, so most cases give just the line number
    // and the start of the message.
    EXPECT_NE(strstr(reason, k.reason), nullptr) << reason;
    EXPECT_TRUE(colouring_equal(&c, &before)) << k.text;
  }
}

TEST(kfr_colour, palette_fixtures) {
  struct {
    const char *name;
    int method, stops;
    double density, offset;
    bool smooth, flat, slopes;
    std::string first, second, interior, unsupported;
  } cases[] = {
      {"binary-decomposition", COLOUR_DISTANCE, 8, 10.24, 0, true, false, true, "ffffff", "800040",
       "8000ff", "SmoothMethod, BailoutRadiusPreset, GLSL"},
      {"cycling-waves", COLOUR_DISTANCE, 8, 10.24, 147 / 1024.0, true, false, true, "ffffff",
       "800040", "000000", "UseSRGB, GLSL"},
      {"flat-log-de", COLOUR_DISTANCE, 8, 16384, 600 / 1024.0, true, true, true, "ffffff", "800040",
       "000000", "GLSL"},
      {"monochrome-de", COLOUR_DISTANCE, 8, 20.48, 0, true, false, false, "ffffff", "000000",
       "000000", "GLSL"},
      {"text-overlay", COLOUR_DISTANCE, 8, 10.24, 0, true, false, true, "ffffff", "800040",
       "000000", "Differences, GLSL"},
  };
  // Of each palette's eight stops the first two are compared, which is enough to show a wrong
  // channel order or a shifted start. Offsets in the table are written as n / 1024, so 147 stands
  // for about 0.1436.
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    size_t length;
    std::string file = load(
        fixture_path(std::string("kfr/LegalizeAdulthood_palettes_") + k.name + ".kfr"), &length);
    colouring c;
    char unsupported[256];
    ASSERT_TRUE(kfr_colour_parse(file.data(), length, &c, unsupported, sizeof unsupported));
    EXPECT_EQ(c.shading, SHADING_PALETTE);
    EXPECT_EQ(c.method, k.method);
    EXPECT_EQ(c.stop_count, k.stops);
    // The tolerance is relative because the densities run from 10.24 to 16384; the offsets lie
    // below 1 and take an absolute one.
    EXPECT_NEAR(c.density, k.density, 1e-9 * k.density);
    EXPECT_NEAR(c.offset, k.offset, 1e-12);
    EXPECT_EQ(c.smooth, k.smooth);
    EXPECT_EQ(c.flat, k.flat);
    EXPECT_EQ(c.slopes, k.slopes);
    EXPECT_EQ(stop(c, 0), k.first);
    EXPECT_EQ(stop(c, 1), k.second);
    ASSERT_TRUE(c.interior_set);
    char interior[8];
    snprintf(interior, sizeof interior, "%02x%02x%02x", c.interior[0], c.interior[1],
             c.interior[2]);
    EXPECT_EQ(interior, k.interior);
    // An exact comparison, so both the set of unsupported fields and the order they are listed in
    // matter.
    EXPECT_EQ(std::string(unsupported), k.unsupported);
  }
}

// An unsupported ColorMethod doesn't fail the parse: it falls back to COLOUR_STANDARD and the
// field is named. Differences is named beside the distance method 7 but passed over beside method
// 0. Colours decide the result: no complete triple, or a component of 300, gives false, while the
// stray 4 in 1,2,3,4 is dropped and Colors is named.
TEST(kfr_colour, methods_and_bad_fields) {
  struct {
    const char *fields;
    bool colours;
    int method;
    const char *unsupported;
  } cases[] = {
      {"Colors: 1,2,3,\nColorMethod: 0\n", true, COLOUR_STANDARD, ""},
      {"Colors: 1,2,3,\nColorMethod: 1\n", true, COLOUR_SQRT, ""},
      {"Colors: 1,2,3,\nColorMethod: 2\n", true, COLOUR_CBRT, ""},
      {"Colors: 1,2,3,\nColorMethod: 3\n", true, COLOUR_LOG, ""},
      {"Colors: 1,2,3,\nColorMethod: 5\n", true, COLOUR_DISTANCE, ""},
      {"Colors: 1,2,3,\nColorMethod: 4\n", true, COLOUR_STANDARD, "ColorMethod"},
      // Past int's range, and between the whole methods: named, never cast first.
      {"Colors: 1,2,3,\nColorMethod: 2e36\n", true, COLOUR_STANDARD, "ColorMethod"},
      {"Colors: 1,2,3,\nColorMethod: -2e36\n", true, COLOUR_STANDARD, "ColorMethod"},
      {"Colors: 1,2,3,\nColorMethod: 5.5\n", true, COLOUR_STANDARD, "ColorMethod"},
      {"Colors: 1,2,3,\nColorMethod: 11\nMultiColor: 1\n", true, COLOUR_STANDARD,
       "ColorMethod, MultiColor"},
      {"Colors: 1,2,3,\nColorMethod: 7\nDifferences: 3\n", true, COLOUR_DISTANCE, "Differences"},
      {"Colors: 1,2,3,\nColorMethod: 0\nDifferences: 3\n", true, COLOUR_STANDARD, ""},
      {"Colors: 1,2,3,\nGLSL: vec3 colour() {}\nUseOpenGL: 0\n", true, COLOUR_STANDARD, ""},
      {"Colors: 1,2,\n", false, 0, ""},
      {"Colors: 1,2,3,4\n", true, COLOUR_STANDARD, "Colors"},
      {"Colors: 1,2,300,\n", false, 0, ""},
      {"Colors: \n", false, 0, ""},
      {"ColorMethod: 1\n", false, 0, ""},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.fields);
    // The header lines end in CRLF and the case's own fields in LF, so the parser meets both
    // endings in one file.
    std::string file = std::string("Re: 0\r\nIm: 0\r\nZoom: 1\r\n") + k.fields;
    colouring c;
    char unsupported[256];
    ASSERT_EQ(kfr_colour_parse(file.data(), file.size(), &c, unsupported, sizeof unsupported),
              k.colours);
    // After a refusal neither the record nor the unsupported list is looked at; the table's method
    // 0 in those rows is a filler.
    if (!k.colours) continue;
    EXPECT_EQ(c.method, k.method);
    EXPECT_EQ(c.stop_count, 1);
    EXPECT_STREQ(unsupported, k.unsupported);
  }
}

TEST(colouring_text, round_trip_and_damage) {
  colouring c;
  colouring_init(&c);
  ASSERT_TRUE(colouring_builtin(&c, "fire"));
  c.method = COLOUR_LOG;
  c.smooth = false;
  c.flat = true;
  // A third and 0.1 have no exact binary form, and a third no finite decimal one, so the text has
  // to carry enough digits for colouring_equal to accept what is read back.
  c.density = 1.0 / 3;
  c.offset = 0.1;
  c.interior_set = true;
  c.interior[0] = 1, c.interior[1] = 2, c.interior[2] = 254;
  c.slopes = true;
  c.slope_angle = -30.5;
  char text[COLOURING_TEXT_MAX];
  ASSERT_TRUE(colouring_format(&c, text, sizeof text));
  colouring back;
  ASSERT_TRUE(colouring_read(text, &back)) << text;
  EXPECT_TRUE(colouring_equal(&c, &back)) << text;

  // Every stop of the largest palette fits.
  c.stop_count = COLOURING_STOPS_MAX;
  // Only the count was raised, so the stops past the built-in palette's own hold whatever the
  // record had there; the check is that COLOURING_TEXT_MAX has room and that the count survives.
  ASSERT_TRUE(colouring_format(&c, text, sizeof text));
  ASSERT_TRUE(colouring_read(text, &back));
  EXPECT_EQ(back.stop_count, COLOURING_STOPS_MAX);

  // Five of the seven texts carry a valid stops field, so the refusal must come from the other
  // field. The remaining two are shading=both, which has no stops at all, and a stop with a g
  // among its digits.
  const char *bad[] = {"shading=both",           "shading=pink stops=000000",
                       "density=0 stops=000000", "density=x stops=000000",
                       "stops=00000g",           "interior=12 stops=000000",
                       "slopes=1,2 stops=000000"};
  for (const char *b : bad) {
    // Here back still holds the full-size palette from above, so a reader that wrote to its output
    // before finding the error would show up as a difference.
    colouring keep = back;
    EXPECT_FALSE(colouring_read(b, &back)) << b;
    EXPECT_TRUE(colouring_equal(&keep, &back)) << b;
  }
}

TEST(colouring_record, ppm_and_png_files) {
  colouring c;
  colouring_init(&c);
  colouring_builtin(&c, "ocean");
  char text[COLOURING_TEXT_MAX];
  ASSERT_TRUE(colouring_format(&c, text, sizeof text));
  // The record is the second comment line, after the view, and the single pixel's three bytes
  // follow the header.
  std::string ppm = std::string("P6\n# fathomlens -1 + 0 i @ 2\n" COLOURING_PPM_PREFIX) + text +
                    "\n1 1\n255\n\x01\x02\x03";
  colouring back;
  ASSERT_TRUE(colouring_record_parse(ppm.data(), ppm.size(), &back));
  EXPECT_TRUE(colouring_equal(&c, &back));
  std::string old = "P6\n# fathomlens -1 + 0 i @ 2\n1 1\n255\n\x01\x02\x03";
  EXPECT_FALSE(colouring_record_parse(old.data(), old.size(), &back)) << "an older file";
  // A chunk that claims more than the file holds is not read past the end.
  std::string png("\x89PNG\r\n\x1a\n\x00\x00\x10\x00tEXtColouring\x00shading=de", 37);
  // The chunk length 00 00 10 00 reads as 4096 in PNG's big-endian order, while 21 bytes follow
  // the chunk type. The string is built with an explicit size of 37 because the literal contains
  // zero bytes.
  EXPECT_FALSE(colouring_record_parse(png.data(), png.size(), &back));
}

TEST(colouring, cycle_stretch_shift) {
  colouring c, loaded;
  colouring_init(&c);
  colouring_init(&loaded);
  char reason[64];
  ASSERT_TRUE(palette_text_parse("#123456\n", &loaded, reason, sizeof reason));
  std::vector<std::string> names;
  // Seven choices make a full round, so the eighth step comes back to rainbow. The classic shading
  // is recognised by its shading value, not by its name.
  for (int i = 0; i < 8; ++i) {
    colouring_cycle(&c, &loaded, +1);
    names.push_back(c.shading == SHADING_DE ? "classic" : c.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"rainbow", "fire", "ocean", "grey", "keys", "file",
                                             "classic", "rainbow"}));
  // Going back from rainbow, the first step reaches classic and the second would reach file, but
  // with a null loaded palette it lands on keys.
  colouring_cycle(&c, nullptr, -1);
  colouring_cycle(&c, nullptr, -1);
  EXPECT_STREQ(c.name, "keys") << "without a loaded palette the cycle wraps past it";
  EXPECT_TRUE(colouring_is_classic(&loaded) == false);
  double d = c.density;
  colouring_stretch(&c, 2);
  EXPECT_EQ(c.density, 2 * d);
  colouring_stretch(&c, 0);
  EXPECT_EQ(c.density, 2 * d) << "a density of 0 is refused";
  c.offset = 0.9;
  // The offset wraps into one turn at both ends: 0.9 + 0.25 = 1.15 becomes 0.15, and 0.15 - 0.25 =
  // -0.1 becomes 0.9 again.
  colouring_shift(&c, 0.25);
  EXPECT_NEAR(c.offset, 0.15, 1e-12);
  colouring_shift(&c, -0.25);
  EXPECT_NEAR(c.offset, 0.9, 1e-12);
}
