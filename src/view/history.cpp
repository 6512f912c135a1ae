/*
 * Keeps a growable array of views as a stack: slots below count hold initialised MPFR numbers, the
 * rest up to capacity are raw memory.
 */
#include "view/history.h"

#include <cstdlib>
#include <cstring>

void history_init(history *h) {
  h->entries = nullptr;
  h->count = 0;
  h->capacity = 0;
}

void history_clear(history *h) {
  for (int i = 0; i < h->count; ++i) view_clear(&h->entries[i]);
  free(h->entries);
  history_init(h);
}

bool history_push(history *h, const view *v) {
  if (h->count == HISTORY_LIMIT) {
    // mpfr_t holds a pointer to its limbs, so entries move with memmove.
    view_clear(&h->entries[0]);
    memmove(h->entries, h->entries + 1, sizeof(view) * (size_t)(h->count - 1));
    h->count -= 1;
  }
  if (h->count == h->capacity) {
    // Capacity doubles from 16 to 512, then stops at 1000 instead of 1024, so a full history never
    // reallocates.
    int capacity = h->capacity ? 2 * h->capacity : 16;
    if (capacity > HISTORY_LIMIT) capacity = HISTORY_LIMIT;
    void *grown = realloc(h->entries, sizeof(view) * (size_t)capacity);
    if (!grown) return false;
    h->entries = (view *)grown;
    h->capacity = capacity;
  }
  view *e = &h->entries[h->count];
  // The slot is fresh or holds stale bytes after a shift, so it needs initialising before
  // view_copy.
  view_init(e);
  view_copy(e, v);
  h->count += 1;
  return true;
}

bool history_pop(history *h, view *v) {
  if (h->count == 0) return false;
  view *e = &h->entries[h->count - 1];
  view_copy(v, e);
  view_clear(e);
  h->count -= 1;
  return true;
}

bool history_top_is(const history *h, const view *v) {
  if (h->count == 0) return false;
  const view *e = &h->entries[h->count - 1];
  // Values are compared, not precisions: equal numbers at different precisions match.
  return mpfr_equal_p(e->re, v->re) && mpfr_equal_p(e->im, v->im) &&
         mpfr_equal_p(e->radius, v->radius);
}

void history_drop(history *h) {
  if (h->count == 0) return;
  view_clear(&h->entries[h->count - 1]);
  h->count -= 1;
}
