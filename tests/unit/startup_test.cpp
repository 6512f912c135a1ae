// The command line: every error with its exact messages, the option effects, the
// run-mode rule, and the fixed texts.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "support/capture.h"

namespace {

// One parse of a command line; the arguments live as long as the record that points
// into them.
class startup_test : public ::testing::Test {
 protected:
  // Set up by SetUp and reset by each parse, so a test body can read it after any parse and sees
  // only what the latest command line did to it.
  options o;
  // Owns the characters of the latest command line, the program name included. Replacing or
  // resizing it invalidates the pointers in argv and any option text that points into it, such as
  // o.filename.
  std::vector<std::string> args;
  // Pointers into args plus a closing null, so its size is one more than the argument count. Tests
  // index it like the argv of main: argv[1] is the first argument they passed.
  std::vector<char *> argv;
  // Text logged by the latest parse, replaced on each call. The rule tests append to it or
  // overwrite it with a rule's own output.
  std::string log;

  // Runs before each test. The options must be initialised here because parse begins by clearing
  // them, and level 4 lets warnings and notices through while info messages stay silent.
  void SetUp() override {
    log_level = 4;
    options_init(&o);
  }
  // Releases what the last parse left in the options, also after a failed parse that kept an
  // earlier view. The log level is global and the banner test raises it to 5, so it is put back
  // for the tests that follow.
  void TearDown() override {
    options_clear(&o);
    log_level = 4;
  }

  // Returns the parser's verdict and leaves its log text in log. Each call starts again from the
  // defaults, so one test can run a whole table of command lines without one row's options
  // reaching the next.
  bool parse(std::vector<std::string> a) {
    // The old record is cleared while args still holds the strings it may point to; only
    // afterwards are they replaced.
    options_clear(&o);
    options_init(&o);
    args = std::move(a);
    // The parser gets the program name in slot 0, as main would. With {"--de", "dir/a.kfr"} the
    // file name is therefore argv[2].
    args.insert(args.begin(), "fathomlens");
    argv.clear();
    // Pointers are taken only once args has its final size, since the insert above may move the
    // strings. &s[0] is writable and valid for an empty argument too, where it points at the
    // terminator.
    for (std::string &s : args) argv.push_back(&s[0]);
    // Gives argv[argc] the null that main guarantees. The count passed below comes from args, so
    // this extra entry is not counted.
    argv.push_back(nullptr);
    bool ok = false;
    // The result leaves the lambda through the captured ok, because capture_log hands back the
    // logged text.
    log = capture_log([&] { ok = parse_command_line(&o, (int)args.size(), argv.data()); });
    return ok;
  }

  // Parses, then applies the run-mode rule; the log holds both.
  bool parse_and_rule(std::vector<std::string> a) {
    // On a parse error the rule is not run, so log holds the parser's messages alone and the
    // caller's comparison shows which of the two steps failed.
    if (!parse(std::move(a))) return false;
    bool ok = false;
    // Appends, so a warning from parsing followed by a rule error would be seen in the order it
    // was logged.
    log += capture_log([&] { ok = run_mode_rule(&o); });
    return ok;
  }
};

// Builds the label shown when a table row fails. The quotes make empty arguments and leading
// spaces visible: {"--zoom", " 7"} becomes '--zoom' ' 7'.
std::string describe(const std::vector<std::string> &args) {
  std::string s;
  for (const std::string &a : args) s += "'" + a + "' ";
  return s;
}

// True when x has exactly prec bits and the value that text rounds to at that precision. Parsing
// the decimal text again here makes the comparison exact even for numbers binary can't hold, such
// as 0.1.
bool equals(const mpfr_t x, const char *text, mpfr_prec_t prec) {
  mpfr_t want;
  mpfr_init2(want, prec);
  mpfr_set_str(want, text, 10, MPFR_RNDN);
  // The precision needs its own check because equal values may differ in it: -0.75 is exact at 53
  // bits and at 349. A NaN in x compares unequal, so it fails as well.
  bool same = mpfr_equal_p(x, want) && mpfr_get_prec(x) == prec;
  mpfr_clear(want);
  return same;
}

// A second, literal copy of the help text, so that a change to the printed usage fails the test
// until it is repeated here. The program name in the first line must match the argument the usage
// test gives print_usage.
const char *const usage_copy =
    "some/dir/prog [argument]* [filename]\n"
    "Arguments:\n"
    "\n"
    "    --help              show this usage message and exit\n"
    "    --version           show the version string and exit\n"
    "\n"
    "    --view X Y R        set view coordinates to X + i Y @ R\n"
    "\n"
    "    --verbose level     set the log message verbosity\n"
    "                        valid levels (from quiet to noisy) are:\n"
    "                        fatal error warn notice info debug\n"
    "    --size WxH          set window size\n"
    "    --de                compute distance estimates (default)\n"
    "    --no-de             don't compute distance estimates\n"
    "    --no-approx         plain perturbation: no approximation and no rebasing\n"
    "                        (with glitch passes)\n"
    "    --series            deep views: series approximation and glitch passes\n"
    "                        instead of rebasing with bilinear approximation\n"
    "\n"
    "    --weight W          how dark to make the boundary (default 0.0)\n"
    "    --glitch            highlight glitches in ugly colours\n"
    "    --no-glitch         try to mask glitches (default)\n"
    "    --max-glitch G      percentage of glitches allowed (default 0.02)\n"
    "                        lower value gives better image at higher cost\n"
    "    --sharpness S       how sharp to make visible interior (default 0.01)\n"
    "                        lower value gives better image at higher cost\n"
    "\n"
    "    --interactive       start in interactive mode (default)\n"
    "    --one-shot          render one image and exit\n"
    "    --tile N[xM]        render a large image as NxM tiles\n"
    "                        M defaults to N if it isn't specified\n"
    "                        final image size is (W*N)x(H*M)\n"
    "    --zoom F            render a zoom-in sequence of F frames\n"
    "                        can be combined with --tile\n"
    "    --tiles A-B         render only tiles A to B (row by row from 0)\n"
    "    --frames A-B        render only frames A to B (from 0)\n"
    "    --name STEM         name output files STEM_FFFF_RR_CC.ppm\n"
    "                        instead of fathomlens_DATE_TIME_FFFF_RR_CC.ppm;\n"
    "                        tiles and frames whose file exists are not rendered again\n"
    "    --overhead          quit after startup without rendering anything\n"
    "                        might be useful for benchmarking\n"
    "    --png               save PNG files (.png) instead of PPM (.ppm)\n"
    "    --exr               save OpenEXR files (.exr) with the raw iteration data\n"
    "                        (channels N NF DEX DEY T) beside R G B\n"
    "    --video FILE.mp4    render a zoom video (H.264 in MP4) from radius 2 down to\n"
    "                        the view's radius, reprojected from keyframes\n"
    "    --video-from R      start the video at radius R instead of 2\n"
    "    --fps N             video frames a second (default 60)\n"
    "    --seconds S         the video's length, or\n"
    "    --zoom-speed D      its speed in doublings a second (default 1)\n"
    "    --quality Q         x264 quality, 0 (best) to 51 (default 20)\n"
    "    --keyframe-scale K  keyframes at K times the frame's size, 1 (faster) to\n"
    "                        2 (sharper); default 1.5\n"
    "    --keyframes A-B     render only keyframes A to B of a --video run, saved as\n"
    "                        STEM_KKKK_00_00.exr (needs --name); a --video run with\n"
    "                        --name loads the keyframes it finds saved\n"
    "    --pipeline P        run the steps as compute shaders (compute, the default\n"
    "                        where OpenGL 4.3 has them) or through transform\n"
    "                        feedback (feedback)\n"
    "    --entry NAME        the entry of a Fractint parameter file to load\n"
    "                        (default: its first Mandelbrot entry with a view)\n"
    "\n"
    "    --nucleus           print the period, nucleus and size of the minibrot of\n"
    "                        the lowest period in the view's box; with a mode,\n"
    "                        render the view that frames it\n"
    "    --dive N            go N levels down from the view's minibrot, each the\n"
    "                        minibrot of the next embedded Julia set; --one-shot\n"
    "                        saves every level (frames 0001 .. N)\n"
    "    --frame F           a minibrot's view has radius F times its size\n"
    "                        (default 2.5)\n"
    "\n"
    "    --palette P         colour through palette P: a palette file (one colour a\n"
    "                        line, #rrggbb or r g b), a kfr file's colouring, or one\n"
    "                        of rainbow fire ocean grey keys; classic: the default\n"
    "                        look, also over a parameter file's colouring\n"
    "    --shading S         de (white shaded by distance estimate, the default),\n"
    "                        palette (the palette alone) or both\n"
    "    --colour-method M   what the palette colours: standard, sqrt, cbrt, log\n"
    "                        (of the smooth iteration count) or distance\n"
    "    --density D         units of that value per palette cycle (default 64)\n"
    "    --offset O          shift the palette by O cycles (default 0)\n"
    "    --banded            integer iteration counts: bands instead of gradients\n"
    "    --flat              each palette colour a flat band, not blended\n"
    "    --interior RRGGBB   the interior's colour\n"
    "    --slopes A P R      light from angle A degrees, strength P, ratio R percent\n"
    "    --no-slopes         no slopes (also over a kfr file's)\n"
    "    --samples N         anti-aliasing: N x N samples a pixel (1 to 8), averaged\n"
    "                        in linear light (one-shot, tile, zoom and video runs)\n"
    "\n"
    "Only use at most one of: --interactive --one-shot (--tile --zoom) --video\n"
    "\n"
    "If a filename argument is given, it will be loaded to set the\n"
    "viewing parameters.\n";

}  // namespace

