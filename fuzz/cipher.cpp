// The settings cipher: XXTEA over bytes and the enciphered texts of the store.
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzTarget.h"
#include "GameEngine/DataEncryptor.h"
#include "GameEngine/xxtea.h"

QV_FUZZ_TARGET(cipher) {
    qvfuzz::Input in(data, size);
    const std::string key = in.text();
    const std::string body = in.rest();
    const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());

    // Anything at all may be offered for deciphering.
    size_t length = 0;
    if (unsigned char* plain = xxtea_decrypt(bytes, body.size(), keyBytes, key.size(), &length)) {
        if (plain[length] != 0) std::abort();
        std::free(plain);
    }

    // What is enciphered deciphers back. The empty text is a lone length word, too short a
    // block to encipher or to check; the store reads it back as the empty text (below).
    size_t cipherLength = 0;
    unsigned char* sealed = xxtea_encrypt(bytes, body.size(), keyBytes, key.size(), &cipherLength);
    if (sealed && body.empty()) {
        std::free(sealed);
    } else if (sealed) {
        size_t back = 0;
        unsigned char* open = xxtea_decrypt(sealed, cipherLength, keyBytes, key.size(), &back);
        if (!open || back != body.size() || std::memcmp(open, body.data(), back) != 0) std::abort();
        std::free(open);
        std::free(sealed);
    }

    DataEncryptor* enc = DataEncryptor::getInstance();
    enc->decrypt(body, key);
    if (enc->decrypt(enc->encrypt(body, key), key) != body) std::abort();
    return 0;
}
