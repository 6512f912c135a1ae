// --video with the real program: a short real video decoded with FFmpeg's libraries is
// H.264 in MP4, yuv420p, of the size, rate and frame count asked for at each keyframe
// scale (the default 1.5 times the frame's size, the same bytes as asking for it), its first
// and last frames those of direct renders at the start and end radii; a second run keeps the first
// file; two runs of the same video make the same bytes; a deep video's keyframes, whose
// references are searched for while the keyframe before renders, are the files of the
// same keyframes rendered alone; bad input is refused before anything renders and leaves
// no file, and a video cut short leaves nothing under its name and nothing at all once the
// next one is made (at once when a signal that can be caught ended it).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "support/fixtures.h"
#include "support/run.h"

namespace {

run_result run_in(const std::string &dir, const std::vector<std::string> &args) {
  std::vector<std::string> argv = {"/usr/bin/timeout", "-s", "KILL", "300", FL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, dir, {"DISPLAY"});
}

struct decoded {
  std::string codec, pixels;
  int width = 0, height = 0;
  AVRational rate = {0, 1};
  std::vector<std::vector<unsigned char>> frames;  // RGB, top row first
};

// Every frame of the file's video stream, converted to RGB.
decoded decode(const std::string &path) {
  decoded d;
  AVFormatContext *format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return d;
  avformat_find_stream_info(format, nullptr);
  int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) {
    avformat_close_input(&format);
    return d;
  }
  AVStream *stream = format->streams[index];
  const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext *ctx = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(ctx, stream->codecpar);
  avcodec_open2(ctx, codec, nullptr);
  d.codec = codec->name;
  d.width = ctx->width;
  d.height = ctx->height;
  d.pixels = av_get_pix_fmt_name(ctx->pix_fmt);
  d.rate = stream->avg_frame_rate;
  AVPacket *packet = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  SwsContext *scale = sws_getContext(d.width, d.height, ctx->pix_fmt, d.width, d.height,
                                     AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  auto take = [&] {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      std::vector<unsigned char> rgb(3 * d.width * d.height);
      uint8_t *out[1] = {rgb.data()};
      int stride[1] = {3 * d.width};
      sws_scale(scale, frame->data, frame->linesize, 0, d.height, out, stride);
      d.frames.push_back(rgb);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index) avcodec_send_packet(ctx, packet);
    av_packet_unref(packet);
    take();
  }
  avcodec_send_packet(ctx, nullptr);
  take();
  sws_freeContext(scale);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&ctx);
  avformat_close_input(&format);
  return d;
}

// The pixels of a binary PPM, top row first.
std::vector<unsigned char> ppm_pixels(const std::string &path) {
  std::string data = read_file(path);
  size_t at = 0;
  for (int fields = 0; fields < 4 && at < data.size(); ++fields) {
    while (at < data.size() && (isspace((unsigned char)data[at]) || data[at] == '#')) {
      if (data[at] == '#') at = data.find('\n', at);
      ++at;
    }
    while (at < data.size() && !isspace((unsigned char)data[at])) ++at;
  }
  return std::vector<unsigned char>(data.begin() + at + 1, data.end());
}

double mean_difference(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return sum / a.size();
}

const std::vector<std::string> view = {"--view", "-0.75", "0.1", "0.05", "--size", "64x36"};

// The view first, so that a later --size of args takes over.
std::vector<std::string> with_view(const std::vector<std::string> &args) {
  std::vector<std::string> all = view;
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

}  // namespace