// Pins the values an empty command line leaves, which other tests rely on, such as the width of
// 1280 expected when --help comes before --size.
TEST_F(startup_test, defaults) {
  ASSERT_TRUE(parse({}));
  EXPECT_EQ(log, "");
  EXPECT_EQ(o.width, 1280);
  EXPECT_EQ(o.height, 720);
  EXPECT_EQ(o.weight, 0.0);
  EXPECT_EQ(o.max_glitch, 0.02);
  EXPECT_EQ(o.sharpness, 0.01);
  EXPECT_TRUE(o.de);
  EXPECT_TRUE(o.approx);
  EXPECT_FALSE(o.series);
  EXPECT_FALSE(o.show_glitches);
  EXPECT_EQ(o.verbose, 4);
  // Run-mode flags are all still false here, interactive included. The parser records only what
  // was asked for; choosing a mode is left to run_mode_rule.
  EXPECT_FALSE(o.version || o.help || o.interactive || o.one_shot || o.tile || o.zoom ||
               o.overhead || o.has_view);
  EXPECT_EQ(o.tile_columns, 0);
  EXPECT_EQ(o.tile_rows, 0);
  EXPECT_EQ(o.zoom_frames, 0);
  EXPECT_EQ(o.filename, nullptr);
  // The run-mode rule makes interactive the default.
  EXPECT_TRUE(run_mode_rule(&o));
  // Set by the call just above, not by the parser, so code that reads the mode must run the rule
  // first.
  EXPECT_TRUE(o.interactive);
}

