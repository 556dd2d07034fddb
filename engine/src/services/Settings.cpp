#include "engine/Settings.h"

#include "engine/FileUtils.h"
#include "engine/Log.h"

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace engine {

namespace {

// Stored type tags; values are kept as text so any getter can read any entry.
enum Type { kString = 0, kInt = 1, kFloat = 2, kDouble = 3, kBool = 4 };

struct Entry {
    int type = kString;
    std::string text;
};

std::string formatFloat(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

std::string formatDouble(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

Settings* g_instance = nullptr;

}  // namespace

struct Settings::Impl {
    std::string path;
    sqlite3* db = nullptr;
    std::unordered_map<std::string, Entry> entries;
    // Keys whose stored row differs from the map (set or removed since the last flush).
    std::unordered_set<std::string> dirty;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    bool onDisk = false;  // false when the store fell back to memory

    ~Impl() { closeDb(); }

    void closeDb() {
        sqlite3_finalize(upsert);
        sqlite3_finalize(erase);
        upsert = erase = nullptr;
        if (db) sqlite3_close(db);
        db = nullptr;
    }

    bool exec(const char* sql) {
        char* err = nullptr;
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            log("Settings: \"%s\" failed: %s", sql, err ? err : sqlite3_errstr(rc));
            sqlite3_free(err);
            return false;
        }
        return true;
    }

    // Opens the file and loads every entry; false when the file is unusable.
    bool openAndLoad(const std::string& file, std::string& why) {
        int rc = sqlite3_open_v2(file.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            closeDb();
            return false;
        }
        sqlite3_busy_timeout(db, 2000);
        // WAL with full sync: a commit that returned survives a kill or power cut.
        const char* setup =
            "PRAGMA journal_mode=WAL;"
            "PRAGMA synchronous=FULL;"
            "CREATE TABLE IF NOT EXISTS entries("
            " key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value TEXT NOT NULL);";
        char* err = nullptr;
        rc = sqlite3_exec(db, setup, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            why = err ? err : sqlite3_errstr(rc);
            sqlite3_free(err);
            closeDb();
            return false;
        }
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM entries", -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = SQLITE_ROW;
        while (rc == SQLITE_ROW && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            const unsigned char* k = sqlite3_column_text(st, 0);
            const unsigned char* v = sqlite3_column_text(st, 2);
            if (!k) continue;
            Entry e;
            e.type = sqlite3_column_int(st, 1);
            if (v) e.text.assign(reinterpret_cast<const char*>(v),
                                 static_cast<size_t>(sqlite3_column_bytes(st, 2)));
            entries[reinterpret_cast<const char*>(k)] = std::move(e);
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            why = sqlite3_errmsg(db);
            entries.clear();
            closeDb();
            return false;
        }
        if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO entries(key, type, value) VALUES(?,?,?)",
                               -1, &upsert, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, "DELETE FROM entries WHERE key = ?", -1, &erase, nullptr) !=
                SQLITE_OK) {
            why = sqlite3_errmsg(db);
            entries.clear();
            closeDb();
            return false;
        }
        return true;
    }

    void open() {
        std::string why;
        onDisk = true;
        if (openAndLoad(path, why)) return;
        // A damaged or foreign file must never stop the game: set it aside, start afresh.
        if (::access(path.c_str(), F_OK) == 0) {
            char suffix[64];
            std::snprintf(suffix, sizeof suffix, ".damaged-%lld-%d",
                          static_cast<long long>(std::time(nullptr)), static_cast<int>(::getpid()));
            std::string aside = path + suffix;
            if (std::rename(path.c_str(), aside.c_str()) == 0) {
                for (const char* side : {"-wal", "-shm"}) {
                    std::string from = path + side;
                    if (::access(from.c_str(), F_OK) == 0)
                        std::rename(from.c_str(), (aside + side).c_str());
                }
                log("Settings: store %s is unusable (%s); moved it to %s and started a fresh one",
                    path.c_str(), why.c_str(), aside.c_str());
                why.clear();
                if (openAndLoad(path, why)) return;
            } else {
                log("Settings: store %s is unusable (%s) and cannot be moved aside: %s",
                    path.c_str(), why.c_str(), std::strerror(errno));
            }
        }
        log("Settings: cannot open %s (%s); keeping settings in memory only", path.c_str(),
            why.c_str());
        onDisk = false;
        if (!openAndLoad(":memory:", why)) log("Settings: no store at all: %s", why.c_str());
    }

    const Entry* find(const std::string& key) const {
        auto it = entries.find(key);
        return it == entries.end() ? nullptr : &it->second;
    }

    void set(const std::string& key, int type, std::string text) {
        auto it = entries.find(key);
        if (it != entries.end() && it->second.type == type && it->second.text == text) return;
        Entry& e = entries[key];
        e.type = type;
        e.text = std::move(text);
        dirty.insert(key);
    }

    bool flush() {
        if (dirty.empty()) return onDisk;
        if (!db) return false;
        if (!exec("BEGIN IMMEDIATE")) return false;
        for (const std::string& key : dirty) {
            auto it = entries.find(key);
            sqlite3_stmt* st = it == entries.end() ? erase : upsert;
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (it != entries.end()) {
                sqlite3_bind_int(st, 2, it->second.type);
                sqlite3_bind_text(st, 3, it->second.text.data(),
                                  static_cast<int>(it->second.text.size()), SQLITE_STATIC);
            }
            int rc = sqlite3_step(st);
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            if (rc != SQLITE_DONE) {
                log("Settings: writing \"%s\" failed: %s", key.c_str(), sqlite3_errmsg(db));
                exec("ROLLBACK");
                return false;
            }
        }
        if (!exec("COMMIT")) {
            exec("ROLLBACK");
            return false;
        }
        dirty.clear();
        return onDisk;  // a memory store keeps the values but has not saved them
    }
};

