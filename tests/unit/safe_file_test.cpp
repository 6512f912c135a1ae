// Saving files on a real file system: the name used when the name is free or taken (by
// a file or by a symbolic link, which is not followed), what a failed writer or an
// unwritable folder leaves behind (nothing), the permissions of a saved file, and the
// suffixed names.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/process.h"
#include "output/safe_file.h"
#include "support/capture.h"
#include "support/run.h"

namespace {

struct safe_file_test : ::testing::Test {
  std::string dir;
  std::string log;  // of the last save
  void SetUp() override {
    dir = scratch_dir(std::string("safe_file_") +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_FALSE(dir.empty());
    log_level = LOG_NOTICE;
  }
  // Saves through write under name in the folder; the name used, or "" when it failed.
  std::string save_with(const std::string &name, safe_file_writer write, void *context) {
    std::string used;
    log = capture_log([&] {
      char *s = safe_file_write((dir + "/" + name).c_str(), write, context);
      used = s ? s : "";
      free(s);
    });
    return used;
  }
  std::string save(const std::string &name, const std::string &text) {
    safe_file_bytes bytes = {text.data(), text.size()};
    return save_with(name, safe_file_write_bytes, &bytes);
  }
  // Every entry of the folder, hidden ones included.
  std::vector<std::string> files() {
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent *e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
};

bool failing_writer(FILE *out, void *) {
  fputs("half a picture", out);
  return false;
}

}  // namespace

TEST_F(safe_file_test, free_name_is_used_as_given) {
  EXPECT_EQ(save("a.ppm", "one"), dir + "/a.ppm");
  EXPECT_EQ(read_file(dir + "/a.ppm"), "one");
  EXPECT_EQ(files(), std::vector<std::string>{"a.ppm"});  // no temporary file is left
  EXPECT_EQ(log, "NOTICE\tsaved: " + dir + "/a.ppm\n");
}

TEST_F(safe_file_test, taken_names_get_the_next_free_suffix) {
  EXPECT_EQ(save("a.ppm", "one"), dir + "/a.ppm");
  EXPECT_EQ(save("a.ppm", "two"), dir + "/a_1.ppm");
  EXPECT_EQ(save("a.ppm", "three"), dir + "/a_2.ppm");
  EXPECT_EQ(read_file(dir + "/a.ppm"), "one");
  EXPECT_EQ(read_file(dir + "/a_1.ppm"), "two");
  EXPECT_EQ(read_file(dir + "/a_2.ppm"), "three");
  EXPECT_EQ(log, "NOTICE\tsaved: " + dir + "/a_2.ppm\n");
}

TEST_F(safe_file_test, symbolic_links_are_neither_followed_nor_replaced) {
  std::string target = dir + "/target";
  write_file(target, "precious");
  ASSERT_EQ(symlink(target.c_str(), (dir + "/a.ppm").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/nowhere").c_str(), (dir + "/a_1.ppm").c_str()), 0);  // dangling
  EXPECT_EQ(save("a.ppm", "new"), dir + "/a_2.ppm");
  EXPECT_EQ(read_file(target), "precious");
  EXPECT_FALSE(file_exists(dir + "/nowhere"));
  EXPECT_EQ(read_file(dir + "/a_2.ppm"), "new");
}

TEST_F(safe_file_test, failed_writer_leaves_no_file) {
  EXPECT_EQ(save_with("a.ppm", failing_writer, nullptr), "");
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(log.rfind("ERROR\terror writing to file: " + dir + "/a.ppm: ", 0), 0u) << log;
}

TEST_F(safe_file_test, missing_folder_says_why) {
  EXPECT_EQ(save("no/such/a.ppm", "one"), "");
  EXPECT_EQ(log, "ERROR\tcouldn't open output file: " + dir +
                     "/no/such/a.ppm: No such file or directory\n");
}

// The same file size limit that a full disk imposes: the write fails part-way.
TEST_F(safe_file_test, write_cut_short_leaves_no_file) {
  std::string big(1 << 20, 'x');
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    bool failed = save("a.ppm", big).empty();
    bool said =
        log.rfind("ERROR\terror writing to file: " + dir + "/a.ppm: File too large\n", 0) == 0;
    _exit(failed && said ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(files().empty());
}

// A writer that ends the process with a signal half-way, as Ctrl-C, kill or a
// scheduler's cancel does during a save.
bool signalled_writer(FILE *out, void *context) {
  fputs("half a picture", out);
  fflush(out);
  raise(*(const int *)context);
  return true;
}

TEST_F(safe_file_test, ending_signals_remove_the_temporary_file) {
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    pid_t pid = fork();
    if (pid == 0) {
      safe_file_signals_install();
      save_with("a.ppm", signalled_writer, &number);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << status;
    EXPECT_TRUE(files().empty()) << files()[0];
  }
}

// A file written over a long time (a video) and a picture saved meanwhile: a signal
// during the picture's save removes both temporary files; one placed before it stays.
TEST_F(safe_file_test, ending_signals_remove_every_temporary_file_being_written) {
  pid_t pid = fork();
  if (pid == 0) {
    safe_file_signals_install();
    int kept_fd = -1, video_fd = -1;
    char *kept = safe_file_temporary((dir + "/kept.mp4").c_str(), &kept_fd);
    char *video = safe_file_temporary((dir + "/v.mp4").c_str(), &video_fd);
    if (!kept || !video || write(video_fd, "frames", 6) != 6) _exit(3);
    free(safe_file_place(kept, (dir + "/kept.mp4").c_str()));
    int number = SIGTERM;
    save_with("a.exr", signalled_writer, &number);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(files(), std::vector<std::string>{"kept.mp4"});
}

// A temporary file of the same name that no process holds is a killed run's; one that
// a writer holds, and those of other names, stay.
TEST_F(safe_file_test, stale_temporaries_of_the_name_are_removed) {
  for (const char *f : {".a.ppm.Xy12zW", ".a.ppm.q9Q9q9", ".a.ppm.held00", ".b.ppm.Xy12zW",
                        ".a.ppm.toolong1", "a.ppm.Xy12zW"})
    write_file(dir + "/" + f, "part");
  ASSERT_EQ(mkdir((dir + "/.a.ppm.folder").c_str(), 0755), 0);
  int held = open((dir + "/.a.ppm.held00").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  int removed = 0;
  log = capture_log([&] { removed = safe_file_remove_stale((dir + "/a.ppm").c_str()); });
  close(held);
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(files(), (std::vector<std::string>{".a.ppm.folder", ".a.ppm.held00", ".a.ppm.toolong1",
                                               ".b.ppm.Xy12zW", "a.ppm.Xy12zW"}));
  EXPECT_NE(log.find("NOTICE\tremoved a temporary file left by an earlier run: " + dir +
                     "/.a.ppm.Xy12zW\n"),
            std::string::npos)
      << log;
}

TEST_F(safe_file_test, saved_file_has_the_usual_permissions) {
  mode_t old = umask(022);
  save("a.ppm", "one");
  umask(old);
  struct stat st;
  ASSERT_EQ(stat((dir + "/a.ppm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(safe_file, suffixed_names) {
  const struct {
    const char *name;
    int n;
    const char *want;
  } cases[] = {
      {"fathomlens_2015-01-05_14-03-07_0000_00_00.ppm", 1,
       "fathomlens_2015-01-05_14-03-07_0000_00_00_1.ppm"},
      {"a.ppm", 12, "a_12.ppm"},
      {"noext", 3, "noext_3"},
      {"dir.d/noext", 2, "dir.d/noext_2"},
      {"dir.d/.hidden", 2, "dir.d/.hidden_2"},
      {"a.tar.gz", 1, "a.tar_1.gz"},
  };
  for (const auto &c : cases) {
    char *s = safe_file_suffixed(c.name, c.n);
    EXPECT_STREQ(s, c.want) << c.name;
    free(s);
  }
}
