// The loader, the dispatcher and the shared line and field readers.
#include "parse/parse.h"

#include <sys/stat.h>
#include <unistd.h>

#include "parse_test_support.h"
#include "support/run.h"

using parse_loader_test = parse_test;

// Makes path a file of size bytes (a sparse one: nothing is written); 0 on success.
static int truncate_file(const std::string &path, off_t size) {
  // truncate() needs an existing file, so an empty one is made first; the added length then reads
  // as zero bytes.
  write_file(path, "");
  return truncate(path.c_str(), size);
}

// Takes the text by value because next_line works through a writable char pointer; the caller's
// string stays whole. The loop ends when next_line sets the cursor to null, which happens only
// after the last line has been returned, so even an empty text gives one empty line.
static std::vector<std::string> all_lines(std::string text) {
  std::vector<std::string> lines;
  char *cursor = &text[0];
  while (cursor) lines.push_back(next_line(&cursor));
  return lines;
}

// A text with n line ends gives n + 1 lines, the last one empty if the text finishes with an end.
// CR LF counts as one end, but LF CR as two, and in "a\r\r\nb" the first CR ends "a" while the CR
// LF behind it ends an empty line. A byte-order mark is dropped at the start of any line, but only
// when all three bytes are there.
TEST_F(parse_loader_test, next_line_cuts_at_lf_cr_lf_and_cr_and_drops_byte_order_marks) {
  // Literals are split after a hex escape where the next character is a hex digit: "\xBFa" would
  // be read as a single escape.
  struct {
    const char *name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"plain", "a\nbc\n", {"a", "bc", ""}},
      {"no final newline", "a\nbc", {"a", "bc"}},
      {"empty", "", {""}},
      {"CR LF", "a\r\nb\r\n", {"a", "b", ""}},
      {"CR alone ends lines", "a\rb\rc", {"a", "b", "c"}},
      {"final CR alone", "x\r", {"x", ""}},
      {"mixed endings", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"CR then CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"mark on every line",
       "\xEF\xBB\xBF"
       "a\n\xEF\xBB\xBF"
       "b",
       {"a", "b"}},
      {"partial mark kept",
       "\xEF\xBB"
       "a\n\xEF",
       {"\xEF\xBB"
        "a",
        "\xEF"}},
      {"mark then CR LF", "\xEF\xBB\xBF\r\n", {"", ""}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(all_lines(c.text), c.lines);
  }
  // A null cursor gives null again, so a caller may keep asking after the last line.
  char *none = nullptr;
  EXPECT_EQ(next_line(&none), nullptr);
}

