/*
 * Arithmetic, comparison and text output for a non-negative number held as twenty limbs, lowest
 * first. One static setting picks the limb base, the digits read per limb and the unit names, so
 * it has to be settled before numbers are made: limbs {0, 1} mean 10,000 under one type and 1,000
 * under the other. Arithmetic leaves each limb between 0 and the base minus 1, and comparison and
 * printing rely on that. Integer operands are first turned into a number, so the same limb loops
 * serve both kinds.
 */
#include "GameEngine/TrillionNumber.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/Application.h"

const int32_t TRILLION_NUMBER_SEPERATOR[2] = {10000, 1000};

const char* const TRILLION_UNIT_NAME_ARRAY[2][TRILLION_UNIT_COUNT] = {
    {"", "万", "億", "兆", "京", "垓", "秭", "穰", "溝", "澗", "正", "載", "極", "",
     "", "", "", "", "", "", "", "", "", "", "", "", ""},
    {"", "K", "M", "B", "T", "a", "b", "c", "d", "e", "f", "g", "h", "i",
     "", "", "", "", "", "", "", "", "", "", "", "", ""},
};

int32_t TrillionNumber::myType = 0;

namespace {

// Every non-zero type maps to 1, which keeps lookups in the two-row tables in range.
int typeIndex() { return TrillionNumber::myType == 0 ? 0 : 1; }
int32_t base() { return TRILLION_NUMBER_SEPERATOR[typeIndex()]; }
// Has to agree with base(): four digits stay below 10,000 and three below 1,000, so a chunk of
// this width fits one limb.
int digitsPerLimb() { return typeIndex() == 0 ? 4 : 3; }

}  // namespace

void TrillionNumber::init() {
    myType = engine::Application::instance().getCurrentLanguage() == engine::LanguageType::JAPANESE ? 0 : 1;
}

TrillionNumber::TrillionNumber() : limbs_{} {}

TrillionNumber TrillionNumber::fromInt(int value) {
    TrillionNumber n;
    n = value;
    return n;
}

TrillionNumber TrillionNumber::operator=(const TrillionNumber& other) {
    if (this != &other) {
        for (int i = 0; i < TRILLION_LIMB_COUNT; ++i) limbs_[i] = other.limbs_[i];
    }
    return *this;
}

TrillionNumber TrillionNumber::operator=(int value) {
    const int32_t b = base();
    int32_t rest = value < 0 ? 0 : value;
    // Peels off the lowest limb each round: in base 1,000 the value 1234567 gives 567, 234, 1 and
    // then zeros. Running over all the limbs also clears what the number held before.
    for (int i = 0; i < TRILLION_LIMB_COUNT; ++i) {
        limbs_[i] = rest % b;
        rest /= b;
    }
    return *this;
}

TrillionNumber TrillionNumber::operator=(const std::string& digits) {
    const int width = digitsPerLimb();
    const long length = static_cast<long>(digits.size());
    // Chunks are cut from the right end of the text. With width 4, "1234567" gives 4567 from start
    // 3; the next start is -1, which shortens that chunk to the three digits 123.
    for (int i = 0; i < TRILLION_LIMB_COUNT; ++i) {
        long start = length - static_cast<long>(i + 1) * width;
        long count = width;
        // This chunk lies wholly before the text, as limb 2 does in that example with start -5.
        if (start <= -width) {
            limbs_[i] = 0;
            continue;
        }
        if (start < 0) {
            count += start;
            start = 0;
        }
        // Reads the chunk's leading digits; anything else ends it.
        int32_t v = 0;
        for (long k = start; k < start + count; ++k) {
            const char c = digits[static_cast<size_t>(k)];
            if (c < '0' || c > '9') break;
            v = v * 10 + (c - '0');
        }
        limbs_[i] = v;
    }
    return *this;
}

TrillionNumber TrillionNumber::operator+(const TrillionNumber& other) const {
    TrillionNumber sum(*this);
    sum += other;
    return sum;
}

// The value goes through fromInt, so a negative one adds nothing instead of subtracting.
TrillionNumber TrillionNumber::operator+(int value) const { return *this + fromInt(value); }

