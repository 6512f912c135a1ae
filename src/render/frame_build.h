// The frames of a zoom video, built on the GPU from keyframes' raw results: two keyframe
// textures (the outer and inner keyframe of the frames being built; a new keyframe takes
// the older one's slot), the reprojection stage (gpu/reproject.h) into a frame texture of
// raw results, then the render's colouring of them (render_colour), read back as RGB.
// Call order: frame_build_create; frame_build_key per keyframe; frame_build_do per frame;
// frame_build_destroy.
#pragma once
#include "render/render_params.h"
#include "stages/fp32_colour.h"
#include "stages/reproject.h"

struct frame_build {
  reproject stage;
  fp32_colour colour;
  GLuint keys[2];  // RGBA32F, key_width x key_height
  int key_width, key_height;
  GLuint frame_texture;  // RGBA32F, width x height raw results
  int width, height;
  int samples;  // raw results a pixel in each direction
};

// width x height is the frame's raw results: samples times the picture's size in each
// direction, for a picture of samples x samples results a pixel. False after an ERROR
// when GL could not allocate the textures.
bool frame_build_create(frame_build *b, int width, int height, int samples, int key_width,
                        int key_height);
void frame_build_destroy(frame_build *b);
// Keyframe raw results (four floats a texel, bottom row first, key_width x key_height)
// into slot 0 or 1.
void frame_build_key(frame_build *b, int slot, const float *texels);
// One frame from the outer keyframe in slot outer and the inner one in the other slot,
// their texels per raw result of the frame and the frame's place between them
// (gpu/reproject.h), coloured as request says but for the samples of the frame; rows get
// the picture, width / samples x height / samples RGB, bottom row first. False when a
// program failed to build or GL could not read the picture back (logged).
bool frame_build_do(frame_build *b, int outer, double outer_scale, double inner_scale,
                    double between, const render_params *request, unsigned char *rows);
