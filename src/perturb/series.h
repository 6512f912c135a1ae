// Series approximation for the start of a perturbation pass: the reference orbit Z_k is
// followed together with the coefficients of
//   eps_k ~ A_k d + B_k d^2 + C_k d^3   (the pixel's offset from the orbit, d its offset
//   eta_k ~ U_k d + V_k d^2 + W_k d^3    from the reference point; eta for the derivative)
// for as long as the cubic term stays negligible over the whole view, so that every
// pixel can start at that iteration n instead of at 1.
//
// This module is the CPU arithmetic only: the coefficient loop, the hand-over of Z_n and
// DZ_n = A_n, the choice between evaluating the series on the GPU (doubles) or here, and
// the per-pixel evaluation in MPFR. Buffers, shaders and the pixel selection are the
// caller's. Every MPFR operation rounds to nearest at the reference's precision P.
//
// Call order: series_create once; per pass series_run, series_hand_over, then either
// upload the coefficient doubles (series_gpu_path_ok) or call series_eval per pixel;
// series_destroy at the end.
#pragma once
#include <gmp.h>
#include <mpfr.h>

#include "perturb/complex_mp.h"

// Bound on the count n. Near a nucleus the coefficients stay bounded and, for a small
// radius, both acceptance tests pass for ever (reference 0 passes below radius 7.07e-11),
// so a deep view centred on a minibrot never ends the loop by itself, and n reaches the
// GPU as a 32-bit int. The loop therefore stops accepting at series_max_iters(P) and the
// pixels iterate on from there, exactly as if the cubic term had grown too large. The
// bound is 2^16 up to 1024 bits and 2^26 / P above (at least 2^12). An accepted
// iteration costs about 50 MPFR operations at P, twice as many with distance estimation:
// 2^16 of them take about 0.1 s at 64 bits and 0.8 s at 1000 bits, and the shrinking
// bound holds the loop to about 1 s at 2000 bits and 1.5 s at 4000. Views at ordinary
// depths stop far below the bound by the two tests, so it only cuts in where the loop
// would otherwise run for ever.
enum { SERIES_MAX_ITERS = 1 << 16, SERIES_MIN_ITERS = 1 << 12 };
int series_max_iters(mpfr_prec_t prec);

struct series {
  complex_mp c_ref, Z, A, B, C, U, V, W;           // iteration n
  complex_mp Z1, A1, B1, C1, U1, V1, W1;           // candidates of iteration n + 1
  complex_mp t, u, a2, ab, delta, delta2, delta3;  // temporaries
  complex_mp_scratch s;
  mpfr_t norm_c, norm_a;
  mpfr_t r4;  // radius^4, always 53 bits
  int n;
};

void series_create(series *s);
void series_destroy(series *s);

// Runs the coefficient loop for the reference (ref_re, ref_im) and a view of the given
// radius, at the precision of ref_re. With approx off it stops at n = 1. coeffs receives
// the doubles of iteration n: Re A, Im A, Re B, Im B, Re C, Im C, Re U, Im U, Re V, Im V,
// Re W, Im W (U, V, W are 0 without de). Returns n, 1 <= n <= series_max_iters(P).
int series_run(series *s, const mpfr_t ref_re, const mpfr_t ref_im, const mpfr_t radius,
               bool approx, bool de, double coeffs[12]);

// After series_run: z <- Z_n and dz <- A_n (= DZ_n), with their precision set to P.
// Logs "approx skip: %d\n" with n (DEBUG).
void series_hand_over(const series *s, complex_mp *z, complex_mp *dz);

// True when the doubles in use (the first 6, or all 12 with de) are neither NaN nor
// larger than 1e144 in magnitude, so that the GPU can evaluate the series.
bool series_gpu_path_ok(const double coeffs[12], bool de);

// After series_run: one pixel's starting values for the offset delta from the reference.
// out = (Re delta, Im delta, Re eps, Im eps, Re eta, Im eta) as doubles; eta is 0
// without de.
void series_eval(series *s, const mpfr_t delta_re, const mpfr_t delta_im, bool de, double out[6]);
