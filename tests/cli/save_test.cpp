// How the real program saves its files: one-shot, tile and zoom runs whose files cannot
// be saved (a folder that is gone, a file size limit as a full disk would impose) exit
// non-zero and leave no partial file; runs started together in one folder keep every
// picture; an existing name, even a symbolic link, is never followed or replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "output/output_name.h"
#include "support/fixtures.h"
#include "support/run.h"
#include "support/text_match.h"

namespace {

// The program with args in dir, behind the shell words of prefix (run with the program
// and its arguments as "$@").
run_result run_in(const std::string &dir, const std::vector<std::string> &args,
                  const std::vector<std::string> &prefix = {}) {
  std::vector<std::string> argv = {"/usr/bin/timeout", "-s", "KILL", "120"};
  argv.insert(argv.end(), prefix.begin(), prefix.end());
  argv.push_back(FL_BINARY);
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, dir);
}

// Every entry of dir, hidden ones included.
std::vector<std::string> entries(const std::string &dir) { return list_files(dir, ""); }

std::string hidden_entries(const std::string &dir) {
  run_result r = run_command({"/bin/sh", "-c", "ls -1A \"$0\" | grep '^\\.' || true", dir});
  return r.out;
}

}  // namespace

TEST(save_cli, runs_whose_files_cannot_be_saved_exit_1) {
  // Each run starts in a folder removed just before (even root cannot create a file in a
  // folder that no longer exists).
  const struct {
    std::vector<std::string> args;
    const char *summary;
  } cases[] = {
      {{"--one-shot"}, "ERROR\t1 file not saved\n"},
      {{"--tile", "2x1"}, "ERROR\t2 files not saved\n"},
      {{"--zoom", "2"}, "ERROR\t2 files not saved\n"},
      {{"--zoom", "2", "--tile", "2x1"}, "ERROR\t4 files not saved\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1 % c.args.size()]);
    std::string dir = scratch_dir("save_gone");
    ASSERT_FALSE(dir.empty());
    std::vector<std::string> args = {"--size", "16x9"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    run_result r = run_in(
        "", args,
        {"/bin/sh", "-c", "mkdir -p \"$0\" && cd \"$0\" && rmdir \"$0\" && exec \"$@\"", dir});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(file_exists(dir));
    EXPECT_TRUE(text_matches(r.err,
                             "ERROR\tcouldn't open output file: "
                             "fathomlens_[0-9_-]+_0000_00_00\\.ppm: No such file or directory\n"))
        << r.err;
    EXPECT_EQ(r.err.find("saved:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.summary), std::string::npos) << r.err;
  }
}

// A file size limit makes the write fail part-way, as a full disk does.
TEST(save_cli, write_cut_short_leaves_no_file_and_exits_1) {
  std::string dir = scratch_dir("save_cut_short");
  ASSERT_FALSE(dir.empty());
  run_result r = run_in(dir, {"--one-shot", "--size", "64x36"},
                        {"/bin/sh", "-c", "ulimit -f 4 && trap '' XFSZ && exec \"$@\"", "sh"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(text_matches(r.err,
                           "ERROR\terror writing to file: "
                           "fathomlens_[0-9_-]+_0000_00_00\\.ppm: File too large\n"))
      << r.err;
  EXPECT_NE(r.err.find("ERROR\t1 file not saved\n"), std::string::npos) << r.err;
  EXPECT_TRUE(entries(dir).empty());
  EXPECT_EQ(hidden_entries(dir), "");
}

// Under a file size limit without the shell ignoring SIGXFSZ, each save fails as on a
// full disk and the run goes on with its later frames.
TEST(save_cli, file_size_limit_fails_each_save_and_the_run_goes_on) {
  std::string dir = scratch_dir("save_size_limit");
  ASSERT_FALSE(dir.empty());
  run_result r = run_in(dir, {"--zoom", "3", "--size", "64x36", "--name", "u"},
                        {"/bin/sh", "-c", "ulimit -f 4 && exec \"$@\"", "sh"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(text_count(r.err, ": File too large\n"), 3) << r.err;
  EXPECT_NE(r.err.find("ERROR\terror writing to file: u_0002_00_00.ppm: File too large\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("ERROR\t3 files not saved\n"), std::string::npos) << r.err;
  EXPECT_TRUE(entries(dir).empty());
  EXPECT_EQ(hidden_entries(dir), "");
}

TEST(save_cli, runs_started_together_keep_every_picture) {
  std::string dir = scratch_dir("save_together");
  ASSERT_FALSE(dir.empty());
  // Three runs at once: those that start in the same second share a name, and each
  // later one takes the next suffix.
  std::string script = "for i in 1 2 3; do \"$@\" & done; wait";
  run_result r = run_in(dir, {"--one-shot", "--size", "16x9"}, {"/bin/sh", "-c", script, "sh"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> files = list_files(dir, "fathomlens_");
  EXPECT_EQ(files.size(), 3u) << r.err;
  EXPECT_EQ(text_count(r.err, "NOTICE\tsaved: "), 3) << r.err;
  for (const std::string &f : files)
    EXPECT_TRUE(text_matches(f, "^fathomlens_[0-9_-]+_0000_00_00(_[12])?\\.ppm$")) << f;
  EXPECT_EQ(hidden_entries(dir), "");
}

TEST(save_cli, existing_names_are_not_followed_or_replaced) {
  std::string dir = scratch_dir("save_existing");
  ASSERT_FALSE(dir.empty());
  write_file(dir + "/target", "precious");
  // The names of the next ten seconds are taken: by a link to the target, and by a
  // plain file with the first suffix.
  time_t now = time(nullptr);
  for (int s = 0; s < 10; ++s) {
    start_time stamp;
    stamp.time = now + s;
    struct tm f;
    localtime_r(&stamp.time, &f);
    stamp = {stamp.time, f.tm_sec, f.tm_min, f.tm_hour, f.tm_mday, f.tm_mon, f.tm_year};
    char *name = output_name(&stamp, "ppm", 0, 0, 0);
    std::string path = dir + "/" + name;
    free(name);
    ASSERT_EQ(symlink("target", path.c_str()), 0);
    write_file(path.substr(0, path.size() - 4) + "_1.ppm", "older picture");
  }
  run_result r = run_in(dir, {"--one-shot", "--size", "16x9"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/target"), "precious");
  std::vector<std::string> made = list_files(dir, "fathomlens_");
  ASSERT_EQ(made.size(), 21u);
  int new_files = 0;
  for (const std::string &f : made) {
    if (f.find("_2.ppm") == std::string::npos) continue;
    ++new_files;
    EXPECT_EQ(read_file(dir + "/" + f).compare(0, 3, "P6\n"), 0);
    EXPECT_NE(r.err.find("NOTICE\tsaved: " + f + "\n"), std::string::npos) << r.err;
  }
  EXPECT_EQ(new_files, 1);
}

// The tile cap counts iterations computed, never time: a tile whose render reaches the
// floor (here made small through FATHOMLENS_TILE_WORK) or 1.1 times the most costly tile
// before it is saved as it stands at the same step on every run, said in the log, and
// makes the run exit 2; its report line says error, never ok, and has no figures. At the
// default floor the same tiles finish.
TEST(save_cli, tile_cut_by_the_tile_cap_is_told_exits_2_and_is_the_same_every_run) {
  const std::string kfr = fixture_path("kfr/LegalizeAdulthood_benchmarks_1e50.kfr");
  auto run = [&](const std::string &name, const std::vector<std::string> &env) {
    std::string dir = scratch_dir("save_tile_cap_" + name);
    run_result r = run_command({"/usr/bin/timeout", "-s", "KILL", "120", FL_BINARY, "--tile", "2x1",
                                "--size", "64x36", "--name", "cap", kfr},
                               dir, env);
    r.out +=
        "|" + read_file(dir + "/cap_0000_00_00.ppm") + "|" + read_file(dir + "/cap_0000_01_00.ppm");
    return r;
  };
  run_result capped = run("capped", {"FATHOMLENS_TILE_WORK=1000"});
  EXPECT_EQ(capped.status, 2) << capped.err;
  for (const char *tile : {"row 0 column 0", "row 0 column 1"}) {
    std::string told = std::string("WARN\ttile ") + tile +
                       " unfinished after [0-9]+ iterations computed: saved as it stands\n";
    EXPECT_TRUE(text_matches(capped.err, told.c_str())) << capped.err;
  }
  EXPECT_NE(capped.err.find("ERROR\t2 tiles saved unfinished\n"), std::string::npos) << capped.err;
  const std::string error_line = "LegalizeAdulthood_benchmarks_1e50.kfr,error,,,,,,\n";
  ASSERT_EQ(capped.out.compare(0, 2 * error_line.size() + 1, error_line + error_line + "|"), 0)
      << capped.out;
  EXPECT_GT(capped.out.size(), 2 * error_line.size() + 2 * 64 * 18) << "tiles not saved";
  EXPECT_TRUE(run("again", {"FATHOMLENS_TILE_WORK=1000"}).out == capped.out);

  run_result whole = run("whole", {"FATHOMLENS_TILE_WORK"});
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.err.find("unfinished"), std::string::npos) << whole.err;
  EXPECT_EQ(whole.out.find(",error,"), std::string::npos) << whole.out;
  EXPECT_FALSE(whole.out.substr(whole.out.find('|')) == capped.out.substr(capped.out.find('|')));
}
