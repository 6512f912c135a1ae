// Output file names: calendar fields, frame, row before column, minimum widths, the
// length limit; that the stamp's fields are those of its time value; chosen stems and
// which stems are safe.
#include "output/output_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// 14:03:07 on 5 January 2015, in the stamp's own field conventions.
start_time stamp_2015() {
  // Value-initialised, so the time value stays 0 while the calendar fields say 2015; the expected
  // names therefore show that the text comes from the fields and not from the time value.
  start_time s = start_time();
  // Years count from 1900 and months from 0, as in struct tm: 115 is printed as 2015 and month 0
  // as 01.
  s.year = 115;
  s.month = 0;
  s.day = 5;
  s.hour = 14;
  s.minute = 3;
  s.second = 7;
  return s;
}

// Copies the name and frees the C buffer, which the caller owns. A null result is recorded as a
// failure and becomes an empty string, since building a std::string from null is undefined.
std::string name_of(const start_time &s, const char *ext, int frame, int column, int row) {
  char *name = output_name(&s, ext, frame, column, row);
  EXPECT_NE(name, nullptr);
  std::string result = name ? name : "";
  free(name);
  return result;
}

}  // namespace

TEST(output_name, table) {
  const start_time s = stamp_2015();
  struct {
    const char *ext;
    int frame, column, row;
    const char *expected;
  } cases[] = {
      {"ppm", 0, 0, 0, "fathomlens_2015-01-05_14-03-07_0000_00_00.ppm"},
      {"ppm", 7, 2, 1, "fathomlens_2015-01-05_14-03-07_0007_01_02.ppm"},  // row, then column
      {"ppm", 12345, 0, 0, "fathomlens_2015-01-05_14-03-07_12345_00_00.ppm"},
      {"ppm", 3, 123, 45, "fathomlens_2015-01-05_14-03-07_0003_45_123.ppm"},
      {"png", 0, 0, 0, "fathomlens_2015-01-05_14-03-07_0000_00_00.png"},
  };
  for (const auto &c : cases) EXPECT_EQ(name_of(s, c.ext, c.frame, c.column, c.row), c.expected);
}

TEST(output_name, calendar_fields_keep_their_widths) {
  start_time s = start_time();
  // 1900 + 8099 = 9999, the last year that fits in four digits.
  s.year = 8099;  // 9999
  s.month = 11;
  s.day = 31;
  s.hour = 23;
  s.minute = 59;
  s.second = 60;  // a leap second
  EXPECT_EQ(name_of(s, "ppm", 9999, 99, 99), "fathomlens_9999-12-31_23-59-60_9999_99_99.ppm");
}

TEST(output_name, limited_to_999_characters) {
  const std::string ext(2000, 'x');
  std::string name = name_of(stamp_2015(), ext.c_str(), 0, 0, 0);
  EXPECT_EQ(name.size(), 999u);
  // The stamp, numbers and dot take 42 characters, so six of the extension follow here and the cut
  // at 999 falls inside the extension.
  EXPECT_EQ(name.substr(0, 48), "fathomlens_2015-01-05_14-03-07_0000_00_00.xxxxxx");
}

TEST(output_name, stamp_fields_are_the_local_calendar_of_its_time) {
  start_time s;
  start_time_take(&s);
  struct tm fields;
  // Must stop on failure, as the fields would be read uninitialised below.
  ASSERT_NE(localtime_r(&s.time, &fields), nullptr);
  EXPECT_EQ(s.second, fields.tm_sec);
  EXPECT_EQ(s.minute, fields.tm_min);
  EXPECT_EQ(s.hour, fields.tm_hour);
  EXPECT_EQ(s.day, fields.tm_mday);
  EXPECT_EQ(s.month, fields.tm_mon);
  EXPECT_EQ(s.year, fields.tm_year);
  // Read after the stamp was taken, so the stamp cannot be later; five seconds allow for a slow
  // run.
  time_t now = time(nullptr);
  EXPECT_LE(s.time, now);
  EXPECT_GE(s.time, now - 5);
}

TEST(output_name, chosen_stem_replaces_the_time_stamp) {
  struct {
    const char *stem, *ext;
    int frame, column, row;
    const char *expected;
  } cases[] = {
      {"print", "ppm", 0, 0, 0, "print_0000_00_00.ppm"},
      {"print", "ppm", 7, 2, 1, "print_0007_01_02.ppm"},  // row, then column
      {"zoom.v2", "png", 12345, 0, 0, "zoom.v2_12345_00_00.png"},
  };
  for (const auto &c : cases) {
    char *name = output_name_stem(c.stem, c.ext, c.frame, c.column, c.row);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, c.expected);
    free(name);
  }
  // Here the stem alone exceeds the limit, and only the length of the result is checked. The
  // temporary string lives until the call returns.
  char *name = output_name_stem(std::string(2000, 's').c_str(), "ppm", 0, 0, 0);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(strlen(name), 999u);
  free(name);
}

// The length limit is inclusive. A dot or a minus is accepted inside a stem but refused as its
// first character, and the last row is a two-byte UTF-8 letter, refused though it is a letter.
TEST(output_name, safe_stems) {
  struct {
    std::string stem;
    bool safe;
  } cases[] = {
      {"print", true},
      {"Print_2.v3+x-y", true},
      {"_", true},
      {"9", true},
      {std::string(OUTPUT_STEM_MAX, 'a'), true},
      {std::string(OUTPUT_STEM_MAX + 1, 'a'), false},
      {"", false},
      {"a/b", false},
      {"/abs", false},
      {"..", false},
      {".x", false},
      {"-x", false},
      {"a b", false},
      {"a\tb", false},
      {"a\\b", false},
      {"a:b", false},
      {"a*", false},
      {"a'b", false},
      {"a\"b", false},
      {"$x", false},
      {"a;b", false},
      {"\xc3\xa9", false},
  };
  for (const auto &c : cases) EXPECT_EQ(output_stem_is_safe(c.stem.c_str()), c.safe) << c.stem;
}
