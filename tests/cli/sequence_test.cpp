// Zoom sequences and tiled renders of the real program on tiny images: the files each
// run saves, their names, the views in their comment lines, the report lines' methods,
// and that tiles put side by side give the picture of one large render.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "view/view.h"

namespace {

run_result run_in(const std::string &dir, const std::vector<std::string> &args) {
  std::vector<std::string> argv = {FL_BINARY, "--verbose", "info"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, dir);
}

std::string make_dir(const std::string &name) {
  std::string dir = scratch_dir(std::string("sequence_") + name);
  EXPECT_FALSE(dir.empty());
  return dir;
}

// The name's tail that encodes frame, row and column: "_0002_01_00.ppm".
std::string numbered(int frame, int row, int column) {
  char s[64];
  snprintf(s, sizeof s, "_%04d_%02d_%02d.ppm", frame, row, column);
  return s;
}

std::string tail_of(const std::string &name) {
  return name.size() < 15 ? name : name.substr(name.size() - 15);
}

// The comment line an image of this view carries.
std::string view_text(const mpfr_t re, const mpfr_t im, const mpfr_t radius) {
  char *s = nullptr;
  if (mpfr_asprintf(&s, "# fathomlens %Re + %Re i @ %Re", re, im, radius) < 0) return "";
  std::string text = s;
  mpfr_free_str(s);
  return text;
}

// The comment line of the tile in column, row of a columns x rows tiling of the view,
// with tiles of width x height pixels: the middle of the tile in the large image, the
// large radius divided by the rows.
std::string tile_view_text(const view *large, int columns, int rows, int width, int height,
                           int column, int row) {
  mpfr_t tre, tim, tr;
  mpfr_inits2(53, tre, tim, tr, (mpfr_ptr) nullptr);
  pixel_to_complex(tre, tim, width * columns, height * rows, large, (column + 0.5) * width,
                   (row + 0.5) * height);
  mpfr_div_si(tr, large->radius, rows, MPFR_RNDN);
  std::string text = view_text(tre, tim, tr);
  mpfr_clears(tre, tim, tr, (mpfr_ptr) nullptr);
  return text;
}

struct image {
  int width = 0;
  int height = 0;
  std::string comment;
  std::string pixels;  // rows from the top, three bytes per pixel
};

// A binary PPM as the program writes it: "P6", the comment, "W H", "255", the pixels.
bool read_image(const std::string &path, image *out) {
  std::string data = read_file(path);
  size_t a = data.find('\n');
  size_t b = a == std::string::npos ? a : data.find('\n', a + 1);
  if (data.compare(0, 3, "P6\n") != 0 || b == std::string::npos) return false;
  out->comment = data.substr(a + 1, b - a - 1);
  int consumed = 0;
  if (sscanf(data.c_str() + b + 1, "%d %d\n255\n%n", &out->width, &out->height, &consumed) != 2 ||
      consumed == 0)
    return false;
  out->pixels = data.substr(b + 1 + consumed);
  return out->pixels.size() == 3u * out->width * out->height;
}

std::vector<image> read_images(const std::string &dir, const std::vector<std::string> &names) {
  std::vector<image> images(names.size());
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_TRUE(read_image(dir + "/" + names[i], &images[i])) << names[i];
  return images;
}

// The method field of every report line on standard output.
std::vector<std::string> report_methods(const std::string &out) {
  std::vector<std::string> methods;
  for (const std::string &line : lines_of(out)) {
    size_t a = line.find(',');
    size_t b = a == std::string::npos ? a : line.find(',', a + 1);
    size_t c = b == std::string::npos ? b : line.find(',', b + 1);
    methods.push_back(c == std::string::npos ? "?" : line.substr(b + 1, c - b - 1));
  }
  return methods;
}

// A view from the centre's text at prec bits and a radius.
struct text_view : view {
  text_view(mpfr_prec_t prec, const char *re_text, const char *im_text, double r) {
    view_init(this);
    mpfr_set_prec(re, prec);
    mpfr_set_prec(im, prec);
    mpfr_set_str(re, re_text, 10, MPFR_RNDN);
    mpfr_set_str(im, im_text, 10, MPFR_RNDN);
    mpfr_set_d(radius, r, MPFR_RNDN);
  }
  text_view(const text_view &) = delete;
  text_view &operator=(const text_view &) = delete;
  ~text_view() { view_clear(this); }
};

}  // namespace