TrillionNumber TrillionNumber::operator+=(const TrillionNumber& other) {
    const int32_t b = base();
    int32_t carry = 0;
    for (int i = 0; i < TRILLION_LIMB_COUNT; ++i) {
        // Both limbs are read before the result is written, so adding a number to itself works.
        // The carry is 0 or 1: in base 1,000, 999 + 1 leaves 0 and carries 1.
        const int32_t s = limbs_[i] + other.limbs_[i] + carry;
        limbs_[i] = s % b;
        carry = s / b;
    }
    return *this;
}

TrillionNumber TrillionNumber::operator+=(int value) { return *this += fromInt(value); }

TrillionNumber TrillionNumber::operator-(const TrillionNumber& other) const {
    TrillionNumber difference(*this);
    difference -= other;
    return difference;
}

TrillionNumber TrillionNumber::operator-(int value) const { return *this - fromInt(value); }

TrillionNumber TrillionNumber::operator-=(const TrillionNumber& other) {
    // Settling the larger subtrahend first means the loop below cannot end with a borrow left
    // over, which would wrap the result round to a huge number.
    if (!(*this >= other)) {
        *this = 0;
        return *this;
    }
    const int32_t b = base();
    int32_t borrow = 0;
    for (int i = 0; i < TRILLION_LIMB_COUNT; ++i) {
        // For 1,000 - 1 in base 1,000, limb 0 comes to -1, turns into 999 and borrows, and limb 1
        // becomes 1 - 0 - 1 = 0.
        int32_t d = limbs_[i] - other.limbs_[i] - borrow;
        borrow = 0;
        if (d < 0) {
            d += b;
            borrow = 1;
        }
        limbs_[i] = d;
    }
    return *this;
}

TrillionNumber TrillionNumber::operator-=(int value) { return *this -= fromInt(value); }

namespace {

__extension__ typedef unsigned __int128 Wide;

// The whole part of a non-negative finite float; every such float is below 2^128.
Wide wholePart(float v) {
    int exponent = 0;
    const float fraction = std::frexp(v, &exponent);
    // Values below 2^24 fit the 32-bit cast, which drops the fraction.
    if (exponent <= 24) return static_cast<Wide>(static_cast<uint32_t>(v));
    // From 2^24 up a float has no fractional part, so its 24-bit mantissa is an exact integer and
    // the shift restores the size: 2^24 has fraction 0.5 and exponent 25, giving 2^23 shifted by
    // 1. The largest shift is 104, so the result fits 128 bits.
    const auto mantissa = static_cast<Wide>(static_cast<uint32_t>(std::ldexp(fraction, 24)));
    return mantissa << (exponent - 24);
}

}  // namespace

TrillionNumber TrillionNumber::operator*(float factor) const {
    TrillionNumber product;
    if (!std::isfinite(factor) || factor <= 0.f) return product;
    // Limb by limb in single precision, each product truncated: limb i gives its own product
    // and, from the next limb's product, the part below one unit of that limb. The running
    // carry of that rule is plain base-b addition of those terms, done here in 64-bit limbs,
    // so no product is too large for it; digits beyond the top limb are dropped.
    const int32_t b = base();
    int64_t sum[TRILLION_LIMB_COUNT] = {};
    // Splits v into base-b digits and adds them from limb "at" upwards without carrying; the last
    // loop of the function does that. A call adds less than b to a limb, so the sums stay small.
    auto addAt = [&](int at, Wide v) {
        for (int k = at; k < TRILLION_LIMB_COUNT && v != 0; ++k) {
            sum[k] += static_cast<int64_t>(v % static_cast<unsigned>(b));
            v /= static_cast<unsigned>(b);
        }
    };
    for (int i = 0; i < TRILLION_LIMB_COUNT; ++i) {
        const float own = static_cast<float>(limbs_[i]) * factor;
        const float below = i + 1 < TRILLION_LIMB_COUNT ? static_cast<float>(limbs_[i + 1] * b) * factor : 0.f;
        if (!std::isfinite(own) || !std::isfinite(below)) {
            // Beyond every float: the product is past the top of the number.
            for (int32_t& limb : product.limbs_) limb = b - 1;
            return product;
        }
        addAt(i, wholePart(own));
        // The modulo drops whole units of the next limb, which that limb's own product already
        // counts. Take 1,500 x 2.5 in base 1,000: limb 0 gets 250 from 1,250, which sends 1 up,
        // and 500 from 2,500; limb 1 gets that 1 plus 2 from 2.5, so the result is 3,750.
        sum[i] += static_cast<int64_t>(wholePart(below) % static_cast<unsigned>(b));
    }
    int64_t carry = 0;
    for (int i = 0; i < TRILLION_LIMB_COUNT; ++i) {
        const int64_t t = sum[i] + carry;
        product.limbs_[i] = static_cast<int32_t>(t % b);
        carry = t / b;
    }
    return product;
}