Settings& Settings::instance() {
    if (!g_instance) {
        std::string path = FileUtils::instance().getWritablePath() + "settings.sqlite";
        g_instance = new Settings(path);
    }
    return *g_instance;
}

void Settings::closeInstance() {
    Settings* s = g_instance;
    g_instance = nullptr;
    delete s;
}

Settings::Settings(const std::string& path) : impl_(new Impl) {
    impl_->path = path;
    impl_->open();
}

Settings::~Settings() {
    if (!impl_->dirty.empty() && !impl_->flush())
        log("Settings: %zu unsaved entries lost on close", impl_->dirty.size());
}

std::string Settings::getString(const std::string& key, const std::string& def) {
    const Entry* e = impl_->find(key);
    return e ? e->text : def;
}

int Settings::getInt(const std::string& key, int def) {
    const Entry* e = impl_->find(key);
    if (!e || e->text.empty()) return def;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(e->text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return def;
    return static_cast<int>(v);
}

int64_t Settings::getInt64(const std::string& key, int64_t def) {
    const Entry* e = impl_->find(key);
    if (!e || e->text.empty()) return def;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(e->text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return def;
    return static_cast<int64_t>(v);
}

float Settings::getFloat(const std::string& key, float def) {
    const Entry* e = impl_->find(key);
    if (!e || e->text.empty()) return def;
    char* end = nullptr;
    float v = std::strtof(e->text.c_str(), &end);
    return *end == '\0' ? v : def;
}

double Settings::getDouble(const std::string& key, double def) {
    const Entry* e = impl_->find(key);
    if (!e || e->text.empty()) return def;
    char* end = nullptr;
    double v = std::strtod(e->text.c_str(), &end);
    return *end == '\0' ? v : def;
}

bool Settings::getBool(const std::string& key, bool def) {
    const Entry* e = impl_->find(key);
    if (!e) return def;
    if (e->text == "true" || e->text == "1") return true;
    if (e->text == "false" || e->text == "0") return false;
    return def;
}

bool Settings::hasKey(const std::string& key) { return impl_->find(key) != nullptr; }

void Settings::setString(const std::string& key, const std::string& value) {
    impl_->set(key, kString, value);
}
void Settings::setInt(const std::string& key, int value) {
    impl_->set(key, kInt, std::to_string(value));
}
void Settings::setInt64(const std::string& key, int64_t value) {
    impl_->set(key, kInt, std::to_string(static_cast<long long>(value)));
}
void Settings::setFloat(const std::string& key, float value) {
    impl_->set(key, kFloat, formatFloat(value));
}
void Settings::setDouble(const std::string& key, double value) {
    impl_->set(key, kDouble, formatDouble(value));
}
void Settings::setBool(const std::string& key, bool value) {
    impl_->set(key, kBool, value ? "true" : "false");
}

void Settings::remove(const std::string& key) {
    if (impl_->entries.erase(key) > 0) impl_->dirty.insert(key);
}

bool Settings::flush() { return impl_->flush(); }

const std::string& Settings::getFilePath() const { return impl_->path; }

}  // namespace engine
