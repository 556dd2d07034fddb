/*
 * Turns texts into another form and back in three unrelated ways: XXTEA with Base64, Hashids over
 * hexadecimal digits, and a reversible shuffle of decimal digits. The way back needs the same key,
 * salt or secrets as the way there. The digit decoder undoes the encoder's steps in reverse order,
 * so a change to one must be mirrored in the other.
 */
#include "GameEngine/DataEncryptor.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "GameEngine/Hashids.h"
#include "GameEngine/xxtea.h"
#include "engine/Base64.h"
#include "engine/Log.h"

DataEncryptor* DataEncryptor::_instance = nullptr;

DataEncryptor* DataEncryptor::getInstance() {
    // The nothrow form gives null when memory runs out, so the result can be null.
    if (!_instance) _instance = new (std::nothrow) DataEncryptor();
    return _instance;
}

DataEncryptor::~DataEncryptor() {
    if (_instance == this) _instance = nullptr;
}

std::string DataEncryptor::encrypt(std::string text, std::string key) {
    size_t outLength = 0;
    unsigned char* out =
        xxtea_encrypt(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                      reinterpret_cast<const unsigned char*>(key.data()), key.size(), &outLength);
    if (!out) return std::string();
    std::string stored = engine::base64Encode(out, outLength);
    // The cipher's buffer comes from malloc, so it is released with free, not delete.
    std::free(out);
    return stored;
}

std::string DataEncryptor::decrypt(std::string text, std::string key) {
    std::vector<unsigned char> bytes = engine::base64Decode(text);
    size_t outLength = 0;
    unsigned char* out =
        xxtea_decrypt(bytes.data(), bytes.size(), reinterpret_cast<const unsigned char*>(key.data()),
                      key.size(), &outLength);
    if (!out) return std::string();
    std::string plain(reinterpret_cast<const char*>(out), outLength);
    std::free(out);
    return plain;
}

namespace {

// Nothing stored depends on this order.
const char kHashAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

int mod(long value, int m) {
    // C++ keeps the sign of the dividend: -3 % 10 is -3, which becomes 7 here.
    const long r = value % m;
    return static_cast<int>(r < 0 ? r + m : r);
}

void clampSecrets(int& secretLetter, int& secretNumber) {
    if (secretLetter < 0 || secretLetter > 25) {
        engine::log("DataEncryptor: Warning! HashDigit should use 0-25 secretLetter, set to 0");
        secretLetter = 0;
    }
    if (secretNumber < 0 || secretNumber > 9) {
        engine::log("DataEncryptor: Warning! HashDigit should use 0-9 secretNumber, set to 0");
        secretNumber = 0;
    }
}

// The digits read as a decimal number, mod 26: the same for any length.
int decimalMod26(const std::vector<int>& digits) {
    int r = 0;
    // Reducing at each step keeps r below 26: the digits 3, 1, 4 give 3, then 31 becomes 5, then
    // 54 becomes 2, which is 314 mod 26.
    for (int d : digits) r = mod(static_cast<long>(r) * 10 + d, 26);
    return r;
}

void swapPairs(std::vector<int>& digits) {
    // A last digit without a partner stays put, and a second run restores the order.
    for (size_t i = 0; i + 1 < digits.size(); i += 2) std::swap(digits[i], digits[i + 1]);
}

}  // namespace

std::string DataEncryptor::toHash(const std::string& data, const std::string& salt) {
    return hashidsxx::Hashids(salt, 8, kHashAlphabet).encodeHex(data);
}

std::string DataEncryptor::fromHash(const std::string& hash, const std::string& salt) {
    return hashidsxx::Hashids(salt, 8, kHashAlphabet).decodeHex(hash);
}

// Take 05123 with secrets 3 and 4: the index is 5, the body 123 becomes 579, then 759 after the
// swap, and adding the last digit to the others gives 649. The letter is 5 + 3 + 25 = 33, which
// mod 26 is 7, so the result is H649.
std::string DataEncryptor::toHashDigit(const std::string& digits, int secretLetter, int secretNumber) {
    clampSecrets(secretLetter, secretNumber);
    if (digits.size() < 3) {
        engine::log("DataEncryptor: Error! HashDigit input char < 3");
        return std::string();
    }
    const int index = (digits[0] - '0') * 10 + (digits[1] - '0');
    if (index >= 27) {
        engine::log("DataEncryptor: Error! HashDigit index char > 26");
        return std::string();
    }
    std::vector<int> body;
    for (size_t i = 2; i < digits.size(); ++i) {
        const size_t at = i - 2;
        body.push_back(mod(static_cast<long>(digits[i] - '0') + secretNumber + static_cast<long>(at % 10), 10));
    }
    swapPairs(body);
    // The last digit itself stays unchanged, so that the decoder can read it and subtract it.
    const int last = body.back();
    for (size_t i = 0; i + 1 < body.size(); ++i) body[i] = mod(body[i] + last, 10);

    std::string out(1, static_cast<char>('A' + mod(static_cast<long>(index) + secretLetter + decimalMod26(body), 26)));
    for (int d : body) out.push_back(static_cast<char>('0' + d));
    return out;
}

std::string DataEncryptor::fromHashDigit(const std::string& text, int secretLetter, int secretNumber) {
    clampSecrets(secretLetter, secretNumber);
    // The letter and at least one body digit: a three-digit input encodes to two characters.
    if (text.size() < 2) {
        engine::log("DataEncryptor: Error! HashDigit input char < 2");
        return std::string();
    }
    const int letter = text[0] - 'A';
    std::vector<int> body;
    for (size_t i = 1; i < text.size(); ++i) body.push_back(text[i] - '0');
    const int key = mod(static_cast<long>(decimalMod26(body)) + secretLetter, 26);
    int index = letter - key;
    // The encoder's sum wrapped past 25 when the letter is below the key: letter 1 and key 3 give
    // -2, then 24.
    if (letter < key) index += 26;

    const int last = body.back();
    for (size_t i = 0; i + 1 < body.size(); ++i) body[i] = mod(body[i] - last, 10);
    // The swap comes before the subtraction below, whose amount depends on the place a digit had
    // before the encoder's swap.
    swapPairs(body);
    for (size_t j = 0; j < body.size(); ++j) {
        body[j] = mod(static_cast<long>(body[j]) - secretNumber - static_cast<long>(j % 10), 10);
    }

    char head[16];
    // Restores the leading zero, so 5 becomes 05.
    std::snprintf(head, sizeof head, "%02d", index);
    std::string out(head);
    for (int d : body) out.push_back(static_cast<char>('0' + d));
    return out;
}
