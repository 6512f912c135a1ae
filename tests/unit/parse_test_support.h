// Helpers for the parameter-file tests: a fixture that owns the output view and
// captures the log in a temporary file, and byte builders for small GIF and PNG files.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/log.h"
#include "parse/parse.h"
#include "support/capture.h"

typedef bool parse_fn(const char *buffer, size_t length, view *v);

// The dispatcher with no Fractint entry named, in the shape of a parser.
inline bool parse_any(const char *buffer, size_t length, view *v) {
  return parse_parameters(buffer, length, nullptr, v);
}

// Table rows: a name for the failure message, the file text, and the expected view
// (null re when the parser must refuse the file).
struct view_case {
  const char *name;
  std::string text;
  const char *re;
  const char *im = nullptr;
  const char *r = nullptr;
  mpfr_prec_t center_bits = 0;
};

class parse_test : public ::testing::Test {
 protected:
  view v;
  FILE *log_file = nullptr;

  void SetUp() override {
    log_file = tmpfile();
    ASSERT_NE(log_file, nullptr);
    log_target = log_file;
    log_level = LOG_DEBUG;
    view_init(&v);
  }

  void TearDown() override {
    view_clear(&v);
    log_target = stderr;
    fclose(log_file);
  }

  // Hands bytes to a parser the way the loader does: followed by one zero byte.
  bool run(parse_fn *parse, const std::string &bytes) {
    std::vector<char> buffer(bytes.begin(), bytes.end());
    buffer.push_back(0);
    return parse(buffer.data(), bytes.size(), &v);
  }

  // Every row through parse, each from outputs of 53 bits, as the loader hands them over.
  void check_cases(parse_fn *parse, const std::vector<view_case> &cases) {
    for (const view_case &c : cases) {
      SCOPED_TRACE(c.name);
      mpfr_set_prec(v.re, 53);
      mpfr_set_prec(v.im, 53);
      mpfr_set_prec(v.radius, 53);
      bool ok = run(parse, c.text);
      if (!c.re) {
        EXPECT_FALSE(ok);
        continue;
      }
      EXPECT_TRUE(ok);
      if (ok) expect_view(c.re, c.im, c.r, c.center_bits);
    }
  }

  // Reading leaves the stream at its end, so later messages append.
  std::string log_text() { return capture_read_all(log_file); }

  void clear_log() {
    fflush(log_file);
    if (ftruncate(fileno(log_file), 0) != 0) ADD_FAILURE() << "cannot truncate the log";
    rewind(log_file);
  }

  // The view equals the exact values of the texts, and the precisions are as given.
  void expect_view(const char *re, const char *im, const char *r, mpfr_prec_t center_bits) {
    EXPECT_EQ(mpfr_get_prec(v.radius), 53);
    EXPECT_EQ(mpfr_get_prec(v.re), center_bits);
    EXPECT_EQ(mpfr_get_prec(v.im), center_bits);
    expect_equal(v.re, re, center_bits, "centre real");
    expect_equal(v.im, im, center_bits, "centre imaginary");
    expect_equal(v.radius, r, 53, "radius");
  }

  // x equals text rounded to bits.
  static void expect_equal(const mpfr_t x, const char *text, mpfr_prec_t bits, const char *what) {
    mpfr_t want;
    mpfr_init2(want, bits);
    mpfr_set_str(want, text, 10, MPFR_RNDN);
    EXPECT_TRUE(mpfr_equal_p(x, want)) << what << ": got " << to_string(x) << ", want " << text;
    mpfr_clear(want);
  }

  // |x - want| <= slack, computed beyond the precision of x.
  static void expect_within(const mpfr_t x, const char *want_text, const char *slack_text,
                            const char *what) {
    mpfr_t want, diff, slack;
    mpfr_inits2(mpfr_get_prec(x) + 64, want, diff, slack, (mpfr_ptr) nullptr);
    mpfr_set_str(want, want_text, 10, MPFR_RNDN);
    mpfr_set_str(slack, slack_text, 10, MPFR_RNDN);
    mpfr_sub(diff, x, want, MPFR_RNDN);
    mpfr_abs(diff, diff, MPFR_RNDN);
    EXPECT_LE(mpfr_cmp(diff, slack), 0)
        << what << ": got " << to_string(x) << ", want " << want_text << " within " << slack_text;
    mpfr_clears(want, diff, slack, (mpfr_ptr) nullptr);
  }

