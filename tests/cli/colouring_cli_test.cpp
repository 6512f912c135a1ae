// The colouring options and the colouring of kfr files, on the real binary, headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "support/fixtures.h"
#include "support/run.h"

namespace {

// The pixel bytes of a binary PPM file (after its comment lines and header).
std::string ppm_pixels(const std::string &ppm) {
  size_t at = ppm.find('\n') + 1;
  while (at < ppm.size() && ppm[at] == '#') at = ppm.find('\n', at) + 1;
  at = ppm.find('\n', at) + 1;  // size
  at = ppm.find('\n', at) + 1;  // 255
  return ppm.substr(at);
}

// The RGB of pixel (x, y), y from the top.
std::string pixel(const std::string &pixels, int w, int x, int y) {
  char s[8];
  const unsigned char *p = (const unsigned char *)pixels.data() + 3 * (y * w + x);
  snprintf(s, sizeof s, "%02x%02x%02x", p[0], p[1], p[2]);
  return s;
}

run_result render(const std::string &dir, const std::string &name, std::vector<std::string> args) {
  std::vector<std::string> argv = {FL_BINARY, "--one-shot", "--size", "64x36", "--name", name};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, dir, {"DISPLAY"});
}

}  // namespace

// Three kfr files of the same place whose colourings differ give three different
// pictures, each the same on every run, each with its own interior.
TEST(colouring_cli, kfr_palette_fixtures_give_their_own_pictures) {
  std::string dir = scratch_dir("colouring_cli_kfr");
  struct {
    const char *name;
    const char *interior;
    const char *warned;
  } cases[] = {
      {"binary-decomposition", "8000ff", "SmoothMethod, BailoutRadiusPreset, GLSL"},
      {"cycling-waves", "000000", "UseSRGB, GLSL"},
      {"flat-log-de", "000000", "GLSL"},
  };
  std::vector<std::string> pictures;
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    std::string kfr =
        fixture_path(std::string("kfr/LegalizeAdulthood_palettes_") + k.name + ".kfr");
    std::string first;
    for (int run = 0; run < 2; ++run) {
      std::string stem = std::string(k.name) + "_" + std::to_string(run);
      run_result r = render(dir, stem, {kfr});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.err.find("WARN\t" + kfr + ": kfr colouring fields not shown: " + k.warned + "\n"),
                std::string::npos)
          << r.err;
      std::string pixels = ppm_pixels(read_file(dir + "/" + stem + "_0000_00_00.ppm"));
      ASSERT_EQ(pixels.size(), 3u * 64 * 36);
      if (run == 0) first = pixels;
      EXPECT_EQ(pixels, first) << "the same bytes on every run";
    }
    // The centre, 0 + 0i, lies in the main cardioid.
    EXPECT_EQ(pixel(first, 64, 32, 18), k.interior);
    pictures.push_back(first);
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[0], pictures[2]);
  EXPECT_NE(pictures[1], pictures[2]);
  // The command line's colouring wins over the file's.
  std::string kfr = fixture_path("kfr/LegalizeAdulthood_palettes_cycling-waves.kfr");
  run_result r =
      render(dir, "over", {"--interior", "#ff0000", "--shading", "de", "--no-slopes", kfr});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string pixels = ppm_pixels(read_file(dir + "/over_0000_00_00.ppm"));
  EXPECT_EQ(pixel(pixels, 64, 32, 18), "ff0000");
  EXPECT_EQ(pixel(pixels, 64, 0, 0), "ffffff") << "white shaded by DE far from the set";
}

// A palette that cannot be used stops the run before anything renders, saying why.
TEST(colouring_cli, bad_palettes_are_refused) {
  std::string dir = scratch_dir("colouring_cli_bad");
  write_file(dir + "/bad.txt", "#ff0000\n12 34\n");
  write_file(dir + "/empty.txt", "# nothing\n");
  struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--palette", dir + "/bad.txt"},
       "FATAL\t--palette: " + dir +
           "/bad.txt: line 2: expected #rrggbb or r g b (0 to 255), got \"12 34\"\n"},
      {{"--palette", dir + "/empty.txt"},
       "FATAL\t--palette: " + dir + "/empty.txt: no colours (one a line: #rrggbb or r g b)\n"},
      {{"--palette", "sunset"},
       "FATAL\t--palette: sunset: No such file or directory (not a file, nor one of: classic "
       "rainbow fire ocean grey keys)\n"},
      {{"--density", "0"}, "FATAL\t--density: must be positive: 0\n"},
      {{"--density", "nan"}, "FATAL\t--density: not a decimal number: nan\n"},
      {{"--offset", "1x"}, "FATAL\t--offset: not a decimal number: 1x\n"},
      {{"--shading", "pink"}, "FATAL\t--shading: expected de, palette or both, got \"pink\"\n"},
      {{"--colour-method", "cube"},
       "FATAL\t--colour-method: expected standard, sqrt, cbrt, log or distance, got \"cube\"\n"},
      {{"--interior", "12345"},
       "FATAL\t--interior: expected a colour rrggbb or #rrggbb, got \"12345\"\n"},
      {{"--samples", "0"}, "FATAL\t--samples: expected a whole number from 1 to 8, got \"0\"\n"},
      {{"--samples", "9"}, "FATAL\t--samples: expected a whole number from 1 to 8, got \"9\"\n"},
      {{"--samples", "2x"}, "FATAL\t--samples: expected a whole number from 1 to 8, got \"2x\"\n"},
      {{"--slopes", "45", "0", "20"},
       "FATAL\t--slopes: the strength must be positive and the ratio 0 to 100: 0 20\n"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.message);
    run_result r = render(dir, "bad", k.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, k.message + "FATAL\tcouldn't parse command line\n");
  }
  EXPECT_TRUE(list_files(dir, "bad_").empty());
}

