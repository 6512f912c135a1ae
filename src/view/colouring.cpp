/*
 * Fills, compares and edits a colouring record in place, and translates methods and shadings
 * between numbers and names. Choosing a built-in palette copies its stops into the record. No
 * field holds the position in the palette cycle: colouring_cycle works it out from shading and
 * name, so code that replaces the stops has to set the name with them. colouring_init or another
 * complete fill has to come first, since the palette, stretch and shift functions build on what
 * the record holds.
 */
#include "view/colouring.h"

#include <cmath>
#include <cstring>

struct builtin_palette {
  const char *name;
  int count;
  unsigned char stops[8][3];
};

// "classic" has no stops of its own: it keeps whatever palette the record holds.
static const builtin_palette builtins[] = {
    {"classic", 0, {}},
    {"rainbow",
     6,
     {{255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}}},
    {"fire", 5, {{0, 0, 0}, {128, 0, 0}, {255, 64, 0}, {255, 200, 0}, {255, 255, 220}}},
    {"ocean", 5, {{0, 8, 32}, {0, 64, 128}, {0, 160, 200}, {200, 240, 255}, {0, 96, 160}}},
    {"grey", 2, {{0, 0, 0}, {255, 255, 255}}},
    {"keys",
     8,
     {{255, 255, 255},
      {128, 0, 64},
      {160, 0, 0},
      {192, 128, 0},
      {64, 128, 0},
      {0, 255, 255},
      {64, 128, 255},
      {0, 0, 255}}},
};
enum { BUILTINS = sizeof builtins / sizeof builtins[0] };

// Indexed by colouring_method, so the order has to follow the enum; a missing name would leave a
// null pointer for colouring_method_of to hand to strcmp.
static const char *const method_names[COLOUR_METHODS] = {"standard", "sqrt", "cbrt", "log",
                                                         "distance"};
static const char *const shading_names[SHADING_KINDS] = {"de", "palette", "both"};

static void set_stops(colouring *c, const builtin_palette *p) {
  c->stop_count = p->count;
  // Copies all eight rows, zero-filled ones too, and leaves the rows from the ninth on alone.
  // After a 100-stop palette, "grey" sets stop_count to 2 and the old colours past row 7 stay, but
  // no longer count.
  memcpy(c->stops, p->stops, sizeof p->stops);
  strncpy(c->name, p->name, sizeof c->name - 1);
  c->name[sizeof c->name - 1] = 0;
}

void colouring_init(colouring *c) {
  memset(c, 0, sizeof *c);
  c->shading = SHADING_DE;
  c->method = COLOUR_STANDARD;
  c->smooth = true;
  c->density = 64;
  set_stops(c, &builtins[1]);
  // Has to follow set_stops, which writes "rainbow" here: the rainbow stops lie ready under the
  // classic name.
  strcpy(c->name, "classic");
  c->slope_angle = 45;
  c->slope_power = 50;
  c->slope_ratio = 20;
  c->samples = 1;
}

bool colouring_equal(const colouring *a, const colouring *b) {
  // stop_count is compared before the stops, so the memcmp length holds for both records and
  // leftover rows can't make equal palettes differ.
  return a->shading == b->shading && a->method == b->method && a->smooth == b->smooth &&
         a->flat == b->flat && a->density == b->density && a->offset == b->offset &&
         a->stop_count == b->stop_count &&
         memcmp(a->stops, b->stops, 3 * (size_t)a->stop_count) == 0 &&
         a->interior_set == b->interior_set && memcmp(a->interior, b->interior, 3) == 0 &&
         a->slopes == b->slopes && a->slope_angle == b->slope_angle &&
         a->slope_power == b->slope_power && a->slope_ratio == b->slope_ratio &&
         strcmp(a->name, b->name) == 0;
}

bool colouring_is_classic(const colouring *c) {
  return c->shading == SHADING_DE && !c->interior_set && !c->slopes;
}

bool colouring_builtin(colouring *c, const char *name) {
  for (int i = 0; i < BUILTINS; ++i) {
    if (strcmp(name, builtins[i].name) != 0) continue;
    if (i == 0) {
      c->shading = SHADING_DE;
      strcpy(c->name, "classic");
      return true;
    }
    set_stops(c, &builtins[i]);
    if (c->shading == SHADING_DE) c->shading = SHADING_BOTH;
    return true;
  }
  return false;
}

const char *colouring_builtin_names() { return "classic rainbow fire ocean grey keys"; }

// The place of the record's palette in the cycle: 0 classic, 1 to BUILTINS - 1 the
// built-in palettes, BUILTINS the loaded one.
static int cycle_place(const colouring *c) {
  if (c->shading == SHADING_DE) return 0;
  for (int i = 1; i < BUILTINS; ++i)
    if (strcmp(c->name, builtins[i].name) == 0) return i;
  return BUILTINS;
}

void colouring_cycle(colouring *c, const colouring *loaded, int step) {
  int places = BUILTINS + (loaded ? 1 : 0);
  // The added places undoes a negative remainder: from place 0 with step -1 and six places, -1 + 6
  // gives 5, "keys". With a loaded palette there are seven places and the result is 6, the loaded
  // one.
  int next = ((cycle_place(c) + step) % places + places) % places;
  if (next == 0) {
    colouring_builtin(c, "classic");
  } else if (next < BUILTINS) {
    colouring_builtin(c, builtins[next].name);
  } else {
    c->stop_count = loaded->stop_count;
    memcpy(c->stops, loaded->stops, sizeof c->stops);
    memcpy(c->name, loaded->name, sizeof c->name);
    if (c->shading == SHADING_DE)
      c->shading = loaded->shading == SHADING_DE ? SHADING_BOTH : loaded->shading;
  }
}

void colouring_stretch(colouring *c, double factor) {
  double d = c->density * factor;
  // An infinite, NaN or out-of-range product leaves the density as it was.
  if (std::isfinite(d) && d > 1e-6 && d < 1e12) c->density = d;
}

void colouring_shift(colouring *c, double cycles) {
  double o = c->offset + cycles;
  // Whole cycles can go because the gradient repeats: 0.9375 + 0.125 = 1.0625 becomes 0.0625, and
  // 0 - 0.0625 becomes 0.9375.
  c->offset = o - std::floor(o);
}

const char *colouring_method_name(int method) {
  return method >= 0 && method < COLOUR_METHODS ? method_names[method] : "standard";
}

const char *colouring_shading_name(int shading) {
  return shading >= 0 && shading < SHADING_KINDS ? shading_names[shading] : "de";
}

int colouring_method_of(const char *name) {
  for (int i = 0; i < COLOUR_METHODS; ++i)
    if (strcmp(name, method_names[i]) == 0) return i;
  return -1;
}

int colouring_shading_of(const char *name) {
  for (int i = 0; i < SHADING_KINDS; ++i)
    if (strcmp(name, shading_names[i]) == 0) return i;
  return -1;
}
