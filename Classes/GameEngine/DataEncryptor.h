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

    // Hexadecimal digits of the data as a short opaque text under the salt, and back
    // (lower case).
    std::string toHash(const std::string& data, const std::string& salt);
    std::string fromHash(const std::string& hash, const std::string& salt);
    // A digit text (first two digits an index 00 to 26) as a capital letter and a shuffled
    // digit body, and back. Secrets: letter 0 to 25, number 0 to 9 (others count as 0).
    std::string toHashDigit(const std::string& digits, int secretLetter, int secretNumber);
    std::string fromHashDigit(const std::string& text, int secretLetter, int secretNumber);

    ~DataEncryptor();

private:
    DataEncryptor() = default;
    static DataEncryptor* _instance;
};
