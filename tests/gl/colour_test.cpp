// The colouring stage on the real GL: chosen ida texels go in through glTexSubImage2D,
// the window comes back through glReadPixels. Distance-estimate shading, the neighbour
// substitute without DE, glitch highlighting and masking; while a render is unsettled,
// the kept picture of the previous view in the undecided pixels, never the interior.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "stages/fp32_colour.h"
#include "support/gl_retry.h"
#include "support/texel.h"

namespace {

const int window_size = 8;
const int texture_size = 8;

struct rgb {
  double r, g, b;
};

const texel unescaped = {-1, 0, 0, 0};
const rgb yellow = {1.0, 0.7, 0.0};
const rgb undecided_grey = {0.3, 0.3, 0.3};

rgb grey(double v) { return {v, v, v}; }
rgb mean(const std::vector<rgb> &colours) {
  rgb m = {0, 0, 0};
  for (const rgb &c : colours) m = {m.r + c.r, m.g + c.g, m.b + c.b};
  double n = (double)colours.size();
  return {m.r / n, m.g / n, m.b / n};
}

// A window, an ida texture and the colour stage drawing a w x h image of it.
struct painter {
  gl_context ctx;
  GLuint ida = 0;
  fp32_colour colour;
  colouring look;
  bool created = false;
  int w = 0, h = 0;

  bool open(bool de, int width, int height) {
    if (!gl_context_open_retrying(&ctx, window_size, window_size, de)) return false;
    glGenTextures(1, &ida);
    glBindTexture(GL_TEXTURE_2D, ida);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, texture_size, texture_size, 0, GL_RGBA, GL_FLOAT,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    fp32_colour_create(&colour);
    colouring_init(&look);
    created = true;
    w = width;
    h = height;
    fp32_colour_resize(&colour, texture_size, texture_size, w, h);
    // The fill leaves this viewport in a render.
    glViewport(0, 0, w, h);
    return true;
  }

  ~painter() {
    if (!created) return;
    fp32_colour_destroy(&colour);
    glDeleteTextures(1, &ida);
  }

  // Draws the texels (texture_size^2, row 0 at the bottom) and reads the window's w x h
  // pixels back, bottom row first.
  std::vector<unsigned char> draw(const std::vector<texel> &texels, bool errs, float thickness,
                                  bool settled = true) {
    texel_write(ida, texture_size, texture_size, texels);
    fp32_colour_do(&colour, ida, &look, errs, thickness, settled);
    fp32_colour_show(&colour);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLuint)bound, ida) << "the ida texture stays bound on unit 0";
    std::vector<unsigned char> pixels((size_t)3 * w * h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
};

std::vector<texel> uniform(const texel &t) {
  return std::vector<texel>((size_t)texture_size * texture_size, t);
}

texel &at(std::vector<texel> &texels, int x, int y) { return texels[y * texture_size + x]; }

// A byte within one step of the colour's rounding.
void expect_pixel(const std::vector<unsigned char> &pixels, int w, int x, int y, const rgb &want) {
  const unsigned char *p = pixels.data() + 3 * (y * w + x);
  const double want_bytes[3] = {want.r * 255, want.g * 255, want.b * 255};
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(p[k], want_bytes[k], 1.0) << "pixel (" << x << ", " << y << ") channel " << k;
}

const double tanh1 = std::tanh(1.0);  // 0.76159
const double tanh4 = std::tanh(4.0);  // 0.99933

}  // namespace

