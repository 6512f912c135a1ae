// Runs of the real binary with a parameter file named on the command line.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <regex>

#include "support/fixtures.h"
#include "support/run.h"
#include "support/text_match.h"

// The comment line of a saved picture: "# fathomlens RE + IM i @ R".
static std::string comment_line(const std::string &ppm) {
  size_t start = ppm.find('\n') + 1;
  return ppm.substr(start, ppm.find('\n', start) - start);
}

static std::string only_file(const std::string &dir) {
  std::vector<std::string> files = list_files(dir, "fathomlens_");
  return files.size() == 1 ? dir + "/" + files[0] : "";
}

// A file that does not load ends the run before any window opens: without a display a
// window would fail with "couldn't initialize glfw", which must not appear.
TEST(parameter_file, failing_file_ends_the_run_before_the_window) {
  std::string dir = scratch_dir("parameter_file_failing");
  write_file(dir + "/notes.txt", "nothing to see here\n");
  struct failing_case {
    std::string path;
    std::string loader_error;
  } cases[] = {
      {dir + "/notes.txt", "ERROR\tfailed to parse file: " + dir +
                               "/notes.txt: no view in a format this program reads\n"},
      {dir + "/missing.kfr",
       "ERROR\tfailed to load file: " + dir + "/missing.kfr: No such file or directory\n"},
  };
  for (const failing_case &c : cases) {
    run_result r =
        run_command({FL_BINARY, "--one-shot", "--size", "16x9", c.path}, dir, {"DISPLAY"});
    SCOPED_TRACE(c.path);
    EXPECT_EQ(r.status, 1);
    std::string base = c.path.substr(c.path.rfind('/') + 1);
    EXPECT_EQ(r.out, base + ",parse,,,,,,\n");
    EXPECT_EQ(r.err, c.loader_error + "FATAL\tfailed to load parameters: " + c.path + "\n");
    EXPECT_TRUE(list_files(dir, "fathomlens_").empty());
  }
}

// A kfr file sets the view and names the report line; its view is what gets saved.
TEST(parameter_file, kfr_file_sets_the_view) {
  std::string dir = scratch_dir("parameter_file_kfr");
  std::string kfr = fixture_path("kfr/LegalizeAdulthood_benchmarks_1e14.kfr");
  // At 36 rows a radius of 2e-14 needs 54 bits per pixel: perturbation.
  run_result r = run_command({FL_BINARY, "--one-shot", "--size", "64x36", kfr}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("NOTICE\tloaded parameter file: " + kfr + "\n"), std::string::npos);
  EXPECT_TRUE(std::regex_match(
      r.out, std::regex("LegalizeAdulthood_benchmarks_1e14\\.kfr,ok,fpxx(,[0-9.]+){4},[0-9]+\n")))
      << r.out;
  std::string saved = only_file(dir);
  ASSERT_FALSE(saved.empty());
  // Re: -1.7598171308048478136108250105617982382439999..., Im: -0.01259... (negated),
  // Zoom: 1e14 gives radius 2e-14.
  std::string comment = comment_line(read_file(saved));
  char re[400], im[400], rad[400];
  ASSERT_EQ(sscanf(comment.c_str(), "# fathomlens %399s + %399s i @ %399s", re, im, rad), 3);
  mpfr_t x;
  mpfr_init2(x, 200);
  mpfr_set_str(x, re, 10, MPFR_RNDN);
  EXPECT_NEAR(mpfr_get_d(x, MPFR_RNDN), -1.759817130804848, 1e-15);
  mpfr_set_str(x, im, 10, MPFR_RNDN);
  EXPECT_NEAR(mpfr_get_d(x, MPFR_RNDN), 0.012593310799749865, 1e-17);
  mpfr_set_str(x, rad, 10, MPFR_RNDN);
  EXPECT_DOUBLE_EQ(mpfr_get_d(x, MPFR_RNDN), 2e-14);
  mpfr_clear(x);
}

// The centre and radius of a saved picture's comment line, as doubles.
static bool comment_view(const std::string &ppm, double *re, double *im, double *r) {
  return sscanf(comment_line(ppm).c_str(), "# fathomlens %lf + %lf i @ %lf", re, im, r) == 3;
}

