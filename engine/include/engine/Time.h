// Wall-clock time and randomness, each behind one seam that tests can set.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace engine {

// Seconds since 1970. Tests replace the source with setClockForTesting.
int64_t nowSeconds();
// Local broken-down time of nowSeconds().
std::tm localTimeNow();
// Local broken-down time of any time.
std::tm localTimeOf(int64_t seconds);
// nullptr restores the system clock.
void setClockForTesting(std::function<int64_t()> clock);

// Monotonic seconds, for frame timing only.
double monotonicSeconds();

// The C library's rand() of the phone: 48-bit LCG (multiplier 0x5DEECE66D, increment 11),
// value = upper 31 of the 48 state bits, so 0 <= value <= 2^31 - 1.
constexpr int RAND_MAX_VALUE = 0x7fffffff;
int rand();
void srand(uint32_t seed);
// The seed a program starts its numbers with: the clock's seconds, or the one fixed here (a
// repeatable run).
uint32_t seedOfThisRun();
void fixSeed(uint32_t seed);

}  // namespace engine
