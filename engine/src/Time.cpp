#include "engine/Time.h"

#include <chrono>
#include <mutex>

namespace engine {
namespace {

std::function<int64_t()>& clockRef() {
    static std::function<int64_t()>* c = new std::function<int64_t()>();
    return *c;
}

constexpr uint64_t kLcgMask = (uint64_t(1) << 48) - 1;
constexpr uint64_t kLcgMultiplier = 0x5DEECE66DULL;
constexpr uint64_t kLcgIncrement = 11;
// As if seeded with 1, like the C library before any srand.
uint64_t g_randState = (uint64_t(1) << 16) | 0x330E;

}  // namespace

int64_t nowSeconds() {
    auto& c = clockRef();
    if (c) return c();
    return static_cast<int64_t>(std::time(nullptr));
}

std::tm localTimeOf(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

std::tm localTimeNow() { return localTimeOf(nowSeconds()); }

void setClockForTesting(std::function<int64_t()> clock) { clockRef() = std::move(clock); }

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int rand() {
    // Overflow of the 64-bit product does no harm, as only the low 48 bits are kept. Dropping 17
    // of them leaves 31, so the result is never negative.
    g_randState = (g_randState * kLcgMultiplier + kLcgIncrement) & kLcgMask;
    return static_cast<int>(g_randState >> 17);
}

void srand(uint32_t seed) { g_randState = ((uint64_t(seed) << 16) | 0x330E) & kLcgMask; }

namespace {
bool g_seedFixed = false;
uint32_t g_fixedSeed = 0;
}  // namespace

uint32_t seedOfThisRun() { return g_seedFixed ? g_fixedSeed : static_cast<uint32_t>(nowSeconds()); }
void fixSeed(uint32_t seed) {
    g_seedFixed = true;
    g_fixedSeed = seed;
}

}  // namespace engine