// --entry picks an entry of a Fractint file; without it the first Mandelbrot view loads.
TEST(parameter_file, par_entry_option_selects_the_entry) {
  std::string par = fixture_path("par/LegalizeAdulthood_fractint.par");
  struct {
    std::vector<std::string> entry;
    double re, im, r;
  } cases[] = {
      {{}, -1.860573960015875, -9.34374245e-7, 3.588475e-9},  // Filament
      {{"--entry", "MiniMandelbrot"}, -0.745428495105, -0.11300864443, 8.9407e-7},
  };
  for (auto &c : cases) {
    std::string dir = scratch_dir("parameter_file_par_entry");
    std::vector<std::string> args = {FL_BINARY, "--one-shot", "--size", "16x9"};
    args.insert(args.end(), c.entry.begin(), c.entry.end());
    args.push_back(par);
    run_result r = run_command(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string saved = only_file(dir);
    ASSERT_FALSE(saved.empty());
    double re, im, rad;
    ASSERT_TRUE(comment_view(read_file(saved), &re, &im, &rad));
    EXPECT_NEAR(re, c.re, 1e-4 * c.r);
    EXPECT_NEAR(im, c.im, 1e-4 * c.r);
    EXPECT_NEAR(rad, c.r, 1e-9 * c.r);
  }
}

// A Fractint file or entry that holds no usable Mandelbrot view fails like any unreadable
// file (the same status and report line), and the error says why.
TEST(parameter_file, par_without_mandelbrot_view_is_refused_and_says_why) {
  std::string dir = scratch_dir("parameter_file_par_refused");
  std::string alltypes = fixture_path("par/LegalizeAdulthood_alltypes.par");
  std::string fractint = fixture_path("par/LegalizeAdulthood_fractint.par");
  std::string music = fixture_path("par/LegalizeAdulthood_music.par");
  // Entries whose coordinates give no view: zero height, zero magnification.
  std::string flat = dir + "/flat.par";
  write_file(flat,
             "Julia { type=julia corners=-2/1/-1/1 }\n"
             "Flat { reset=2004 type=mandel corners=-2/1/1/1 }\n"
             "Far { center-mag=0/0/0 }\n");
  std::string bare = dir + "/bare.par";
  write_file(bare, "reset=2004 type=mandel\ncorners=-2/1/1/1\n");
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{alltypes}, "no Mandelbrot entry with coordinates"},
      {{"--entry", "Hypnoteyes", fractint},
       "entry Hypnoteyes is not a Mandelbrot entry (type=julia)"},
      {{"--entry", "Nowhere", fractint}, "no entry named Nowhere"},
      {{"--entry", "silence!", music},
       "entry Silence! has no coordinates (no corners= or center-mag=)"},
      {{flat}, "the coordinates of entry Flat give no valid view"},
      {{"--entry", "far", flat}, "the coordinates of entry Far give no valid view"},
      {{"--entry", "Flat", bare}, "no entry named Flat"},
      {{bare}, "its coordinates give no valid view"},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args = {FL_BINARY, "--one-shot", "--size", "16x9"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    run_result r = run_command(args, dir, {"DISPLAY"});
    const std::string &file = c.args.back();
    SCOPED_TRACE(c.args.front() + " " + file);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR\tfailed to parse file: " + file + ": " + c.reason +
                         "\nFATAL\tfailed to load parameters: " + file + "\n");
    EXPECT_EQ(r.out, file.substr(file.rfind('/') + 1) + ",parse,,,,,,\n");
  }
  EXPECT_TRUE(list_files(dir, "fathomlens_").empty());
}

