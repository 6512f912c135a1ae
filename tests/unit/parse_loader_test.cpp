// The loader, the dispatcher and the shared line and field readers.
#include "parse/parse.h"

#include "support/run.h"
#include "parse_test_support.h"

using parse_loader_test = parse_test;

static std::vector<std::string> all_lines(std::string text) {
  std::vector<std::string> lines;
  char *cursor = &text[0];
  while (cursor) lines.push_back(next_line(&cursor));
  return lines;
}

TEST_F(parse_loader_test, next_line_cuts_lines_carriage_returns_and_byte_order_marks) {
  struct {
    const char *name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"plain", "a\nbc\n", {"a", "bc", ""}},
      {"no final newline", "a\nbc", {"a", "bc"}},
      {"empty", "", {""}},
      {"CR LF", "a\r\nb\r\n", {"a", "b", ""}},
      {"cut at the last carriage return", "a\rb\rc\n", {"a\rb", ""}},
      {"lone carriage return", "x\r", {"x"}},
      {"mark on every line", "\xEF\xBB\xBF" "a\n\xEF\xBB\xBF" "b", {"a", "b"}},
      {"partial mark kept", "\xEF\xBB" "a\n\xEF", {"\xEF\xBB" "a", "\xEF"}},
      {"mark then CR LF", "\xEF\xBB\xBF\r\n", {"", ""}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(all_lines(c.text), c.lines);
  }
  char *none = nullptr;
  EXPECT_EQ(next_line(&none), nullptr);
}

