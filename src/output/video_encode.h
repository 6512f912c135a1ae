// Zoom videos as H.264 in MP4 through FFmpeg's libraries (libavcodec's libx264 encoder,
// libavformat's MP4 muxer, libswscale from RGB to yuv420p), at a constant frame rate and
// x264's constant-quality setting. The file is written under a hidden temporary name in
// the target's folder and takes its name (or the first free suffixed one, as
// output/safe_file.h does) only when it is complete, so a video that fails leaves no
// half-written file under its name.
// Call order: video_encode_open; video_encode_frame per frame; video_encode_finish, or
// video_encode_abandon to drop the file.
#pragma once

struct video_encoder;

// Whether this FFmpeg has the H.264 encoder used (libx264).
bool video_encode_available();
// Opens path's temporary file and the encoder for width x height frames (both even) at
// fps frames a second and quality (x264's CRF, 0 best to 51); null after an ERROR that
// says what failed (the folder cannot take the file, the encoder is missing, ...).
video_encoder *video_encode_open(const char *path, int width, int height, int fps, int quality);
// One frame: RGB rows, 3 * width bytes each, bottom row first (as GL reads them).
bool video_encode_frame(video_encoder *e, const unsigned char *rows);
// Flushes the encoder, completes the file and gives it its name; the name used (malloc'd,
// logged "saved: NAME"), or null after an ERROR, with no file left. Frees e.
char *video_encode_finish(video_encoder *e);
// Removes the temporary file and frees e.
void video_encode_abandon(video_encoder *e);