TEST(colour, one_texel_at_a_time_with_de) {
  painter p;
  ASSERT_TRUE(p.open(true, window_size, window_size));
  const rgb magenta = {1.0, 0.0, 1.0};
  struct {
    const char *name;
    texel t;
    bool errs;
    float thickness;
    rgb want;
  } cases[] = {
      {"unescaped", unescaped, false, 1.0f, yellow},
      {"unescaped, weight 2", unescaped, false, 0.25f, yellow},
      {"unescaped, errs on, no error", unescaped, true, 1.0f, yellow},
      {"de 2", {5, 2, 0, 0}, false, 1.0f, grey(tanh1)},
      {"de 8", {5, 8, 0, 0}, false, 1.0f, grey(tanh4)},
      {"de 1000", {5, 1000, 0, 0}, false, 1.0f, grey(tanh4)},
      {"de 0", {5, 0, 0, 0}, false, 1.0f, grey(0)},
      {"de negative", {5, -3, 0, 0}, false, 1.0f, grey(0)},
      {"de 2, weight 1", {5, 2, 0, 0}, false, 0.5f, grey(std::tanh(0.5))},
      {"de 4, weight 1", {5, 4, 0, 0}, false, 0.5f, grey(tanh1)},
      {"glitched everywhere, masking has no clean neighbour",
       {5, 2, 0, 7},
       false,
       1.0f,
       grey(tanh1)},
      // Highlighted glitches are magenta whatever their shade: on the black boundary too.
      {"error 16", {5, 8, 0, 16}, true, 1.0f, magenta},
      {"error 16 at de 2", {5, 2, 0, 16}, true, 1.0f, magenta},
      {"error 1 on the boundary", {5, 0, 0, 1}, true, 1.0f, magenta},
      {"error -16", {5, 8, 0, -16}, true, 1.0f, magenta},
      {"error 1000", {5, 8, 0, 1000}, true, 1.0f, magenta},
      {"unescaped with error 16", {-1, 0, 0, 16}, true, 1.0f, magenta},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> pixels = p.draw(uniform(c.t), c.errs, c.thickness);
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) expect_pixel(pixels, p.w, x, y, c.want);
  }
  // The literal bytes of the common cases.
  std::vector<unsigned char> pixels = p.draw(uniform(unescaped), false, 1.0f);
  EXPECT_EQ(pixels[0], 255);
  EXPECT_TRUE(pixels[1] == 178 || pixels[1] == 179) << (int)pixels[1];
  EXPECT_EQ(pixels[2], 0);
  EXPECT_NEAR(p.draw(uniform({5, 2, 0, 0}), false, 1.0f)[0], 194, 1);
  EXPECT_EQ(p.draw(uniform({5, 8, 0, 0}), false, 1.0f)[0], 255);
  EXPECT_EQ(p.draw(uniform({5, 0, 0, 0}), false, 1.0f)[0], 0);
}

TEST(colour, masking_takes_the_mean_of_clean_neighbours) {
  painter p;
  ASSERT_TRUE(p.open(true, window_size, window_size));
  std::vector<texel> t = uniform(unescaped);
  at(t, 3, 3) = {5, 2, 0, 5};    // glitched
  at(t, 3, 4) = {5, 2, 0, 3};    // glitched, so no part of the mean
  at(t, 2, 3) = {9, 100, 0, 0};  // clean, white
  at(t, 4, 3) = {9, 100, 0, 0};  // clean, white
  at(t, 0, 0) = {5, 8, 0, 2};    // glitched corner: only three neighbours exist
  at(t, 1, 0) = {5, 2, 0, 0};    // clean, grey

  const rgb white = grey(tanh4);
  const rgb centre = mean({white, white, yellow, yellow, yellow, yellow, yellow});
  const rgb corner = mean({grey(tanh1), yellow, yellow});
  std::vector<unsigned char> pixels = p.draw(t, false, 1.0f);
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) {
      rgb want = yellow;
      if ((x == 3 && y == 3) || (x == 3 && y == 4)) want = centre;
      if ((x == 2 || x == 4) && y == 3) want = white;
      if (x == 0 && y == 0) want = corner;
      if (x == 1 && y == 0) want = grey(tanh1);
      expect_pixel(pixels, p.w, x, y, want);
    }
  }

  // Highlighting shows each glitched pixel itself instead.
  pixels = p.draw(t, true, 1.0f);
  expect_pixel(pixels, p.w, 3, 3, {1.0, 0.0, 1.0});
  expect_pixel(pixels, p.w, 2, 3, white);
  expect_pixel(pixels, p.w, 5, 5, yellow);
}