TEST(video_cli, a_short_video_decodes_to_its_frames) {
  std::string dir = scratch_dir("video_short");
  // The first frame is the start radius, the last the view's.
  ASSERT_EQ(run_in(dir, {"--one-shot", "--name", "first", "--view", "-0.75", "0.1", "2", "--size",
                         "64x36"})
                .status,
            0);
  ASSERT_EQ(run_in(dir, with_view({"--one-shot", "--name", "last"})).status, 0);
  std::vector<unsigned char> first = ppm_pixels(dir + "/first_0000_00_00.ppm");
  std::vector<unsigned char> last = ppm_pixels(dir + "/last_0000_00_00.ppm");
  // The same video from keyframes at each scale: the default is 1.5 times the frame's size.
  const struct {
    const char *file;
    std::vector<std::string> scale;
    const char *keyframes;
  } cases[] = {
      {"v.mp4", {}, "7 keyframes of 96x54"},
      {"one.mp4", {"--keyframe-scale", "1"}, "7 keyframes of 64x36"},
      {"two.mp4", {"--keyframe-scale", "2"}, "7 keyframes of 128x72"},
      {"mid.mp4", {"--keyframe-scale", "1.5"}, "7 keyframes of 96x54"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args =
        with_view({"--video", c.file, "--fps", "10", "--seconds", "1.2"});
    args.insert(args.end(), c.scale.begin(), c.scale.end());
    run_result r = run_in(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(std::string("video: 12 frames at 10 fps (1.2 s), 5.32 doublings, ") +
                         c.keyframes),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("ETA"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string("saved: ") + c.file), std::string::npos) << r.err;
    decoded d = decode(dir + "/" + c.file);
    EXPECT_EQ(d.codec, "h264");
    EXPECT_EQ(d.pixels, "yuv420p");
    EXPECT_EQ(d.width, 64);
    EXPECT_EQ(d.height, 36);
    EXPECT_EQ(d.rate.num, 10);
    EXPECT_EQ(d.rate.den, 1);
    ASSERT_EQ(d.frames.size(), 12u);
    EXPECT_LT(mean_difference(d.frames.front(), first), 10.0);
    EXPECT_LT(mean_difference(d.frames.back(), last), 10.0);
    EXPECT_GT(mean_difference(d.frames.front(), last), 30.0);
  }
  EXPECT_EQ(read_file(dir + "/mid.mp4"), read_file(dir + "/v.mp4"));
  EXPECT_NE(read_file(dir + "/one.mp4"), read_file(dir + "/v.mp4"));
  EXPECT_NE(read_file(dir + "/two.mp4"), read_file(dir + "/v.mp4"));
  // The name taken: the second video gets a suffix and the first stays.
  std::string before = read_file(dir + "/v.mp4");
  run_result again =
      run_in(dir, with_view({"--video", "v.mp4", "--fps", "10", "--seconds", "0.2"}));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("saved: v_1.mp4"), std::string::npos) << again.err;
  EXPECT_EQ(read_file(dir + "/v.mp4"), before);
  EXPECT_EQ(decode(dir + "/v_1.mp4").frames.size(), 2u);
}

TEST(video_cli, bad_input_is_refused_before_anything_renders) {
  const struct {
    std::vector<std::string> args;
    const char *message;
  } cases[] = {
      {{"--video", "gone/v.mp4"}, "couldn't open output file: gone/v.mp4"},
      {{"--video", "v.mp4", "--video-from", "0.01"}, "is not outside the view's"},
      {{"--video", "v.mp4", "--video-from", "0.05"}, "is not outside the view's"},
      {{"--video", "v.mp4", "--fps", "0"}, "--fps: expected a positive number"},
      {{"--video", "v.mp4", "--fps", "-5"}, "--fps: expected a positive number"},
      {{"--video", "v.mp4", "--fps", "2.5"}, "--fps: expected a whole number"},
      {{"--video", "v.mp4", "--seconds", "0"}, "--seconds: expected a positive number"},
      {{"--video", "v.mp4", "--seconds", "-3"}, "--seconds: expected a positive number"},
      {{"--video", "v.mp4", "--seconds", "nan"}, "--seconds: expected a positive number"},
      {{"--video", "v.mp4", "--zoom-speed", "0"}, "--zoom-speed: expected a positive number"},
      {{"--video", "v.mp4", "--seconds", "2", "--zoom-speed", "1"}, "at most one of --seconds"},
      {{"--video", "v.mp4", "--quality", "52"}, "--quality: expected 0 (best) to 51"},
      {{"--video", "v.mp4", "--size", "63x36"}, "the size must be even"},
      {{"--video", "v.mp4", "--one-shot"}, "--video can be used"},
      {{"--fps", "30"}, "--fps needs --video"},
      {{"--video", "v.mp4", "--keyframes", "0-1"}, "--keyframes needs --name"},
      {{"--video", "v.mp4", "--png"}, "--png does not go with --video"},
      {{"--video", "v.mp4", "--keyframes", "3-9", "--name", "k"},
       "outside the video's keyframes 0-6"},
      {{"--video", "v.mp4", "--keyframe-scale", "3"}, "--keyframe-scale: expected 1 to 2: 3"},
      {{"--video", "v.mp4", "--keyframe-scale", "0"}, "--keyframe-scale: expected a positive"},
      {{"--video", "v.mp4", "--keyframe-scale", "0.99"}, "--keyframe-scale: expected 1 to 2"},
      {{"--video", "v.mp4", "--keyframe-scale", "2.01"}, "--keyframe-scale: expected 1 to 2"},
      {{"--video", "v.mp4", "--keyframe-scale", "-1"}, "--keyframe-scale: expected a positive"},
      {{"--video", "v.mp4", "--keyframe-scale", "two"}, "--keyframe-scale: expected a positive"},
      {{"--video", "v.mp4", "--keyframe-scale", ""}, "--keyframe-scale: expected a positive"},
      {{"--keyframe-scale", "1"}, "--keyframe-scale needs --video"},
  };
  for (const auto &c : cases) {
    std::string line;
    for (const std::string &a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    std::string dir = scratch_dir("video_refused");
    run_result r = run_in(dir, with_view(c.args));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("rendering"), std::string::npos) << r.err;  // no render began
    EXPECT_TRUE(list_files(dir, "").empty());
    run_result hidden = run_command({"/bin/sh", "-c", "ls -A \"$0\"", dir});
    EXPECT_EQ(hidden.out, "");
  }
}

