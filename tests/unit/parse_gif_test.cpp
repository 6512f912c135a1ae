/*
 * Builds GIF byte strings by hand and checks the view that parse_gif takes from them: the centre
 * is the midpoint of the record's edges and the radius is half its height, at 53 bits. The parser
 * has to find the fractint001 identifier, then walk the sub-blocks behind it until a record has a
 * usable type and usable edges. Other tests compare the log with this path or give the walk broken
 * chains. Those on buffer limits copy the input into a vector of exact size, because a std::string
 * keeps a terminator that could hide a read one byte too far.
 */
#include "parse/parse_gif.h"

#include <limits>

#include "parse_test_support.h"

using parse_gif_test = parse_test;

static const double inf = std::numeric_limits<double>::infinity();
// Ordered comparisons with NaN are false, so a check such as ymax <= ymin would let it through; it
// needs a case of its own.
static const double nan_value = std::numeric_limits<double>::quiet_NaN();

static std::string block(unsigned type, double xmin, double xmax, double ymin, double ymax) {
  return gif_sub_block(gif_record(type, xmin, xmax, ymin, ymax));
}

// A row holds a name, the file, then the expected real part, imaginary part, radius and bits;
// nullptr stands for a refusal. For good, (-2.5 + 1.5) / 2 gives -0.5 and (1.5 - -1.5) / 2 gives
// 1.5. Rows that put a bad record before good show that a refused record does not end the walk.
TEST_F(parse_gif_test, record_search) {
  std::string good = block(0, -2.5, 1.5, -1.5, 1.5);
  // Forty bytes that are no record: the walk can only get past them by using the size byte in
  // front.
  std::string other = gif_sub_block(std::string(40, 'x'));
  check_cases(
      parse_gif,
      {
          {"type 0", gif_file(good), "-0.5", "0", "1.5", 53},
          {"type 4", gif_file(block(4, -1, 0, 0.25, 0.75)), "-0.5", "0.5", "0.25", 53},
          {"after other sub-blocks", gif_file(other + other + good), "-0.5", "0", "1.5", 53},
          {"type 1 skipped for a later type 4",
           gif_file(block(1, 0, 1, 0, 1) + block(4, -1, 0, 0.25, 0.75)), "-0.5", "0.5", "0.25", 53},
          {"zero height skipped", gif_file(block(0, -2, 2, 1, 1) + good), "-0.5", "0", "1.5", 53},
          {"infinite edge skipped", gif_file(block(0, -2, 2, 1, inf) + good), "-0.5", "0", "1.5",
           53},
          {"infinite centre skipped", gif_file(block(0, -inf, -inf, 0, 1) + good), "-0.5", "0",
           "1.5", 53},
          {"centre overflowing to infinity skipped",
           gif_file(block(4, 1.7e308, 1.7e308, 0, 1) + good), "-0.5", "0", "1.5", 53},
          {"not a number skipped", gif_file(block(0, -2, 2, nan_value, 1) + good), "-0.5", "0",
           "1.5", 53},
          {"ymin above ymax", gif_file(block(0, -2.5, 1.5, 1.5, -1.5)), "-0.5", "0", "1.5", 53},
          {"only the bad record", gif_file(block(0, -2, 2, 1, inf)), nullptr},
          {"formula type", gif_file(block(72, -2.5, 1.5, -1.5, 1.5)), nullptr},
          {"zero-size block ends the chain",
           gif_file(other) + gif_sub_block(gif_record(0, -2, 1, -1, 1)), nullptr},
          {"no extension", std::string("GIF89a") + std::string(200, '\0'), nullptr},
          {"not a GIF", "XIF" + gif_file(good).substr(3), nullptr},
          {"only the signature", "GIF", nullptr},
          {"short", "GI", nullptr},
          {"eleven bytes", "GIF89a\0\0\0\0\0", nullptr},
      });
}

