#include "parse/parse_ppar_entry.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/log.h"
#include "parse/parse.h"

static bool is_blank(char c) { return isspace((unsigned char)c) != 0; }

// Comments dropped and continued lines joined, in place: the result is never longer
// than the text. Logical lines stay apart by line feeds.
static void join_lines(char *text) {
  char *out = text;
  char *cursor = text;
  bool continued = false;
  while (cursor) {
    char *line = next_line(&cursor);
    char *comment = strchr(line, ';');
    if (comment) *comment = 0;
    if (continued)
      while (is_blank(*line)) ++line;
    size_t n = strlen(line);
    while (n > 0 && is_blank(line[n - 1])) --n;
    continued = n > 0 && line[n - 1] == '\\';
    if (continued) --n;
    memmove(out, line, n);
    out += n;
    // The last line has no line feed, and no room for one.
    if (!continued && cursor) *out++ = '\n';
  }
  *out = 0;
}

// A word of the text: start and length, not cut, so that scanning leaves the text whole.
struct word {
  char *start;
  size_t length;
};

static bool word_is(const word &w, const char *text) {
  return w.length == strlen(text) && strncasecmp(w.start, text, w.length) == 0;
}

// The settings of one entry that decide whether it is chosen, and reset= (which every
// entry Fractint writes has) to tell a Fractint file from other text.
struct entry_settings {
  word name, type, corners, center_mag, reset;  // start null when absent
};

static void take_value(const word &w, const char *key, word *value) {
  size_t k = strlen(key);
  if (value->start || w.length < k || strncmp(w.start, key, k) != 0) return;
  value->start = w.start + k;
  value->length = w.length - k;
}

// The settings among the words of [from, to).
static void read_settings(char *from, char *to, entry_settings *e) {
  char *s = from;
  while (s < to) {
    while (s < to && is_blank(*s)) ++s;
    word w = {s, 0};
    while (s < to && !is_blank(*s)) ++s;
    w.length = (size_t)(s - w.start);
    if (!w.length) continue;
    take_value(w, "type=", &e->type);
    take_value(w, "corners=", &e->corners);
    take_value(w, "center-mag=", &e->center_mag);
    take_value(w, "reset=", &e->reset);
  }
}

// The last word of [from, to), or an empty one.
static word last_word(char *from, char *to) {
  char *end = to;
  while (end > from && is_blank(end[-1])) --end;
  char *start = end;
  while (start > from && !is_blank(start[-1])) --start;
  return word{start, (size_t)(end - start)};
}

static bool is_named(const entry_settings &e, const char *name) {
  return e.name.start && word_is(e.name, name);
}

// Fractint's default type is mandel.
static bool is_mandel(const entry_settings &e) {
  return !e.type.start || word_is(e.type, "mandel");
}

static bool has_coordinates(const entry_settings &e) {
  return e.corners.start || e.center_mag.start;
}

// A Mandelbrot picture with coordinates.
static bool has_view(const entry_settings &e) { return is_mandel(e) && has_coordinates(e); }

static bool has_fractint_settings(const entry_settings &e) {
  return e.type.start || e.reset.start || has_coordinates(e);
}

// The entries of a joined text in order. Each entry's name is the last word before its
// "{"; its settings run to its "}", or to the next "{" when the "}" is missing. Text
// without any "{" is one entry without a name.
struct entry_walk {
  char *text;
  char *names_from;  // where the next entry's name may begin
  char *open;        // the "{" of the next entry, or null
  bool whole;        // the text is one entry, not given yet
};

static entry_walk entry_walk_start(char *text) {
  char *open = strchr(text, '{');
  return entry_walk{text, text, open, !open};
}

static bool entry_walk_next(entry_walk *w, entry_settings *e) {
  *e = entry_settings();
  if (w->whole) {
    w->whole = false;
    read_settings(w->text, w->text + strlen(w->text), e);
    return true;
  }
  if (!w->open) return false;
  char *body = w->open + 1;
  char *close = body + strcspn(body, "{}");
  e->name = last_word(w->names_from, w->open);
  if (!e->name.length) e->name.start = nullptr;
  read_settings(body, close, e);
  w->names_from = *close == '}' ? close + 1 : body;
  w->open = strchr(body, '{');
  return true;
}

// Whether e is the entry to load: the one called name, or without a name the first
// Mandelbrot entry with coordinates.
static bool is_wanted(const entry_settings &e, const char *name) {
  return name ? is_named(e, name) : has_view(e);
}

// Finds the entry to load; with a name, the first entry of that name decides.
static bool find_entry(char *text, const char *name, entry_settings *e) {
  entry_walk w = entry_walk_start(text);
  while (entry_walk_next(&w, e))
    if (is_wanted(*e, name)) return has_view(*e);
  return false;
}

// Cuts a word in place, once the scanning is over.
static char *cut(const word &w) {
  w.start[w.length] = 0;
  return w.start;
}

bool ppar_entry_parse(const char *buffer, size_t length, const char *name,
                      const ppar_reader *reader, view *v) {
  char *text = parse_copy_text(buffer, length);
  if (!text) return false;
  join_lines(text);
  entry_settings e;
  bool ok = false;
  if (find_entry(text, name, &e)) {
    const word &value = reader->form == PPAR_CORNERS ? e.corners : e.center_mag;
    if (value.start) {
      if (e.name.start) log_message(LOG_DEBUG, "%s: entry = %s\n", reader->who, cut(e.name));
      ok = reader->convert(cut(value), v);
    }
  }
  free(text);
  return ok;
}

bool ppar_entry_problem(const char *buffer, size_t length, const char *name, char *why,
                        size_t size) {
  char *text = parse_copy_text(buffer, length);
  if (!text) return false;
  join_lines(text);
  entry_walk w = entry_walk_start(text);
  entry_settings e, chosen = entry_settings();
  bool fractint = false, found = false;
  while (entry_walk_next(&w, &e)) {
    fractint = fractint || has_fractint_settings(e);
    if (!found && is_wanted(e, name)) {
      found = true;
      chosen = e;
    }
  }
  const word &n = chosen.name;
  int nl = (int)n.length, tl = (int)chosen.type.length;
  if (!found && name)
    snprintf(why, size, "no entry named %s", name);
  else if (!found)
    snprintf(why, size, "no Mandelbrot entry with coordinates");
  else if (!is_mandel(chosen))
    snprintf(why, size, "entry %.*s is not a Mandelbrot entry (type=%.*s)", nl, n.start, tl,
             chosen.type.start);
  else if (!has_coordinates(chosen))
    snprintf(why, size, "entry %.*s has no coordinates (no corners= or center-mag=)", nl, n.start);
  else if (n.start)
    snprintf(why, size, "the coordinates of entry %.*s give no valid view", nl, n.start);
  else
    snprintf(why, size, "its coordinates give no valid view");
  free(text);
  return found || fractint;
}