  // |x - want| <= tolerance * |want|.
  static void expect_near(const mpfr_t x, const char *want_text, double tolerance,
                          const char *what) {
    mpfr_t slack;
    mpfr_init2(slack, 53);
    mpfr_set_str(slack, want_text, 10, MPFR_RNDN);
    mpfr_abs(slack, slack, MPFR_RNDN);
    mpfr_mul_d(slack, slack, tolerance, MPFR_RNDN);
    char *slack_text = nullptr;
    mpfr_asprintf(&slack_text, "%.17Re", slack);
    expect_within(x, want_text, slack_text, what);
    mpfr_free_str(slack_text);
    mpfr_clear(slack);
  }

  static std::string to_string(const mpfr_t x) {
    char *s = nullptr;
    mpfr_asprintf(&s, "%Re", x);
    std::string out(s ? s : "?");
    mpfr_free_str(s);
    return out;
  }
};

// ---- byte builders ----

inline std::string bytes_le16(unsigned v) {
  return std::string{(char)(v & 0xff), (char)((v >> 8) & 0xff)};
}

inline std::string bytes_le_double(double d) {
  uint64_t bits;
  memcpy(&bits, &d, sizeof bits);
  std::string s;
  for (int i = 0; i < 8; ++i) s += (char)((bits >> (8 * i)) & 0xff);
  return s;
}

inline std::string bytes_be32(uint32_t v) {
  return std::string{(char)(v >> 24), (char)((v >> 16) & 0xff), (char)((v >> 8) & 0xff),
                     (char)(v & 0xff)};
}

// The data of a Fractint record sub-block (tag, type, four corners, Julia parameter,
// version), padded with zeros to size bytes.
inline std::string gif_record(unsigned type, double xmin, double xmax, double ymin, double ymax,
                              size_t size = 100, unsigned version = 17) {
  std::string d("Fractal\0", 8);
  d += std::string(2, '\0');
  d += bytes_le16(type);
  for (double v : {xmin, xmax, ymin, ymax, 0.25, -0.5}) d += bytes_le_double(v);
  d.resize(78, '\0');
  d += bytes_le16(version);
  d.resize(size, '\0');
  return d;
}

// A sub-block: its size byte and its data (at most 255 bytes).
inline std::string gif_sub_block(const std::string &data) {
  return std::string(1, (char)data.size()) + data;
}

// A GIF header and screen descriptor followed by an application extension "fractint001"
// holding the given sub-blocks, its terminator and a trailer of padding bytes.
inline std::string gif_file(const std::string &sub_blocks, size_t padding = 100) {
  std::string f("GIF89a", 6);
  f += std::string("\x40\x01\xf0\x00\x00\x00\x00", 7);
  f += std::string("\x21\xff\x0b", 3) + "fractint001" + sub_blocks + std::string(1, '\0');
  f += std::string(padding, '\0');
  f += ";";
  return f;
}

inline std::string png_signature() { return std::string("\x89PNG\r\n\x1a\n", 8); }

// A chunk with a deliberately wrong CRC: the reader never checks it.
inline std::string png_chunk(const char *type, const std::string &data) {
  return bytes_be32((uint32_t)data.size()) + type + data + bytes_be32(0xdeadbeef);
}

inline std::string png_text(const std::string &keyword, const std::string &text) {
  return png_chunk("tEXt", keyword + std::string(1, '\0') + text);
}

inline std::string png_ihdr() {
  return png_chunk("IHDR", bytes_be32(4) + bytes_be32(3) + std::string("\x08\x02\0\0\0", 5));
}

inline std::string png_file(const std::string &chunks) {
  return png_signature() + png_ihdr() + chunks + png_chunk("IDAT", std::string(7, '\0')) +
         png_chunk("IEND", "");
}