TEST(colour, neighbour_substitute_without_de) {
  // A 6 x 5 image in the 8 x 8 texture: the texels beyond it must not show.
  painter p;
  ASSERT_TRUE(p.open(false, 6, 5));
  const texel far_off = {60, 0, 0, 0};
  auto image = [&](float iters) {
    std::vector<texel> t = uniform(far_off);
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) at(t, x, y) = {iters, 0, 0, 0};
    return t;
  };

  // All neighbours equal: white everywhere, the right and top edges included.
  std::vector<unsigned char> pixels = p.draw(image(10), false, 1.0f);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) expect_pixel(pixels, p.w, x, y, grey(1.0));

  struct {
    const char *name;
    int dx, dy;  // the differing neighbour of pixel (2, 2)
    float thickness, delta;
    double shade;
  } cases[] = {
      {"orthogonal, 3 x thickness", 1, 0, 1.0f, 3.0f, std::sqrt(0.5)},
      {"orthogonal below, 3 x thickness", 0, -1, 1.0f, -3.0f, std::sqrt(0.5)},
      {"orthogonal, weight 1", 0, 1, 0.5f, 1.5f, std::sqrt(0.5)},
      {"diagonal, 3 x thickness", 1, 1, 1.0f, 3.0f, (3 / std::sqrt(2.0)) / std::sqrt(9 + 4.5)},
      {"orthogonal, a small step", -1, 0, 1.0f, 0.3f, 3 / std::sqrt(9 + 0.09)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<texel> t = image(10);
    at(t, 2 + c.dx, 2 + c.dy).iters = 10 + c.delta;
    pixels = p.draw(t, false, c.thickness);
    expect_pixel(pixels, p.w, 2, 2, grey(c.shade));
    expect_pixel(pixels, p.w, 2 - c.dx, 2 - c.dy, grey(1.0));
  }

  // An escaped pixel next to an unescaped one darkens; the unescaped stays yellow.
  std::vector<texel> t = image(10);
  at(t, 4, 1) = unescaped;
  pixels = p.draw(t, false, 1.0f);
  expect_pixel(pixels, p.w, 4, 1, yellow);
  expect_pixel(pixels, p.w, 3, 1, grey(3 / std::sqrt(121 + 9.0)));
  expect_pixel(pixels, p.w, 1, 1, grey(1.0));
}

// Before the first picture there is nothing to keep: undecided pixels are grey, decided
// ones their own colour, and the same texels settled show the interior.
TEST(colour, undecided_pixels_are_never_interior) {
  painter p;
  ASSERT_TRUE(p.open(true, window_size, window_size));
  std::vector<texel> t = uniform(unescaped);
  at(t, 2, 5) = {5, 8, 0, 0};
  at(t, 3, 5) = {5, 2, 0, 4};  // glitched, masked by its decided neighbour only
  at(t, 6, 1) = {-40, 0, 0, 0};
  fp32_colour_keep(&p.colour, nullptr);
  std::vector<unsigned char> pixels = p.draw(t, false, 1.0f, false);
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) {
      rgb want = undecided_grey;
      if (y == 5 && (x == 2 || x == 3)) want = grey(tanh4);
      expect_pixel(pixels, p.w, x, y, want);
    }
  }
  pixels = p.draw(t, false, 1.0f, true);
  expect_pixel(pixels, p.w, 6, 1, yellow);
  expect_pixel(pixels, p.w, 0, 0, yellow);
  expect_pixel(pixels, p.w, 3, 5,
               mean({grey(tanh4), yellow, yellow, yellow, yellow, yellow, yellow, yellow}));
}

// The picture on screen when a render begins shows through its undecided pixels, placed
// by the map: shifted by whole pixels, and halved (texel centres, so no blending).
TEST(colour, kept_picture_shows_where_nothing_is_decided) {
  painter p;
  ASSERT_TRUE(p.open(true, window_size, window_size));
  // The old picture: column x has de 2 x (shade tanh(x)), row 7 yellow.
  std::vector<texel> old = uniform(unescaped);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < p.w; ++x) at(old, x, y) = {5, 2.0f * x, 0, 0};
  auto old_colour = [&](int x, int y) { return y == 7 ? yellow : grey(std::tanh((double)x)); };
  p.draw(old, false, 1.0f, true);

  std::vector<texel> fresh = uniform(unescaped);
  at(fresh, 1, 1) = {5, 0, 0, 0};  // decided: black
  view_map shift = {1.0, 3.0, -1.0};
  fp32_colour_keep(&p.colour, &shift);
  std::vector<unsigned char> pixels = p.draw(fresh, false, 1.0f, false);
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) {
      SCOPED_TRACE("shifted, pixel " + std::to_string(x) + ", " + std::to_string(y));
      int ox = x + 3, oy = y - 1;
      rgb want = ox < p.w && oy >= 0 ? old_colour(ox, oy) : undecided_grey;
      if (x == 1 && y == 1) want = grey(0);
      expect_pixel(pixels, p.w, x, y, want);
    }
  }
  // Settled, the same texels are the finished image alone.
  pixels = p.draw(fresh, false, 1.0f, true);
  expect_pixel(pixels, p.w, 4, 4, yellow);

  // Zoomed out by 2 about the bottom left corner: pixel (2i, 2j) shows old texel (i, j).
  p.draw(old, false, 1.0f, true);
  view_map half = {0.5, 0.25, 0.25};
  fp32_colour_keep(&p.colour, &half);
  pixels = p.draw(uniform(unescaped), false, 1.0f, false);
  for (int y = 0; y < p.h; y += 2) {
    for (int x = 0; x < p.w; x += 2) {
      SCOPED_TRACE("halved, pixel " + std::to_string(x) + ", " + std::to_string(y));
      expect_pixel(pixels, p.w, x, y, old_colour(x / 2, y / 2));
    }
  }
}

