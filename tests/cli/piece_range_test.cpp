// Parts of tile and zoom runs in the real program: renders of --tiles and --frames ranges
// named with --name, put together, give the files of the whole run byte for byte (only
// the stem differs); a re-run renders only the pieces whose files are missing; bad
// ranges and stems stop the program before it renders anything.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

run_result run_in(const std::string &dir, const std::vector<std::string> &args) {
  std::vector<std::string> argv = {FL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, dir);
}

std::string make_dir(const std::string &name) {
  std::string dir = scratch_dir("piece_range_" + name);
  EXPECT_FALSE(dir.empty());
  return dir;
}

std::string join(const std::vector<std::string> &args) {
  std::string s;
  for (const std::string &a : args) s += (s.empty() ? "" : " ") + a;
  return s;
}

// "_FFFF_RR_CC.ppm", the part of a name after the stem.
std::string tail_of(const std::string &name) {
  size_t at = name.size() >= 15 ? name.size() - 15 : 0;
  return name.substr(at);
}

// The frame and the tile (row by row in a grid of columns) a name's tail encodes.
void piece_of(const std::string &name, int columns, int *frame, int *tile) {
  int row = 0, column = 0;
  sscanf(tail_of(name).c_str(), "_%d_%d_%d.ppm", frame, &row, &column);
  *tile = row * columns + column;
}

// Whether value lies in a range written "A-B" or "A"; an empty text is no limit.
bool in_range(const std::string &range, int value) {
  if (range.empty()) return true;
  int first = 0, last = 0;
  if (sscanf(range.c_str(), "%d-%d", &first, &last) != 2) last = first;
  return first <= value && value <= last;
}

// One run of a split: its --frames and --tiles ranges ("" for none).
struct part {
  std::string frames, tiles;
};

// The whole run once, by tail: the name it saved in run order and the file's bytes.
struct whole_run {
  std::vector<std::string> order;
  std::map<std::string, std::string> files;
};

whole_run render_whole(const std::string &label, const std::vector<std::string> &args) {
  whole_run w;
  std::string dir = make_dir(label + "_whole");
  run_result r = run_in(dir, args);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const std::string &name : saved_in_order(r.err)) {
    w.order.push_back(tail_of(name));
    w.files[tail_of(name)] = read_file(dir + "/" + name);
  }
  EXPECT_EQ(list_files(dir, "fathomlens_").size(), w.order.size());
  return w;
}

// Renders every part of split into one folder with the stem "part": each run saves, in
// the whole run's order, exactly the pieces of its ranges; together the folder holds the
// whole run's files.
void check_split(const std::string &label, const std::vector<std::string> &args, int columns,
                 const whole_run &whole, const std::vector<part> &split) {
  std::string dir = make_dir(label);
  for (const part &p : split) {
    std::vector<std::string> a = args;
    if (!p.frames.empty()) a.insert(a.end(), {"--frames", p.frames});
    if (!p.tiles.empty()) a.insert(a.end(), {"--tiles", p.tiles});
    a.insert(a.end(), {"--name", "part"});
    SCOPED_TRACE(join(a));
    run_result r = run_in(dir, a);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> expected;
    for (const std::string &tail : whole.order) {
      int frame = 0, tile = 0;
      piece_of(tail, columns, &frame, &tile);
      if (in_range(p.frames, frame) && in_range(p.tiles, tile)) expected.push_back("part" + tail);
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(saved_in_order(r.err), expected);
  }
  std::vector<std::string> names = list_files(dir, "");
  ASSERT_EQ(names.size(), whole.files.size()) << join(names);
  for (const std::string &name : names) {
    auto it = whole.files.find(tail_of(name));
    ASSERT_NE(it, whole.files.end()) << name;
    EXPECT_EQ(name, "part" + it->first);
    EXPECT_TRUE(read_file(dir + "/" + name) == it->second) << name << " differs from the whole run";
  }
}

}  // namespace

// Splits of six tiles: all at once, first and last alone, in reverse order, singles.
TEST(piece_range_cli, any_split_of_a_tile_run_gives_the_whole_run) {
  const std::vector<std::string> args = {"--tile", "3x2",   "--size", "32x18",
                                         "--view", "-0.75", "0.1",    "1.5"};
  whole_run whole = render_whole("tiles", args);
  ASSERT_EQ(whole.order.size(), 6u);
  const std::vector<part> splits[] = {
      {{"", "0-5"}},
      {{"", "0"}, {"", "1-4"}, {"", "5-5"}},
      {{"", "3-5"}, {"", "0-2"}},
      {{"", "4"}, {"", "0-1"}, {"", "5"}, {"", "2-3"}},
  };
  int k = 0;
  for (const std::vector<part> &split : splits)
    check_split("tiles_" + std::to_string(k++), args, 3, whole, split);

  // Perturbation tiles: each part finds its references afresh, whatever tiles it skipped.
  const std::vector<std::string> deep = {"--tile",
                                         "2x2",
                                         "--size",
                                         "32x18",
                                         "--view",
                                         "-0.743643887037158704752191506114774",
                                         "0.131825904205311970493132056385139",
                                         "1e-20"};
  whole_run deep_whole = render_whole("deep_tiles", deep);
  ASSERT_EQ(deep_whole.order.size(), 4u);
  check_split("deep_tiles", deep, 2, deep_whole, {{"", "3"}, {"", "1-2"}, {"", "0"}});
}