// A palette file colours the picture; the same picture with a shifted palette differs
// only outside the interior.
TEST(colouring_cli, palette_file_colours_the_picture) {
  std::string dir = scratch_dir("colouring_cli_file");
  write_file(dir + "/two.txt", "# two stops\n#000000\n255 255 255\n");
  run_result a = render(dir, "a", {"--palette", dir + "/two.txt", "--shading", "palette"});
  run_result b =
      render(dir, "b", {"--palette", dir + "/two.txt", "--shading", "palette", "--offset", "0.5"});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  std::string pa = ppm_pixels(read_file(dir + "/a_0000_00_00.ppm"));
  std::string pb = ppm_pixels(read_file(dir + "/b_0000_00_00.ppm"));
  ASSERT_EQ(pa.size(), pb.size());
  int differ = 0;
  for (int i = 0; i < 64 * 36; ++i) {
    std::string ca = pixel(pa, 64, i % 64, i / 64), cb = pixel(pb, 64, i % 64, i / 64);
    // Grey levels only: the palette runs from black to white.
    EXPECT_TRUE(ca.substr(0, 2) == ca.substr(2, 2) || ca == "ffb200") << ca;
    if (ca == "ffb200") EXPECT_EQ(cb, ca) << "the interior keeps its colour";
    differ += ca != cb;
  }
  EXPECT_GT(differ, 64 * 36 / 2);
}