// Each row is one failing command line with the complete log it must produce. The comparison is
// exact, so an extra, missing or reordered message fails, and a deprecated spelling must show its
// warning ahead of the fatal line. For a bad value after -tile the fatal line says --tile, but for
// an absent value it repeats -tile.
TEST_F(startup_test, every_error_has_its_exact_messages) {
  struct row {
    std::vector<std::string> args;
    // All messages of the parse in order, each as level, tab, text and newline.
    const char *log;
  } rows[] = {
      // a missing value, named as typed
      {{"--view"}, "FATAL\t--view: argument expected\n"},
      {{"--view", "0", "0"}, "FATAL\t--view: argument expected\n"},
      {{"--verbose"}, "FATAL\t--verbose: argument expected\n"},
      {{"--tile"}, "FATAL\t--tile: argument expected\n"},
      {{"--zoom"}, "FATAL\t--zoom: argument expected\n"},
      {{"--size"}, "FATAL\t--size: argument expected\n"},
      {{"--weight"}, "FATAL\t--weight: argument expected\n"},
      {{"--max-glitch"}, "FATAL\t--max-glitch: argument expected\n"},
      {{"--sharpness"}, "FATAL\t--sharpness: argument expected\n"},
      {{"--de", "-tile"},
       "WARN\tdeprecated: -tile  use --tile instead\nFATAL\t-tile: argument expected\n"},
      {{"-zoom"}, "WARN\tdeprecated: -zoom  use --zoom instead\nFATAL\t-zoom: argument expected\n"},
      {{"-size"}, "WARN\tdeprecated: -size  use --size instead\nFATAL\t-size: argument expected\n"},
      {{"-weight"},
       "WARN\tdeprecated: -weight  use --weight instead\nFATAL\t-weight: argument expected\n"},
      // the view radius
      {{"--view", "0", "0", "0"}, "FATAL\t--view: invalid radius: 0\n"},
      {{"--view", "0", "0", "-0"}, "FATAL\t--view: invalid radius: -0\n"},
      {{"--view", "0", "0", "-1"}, "FATAL\t--view: invalid radius: -1\n"},
      {{"--view", "0", "0", "inf"}, "FATAL\t--view: invalid radius: inf\n"},
      {{"--view", "0", "0", "nan"}, "FATAL\t--view: invalid radius: nan\n"},
      {{"--view", "0", "0", "abc"}, "FATAL\t--view: invalid radius: abc\n"},
      {{"--view", "0", "0", ""}, "FATAL\t--view: invalid radius: \n"},
      {{"--view", "0", "0", "--help"}, "FATAL\t--view: invalid radius: --help\n"},
      // the log level
      {{"--verbose", "loud"},
       "FATAL\t--verbose: invalid level: loud\n"
       "NOTICE\t--verbose: valid levels: fatal error warn notice info debug\n"},
      {{"--verbose", "DEBUG"},
       "FATAL\t--verbose: invalid level: DEBUG\n"
       "NOTICE\t--verbose: valid levels: fatal error warn notice info debug\n"},
      {{"--verbose", "5"},
       "FATAL\t--verbose: invalid level: 5\n"
       "NOTICE\t--verbose: valid levels: fatal error warn notice info debug\n"},
      // tiles
      {{"--tile", "3x"}, "FATAL\t--tile: invalid dimensions: 3x\n"},
      {{"--tile", "x3"}, "FATAL\t--tile: invalid dimensions: x3\n"},
      {{"-tile", "x"},
       "WARN\tdeprecated: -tile  use --tile instead\nFATAL\t--tile: invalid dimensions: x\n"},
      {{"--tile", "0x2"}, "FATAL\t--tile: dimensions must be positive: 0x2\n"},
      {{"--tile", "2x-1"}, "FATAL\t--tile: dimensions must be positive: 2x-1\n"},
      {{"--tile", "0"}, "FATAL\t--tile: dimension must be positive: 0\n"},
      {{"--tile", "abc"}, "FATAL\t--tile: invalid dimension: abc (a whole decimal number)\n"},
      {{"--tile", "4abc"}, "FATAL\t--tile: invalid dimension: 4abc (a whole decimal number)\n"},
      {{"--tile", "2X3"}, "FATAL\t--tile: invalid dimension: 2X3 (a whole decimal number)\n"},
      {{"--tile", "2.5"}, "FATAL\t--tile: invalid dimension: 2.5 (a whole decimal number)\n"},
      {{"--tile", "-2"}, "FATAL\t--tile: dimension must be positive: -2\n"},
      // zoom
      {{"--zoom", "0"}, "FATAL\t--zoom: frame count must be positive: 0\n"},
      {{"--zoom", "abc"}, "FATAL\t--zoom: invalid frame count: abc (a whole decimal number)\n"},
      {{"--zoom", "1e5"}, "FATAL\t--zoom: invalid frame count: 1e5 (a whole decimal number)\n"},
      {{"--zoom", "7frames"},
       "FATAL\t--zoom: invalid frame count: 7frames (a whole decimal number)\n"},
      {{"--zoom", " 7"}, "FATAL\t--zoom: invalid frame count:  7 (a whole decimal number)\n"},
      {{"--zoom", "99999999999"},
       "FATAL\t--zoom: frame count too large: 99999999999 (at most 2147483647)\n"},
      {{"-zoom", "-4"},
       "WARN\tdeprecated: -zoom  use --zoom instead\nFATAL\t--zoom: frame count must be positive: "
       "-4\n"},
      // size
      {{"--size", "640"}, "FATAL\t--size: invalid dimensions: 640\n"},
      {{"--size", "640X480"}, "FATAL\t--size: invalid dimensions: 640X480\n"},
      {{"--size", "--help"}, "FATAL\t--size: invalid dimensions: --help\n"},
      {{"--size", "0x480"}, "FATAL\t--size: dimensions must be positive: 0x480\n"},
      {{"-size", "640x0"},
       "WARN\tdeprecated: -size  use --size instead\nFATAL\t--size: dimensions must be positive: "
       "640x0\n"},
      {{"--size", "0x480", "--help"}, "FATAL\t--size: dimensions must be positive: 0x480\n"},
      {{"--size", "160x90junk"}, "FATAL\t--size: invalid dimensions: 160x90junk\n"},
      {{"--size", "800x600extra"}, "FATAL\t--size: invalid dimensions: 800x600extra\n"},
      {{"--size", " 16x9"}, "FATAL\t--size: invalid dimensions:  16x9\n"},
      {{"--size", "16x+9"}, "FATAL\t--size: invalid dimensions: 16x+9\n"},
      {{"--size", "1073741825x1"},
       "FATAL\t--size: dimensions too large: 1073741825x1 (each at most 1073741824)\n"},
      {{"--size", "99999999999x1"},
       "FATAL\t--size: dimensions too large: 99999999999x1 (each at most 1073741824)\n"},
      {{"--size", "1x99999999999999999999999"},
       "FATAL\t--size: dimensions too large: 1x99999999999999999999999 (each at most "
       "1073741824)\n"},
      {{"--size", "-99999999999x1"},
       "FATAL\t--size: dimensions must be positive: -99999999999x1\n"},
      {{"--tile", "2x5junk"}, "FATAL\t--tile: invalid dimensions: 2x5junk\n"},
      {{"--tile", "2x1073741825"},
       "FATAL\t--tile: dimensions too large: 2x1073741825 (each at most 1073741824)\n"},
      // the weight: decimal and finite
      {{"--weight", "nan"}, "FATAL\t--weight: invalid weight: nan\n"},
      {{"--weight", "-inf"}, "FATAL\t--weight: invalid weight: -inf\n"},
      {{"--weight", "infinity"}, "FATAL\t--weight: invalid weight: infinity\n"},
      {{"--weight", "0x10"}, "FATAL\t--weight: invalid weight: 0x10\n"},
      {{"--weight", " -0X1p3"}, "FATAL\t--weight: invalid weight:  -0X1p3\n"},
      {{"--weight", "1e999"}, "FATAL\t--weight: invalid weight: 1e999\n"},
      {{"--weight", "3.25junk"}, "FATAL\t--weight: invalid weight: 3.25junk\n"},
      {{"--weight", "abc"}, "FATAL\t--weight: invalid weight: abc\n"},
      {{"--weight", "--help"}, "FATAL\t--weight: invalid weight: --help\n"},
      // the glitch share and the sharpness: decimal, finite, in range
      {{"--max-glitch", "nan"},
       "FATAL\t--max-glitch: invalid percentage: nan (a decimal number from 0 to 100)\n"},
      {{"--max-glitch", "250"},
       "FATAL\t--max-glitch: invalid percentage: 250 (a decimal number from 0 to 100)\n"},
      {{"--max-glitch", "-3"},
       "FATAL\t--max-glitch: invalid percentage: -3 (a decimal number from 0 to 100)\n"},
      {{"--max-glitch", "abc"},
       "FATAL\t--max-glitch: invalid percentage: abc (a decimal number from 0 to 100)\n"},
      {{"--sharpness", "-1"},
       "FATAL\t--sharpness: invalid sharpness: -1 (a decimal number from 0 to 1)\n"},
      {{"--sharpness", "2"},
       "FATAL\t--sharpness: invalid sharpness: 2 (a decimal number from 0 to 1)\n"},
      {{"--sharpness", "1e-3xyz"},
       "FATAL\t--sharpness: invalid sharpness: 1e-3xyz (a decimal number from 0 to 1)\n"},
      // the view centre: finite, and no deeper than files may go
      {{"--view", "nan", "0", "0.001"}, "FATAL\t--view: invalid centre: nan 0\n"},
      {{"--view", "inf", "0", "1"}, "FATAL\t--view: invalid centre: inf 0\n"},
      {{"--view", "0", "-inf", "1"}, "FATAL\t--view: invalid centre: 0 -inf\n"},
      {{"--view", "", "0", "1"}, "FATAL\t--view: invalid centre:  0\n"},
      {{"--view", "0", "", "1"}, "FATAL\t--view: invalid centre: 0 \n"},
      {{"--view", "abc", "def", "1"}, "FATAL\t--view: invalid centre: abc def\n"},
      {{"--view", "0x1p-2", "0", "1"}, "FATAL\t--view: invalid centre: 0x1p-2 0\n"},
      {{"--view", "0", "1.5junk", "1"}, "FATAL\t--view: invalid centre: 0 1.5junk\n"},
      {{"--view", "0", "0", "0.5x"}, "FATAL\t--view: invalid radius: 0.5x\n"},
      {{"--view", "0", "0", "0x1p-2"}, "FATAL\t--view: invalid radius: 0x1p-2\n"},
      {{"--view", "0", "0", "1e-301100"},
       "FATAL\t--view: radius too small: 1e-301100 (the centre would need more than 1000000 "
       "bits)\n"},
      // piece ranges: digits only, FIRST-LAST or one number, not empty
      {{"--tiles"}, "FATAL\t--tiles: argument expected\n"},
      {{"--frames"}, "FATAL\t--frames: argument expected\n"},
      {{"--name"}, "FATAL\t--name: argument expected\n"},
      {{"--tiles", "3-2"}, "FATAL\t--tiles: empty range: 3-2\n"},
      {{"--frames", "1-0"}, "FATAL\t--frames: empty range: 1-0\n"},
      {{"a.par", "--entry"}, "FATAL\t--entry: argument expected\n"},
      // file names
      {{"a.ppm", "b.ppm"}, "FATAL\tunexpected argument: b.ppm\n"},
      {{"a.ppm", "-bogus"}, "FATAL\tunexpected argument: -bogus\n"},
      // "--" and no such file: an unknown option, wherever it stands
      {{"--approx", "a.ppm"}, "FATAL\tunknown option --approx (see --help)\n"},
      {{"a.ppm", "--bogus"}, "FATAL\tunknown option --bogus (see --help)\n"},
      {{"--"}, "FATAL\tunknown option -- (see --help)\n"},
  };
  // Rows are independent since parse resets the options, and the EXPECT checks let the loop go on,
  // so one run reports every row that differs.
  for (const row &r : rows) {
    EXPECT_FALSE(parse(r.args)) << describe(r.args);
    EXPECT_EQ(log, r.log) << describe(r.args);
    // Some rows contain --help, either consumed as a value, as in --size --help, or standing after
    // an error, as in --size 0x480 --help. In neither case may it count as a request for help.
    EXPECT_FALSE(o.help) << describe(r.args);
  }
  // Both range options must refuse the same 13 malformed values with the same wording, so 26
  // parses are made. 2147483648 is one more than an int holds and is reported as an invalid range,
  // whereas 3-2 in the table above is well formed but empty and gets a different message with no
  // notice.
  for (const char *option : {"--tiles", "--frames"})
    for (const char *value : {"", "x", "1-", "-1", "-1-2", "1--2", "1-2x", "+1", " 1", "1 -2",
                              "0x10", "2147483648", "0-99999999999"}) {
      // Tags the failures of this pass with option and value, since both checks below look the
      // same for all 26 combinations.
      SCOPED_TRACE(std::string(option) + " '" + value + "'");
      EXPECT_FALSE(parse({option, value}));
      // Two messages are expected, the fatal line quoting the value as typed and then a notice
      // explaining the form. An empty value leaves nothing after "invalid range: ".
      EXPECT_EQ(log, std::string("FATAL\t") + option + ": invalid range: " + value + "\n" +
                         "NOTICE\t" + option +
                         ": a range is FIRST-LAST or one number, counted from 0\n");
    }
  // Stems that would leave the folder, hide the file, read as an option or break a shell
  // command are refused.
  for (const std::string &stem :
       {std::string(""), std::string("a/b"), std::string("/tmp/x"), std::string(".."),
        std::string(".hidden"), std::string("-x"), std::string("a b"), std::string("a\nb"),
        std::string("x;rm"), std::string("a*"), std::string("$HOME"), std::string(201, 'a')}) {
    // Names the stem in any failure of this pass. The last one is 201 letters, one over the limit;
    // the 200-letter stem accepted in option_effects pins the other side of that boundary.
    SCOPED_TRACE("--name '" + stem + "'");
    EXPECT_FALSE(parse({"--name", stem}));
    // The refused stem is echoed unchanged, so for "a\nb" the fatal message itself spans two
    // lines.
    EXPECT_EQ(
        log,
        "FATAL\t--name: unsafe file name stem: " + stem + "\n" +
            "NOTICE\t--name: use 1 to 200 letters, digits and _.+- not starting with . or -\n");
    // A refused stem must not be stored, so later code can take a non-null name as one that passed
    // the check.
    EXPECT_EQ(o.name, nullptr);
  }
}