TEST_F(parse_gif_test, later_identifier_is_searched_too) {
  // The first extension holds no record; a second, later one does.
  std::string first = std::string("\x21\xff\x0b", 3) + "fractint001" + std::string(1, '\0');
  std::string file = gif_file(block(0, -2.5, 1.5, -1.5, 1.5));
  // Offset 13 is just behind the 6-byte signature and the 7-byte screen descriptor, so the empty
  // extension comes before the one with the record.
  file.insert(13, first);
  ASSERT_TRUE(run(parse_gif, file));
  EXPECT_EQ(mpfr_cmp_d(v.re, -0.5), 0);
  std::string log = log_text();
  size_t once = log.find("fractint gif fractint001\n");
  // Must be an ASSERT: with npos, once + 1 would wrap to 0 and the second search would start again
  // at the front.
  ASSERT_NE(once, std::string::npos);
  EXPECT_NE(log.find("fractint gif fractint001\n", once + 1), std::string::npos);
}

// A size byte within the last 81 bytes of the file is never examined: the fields of a
// record reach 80 bytes past it.
TEST_F(parse_gif_test, record_near_the_end_is_not_examined) {
  // Keeps 27 bytes: signature, screen descriptor, three bytes of extension header and the 11-byte
  // identifier. The next byte appended is therefore the first size byte.
  std::string head = gif_file("").substr(0, 6 + 7 + 3 + 11);
  std::string record = gif_record(0, -2.5, 1.5, -1.5, 1.5, 80);
  std::string fits = head + std::string(1, (char)80) + record + std::string(1, '\0');
  // 82 is the size byte, 80 bytes of record and the closing zero block.
  ASSERT_EQ(fits.size() - (head.size()), 82u);
  // Only the closing zero is lost. The record is still complete, yet the size byte now lies 81
  // bytes from the end and must be passed over.
  std::string cut = fits.substr(0, fits.size() - 1);
  for (int pass = 0; pass < 2; ++pass) {
    const std::string &f = pass ? cut : fits;
    SCOPED_TRACE(pass ? "size byte 81 bytes from the end" : "size byte 82 bytes from the end");
    std::vector<char> exact(f.begin(), f.end());
    EXPECT_EQ(parse_gif(exact.data(), exact.size(), &v), pass == 0);
  }
}

// Chains of sub-blocks that run off the end of the file, or size bytes that jump past it,
// stop the walk inside the buffer.
TEST_F(parse_gif_test, malformed_chains_stay_inside) {
  // The same 27 bytes up to the identifier. The runs of 0x01 and 0x02 are chains of tiny
  // sub-blocks, which advance 2 and 3 bytes a step until the data ends; a size of 255 points
  // beyond the end at once.
  std::string head = gif_file("").substr(0, 6 + 7 + 3 + 11);
  std::vector<std::string> files = {
      head,
      head + "\xff",
      head + "\xff" + std::string("Fractal\0", 8),
      head + std::string(200, '\x01'),
      head + std::string(1, (char)255) + gif_record(0, -2, 1, -1, 1).substr(0, 60),
      std::string("GIF") + "fractint001",
      std::string("GIF") + "fractint001" + std::string(90, '\x02'),
  };
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<char> exact(files[i].begin(), files[i].end());
    EXPECT_FALSE(parse_gif(exact.data(), exact.size(), &v));
  }
}

// Pins the order of the log lines as well as their text. The type 1 record stops after its type
// line, with no coords line, and the walk then logs the next record from the start.
TEST_F(parse_gif_test, logs_record_fields) {
  ASSERT_TRUE(run(parse_gif, gif_file(block(1, 0, 1, 0, 1) + block(0, -2.5, 1.5, -1.5, 1.5))));
  EXPECT_EQ(log_text(),
            "DEBUG\tfractint gif GIF\n"
            "DEBUG\tfractint gif fractint001\n"
            "DEBUG\tfractint gif Fractal\n"
            "DEBUG\tfractint gif version 17\n"
            "DEBUG\tfractint gif type 1\n"
            "DEBUG\tfractint gif Fractal\n"
            "DEBUG\tfractint gif version 17\n"
            "DEBUG\tfractint gif type 0\n"
            "DEBUG\tfractint gif coords -2.500000e+00 1.500000e+00 -1.500000e+00 1.500000e+00 "
            "2.500000e-01 -5.000000e-01\n"
            "DEBUG\tfractint gif xyz -5.00000000000000000000e-01 0.00000000000000000000e+00 "
            "1.500000e+00\n");
}

TEST_F(parse_gif_test, without_extension_logs_only_the_signature) {
  ASSERT_FALSE(run(parse_gif, std::string("GIF89a") + std::string(100, '\0')));
  EXPECT_EQ(log_text(), "DEBUG\tfractint gif GIF\n");
}
