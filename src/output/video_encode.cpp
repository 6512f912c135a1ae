/*
 * Encodes RGB pictures into an H.264 MP4: each is converted to YUV 4:2:0 and sent to the encoder,
 * and the packets that come back go to the muxer. One video_encoder carries all state from open to
 * the end, while a descriptor of its own keeps the temporary file locked. The encoder may hold
 * pictures back, so finishing flushes it before writing the trailer. Finish and abandon both free
 * the encoder, so a video that opened ends with exactly one of them.
 */
#include "output/video_encode.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "base/log.h"
#include "output/safe_file.h"

static const char encoder_name[] = "libx264";

// Allocated zeroed: a null pointer marks a part not made yet, so release can take a half-built
// encoder.
struct video_encoder {
  char *name;       // the target
  char *temporary;  // where it is written until complete
  int locked;       // the temporary file's descriptor, holding its lock; -1 when closed
  AVFormatContext *format;
  AVCodecContext *codec;
  AVStream *stream;
  SwsContext *scale;
  AVFrame *frame;
  AVPacket *packet;
  int width, height;
  long long next_pts;
};

bool video_encode_available() { return avcodec_find_encoder_by_name(encoder_name) != nullptr; }

static void av_error(const char *what, const char *name, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  log_message(LOG_ERROR, "video: %s: %s: %s\n", what, name, text);
}

static void release(video_encoder *e) {
  // Freeing the format context does not close its output, so that comes first.
  if (e->format && e->format->pb) avio_closep(&e->format->pb);
  avformat_free_context(e->format);
  avcodec_free_context(&e->codec);
  sws_freeContext(e->scale);
  av_frame_free(&e->frame);
  av_packet_free(&e->packet);
  free(e->name);
  free(e->temporary);
  free(e);
}

void video_encode_abandon(video_encoder *e) {
  // The file is removed while the descriptor still holds its lock. After a successful finish
  // temporary is null, and only the descriptor is left to close.
  if (e->temporary) safe_file_discard(e->temporary);
  if (e->locked >= 0) close(e->locked);
  release(e);
}

static bool codec_open(video_encoder *e, int fps, int quality) {
  const AVCodec *codec = avcodec_find_encoder_by_name(encoder_name);
  if (!codec) {
    log_message(LOG_ERROR, "video: this FFmpeg has no %s encoder (H.264)\n", encoder_name);
    return false;
  }
  e->codec = avcodec_alloc_context3(codec);
  if (!e->codec) return false;
  e->codec->width = e->width;
  e->codec->height = e->height;
  e->codec->pix_fmt = AV_PIX_FMT_YUV420P;
  e->codec->time_base = AVRational{1, fps};
  e->codec->framerate = AVRational{fps, 1};
  e->codec->gop_size = fps * 2;
  // MP4 keeps the codec's parameter sets in its header rather than in the stream. The flag must be
  // set before avcodec_open2, so the format context has to exist before codec_open runs.
  if (e->format->oformat->flags & AVFMT_GLOBALHEADER)
    e->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  char crf[16];
  snprintf(crf, sizeof crf, "%d", quality);
  av_opt_set(e->codec->priv_data, "crf", crf, 0);
  av_opt_set(e->codec->priv_data, "preset", "veryfast", 0);
  int code = avcodec_open2(e->codec, codec, nullptr);
  if (code < 0) {
    av_error("couldn't open the encoder", encoder_name, code);
    return false;
  }
  e->stream = avformat_new_stream(e->format, nullptr);
  if (!e->stream) return false;
  e->stream->time_base = e->codec->time_base;
  e->stream->avg_frame_rate = e->codec->framerate;
  return avcodec_parameters_from_context(e->stream->codecpar, e->codec) >= 0;
}

