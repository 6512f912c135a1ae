// Reprojection: a zoom video frame's raw results drawn from the raw results of its two
// keyframes (glsl/reproject_frag.glsl), into the picture's part of a frame texture that
// the colouring stage then turns into the picture, as it does a render's ida texture.
// Call order: reproject_create; reproject_start whenever the frame texture or its size
// changes; reproject_do per frame; reproject_destroy.
#pragma once
#include "gpu/gl.h"
#include "gpu/stage.h"

// One keyframe as a reprojection reads it: an RGBA float texture whose texels at the
// origin hold the keyframe's width x height raw results, and its texels per frame pixel.
struct reproject_key {
  GLuint texture;
  int width, height;
  double scale;
};

struct reproject : stage {
  GLint outer_key, inner_key, outer_dims, inner_dims, frame_half, outer_scale, inner_scale;
  GLint between;
  GLuint framebuffer;
  int width, height;  // the frame
};

void reproject_create(reproject *s);
void reproject_destroy(reproject *s);
// The frame's texture (RGBA32F, at least width x height) and size.
void reproject_start(reproject *s, GLuint frame_texture, int width, int height);
// Draws one frame between outer and inner (between as glsl/reproject_frag.glsl says);
// leaves framebuffer 0 bound and the viewport as it was. False when the program failed to build.
bool reproject_do(reproject *s, const reproject_key *outer, const reproject_key *inner,
                  double between);
