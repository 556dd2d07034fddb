// A fixed-size unsigned big number for amounts far beyond 64 bits: twenty limbs in base
// 10,000 (Japanese units) or 1,000 (K, M, B, ...), least significant first.
#pragma once

#include <cstdint>
#include <string>

constexpr int TRILLION_LIMB_COUNT = 20;
constexpr int TRILLION_UNIT_COUNT = 27;

// Limb base per number type: 0 Japanese, 1 other.
extern const int32_t TRILLION_NUMBER_SEPERATOR[2];
// Unit name of limb i per number type.
extern const char* const TRILLION_UNIT_NAME_ARRAY[2][TRILLION_UNIT_COUNT];

class TrillionNumber {
public:
    // 0 Japanese (base 10,000), 1 other (base 1,000).
    static int32_t myType;
    // Picks the number type from the device language.
    static void init();

    TrillionNumber();
    TrillionNumber(const TrillionNumber& other) = default;

    TrillionNumber operator=(const TrillionNumber& other);
    // A negative integer counts as 0.
    TrillionNumber operator=(int value);
    // Decimal digits; beyond twenty limbs only the lowest twenty are kept.
    TrillionNumber operator=(const std::string& digits);

    // A carry out of the top limb is dropped.
    TrillionNumber operator+(const TrillionNumber& other) const;
    TrillionNumber operator+(int value) const;
    TrillionNumber operator+=(const TrillionNumber& other);
    TrillionNumber operator+=(int value);

    // 0 when the subtrahend is larger.
    TrillionNumber operator-(const TrillionNumber& other) const;
    TrillionNumber operator-(int value) const;
    TrillionNumber operator-=(const TrillionNumber& other);
    TrillionNumber operator-=(int value);

    // Each limb times the factor in single precision, truncated, with the part of the next
    // limb's product that falls below it; so 1000 x 0.9 is 900 and 100 x 0.7 is 70. A factor
    // below 0 or not finite gives 0; digits beyond the top limb are dropped, and a product
    // past every float gives the largest number.
    TrillionNumber operator*(float factor) const;
    TrillionNumber operator*=(float factor);

    bool operator>(const TrillionNumber& other) const;
    bool operator>=(const TrillionNumber& other) const;
    bool operator<(const TrillionNumber& other) const;
    bool operator<=(const TrillionNumber& other) const;
    bool operator==(const TrillionNumber& other) const;
    bool operator!=(const TrillionNumber& other) const;
    bool operator>(int value) const;
    bool operator>=(int value) const;
    bool operator<(int value) const;
    bool operator<=(int value) const;
    bool operator==(int value) const;
    bool operator!=(int value) const;

    // "" for an index outside the unit table.
    std::string getUnitName(int index) const;
    // The n highest non-zero limbs, each with its unit name; "0" for 0.
    std::string toUnitString(int n) const;
    // Every limb from the highest non-zero one down, zero-padded; "0" for 0.
    std::string toNumString() const;

    int32_t limb(int index) const { return index >= 0 && index < TRILLION_LIMB_COUNT ? limbs_[index] : 0; }

private:
    static TrillionNumber fromInt(int value);
    // -1, 0 or 1 as this number is below, equal to or above the other.
    int compare(const TrillionNumber& other) const;

    int32_t limbs_[TRILLION_LIMB_COUNT];
};