static bool pictures_make(video_encoder *e) {
  e->scale = sws_getContext(e->width, e->height, AV_PIX_FMT_RGB24, e->width, e->height,
                            AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
  e->frame = av_frame_alloc();
  e->packet = av_packet_alloc();
  if (!e->scale || !e->frame || !e->packet) return false;
  e->frame->format = AV_PIX_FMT_YUV420P;
  e->frame->width = e->width;
  e->frame->height = e->height;
  return av_frame_get_buffer(e->frame, 0) >= 0;
}

video_encoder *video_encode_open(const char *path, int width, int height, int fps, int quality) {
  av_log_set_level(AV_LOG_ERROR);  // the encoder's statistics are no news
  video_encoder *e = (video_encoder *)calloc(1, sizeof(video_encoder));
  if (!e) return nullptr;
  e->width = width;
  e->height = height;
  e->name = strdup(path);
  e->locked = -1;
  if (e->name) safe_file_remove_stale(path);  // of a run of this name that was killed
  e->temporary = e->name ? safe_file_temporary(path, &e->locked) : nullptr;
  if (!e->temporary) {
    release(e);
    return nullptr;
  }
  // The format is named outright because the temporary name does not end in .mp4.
  bool ok = avformat_alloc_output_context2(&e->format, nullptr, "mp4", e->temporary) >= 0;
  ok = ok && codec_open(e, fps, quality) && pictures_make(e);
  int code = ok ? avio_open(&e->format->pb, e->temporary, AVIO_FLAG_WRITE) : 0;
  if (code < 0) av_error("couldn't open output file", path, code);
  if (ok && code >= 0) code = avformat_write_header(e->format, nullptr);
  if (ok && code < 0) av_error("couldn't start the video", path, code);
  if (ok && code >= 0) return e;
  if (!ok) log_message(LOG_ERROR, "video: couldn't set up the encoder for %s\n", path);
  video_encode_abandon(e);
  return nullptr;
}

// Sends frame (null to flush) and writes every packet the encoder gives back.
static bool drain(video_encoder *e, AVFrame *frame) {
  int code = avcodec_send_frame(e->codec, frame);
  while (code >= 0) {
    code = avcodec_receive_packet(e->codec, e->packet);
    // EAGAIN means the encoder wants another picture first, EOF that a flush has given back its
    // last packet; both are normal ends.
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    if (code < 0) break;
    // Writing the header may change the stream's time base. With 1/60 in the codec and 1/15360 in
    // the stream, pts 3 becomes 768.
    av_packet_rescale_ts(e->packet, e->codec->time_base, e->stream->time_base);
    e->packet->stream_index = e->stream->index;
    code = av_interleaved_write_frame(e->format, e->packet);
  }
  av_error("couldn't encode a frame of", e->name, code);
  return false;
}

bool video_encode_frame(video_encoder *e, const unsigned char *rows) {
  // The encoder may still refer to the previous picture's buffer; this gives the frame one of its
  // own before it is overwritten.
  if (av_frame_make_writable(e->frame) < 0) return false;
  // GL's rows come bottom first: start at the last and step backwards.
  int stride = 3 * e->width;
  // For 4 x 2 pixels stride is 12, so reading starts at byte 12 and steps back to byte 0. The cast
  // makes the product a size_t, which large pictures need.
  const uint8_t *source[1] = {rows + (size_t)(e->height - 1) * stride};
  int strides[1] = {-stride};
  sws_scale(e->scale, source, strides, 0, e->height, e->frame->data, e->frame->linesize);
  e->frame->pts = e->next_pts++;
  return drain(e, e->frame);
}

char *video_encode_finish(video_encoder *e) {
  bool ok = drain(e, nullptr);
  int code = ok ? av_write_trailer(e->format) : 0;
  if (code < 0) av_error("couldn't complete the video", e->name, code);
  ok = ok && code >= 0;
  if (e->format->pb) {
    avio_flush(e->format->pb);
    // The buffered output keeps its write errors in pb, so they are read after the flush and
    // before closing frees it.
    ok = ok && e->format->pb->error >= 0;
    avio_closep(&e->format->pb);
  }
  // fsync acts on the file, not on one descriptor's writes, so this also covers what FFmpeg wrote
  // through its own, now closed.
  ok = ok && fsync(e->locked) == 0;
  char *used = ok ? safe_file_place(e->temporary, e->name) : nullptr;
  // When only the placing failed, ok is still true and nothing more is logged, since
  // safe_file_place reports its own error.
  if (used) {
    free(e->temporary);
    e->temporary = nullptr;
    log_message(LOG_NOTICE, "saved: %s\n", used);
  } else if (!ok) {
    log_message(LOG_ERROR, "video: couldn't write %s\n", e->name);
  }
  video_encode_abandon(e);
  return used;
}
