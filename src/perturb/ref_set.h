// The references of one perturbation render: a singly linked list of points, newest
// first, so that no point serves twice and the head is the current reference.
//
// The set owns its nodes and their numbers; each node keeps the precision its point was
// inserted with. Membership is by numeric value, whatever the precisions. Insertion does
// not test membership: callers ask ref_set_contains first.
//
// Call order: ref_set_new, then ref_set_contains / ref_set_insert / ref_set_head as the
// passes go, ref_set_delete when the render restarts.
#pragma once
#include <gmp.h>
#include <mpfr.h>

#include "perturb/complex_mp.h"

struct ref_node {
  ref_node *next;
  complex_mp point;  // each part at the precision it was inserted with
};

struct ref_set {
  ref_node *head;  // newest reference; null when empty
};

ref_set *ref_set_new();
void ref_set_delete(ref_set *set);
// Puts a copy of (x, y) in front.
void ref_set_insert(ref_set *set, const mpfr_t x, const mpfr_t y);
// Some node equals (x, y) in both parts (a NaN equals nothing).
bool ref_set_contains(const ref_set *set, const mpfr_t x, const mpfr_t y);
// The newest point, read-only and owned by the set; null when empty.
const complex_mp *ref_set_head(const ref_set *set);
