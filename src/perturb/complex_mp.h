// Complex numbers as pairs of MPFR numbers, for the reference orbit, the series
// coefficients and the nucleus search.
//
// A complex_mp is a plain pair (re, im); a complex_mp_scratch holds the three real
// temporaries that a product or a square needs, so that callers allocate every working
// number once and only resize between runs. Every operation rounds to nearest into the
// output's precision, and the output may be the same record as an input. A product is
// formed from four real products (re = ac - bd, im = ad + bc), a square from the squares
// of the parts and their product. Nothing here allocates except init.
//
// Call order: complex_mp_init (and complex_mp_scratch_init) once, resize with
// complex_mp_set_prec or complex_mp_prec_round, complex_mp_clear at the end.
#pragma once
#include <gmp.h>
#include <mpfr.h>

struct complex_mp {
  mpfr_t re, im;
};

struct complex_mp_scratch {
  mpfr_t t[3];
};

void complex_mp_init(complex_mp *z, mpfr_prec_t prec);
void complex_mp_clear(complex_mp *z);
// New precision, value lost.
void complex_mp_set_prec(complex_mp *z, mpfr_prec_t prec);
// New precision, value kept (rounded).
void complex_mp_prec_round(complex_mp *z, mpfr_prec_t prec);

void complex_mp_scratch_init(complex_mp_scratch *s, mpfr_prec_t prec);
void complex_mp_scratch_clear(complex_mp_scratch *s);
void complex_mp_scratch_set_prec(complex_mp_scratch *s, mpfr_prec_t prec);

void complex_mp_set(complex_mp *out, const complex_mp *a);
void complex_mp_set_parts(complex_mp *out, const mpfr_t re, const mpfr_t im);
// out = re + 0i
void complex_mp_set_si(complex_mp *out, long re);
void complex_mp_add(complex_mp *out, const complex_mp *a, const complex_mp *b);
void complex_mp_sub(complex_mp *out, const complex_mp *a, const complex_mp *b);
// out = a + re (a real integer)
void complex_mp_add_si(complex_mp *out, const complex_mp *a, long re);
// out = 2a (exact)
void complex_mp_mul_2(complex_mp *out, const complex_mp *a);
void complex_mp_mul(complex_mp *out, const complex_mp *a, const complex_mp *b,
                    complex_mp_scratch *s);
void complex_mp_sqr(complex_mp *out, const complex_mp *a, complex_mp_scratch *s);
// out = |a|^2 = re^2 + im^2; out must not be one of the scratch numbers.
void complex_mp_norm(mpfr_t out, const complex_mp *a, complex_mp_scratch *s);
// Both parts rounded to the nearest double.
void complex_mp_get_d(const complex_mp *a, double *re, double *im);
