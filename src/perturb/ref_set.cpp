#include "perturb/ref_set.h"

#include <cstdlib>

#include "app/log.h"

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
    ref_node *next = node->next;
    mpfr_clear(node->x);
    mpfr_clear(node->y);
    free(node);
    node = next;
  }
  free(set);
}

void ref_set_insert(ref_set *set, const mpfr_t x, const mpfr_t y) {
  log_message(LOG_DEBUG, "ref_set_insert x: %Re\n", x);
  log_message(LOG_DEBUG, "ref_set_insert y: %Re\n", y);
  ref_node *node = (ref_node *)malloc(sizeof *node);
  mpfr_init2(node->x, mpfr_get_prec(x));
  mpfr_init2(node->y, mpfr_get_prec(y));
  mpfr_set(node->x, x, MPFR_RNDN);
  mpfr_set(node->y, y, MPFR_RNDN);
  node->next = set->head;
  set->head = node;
}

bool ref_set_contains(const ref_set *set, const mpfr_t x, const mpfr_t y) {
  for (const ref_node *node = set->head; node; node = node->next)
    if (mpfr_equal_p(x, node->x) && mpfr_equal_p(y, node->y)) return true;
  return false;
}

bool ref_set_head(const ref_set *set, mpfr_srcptr *x, mpfr_srcptr *y) {
  if (!set->head) return false;
  *x = set->head->x;
  *y = set->head->y;
  return true;
}
