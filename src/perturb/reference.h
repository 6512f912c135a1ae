// The reference orbit of a perturbation pass, advanced on the CPU in MPFR and handed to
// the GPU as exact doubles, REFERENCE_ITERS iterations per step.
//
// A reference holds c_ref, the current iterate z = Z_k and its derivative dz = DZ_k with
// respect to c, all at the precision of the reference point. reference_advance writes
// Z_k .. Z_{k+255} (and DZ_k ..) into a staging array laid out as the rows of the
// GL_RGBA32UI orbit texture: texel i of row 0 at words 4i .. 4i+3 = (low(Re), high(Re),
// low(Im), high(Im)) of Z_{k+i}, row 1 (the derivative, only with de) from word
// REFERENCE_ROW_WORDS on. Each double is split into its low and high 32 bits, the halves
// that packDouble2x32 joins again. No escape test is made; uploading is the caller's.
//
// Call order: reference_create once; reference_start per pass; reference_advance per
// step; reference_destroy at the end.
#pragma once
#include <cstdint>
#include <gmp.h>
#include <mpfr.h>

#include "perturb/complex_mp.h"

// Iterations per step; the orbit texture is this many texels wide.
enum {
  REFERENCE_ITERS = 256,
  REFERENCE_ROW_WORDS = REFERENCE_ITERS * 4,
  REFERENCE_STAGING_WORDS = 2 * REFERENCE_ROW_WORDS,
};

struct reference {
  mpfr_t c_re, c_im, z_re, z_im, dz_re, dz_im;
  mpfr_t t[4];
};

// All numbers at 53 bits.
void reference_create(reference *r);
void reference_destroy(reference *r);

// c_ref <- c, z <- z, dz <- dz, every number (temporaries too) at the precision of c_re.
void reference_start(reference *r, const mpfr_t c_re, const mpfr_t c_im, const complex_mp *z,
                     const complex_mp *dz);

// REFERENCE_ITERS rounds of: store z (and with de dz) into the staging array, then
// dz <- 2 z dz + 1 (with de, from the old z) and z <- z^2 + c_ref. Without de row 1 is
// left untouched.
void reference_advance(reference *r, bool de, uint32_t staging[REFERENCE_STAGING_WORDS]);

// The IEEE binary64 bits of d: lo the low 32, hi the high 32.
void double_split(double d, uint32_t *lo, uint32_t *hi);
double double_join(uint32_t lo, uint32_t hi);