TrillionNumber TrillionNumber::operator*=(float factor) {
    *this = *this * factor;
    return *this;
}

int TrillionNumber::compare(const TrillionNumber& other) const {
    // The highest limb that differs decides, because everything below it adds up to less than one
    // of its units.
    for (int i = TRILLION_LIMB_COUNT - 1; i >= 0; --i) {
        if (limbs_[i] != other.limbs_[i]) return limbs_[i] > other.limbs_[i] ? 1 : -1;
    }
    return 0;
}

bool TrillionNumber::operator>(const TrillionNumber& other) const { return compare(other) > 0; }
bool TrillionNumber::operator>=(const TrillionNumber& other) const { return compare(other) >= 0; }
bool TrillionNumber::operator<(const TrillionNumber& other) const { return compare(other) < 0; }
bool TrillionNumber::operator<=(const TrillionNumber& other) const { return compare(other) <= 0; }
bool TrillionNumber::operator==(const TrillionNumber& other) const { return compare(other) == 0; }
bool TrillionNumber::operator!=(const TrillionNumber& other) const { return compare(other) != 0; }
bool TrillionNumber::operator>(int value) const { return *this > fromInt(value); }
bool TrillionNumber::operator>=(int value) const { return *this >= fromInt(value); }
bool TrillionNumber::operator<(int value) const { return *this < fromInt(value); }
bool TrillionNumber::operator<=(int value) const { return *this <= fromInt(value); }
bool TrillionNumber::operator==(int value) const { return *this == fromInt(value); }
bool TrillionNumber::operator!=(int value) const { return *this != fromInt(value); }

std::string TrillionNumber::getUnitName(int index) const {
    if (index < 0 || index >= TRILLION_UNIT_COUNT) return std::string();
    return TRILLION_UNIT_NAME_ARRAY[typeIndex()][index];
}

std::string TrillionNumber::toUnitString(int n) const {
    std::string text;
    int count = 0;
    for (int i = TRILLION_LIMB_COUNT - 1; i >= 0; --i) {
        // Zero limbs are neither written nor counted, and the others are not padded: in base
        // 1,000, 5,000,012 with n = 2 reads 5M12. With n at 0 or below the count never matches, so
        // every non-zero limb is written.
        if (limbs_[i] <= 0) continue;
        text += std::to_string(limbs_[i]);
        text += getUnitName(i);
        if (++count == n) break;
    }
    return text.empty() ? std::string("0") : text;
}

std::string TrillionNumber::toNumString() const {
    int top = TRILLION_LIMB_COUNT - 1;
    while (top >= 0 && limbs_[top] == 0) --top;
    if (top < 0) return "0";
    // The padding equals the digits per limb, so inner zeros keep their place: 1,000,012 in base
    // 1,000 gives 001000012. Assigning that text back under the same type restores the number.
    const char* format = typeIndex() == 0 ? "%04ld" : "%03ld";
    std::string text;
    char buffer[16];
    for (int i = top; i >= 0; --i) {
        std::snprintf(buffer, sizeof buffer, format, static_cast<long>(limbs_[i]));
        text += buffer;
    }
    return text;
}
