#include "output/video_queue.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "base/log.h"
#include "output/video_encode.h"

struct video_queue {
  video_encoder *encoder;
  std::thread thread;
  std::mutex lock;
  std::condition_variable changed;  // a frame handed over, a buffer freed, or the end
  std::vector<unsigned char *> buffers;
  int oldest;     // the buffer the thread encodes next
  int waiting;    // buffers handed over and not encoded yet, from oldest on
  bool closing;   // no more frames come: the thread ends once it has encoded every one
  bool stopping;  // the thread ends after the frame it is encoding
  bool failed;    // a frame could not be encoded: nothing more is taken
};

static void encode_all(video_queue *q) {
  std::unique_lock<std::mutex> hold(q->lock);
  for (;;) {
    q->changed.wait(hold, [q] { return q->waiting > 0 || q->closing || q->stopping; });
    if (q->stopping || q->waiting == 0) return;
    unsigned char *rows = q->buffers[q->oldest];
    hold.unlock();
    bool ok = video_encode_frame(q->encoder, rows);
    hold.lock();
    q->oldest = (q->oldest + 1) % (int)q->buffers.size();
    q->waiting -= 1;
    q->failed = q->failed || !ok;
    if (!ok) q->stopping = true;
    q->changed.notify_all();
  }
}

static void release(video_queue *q) {
  for (unsigned char *b : q->buffers) free(b);
  delete q;
}

video_queue *video_queue_start(video_encoder *e, size_t frame_bytes, int slots) {
  video_queue *q = new (std::nothrow) video_queue();
  bool ok = q != nullptr;
  for (int i = 0; ok && i < (slots < 2 ? 2 : slots); ++i) {
    q->buffers.push_back((unsigned char *)malloc(frame_bytes));
    ok = q->buffers.back() != nullptr;
  }
  if (!ok) {
    if (q) release(q);
    video_encode_abandon(e);
    return nullptr;
  }
  q->encoder = e;
  q->thread = std::thread(encode_all, q);
  return q;
}

unsigned char *video_queue_rows(video_queue *q) {
  std::unique_lock<std::mutex> hold(q->lock);
  int n = (int)q->buffers.size();
  q->changed.wait(hold, [q, n] { return q->waiting < n || q->failed; });
  return q->failed ? nullptr : q->buffers[(q->oldest + q->waiting) % n];
}

void video_queue_push(video_queue *q) {
  std::lock_guard<std::mutex> hold(q->lock);
  q->waiting += 1;
  q->changed.notify_all();
}

// Ends the thread: at once (stop), or once every frame handed over is encoded.
static bool join(video_queue *q, bool stop) {
  {
    std::lock_guard<std::mutex> hold(q->lock);
    q->closing = true;
    q->stopping = q->stopping || stop;
    q->changed.notify_all();
  }
  q->thread.join();
  return !q->failed;
}

char *video_queue_finish(video_queue *q) {
  bool ok = join(q, false);
  char *used = nullptr;
  if (ok) {
    used = video_encode_finish(q->encoder);
  } else {
    log_message(LOG_ERROR, "video: not saved, a frame could not be encoded\n");
    video_encode_abandon(q->encoder);
  }
  release(q);
  return used;
}

void video_queue_abandon(video_queue *q) {
  join(q, true);
  video_encode_abandon(q->encoder);
  release(q);
}