// The palette look on known texels: two stops, black and white, so that a grey level
// tells where in the cycle the value fell (density 10: n = 2.5 is a quarter cycle, half
// way from black to white).
TEST(colour, palette_methods_and_settings) {
  painter p;
  ASSERT_TRUE(p.open(true, window_size, window_size));
  const double e = std::exp(1.0);
  struct {
    const char *name;
    texel t;
    void (*set)(colouring *c);
    rgb want;
  } cases[] = {
      {"standard", {2.5f, 1000, 0, 0}, [](colouring *) {}, grey(0.5)},
      {"standard, a whole cycle on", {12.5f, 1000, 0, 0}, [](colouring *) {}, grey(0.5)},
      {"banded", {2.5f, 1000, 0, 0}, [](colouring *c) { c->smooth = false; }, grey(0.4)},
      {"flat", {2.5f, 1000, 0, 0}, [](colouring *c) { c->flat = true; }, grey(0)},
      {"flat, second stop", {7.5f, 1000, 0, 0}, [](colouring *c) { c->flat = true; }, grey(1)},
      {"sqrt", {16, 1000, 0, 0}, [](colouring *c) { c->method = COLOUR_SQRT; }, grey(0.8)},
      {"cbrt", {8, 1000, 0, 0}, [](colouring *c) { c->method = COLOUR_CBRT; }, grey(0.4)},
      {"log",
       {(float)std::pow(e, 2.5), 1000, 0, 0},
       [](colouring *c) { c->method = COLOUR_LOG; },
       grey(0.5)},
      {"distance",
       {5, (float)std::pow(e, -2.5), 0, 0},
       [](colouring *c) { c->method = COLOUR_DISTANCE; },
       grey(0.5)},
      {"offset", {10, 1000, 0, 0}, [](colouring *c) { c->offset = 0.25; }, grey(0.5)},
      {"density", {5, 1000, 0, 0}, [](colouring *c) { c->density = 20; }, grey(0.5)},
      {"shaded by DE",
       {2.5f, 2, 0, 0},
       [](colouring *c) { c->shading = SHADING_BOTH; },
       grey(0.5 * tanh1)},
      {"interior",
       unescaped,
       [](colouring *c) {
         c->interior_set = true;
         c->interior[0] = 51, c->interior[1] = 102, c->interior[2] = 255;
       },
       {0.2, 0.4, 1.0}},
      {"lit from the DE's direction",
       {2.5f, 1, 0, 0},
       [](colouring *c) {
         c->slopes = true, c->slope_angle = 0, c->slope_power = 1, c->slope_ratio = 100;
       },
       grey(0.75)},
      {"lit from behind",
       {2.5f, 1, (float)M_PI, 0},
       [](colouring *c) {
         c->slopes = true, c->slope_angle = 0, c->slope_power = 1, c->slope_ratio = 100;
       },
       grey(0.25)},
      {"light across the slope",
       {2.5f, 1, (float)(M_PI / 2), 0},
       [](colouring *c) {
         c->slopes = true, c->slope_angle = 0, c->slope_power = 1, c->slope_ratio = 100;
       },
       grey(0.5)},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    colouring_init(&p.look);
    p.look.shading = SHADING_PALETTE;
    p.look.stop_count = 2;
    const unsigned char stops[2][3] = {{0, 0, 0}, {255, 255, 255}};
    memcpy(p.look.stops, stops, sizeof stops);
    p.look.density = 10;
    k.set(&p.look);
    std::vector<unsigned char> pixels = p.draw(uniform(k.t), false, 1.0f);
    expect_pixel(pixels, p.w, 3, 3, k.want);
  }
}