// Each row is a command line that must parse, with its complete log and a function that checks the
// fields it should have changed. Rows with an empty log also prove that the accepted form draws no
// warning.
TEST_F(startup_test, option_effects) {
  // Expected from a row that also asks for --verbose fatal.
  const std::string warn_weight = "WARN\tdeprecated: -weight  use --weight instead\n";
  struct row {
    std::vector<std::string> args;
    std::string log;
    // Lambdas without captures convert to this plain function pointer. They see only the options
    // passed in, so the expected values are written inside each one.
    void (*check)(const options &o);
  } rows[] = {
      // help and version stop parsing: nothing after them is examined
      {{"--size", "640x480", "--help"},
       "",
       [](const options &o) {
         EXPECT_TRUE(o.help);
         // Options ahead of --help keep their effect; stopping there doesn't undo them.
         EXPECT_EQ(o.width, 640);
         EXPECT_EQ(o.height, 480);
       }},
      {{"--help", "--size", "0x480", "a", "b"},
       "",
       [](const options &o) {
         EXPECT_TRUE(o.help);
         // Still the default: --size 0x480 after --help would be a fatal error if it were read,
         // and so would the second file name.
         EXPECT_EQ(o.width, 1280);
         EXPECT_EQ(o.filename, nullptr);
       }},
      {{"--help", "--version"},
       "",
       [](const options &o) {
         EXPECT_TRUE(o.help);
         // Parsing ended at --help, so only the first of the two requests is recorded. The next
         // row shows the same in the other order, with the short forms.
         EXPECT_FALSE(o.version);
       }},
      {{"-V", "-h"},
       "",
       [](const options &o) {
         EXPECT_TRUE(o.version);
         EXPECT_FALSE(o.help);
       }},
      {{"--version", "--zoom", "0"},
       "",
       [](const options &o) {
         EXPECT_TRUE(o.version);
         // A zero frame count is an error by itself, so the successful parse shows that --version
         // ended the reading before --zoom.
         EXPECT_FALSE(o.zoom);
       }},
      // deprecated aliases warn while parsing, whatever --verbose says
      {{"--verbose", "fatal", "-weight", "2"},
       warn_weight,
       [](const options &o) {
         // Levels count from 1 for fatal up to 6 for debug. The choice is stored in the options,
         // and the warning for -weight is expected although it comes after the request for fatal
         // messages only.
         EXPECT_EQ(o.verbose, 1);
         EXPECT_EQ(o.weight, 2.0);
       }},
      {{"-no-de"},
       "WARN\tdeprecated: -no-de  use --no-de instead\n",
       [](const options &o) { EXPECT_FALSE(o.de); }},
      {{"-glitch"},
       "WARN\tdeprecated: -glitch  use --glitch instead\n",
       [](const options &o) { EXPECT_TRUE(o.show_glitches); }},
      {{"-bench"},
       "WARN\tdeprecated: -bench  use --one-shot instead\n",
       [](const options &o) { EXPECT_TRUE(o.one_shot); }},
      {{"-tile", "4"},
       "WARN\tdeprecated: -tile  use --tile instead\n",
       [](const options &o) {
         EXPECT_TRUE(o.tile);
         // A single number fills both directions, so 4 means 4 columns by 4 rows.
         EXPECT_EQ(o.tile_columns, 4);
         EXPECT_EQ(o.tile_rows, 4);
       }},
      {{"-zoom", "9"},
       "WARN\tdeprecated: -zoom  use --zoom instead\n",
       [](const options &o) {
         EXPECT_TRUE(o.zoom);
         EXPECT_EQ(o.zoom_frames, 9);
       }},
      {{"-size", "10x20"},
       "WARN\tdeprecated: -size  use --size instead\n",
       [](const options &o) {
         // The width comes before the x and the height after it; the unequal numbers would show a
         // swap.
         EXPECT_EQ(o.width, 10);
         EXPECT_EQ(o.height, 20);
       }},
      // switches; the later one wins
      {{"--no-de", "--de"}, "", [](const options &o) { EXPECT_TRUE(o.de); }},
      {{"--de", "--no-de"}, "", [](const options &o) { EXPECT_FALSE(o.de); }},
      {{"--glitch", "--no-glitch"}, "", [](const options &o) { EXPECT_FALSE(o.show_glitches); }},
      {{"--no-approx"}, "", [](const options &o) { EXPECT_FALSE(o.approx); }},
      {{"--series"}, "", [](const options &o) { EXPECT_TRUE(o.series && o.approx); }},
      {{"--interactive"}, "", [](const options &o) { EXPECT_TRUE(o.interactive); }},
      {{"--one-shot"}, "", [](const options &o) { EXPECT_TRUE(o.one_shot); }},
      {{"--overhead"}, "", [](const options &o) { EXPECT_TRUE(o.overhead); }},
      {{"--png"}, "", [](const options &o) { EXPECT_TRUE(o.png); }},
      // levels
      {{"--verbose", "error"}, "", [](const options &o) { EXPECT_EQ(o.verbose, 2); }},
      {{"--verbose", "warn"}, "", [](const options &o) { EXPECT_EQ(o.verbose, 3); }},
      {{"--verbose", "notice"}, "", [](const options &o) { EXPECT_EQ(o.verbose, 4); }},
      {{"--verbose", "info"}, "", [](const options &o) { EXPECT_EQ(o.verbose, 5); }},
      {{"--verbose", "debug"}, "", [](const options &o) { EXPECT_EQ(o.verbose, 6); }},
      // reals: the leading number, text without one reads 0
      {{"--weight", "-7.5"}, "", [](const options &o) { EXPECT_EQ(o.weight, -7.5); }},
      {{"--max-glitch", "1.5"}, "", [](const options &o) { EXPECT_EQ(o.max_glitch, 1.5); }},
      // tiles
      {{"--tile", "3"},
       "",
       [](const options &o) {
         EXPECT_TRUE(o.tile);
         EXPECT_EQ(o.tile_columns, 3);
         EXPECT_EQ(o.tile_rows, 3);
       }},
      {{"--tile", "2x5"},
       "",
       [](const options &o) {
         // Columns come first and rows second. Unequal counts are needed here, as 3 or 4 alone
         // would pass with the two exchanged.
         EXPECT_EQ(o.tile_columns, 2);
         EXPECT_EQ(o.tile_rows, 5);
       }},
      // zoom and size
      {{"--zoom", "5"},
       "",
       [](const options &o) {
         EXPECT_TRUE(o.zoom);
         EXPECT_EQ(o.zoom_frames, 5);
       }},
      {{"--size", "1073741824x1"}, "", [](const options &o) { EXPECT_EQ(o.width, 1 << 30); }},
      {{"--weight", "1e3"}, "", [](const options &o) { EXPECT_EQ(o.weight, 1000.0); }},
      {{"--weight", "0"}, "", [](const options &o) { EXPECT_EQ(o.weight, 0.0); }},
      {{"--size", "1x1"},
       "",
       [](const options &o) {
         // One pixel each way is the smallest size accepted; 0x480 and 640x0 are refused in the
         // error table.
         EXPECT_EQ(o.width, 1);
         EXPECT_EQ(o.height, 1);
       }},
      // piece ranges and the output stem
      {{"--tiles", "0-5"},
       "",
       [](const options &o) {
         // A separate flag records that a range was given, because 0 is a legitimate first tile
         // and can't stand for "no range".
         EXPECT_TRUE(o.tile_range);
         EXPECT_EQ(o.tile_first, 0);
         EXPECT_EQ(o.tile_last, 5);
       }},
      {{"--tiles", "4"},
       "",
       [](const options &o) {
         // One number is a range of one piece, with first and last equal, so later code needs no
         // special case for it.
         EXPECT_TRUE(o.tile_range);
         EXPECT_EQ(o.tile_first, 4);
         EXPECT_EQ(o.tile_last, 4);
       }},
      {{"--frames", "007-10"},
       "",
       [](const options &o) {
         EXPECT_TRUE(o.frame_range);
         // Leading zeros are accepted and the digits are read as a number: 007-10 gives 7 and 10.
         EXPECT_EQ(o.frame_first, 7);
         EXPECT_EQ(o.frame_last, 10);
       }},
      {{"--frames", "2147483647"},
       "",
       [](const options &o) { EXPECT_EQ(o.frame_first, 2147483647); }},
      {{"--name", "print.v2_a-B+9"},
       "",
       [](const options &o) { EXPECT_STREQ(o.name, "print.v2_a-B+9"); }},
      {{"--name", std::string(200, 'n')},
       "",
       [](const options &o) { EXPECT_EQ(strlen(o.name), 200u); }},
      {{"--name", "_x"}, "", [](const options &o) { EXPECT_STREQ(o.name, "_x"); }},
      // a value is consumed whatever it looks like
      {{"--entry", "--help"},
       "",
       [](const options &o) {
         // --entry takes the next argument without looking at it, so --help is stored as the
         // entry's name and no help is requested.
         EXPECT_FALSE(o.help);
         EXPECT_STREQ(o.entry, "--help");
       }},
      {{"--max-glitch", "100"}, "", [](const options &o) { EXPECT_EQ(o.max_glitch, 100.0); }},
      {{"--sharpness", "0"}, "", [](const options &o) { EXPECT_EQ(o.sharpness, 0.0); }},
      {{"--zoom", "007"}, "", [](const options &o) { EXPECT_EQ(o.zoom_frames, 7); }},
      // the Fractint entry, before or after the file
      {{"--entry", "Zorro", "f.par"},
       "",
       [](const options &o) {
         // The option and the file name may come in either order; the next row puts the file
         // first.
         EXPECT_STREQ(o.entry, "Zorro");
         EXPECT_STREQ(o.filename, "f.par");
       }},
      {{"f.par", "--entry", "--x"}, "", [](const options &o) { EXPECT_STREQ(o.entry, "--x"); }},
  };
  // Runs each row from fresh defaults: parse, compare the log, then check the fields.
  for (const row &r : rows) {
    SCOPED_TRACE(describe(r.args));
    // An ASSERT, so the first row that fails to parse ends the test: its options would be half
    // filled and the field checks meaningless. The log is printed to show why.
    ASSERT_TRUE(parse(r.args)) << log;
    EXPECT_EQ(log, r.log);
    // The lambda's own failure messages name only the field, so the trace set above is what ties
    // them to a command line.
    r.check(o);
  }
}

