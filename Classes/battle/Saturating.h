// Whole-number arithmetic of the battlefield: int64 sums and products that stop at the
// ends of the range, and float results cut toward zero without leaving the integer range.
// Growth factors are always applied the same way: one step in single precision, truncated.
#pragma once

#include <cstdint>
#include <limits>

namespace sat {

inline int64_t add(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<int64_t>::max()
                                                       : std::numeric_limits<int64_t>::min();
    return r;
}

inline int64_t sub(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? std::numeric_limits<int64_t>::max()
                                                       : std::numeric_limits<int64_t>::min();
    return r;
}

inline int64_t mul(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r)) return ((a < 0) != (b < 0)) ? std::numeric_limits<int64_t>::min()
                                                                       : std::numeric_limits<int64_t>::max();
    return r;
}

// v × percent / 100, truncated toward zero, exact wherever the result fits (the product is
// not formed first) and saturated where it does not.
inline int64_t percentOf(int64_t v, int64_t percent) {
    const int64_t whole = mul(v / 100, percent);
    const int64_t part = (v % 100) * (percent % 100) / 100 + (v % 100) * (percent / 100);
    return add(whole, part);
}

// Toward zero; NaN gives 0 and values past the range give its ends.
inline int64_t toInt64(float v) {
    if (v != v) return 0;
    // 2^63 is the first float past the int64 range; -2^63 itself is in it.
    if (v >= 9223372036854775808.0f) return std::numeric_limits<int64_t>::max();
    if (v < -9223372036854775808.0f) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// The same for a double-precision value.
inline int64_t doubleToInt64(double v) {
    if (v != v) return 0;
    if (v >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (v < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

inline int toInt(float v) {
    if (v != v) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (v < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// v × f in single precision, truncated toward zero.
inline int64_t growByFloat(int64_t v, float f) { return toInt64(static_cast<float>(v) * f); }

}  // namespace sat
