// Hashids and the digit-string encoder.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "GameEngine/DataEncryptor.h"
#include "GameEngine/Hashids.h"

QV_FUZZ_TARGET(hashids) {
    qvfuzz::Input in(data, size);
    const std::string salt = in.text();
    std::string alphabet = in.text();
    const unsigned minLength = in.byte();
    const std::string text = in.text();
    // Lengthens a short alphabet so that more inputs get past construction. Repeated characters
    // are left in, so the constructor can still refuse.
    if (alphabet.size() < 16) alphabet += "abcdefghijklmnopqrstuvwxyz0123456789";
    try {
        hashidsxx::Hashids h(salt, minLength, alphabet);
        std::vector<uint64_t> numbers;
        // Takes 0 to 7 numbers; once the input has run out, they are zeros.
        for (int i = in.byte() % 8; i > 0; --i) numbers.push_back(in.u64());
        const std::string encoded = h.encode(numbers);
        // An empty list is exempt from the minimum length, but must still decode to an empty list
        // below.
        if (!numbers.empty() && encoded.size() < minLength) std::abort();
        if (h.decode(encoded) != numbers) std::abort();
        h.decode(text);
        h.decodeHex(text);
        h.decodeHex(h.encodeHex(text));
    } catch (const std::runtime_error&) {
        // Too few distinct characters: refused at construction.
    }
    DataEncryptor* enc = DataEncryptor::getInstance();
    enc->fromHash(text, salt);
    enc->fromHash(enc->toHash(text, salt), salt);
    // Shifts the byte to -100 to 155, so negative arguments are tried too.
    const int letter = static_cast<int>(in.byte()) - 100;
    const int number = static_cast<int>(in.byte()) - 100;
    enc->fromHashDigit(text, letter, number);
    // The result is not compared; this only feeds the decoder text that its own encoder made.
    enc->fromHashDigit(enc->toHashDigit(text, letter, number), letter, number);
    return 0;
}