// Covers how arguments that aren't known options become the file name, and that options after it
// still count.
TEST_F(startup_test, file_name_is_the_argument_itself) {
  ASSERT_TRUE(parse({"--de", "dir/a.kfr", "--glitch"}));
  // Compares addresses, not text: the options keep a pointer into argv and make no copy. The
  // argument strings must therefore outlive the options. Index 2 follows the program name and
  // --de.
  EXPECT_EQ(o.filename, argv[2]);
  EXPECT_TRUE(o.show_glitches);
  // Unrecognised text with a single "-" is taken as the file name.
  ASSERT_TRUE(parse({"-approx"}));
  ASSERT_NE(o.filename, nullptr);
  // This spelling has no deprecated alias, so unlike -glitch it is neither warned about nor
  // treated as an option. A further file name would then be unexpected, as the row with two names
  // in the error table shows.
  EXPECT_STREQ(o.filename, "-approx");
  EXPECT_EQ(log, "");
}

// "--" begins an option unless a file of that name exists.
TEST_F(startup_test, existing_file_with_option_like_name) {
  // mkdtemp writes the generated name over the X characters, so this must be a writable array and
  // not a pointer to a literal.
  char dir[] = "/tmp/fl_startup_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // With a null buffer getcwd allocates the result, which is why it is freed at the end. It is
  // kept because the working directory belongs to the whole process and later tests need it
  // restored.
  char *cwd = getcwd(nullptr, 0);
  // The argument under test has no folder part, so whether it exists depends on the working
  // directory. A fresh one holds nothing but what this test creates.
  ASSERT_EQ(chdir(dir), 0);
  FILE *f = fopen("--view.kfr", "w");
  ASSERT_NE(f, nullptr);
  // An empty file is enough, since only its existence matters to the parser here; nothing is
  // loaded from it.
  fclose(f);
  EXPECT_TRUE(parse({"--de", "--view.kfr"}));
  EXPECT_STREQ(o.filename, "--view.kfr");
  EXPECT_EQ(log, "");
  // The file still exists at this point, but one character differs. The whole name must match, so
  // this is reported as an unknown option.
  EXPECT_FALSE(parse({"--view.kfr2"}));
  EXPECT_EQ(log, "FATAL\tunknown option --view.kfr2 (see --help)\n");
  // rmdir removes only empty folders, so the file has to go first.
  remove("--view.kfr");
  // The process leaves the temporary folder before it is removed, otherwise the tests after this
  // one would run in a directory that no longer exists.
  EXPECT_EQ(chdir(cwd), 0);
  free(cwd);
  rmdir(dir);
}

