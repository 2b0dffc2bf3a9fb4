// Walks that add a step again and again in double precision (the picture walk's source position,
// a line's pixel position) fast-forwarded exactly: the value after n additions, each rounded as
// the walk rounds it, in a few operations instead of n. So a walk can start at the panel's edge
// however far outside it the shape begins, and still sample exactly what it samples today.
#pragma once

#include <cstdint>

// start after n additions of step, each rounded to nearest even as a double addition is.
double repeatedSum(double start, double step, int64_t n);
