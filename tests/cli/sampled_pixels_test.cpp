// An independent check of finished pictures: pixels sampled on a grid are iterated in
// MPFR from the view the file records (support/mp_iterate.h, no perturbation), and
// whether each escaped must agree with the picture (grey where it escaped, the interior
// colour where not). It catches a picture left flat by a pass that ended while escapes
// were still to come, whatever the report line says.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/mp_iterate.h"
#include "support/ppm.h"
#include "support/run.h"

namespace {

struct sampled_view {
  const char *name;
  std::vector<std::string> args;  // after the binary; the run saves STEM_*.ppm
  const char *file;               // the saved picture to check
  long limit;                     // iterations of the MPFR orbits
};

// The view a saved picture records in its comment: "fathomlens RE + IM i @ R".
bool recorded_view(const picture &p, std::string *re, std::string *im, std::string *radius) {
  char a[200], b[200], c[200];
  if (sscanf(p.comment.c_str(), "fathomlens %199s + %199s i @ %199s", a, b, c) != 3) return false;
  *re = a;
  *im = b;
  *radius = c;
  return true;
}

// Whether the centre of pixel (x, y) of the picture escapes within limit: square pixels,
// the radius half the picture's height, the imaginary part upward.
bool pixel_escapes(const picture &p, const std::string &re, const std::string &im,
                   const std::string &radius, int x, int y, long limit) {
  mpfr_t r, cx, cy, t;
  mpfr_inits2(64, r, t, (mpfr_ptr)0);
  mpfr_set_str(r, radius.c_str(), 10, MPFR_RNDN);
  // The pixel spacing's exponent, and 64 bits below it.
  mpfr_prec_t prec = 64 + std::max(0L, -(long)mpfr_get_exp(r)) + 16;
  mpfr_inits2(prec, cx, cy, (mpfr_ptr)0);
  mpfr_mul_d(t, r, 2.0 / p.h, MPFR_RNDN);
  mpfr_set_str(cx, re.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(cy, im.c_str(), 10, MPFR_RNDN);
  mpfr_t d;
  mpfr_init2(d, 64);
  mpfr_mul_d(d, t, x + 0.5 - 0.5 * p.w, MPFR_RNDN);
  mpfr_add(cx, cx, d, MPFR_RNDN);
  mpfr_mul_d(d, t, 0.5 * p.h - y - 0.5, MPFR_RNDN);
  mpfr_add(cy, cy, d, MPFR_RNDN);
  bool escaped = mp_iterate(cx, cy, prec, limit).escaped;
  mpfr_clears(r, cx, cy, t, d, (mpfr_ptr)0);
  return escaped;
}

// The share of a grid of samples (about 12 x 7) whose picture pixel agrees with MPFR.
double sampled_agreement(const picture &p, long limit, std::string *disagreeing) {
  std::string re, im, radius;
  if (!recorded_view(p, &re, &im, &radius)) {
    ADD_FAILURE() << "no view recorded: " << p.comment;
    return 0;
  }
  std::vector<std::pair<int, int>> samples;
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 12; ++i)
      samples.push_back({(2 * i + 1) * p.w / 24, (2 * j + 1) * p.h / 14});
  std::vector<char> escaped(samples.size());
  std::vector<std::thread> pool;
  int threads = 8;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (size_t k = t; k < samples.size(); k += threads)
        escaped[k] = pixel_escapes(p, re, im, radius, samples[k].first, samples[k].second, limit);
    });
  for (std::thread &t : pool) t.join();
  int agree = 0;
  for (size_t k = 0; k < samples.size(); ++k) {
    const unsigned char *px = p.at(samples[k].first, samples[k].second);
    bool grey = px[0] == px[1] && px[1] == px[2];
    if (grey == (bool)escaped[k])
      agree += 1;
    else
      *disagreeing += " (" + std::to_string(samples[k].first) + "," +
                      std::to_string(samples[k].second) + (escaped[k] ? " escapes)" : " stays)");
  }
  return (double)agree / samples.size();
}

std::string kfr_1e50() { return fixture_path("kfr/LegalizeAdulthood_benchmarks_1e50.kfr"); }
// The samples tell escaped pixels by their grey: the default look, not the file's colours.
const char *const classic[] = {"--palette", "classic"};

}  // namespace