// Covers the number forms that --view takes and the precision each part is stored at: 53 bits for
// the radius, and for the centre a number of bits that grows as the radius shrinks.
TEST_F(startup_test, view_numbers_and_their_precision) {
  ASSERT_TRUE(parse({"--view", "-0.75", "0.1", "2"}));
  ASSERT_TRUE(o.has_view);
  EXPECT_TRUE(equals(o.view.radius, "2", 53));
  EXPECT_TRUE(equals(o.view.re, "-0.75", 53));
  // 0.1 has no exact binary form, so this holds only if the parser rounded the text to nearest at
  // 53 bits, as equals does.
  EXPECT_TRUE(equals(o.view.im, "0.1", 53));

  // A deep radius gives the centre the bits center_precision asks for (349 at 1e-100),
  // and the digits survive at that precision.
  const char *re = "-1.7490930547208260337210512934265248652937502453823016547";
  // Far below the real part in size, which shows that small coordinates keep their significant
  // digits as well.
  const char *im = "0.00000000000000000000000000000000000000000000000000000000001";
  ASSERT_TRUE(parse({"--view", re, im, "1e-100"}));
  // The radius stays at 53 bits however small it is, because its exponent carries the depth.
  EXPECT_TRUE(equals(o.view.radius, "1e-100", 53));
  // 1e-100 is about 2 to the power -332, far finer than 53 bits can resolve beside a centre near
  // -1.75. Parsing at 53 bits and widening afterwards would fail here, as the lost digits would
  // not match the text rounded at 349 bits.
  EXPECT_TRUE(equals(o.view.re, re, 349));
  EXPECT_TRUE(equals(o.view.im, im, 349));

  // Every decimal form: signs, a point on either side, exponents.
  ASSERT_TRUE(parse({"--view", "+.5", "-3.", "25E-1"}));
  // The three texts are +.5, -3. and 25E-1, which must read as 0.5, -3 and 2.5: a sign, a point
  // with digits on one side only, and a capital exponent letter are all valid.
  EXPECT_TRUE(equals(o.view.re, "0.5", 53));
  EXPECT_TRUE(equals(o.view.im, "-3", 53));
  EXPECT_TRUE(equals(o.view.radius, "2.5", 53));
  EXPECT_EQ(log, "");
}