// A saved image records its colouring and loads back with it, PPM and PNG alike; the
// classic look writes no record, so its files are as they always were.
TEST(colouring_cli, saved_images_load_back_with_their_colours) {
  std::string dir = scratch_dir("colouring_cli_saved");
  for (std::string format : {"ppm", "png"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> extra;
    if (format == "png") extra.push_back("--png");
    std::vector<std::string> args = {"--palette", "fire",       "--slopes", "30",       "40",
                                     "50",        "--interior", "102030",   "--offset", "0.3"};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_EQ(render(dir, "first_" + format, args).status, 0);
    std::string first = dir + "/first_" + format + "_0000_00_00." + format;
    std::vector<std::string> again = extra;
    again.push_back(first);
    run_result r = render(dir, "again_" + format, again);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string saved = read_file(first);
    EXPECT_NE(saved.find("shading=both method=standard smooth=1 flat=0 density=64 offset=0.2999"),
              std::string::npos);
    EXPECT_EQ(read_file(dir + "/again_" + format + "_0000_00_00." + format), saved)
        << "the same picture and the same record";
  }
  // --palette takes a saved image's colouring, not its view.
  ASSERT_EQ(
      render(dir, "taken",
             {"--palette", dir + "/first_png_0000_00_00.png", "--view", "-0.75", "0.1", "1.2"})
          .status,
      0);
  std::string taken = read_file(dir + "/taken_0000_00_00.ppm");
  EXPECT_NE(taken.find("# fathomlens -7.5"), std::string::npos);
  EXPECT_NE(taken.find("offset=0.2999"), std::string::npos);
  EXPECT_NE(taken.find("interior=102030 slopes=1,30,40,50 name=fire"), std::string::npos);
  ASSERT_EQ(render(dir, "plain", {}).status, 0);
  std::string plain = read_file(dir + "/plain_0000_00_00.ppm");
  EXPECT_EQ(plain.find("colouring"), std::string::npos);
  // An older file (no record) over a colouring of the command line keeps that colouring.
  ASSERT_EQ(render(dir, "over", {"--palette", "grey", dir + "/plain_0000_00_00.ppm"}).status, 0);
  EXPECT_NE(read_file(dir + "/over_0000_00_00.ppm").find("name=grey"), std::string::npos);
}

namespace {

double to_linear(double c) {
  c /= 255;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double to_srgb(double l) {
  double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
  return 255 * c;
}

}  // namespace

// --samples 2 is the same view rendered at twice the size, each 2x2 block averaged in
// linear light; its tiles put side by side are the whole picture.
TEST(colouring_cli, samples_average_a_picture_twice_the_size) {
  std::string dir = scratch_dir("colouring_cli_samples");
  std::vector<std::string> view = {"--view", "-0.75", "0.1", "1.2"};
  auto with = [&](std::vector<std::string> a) {
    a.insert(a.end(), view.begin(), view.end());
    return a;
  };
  ASSERT_EQ(render(dir, "aa", with({"--samples", "2", "--size", "32x18"})).status, 0);
  ASSERT_EQ(render(dir, "big", with({"--size", "64x36"})).status, 0);
  ASSERT_EQ(render(dir, "plain", with({"--size", "32x18"})).status, 0);
  run_result tiles = run_command(
      with({FL_BINARY, "--tile", "2x1", "--samples", "2", "--size", "16x18", "--name", "tile"}),
      dir, {"DISPLAY"});
  ASSERT_EQ(tiles.status, 0) << tiles.err;
  std::string aa = ppm_pixels(read_file(dir + "/aa_0000_00_00.ppm"));
  std::string big = ppm_pixels(read_file(dir + "/big_0000_00_00.ppm"));
  std::string plain = ppm_pixels(read_file(dir + "/plain_0000_00_00.ppm"));
  std::string left = ppm_pixels(read_file(dir + "/tile_0000_00_00.ppm"));
  std::string right = ppm_pixels(read_file(dir + "/tile_0000_00_01.ppm"));
  ASSERT_EQ(aa.size(), 3u * 32 * 18);
  ASSERT_EQ(big.size(), 3u * 64 * 36);
  ASSERT_EQ(left.size(), 3u * 16 * 18);
  ASSERT_EQ(right.size(), 3u * 16 * 18);
  int worst = 0, from_plain = 0, seams = 0;
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 32; ++x)
      for (int k = 0; k < 3; ++k) {
        double sum = 0;
        for (int j = 0; j < 2; ++j)
          for (int i = 0; i < 2; ++i)
            sum += to_linear((unsigned char)big[3 * ((2 * y + j) * 64 + 2 * x + i) + k]);
        int want = (int)std::lround(to_srgb(sum / 4));
        int got = (unsigned char)aa[3 * (y * 32 + x) + k];
        worst = std::max(worst, std::abs(got - want));
        from_plain += got != (unsigned char)plain[3 * (y * 32 + x) + k];
        const std::string &tile = x < 16 ? left : right;
        int t = (unsigned char)tile[3 * (y * 16 + x % 16) + k];
        seams += std::abs(t - got) > 16;
      }
  EXPECT_LE(worst, 1) << "within the rounding of the larger picture's bytes";
  EXPECT_GT(from_plain, 32 * 18 / 4) << "anti-aliasing changes the boundary's pixels";
  EXPECT_LE(seams, 32 * 18 * 3 / 100) << "the tiles make the whole picture";

  // A picture whose samples would not fit the largest side is refused before rendering.
  run_result huge = render(dir, "huge", {"--samples", "8", "--size", "200000000x1"});
  EXPECT_EQ(huge.status, 1);
  EXPECT_EQ(huge.err,
            "FATAL\t--samples 8: 200000000x1 pictures would be rendered at 1600000000x8, too "
            "large\n");
  EXPECT_TRUE(list_files(dir, "huge").empty());
}

// Without distance estimation there is no direction for the slopes nor a distance to
// colour: both fall back, each said once, and the picture is the one without them.
TEST(colouring_cli, without_de_slopes_and_distance_fall_back) {
  std::string dir = scratch_dir("colouring_cli_no_de");
  run_result r = render(dir, "lit",
                        {"--no-de", "--palette", "fire", "--slopes", "45", "50", "20",
                         "--colour-method", "distance"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("WARN\tslopes need distance estimation, which --no-de turns off: no "
                       "slopes\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("WARN\tthe distance colour method needs distance estimation, which "
                       "--no-de turns off: standard\n"),
            std::string::npos)
      << r.err;
  ASSERT_EQ(render(dir, "plain", {"--no-de", "--palette", "fire"}).status, 0);
  EXPECT_EQ(ppm_pixels(read_file(dir + "/lit_0000_00_00.ppm")),
            ppm_pixels(read_file(dir + "/plain_0000_00_00.ppm")));
}
