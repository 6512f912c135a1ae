// FFmpeg's entry points that the video encoder calls, each opening FFmpeg's libraries on
// the first call of a run instead of at every start: linked in, they and the hundred
// libraries they need cost every process about 40 ms to load (twice where the program
// starts itself again for huge pages), which a one-shot of a shallow view cannot spare.
// The libraries are the ones of the headers built against (their major versions).
#include <cerrno>
#include <dlfcn.h>

#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "base/log.h"

namespace {
enum video_library_kind { AVUTIL, AVCODEC, AVFORMAT, SWSCALE, LIBRARIES };
}

static const char *const library_files[LIBRARIES] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)};

static std::mutex library_guard;
static void *library_handles[LIBRARIES];
static bool library_tried, library_ready;

// Opens all four once; false (said in the log) when one is missing.
static bool libraries_open() {
  std::lock_guard<std::mutex> hold(library_guard);
  if (library_tried) return library_ready;
  library_tried = true;
  library_ready = true;
  for (int k = 0; k < LIBRARIES && library_ready; ++k) {
    library_handles[k] = dlopen(library_files[k], RTLD_NOW | RTLD_LOCAL);
    if (!library_handles[k]) {
      log_message(LOG_ERROR, "couldn't load FFmpeg's %s: %s\n", library_files[k], dlerror());
      library_ready = false;
    }
  }
  return library_ready;
}

// Null when the libraries are missing (a symbol their major version lacks cannot be).
static void *library_symbol(video_library_kind kind, const char *name) {
  void *found = libraries_open() ? dlsym(library_handles[kind], name) : nullptr;
  if (!found && library_ready) log_message(LOG_ERROR, "FFmpeg has no %s\n", name);
  return found;
}

// The real function of that name, looked up once; without it the call returns failed,
// as FFmpeg's own calls fail (a null, a negative code, nothing done).
#define REAL(kind, name, failed)                                                           \
  static const auto real = reinterpret_cast<decltype(&name)>(library_symbol(kind, #name)); \
  if (!real) return failed

extern "C" {

const AVCodec *avcodec_find_encoder_by_name(const char *name) {
  REAL(AVCODEC, avcodec_find_encoder_by_name, nullptr);
  return real(name);
}
AVCodecContext *avcodec_alloc_context3(const AVCodec *codec) {
  REAL(AVCODEC, avcodec_alloc_context3, nullptr);
  return real(codec);
}
void avcodec_free_context(AVCodecContext **context) {
  REAL(AVCODEC, avcodec_free_context, );
  real(context);
}
int avcodec_open2(AVCodecContext *context, const AVCodec *codec, AVDictionary **options) {
  REAL(AVCODEC, avcodec_open2, AVERROR(ENOSYS));
  return real(context, codec, options);
}
int avcodec_parameters_from_context(AVCodecParameters *parameters, const AVCodecContext *codec) {
  REAL(AVCODEC, avcodec_parameters_from_context, AVERROR(ENOSYS));
  return real(parameters, codec);
}
int avcodec_send_frame(AVCodecContext *context, const AVFrame *frame) {
  REAL(AVCODEC, avcodec_send_frame, AVERROR(ENOSYS));
  return real(context, frame);
}
int avcodec_receive_packet(AVCodecContext *context, AVPacket *packet) {
  REAL(AVCODEC, avcodec_receive_packet, AVERROR(ENOSYS));
  return real(context, packet);
}
AVPacket *av_packet_alloc(void) {
  REAL(AVCODEC, av_packet_alloc, nullptr);
  return real();
}
void av_packet_free(AVPacket **packet) {
  REAL(AVCODEC, av_packet_free, );
  real(packet);
}
void av_packet_rescale_ts(AVPacket *packet, AVRational from, AVRational to) {
  REAL(AVCODEC, av_packet_rescale_ts, );
  real(packet, from, to);
}

int avformat_alloc_output_context2(AVFormatContext **context, const AVOutputFormat *format,
                                   const char *format_name, const char *filename) {
  REAL(AVFORMAT, avformat_alloc_output_context2, AVERROR(ENOSYS));
  return real(context, format, format_name, filename);
}
void avformat_free_context(AVFormatContext *context) {
  REAL(AVFORMAT, avformat_free_context, );
  real(context);
}
AVStream *avformat_new_stream(AVFormatContext *context, const AVCodec *codec) {
  REAL(AVFORMAT, avformat_new_stream, nullptr);
  return real(context, codec);
}
int avformat_write_header(AVFormatContext *context, AVDictionary **options) {
  REAL(AVFORMAT, avformat_write_header, AVERROR(ENOSYS));
  return real(context, options);
}
int av_interleaved_write_frame(AVFormatContext *context, AVPacket *packet) {
  REAL(AVFORMAT, av_interleaved_write_frame, AVERROR(ENOSYS));
  return real(context, packet);
}
int av_write_trailer(AVFormatContext *context) {
  REAL(AVFORMAT, av_write_trailer, AVERROR(ENOSYS));
  return real(context);
}
int avio_open(AVIOContext **context, const char *url, int flags) {
  REAL(AVFORMAT, avio_open, AVERROR(ENOSYS));
  return real(context, url, flags);
}
int avio_closep(AVIOContext **context) {
  REAL(AVFORMAT, avio_closep, AVERROR(ENOSYS));
  return real(context);
}
void avio_flush(AVIOContext *context) {
  REAL(AVFORMAT, avio_flush, );
  real(context);
}

AVFrame *av_frame_alloc(void) {
  REAL(AVUTIL, av_frame_alloc, nullptr);
  return real();
}
void av_frame_free(AVFrame **frame) {
  REAL(AVUTIL, av_frame_free, );
  real(frame);
}
int av_frame_get_buffer(AVFrame *frame, int align) {
  REAL(AVUTIL, av_frame_get_buffer, AVERROR(ENOSYS));
  return real(frame, align);
}
int av_frame_make_writable(AVFrame *frame) {
  REAL(AVUTIL, av_frame_make_writable, AVERROR(ENOSYS));
  return real(frame);
}
void av_log_set_level(int level) {
  REAL(AVUTIL, av_log_set_level, );
  real(level);
}
int av_opt_set(void *object, const char *name, const char *value, int flags) {
  REAL(AVUTIL, av_opt_set, AVERROR(ENOSYS));
  return real(object, name, value, flags);
}
int av_strerror(int code, char *text, size_t size) {
  REAL(AVUTIL, av_strerror, AVERROR(ENOSYS));
  return real(code, text, size);
}

SwsContext *sws_getContext(int from_width, int from_height, AVPixelFormat from_format, int to_width,
                           int to_height, AVPixelFormat to_format, int flags,
                           SwsFilter *from_filter, SwsFilter *to_filter, const double *parameters) {
  REAL(SWSCALE, sws_getContext, nullptr);
  return real(from_width, from_height, from_format, to_width, to_height, to_format, flags,
              from_filter, to_filter, parameters);
}
void sws_freeContext(SwsContext *context) {
  REAL(SWSCALE, sws_freeContext, );
  real(context);
}
int sws_scale(SwsContext *context, const uint8_t *const source[], const int source_strides[],
              int first_row, int rows, uint8_t *const target[], const int target_strides[]) {
  REAL(SWSCALE, sws_scale, AVERROR(ENOSYS));
  return real(context, source, source_strides, first_row, rows, target, target_strides);
}
}
