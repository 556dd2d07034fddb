/*
 * Turns lists of numbers into short texts and back. The constructor divides the caller's alphabet
 * into digits, separators and guards that share no character, and nothing later changes these
 * members. encode reshuffles a working copy of the digits before each number, with a key built
 * from the first character, the salt and the previous shuffle. decode replays the same shuffles in
 * the same order, so a change to the key or to the order in one must be made in the other too.
 */
#include "GameEngine/Hashids.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace hashidsxx {

namespace {

const std::string kSeparatorSet = "cfhistuCFHISTU";

// Goes through unsigned char because a plain char may be signed: a byte above 127 would turn into
// a huge unsigned value and change each modulus it enters.
unsigned code(char c) { return static_cast<unsigned char>(c); }

bool contains(const std::string& set, char c) { return set.find(c) != std::string::npos; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Hashids::Hashids(const std::string& salt_, unsigned int minLength_, const std::string& alphabet_)
    : salt(salt_), minLength(minLength_) {
    // A repeated character would make two digits look alike.
    for (char c : alphabet_) {
        if (!contains(alphabet, c)) alphabet.push_back(c);
    }
    // Follows the order of kSeparatorSet, not the caller's, so the order before the shuffle
    // depends only on which letters are present.
    for (char c : kSeparatorSet) {
        if (contains(alphabet, c)) separators.push_back(c);
    }
    alphabet.erase(std::remove_if(alphabet.begin(), alphabet.end(),
                                  [](char c) { return contains(kSeparatorSet, c); }),
                   alphabet.end());
    // The separators have already left the alphabet, so both sizes are added to count the distinct
    // characters.
    if (alphabet.size() + separators.size() < 16) {
        throw std::runtime_error("Alphabet must contain at least 16 unique characters");
    }

    _reorder(separators, salt);
    // With the 16 characters 0-9a-f, c and f become separators and 14 digits remain: (28 + 6) / 7
    // = 4 are wanted, so 2 digits move over, leaving 12 digits and 4 separators.
    size_t wanted = (alphabet.size() * 2 + 6) / 7;  // ceiling of length / 3.5
    if (separators.empty() || separators.size() < wanted) {
        if (wanted == 1) wanted = 2;
        if (wanted > separators.size()) {
            const size_t moved = std::min(wanted - separators.size(), alphabet.size());
            separators += alphabet.substr(0, moved);
            alphabet.erase(0, moved);
        }
    }

    _reorder(alphabet, salt);
    // One guard per 12 digits, rounded up: 12 digits give 23 / 12 = 1, 48 give 59 / 12 = 4.
    const size_t guardCount = (alphabet.size() + 11) / 12;
    // Two digits are the least that _hash can count with, as division by a base of 1 would never
    // reach zero. An alphabet left with two therefore takes its guard from the separators.
    if (alphabet.size() < 3) {
        guards = separators.substr(0, guardCount);
        separators.erase(0, guardCount);
    } else {
        guards = alphabet.substr(0, guardCount);
        alphabet.erase(0, guardCount);
    }
}

Hashids::Hashids(const Hashids& other) = default;
Hashids::Hashids(Hashids&& other) noexcept = default;
Hashids::~Hashids() = default;

// Walks from the last position down and swaps each character with an earlier one picked by the
// salt, so equal salts and lengths give the same permutation. "abc" with salt "1" (code 49): at i
// = 2, j = 98 % 2 = 0 gives "cba"; at i = 1, j = 0 gives "bca".
void Hashids::_reorder(std::string& input, const std::string& salt) {
    // An empty salt would divide by zero below, and the size of an empty input minus one would
    // wrap around.
    if (salt.empty() || input.size() < 2) return;
    size_t v = 0;
    unsigned p = 0;
    for (size_t i = input.size() - 1; i > 0; --i, ++v) {
        v %= salt.size();
        const unsigned integer = code(salt[v]);
        p += integer;
        const size_t j = (integer + v + p) % i;
        std::swap(input[i], input[j]);
    }
}

std::string Hashids::_reorder_norewrite(const std::string& input, const std::string& salt) {
    std::string copy(input);
    _reorder(copy, salt);
    return copy;
}

std::string Hashids::_hash(uint64_t number, const std::string& alphabet) {
    std::string out;
    const uint64_t b = alphabet.size();
    // The body runs before the test so that 0 still yields one digit. In "abc", 5 gives c (5 % 3 =
    // 2), then b, reversed to "bc".
    do {
        out.push_back(alphabet[static_cast<size_t>(number % b)]);
        number /= b;
    } while (number > 0);
    std::reverse(out.begin(), out.end());
    return out;
}

// Undoes _hash: "bc" in "abc" is 1 * 3 + 2 = 5. A text too long for 64 bits wraps around, and an
// empty one gives 0.
uint64_t Hashids::_unhash(const std::string& input, const std::string& alphabet) {
    uint64_t number = 0;
    const uint64_t b = alphabet.size();
    for (char c : input) {
        const size_t digit = alphabet.find(c);
        // A character outside the alphabet reads as digit 0; nothing here validates.
        number = number * b + (digit == std::string::npos ? 0 : digit);
    }
    return number;
}

std::vector<std::string> Hashids::_split(const std::string& text, const std::string& set) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        // A guard at the very start yields an empty first piece; decode counts on it to find the
        // body at index 1.
        if (contains(set, c)) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

std::string Hashids::encode(const std::vector<uint64_t>& numbers) const {
    if (numbers.empty()) return std::string();
    uint64_t numbersHash = 0;
    // The varying modulus makes the sum depend on position: {205, 3} gives 205 % 100 + 3 % 101 =
    // 8.
    for (size_t i = 0; i < numbers.size(); ++i) numbersHash += numbers[i] % (i + 100);

    std::string alpha = alphabet;
    // Written first and in clear, since decode needs it to rebuild the shuffle key.
    const char lottery = alpha[static_cast<size_t>(numbersHash % alpha.size())];
    std::string out(1, lottery);
    for (size_t i = 0; i < numbers.size(); ++i) {
        // The key is cut to the digit count, so a long salt pushes the old alphabet out of it. It
        // must be complete before _reorder changes alpha.
        const std::string buffer = (std::string(1, lottery) + salt + alpha).substr(0, alpha.size());
        _reorder(alpha, buffer);
        const std::string last = _hash(numbers[i], alpha);
        out += last;
        if (i + 1 < numbers.size()) {
            const uint64_t modulus = code(last[0]) + i;  // 0 only for a NUL digit at i = 0
            const uint64_t n = modulus ? numbers[i] % modulus : numbers[i];
            // The choice among separators carries no information: decode cuts at whichever one it
            // meets.
            out.push_back(separators[static_cast<size_t>(n % separators.size())]);
        }
    }
    _ensure_length(out, alpha, numbersHash);
    return out;
}

void Hashids::_ensure_length(std::string& text, std::string alpha, uint64_t numbersHash) const {
    if (text.size() >= minLength) return;
    // The guard is chosen from the first character before the insertion moves it.
    text.insert(text.begin(), guards[static_cast<size_t>((numbersHash + code(text[0])) % guards.size())]);
    if (text.size() < minLength) {
        // Index 2 exists: the text now holds the front guard, the first character and at least one
        // digit.
        text.push_back(guards[static_cast<size_t>((numbersHash + code(text[2])) % guards.size())]);
    }
    const size_t half = alpha.size() / 2;
    while (text.size() < minLength) {
        // The copy is needed because _reorder takes its salt by reference while it rewrites alpha.
        const std::string key = alpha;
        _reorder(alpha, key);
        text = alpha.substr(half) + text + alpha.substr(0, half);
        if (text.size() > minLength) {
            // The cut takes only padding. With 11 digits, a 4-character text and a minimum of 8, 6
            // + 4 + 5 = 15 characters exceed it by 7: 3 go from the front and 4 from the back.
            const size_t excess = text.size() - minLength;
            text = text.substr(excess / 2, minLength);
        }
    }
}

std::vector<uint64_t> Hashids::decode(const std::string& text) const {
    std::vector<uint64_t> numbers;
    const std::vector<std::string> parts = _split(text, guards);
    if (parts.empty()) return numbers;
    // With a guard present, what precedes the first one is padding or empty, so the body is the
    // second piece.
    std::string body = parts.size() >= 2 ? parts[1] : parts[0];
    if (body.empty()) return numbers;

    const char lottery = body[0];
    body.erase(0, 1);
    std::string alpha = alphabet;
    // The shuffled alphabet carries over from piece to piece, so even an empty piece, read as 0,
    // must take its turn.
    for (const std::string& piece : _split(body, separators)) {
        const std::string buffer = (std::string(1, lottery) + salt + alpha).substr(0, alpha.size());
        _reorder(alpha, buffer);
        numbers.push_back(_unhash(piece, alpha));
    }
    return numbers;
}

std::string Hashids::encodeHex(const std::string& hex) const {
    std::string digits;
    for (char c : hex) {
        if (hexValue(c) >= 0) digits.push_back(c);
    }
    std::vector<uint64_t> numbers;
    // Twelve digits take 48 bits, which leaves room for the leading 1 in a 64-bit number. "00f"
    // becomes 0x100f = 4111.
    for (size_t at = 0; at < digits.size(); at += 12) {
        // The leading 1 keeps the run's leading zeros.
        uint64_t n = 1;
        for (char c : digits.substr(at, 12)) n = n * 16 + static_cast<uint64_t>(hexValue(c));
        numbers.push_back(n);
    }
    return encode(numbers);
}

std::string Hashids::decodeHex(const std::string& text) const {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint64_t n : decode(text)) {
        std::string piece;
        do {
            piece.push_back(kDigits[n % 16]);
            n /= 16;
        } while (n > 0);
        // Digits were collected lowest first, so the top one is last: 4111 gives "f001", then
        // "f00", reversed to "00f".
        piece.pop_back();  // the leading 1
        std::reverse(piece.begin(), piece.end());
        out += piece;
    }
    return out;
}

}  // namespace hashidsxx
