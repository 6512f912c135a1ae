// The colouring options of the command line (--palette, --shading, --colour-method,
// --density, --offset, --banded, --flat, --interior, --slopes, --no-slopes). Each handler
// sets its fields in the options' colouring record and marks them set; colour_options_merge
// lays the marked fields over the colouring a parameter file brought, so the command line
// wins over the file.
#pragma once
#include "app/startup.h"
#include "view/colouring.h"

// What the command line set, one bit a group of fields.
enum colour_field {
  COLOUR_SET_STOPS = 1,  // stop_count, stops, name
  COLOUR_SET_SHADING = 2,
  COLOUR_SET_METHOD = 4,
  COLOUR_SET_SMOOTH = 8,
  COLOUR_SET_FLAT = 16,
  COLOUR_SET_DENSITY = 32,
  COLOUR_SET_OFFSET = 64,
  COLOUR_SET_INTERIOR = 128,
  COLOUR_SET_SLOPES = 256,
  COLOUR_SET_ALL = 511
};

bool set_palette(options *o, char **values);
bool set_shading(options *o, char **values);
bool set_colour_method(options *o, char **values);
bool set_density(options *o, char **values);
bool set_offset(options *o, char **values);
bool set_banded(options *o, char **values);
bool set_flat(options *o, char **values);
bool set_interior(options *o, char **values);
bool set_slopes(options *o, char **values);
bool set_no_slopes(options *o, char **values);
bool set_samples(options *o, char **values);

// --samples against the run: an interactive run shows one sample a pixel, an EXR file of
// a picture holds one raw result a pixel (WARN, samples set to 1; a video's EXR keyframes
// hold raw results whatever its frames' samples); a picture whose samples (a video's
// keyframes) would not fit an int's side, or a tile run's whole image, is refused
// (FATAL, false).
bool samples_rule(options *o);

// What needs distance estimation when it is off (--no-de): slopes are turned off and the
// distance method becomes standard, each said in a WARN line.
void colour_options_without_de(colouring *c);

// The fields of from that fields marks, into c.
void colour_options_merge(colouring *c, const colouring *from, unsigned fields);
