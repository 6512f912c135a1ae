// The encoding thread: frames handed over through fewer buffers than frames (and through
// more) make byte for byte the file the encoder makes from the same frames one by one;
// a queue abandoned halfway leaves no file in the folder.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "output/video_encode.h"
#include "output/video_queue.h"
#include "support/run.h"

namespace {

struct log_to_stderr : testing::Environment {
  void SetUp() override { log_target = stderr; }
};
const testing::Environment *const logging = testing::AddGlobalTestEnvironment(new log_to_stderr);

const int width = 64, height = 36, frames = 30;

// Frame i: a grey diagonal ramp that moves with i and a white bar whose place says i, as
// GL's rows (bottom row first).
std::vector<unsigned char> frame_rows(int i) {
  std::vector<unsigned char> rows(3 * width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        rows[3 * (y * width + x) + c] = x / 2 == i ? 255 : (unsigned char)(2 * x + 3 * y + 5 * i);
  return rows;
}

// Every name in dir, hidden ones too.
std::vector<std::string> all_files(const std::string &dir) {
  std::vector<std::string> names;
  DIR *d = opendir(dir.c_str());
  while (dirent *e = d ? readdir(d) : nullptr)
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
  if (d) closedir(d);
  return names;
}

std::string encode_queued(const std::string &path, int slots) {
  video_encoder *e = video_encode_open(path.c_str(), width, height, 30, 20);
  if (!e) return "";
  video_queue *q = video_queue_start(e, 3 * width * height, slots);
  if (!q) return "";
  for (int i = 0; i < frames; ++i) {
    unsigned char *rows = video_queue_rows(q);
    if (!rows) {
      video_queue_abandon(q);
      return "";
    }
    std::vector<unsigned char> f = frame_rows(i);
    memcpy(rows, f.data(), f.size());
    video_queue_push(q);
  }
  char *used = video_queue_finish(q);
  std::string name = used ? used : "";
  free(used);
  return name;
}

}  // namespace

TEST(video_queue, frames_come_out_in_order_and_as_one_by_one) {
  std::string dir = scratch_dir("video_queue_order");
  ASSERT_EQ(encode_queued(dir + "/queued.mp4", 2), dir + "/queued.mp4");
  // The same frames straight into the encoder.
  video_encoder *e = video_encode_open((dir + "/direct.mp4").c_str(), width, height, 30, 20);
  ASSERT_NE(e, nullptr);
  for (int i = 0; i < frames; ++i) ASSERT_TRUE(video_encode_frame(e, frame_rows(i).data()));
  free(video_encode_finish(e));
  std::string direct = read_file(dir + "/direct.mp4");
  EXPECT_FALSE(direct.empty());
  EXPECT_EQ(read_file(dir + "/queued.mp4"), direct);
  // More buffers than frames in flight change nothing either.
  ASSERT_EQ(encode_queued(dir + "/wide.mp4", 64), dir + "/wide.mp4");
  EXPECT_EQ(read_file(dir + "/wide.mp4"), direct);
}

TEST(video_queue, an_abandoned_queue_leaves_no_file) {
  std::string dir = scratch_dir("video_queue_abandon");
  video_encoder *e = video_encode_open((dir + "/v.mp4").c_str(), width, height, 30, 20);
  ASSERT_NE(e, nullptr);
  video_queue *q = video_queue_start(e, 3 * width * height, 3);
  ASSERT_NE(q, nullptr);
  for (int i = 0; i < 10; ++i) {
    unsigned char *rows = video_queue_rows(q);
    ASSERT_NE(rows, nullptr);
    std::vector<unsigned char> f = frame_rows(i);
    memcpy(rows, f.data(), f.size());
    video_queue_push(q);
  }
  EXPECT_FALSE(all_files(dir).empty());  // the hidden file being written
  video_queue_abandon(q);
  EXPECT_TRUE(all_files(dir).empty());
}
