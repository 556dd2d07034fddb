// Big numbers: a program of assignments, sums, differences, products and texts.
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzTarget.h"
#include "GameEngine/TrillionNumber.h"

namespace {

// Every limb has to lie from 0 to base - 1, with the base chosen by the current myType; a missed
// carry or borrow shows up here.
void checkLimbs(const TrillionNumber& n) {
    const int32_t base = TRILLION_NUMBER_SEPERATOR[TrillionNumber::myType == 0 ? 0 : 1];
    for (int i = 0; i < TRILLION_LIMB_COUNT; ++i)
        if (n.limb(i) < 0 || n.limb(i) >= base) std::abort();
}

// Copies the bits unchanged, so NaN, infinities and negative factors also reach the products:
// 0x3F800000 gives 1.0, 0x7F800000 gives infinity.
float floatOf(uint32_t bits) {
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

QV_FUZZ_TARGET(big_numbers) {
    qvfuzz::Input in(data, size);
    TrillionNumber::myType = in.byte() & 1;
    TrillionNumber a, b;
    a = in.text();
    b = in.text();
    // The step limit bounds the time one input can take, since repeated sums and products could
    // otherwise go on as long as the data.
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        switch (in.byte() % 12) {
            case 0: a = static_cast<int>(in.u32()); break;
            case 1: b = in.text(); break;
            case 2: a = a + b; break;
            case 3: a += static_cast<int>(in.u32()); break;
            case 4: {
                const TrillionNumber d = a - b;
                // Subtraction stops at zero: 7 - 5 must give 2, which plus 5 is 7 again, while 5 -
                // 7 must give 0.
                if (a >= b ? !(d + b == a) : !(d == 0)) std::abort();
                a = d;
                break;
            }
            case 5: a -= static_cast<int>(in.u32()); break;
            case 6: a = a * floatOf(in.u32()); break;
            case 7: b *= floatOf(in.u32()); break;
            case 8: std::swap(a, b); break;
            case 9: a.toUnitString(static_cast<int>(in.byte()) - 8); break;
            case 10: {
                // The digit text reads back to the same number.
                TrillionNumber c;
                c = a.toNumString();
                if (!(c == a)) std::abort();
                break;
            }
            case 11:
                // Each pair holds opposite answers, so equal results within a pair mean the
                // operators contradict each other.
                if ((a < b) == (a >= b) || (a == b) == (a != b) || (a > b) == (a <= b)) std::abort();
                break;
        }
        checkLimbs(a);
        checkLimbs(b);
    }
    // myType is static and outlives this input, so it is put back to 0.
    TrillionNumber::myType = 0;
    return 0;
}