// Repeating --view is allowed and the last valid one counts, in precision as well as in value.
TEST_F(startup_test, a_later_view_replaces_the_earlier) {
  ASSERT_TRUE(parse({"--view", "1", "2", "1e-100", "--view", "3", "4", "0.5"}));
  // 53 bits and not the 349 that the first view's radius of 1e-100 called for, so the centre's
  // precision follows the new radius.
  EXPECT_TRUE(equals(o.view.re, "3", 53));
  EXPECT_TRUE(equals(o.view.im, "4", 53));
  EXPECT_TRUE(equals(o.view.radius, "0.5", 53));
  // An invalid second radius fails and leaves the first view for options_clear.
  EXPECT_FALSE(parse({"--view", "1", "2", "0.5", "--view", "3", "4", "0"}));
  EXPECT_EQ(log, "FATAL\t--view: invalid radius: 0\n");
  // The failing second view didn't reset the flag, so has_view still matches the numbers held in
  // view.
  ASSERT_TRUE(o.has_view);
  // Still the first view's 1, not 3: the radius is rejected before the stored view is touched.
  // TearDown then clears that view as usual.
  EXPECT_TRUE(equals(o.view.re, "1", 53));
}

// Each row gives the verdict, the final interactive flag and, through the verdict, the log. --tile
// and --zoom count as one mode and may be combined, while --overhead is no mode at all, so
// interactive is still chosen beside it.
TEST_F(startup_test, run_mode_rule) {
  // Both lines are expected for every conflict, whichever modes collide.
  const std::string conflict =
      "FATAL\tincompatible argument combination\n"
      "FATAL\tat most one of --interactive --one-shot (--tile || --zoom) --video can be used\n";
  struct row {
    std::vector<std::string> args;
    // The interactive value is what the options hold after the rule, on failure too. On a conflict
    // it stays as typed: true for --interactive --one-shot, false for --one-shot --zoom 5.
    bool ok, interactive;
  } rows[] = {
      {{}, true, true},
      {{"--interactive"}, true, true},
      {{"--one-shot"}, true, false},
      {{"--tile", "2"}, true, false},
      {{"--zoom", "5"}, true, false},
      {{"--tile", "2", "--zoom", "5"}, true, false},
      {{"--overhead"}, true, true},
      {{"--interactive", "--one-shot"}, false, true},
      {{"--interactive", "--one-shot", "--help"}, false, true},  // the rule precedes help
      {{"--one-shot", "--zoom", "5"}, false, false},
      {{"--one-shot", "--tile", "3"}, false, false},
      {{"--interactive", "--tile", "2", "--zoom", "5"}, false, true},
      {{"--interactive", "--one-shot", "--tile", "2"}, false, true},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(describe(r.args));
    // False may come from the parser or from the rule; the exact log comparison below tells the
    // two apart.
    bool ok = parse_and_rule(r.args);
    EXPECT_EQ(ok, r.ok);
    EXPECT_EQ(o.interactive, r.interactive);
    // An accepted row must log nothing, and a refused one exactly the conflict text, so a parse
    // error can't pass for a conflict.
    EXPECT_EQ(log, r.ok ? "" : conflict);
  }
}

