// Fractint parameter files: a list of named entries "name { settings }", each its own
// picture. Settings are blank-separated "key=value" words anywhere on a line; ";" begins
// a comment that runs to the end of the line, and a line ending in "\" continues on the
// next one, whose leading blanks are dropped. Text without any "{" is read as one entry
// without a name.
//
// ppar_entry_parse picks the entry that a view is loaded from: the one called name
// (compared without regard to case), or, when name is null, the first Mandelbrot entry
// that has coordinates. An entry is a Mandelbrot entry when its first "type=" setting is
// "mandel" or when it has none (Fractint's default type); it has coordinates when it has
// a "corners=" or a "center-mag=" setting. Only that entry's settings are used, so keys
// of one entry never mix with another's.
#pragma once
#include <cstddef>
#include <gmp.h>
#include <mpfr.h>

#include "view/view.h"

enum ppar_form { PPAR_CORNERS, PPAR_CENTER_MAG };

// Converts a setting's value (cut in place) into the view; false when it is not usable.
typedef bool ppar_value_fn(char *value, view *v);

// How one form is read: the setting it takes ("corners=" or "center-mag="), the
// conversion of its value, and the prefix of its log lines.
struct ppar_reader {
  ppar_form form;
  ppar_value_fn *convert;
  const char *who;
};

// Picks the entry of a file (the loader's buffer and length) and converts the value of
// the reader's setting. False when there is no such entry, when the entry lacks that
// setting, or when the conversion refuses it. Logs the name of the entry at DEBUG, after
// the reader's prefix.
bool ppar_entry_parse(const char *buffer, size_t length, const char *name,
                      const ppar_reader *reader, view *v);

// Why no view loads from the Fractint entries of a file whose parsers all failed, for the
// loader's error: no Mandelbrot entry with coordinates, no entry of that name, the entry
// is not Mandelbrot, it has no coordinates, or they give no valid view. Writes the reason
// into why (size bytes) and returns true; false when the text holds no Fractint entry
// (no type=, reset=, corners= or center-mag= setting, and no entry of that name).
bool ppar_entry_problem(const char *buffer, size_t length, const char *name, char *why,
                        size_t size);