// Two separators in a row enclose an empty field, so "a/b//c" has four fields. The cursor becomes
// null together with the last field, and the call after that returns null, which ends the loop.
TEST_F(parse_loader_test, split_at_splits_fields_and_ends_with_null) {
  std::string text = "a/b//c";
  char *cursor = &text[0];
  std::vector<std::string> fields;
  while (char *field = split_at(&cursor, '/')) fields.push_back(field);
  EXPECT_EQ(fields, (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(split_at(&cursor, '/'), nullptr);
  // A separator at the very end still has an empty field behind it. The cursor must stay non-null
  // after "x" so that the caller can fetch that field.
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
  // The explicit length keeps the zero byte and what follows; without it the string would stop at
  // "ab".
  std::string data("ab\0cd\n", 6);
  write_file(dir + "/f", data);
  // Both variables start with wrong values, so the checks below fail unless the call sets the
  // length and clears the reason.
  size_t length = 99;
  const char *reason = "unset";
  char *buffer = read_whole_file((dir + "/f").c_str(), &length, &reason);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(length, data.size());
  EXPECT_EQ(std::string(buffer, length), data);
  // The zero lies behind the counted bytes, so the buffer is at least length + 1 bytes long. Text
  // parsers can then treat it as a C string.
  EXPECT_EQ(buffer[length], 0);
  EXPECT_EQ(reason, nullptr);
  // The buffer belongs to the caller and is released with free().
  free(buffer);
}

// Each file that is not read, with the reason given; none of them blocks, the FIFO with
// no writer included.
TEST_F(parse_loader_test, read_whole_file_refuses_with_the_reason) {
  std::string dir = scratch_dir("read_whole_file_refused");
  ASSERT_FALSE(dir.empty());
  write_file(dir + "/empty", "");
  write_file(dir + "/plain", "r=0\n");
  // Opening a FIFO for reading normally waits for a writer, so a reader that did this would hang
  // the test here.
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  // One byte over the limit; the same file is cut back to exactly the limit further down, which
  // pins both sides of the boundary.
  ASSERT_EQ(truncate_file(dir + "/huge", (off_t)PARSE_FILE_MAX + 1), 0);  // sparse
  const struct {
    std::string path;
    const char *reason;
  } cases[] = {
      {dir + "/empty", "empty file"},
      {dir + "/missing", "No such file or directory"},
      {dir + "/plain/inside", "Not a directory"},
      {dir, "not a regular file"},
      {dir + "/fifo", "not a regular file"},
      {"/dev/null", "not a regular file"},
      {dir + "/huge", "larger than the 64 MiB a parameter file may have"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    size_t length = 99;
    // Reset to null for each case, so a reason left from the case before cannot satisfy the
    // comparison.
    const char *reason = nullptr;
    EXPECT_EQ(read_whole_file(c.path.c_str(), &length, &reason), nullptr);
    EXPECT_STREQ(reason, c.reason);
  }
  // The largest file allowed is read whole.
  ASSERT_EQ(truncate_file(dir + "/huge", (off_t)PARSE_FILE_MAX), 0);
  size_t length = 0;
  // The reason pointer may be null when the caller has no use for the text.
  char *buffer = read_whole_file((dir + "/huge").c_str(), &length, nullptr);
  EXPECT_NE(buffer, nullptr);
  EXPECT_EQ(length, (size_t)PARSE_FILE_MAX);
  free(buffer);
}

// Separates the two kinds of failure: a file that cannot be read or is empty "failed to load",
// while notes.txt is read but matches no format and so "failed to parse". A load that works logs
// one notice.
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
      {"/missing.kfr", false, "ERROR\tfailed to load file: %s: No such file or directory\n"},
      {"/empty.kfr", false, "ERROR\tfailed to load file: %s: empty file\n"},
      {"/notes.txt", false,
       "ERROR\tfailed to parse file: %s: no view in a format this program reads\n"},
      {"/view.kfr", true, "NOTICE\tloaded parameter file: %s\n"},
  };
  log_level = LOG_NOTICE;  // only the loader's own lines
  for (auto &c : cases) {
    SCOPED_TRACE(c.file);
    // Emptied for each case, because the comparison below is with the whole log.
    clear_log();
    std::string path = dir + c.file;
    EXPECT_EQ(load_parameter_file(path.c_str(), nullptr, &v), c.ok);
    char want[4096];
    // The message in the table serves as the format; its %s takes the path, which depends on the
    // scratch directory.
    snprintf(want, sizeof want, c.message, path.c_str());
    EXPECT_EQ(log_text(), want);
  }
  // Looks at the view left by the last case, so view.kfr has to stay at the end of the table.
  expect_view("-0.75", "-0.1", "2", 53);
}

// A null name stops the program in every build type, NDEBUG or not.
TEST_F(parse_loader_test, null_file_name_stops) {
  EXPECT_DEATH(load_parameter_file(nullptr, nullptr, &v), "Assertion `filename' failed");
}

// Which parser reads a file that several could read, and what each kind of parser sees
// of a file with a zero byte in it.
TEST_F(parse_loader_test, dispatcher_order_and_zero_bytes) {
  std::string gif = gif_file(gif_sub_block(gif_record(0, -2.5, 1.5, -1.5, 1.5)));
  std::string png =
      png_file(png_text("Software", "fathomlens") + png_text("Title", "0.25 + 0.5 i @ 0.125"));
  check_cases(
      parse_any,
      {
          {"corners before center-mag",
           "Mandel {\ncenter-mag=-0.75/0/1\ncorners=-2/1/-1.5/1.5\n}\n", "-0.5", "0", "1.5", 53},
          {"invalid corners fall to center-mag", "corners=-2/1/1/1\ncenter-mag=-0.75/0/4\n",
           "-0.75", "0", "0.25", 53},
          {"first Fractint entry with a view, either form",
           "J { type=julia corners=0/1/0/1 }\nC { center-mag=-0.75/0/4 }\nM { corners=0/1/0/1 }\n",
           "-0.75", "0", "0.25", 53},
          {"an entry with unusable corners is not replaced by the next",
           "A { corners=-2/1/1/1 }\nB { corners=-2/1/-1.5/1.5 center-mag=0/0/1 }\n", nullptr},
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
          {"text before a zero byte", std::string("r=0\ni=1\ns=0.5\n") + '\0' + "junk", "0", "1",
           "0.5", 53},
          {"text after a zero byte is unseen", std::string("r=0\ni=1\n") + '\0' + "s=0.5\n",
           nullptr},
          {"key cut by a zero byte", std::string("Re: -0.75\nIm: 0.1\nZoom: ") + '\0' + "1\n",
           nullptr},
          {"unrelated text", "nothing to see here\n", nullptr},
          {"empty", "", nullptr},
          {"binary noise", std::string("\x01\xfe\x7f\x80\r\n\xEF\xBB\xBF\x1b", 10), nullptr},
      });
}

// Every format's precision rule, through the dispatcher.
TEST_F(parse_loader_test, precision_and_radius_by_format) {
  check_cases(
      parse_any,
      {
          {"ppm", "P6\n# fathomlens 0 + 0 i @ 1e-20\n", "0", "0", "1e-20", 83},
          {"png",
           png_file(png_text("Software", "fathomlens") + png_text("Title", "0 + 0 i @ 1e-20")), "0",
           "0", "1e-20", 83},
          {"gif stays at 53 bits", gif_file(gif_sub_block(gif_record(4, 0, 0, 0, 2e-20))), "0",
           "1e-20", "1e-20", 53},
          {"view listing", "0 +\n0 i\n1e-20 @\n", "0", "0", "1e-20", 83},
          {"corners", "corners=0/0/-1e-20/1e-20\n", "0", "0", "1e-20", 83},
          {"center-mag", "center-mag=0/0/1e20\n", "0", "0", "1e-20", 83},
          {"kfr", "Re: 0\nIm: 0\nZoom: 2e20\n", "0", "0", "1e-20", 83},
          {"sft", "r=0\ni=0\ns=1e-20\n", "0", "0", "1e-20", 83},
          {"mdz corners keep the file's precision",
           "precision 70\naspect 1\nxmin -1\nxmax 1\nymax 1\n", "0", "0", "1", 70},
          {"mdz centre", "cx 0\ncy 0\nsize 2e-20\naspect 1\n", "0", "0", "1e-20", 83},
      });
}

// A centre that is NaN (written "nan" or left empty) or infinite is refused in every
// format, as an invalid radius is: the file then falls to the next parser, here none.
TEST_F(parse_loader_test, non_finite_centres_are_refused_in_every_format) {
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  check_cases(
      parse_any,
      {
          {"ppm nan", "P6\n# fathomlens nan + 0 i @ 1e-3\n", nullptr},
          {"ppm inf", "P6\n# fathomlens 0 + -inf i @ 1e-3\n", nullptr},
          {"png inf",
           png_file(png_text("Software", "fathomlens") + png_text("Title", "inf + 0 i @ 1")),
           nullptr},
          {"gif nan", gif_file(gif_sub_block(gif_record(0, nan, 1, -1, 1))), nullptr},
          {"gif inf", gif_file(gif_sub_block(gif_record(0, -2, inf, -1, 1))), nullptr},
          {"view listing nan", "nan +\n0 i\n1 @\n", nullptr},
          {"corners inf", "corners=-inf/1/-1/1\n", nullptr},
          {"corners nan", "corners=-2/1/nan/1\n", nullptr},
          {"center-mag nan", "center-mag=nan/0/1\n", nullptr},
          {"center-mag empty", "center-mag=/0/1\n", nullptr},
          {"kfr empty", "Re: \nIm: 0\nZoom: 1\n", nullptr},
          {"kfr inf", "Re: 0\nIm: inf\nZoom: 1\n", nullptr},
          {"sft nan", "r=nan\ni=0\ns=1\n", nullptr},
          {"sft empty", "r=0\ni=\ns=1\n", nullptr},
          {"mdz corners inf", "precision 70\naspect 1\nxmin -inf\nxmax 1\nymax 1\n", nullptr},
          {"mdz centre nan", "cx nan\ncy 0\nsize 2\naspect 1\n", nullptr},
          {"sft with words", "r=none\ni=0\ns=1\n", nullptr},
          // A Fractint entry whose corners are not finite loads from its centre-magnification.
          {"corners fall to center-mag", "corners=nan/1/-1/1\ncenter-mag=-0.5/0/2\n", "-0.5", "0",
           "0.5", 53},
      });
}

// Files saved with CR alone ending the lines load as with LF.
TEST_F(parse_loader_test, carriage_return_line_ends_load_like_line_feeds) {
  check_cases(
      parse_any,
      {
          {"kfr", "Re: -0.75\rIm: 0.1\rZoom: 1\r", "-0.75", "-0.1", "2", 53},
          {"sft", "r=0.25\ri=0.5\rs=0.125\r", "0.25", "0.5", "0.125", 53},
          {"view listing", "0.25 +\r0.5 i\r0.125 @\r", "0.25", "0.5", "0.125", 53},
          {"mdz centre", "cx 0.25\rcy 0.5\rsize 0.25\raspect 1\r", "0.25", "0.5", "0.125", 53},
          {"fractint center-mag", "Mandel {\rcenter-mag=-0.75/0/1\r}\r", "-0.75", "0", "1", 53},
      });
}

// A file of a known format that gives no view says which of its numbers or keys is at
// fault and why; a file of no known format says that.
TEST_F(parse_loader_test, refusals_name_the_key_and_the_reason) {
  const struct {
    const char *name;
    std::string text;
    const char *reason;
  } cases[] = {
      {"kfr hexadecimal", "Re: 0x1p3\nIm: 0\nZoom: 1\n",
       "kfr Re: \"0x1p3\" is not a decimal number"},
      {"kfr nan", "Re: 0\nIm: nan\nZoom: 1\n", "kfr Im: \"nan\" is not a decimal number"},
      {"kfr zero zoom", "Re: 0\nIm: 0\nZoom: 0\n", "kfr Zoom: \"0\" gives no valid radius"},
      {"kfr beyond the numbers", "Re: 1e999999999999\nIm: 0\nZoom: 1\n",
       "kfr Re: \"1e999999999999\" is not finite"},
      {"kfr too deep", "Re: 0\nIm: 0\nZoom: 1e400000\n",
       "kfr Zoom: \"1e400000\" gives a view too deep (a centre of more than 1000000 bits)"},
      {"kfr missing key", "Re: 0\nZoom: 1\n", "kfr: no Im: line"},
      {"kfr long value",
       "Re: 0.12345678901234567890123456789012345678901234567890x\nIm: 0\nZoom: 1\n",
       "kfr Re: \"0.12345678901234567890123456789012345678...\" is not a decimal number"},
      {"sft", "r=0\ni=0\ns=-1\n", "sft s= \"-1\" gives no valid radius"},
      {"mdz centre aspect", "cx 0\ncy 0\nsize 1\naspect 0\n",
       "mdz aspect \"0\" gives no valid radius"},
      {"mdz centre missing", "cx 0\ncy 0\nsize 1\n", "mdz: no aspect line"},
      {"mdz corners precision", "precision 1e3\naspect 1\nxmin 0\nxmax 1\nymax 1\n",
       "mdz precision \"1e3\" is not a whole decimal number"},
      {"mdz corners missing", "precision 80\naspect 1\nxmin 0\nymax 1\n", "mdz: no xmax line"},
      {"ppm", "P6\n# fathomlens 0 + 1e5x i @ 1\n1 1\n255\nabc",
       "PPM centre's imaginary part \"1e5x\" is not a decimal number"},
      {"ppm without comment", "P6\n1 1\n255\nabc",
       "PPM: no comment line \"# fathomlens RE + IM i @ RADIUS\" after P6"},
      {"unknown", "hello\n", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(parse_parameters(c.text.data(), c.text.size(), nullptr, &v));
    // The reason belongs to the latest parse. The unknown text runs last, after many cases that
    // set one, so its empty string also shows that an old reason does not linger.
    EXPECT_STREQ(parse_reason(), c.reason);
  }
}
