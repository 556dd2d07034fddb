// The one gateway for saving and loading game state: every value is turned into text,
// enciphered and stored as a string entry of the engine's settings store, then flushed.
#pragma once

#include <string>

class DataManager {
public:
    static DataManager* getInstance();

    void saveData(const char* key, const std::string& value, bool encrypt);
    void saveData(const char* key, const char* value, bool encrypt);
    void saveDataString(const char* key, const std::string& value, bool encrypt);
    void saveData(const char* key, int value, bool encrypt);
    void saveData(const char* key, float value, bool encrypt);
    void saveData(const char* key, double value, bool encrypt);
    // Always stored enciphered as "1" or "0".
    void saveData(const char* key, bool value, bool encrypt);
    void saveEncryptData(const char* key, const std::string& text);

    // A missing key (or a stored text equal to the default's text) gives the default.
    // A value that does not decipher or parse: "" / -1 / 0 / true.
    std::string loadData(const char* key, const std::string& def, bool encrypt);
    std::string loadData(const char* key, const char* def, bool encrypt);
    int loadData(const char* key, int def, bool encrypt);
    float loadData(const char* key, float def, bool encrypt);
    double loadData(const char* key, double def, bool encrypt);
    bool loadData(const char* key, bool def, bool encrypt);

    // The text forms of the typed values.
    static std::string textOf(int value);
    static std::string textOf(float value);
    static std::string textOf(double value);
    static std::string textOf(bool value);

    ~DataManager();

private:
    DataManager();
    static DataManager* _instance;
};
