#include "view/history.h"

#include <cstdlib>
#include <cstring>

void history_init(history *h) {
  h->entries = nullptr;
  h->count = 0;
  h->capacity = 0;
}

static void entry_clear(history_entry *e) {
  mpfr_clears(e->center_re, e->center_im, e->radius, (mpfr_ptr) nullptr);
}

void history_clear(history *h) {
  for (int i = 0; i < h->count; ++i) entry_clear(&h->entries[i]);
  free(h->entries);
  history_init(h);
}

static void copy_into(mpfr_t out, const mpfr_t in) {
  mpfr_set_prec(out, mpfr_get_prec(in));
  mpfr_set(out, in, MPFR_RNDN);
}

bool history_push(history *h, const mpfr_t center_re, const mpfr_t center_im,
                  const mpfr_t radius) {
  if (h->count == HISTORY_LIMIT) {
    // mpfr_t holds a pointer to its limbs, so entries move with memmove.
    entry_clear(&h->entries[0]);
    memmove(h->entries, h->entries + 1, sizeof(history_entry) * (size_t)(h->count - 1));
    h->count -= 1;
  }
  if (h->count == h->capacity) {
    int capacity = h->capacity ? 2 * h->capacity : 16;
    if (capacity > HISTORY_LIMIT) capacity = HISTORY_LIMIT;
    void *grown = realloc(h->entries, sizeof(history_entry) * (size_t)capacity);
    if (!grown) return false;
    h->entries = (history_entry *)grown;
    h->capacity = capacity;
  }
  history_entry *e = &h->entries[h->count];
  mpfr_inits2(53, e->center_re, e->center_im, e->radius, (mpfr_ptr) nullptr);
  copy_into(e->center_re, center_re);
  copy_into(e->center_im, center_im);
  copy_into(e->radius, radius);
  h->count += 1;
  return true;
}

bool history_pop(history *h, mpfr_t center_re, mpfr_t center_im, mpfr_t radius) {
  if (h->count == 0) return false;
  history_entry *e = &h->entries[h->count - 1];
  copy_into(center_re, e->center_re);
  copy_into(center_im, e->center_im);
  copy_into(radius, e->radius);
  entry_clear(e);
  h->count -= 1;
  return true;
}

bool history_top_is(const history *h, const mpfr_t center_re, const mpfr_t center_im,
                    const mpfr_t radius) {
  if (h->count == 0) return false;
  const history_entry *e = &h->entries[h->count - 1];
  return mpfr_equal_p(e->center_re, center_re) && mpfr_equal_p(e->center_im, center_im) &&
         mpfr_equal_p(e->radius, radius);
}

void history_drop(history *h) {
  if (h->count == 0) return;
  entry_clear(&h->entries[h->count - 1]);
  h->count -= 1;
}