// Views whose pass once ended after a few quiet steps while every pixel was still to
// escape, leaving them flat and reported ok: a reference at the centre that escaped early
// (no nucleus of the box's period found), the same view as a zoom's last frame, and an
// off-centre tile of a deep view whose reference is a nucleus of long period.
TEST(sampled_pixels, pictures_agree_with_mpfr_iteration) {
  const char *view[] = {"--view", "0.3524438399347955489912564893",
                        "-0.3446374474873910796193803294", "1e-15"};
  const sampled_view cases[] = {
      {"early-escaping centre reference",
       {"--one-shot", "--size", "96x54", view[0], view[1], view[2], view[3]},
       "check_0000_00_00.ppm",
       100000},
      {"the same view as a zoom's frame",
       {"--zoom", "60", "--frames", "55", "--size", "64x36", view[0], view[1], view[2], view[3]},
       "check_0055_00_00.ppm",
       100000},
      {"an off-centre tile of the 1e-50 view",
       {"--tile", "3x3", "--tiles", "0", "--size", "320x180", classic[0], classic[1], kfr_1e50()},
       "check_0000_00_00.ppm",
       400000},
  };
  for (const sampled_view &c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = scratch_dir("sampled_pixels");
    std::vector<std::string> argv = {FL_BINARY, "--name", "check"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    run_result r = run_command(argv, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(",ok,fpxx,"), std::string::npos) << r.out;
    picture p = parse_ppm(read_file(dir + "/" + c.file));
    ASSERT_TRUE(p.ok) << c.file;
    std::string disagreeing;
    EXPECT_GE(sampled_agreement(p, c.limit, &disagreeing), 0.97) << disagreeing;
  }
}

// A tiled picture of a deep view is the one-shot of the whole view on the same pixel
// grid: every tile takes its own reference, and none may come out flat.
TEST(sampled_pixels, tiles_of_a_deep_view_equal_its_one_shot) {
  std::string dir = scratch_dir("sampled_pixels_tiles");
  run_result tiles = run_command({FL_BINARY, "--name", "tile", "--tile", "2x2", "--size", "160x90",
                                  classic[0], classic[1], kfr_1e50()},
                                 dir);
  ASSERT_EQ(tiles.status, 0) << tiles.err;
  run_result whole = run_command({FL_BINARY, "--name", "whole", "--one-shot", "--size", "320x180",
                                  classic[0], classic[1], kfr_1e50()},
                                 dir);
  ASSERT_EQ(whole.status, 0) << whole.err;
  picture one = parse_ppm(read_file(dir + "/whole_0000_00_00.ppm"));
  ASSERT_TRUE(one.ok);
  picture joined = one;
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) {
      char name[64];
      snprintf(name, sizeof name, "/tile_0000_%02d_%02d.ppm", row, col);
      picture t = parse_ppm(read_file(dir + name));
      ASSERT_TRUE(t.ok && t.w == 160 && t.h == 90) << name;
      for (int y = 0; y < t.h; ++y)
        joined.pixels.replace(3 * ((size_t)(row * 90 + y) * 320 + col * 160), 3 * 160, t.pixels,
                              3 * (size_t)y * 160, 3 * 160);
    }
  EXPECT_GE(agreement(joined, one), 0.999);
}

// The period-2 disc meets the period-4 bulb at -1.25: in this fp32 view the centre column
// runs between them, and its pixels in the top and bottom rows escape after some 13,000
// iterations. The first step proves the disc's pixels interior at sight; counted as
// escapes, they made the next quiet steps end the pass at 2,048 iterations, and the
// escaping pixels were shown as interior. Every pixel of the column must agree with MPFR.
TEST(sampled_pixels, a_neck_column_agrees_with_mpfr_iteration) {
  for (const char *pipeline : {"compute", "feedback"}) {
    SCOPED_TRACE(pipeline);
    std::string dir = scratch_dir("sampled_pixels_neck");
    run_result r =
        run_command({FL_BINARY, "--name", "neck", "--one-shot", "--size", "96x54", "--pipeline",
                     pipeline, classic[0], classic[1], "--view", "-1.250030426538651720080",
                     "2.631838078851360009075e-05", "0.001953125"},
                    dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(",ok,fp32,"), std::string::npos) << r.out;
    picture p = parse_ppm(read_file(dir + "/neck_0000_00_00.ppm"));
    ASSERT_TRUE(p.ok);
    std::string re, im, radius;
    ASSERT_TRUE(recorded_view(p, &re, &im, &radius)) << p.comment;
    std::vector<char> escaped(p.h);
    std::vector<std::thread> pool;
    for (int t = 0; t < 8; ++t)
      pool.emplace_back([&, t] {
        for (int y = t; y < p.h; y += 8)
          escaped[y] = pixel_escapes(p, re, im, radius, 48, y, 100000);
      });
    for (std::thread &t : pool) t.join();
    int escaping = 0;
    for (int y = 0; y < p.h; ++y) {
      const unsigned char *px = p.at(48, y);
      bool grey = px[0] == px[1] && px[1] == px[2];
      EXPECT_EQ(grey, (bool)escaped[y]) << "row " << y;
      escaping += escaped[y];
    }
    EXPECT_GE(escaping, 6) << "the column's escaping pixels";
  }
}
