/*
 * A malloc-built list: insertion pushes at the front, lookup walks from the head, and deletion
 * clears each node's numbers before freeing the node.
 */
#include "perturb/ref_set.h"

#include <cstdlib>

#include "base/log.h"

ref_set *ref_set_new() {
  ref_set *set = (ref_set *)malloc(sizeof *set);
  set->head = nullptr;
  log_message(LOG_DEBUG, "ref_set_new s: %p\n", (void *)set);
  return set;
}

void ref_set_delete(ref_set *set) {
  log_message(LOG_DEBUG, "ref_set_delete s: %p\n", (void *)set);
  ref_node *node = set->head;
  while (node) {
    // The link lives in the node, so it is read before the node is freed.
    ref_node *next = node->next;
    complex_mp_clear(&node->point);
    free(node);
    node = next;
  }
  free(set);
}

void ref_set_insert(ref_set *set, const mpfr_t x, const mpfr_t y) {
  log_message(LOG_DEBUG, "ref_set_insert x: %Re\n", x);
  log_message(LOG_DEBUG, "ref_set_insert y: %Re\n", y);
  ref_node *node = (ref_node *)malloc(sizeof *node);
  // Each part takes its source's own precision, so the copy needs no rounding. Rounded to fewer
  // bits, a point could fail to equal itself in ref_set_contains.
  mpfr_init2(node->point.re, mpfr_get_prec(x));
  mpfr_init2(node->point.im, mpfr_get_prec(y));
  complex_mp_set_parts(&node->point, x, y);
  node->next = set->head;
  set->head = node;
}

bool ref_set_contains(const ref_set *set, const mpfr_t x, const mpfr_t y) {
  for (const ref_node *node = set->head; node; node = node->next)
    if (mpfr_equal_p(x, node->point.re) && mpfr_equal_p(y, node->point.im)) return true;
  return false;
}

const complex_mp *ref_set_head(const ref_set *set) {
  return set->head ? &set->head->point : nullptr;
}
