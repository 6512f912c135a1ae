// A --video run besides the main loop's renders: the keyframe plan (view/keyframe_plan.h)
// from the start radius to the view's, the keyframes' views one after the other, and,
// as each keyframe is done, the frames between it and the one before, reprojected and
// coloured on the GPU (render/frame_build.h) and encoded on a thread of their own
// (output/video_queue.h) while the next keyframe renders, with a
// progress line and an estimate of the time left.
// A part of a farm's video (--keyframes A-B) only renders keyframes (the main loop saves
// them as EXR files): it opens no file and makes no frames.
// Call order: video_run_start (false: refused, nothing rendered); video_run_next_key
// before every keyframe (false once all are done); then its raw results, rendered
// (video_run_key_done) or loaded from its EXR file (video_run_key_raw); video_run_end,
// which completes the file when every frame was encoded.
#pragma once
#include "app/startup.h"
#include "base/timer.h"
#include "render/frame_build.h"
#include "render/reference_ahead.h"
#include "render/render.h"
#include "view/keyframe_plan.h"

struct video_queue;

struct video_run {
  keyframe_plan plan;
  view start;     // the first keyframe's view: the centre, the start radius
  view key;       // the current keyframe's view
  int key_index;  // -1 before the first
  int frames_done;
  frame_build build;
  bool built;
  video_queue *encoder;  // the file and its encoding thread
  bool failed;
  bool part;  // --keyframes: keyframes only, first_key to last_key
  int first_key, last_key;
  timer *clock;
  double last_line;  // time of the last progress line, -1 before it
  // The first references of keyframe j in ahead[j % 2], each searched for while the
  // keyframe before it renders.
  reference_ahead ahead[2];
};

// Refuses (FATAL, false) a start radius at or inside the view's and a file the folder
// cannot take; otherwise opens the file and the GPU frames. Either way video_run_end
// must follow.
bool video_run_start(video_run *v, const options *o, const render_params *params);
bool video_run_next_key(video_run *v);
// Before keyframe key_index renders (with params set to its view): gives r the first
// reference searched for it while the keyframe before rendered, and starts the search for
// the next one. video_run_end releases the searches; r must not take one afterwards.
void video_run_ahead(video_run *v, render *r, const render_params *params);
// The keyframe just rendered by r: its raw results, and the frames it completes; false
// after an ERROR (the video then fails).
bool video_run_key_done(video_run *v, render *r, const render_params *params);
// The same with the keyframe's raw results at hand (key_width x key_height texels).
bool video_run_key_raw(video_run *v, const float *texels, const render_params *params);
// Whether keyframe j is one this run renders or loads (a part's range, or all).
bool video_run_wants(const video_run *v, int key);
// --overhead: the plan's line (frames and keyframes, which a farm reads) after the same
// refusals as video_run_start; false after the FATAL message.
bool video_run_describe(const options *o, const render_params *params);
// True when the video was completed and saved; otherwise its file is removed.
bool video_run_end(video_run *v);
