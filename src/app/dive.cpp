/*
 * Searches a starting view for a minibrot and then goes deeper from each one found, storing a
 * framed view and printing a line per level. The loop carries the present minibrot and the size of
 * the one before it, as the next search takes both. The caller passes the path to dive_clear even
 * after a failed plan.
 */
#include "app/dive.h"

#include <cstdio>
#include <cstdlib>

#include "base/log.h"

static void print_level(const minibrot *m, int level, bool as_dive, double frame, int height) {
  char text[1024];
  minibrot_text(text, sizeof text, m, frame, height);
  if (as_dive)
    printf("level %d: %s\n", level, text);
  else
    printf("nucleus: %s\n", text);
  fflush(stdout);
}

bool dive_plan(dive_path *d, const view *start, int levels, double frame, int height,
               bool as_dive) {
  // These fields are set before the first possible return, so dive_clear works after a failure
  // too.
  d->count = 0;
  d->views = (view *)calloc((size_t)levels, sizeof(view));
  minibrot_init(&d->last);
  d->last_parent = floatexp_make(0, 0);
  if (!d->views) {
    log_message(LOG_ERROR, "out of memory for %d levels\n", levels);
    return false;
  }
  minibrot m, next;
  minibrot_init(&m);
  minibrot_init(&next);
  bool ok = minibrot_find(&m, start->re, start->im, start->radius, MINIBROT_PERIOD_LIMIT);
  if (!ok)
    log_message(LOG_ERROR, "no minibrot found in the view's box (periods up to %d)\n",
                (int)MINIBROT_PERIOD_LIMIT);
  // Level 1's parent is not known: minibrot_deeper then takes the antenna's minibrot.
  floatexp parent = minibrot_radius(&m);
  for (int level = 1; ok; ++level) {
    view_init(&d->views[d->count]);
    minibrot_frame(&d->views[d->count], &m, frame);
    d->count += 1;
    print_level(&m, level, as_dive, frame, height);
    minibrot_copy(&d->last, &m);
    d->last_parent = level > 1 ? parent : floatexp_make(0, 0);
    if (level == levels) break;
    if (!minibrot_deeper(&next, &m, parent)) {
      log_message(LOG_WARN, "dive: no deeper minibrot found after level %d\n", level);
      break;
    }
    // The size must be read before m is overwritten: the search from level 2 gets level 1's size
    // as parent.
    parent = minibrot_radius(&m);
    minibrot_copy(&m, &next);
  }
  minibrot_clear(&m);
  minibrot_clear(&next);
  return ok;
}

void dive_clear(dive_path *d) {
  // Only the first count views were initialised; a dive cut short leaves the rest untouched.
  for (int i = 0; i < d->count; ++i) view_clear(&d->views[i]);
  free(d->views);
  d->views = nullptr;
  d->count = 0;
  minibrot_clear(&d->last);
}
