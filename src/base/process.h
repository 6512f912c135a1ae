// Process-wide values. Each is set once at start-up by the program entry and read
// everywhere else; they are all defined together in process.cpp.
//
//   log_level, log_target  the log threshold and stream (see base/log.h)
//   fp64_supported         the GL context is OpenGL 4.1: double-precision
//                          shaders exist and the fp64 and fpxx methods are available
//   de_enabled             distance estimation (--de / --no-de): decides the DE define
//                          of every shader, the point layouts and the buffer sizes
//   compute_pipeline       the steps run as compute shaders (OpenGL 4.3 or the ARB
//                          extensions, and not --pipeline feedback) instead of through
//                          transform feedback
//   compute_groups_max     the most work groups one dispatch may have on the context
//                          (GL_MAX_COMPUTE_WORK_GROUP_COUNT's first; 65535, the least
//                          OpenGL 4.3 allows, until the program entry reads it)
#pragma once
#include <cstdio>

extern unsigned log_level;
extern FILE *log_target;
extern bool fp64_supported;
extern bool de_enabled;
extern bool compute_pipeline;
// work_progress_lines    long CPU work writes progress lines (base/work_progress.h): on in
//                        one-shot, tile and zoom runs
extern bool work_progress_lines;
extern int compute_groups_max;