TEST_F(parse_loader_test, split_at_splits_fields_and_ends_with_null) {
  std::string text = "a/b//c";
  char *cursor = &text[0];
  std::vector<std::string> fields;
  while (char *field = split_at(&cursor, '/')) fields.push_back(field);
  EXPECT_EQ(fields, (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(split_at(&cursor, '/'), nullptr);
  std::string trailing = "x/";
  cursor = &trailing[0];
  EXPECT_STREQ(split_at(&cursor, '/'), "x");
  ASSERT_NE(cursor, nullptr);
  EXPECT_STREQ(split_at(&cursor, '/'), "");
  EXPECT_EQ(cursor, nullptr);
}

TEST_F(parse_loader_test, read_whole_file_reads_every_byte_and_appends_zero) {
  std::string dir = scratch_dir("read_whole_file");
  ASSERT_FALSE(dir.empty());
  std::string data("ab\0cd\n", 6);
  write_file(dir + "/f", data);
  size_t length = 99;
  char *buffer = read_whole_file((dir + "/f").c_str(), &length);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(length, data.size());
  EXPECT_EQ(std::string(buffer, length), data);
  EXPECT_EQ(buffer[length], 0);
  free(buffer);
  write_file(dir + "/empty", "");
  EXPECT_EQ(read_whole_file((dir + "/empty").c_str(), &length), nullptr);
  EXPECT_EQ(read_whole_file((dir + "/missing").c_str(), &length), nullptr);
  EXPECT_EQ(read_whole_file(dir.c_str(), &length), nullptr);
}

TEST_F(parse_loader_test, loader_reports_each_outcome) {
  std::string dir = scratch_dir("loader_outcomes");
  ASSERT_FALSE(dir.empty());
  write_file(dir + "/empty.kfr", "");
  write_file(dir + "/notes.txt", "shopping list\nmilk\n");
  write_file(dir + "/view.kfr", "Re: -0.75\r\nIm: 0.1\r\nZoom: 1\r\n");
  struct {
    const char *file;
    bool ok;
    const char *message;
  } cases[] = {
      {"/missing.kfr", false, "ERROR\tfailed to load file: %s\n"},
      {"/empty.kfr", false, "ERROR\tfailed to load file: %s\n"},
      {"/notes.txt", false, "ERROR\tfailed to parse file: %s\n"},
      {"/view.kfr", true, "NOTICE\tloaded parameter file: %s\n"},
  };
  log_level = LOG_NOTICE;  // only the loader's own lines
  for (auto &c : cases) {
    SCOPED_TRACE(c.file);
    clear_log();
    std::string path = dir + c.file;
    EXPECT_EQ(load_parameter_file(path.c_str(), cx, cy, radius), c.ok);
    char want[4096];
    snprintf(want, sizeof want, c.message, path.c_str());
    EXPECT_EQ(log_text(), want);
  }
  expect_view("-0.75", "-0.1", "2", 53);
}

// A null name stops the program in every build type, NDEBUG or not.
TEST_F(parse_loader_test, null_file_name_stops) {
  EXPECT_DEATH(load_parameter_file(nullptr, cx, cy, radius), "Assertion `filename' failed");
}

// Which parser reads a file that several could read, and what each kind of parser sees
// of a file with a zero byte in it.
TEST_F(parse_loader_test, dispatcher_order_and_zero_bytes) {
  std::string gif = gif_file(gif_sub_block(gif_record(0, -2.5, 1.5, -1.5, 1.5)));
  std::string png = png_file(png_text("Software", "fathomlens") +
                             png_text("Title", "0.25 + 0.5 i @ 0.125"));
  check_cases(parse_parameters, {
      {"corners before center-mag", "Mandel {\ncenter-mag=-0.75/0/1\ncorners=-2/1/-1.5/1.5\n}\n",
       "-0.5", "0", "1.5", 53},
      {"invalid corners fall to center-mag", "corners=-2/1/1/1\ncenter-mag=-0.75/0/4\n", "-0.75",
       "0", "0.25", 53},
      {"mdz corners before mdz centre",
       "precision 200\naspect 1.5\nxmin -2\nxmax 1\nymax 1\ncx 7\ncy 7\nsize 3\n", "-0.5", "0",
       "1", 200},
      {"invalid mdz corners fall to mdz centre",
       "precision 200\naspect 1.5\nxmin 1\nxmax 1\nymax 1\ncx 7\ncy 8\nsize 3\n", "7", "8", "1",
       53},
      {"view listing before kfr", "Re: 5\nIm: 5\nZoom: 5\n-0.75 +\n0 i\n1.5 @\n", "-0.75", "0",
       "1.5", 53},
      {"ppm before everything", "P6\n# fathomlens 1 + 2 i @ 3 \nr=0\ni=0\ns=1\n", "1", "2", "3",
       53},
      {"kfr with BOM and CR LF", "\xEF\xBB\xBFRe: -0.75\r\nIm: 0.1\r\nZoom: 1\r\n", "-0.75",
       "-0.1", "2", 53},
      {"GIF past its zero bytes", gif, "-0.5", "0", "1.5", 53},
      {"PNG past its zero bytes", png, "0.25", "0.5", "0.125", 53},
      {"text before a zero byte", std::string("r=0\ni=1\ns=0.5\n") + '\0' + "junk", "0", "1", "0.5",
       53},
      {"text after a zero byte is unseen", std::string("r=0\ni=1\n") + '\0' + "s=0.5\n", nullptr},
      {"key cut by a zero byte", std::string("Re: -0.75\nIm: 0.1\nZoom: ") + '\0' + "1\n", nullptr},
      {"unrelated text", "nothing to see here\n", nullptr},
      {"empty", "", nullptr},
      {"binary noise", std::string("\x01\xfe\x7f\x80\r\n\xEF\xBB\xBF\x1b", 10), nullptr},
  });
}

// Every format's precision rule, through the dispatcher.
TEST_F(parse_loader_test, precision_and_radius_by_format) {
  check_cases(parse_parameters, {
      {"ppm", "P6\n# fathomlens 0 + 0 i @ 1e-20\n", "0", "0", "1e-20", 83},
      {"png", png_file(png_text("Software", "fathomlens") + png_text("Title", "0 + 0 i @ 1e-20")),
       "0", "0", "1e-20", 83},
      {"gif stays at 53 bits", gif_file(gif_sub_block(gif_record(4, 0, 0, 0, 2e-20))), "0",
       "1e-20", "1e-20", 53},
      {"view listing", "0 +\n0 i\n1e-20 @\n", "0", "0", "1e-20", 83},
      {"corners", "corners=0/0/-1e-20/1e-20\n", "0", "0", "1e-20", 83},
      {"center-mag", "center-mag=0/0/1e20\n", "0", "0", "1e-20", 83},
      {"kfr", "Re: 0\nIm: 0\nZoom: 2e20\n", "0", "0", "1e-20", 83},
      {"sft", "r=0\ni=0\ns=1e-20\n", "0", "0", "1e-20", 83},
      {"mdz corners keep the file's precision", "precision 70\naspect 1\nxmin -1\nxmax 1\nymax 1\n",
       "0", "0", "1", 70},
      {"mdz centre", "cx 0\ncy 0\nsize 2e-20\naspect 1\n", "0", "0", "1e-20", 83},
  });
}
