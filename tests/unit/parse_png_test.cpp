#include "parse/parse_png.h"

#include "parse/parse.h"
#include "parse_test_support.h"

using parse_png_test = parse_test;

// Centre and radius in the form the parser expects, with its blanks. It is 17 characters long, and
// the row that cuts the file after the title's data counts on that length.
static const char *const title = "-0.75 + 0 i @ 1.5";

TEST_F(parse_png_test, text_chunks_give_view) {
  std::string soft = png_text("Software", "fathomlens");
  std::string head = png_signature() + png_ihdr();
  check_cases(
      parse_png,
      {
          {"software then title", png_file(soft + png_text("Title", title)), "-0.75", "0", "1.5",
           53},
          {"title then software", png_file(png_text("Title", title) + soft), "-0.75", "0", "1.5",
           53},
          {"other text chunks around",
           png_file(png_text("Author", "x") + soft + png_text("Comment", "y") +
                    png_text("Title", title)),
           "-0.75", "0", "1.5", 53},
          {"deep title", png_file(soft + png_text("Title", "-1 + 0.5 i @ 9.094947017729282e-13")),
           "-1", "0.5", "9.094947017729282e-13", 56},
          {"a later software chunk names the program",
           png_file(png_text("Software", "other") + soft + png_text("Title", title)), "-0.75", "0",
           "1.5", 53},
          {"first title wins",
           png_file(png_text("Title", title) + png_text("Title", "1 + 1 i @ 1") + soft), "-0.75",
           "0", "1.5", 53},
          // The walk ends as soon as both are seen, so a file cut after the title's data loads.
          {"file ends after the title data",
           head + soft + png_text("Title", title).substr(0, 8 + 6 + 17), "-0.75", "0", "1.5", 53},
          {"software names a version",
           png_file(png_text("Software", "fathomlens 2") + png_text("Title", title)), nullptr},
          {"software names a prefix",
           png_file(png_text("Software", "fathomlen") + png_text("Title", title)), nullptr},
          {"other software", png_file(png_text("Software", "other") + png_text("Title", title)),
           nullptr},
          {"no software", png_file(png_text("Title", title)), nullptr},
          {"no title", png_file(soft), nullptr},
          {"zero radius", png_file(soft + png_text("Title", "-0.75 + 0 i @ 0")), nullptr},
          {"title without blanks", png_file(soft + png_text("Title", "-0.75+0i@1.5")), nullptr},
          {"wrong first title ends the parse",
           png_file(png_text("Title", "a view") + png_text("Title", title) + soft), nullptr},
          {"empty title", png_file(soft + png_text("Title", "")), nullptr},
          {"keyword without its zero byte",
           png_file(soft + png_chunk("tEXt", std::string("Title") + title)), nullptr},
          {"compressed text is not read",
           png_file(soft + png_chunk("zTXt", std::string("Title\0\0", 7) + title)), nullptr},
          {"bad signature", "\x89PNG\r\n\x1a\x0b" + png_ihdr() + soft + png_text("Title", title),
           nullptr},
          {"signature only", png_signature(), nullptr},
          {"shorter than a signature", png_signature().substr(0, 7), nullptr},
      });
}

// Declared lengths that reach past the end of the file, including ones that would wrap
// around in 32-bit arithmetic, end the walk without reading outside the buffer.
TEST_F(parse_png_test, truncated_chunks_end_the_walk) {
  std::string soft = png_text("Software", "fathomlens");
  std::string good = png_text("Title", title);
  std::string head = png_signature() + png_ihdr() + soft;
  std::vector<std::string> files = {
      head + bytes_be32(1000) + "tEXt" + good.substr(8),         // more data than the file
      head + bytes_be32(0xffffffffu) + "tEXt" + good.substr(8),  // length near 2^32
      head + bytes_be32(0xfffffff4u) + "tEXt" + good.substr(8),  // 12 + length wraps to 0
      head + bytes_be32(17),                                     // header cut in the middle
      head + good.substr(0, 8 + 10),                             // data cut in the middle
      png_signature() + bytes_be32(13) + "IH",                   // first header cut
  };
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    // Exactly the file's bytes, no terminator: any read past the end is an overflow.
    std::vector<char> exact(files[i].begin(), files[i].end());
    EXPECT_FALSE(parse_png(exact.data(), exact.size(), &v));
  }
}

// Other programs' JSON parameters in a "fractall-params" chunk: the full-precision
// strings are preferred to the doubles, the radius is half span_y; other fractals, other
// planes and views without a radius are refused with the reason.
TEST_F(parse_png_test, json_parameters_of_a_mandelbrot_view_load) {
  const struct {
    const char *name, *json;
    const char *re, *im, *r;  // null re: refused with reason
    const char *reason;
  } cases[] = {
      {"strings preferred",
       "{\"center_x\":-0.5,\"center_y\":0.25,\"span_y\":0.0,\"center_x_hp\":\"-0.75\","
       "\"center_y_hp\":\"0.125\",\"span_y_hp\":\"3\",\"fractal_type\":\"Mandelbrot\"}",
       "-0.75", "0.125", "1.5", nullptr},
      {"doubles alone, nested values skipped",
       "{ \"seed\": [0.0, {\"a\": \"}\"}], \"center_x\": -1, \"center_y\": 0.5, \"span_y\": 1e-3,"
       " \"fractal_type\": \"Mandelbrot\", \"plane_transform\": \"Mu\"}",
       "-1", "0.5", "5e-4", nullptr},
      {"julia", "{\"center_x\":0,\"center_y\":0,\"span_y\":3,\"fractal_type\":\"Julia\"}", nullptr,
       nullptr, nullptr, "fractall-params: fractal_type \"Julia\" is not Mandelbrot"},
      {"no type", "{\"center_x\":0,\"center_y\":0,\"span_y\":3}", nullptr, nullptr, nullptr,
       "fractall-params: no fractal_type"},
      {"other plane",
       "{\"center_x\":0,\"center_y\":0,\"span_y\":3,\"fractal_type\":\"Mandelbrot\","
       "\"plane_transform\":\"Inv\"}",
       nullptr, nullptr, nullptr,
       "fractall-params: plane_transform \"Inv\" is not the plain plane (Mu)"},
      {"underflowed span",
       "{\"center_x\":0,\"center_y\":0,\"span_y\":0.0,\"fractal_type\":\"Mandelbrot\"}", nullptr,
       nullptr, nullptr, "fractall-params span_y \"0.0\" gives no valid radius"},
      {"no span", "{\"center_x\":0,\"center_y\":0,\"fractal_type\":\"Mandelbrot\"}", nullptr,
       nullptr, nullptr, "fractall-params: no span_y"},
      {"broken json", "{\"center_x\":0,\"center_y", nullptr, nullptr, nullptr,
       "fractall-params: no fractal_type"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = png_file(png_text("fractall-params", c.json));
    EXPECT_EQ(parse_parameters(file.data(), file.size(), nullptr, &v), c.re != nullptr)
        << parse_reason();
    if (c.re)
      expect_view(c.re, c.im, c.r, 53);
    else
      EXPECT_STREQ(parse_reason(), c.reason);
  }
}
