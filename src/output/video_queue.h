// A video's frames encoded on a thread of their own (output/video_encode.h), so that
// encoding one pair of keyframes' frames overlaps rendering the next keyframe. The caller
// fills the queue's buffers in frame order and hands each over; the thread encodes them
// in that order, so the file is the same as encoding them one by one. The queue holds a
// fixed number of buffers: a caller that is ahead by all of them waits for the oldest.
// Call order: video_queue_start; per frame video_queue_rows, fill it, video_queue_push;
// video_queue_finish, or video_queue_abandon to drop the file.
#pragma once
#include <cstddef>

struct video_encoder;
struct video_queue;

// Starts the thread for encoder e (which the queue then owns) with slots buffers of
// frame_bytes each (at least 2 are made); null, with e abandoned, when memory runs out.
video_queue *video_queue_start(video_encoder *e, size_t frame_bytes, int slots);
// The buffer for the next frame, once one is free; null when an earlier frame could not
// be encoded (logged), after which nothing more is taken.
unsigned char *video_queue_rows(video_queue *q);
// Hands over the buffer video_queue_rows gave.
void video_queue_push(video_queue *q);
// Waits until every frame handed over is encoded, then completes the file as
// video_encode_finish does: the name used (malloc'd), or null after an ERROR with no file
// left. Frees q.
char *video_queue_finish(video_queue *q);
// Stops the thread after the frame it is encoding and removes the file. Frees q.
void video_queue_abandon(video_queue *q);
