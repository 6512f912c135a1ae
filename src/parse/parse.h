// Parameter files: reading a view (centre real, centre imaginary, radius) from a file.
//
// load_parameter_file() reads the whole file and hands it to parse_parameters(), which
// offers it to the format parsers in a fixed order (own PPM, PNG text, own EXR, Fractint GIF, view
// listing, Fractint corners, Fractint centre-magnification, kfr, sft, mdz corners, mdz
// centre) and takes the view from the first that accepts it. On success the radius has 53
// bits and the centre the precision of the format; on failure the view (initialised by the
// caller) holds undefined values. Nothing here touches GL or any other subsystem, and the
// file is never written.
//
// The second half of this header is the toolkit the format parsers share: line and field
// readers, key matching, the "%s + %s i @ %s" matcher and the common ending that converts
// the radius first and then the centre. Every text parser works on its own copy of the
// buffer up to the first zero byte (parse_text), so no parser sees another's edits.
#pragma once
#include <cstddef>
#include <gmp.h>
#include <mpfr.h>

#include "view/view.h"

// Reads filename and parses it; logs ERROR "failed to load file: NAME: REASON" / "failed
// to parse file: NAME" (with ": REASON" for a Fractint file whose entries give no view)
// or NOTICE "loaded parameter file". filename must not be null (asserted). entry names
// the entry of a Fractint parameter file to load; null takes the first Mandelbrot entry
// with coordinates. Other formats ignore it, with a WARN that says so.
bool load_parameter_file(const char *filename, const char *entry, view *v);

// Largest parameter file read: far above any real one (they are a few kilobytes, images
// a few megabytes), so that a huge file is refused instead of filling the memory.
enum { PARSE_FILE_MAX = 64 << 20 };

// The file's bytes plus a zero byte, malloc'd (free it); *length gets the file size. Null
// when the file cannot be opened or read, is not a regular file (a FIFO, a directory, a
// device: never waited for), is empty or larger than PARSE_FILE_MAX; then *reason, when
// reason is not null, says why (the system's message where there is one).
char *read_whole_file(const char *filename, size_t *length, const char **reason);

// Tries the parsers in order (parse_reason then says why none took the file); true as soon as one
// has set a view with a finite centre (a parser whose centre is NaN or infinite counts as not
// recognising the file). entry as for load_parameter_file.
bool parse_parameters(const char *buffer, size_t length, const char *entry, view *v);

// The line at *cursor, cut at its end: LF, CR LF or a CR alone (the cursor moves past it,
// or becomes null at the last line), without a leading UTF-8 byte-order mark. Null when
// *cursor is null.
char *next_line(char **cursor);

// The field at *cursor up to the first c (cut there, the cursor moves past it, or becomes
// null when there is no c). Null when *cursor is null.
char *split_at(char **cursor, char c);

// ---- Shared by the format parsers ----

// Deepest view a file may name: centre precisions above this many bits are refused, so
// that a hostile file cannot ask for gigabytes per number.
enum { PARSE_PRECISION_MAX = 1000000 };

// A malloc'd, zero-terminated copy of the buffer up to its first zero byte (or its
// length), or null when there is no memory.
char *parse_copy_text(const char *buffer, size_t length);

// Runs parse on a malloc'd, zero-terminated copy of the buffer up to its first zero byte
// (or its length), and frees the copy. False when the copy cannot be made.
typedef bool parse_text_fn(char *text, view *v);
bool parse_text(const char *buffer, size_t length, view *v, parse_text_fn *parse);

// A key includes its separator ("Re: ", "r=", "cx "); value points into the text after it.
struct parse_key {
  const char *key;
  char *value;
};

// Sets each key's value from the last line of text that begins with it (values start
// null, blanks around a value are cut); true when every key was found. Consumes the
// text (lines are cut in place). With format non-null, a text that has some of the keys
// but not all is refused with a reason ("kfr: no Zoom: line").
bool parse_keys(char *text, parse_key *keys, int count, const char *format = nullptr);

// Formatted-input match of text against a pattern holding three "%s": a blank matches any
// run of white space (also none), "%s" skips white space and takes a non-empty run of
// other characters, anything else must appear literally. On a match the three items are
// cut in place and returned; text after the third item is ignored.
bool parse_match_three(char *text, const char *pattern, char **item1, char **item2, char **item3);

// Why the last file failed to load: the first reason a parser gave when it refused a
// file of its own format. parse_refuse records it (unless one is recorded already) and
// returns false; parse_reason_clear empties it; parse_reason is "" when none was given.
bool parse_refuse(const char *format, ...) __attribute__((format(printf, 1, 2)));
void parse_reason_clear();
const char *parse_reason();

// A decimal number and nothing else: an optional sign, digits with at most one point, an
// optional exponent (e or E, an optional sign, digits). Hexadecimal, nan, inf, blanks
// and trailing text are not.
bool parse_is_decimal(const char *text);

// x gets precision prec and the value of text, a finite decimal number (to nearest);
// false with a reason naming key otherwise.
bool parse_number(mpfr_t x, mpfr_prec_t prec, const char *text, const char *key);

// The same for a double and for a whole number in [lo, hi].
bool parse_real(const char *text, const char *key, double *out);
bool parse_whole(const char *text, const char *key, long lo, long hi, long *out);

// Both centre numbers are finite (not NaN, not infinite).
bool parse_center_is_finite(const mpfr_t cx, const mpfr_t cy);

// center_precision() of a valid radius, or false when the radius is not valid or the
// centre would need more than PARSE_PRECISION_MAX bits.
bool parse_center_precision(const mpfr_t radius, mpfr_prec_t *precision);

// How a format names the three numbers of a view in reasons ("kfr Re:", ...).
struct parse_names {
  const char *re, *im, *radius;
};

// The common ending once the radius is set: false (with a reason) unless the radius
// passes parse_center_precision(); then both centre numbers get that precision and the
// texts, which must be finite decimal numbers.
bool parse_center(view *v, const char *re, const char *im, const parse_names *names);

// Radius as written (53 bits, a finite decimal number) then parse_center().
bool parse_view(view *v, const char *re, const char *im, const char *radius_text,
                const parse_names *names);

// Refuses, with a reason naming key and the text it came from, a radius that
// parse_center_precision does not take (not valid, or too deep); true otherwise.
bool parse_radius_check(const mpfr_t radius, const char *key, const char *text);
