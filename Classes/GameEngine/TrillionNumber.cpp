#include "GameEngine/TrillionNumber.h"

#include <cmath>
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

int typeIndex() { return TrillionNumber::myType == 0 ? 0 : 1; }
int32_t base() { return TRILLION_NUMBER_SEPERATOR[typeIndex()]; }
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
    for (int i = 0; i < TRILLION_LIMB_COUNT; ++i) {
        limbs_[i] = rest % b;
        rest /= b;
    }
    return *this;
}

TrillionNumber TrillionNumber::operator=(const std::string& digits) {
    const int width = digitsPerLimb();
    const long length = static_cast<long>(digits.size());
    for (int i = 0; i < TRILLION_LIMB_COUNT; ++i) {
        long start = length - static_cast<long>(i + 1) * width;
        long count = width;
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

TrillionNumber TrillionNumber::operator+(int value) const { return *this + fromInt(value); }

TrillionNumber TrillionNumber::operator+=(const TrillionNumber& other) {
    const int32_t b = base();
    int32_t carry = 0;
    for (int i = 0; i < TRILLION_LIMB_COUNT; ++i) {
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
    if (!(*this >= other)) {
        *this = 0;
        return *this;
    }
    const int32_t b = base();
    int32_t borrow = 0;
    for (int i = 0; i < TRILLION_LIMB_COUNT; ++i) {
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

TrillionNumber TrillionNumber::operator*(float factor) const {
    TrillionNumber product;
    if (!std::isfinite(factor) || factor <= 0.f) return product;
    // Exact: the factor is mantissa x 2^exponent, so the product is an integer product
    // followed by a shift. Extra working limbs hold the full product until the shift.
    constexpr int kWork = TRILLION_LIMB_COUNT + 4;
    const int64_t b = base();
    int exponent = 0;
    const double fraction = std::frexp(static_cast<double>(factor), &exponent);
    const int64_t mantissa = static_cast<int64_t>(std::ldexp(fraction, 24));
    exponent -= 24;

    int64_t work[kWork] = {};
    int64_t carry = 0;
    for (int i = 0; i < kWork; ++i) {
        const int64_t t = (i < TRILLION_LIMB_COUNT ? limbs_[i] : 0) * mantissa + carry;
        work[i] = t % b;
        carry = t / b;
    }
    while (exponent > 0) {
        const int k = exponent < 20 ? exponent : 20;
        carry = 0;
        for (int i = 0; i < kWork; ++i) {
            const int64_t t = (work[i] << k) + carry;
            work[i] = t % b;
            carry = t / b;
        }
        exponent -= k;
    }
    while (exponent < 0) {
        const int k = -exponent < 20 ? -exponent : 20;
        int64_t rest = 0;
        for (int i = kWork - 1; i >= 0; --i) {
            const int64_t t = rest * b + work[i];
            work[i] = t >> k;
            rest = t & ((int64_t(1) << k) - 1);
        }
        exponent += k;
    }
    for (int i = 0; i < TRILLION_LIMB_COUNT; ++i) product.limbs_[i] = static_cast<int32_t>(work[i]);
    return product;
}

TrillionNumber TrillionNumber::operator*=(float factor) {
    *this = *this * factor;
    return *this;
}

int TrillionNumber::compare(const TrillionNumber& other) const {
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
    const char* format = typeIndex() == 0 ? "%04ld" : "%03ld";
    std::string text;
    char buffer[16];
    for (int i = top; i >= 0; --i) {
        std::snprintf(buffer, sizeof buffer, format, static_cast<long>(limbs_[i]));
        text += buffer;
    }
    return text;
}
