// Reversible encoder of lists of unsigned 64-bit numbers into short opaque texts, after the
// published Hashids algorithm. Works on bytes: alphabet and salt are single-byte characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hashidsxx {

class Hashids {
public:
    // Repeated alphabet characters count once. Fails with std::runtime_error when fewer
    // than 16 distinct characters remain.
    Hashids(const std::string& salt, unsigned int minLength, const std::string& alphabet);
    Hashids(const Hashids& other);
    Hashids(Hashids&& other) noexcept;
    virtual ~Hashids();

    template <typename Iterator>
    std::string encode(Iterator first, Iterator last) const {
        std::vector<uint64_t> numbers;
        for (; first != last; ++first) numbers.push_back(static_cast<uint64_t>(*first));
        return encode(numbers);
    }
    // The empty text for an empty list.
    std::string encode(const std::vector<uint64_t>& numbers) const;
    // The numbers read from the text; empty when nothing is left to read. The text is not
    // checked against a re-encoding.
    std::vector<uint64_t> decode(const std::string& text) const;

    // Only the hexadecimal digits of the input count; none gives the empty text.
    std::string encodeHex(const std::string& hex) const;
    // The hexadecimal digits, lower case.
    std::string decodeHex(const std::string& text) const;

    const std::string& getSalt() const { return salt; }
    const std::string& getAlphabet() const { return alphabet; }
    unsigned int getMinLength() const { return minLength; }
    const std::string& getSeparators() const { return separators; }
    const std::string& getGuards() const { return guards; }

    // The salted shuffle, in place.
    static void _reorder(std::string& input, const std::string& salt);
    // The same on a copy.
    static std::string _reorder_norewrite(const std::string& input, const std::string& salt);
    // The number written in the alphabet's digits, most significant first.
    static std::string _hash(uint64_t number, const std::string& alphabet);
    static uint64_t _unhash(const std::string& input, const std::string& alphabet);
    // Pieces of the text cut at each character of the set; a piece ends at every such
    // character, even when empty; only an empty last piece is dropped.
    static std::vector<std::string> _split(const std::string& text, const std::string& set);

private:
    void _ensure_length(std::string& text, std::string alphabet, uint64_t numbersHash) const;

    std::string salt;
    std::string alphabet;
    unsigned int minLength;
    std::string separators;
    std::string guards;
};

}  // namespace hashidsxx