// --entry where it cannot choose anything (no file, or a file of another format) warns
// and the run goes on with the view it would have had without it; with a Fractint file
// it says nothing.
TEST(parameter_file, entry_without_a_fractint_file_warns_and_goes_on) {
  std::string kfr = fixture_path("kfr/LegalizeAdulthood_benchmarks_1e14.kfr");
  std::string gif = fixture_path("gif/LegalizeAdulthood_gold-mandel.gif");
  std::string par = fixture_path("par/LegalizeAdulthood_demo.par");
  const struct {
    std::vector<std::string> args;
    std::string warning;
    std::string report_name;
  } cases[] = {
      {{}, "WARN\t--entry Filament: no parameter file is named: the option has no effect\n", ""},
      {{kfr},
       "WARN\t--entry Filament: " + kfr + " is not a Fractint PAR file: the option has no effect\n",
       "LegalizeAdulthood_benchmarks_1e14.kfr"},
      {{gif},
       "WARN\t--entry Filament: " + gif + " is not a Fractint PAR file: the option has no effect\n",
       "LegalizeAdulthood_gold-mandel.gif"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.report_name);
    std::string plain_dir = scratch_dir("parameter_file_entry_plain");
    std::string entry_dir = scratch_dir("parameter_file_entry_warned");
    std::vector<std::string> args = {FL_BINARY, "--one-shot", "--size", "16x9"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    run_result plain = run_command(args, plain_dir);
    args.insert(args.begin() + 1, {"--entry", "Filament"});
    run_result r = run_command(args, entry_dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    EXPECT_EQ(text_count(r.err, "WARN\t"), 1) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find(',')), c.report_name);
    EXPECT_EQ(r.out, plain.out);
    std::string saved = only_file(entry_dir), saved_plain = only_file(plain_dir);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(comment_line(read_file(saved)), comment_line(read_file(saved_plain)));
  }
  std::string dir = scratch_dir("parameter_file_entry_par");
  run_result r =
      run_command({FL_BINARY, "--one-shot", "--size", "16x9", "--entry", "Mandel_Demo", par}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("WARN"), std::string::npos) << r.err;
}

// The Title text of a saved PNG: the view in the comment line's form.
static std::string png_title(const std::string &png) {
  std::string key = std::string("tEXtTitle") + '\0';
  size_t at = png.find(key);
  if (at == std::string::npos || at < 4) return "";
  size_t length = 0;
  for (int i = 4; i > 0; --i) length = length << 8 | (unsigned char)png[at - i];
  return png.substr(at + key.size(), length - 6);
}

// A picture saved by the program loads back to exactly the view it records, as PPM and
// with --png as PNG (the same names with ".png"): rendering it again saves the same view.
TEST(parameter_file, saved_picture_loads_back_to_its_view) {
  struct {
    std::vector<std::string> format;
    const char *extension, *signature;
    std::string (*view_text)(const std::string &file);
  } cases[] = {
      {{}, "ppm", "P6\n", comment_line},
      {{"--png"}, "png", "\x89PNG\r\n\x1a\n", png_title},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.extension);
    std::string first = scratch_dir(std::string("parameter_file_roundtrip_1") + c.extension);
    std::string second = scratch_dir(std::string("parameter_file_roundtrip_2") + c.extension);
    std::vector<std::string> args = {FL_BINARY, "--one-shot", "--size", "16x9"};
    args.insert(args.end(), c.format.begin(), c.format.end());
    std::vector<std::string> view = {"--view", "-0.74364388703715101234567",
                                     "0.13182590420533012345678", "3.3e-9"};
    std::vector<std::string> again_args = args;
    args.insert(args.end(), view.begin(), view.end());
    run_result a = run_command(args, first);
    ASSERT_EQ(a.status, 0) << a.err;
    std::string saved = only_file(first);
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(std::regex_match(
        saved, std::regex(".*/fathomlens_[0-9_-]+_0000_00_00\\." + std::string(c.extension))))
        << saved;
    std::string bytes = read_file(saved);
    EXPECT_EQ(bytes.compare(0, strlen(c.signature), c.signature), 0);
    std::string text = c.view_text(bytes);
    double re, im, r;
    ASSERT_TRUE(sscanf(text.c_str(), "%lf + %lf i @ %lf", &re, &im, &r) == 3 ||
                sscanf(text.c_str(), "# fathomlens %lf + %lf i @ %lf", &re, &im, &r) == 3)
        << text;
    EXPECT_NEAR(re, -0.743643887037151, 1e-15);
    EXPECT_NEAR(im, 0.131825904205330, 1e-15);
    EXPECT_DOUBLE_EQ(r, 3.3e-9);

    again_args.push_back(saved);
    run_result b = run_command(again_args, second);
    ASSERT_EQ(b.status, 0) << b.err;
    std::string again = only_file(second);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(c.view_text(read_file(again)), text);
    EXPECT_EQ(b.out.substr(0, b.out.find(',')), saved.substr(saved.rfind('/') + 1));
  }
}
