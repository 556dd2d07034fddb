// The key-value settings store, on SQLite in the writable folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Settings {
public:
    // The store of the current writable folder ("settings.sqlite"), opened on first use.
    static Settings& instance();
    // Closes the store; the next instance() opens it again (tests, a changed folder).
    static void closeInstance();

    std::string getString(const std::string& key, const std::string& def = "");
    int getInt(const std::string& key, int def = 0);
    // An int entry read in 64 bits (times in seconds): what setInt stored reads the same.
    int64_t getInt64(const std::string& key, int64_t def = 0);
    float getFloat(const std::string& key, float def = 0.f);
    double getDouble(const std::string& key, double def = 0.0);
    bool getBool(const std::string& key, bool def = false);
    bool hasKey(const std::string& key);

    // Writing the value already stored costs no disk write.
    void setString(const std::string& key, const std::string& value);
    void setInt(const std::string& key, int value);
    // Stored as an int entry, decimal like setInt, without narrowing.
    void setInt64(const std::string& key, int64_t value);
    void setFloat(const std::string& key, float value);
    void setDouble(const std::string& key, double value);
    void setBool(const std::string& key, bool value);
    void remove(const std::string& key);

    // Commits durably; true on success.
    bool flush();
    const std::string& getFilePath() const;

    ~Settings();

private:
    explicit Settings(const std::string& path);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
