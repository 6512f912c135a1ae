// Colouring: turns the ida texture into the picture. The picture is drawn into one of
// two picture textures, which a save reads back through framebuffer and a window shows
// once it is copied into framebuffer 0 (fp32_colour_show); the other texture keeps the picture
// shown before the current render began. Wherever the current render has not decided a pixel yet
// (unescaped while the render is not complete), the kept picture shows through, scaled and shifted
// to the new view, or a neutral grey where it has nothing: unfinished pixels never look like the
// interior. Once the render is complete (settled), the picture is the finished image alone. Call
// order: fp32_colour_create; fp32_colour_resize whenever the image or texture size changes;
// fp32_colour_keep when a render (or pass) begins; fp32_colour_do to draw, then fp32_colour_show
// where a window shows it; fp32_colour_destroy.
#pragma once
#include "gpu/gl.h"
#include "gpu/stage.h"
#include "view/colouring.h"
#include "view/view_map.h"

// Where a colouring program takes its uniforms.
struct fp32_colour_uniforms {
  GLint aspect, ida0, errs, dims, thickness;
  GLint kept0, kept_map, kept_dims, has_kept, settled;
  GLint use_palette, de_shading, stops0, stop_count, method, smooth_count, flat_bands;
  GLint density, offset, interior, slopes, light, slope_power, slope_ratio, samples_at;
  GLint lattice_at;
};

struct fp32_colour : stage {
  // The stage's program, and one without glitch masking (0 until first used): software
  // OpenGL runs every branch of a shader for every pixel, and the masking's costs about
  // as much as the rest of a draw. The vertex attribute pt is at location 0 in both.
  GLuint plain;
  fp32_colour_uniforms at[2];  // of program and of plain
  // The next draws' raw results hold no glitched pixel (set by the caller; false as
  // created): they take the program without masking, which colours them the same.
  bool glitch_free;
  GLuint stops;                                        // the palette's stops, a row of RGBA8 texels
  unsigned char stops_loaded[COLOURING_STOPS_MAX][3];  // what stops holds
  int stops_loaded_count;                              // 0 before the first upload
  GLuint vbo;
  GLuint framebuffer;    // draws into pictures[shown], and reads it back
  GLuint pictures[2];    // GL_RGBA8: the picture on screen, and the kept one
  int picture_width[2];  // their allocated sizes (0 before the first)
  int picture_height[2];
  int shown;
  int width, height;  // the raw results' size
  int samples;        // of the last draw: the picture is width / samples x height / samples
  bool kept;          // the kept picture has something to show
  float map[3];       // old pixel = map[0] * new pixel + (map[1], map[2])
  // A coarse preview's lattice for the next draws (1, as created: every result is its
  // pixel's): the middle result of every lattice x lattice cell colours the whole cell.
  int lattice;
};

void fp32_colour_create(fp32_colour *s);
void fp32_colour_destroy(fp32_colour *s);
void fp32_colour_resize(fp32_colour *s, int texture_width, int texture_height, int w, int h);
// The picture on screen becomes the kept one, placed by m in the coming pictures; null m
// keeps nothing.
void fp32_colour_keep(fp32_colour *s, const view_map *m);
// Draws the picture of the raw results in ida_texture, coloured as c says, into the
// stage's framebuffer (c->samples x c->samples results a pixel, of a size resize was given
// that many times the picture's); leaves framebuffer 0 bound and the ida texture bound on unit 0.
// Nothing is computed again: a colouring change costs this one pass.
void fp32_colour_do(fp32_colour *s, GLuint ida_texture, const colouring *c, bool errs,
                    float thickness, bool settled);
// Copies the picture last drawn into the window (framebuffer 0), pixel for pixel.
void fp32_colour_show(fp32_colour *s);