// A colouring draw reads the raw results and leaves them as they were, so that any
// number of recolourings start from the same texels.
TEST(colour, recolouring_leaves_the_raw_results) {
  painter p;
  ASSERT_TRUE(p.open(true, window_size, window_size));
  std::vector<texel> texels = uniform({3.25f, 2.5f, 0.5f, 0});
  at(texels, 2, 5) = unescaped;
  at(texels, 6, 1) = {7.5f, 0.25f, -1.0f, 3};
  std::vector<unsigned char> first = p.draw(texels, false, 1.0f);
  const char *palettes[] = {"fire", "grey", "classic"};
  for (const char *name : palettes) {
    ASSERT_TRUE(colouring_builtin(&p.look, name));
    p.look.slopes = !p.look.slopes;
    colouring_stretch(&p.look, 1.5);
    colouring_shift(&p.look, 0.125);
    fp32_colour_do(&p.colour, p.ida, &p.look, false, 1.0f, true);
    std::vector<texel> after = texel_read(p.ida, texture_size, texture_size);
    ASSERT_EQ(after.size(), texels.size());
    EXPECT_EQ(memcmp(after.data(), texels.data(), sizeof(texel) * texels.size()), 0) << name;
  }
  colouring_init(&p.look);
  EXPECT_EQ(p.draw(texels, false, 1.0f), first) << "the classic look comes back the same";
}

// Results without glitched pixels (the direct methods') take the program without
// masking: it colours them byte for byte as the masking one does, in every look, settled
// or not, with DE and without; a glitched pixel, which only such results never hold,
// would show its own colour there.
TEST(colour, without_masking_clean_results_come_out_the_same) {
  for (bool de : {true, false}) {
    SCOPED_TRACE(de ? "with DE" : "without DE");
    painter p;
    ASSERT_TRUE(p.open(de, window_size, window_size));
    std::vector<texel> t = uniform({3.25f, 2.5f, 0.5f, 0});
    for (int y = 0; y < texture_size; ++y)
      for (int x = 0; x < texture_size; ++x)
        at(t, x, y) = {1.5f + 1.75f * x + 0.5f * y * y, 0.25f + 0.5f * y, 0.3f * x, 0};
    at(t, 2, 5) = unescaped;
    at(t, 5, 2) = unescaped;
    const char *looks[] = {"classic", "fire", "grey"};
    for (const char *name : looks) {
      for (bool slopes : {false, true}) {
        for (bool settled : {true, false}) {
          SCOPED_TRACE(std::string(name) + (slopes ? ", slopes" : "") +
                       (settled ? ", settled" : ", unsettled"));
          ASSERT_TRUE(colouring_builtin(&p.look, name));
          p.look.slopes = slopes;
          p.colour.glitch_free = false;
          std::vector<unsigned char> masking = p.draw(t, false, 1.0f, settled);
          p.colour.glitch_free = true;
          std::vector<unsigned char> plain = p.draw(t, false, 1.0f, settled);
          EXPECT_EQ(plain, masking);
        }
      }
    }
    // The same glitched pixel: masked by its neighbours' mean, or its own colour.
    colouring_init(&p.look);
    std::vector<texel> g = uniform({9, 100, 0, 0});
    at(g, 3, 3) = {5, 2, 0, 5};
    p.colour.glitch_free = false;
    std::vector<unsigned char> masked = p.draw(g, false, 1.0f);
    p.colour.glitch_free = true;
    std::vector<unsigned char> own = p.draw(g, false, 1.0f);
    if (de) expect_pixel(masked, p.w, 3, 3, grey(tanh4));
    if (de) expect_pixel(own, p.w, 3, 3, grey(tanh1));
    EXPECT_NE(own[3 * (3 * p.w + 3)], masked[3 * (3 * p.w + 3)]) << "the mean is not drawn";
  }
}
