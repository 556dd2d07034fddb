// The key-value settings store, on SQLite in the writable folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Settings {
public:
    // What can be done with the store's file.
    enum class Access {
        ReadWrite,  // loaded, and saves reach the file
        ReadOnly,   // loaded, but the file takes no writes (read-only file or folder, foreign schema)
        None,       // nothing could be read: the values live in memory only
    };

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

    // Commits what changed; true on success. A commit that returned survives a killed process
    // but costs no disk sync, so a power cut may take the commits since the last sync().
    // Values that could not be written stay pending and go with the next flush.
    bool flush();
    // Commits and syncs everything committed so far to the disk (survives a power cut).
    bool sync();

    // Between begin and end, flush() and sync() only take note (and say whether the store
    // is saving so far); the outermost end commits everything set in between in one
    // transaction and gives the result of that commit.
    void beginBatch();
    bool endBatch();

    // Off by default: a save finding the file locked by another process fails at once and its
    // values go with a later save. On (the last save before the program ends), it waits a while.
    void setWaitForLocks(bool wait);

    // Where a damaged file found at open was moved (empty when none was).
    const std::string& setAsidePath() const;

    Access access() const;
    // Why the store is not ReadWrite, or why the last flush failed (empty when all is well).
    const std::string& problem() const;
    // The kind of the last failed flush (a SQLite primary result code), 0 after a success.
    int lastFailure() const;
    // What the last failed flush met, in the player's terms; None after a success.
    enum class Cause { None, NoRoom, ReadOnly, Locked, Other };
    Cause failureCause() const;
    const std::string& getFilePath() const;

    // Disk syncs (fsync) made by every store of this process since it started.
    static long long syncCount();
    // Tests: runs right before each commit of a store reaches the file.
    static void setBeforeCommitHook(std::function<void()> hook);

    ~Settings();

private:
    explicit Settings(const std::string& path);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
