#include "GameEngine/DataEncryptor.h"

#include <cstdlib>
#include <new>

#include "GameEngine/xxtea.h"
#include "engine/Base64.h"

DataEncryptor* DataEncryptor::_instance = nullptr;

DataEncryptor* DataEncryptor::getInstance() {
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