// Frame k keeps radius 2^(7-k) whichever run renders it; the deep run reaches the double
// precision frames with the centre at the precision of its 1e-20 start.
TEST(piece_range_cli, any_split_of_a_zoom_run_gives_the_whole_run) {
  const std::vector<std::string> args = {"--zoom", "6",    "--size", "32x18",
                                         "--view", "0.25", "0.5",    "1e-3"};
  whole_run whole = render_whole("zoom", args);
  ASSERT_EQ(whole.order.size(), 6u);
  check_split("zoom_0", args, 1, whole, {{"0", ""}, {"1-4", ""}, {"5", ""}});
  check_split("zoom_1", args, 1, whole, {{"2-5", ""}, {"0-1", ""}});

  const std::vector<std::string> deep = {"--zoom",
                                         "30",
                                         "--size",
                                         "16x9",
                                         "--view",
                                         "-0.743643887037158704752191506114774",
                                         "0.131825904205311970493132056385139",
                                         "1e-20"};
  whole_run deep_whole = render_whole("deep", deep);
  ASSERT_EQ(deep_whole.order.size(), 30u);
  check_split("deep", deep, 1, deep_whole, {{"29", ""}, {"0-13", ""}, {"14-28", ""}});
}

// A zoom run with tiles: the ranges combine, each frame rendering the tiles of --tiles.
TEST(piece_range_cli, frames_and_tiles_of_a_tiled_zoom_combine) {
  const std::vector<std::string> args = {"--zoom", "3",      "--tile", "2",    "--size",
                                         "16x9",   "--view", "0.25",   "-0.5", "1"};
  whole_run whole = render_whole("zoom_tiles", args);
  ASSERT_EQ(whole.order.size(), 12u);
  check_split("zoom_tiles", args, 2, whole, {{"1-2", "1-3"}, {"0", ""}, {"1-2", "0"}});
}

// Pieces lost from a split run are rendered again, and only they.
TEST(piece_range_cli, re_run_renders_only_the_missing_pieces) {
  const std::vector<std::string> args = {"--tile", "3x2", "--size", "32x18"};
  whole_run whole = render_whole("rerun", args);
  std::string dir = make_dir("rerun_parts");
  std::vector<std::string> named = args;
  named.insert(named.end(), {"--name", "part"});
  ASSERT_EQ(run_in(dir, named).status, 0);
  ASSERT_EQ(list_files(dir, "part_").size(), 6u);
  ASSERT_EQ(unlink((dir + "/part_0000_00_01.ppm").c_str()), 0);
  ASSERT_EQ(unlink((dir + "/part_0000_01_02.ppm").c_str()), 0);
  // A file of this program's form counts as saved, whatever picture it holds.
  const std::string kept = "P6\n# fathomlens 0 + 0 i @ 1\n1 1\n255\nabc";
  write_file(dir + "/part_0000_01_00.ppm", kept);

  run_result r = run_in(dir, named);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(saved_in_order(r.err),
            (std::vector<std::string>{"part_0000_00_01.ppm", "part_0000_01_02.ppm"}));
  for (const char *kept : {"00_00", "00_02", "01_00", "01_01"})
    EXPECT_NE(r.err.find(std::string("NOTICE\talready saved, not rendered again: part_0000_") +
                         kept + ".ppm\n"),
              std::string::npos)
        << kept << "\n"
        << r.err;
  EXPECT_EQ(read_file(dir + "/part_0000_01_00.ppm"), kept);
  EXPECT_TRUE(read_file(dir + "/part_0000_01_02.ppm") == whole.files["_0000_01_02.ppm"]);
  EXPECT_EQ(list_files(dir, "").size(), 6u);

  // Nothing missing: the run renders nothing and ends at once.
  r = run_in(dir, named);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(saved_in_order(r.err), std::vector<std::string>());
  EXPECT_EQ(r.out, "");
}

