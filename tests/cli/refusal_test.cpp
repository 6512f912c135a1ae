// Inputs the real program refuses at start-up, before any window opens (the runs have no
// display): the exit status 1, the message naming the reason, and a prompt end (a FIFO
// named as the parameter file included). Each row is one command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run.h"

namespace {

struct refusal {
  std::vector<std::string> args;  // "@" stands for the scratch folder
  std::string message;            // the line that says why ("@" as above)
};

std::string replace_at(std::string s, const std::string &dir) {
  for (size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at + dir.size()))
    s.replace(at, 1, dir);
  return s;
}

}  // namespace

TEST(refusal_cli, bad_inputs_end_at_start_up_with_their_reason) {
  std::string dir = scratch_dir("refusal");
  ASSERT_FALSE(dir.empty());
  write_file(dir + "/nan.sft", "r=nan\ni=0\ns=1e-3\n");
  write_file(dir + "/empty_re.kfr", "Re: \r\nIm: 0\r\nZoom: 1\r\n");
  write_file(dir + "/nan.ppm", "P6\n# fathomlens nan + 0 i @ 1e-3\n1 1\n255\nabc");
  write_file(dir + "/hex.kfr", "Re: 0x1p3\r\nIm: 0\r\nZoom: 1\r\n");
  write_file(dir + "/inf.ppm", "P6\n# fathomlens inf + 0 i @ 1\n1 1\n255\nabc");
  ASSERT_EQ(mkfifo((dir + "/fifo.kfr").c_str(), 0600), 0);
  write_file(dir + "/huge.kfr", "");
  ASSERT_EQ(truncate((dir + "/huge.kfr").c_str(), (64 << 20) + 1), 0);
  const std::string parse_failed = "FATAL\tcouldn't parse command line\n";
  const refusal cases[] = {
      // sizes that do not fit, and trailing junk
      {{"--size", "160x90junk"}, "FATAL\t--size: invalid dimensions: 160x90junk\n"},
      {{"--size", "1073741825x1"},
       "FATAL\t--size: dimensions too large: 1073741825x1 (each at most 1073741824)\n"},
      {{"--size", "99999999999x1"},
       "FATAL\t--size: dimensions too large: 99999999999x1 (each at most 1073741824)\n"},
      // tile counts whose whole image does not fit
      {{"--tile", "2147483647", "--size", "64x36"},
       "FATAL\t--tile: 2147483647x2147483647 tiles of 64x36 make an image of "
       "137438953408x77309411292, more than 2147483647 tiles or pixels per side\n"},
      {{"--size", "64x36", "--tile", "40000000x1"},
       "FATAL\t--tile: 40000000x1 tiles of 64x36 make an image of 2560000000x36, more than "
       "2147483647 tiles or pixels per side\n"},
      // the weight
      {{"--weight", "nan"}, "FATAL\t--weight: invalid weight: nan\n"},
      {{"--weight", "0x1p3"}, "FATAL\t--weight: invalid weight: 0x1p3\n"},
      // non-finite centres and views too deep for any file
      {{"--view", "nan", "0", "0.001"}, "FATAL\t--view: invalid centre: nan 0\n"},
      {{"--view", "inf", "0", "1"}, "FATAL\t--view: invalid centre: inf 0\n"},
      {{"--view", "", "0", "1"}, "FATAL\t--view: invalid centre:  0\n"},
      {{"--view", "0", "0", "1e-400000"},
       "FATAL\t--view: radius too small: 1e-400000 (the centre would need more than 1000000 "
       "bits)\n"},
      // the pipeline
      {{"--pipeline", "gpu"}, "FATAL\t--pipeline: expected compute or feedback, got \"gpu\"\n"},
      {{"--pipeline"}, "FATAL\t--pipeline: argument expected\n"},
      // the run modes, named as they are typed
      {{"--one-shot", "--zoom", "2"},
       "FATAL\tat most one of --interactive --one-shot (--tile || --zoom) --video can be used\n"},
      // parameter files with non-finite centres
      {{"--one-shot", "@/nan.sft"},
       "ERROR\tfailed to parse file: @/nan.sft: sft r= \"nan\" is not a decimal number\n"},
      {{"--one-shot", "@/empty_re.kfr"},
       "ERROR\tfailed to parse file: @/empty_re.kfr: kfr Re: \"\" is not a decimal number\n"},
      {{"--one-shot", "@/nan.ppm"},
       "ERROR\tfailed to parse file: @/nan.ppm: PPM centre \"nan\" is not a decimal number\n"},
      {{"--one-shot", "@/inf.ppm"},
       "ERROR\tfailed to parse file: @/inf.ppm: PPM centre \"inf\" is not a decimal number\n"},
      {{"--one-shot", "@/hex.kfr"},
       "ERROR\tfailed to parse file: @/hex.kfr: kfr Re: \"0x1p3\" is not a decimal number\n"},
      // numbers of the command line: decimal, finite, the whole value, in range
      {{"--zoom", "1e5"}, "FATAL\t--zoom: invalid frame count: 1e5 (a whole decimal number)\n"},
      {{"--view", "abc", "def", "1"}, "FATAL\t--view: invalid centre: abc def\n"},
      {{"--view", "0x1p-2", "0", "1"}, "FATAL\t--view: invalid centre: 0x1p-2 0\n"},
      {{"--max-glitch", "nan"},
       "FATAL\t--max-glitch: invalid percentage: nan (a decimal number from 0 to 100)\n"},
      {{"--sharpness", "-1"},
       "FATAL\t--sharpness: invalid sharpness: -1 (a decimal number from 0 to 1)\n"},
      // parameter files that are not read, and why
      {{"--one-shot", "@/fifo.kfr"},
       "ERROR\tfailed to load file: @/fifo.kfr: not a regular file\n"},
      {{"--one-shot", "@"}, "ERROR\tfailed to load file: @: not a regular file\n"},
      {{"--one-shot", "@/huge.kfr"},
       "ERROR\tfailed to load file: @/huge.kfr: larger than the 64 MiB a parameter file may "
       "have\n"},
      {{"--one-shot", "@/nan.sft/x.kfr"},
       "ERROR\tfailed to load file: @/nan.sft/x.kfr: Not a directory\n"},
  };
  for (const refusal &c : cases) {
    std::vector<std::string> argv = {"/usr/bin/timeout", "-s", "KILL", "20", FL_BINARY};
    std::string shown;
    for (const std::string &a : c.args) {
      argv.push_back(replace_at(a, dir));
      shown += "'" + a + "' ";
    }
    SCOPED_TRACE(shown);
    run_result r = run_command(argv, dir, {"DISPLAY"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(replace_at(c.message, dir)), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("glfw"), std::string::npos) << r.err;  // no window was tried
    EXPECT_TRUE(list_files(dir, "fathomlens_").empty());
  }
}

// Sizes the window or the GL context cannot hold end with a message of the program's own
// that names the limit, never with Xlib's error text or a flat picture marked ok; with a
// display (a window) and without one (headless).
TEST(refusal_cli, sizes_beyond_the_window_or_gl_limits_are_refused) {
  std::string dir = scratch_dir("refusal_gl");
  ASSERT_FALSE(dir.empty());
  const struct {
    const char *size;
    bool display;
    std::vector<std::string> messages;
  } cases[] = {
      {"65536x1",
       true,
       {"FATAL\t--size 65536x1: an X window is at most 65535 pixels wide and high\n"}},
      {"1x70000",
       true,
       {"FATAL\t--size 1x70000: an X window is at most 65535 pixels wide and high\n"}},
      {"40000x1",
       true,
       {"more than GL_MAX_TEXTURE_SIZE", "FATAL\t--size 40000x1: too large for this OpenGL\n"}},
      {"40000x1",
       false,
       {"more than GL_MAX_TEXTURE_SIZE", "FATAL\t--size 40000x1: too large for this OpenGL\n"}},
      {"65536x1",
       false,
       {"more than GL_MAX_TEXTURE_SIZE", "FATAL\t--size 65536x1: too large for this OpenGL\n"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.size) + (c.display ? " in a window" : " headless"));
    std::vector<std::string> env;
    if (!c.display) env.push_back("DISPLAY");
    run_result r = run_command(
        {"/usr/bin/timeout", "-s", "KILL", "60", FL_BINARY, "--one-shot", "--size", c.size}, dir,
        env);
    EXPECT_EQ(r.status, 1) << r.err;
    for (const std::string &m : c.messages) EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("X Error"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");  // no report line
    EXPECT_TRUE(list_files(dir, "fathomlens_").empty());
  }
}
