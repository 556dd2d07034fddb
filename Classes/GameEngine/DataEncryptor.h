// Enciphers value texts for the settings store: XXTEA, then Base64.
#pragma once

#include <string>

class DataEncryptor {
public:
    static DataEncryptor* getInstance();

    // The stored form of a text: enciphered with the key, then Base64.
    std::string encrypt(std::string text, std::string key);
    // The text of a stored form; "" when it does not decipher under the key.
    std::string decrypt(std::string text, std::string key);

    ~DataEncryptor();

private:
    DataEncryptor() = default;
    static DataEncryptor* _instance;
};
