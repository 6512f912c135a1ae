// The views an interactive run has left, newest last, so that the user can step back
// through them. Each entry keeps its numbers at their own precision, so a view comes
// back exactly. The oldest entries are dropped beyond HISTORY_LIMIT.
// Call order: history_init; any number of history_push / history_pop; history_clear.
#pragma once
#include <gmp.h>
#include <mpfr.h>

#include "view/view.h"

enum { HISTORY_LIMIT = 1000 };

struct history {
  view *entries;  // count of them in use, capacity allocated
  int count;
  int capacity;
};

void history_init(history *h);
void history_clear(history *h);
// False (and nothing stored) when memory runs out.
bool history_push(history *h, const view *v);
// The newest entry into v (its precisions become the entry's), and removes it; false
// when the history is empty.
bool history_pop(history *h, view *v);
// Removes the newest entry, if any.
void history_drop(history *h);
// Whether the newest entry is exactly this view; false when empty.
bool history_top_is(const history *h, const view *v);
