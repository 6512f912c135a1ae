#include "parse/parse_json_view.h"

#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "parse/parse.h"

// A value's text: a string's characters without the quotes (no escapes are decoded), or
// a number's or a word's characters. Points into the JSON, length n.
struct json_text {
  const char *at;
  size_t n;
  bool string;
};

static const char *skip_space(const char *s) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
  return s;
}

// Past a string that starts at s (its opening quote); null when it does not end.
static const char *past_string(const char *s) {
  for (++s; *s && *s != '"'; ++s)
    if (*s == '\\' && !*++s) return nullptr;
  return *s ? s + 1 : nullptr;
}

// Past a nested array or object at s; null when it does not end.
static const char *past_nested(const char *s) {
  int depth = 0;
  while (*s) {
    if (*s == '"') {
      s = past_string(s);
      if (!s) return nullptr;
      continue;
    }
    if (*s == '[' || *s == '{') depth += 1;
    if ((*s == ']' || *s == '}') && --depth == 0) return s + 1;
    ++s;
  }
  return nullptr;
}

// The top-level value of key; false when the object does not have it.
static bool json_find(const char *json, const char *key, json_text *out) {
  const char *s = skip_space(json);
  if (*s != '{') return false;
  s = skip_space(s + 1);
  size_t key_n = strlen(key);
  while (*s == '"') {
    const char *name = s + 1;
    const char *end = past_string(s);
    if (!end) return false;
    bool match = (size_t)(end - 1 - name) == key_n && memcmp(name, key, key_n) == 0;
    s = skip_space(end);
    if (*s != ':') return false;
    s = skip_space(s + 1);
    json_text t = {s, 0, *s == '"'};
    if (*s == '"') {
      end = past_string(s);
      if (!end) return false;
      t = {s + 1, (size_t)(end - s - 2), true};
    } else if (*s == '[' || *s == '{') {
      end = past_nested(s);
      if (!end) return false;
    } else {
      end = s + strcspn(s, ",} \t\r\n");
      t.n = (size_t)(end - s);
    }
    if (match) {
      *out = t;
      return true;
    }
    s = skip_space(end);
    if (*s != ',') return false;
    s = skip_space(s + 1);
  }
  return false;
}

// The value of key as a malloc'd string (a string's characters or a number's), or null.
static char *json_string(const char *json, const char *key) {
  json_text t;
  if (!json_find(json, key, &t)) return nullptr;
  char *c = (char *)malloc(t.n + 1);
  if (!c) return nullptr;
  memcpy(c, t.at, t.n);
  c[t.n] = 0;
  return c;
}

// The full-precision string KEY_hp when the object has it, else KEY; null when neither.
// used gets the name read, for reasons.
static char *json_number(const char *json, const char *key, char *used, size_t size) {
  snprintf(used, size, "fractall-params %s_hp", key);
  char *c = json_string(json, used + strlen("fractall-params "));
  if (c) return c;
  snprintf(used, size, "fractall-params %s", key);
  return json_string(json, key);
}

// Refuses a fractal that is not the plain Mandelbrot set.
static bool mandelbrot_only(const char *json) {
  char *type = json_string(json, "fractal_type");
  char *plane = json_string(json, "plane_transform");
  bool ok = false;
  if (!type)
    parse_refuse("fractall-params: no fractal_type");
  else if (strcmp(type, "Mandelbrot") != 0)
    parse_refuse("fractall-params: fractal_type \"%s\" is not Mandelbrot", type);
  else if (plane && strcmp(plane, "Mu") != 0)
    parse_refuse("fractall-params: plane_transform \"%s\" is not the plain plane (Mu)", plane);
  else
    ok = true;
  free(type);
  free(plane);
  return ok;
}

// A rotation other than 0 cannot be shown: the view is loaded upright, with a WARN.
static void rotation_note(const char *json) {
  char *r = json_string(json, "rotation");
  if (r && parse_is_decimal(r) && strtod(r, nullptr) != 0)
    log_message(LOG_WARN, "fractall-params: rotation %s dropped: the view is shown upright\n", r);
  free(r);
}

bool json_view_parse(const char *json, view *v) {
  if (!mandelbrot_only(json)) return false;
  char re_key[64], im_key[64], span_key[64];
  char *re = json_number(json, "center_x", re_key, sizeof re_key);
  char *im = json_number(json, "center_y", im_key, sizeof im_key);
  char *span = json_number(json, "span_y", span_key, sizeof span_key);
  bool ok;
  if (!re || !im || !span) {
    ok = parse_refuse("fractall-params: no %s", !re ? "center_x" : !im ? "center_y" : "span_y");
  } else {
    // The span is the plane's height, twice the radius.
    ok = parse_number(v->radius, 53, span, span_key);
    if (ok) mpfr_div_2ui(v->radius, v->radius, 1, MPFR_RNDN);
    ok = ok && parse_radius_check(v->radius, span_key, span);
    parse_names names = {re_key, im_key, span_key};
    ok = ok && parse_center(v, re, im, &names);
  }
  if (ok) rotation_note(json);
  free(re);
  free(im);
  free(span);
  return ok;
}
