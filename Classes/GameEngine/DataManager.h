// The one gateway for saving and loading game state: every value is turned into text,
// enciphered and stored as a string entry of the engine's settings store, then flushed.
#pragma once

#include <string>

class DataManager {
public:
    // Saves made while one lives go to the store in one commit when the outermost ends: what
    // is paid and what is bought are both stored or neither. A durable batch also syncs.
    class Batch {
    public:
        explicit Batch(bool durable = false);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        bool durable_;
    };

    static DataManager* getInstance();
    // Forgets the instance and what it noted about failed saves (tests).
    static void destroyInstance();

    // Whether the game can keep its progress: the settings key string is configured and the
    // store could be read. `why` names what is missing.
    static bool storeUsable(std::string& why);

    // Makes every save so far survive a power cut (the autosave, the background, the exit).
    void sync();
    // False from a failed save until a save succeeds again.
    bool isSaving() const { return !failing_; }
    // True once per run, after the first save that failed: the player is told once.
    bool takeCannotSaveNotice();
    // What the player is told about it, in the device language: the cause the store reports.
    static std::string cannotSaveMessage();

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
    void commit();
    void noteResult(bool saved);
    static DataManager* _instance;
    bool failing_ = false;
    bool noticeDue_ = false, noticeGiven_ = false;
};
