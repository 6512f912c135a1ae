#include "perturb/formula.h"

void formula_series_next(series *s, bool de) {
  complex_mp_scratch *k = &s->s;
  complex_mp_sqr(&s->a2, &s->A, k);  // A^2 and A B serve twice
  complex_mp_mul(&s->ab, &s->A, &s->B, k);
  complex_mp_mul(&s->t, &s->Z, &s->A, k);  // A' = 2 Z A + 1
  complex_mp_mul_2(&s->A1, &s->t);
  complex_mp_add_si(&s->A1, &s->A1, 1);
  complex_mp_mul(&s->t, &s->Z, &s->B, k);  // B' = 2 Z B + A^2
  complex_mp_mul_2(&s->t, &s->t);
  complex_mp_add(&s->B1, &s->t, &s->a2);
  complex_mp_mul(&s->t, &s->Z, &s->C, k);  // C' = 2 (Z C + A B)
  complex_mp_add(&s->C1, &s->t, &s->ab);
  complex_mp_mul_2(&s->C1, &s->C1);
  if (de) {
    complex_mp_mul(&s->t, &s->Z, &s->U, k);  // U' = 2 (Z U + A^2)
    complex_mp_add(&s->U1, &s->t, &s->a2);
    complex_mp_mul_2(&s->U1, &s->U1);
    complex_mp_mul(&s->t, &s->Z, &s->V, k);  // V' = 2 (Z V + A U + A B)
    complex_mp_mul(&s->u, &s->A, &s->U, k);
    complex_mp_add(&s->t, &s->t, &s->u);
    complex_mp_add(&s->t, &s->t, &s->ab);
    complex_mp_mul_2(&s->V1, &s->t);
    complex_mp_mul(&s->t, &s->Z, &s->W, k);  // W' = 2 (Z W + A C + A V + B U)
    complex_mp_mul(&s->u, &s->A, &s->C, k);
    complex_mp_add(&s->t, &s->t, &s->u);
    complex_mp_mul(&s->u, &s->A, &s->V, k);
    complex_mp_add(&s->t, &s->t, &s->u);
    complex_mp_mul(&s->u, &s->B, &s->U, k);
    complex_mp_add(&s->t, &s->t, &s->u);
    complex_mp_mul_2(&s->W1, &s->t);
  }
  complex_mp_sqr(&s->Z1, &s->Z, k);  // Z' = Z^2 + c_ref
  complex_mp_add(&s->Z1, &s->Z1, &s->c_ref);
}
