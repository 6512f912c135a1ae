// The command line and the program's fixed texts.
//
// options_init, then parse_command_line once, then run_mode_rule; the program entry
// reads the record and finally calls options_clear. parse_command_line reports the
// first bad argument at FATAL and returns false; run_mode_rule reports a combination
// of run modes that cannot be used together and otherwise makes interactive the
// default; range_rule then reports a --tiles or --frames range that the run does not
// have. Neither decides what to do with help, version or the file name: that is
// the program entry's business.
//
// print_usage and print_version write to standard output; print_banner logs at INFO.
#pragma once
#include <gmp.h>
#include <mpfr.h>

#include "view/colouring.h"
#include "view/view.h"

// The largest window side and tile count the command line takes (2^30): far past what a GL
// context holds, and small enough that sums and products of sides stay within their types.
enum { PIXELS_SIDE_MAX = 1 << 30 };
// The most levels --dive takes.
enum { DIVE_LEVELS_MAX = 100 };

// --pipeline: how the steps run.
enum pipeline_choice { PIPELINE_DEFAULT, PIPELINE_COMPUTE, PIPELINE_FEEDBACK };

struct options {
  int width, height;
  double weight, max_glitch, sharpness;
  bool de, approx, series, show_glitches;
  int verbose;  // a log level, 1 (fatal) to 6 (debug)
  bool version, help, interactive, one_shot, tile;
  int tile_columns, tile_rows;
  bool zoom;
  int zoom_frames;
  bool overhead;
  bool png;  // --png: save PNG files instead of PPM
  bool exr;  // --exr: save OpenEXR files with the raw results instead of PPM
  // --video FILE: a zoom video from video_from (default 2) to the view's radius, at fps
  // frames a second, lasting seconds or at zoom_speed doublings a second (0: not given),
  // at x264's quality (CRF).
  const char *video;  // in argv; null without --video
  double video_from;  // 0 when not given
  int fps;
  double seconds, zoom_speed;
  int quality;
  double keyframe_scale;  // keyframes at this times the frames' raw size, 1 to 2
  // --keyframes: only these keyframes of the video, saved as EXR files (a farm's part).
  bool keyframe_range;
  int keyframe_first, keyframe_last;
  pipeline_choice pipeline;
  // --tiles and --frames: the pieces of a tile or zoom run to render, first to last,
  // tiles counted row by row from 0, frames from 0.
  bool tile_range;
  int tile_first, tile_last;
  bool frame_range;
  int frame_first, frame_last;
  const char *name;        // --name: the output file stem; points into argv, null when not given
  const char *filename;    // points into argv; null when no file was named
  const char *entry;       // --entry: the Fractint entry to load, in argv; null without
  bool nucleus;            // --nucleus: the minibrot of the view's box
  bool nucleus_only;       // --nucleus without a mode: print it and exit
  int dive;                // --dive N: levels of the dive, 0 without
  double frame;            // --frame F: a minibrot's view has radius F times its size
  colouring colour;        // the colouring options (app/colour_options.h)
  int samples;             // --samples N: N x N results a pixel
  unsigned colour_fields;  // which of its fields the command line set
  bool has_view;           // view is initialised only when set
  struct view view;        // --view
};

// Zero, then the defaults (1280x720, max_glitch 0.02, sharpness 0.01, de and approx
// on, verbose 4, frame 2.5).
void options_init(options *o);
// Releases the view when has_view.
void options_clear(options *o);

bool parse_command_line(options *o, int argc, char **argv);
bool run_mode_rule(options *o);
bool range_rule(const options *o);
// A --tile run whose whole image is wider or higher than an int can count (the tile
// views are computed in its pixels) is refused; false after the FATAL message.
bool tile_size_rule(const options *o);
// The video options: --fps, --seconds, --zoom-speed, --video-from, --quality and
// --keyframes (which also needs --name) only with --video, --seconds and --zoom-speed not together,
// a size H.264's yuv420p can hold (even sides), an H.264 encoder in this FFmpeg; false after the
// FATAL message.
bool video_rule(const options *o);

void print_usage(const char *name);
void print_version();
void print_banner();

// The source revision, tag-N-gHASH; defined in the generated version.cpp.
extern const char fathomlens_version[];
