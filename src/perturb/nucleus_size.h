// The size estimate of a minibrot from the orbit of its nucleus over one period: with
// l_j = 2^j z_1 ... z_j and b = 1 + 1/l_1 + ... + 1/l_(p-1), the complex size is
// 1 / (b l_(p-1)^2). Near the nucleus c0 the minibrot is about the whole set mapped by
// u -> c0 + size u (so |size| is 1 for the main cardioid, 1/2 for the period-2 bulb, and
// for a cardioid about 4/3 of the distance from its nucleus to the bond point of its
// period-doubling bulb; the argument turns the copy). Summed in extended range: l grows
// like the inverse square root of the size, far past the doubles for deep minibrots.
//
// Call order: nucleus_size_start, nucleus_size_add for z_1 .. z_(p-1) in order, then
// nucleus_size_result.
#pragma once
#include "perturb/floatexp.h"

struct nucleus_size {
  floatexp_complex l, b;
};

void nucleus_size_start(nucleus_size *s);
void nucleus_size_add(nucleus_size *s, floatexp_complex z);
// The complex size; false when it is not finite or zero (an orbit that left the range).
bool nucleus_size_result(const nucleus_size *s, floatexp_complex *size);