// A range must lie within the run's tiles (row by row) or frames.
TEST_F(startup_test, range_rule) {
  // Positions count from 0, so 3x2 tiles allow 0 to 5: 5 passes and 6 is refused. A single number
  // is reported as a range, 6-6. Since the options may come in either order, the limits can only
  // be checked after the whole line is parsed. With 65536x65536 the count is 4294967296, beyond an
  // int, and the largest int must still be accepted as a tile.
  struct row {
    std::vector<std::string> args;
    const char *log;  // empty when the rule accepts
  } rows[] = {
      {{"--tile", "3x2", "--tiles", "0-5"}, ""},
      {{"--tile", "3x2", "--tiles", "5"}, ""},
      {{"--tile", "3x2", "--tiles", "0"}, ""},
      {{"--tile", "3x2", "--tiles", "0-6"},
       "FATAL\t--tiles: range 0-6 is outside the run's tiles 0-5\n"},
      {{"--tile", "3x2", "--tiles", "6"},
       "FATAL\t--tiles: range 6-6 is outside the run's tiles 0-5\n"},
      {{"--tiles", "2", "--tile", "1"},
       "FATAL\t--tiles: range 2-2 is outside the run's tiles 0-0\n"},
      {{"--tiles", "0"}, "FATAL\t--tiles needs --tile\n"},
      {{"--zoom", "3", "--tiles", "0"}, "FATAL\t--tiles needs --tile\n"},
      {{"--zoom", "6", "--frames", "0-5"}, ""},
      {{"--frames", "5", "--zoom", "6"}, ""},
      {{"--zoom", "6", "--frames", "3-6"},
       "FATAL\t--frames: range 3-6 is outside the run's frames 0-5\n"},
      {{"--tile", "2", "--frames", "0"}, "FATAL\t--frames needs --zoom\n"},
      {{"--zoom", "2", "--tile", "2", "--frames", "1", "--tiles", "3"}, ""},
      {{"--zoom", "2", "--tile", "2", "--frames", "2", "--tiles", "3"},
       "FATAL\t--frames: range 2-2 is outside the run's frames 0-1\n"},
      // more tiles than an int counts
      {{"--tile", "65536x65536", "--tiles", "2147483646-2147483647"}, ""},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(describe(r.args));
    // The parser accepts these ranges because they are well formed; only range_rule may object. A
    // row that fails earlier would test nothing, so the test stops there.
    ASSERT_TRUE(parse_and_rule(r.args)) << log;
    bool ok = false;
    // Replaces the earlier text, so the comparison sees range_rule's messages alone.
    log = capture_log([&] { ok = range_rule(&o); });
    // The verdict is derived from the expected log: an empty text means accepted. A rule that
    // refused without a message, or logged while accepting, fails one of the two checks.
    EXPECT_EQ(ok, r.log[0] == '\0');
    EXPECT_EQ(log, r.log);
  }
}

// The whole image of a tile run must be counted in int pixels per side, and its tiles.
TEST_F(startup_test, tile_size_rule) {
  // The rows sit on both sides of the limit 2147483647. At 64 pixels a tile, 33554431 columns make
  // 2147483584 and pass, while one more makes 2147483648 and fails. The tile count is limited
  // separately: 46340 squared is 2147395600 and passes, but 46341 squared is 2147488281 and fails
  // although each side is only 46341 pixels. The products printed in the messages exceed 32 bits,
  // so they must be computed in a wider type.
  struct row {
    std::vector<std::string> args;
    const char *log;  // empty when the rule accepts
  } rows[] = {
      {{"--size", "64x36"}, ""},
      {{"--size", "64x36", "--tile", "33554431x1"}, ""},  // 2147483584 pixels wide
      {{"--tile", "2x1", "--size", "1073741823x1"}, ""},
      {{"--size", "1x1", "--tile", "46340"}, ""},  // 2147395600 tiles
      {{"--tile", "2147483647", "--size", "64x36"},
       "FATAL\t--tile: 2147483647x2147483647 tiles of 64x36 make an image of "
       "137438953408x77309411292, more than 2147483647 tiles or pixels per side\n"},
      {{"--size", "64x36", "--tile", "33554432x1"},
       "FATAL\t--tile: 33554432x1 tiles of 64x36 make an image of 2147483648x36, more than "
       "2147483647 tiles or pixels per side\n"},
      {{"--size", "1x1", "--tile", "46341"},
       "FATAL\t--tile: 46341x46341 tiles of 1x1 make an image of 46341x46341, more than "
       "2147483647 tiles or pixels per side\n"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(describe(r.args));
    ASSERT_TRUE(parse_and_rule(r.args)) << log;
    bool ok = false;
    // As in range_rule, log is overwritten so that only this rule's output is compared.
    log = capture_log([&] { ok = tile_size_rule(&o); });
    EXPECT_EQ(ok, r.log[0] == '\0');
    EXPECT_EQ(log, r.log);
  }
}

// Every space and line break counts, so a new or reworded option needs the same edit in usage_copy
// and, if lines are added or removed, a new count below.
TEST_F(startup_test, usage_text_byte_for_byte) {
  // The program name passed here is printed as the first word of the output, which lets the copy
  // start with the same fixed text.
  std::string out = capture_stdout([] { print_usage("some/dir/prog"); });
  EXPECT_EQ(out, usage_copy);
  // Fixes the number of lines independently of the copy, so text and copy can't both lose or gain
  // a line unnoticed.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 93);
}

TEST_F(startup_test, version_is_one_line_on_stdout) {
  std::string log_out;
  // The log capture is nested in the stdout capture, so a single call shows both what reaches
  // standard output and what goes to the log.
  std::string out = capture_stdout([&] { log_out = capture_log([] { print_version(); }); });
  EXPECT_EQ(out, std::string(fathomlens_version) + "\n");
  EXPECT_EQ(log_out, "");
  // Without this an empty version string would pass the check above with a bare newline as output.
  EXPECT_NE(fathomlens_version[0], '\0');
}

// Checks the banner at two log levels, then splits the captured text into lines to look at them
// one by one.
TEST_F(startup_test, banner_is_four_info_lines) {
  log_level = 4;
  // Level 4 stops at notices and the banner is logged as info, level 5, so a default run must
  // print none of it.
  EXPECT_EQ(capture_log([] { print_banner(); }), "");
  log_level = 5;
  std::string got = capture_log([] { print_banner(); });
  std::vector<std::string> lines;
  size_t start = 0, nl;
  // Collects the text before each newline and moves start one past it. Anything after the last
  // newline is left out of lines.
  while ((nl = got.find('\n', start)) != std::string::npos) {
    lines.push_back(got.substr(start, nl - start));
    start = nl + 1;
  }
  // For "a\nb" start would end at 2 with a size of 3. The two agree only when nothing follows the
  // final newline.
  EXPECT_EQ(start, got.size()) << "every message ends in a newline";
  // An ASSERT, because the checks below index four entries and would read past the end of a
  // shorter list.
  ASSERT_EQ(lines.size(), 4u) << got;
  EXPECT_EQ(lines[0], "INFO\tfathomlens -- GPU-based Mandelbrot Set explorer");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. The two middle lines are checked for their level alone and their wording may change
  // freely.
  EXPECT_EQ(lines[1].rfind("INFO\t", 0), 0u);
  EXPECT_EQ(lines[2].rfind("INFO\t", 0), 0u);
  // Ties the banner to the same string print_version writes, so the two can't disagree.
  EXPECT_EQ(lines[3], std::string("INFO\tVersion ") + fathomlens_version);
}