// Frame k has radius 2^(7-k) about the start centre, whatever the --view radius.
TEST(sequence_cli, zoom_frames_halve_the_radius_about_the_start_centre) {
  for (int frames : {3, 1}) {
    SCOPED_TRACE("--zoom " + std::to_string(frames));
    std::string dir = make_dir("zoom_" + std::to_string(frames));
    run_result r = run_in(dir, {"--zoom", std::to_string(frames), "--size", "32x18", "--view",
                                "0.25", "0.5", "1e-3"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names = list_files(dir, "fathomlens_");
    ASSERT_EQ(names.size(), (size_t)frames) << r.err;
    EXPECT_EQ(saved_in_order(r.err), names);
    EXPECT_EQ(report_methods(r.out), std::vector<std::string>(frames, "fp32")) << r.out;
    std::vector<image> images = read_images(dir, names);
    text_view v(53, "0.25", "0.5", 0);
    for (int k = 0; k < frames; ++k) {
      EXPECT_EQ(tail_of(names[k]), numbered(k, 0, 0));
      mpfr_set_ui_2exp(v.radius, 1, 7 - k, MPFR_RNDN);
      EXPECT_EQ(images[k].comment, view_text(v.re, v.im, v.radius)) << "frame " << k;
      EXPECT_EQ(images[k].width, 32);
      EXPECT_EQ(images[k].height, 18);
      std::string logged =
          "INFO\tzoom    " + std::to_string(k + 1) + "/" + std::to_string(frames) + "\n";
      EXPECT_NE(r.err.find(logged), std::string::npos) << logged;
    }
  }
}

// Six tiles in row order, each one piece of the large image: put side by side they
// show what a single render of the large image shows.
TEST(sequence_cli, tiles_assemble_into_the_large_image) {
  const int columns = 2, rows = 3, w = 16, h = 9;
  std::vector<std::string> view = {"--view", "-0.75", "0.1", "1.2"};
  std::vector<std::string> tile_args = {"--tile", "2x3", "--size", "16x9"};
  tile_args.insert(tile_args.end(), view.begin(), view.end());
  std::string dir = make_dir("tile_2x3");
  run_result r = run_in(dir, tile_args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names = list_files(dir, "fathomlens_");
  ASSERT_EQ(names.size(), 6u) << r.err;
  EXPECT_EQ(saved_in_order(r.err), names);  // saved in row order, which the names sort in
  EXPECT_EQ(report_methods(r.out).size(), 6u) << r.out;
  std::vector<image> tiles = read_images(dir, names);

  text_view large(53, "-0.75", "0.1", 1.2);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      int i = row * columns + column;
      EXPECT_EQ(tail_of(names[i]), numbered(0, row, column));
      EXPECT_EQ(tiles[i].comment, tile_view_text(&large, columns, rows, w, h, column, row))
          << "column " << column << " row " << row;
    }

  std::string one_dir = make_dir("tile_2x3_whole");
  std::vector<std::string> one_args = {"--one-shot", "--size", "32x27"};
  one_args.insert(one_args.end(), view.begin(), view.end());
  run_result one = run_in(one_dir, one_args);
  ASSERT_EQ(one.status, 0) << one.err;
  std::vector<std::string> one_names = list_files(one_dir, "fathomlens_");
  ASSERT_EQ(one_names.size(), 1u);
  image whole;
  ASSERT_TRUE(read_image(one_dir + "/" + one_names[0], &whole));
  ASSERT_EQ(whole.width, columns * w);
  ASSERT_EQ(whole.height, rows * h);

  // Pixels on the boundary of the set may come out differently in the two renders,
  // as the plane coordinates of a pixel round differently from another centre.
  int close = 0, total = whole.width * whole.height;
  for (int y = 0; y < whole.height; ++y)
    for (int x = 0; x < whole.width; ++x) {
      const image &t = tiles[(y / h) * columns + x / w];
      const unsigned char *p = (const unsigned char *)&t.pixels[3 * ((y % h) * w + x % w)];
      const unsigned char *q = (const unsigned char *)&whole.pixels[3 * (y * whole.width + x)];
      bool same = true;
      for (int c = 0; c < 3; ++c) same = same && abs(p[c] - q[c]) <= 16;
      close += same;
    }
  EXPECT_GE(close, 0.99 * total) << close << " of " << total << " pixels match";
}

// --zoom 3 --tile 2: each frame rendered as four tiles of its own view.
TEST(sequence_cli, zoom_with_tiles_saves_every_tile_of_every_frame) {
  const int frames = 3, n = 2, w = 16, h = 9;
  std::string dir = make_dir("zoom_tile");
  run_result r =
      run_in(dir, {"--zoom", "3", "--tile", "2", "--size", "16x9", "--view", "0.25", "-0.5", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  size_t zoom_begin = r.err.find("INFO\tzoom begin\n");
  size_t tile_begin = r.err.find("INFO\ttile begin\n");
  ASSERT_NE(zoom_begin, std::string::npos) << r.err;
  ASSERT_NE(tile_begin, std::string::npos) << r.err;
  EXPECT_LT(zoom_begin, tile_begin);
  EXPECT_LT(tile_begin, r.err.find("INFO\ttile    1/4\n"));

  std::vector<std::string> names = list_files(dir, "fathomlens_");
  ASSERT_EQ(names.size(), 12u) << r.err;
  EXPECT_EQ(saved_in_order(r.err), names);
  std::vector<image> tiles = read_images(dir, names);
  text_view frame(53, "0.25", "-0.5", 0);
  for (int f = 0; f < frames; ++f) {
    mpfr_set_ui_2exp(frame.radius, 1, 7 - f, MPFR_RNDN);
    for (int row = 0; row < n; ++row)
      for (int column = 0; column < n; ++column) {
        int i = (f * n + row) * n + column;
        EXPECT_EQ(tail_of(names[i]), numbered(f, row, column));
        EXPECT_EQ(tiles[i].comment, tile_view_text(&frame, n, n, w, h, column, row))
            << "frame " << f << " column " << column << " row " << row;
      }
  }
}

// Thirty frames down to radius 2^-22: the method follows the frame's depth (fp32, then
// fp64 where the GL context has it), and every frame keeps the start centre with all the
// bits the --view radius of 1e-20 gave it.
TEST(sequence_cli, deep_zoom_switches_method_and_keeps_the_centre_precision) {
  const char *re = "-0.743643887037158704752191506114774";
  const char *im = "0.131825904205311970493132056385139";
  const int frames = 30, height = 9;
  mpfr_t start_radius;
  mpfr_init2(start_radius, 53);
  mpfr_set_str(start_radius, "1e-20", 10, MPFR_RNDN);
  const int prec = center_precision(start_radius);
  mpfr_clear(start_radius);
  ASSERT_EQ(prec, 83);
  text_view v(prec, re, im, 0);
  {
    // The centre needs its 83 bits: at 53 it would print differently.
    text_view rounded(53, re, im, 0);
    ASSERT_NE(view_text(v.re, v.im, v.radius), view_text(rounded.re, rounded.im, v.radius));
  }

  std::string dir = make_dir("deep_zoom");
  run_result r =
      run_in(dir, {"--zoom", std::to_string(frames), "--size", "16x9", "--view", re, im, "1e-20"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names = list_files(dir, "fathomlens_");
  ASSERT_EQ(names.size(), (size_t)frames) << r.err;
  std::vector<image> images = read_images(dir, names);
  bool fp64 = r.err.find("no FP64 support available") == std::string::npos;
  std::vector<std::string> expected_methods;
  for (int k = 0; k < frames; ++k) {
    mpfr_set_ui_2exp(v.radius, 1, 7 - k, MPFR_RNDN);
    EXPECT_EQ(tail_of(names[k]), numbered(k, 0, 0));
    EXPECT_EQ(images[k].comment, view_text(v.re, v.im, v.radius)) << "frame " << k;
    int bits = pixel_precision(v.radius, height);
    expected_methods.push_back(bits <= 21 || !fp64 ? "fp32" : "fp64");
  }
  ASSERT_EQ(expected_methods.back(), fp64 ? "fp64" : "fp32");  // the run reaches fp64 depth
  EXPECT_EQ(report_methods(r.out), expected_methods) << r.out;
}