// Only a regular file that this program saved counts as a piece done; anything else at
// the name (a link, even to a saved picture, a dangling one, a folder, another file) is
// left as it is, said, and counted as not saved, and re-runs add no suffixed copies.
TEST(piece_range_cli, only_a_saved_picture_counts_as_done) {
  std::string dir = make_dir("foreign");
  const std::vector<std::string> args = {"--zoom", "1", "--size", "16x9", "--name", "t"};
  ASSERT_EQ(run_in(dir, args).status, 0);
  const std::string piece = dir + "/t_0000_00_00.ppm";
  ASSERT_EQ(rename(piece.c_str(), (dir + "/saved.ppm").c_str()), 0);
  const struct {
    const char *what;
    std::string make;  // shell commands run in dir
  } cases[] = {
      {"dangling link", "ln -s nowhere t_0000_00_00.ppm"},
      {"link to a saved picture", "ln -s saved.ppm t_0000_00_00.ppm"},
      {"folder", "mkdir t_0000_00_00.ppm"},
      {"other file", "echo text > t_0000_00_00.ppm"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(run_command({"/bin/sh", "-c", c.make}, dir).status, 0);
    for (int again = 0; again < 2; ++again) {
      run_result r = run_in(dir, args);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find("ERROR\tnot rendered: t_0000_00_00.ppm exists and is not a picture "
                           "saved by this program"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(r.err.find("saved:"), std::string::npos) << r.err;
    }
    EXPECT_EQ(list_files(dir, ""), (std::vector<std::string>{"saved.ppm", "t_0000_00_00.ppm"}));
    ASSERT_EQ(run_command({"/bin/rm", "-r", piece}).status, 0);
  }
  ASSERT_EQ(rename((dir + "/saved.ppm").c_str(), piece.c_str()), 0);
  run_result r = run_in(dir, args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("NOTICE\talready saved, not rendered again: t_0000_00_00.ppm\n"),
            std::string::npos)
      << r.err;
}

// A run killed mid-save leaves its temporary file; the next run of the same name removes
// it when it saves that piece, and leaves other names' alone.
TEST(piece_range_cli, later_run_removes_stale_temporaries_of_its_pieces) {
  std::string dir = make_dir("stale");
  write_file(dir + "/.t_0000_00_00.ppm.aB3dE6", "half a picture");
  write_file(dir + "/.u_0000_00_00.ppm.aB3dE6", "another run's");
  run_result r = run_in(dir, {"--zoom", "1", "--size", "16x9", "--name", "t"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("NOTICE\tremoved a temporary file left by an earlier run: "
                       ".t_0000_00_00.ppm.aB3dE6\n"),
            std::string::npos)
      << r.err;
  r = run_command({"/bin/ls", "-A", dir});
  EXPECT_EQ(r.out, ".u_0000_00_00.ppm.aB3dE6\nt_0000_00_00.ppm\n");
}

// Bad ranges and stems end the program with status 1 before a window opens.
TEST(piece_range_cli, bad_ranges_and_stems_exit_1_without_rendering) {
  struct row {
    std::vector<std::string> args;
    std::string err;
  } rows[] = {
      {{"--tile", "3x2", "--tiles", "0-6"},
       "FATAL\t--tiles: range 0-6 is outside the run's tiles 0-5\n"},
      {{"--tile", "3x2", "--tiles", "6"},
       "FATAL\t--tiles: range 6-6 is outside the run's tiles 0-5\n"},
      {{"--zoom", "6", "--frames", "4-6"},
       "FATAL\t--frames: range 4-6 is outside the run's frames 0-5\n"},
      {{"--one-shot", "--tiles", "0"}, "FATAL\t--tiles needs --tile\n"},
      {{"--tile", "2", "--frames", "0"}, "FATAL\t--frames needs --zoom\n"},
      {{"--tile", "3x2", "--tiles", "4-3"},
       "FATAL\t--tiles: empty range: 4-3\nFATAL\tcouldn't parse command line\n"},
      {{"--zoom", "6", "--frames", ""},
       "FATAL\t--frames: invalid range: \n"
       "NOTICE\t--frames: a range is FIRST-LAST or one number, counted from 0\n"
       "FATAL\tcouldn't parse command line\n"},
      {{"--tile", "2", "--name", "../up"},
       "FATAL\t--name: unsafe file name stem: ../up\n"
       "NOTICE\t--name: use 1 to 200 letters, digits and _.+- not starting with . or -\n"
       "FATAL\tcouldn't parse command line\n"},
      {{"--tile", "2", "--name", ""},
       "FATAL\t--name: unsafe file name stem: \n"
       "NOTICE\t--name: use 1 to 200 letters, digits and _.+- not starting with . or -\n"
       "FATAL\tcouldn't parse command line\n"},
  };
  std::string dir = make_dir("bad");
  for (const row &w : rows) {
    SCOPED_TRACE(join(w.args));
    std::vector<std::string> args = w.args;
    args.insert(args.end(), {"--size", "16x9"});
    run_result r = run_in(dir, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, w.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(list_files(dir, ""), std::vector<std::string>());
  }
}
