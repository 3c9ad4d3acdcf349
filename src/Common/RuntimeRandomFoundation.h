// The random-number generator behind Rnd (also drawn from by array shuffling):
// the minimal standard generator (multiplier 16807, modulus 2^31 - 1), one
// process-wide seed, 0 meaning "seed from the clock on the next draw".
#pragma once

#include <cstdint>

extern "C" {

// A multiple of 2^-20 in [0, 1); seeds from the clock first when unseeded.
double rnd();
// Sets the seed to x truncated to 32 bits; returns the previous seed.
// srnd(0) makes the next rnd seed from the clock again.
double srnd(double x);
}

// The next raw number, 1 .. 2^31 - 1; also advances the seed.
int32_t rndNum();
// The seed the clock reading `seconds` gives: its low 31 bits, never a value
// that would hold the generator at a constant.
int32_t rndSeedFromClock(int64_t seconds);
