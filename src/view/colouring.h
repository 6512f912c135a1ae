// How the raw per-pixel results become colours: one plain record that the options, a
// parameter file, a saved image's record or the keys fill, and that the colouring stage
// reads for every draw (so a change redraws without computing anything again).
//
// Two looks: the classic one (white shaded by distance estimate, a yellow interior: the
// default picture), and a palette: the continuous iteration count (or the distance
// estimate) through a repeating gradient of colour stops, with a density (units of the
// coloured value per palette cycle) and an offset (in cycles), optionally shaded by the
// distance estimate and lit by slopes.
//
// colouring_init gives the classic look; the other functions change one record in place.
#pragma once

enum { COLOURING_STOPS_MAX = 256 };

// The value a palette colours, from the smooth count n or the distance estimate d.
enum colouring_method {
  COLOUR_STANDARD,  // n
  COLOUR_SQRT,      // sqrt(n)
  COLOUR_CBRT,      // cbrt(n)
  COLOUR_LOG,       // log(n)
  COLOUR_DISTANCE,  // -log(d), d in pixels
  COLOUR_METHODS
};

// What shades an escaped pixel.
enum colouring_shading {
  SHADING_DE,       // the classic look: white shaded by distance estimate
  SHADING_PALETTE,  // the palette alone
  SHADING_BOTH,     // the palette shaded by distance estimate
  SHADING_KINDS
};

struct colouring {
  int shading;     // colouring_shading
  int method;      // colouring_method
  bool smooth;     // the continuous count; false: the integer count (bands)
  bool flat;       // each stop a flat band, not blended into the next
  double density;  // units of the coloured value per palette cycle, > 0
  double offset;   // cycles added before the palette is looked up
  int stop_count;  // 1 to COLOURING_STOPS_MAX
  unsigned char stops[COLOURING_STOPS_MAX][3];
  unsigned char interior[3];
  bool interior_set;   // false: the classic interior (yellow)
  bool slopes;         // light from the distance estimate's direction
  double slope_angle;  // degrees, counter-clockwise from the real axis: where the light is
  double slope_power;  // how steep the relief looks, > 0
  double slope_ratio;  // percent of the colour the light may change, 0 to 100
  char name[32];       // the palette's name: a built-in one, "file" or "kfr"
  // Anti-aliasing: the raw results hold samples x samples points of a regular grid in
  // each pixel, whose colours are averaged in linear light (1: one point a pixel). Not
  // part of the look: saved records and colouring_equal leave it out.
  int samples;
};

void colouring_init(colouring *c);
// Every field the same (the stops up to stop_count).
bool colouring_equal(const colouring *a, const colouring *b);
// The classic look keeps the palette and settings that a key may bring back.
bool colouring_is_classic(const colouring *c);

// The built-in palettes, by name; false (c unchanged) for an unknown name. "classic"
// sets the classic look; the others set SHADING_BOTH unless a palette already shows.
bool colouring_builtin(colouring *c, const char *name);
// The names of the built-in palettes, separated by blanks, for messages.
const char *colouring_builtin_names();
// Steps through classic and the built-in palettes (step +1 or -1), a palette from a file
// or a kfr file taking its place after the last built-in one.
void colouring_cycle(colouring *c, const colouring *loaded, int step);
// Stretches the palette (density times factor) and shifts it (offset plus cycles).
void colouring_stretch(colouring *c, double factor);
void colouring_shift(colouring *c, double cycles);

// Names of the methods and shadings as the options and records spell them.
const char *colouring_method_name(int method);
const char *colouring_shading_name(int shading);
int colouring_method_of(const char *name);   // -1 for an unknown name
int colouring_shading_of(const char *name);  // -1 for an unknown name