// --samples 2: the frames are anti-aliased as a one-shot with the same samples is, the
// video's size the picture's.
TEST(video_cli, samples_apply_to_the_frames) {
  std::string dir = scratch_dir("video_samples");
  run_result r = run_in(dir, with_view({"--video", "v.mp4", "--fps", "10", "--seconds", "0.4",
                                        "--samples", "2", "--video-from", "0.2"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("one sample a pixel"), std::string::npos) << r.err;
  decoded d = decode(dir + "/v.mp4");
  EXPECT_EQ(d.width, 64);
  EXPECT_EQ(d.height, 36);
  ASSERT_EQ(d.frames.size(), 4u);
  for (const char *samples : {"1", "2"})
    ASSERT_EQ(run_in(dir, with_view({"--one-shot", "--name", std::string("s") + samples,
                                     "--samples", samples}))
                  .status,
              0);
  double sampled = mean_difference(d.frames.back(), ppm_pixels(dir + "/s2_0000_00_00.ppm"));
  double single = mean_difference(d.frames.back(), ppm_pixels(dir + "/s1_0000_00_00.ppm"));
  EXPECT_LT(sampled, 0.75 * single) << sampled << " " << single;
}

namespace {

// A long video, sent the signal as soon as its hidden file is being written; what the
// folder holds after it ended, and how it ended.
struct cut_short {
  std::string left;
  std::string status;
};

cut_short video_ended_by(const std::string &dir, const char *signal) {
  std::string script = std::string(
                           "\"$0\" --video v.mp4 --view -0.75 0.1 1e-6 --size 320x180 --fps 60 "
                           "--seconds 600 >/dev/null 2>&1 & pid=$!; "
                           "for i in $(seq 1200); do ls -A | grep -q '^\\.v\\.mp4\\.' && break; "
                           "sleep 0.1; done; kill -") +
                       signal + " $pid; wait $pid; echo \"status $?\"; ls -A";
  run_result r = run_command({"/bin/sh", "-c", script, FL_BINARY}, dir, {"DISPLAY"});
  size_t end = r.out.find('\n');
  return {end == std::string::npos ? "" : r.out.substr(end + 1), r.out.substr(0, end)};
}

}  // namespace

TEST(video_cli, a_video_cut_short_leaves_nothing_under_its_name) {
  std::string dir = scratch_dir("video_killed");
  cut_short killed = video_ended_by(dir, "KILL");
  EXPECT_EQ(killed.status, "status 137");
  EXPECT_EQ(killed.left.compare(0, 7, ".v.mp4."), 0) << killed.left;  // killed while writing it
  EXPECT_FALSE(file_exists(dir + "/v.mp4"));
  // The next video of that name removes what the killed run left.
  run_result next = run_in(dir, with_view({"--video", "v.mp4", "--fps", "10", "--seconds", "0.2"}));
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_NE(next.err.find("removed a temporary file left by an earlier run: .v.mp4."),
            std::string::npos)
      << next.err;
  run_result left = run_command({"/bin/sh", "-c", "ls -A \"$0\"", dir});
  EXPECT_EQ(left.out, "v.mp4\n");
}

// Ctrl-C, kill and a closed terminal end the run as those signals do, and the hidden
// file goes with it: nothing is left at all.
TEST(video_cli, a_video_interrupted_removes_its_hidden_file) {
  const struct {
    const char *signal;
    const char *status;
  } cases[] = {{"INT", "status 130"}, {"TERM", "status 143"}, {"HUP", "status 129"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.signal);
    std::string dir = scratch_dir("video_interrupted");
    cut_short ended = video_ended_by(dir, c.signal);
    EXPECT_EQ(ended.status, c.status);
    EXPECT_EQ(ended.left, "");
  }
}

TEST(video_cli, the_same_video_is_the_same_bytes_on_every_run) {
  std::string dir = scratch_dir("video_same_bytes");
  std::vector<std::string> args = with_view({"--fps", "20", "--seconds", "1.5"});
  std::vector<std::string> files;
  for (const char *name : {"a.mp4", "b.mp4"}) {
    std::vector<std::string> run = args;
    run.insert(run.end(), {"--video", name});
    run_result r = run_in(dir, run);
    ASSERT_EQ(r.status, 0) << r.err;
    files.push_back(read_file(dir + "/" + name));
  }
  EXPECT_EQ(decode(dir + "/a.mp4").frames.size(), 30u);
  EXPECT_EQ(files[0], files[1]);
}

TEST(video_cli, keyframes_found_ahead_are_those_rendered_alone) {
  std::string dir = scratch_dir("video_ahead");
  // Seven keyframes of the 1e-50 benchmark, every one by perturbation about its minibrot.
  std::string kfr = fixture_path("kfr/LegalizeAdulthood_benchmarks_1e50.kfr");
  std::vector<std::string> video = {"--video", "v.mp4", "--video-from", "1e-48", "--size", "32x18",
                                    "--fps",   "10",    "--seconds",    "1",     kfr};
  std::vector<std::string> whole = video;
  whole.insert(whole.end(), {"--exr", "--name", "whole"});
  run_result r = run_in(dir, whole);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(r.err.find("saved: v.mp4"), std::string::npos) << r.err;
  // A part of one keyframe renders it alone: a middle one and the last, whose next
  // keyframe nothing searches for.
  for (const char *key : {"3", "6"}) {
    SCOPED_TRACE(key);
    std::vector<std::string> part = video;
    part.insert(part.end(), {"--keyframes", std::string(key) + "-" + key, "--name", "alone"});
    run_result p = run_in(dir, part);
    ASSERT_EQ(p.status, 0) << p.err;
    std::string name = std::string("_000") + key + "_00_00.exr";
    std::string alone = read_file(dir + "/alone" + name);
    EXPECT_FALSE(alone.empty());
    EXPECT_EQ(read_file(dir + "/whole" + name), alone);
  }
}

// A farm part whose keyframes are saved at another scale fails with a clear error and
// leaves them; the whole video renders such keyframes again and loads those that match.
TEST(video_cli, keyframes_of_another_scale_are_never_taken) {
  std::string dir = scratch_dir("video_rescaled");
  std::vector<std::string> video =
      with_view({"--video", "v.mp4", "--fps", "10", "--seconds", "0.6", "--name", "k"});
  const struct {
    const char *scale;
    bool part;
    int status;
    const char *message;
  } runs[] = {
      {"2", true, 0, "saved: k_0001_00_00.exr"},
      {"1", true, 1,
       "video: k_0000_00_00.exr is 128x72, not the keyframes' 64x36: delete it or give another "
       "--name"},
      {"2", true, 0, "already saved, not rendered again: k_0001_00_00.exr"},
      {"2", false, 0, "video: keyframe loaded from k_0001_00_00.exr"},
      {"1", false, 0,
       "video: k_0001_00_00.exr is 128x72, not the keyframes' 64x36: rendered again"},
  };
  for (const auto &r : runs) {
    SCOPED_TRACE(std::string("scale ") + r.scale + ": " + r.message);
    std::string before = read_file(dir + "/k_0000_00_00.exr");
    std::vector<std::string> args = video;
    args.insert(args.end(), {"--keyframe-scale", r.scale});
    if (r.part) args.insert(args.end(), {"--keyframes", "0-1"});
    run_result p = run_in(dir, args);
    EXPECT_EQ(p.status, r.status) << p.err;
    EXPECT_NE(p.err.find(r.message), std::string::npos) << p.err;
    if (r.status != 0) EXPECT_EQ(read_file(dir + "/k_0000_00_00.exr"), before);
    if (!r.part) EXPECT_EQ(decode(dir + "/v.mp4").frames.size(), 6u);
    if (!r.part) std::remove((dir + "/v.mp4").c_str());
  }
  EXPECT_TRUE(list_files(dir, "k_0000_00_00_").empty());  // nothing saved beside the old one
}
