#include "engine/Settings.h"

#include "engine/FileUtils.h"
#include "engine/Log.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace engine {

namespace {

// Stored type tags; values are kept as text so any getter can read any entry.
enum Type { kString = 0, kInt = 1, kFloat = 2, kDouble = 3, kBool = 4 };

// How long a store held by another process is waited for at start before giving up on it.
constexpr int kLockWaitSeconds = 30;
// A store that could only be read is tried for writing again at most this often.
constexpr int kReopenSeconds = 5;
// How long opening the store, or a save allowed to wait, waits for another process's lock.
constexpr int kStartBusyMs = 2000;

// The getters read only the text; the type matters to set(), which treats a changed type as a
// changed value.
struct Entry {
    int type = kString;
    std::string text;
};

// Nine significant digits bring a float back exactly: 0.1f is stored as "0.100000001".
std::string formatFloat(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// A double needs seventeen digits to come back unchanged: 0.1 is stored as "0.10000000000000001".
std::string formatDouble(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Owned here: made by instance() and deleted by closeInstance().
Settings* g_instance = nullptr;
// Runs after the rows are written and before COMMIT; shared by all Settings objects.
std::function<void()> g_beforeCommit;

// --- a file layer over the system's that counts disk syncs -----------------------------------

std::atomic<long long> g_syncs{0};
// Set by countingVfsName(), which has to run before cOpen() can be called.
sqlite3_vfs* g_systemVfs = nullptr;
sqlite3_vfs g_countingVfs;

// Header of the memory block that SQLite allocates for an open file; the system's own file
// structure follows directly behind it. `base` must stay the first member, because SQLite's
// pointer to it is cast back to CountedFile.
struct CountedFile {
    sqlite3_file base;
    // `this + 1` is the first byte after the header, where the system's structure begins.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<CountedFile*>(f)->real(); }
const sqlite3_io_methods* io(sqlite3_file* f) { return inner(f)->pMethods; }

// The system's error of the last failed file operation: SQLite keeps only its own code for a
// short write, and whether the disk is full or the file read-only is the player's business.
thread_local int g_ioErrno = 0;
int noted(int rc) {
    if (rc != SQLITE_OK && errno != 0) g_ioErrno = errno;
    return rc;
}

int cClose(sqlite3_file* f) { return io(f)->xClose(inner(f)); }
int cRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return io(f)->xRead(inner(f), b, n, o); }
int cWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return noted(io(f)->xWrite(inner(f), b, n, o));
}
int cTruncate(sqlite3_file* f, sqlite3_int64 size) { return noted(io(f)->xTruncate(inner(f), size)); }
int cSync(sqlite3_file* f, int flags) {
    ++g_syncs;
    return noted(io(f)->xSync(inner(f), flags));
}
int cFileSize(sqlite3_file* f, sqlite3_int64* size) { return io(f)->xFileSize(inner(f), size); }
int cLock(sqlite3_file* f, int level) { return io(f)->xLock(inner(f), level); }
int cUnlock(sqlite3_file* f, int level) { return io(f)->xUnlock(inner(f), level); }
int cCheckReserved(sqlite3_file* f, int* out) { return io(f)->xCheckReservedLock(inner(f), out); }
int cFileControl(sqlite3_file* f, int op, void* arg) { return io(f)->xFileControl(inner(f), op, arg); }
int cSectorSize(sqlite3_file* f) { return io(f)->xSectorSize(inner(f)); }
int cDevice(sqlite3_file* f) { return io(f)->xDeviceCharacteristics(inner(f)); }
int cShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return noted(io(f)->xShmMap(inner(f), page, size, extend, out));
}
int cShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return io(f)->xShmLock(inner(f), offset, n, flags);
}
void cShmBarrier(sqlite3_file* f) { io(f)->xShmBarrier(inner(f)); }
int cShmUnmap(sqlite3_file* f, int deleteFlag) { return io(f)->xShmUnmap(inner(f), deleteFlag); }
int cFetch(sqlite3_file* f, sqlite3_int64 off, int amount, void** out) {
    return io(f)->xFetch(inner(f), off, amount, out);
}
int cUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return io(f)->xUnfetch(inner(f), off, p); }

// The leading 3 is the interface version, and the functions must follow the field order of
// sqlite3_io_methods.
const sqlite3_io_methods kCountedMethods = {
    3,        cClose,  cRead,     cWrite,       cTruncate, cSync,       cFileSize, cLock,    cUnlock,
    cCheckReserved,    cFileControl, cSectorSize, cDevice, cShmMap,   cShmLock, cShmBarrier,
    cShmUnmap, cFetch, cUnfetch,
};

int cOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    sqlite3_file* real = reinterpret_cast<CountedFile*>(f)->real();
    int rc = noted(g_systemVfs->xOpen(g_systemVfs, name, real, flags, outFlags));
    f->pMethods = real->pMethods && real->pMethods->iVersion >= 3 ? &kCountedMethods : nullptr;
    if (real->pMethods && !f->pMethods) {
        real->pMethods->xClose(real);
        return SQLITE_CANTOPEN;
    }
    return rc;
}

// The name of the counting layer, registered on first use.
const char* countingVfsName() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_systemVfs = sqlite3_vfs_find(nullptr);
        // Start from a copy of the system layer, so deleting files, checking paths and the like
        // still go to its functions.
        g_countingVfs = *g_systemVfs;
        g_countingVfs.pNext = nullptr;
        g_countingVfs.zName = "qv-counted";
        // SQLite allocates this many bytes per file, so it must hold the header and the system's
        // structure together.
        g_countingVfs.szOsFile = static_cast<int>(sizeof(CountedFile)) + g_systemVfs->szOsFile;
        g_countingVfs.xOpen = cOpen;
        // The 0 keeps this layer from becoming the default; only connections that name it are
        // counted.
        sqlite3_vfs_register(&g_countingVfs, 0);
    });
    return g_countingVfs.zName;
}

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Why a path cannot hold the store, or "" when it is a regular file (or a link to one) or
// nothing yet. SQLite would wait for ever on a FIFO and write through a link to a device.
std::string notAStoreFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::string();
    const bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(path.c_str(), &st) != 0) return "it is a link to nothing";
    if (S_ISREG(st.st_mode)) return std::string();
    const char* what = S_ISDIR(st.st_mode)    ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a pipe"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                   : "not a file";
    return std::string(link ? "it is a link to " : "it is ") + what;
}

// A write-ahead log that is missing or empty holds nothing the file lacks.
bool walIsEmpty(const std::string& path) {
    struct stat st {};
    return ::stat((path + "-wal").c_str(), &st) != 0 || st.st_size == 0;
}

// "file:" URI of a path, for open parameters.
std::string uriOf(const std::string& path) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        // In a URI '?' and '#' end the path and '%' starts an escape, so "a?b" becomes
        // "file:a%3Fb". The unsigned type makes bytes from 0x80 up compare as large values and
        // print as two digits.
        if (c == '?' || c == '#' || c == '%' || c < 0x20 || c >= 0x7f) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            uri += buf;
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri;
}

// Failures that make a file useless for good; anything else may pass (a lock, a permission).
bool isDamage(int rc) { return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB; }
// Expects a primary result code, so callers cut extended codes with & 0xff: 517, a kind of busy,
// becomes 5.
bool isLock(int rc) { return rc == SQLITE_BUSY || rc == SQLITE_LOCKED; }

// What a failed write means for the player, from SQLite's result and the system's error.
Settings::Cause causeOf(int rc, int sysErrno) {
    if (g_ioErrno != 0) sysErrno = g_ioErrno;
    if (isLock(rc)) return Settings::Cause::Locked;
    if (rc == SQLITE_FULL || sysErrno == ENOSPC || sysErrno == EFBIG || sysErrno == EDQUOT)
        return Settings::Cause::NoRoom;
    if (rc == SQLITE_READONLY || rc == SQLITE_PERM || rc == SQLITE_AUTH || sysErrno == EROFS ||
        sysErrno == EACCES || sysErrno == EPERM)
        return Settings::Cause::ReadOnly;
    return Settings::Cause::Other;
}

}  // namespace

struct Settings::Impl {
    std::string path;
    sqlite3* db = nullptr;
    std::unordered_map<std::string, Entry> entries;
    // Keys whose stored row differs from the map (set or removed since the last flush).
    std::unordered_set<std::string> dirty;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* erase = nullptr;
    Access access = Access::None;
    std::string problem;
    std::string setAsideAs;  // where a damaged file was moved at open
    int failure = 0;
    Settings::Cause cause = Settings::Cause::None;
    int openFailure = 0;  // why a store that could only be read took no writes
    Settings::Cause openCause = Settings::Cause::ReadOnly;
    bool waitForLocks = false;
    int lastErrno = 0;  // the system's error of the last failed writable open
    bool opening = true;
    std::set<int> failuresLogged;  // kinds of failed flushes logged since the last success
    bool unsynced = false;         // commits since the last disk sync
    // Number of beginBatch() calls still open; above 0, flush() and sync() only note the wish.
    int batchDepth = 0;
    bool flushWanted = false, syncWanted = false;
    std::chrono::steady_clock::time_point lastReopen{};

    // Only closes the connection; ~Settings() has to commit before this runs.
    ~Impl() { closeDb(); }

    // The pointers go back to null, so this can be called again or followed by a new open.
    // Finalizing a null statement does nothing.
    void closeDb() {
        sqlite3_finalize(update);
        sqlite3_finalize(insert);
        sqlite3_finalize(erase);
        update = insert = erase = nullptr;
        if (db) sqlite3_close(db);
        db = nullptr;
    }

    // Runs one or more statements separated by semicolons and stops at the first that fails. `why`
    // is written only on failure.
    bool exec(const char* sql, int* rcOut = nullptr, std::string* why = nullptr) {
        char* err = nullptr;
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
        if (rcOut) *rcOut = rc & 0xff;
        if (rc != SQLITE_OK && why) *why = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        return rc == SQLITE_OK;
    }

    // Reads every entry of the open file into `into`; false with the result code on failure.
    bool load(std::unordered_map<std::string, Entry>& into, int& rc, std::string& why) {
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM entries", -1, &st, nullptr);
        // A prepared query enters the loop as if a row had just been read; a failed prepare skips
        // the loop and reaches the error part below.
        if (rc == SQLITE_OK) rc = SQLITE_ROW;
        while (rc == SQLITE_ROW && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            const unsigned char* k = sqlite3_column_text(st, 0);
            const unsigned char* v = sqlite3_column_text(st, 2);
            // A NULL key cannot name an entry; `continue` still steps on, because the loop
            // condition does the stepping.
            if (!k) continue;
            Entry e;
            e.type = sqlite3_column_int(st, 1);
            // The byte count keeps text with embedded zero bytes whole; a NULL value leaves the
            // text empty.
            if (v) e.text.assign(reinterpret_cast<const char*>(v),
                                 static_cast<size_t>(sqlite3_column_bytes(st, 2)));
            into[reinterpret_cast<const char*>(k)] = std::move(e);
        }
        sqlite3_finalize(st);
        if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
            return true;
        }
        why = sqlite3_errmsg(db);
        rc = sqlite3_errcode(db) & 0xff;
        // Drop the rows read so far, so that a half-read store is never taken for a full one.
        into.clear();
        return false;
    }

    // True when the open file is empty or holds our table; reads only.
    bool isOurs(int& rc, std::string& why) {
        // Preparing the query is enough to prove that the table and its three columns exist; it is
        // never stepped.
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM entries LIMIT 0", -1, &st, nullptr);
        sqlite3_finalize(st);
        if (rc == SQLITE_OK) return true;
        why = sqlite3_errmsg(db);
        rc &= 0xff;
        // Other codes, such as a lock or damage, concern the file itself and go to the caller
        // unchanged.
        if (rc != SQLITE_ERROR) return false;
        // No such table: fine in an empty file, foreign in one that holds other tables.
        rc = sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sqlite_master", -1, &st, nullptr);
        // -1 means the count could not be read, which is kept apart from 0, an empty file.
        int tables = -1;
        if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) tables = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        if (tables == 0) {
            rc = SQLITE_OK;
            return true;
        }
        if (tables > 0) {
            // This code is neither damage nor a lock, so open() does not move the foreign file
            // aside or wait for it.
            rc = SQLITE_ERROR;
            why = "not this game's store (" + why + ")";
        } else {
            why = sqlite3_errmsg(db);
            rc = sqlite3_errcode(db) & 0xff;
        }
        return false;
    }

    // Opens the file for writing (loading its entries when `loadEntries`); false with the
    // SQLite result code when it is unusable so.
    bool openWritable(const std::string& file, bool loadEntries, int& rc, std::string& why) {
        lastErrno = 0;
        g_ioErrno = 0;
        rc = sqlite3_open_v2(file.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             file == ":memory:" ? nullptr : countingVfsName());
        if (rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 1) {
            rc = SQLITE_READONLY;
            why = "the file is read-only";
        } else if (rc != SQLITE_OK) {
            why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            rc &= 0xff;
        }
        if (rc == SQLITE_OK) {
            // A retry during play must not wait for a lock either.
            sqlite3_busy_timeout(db, opening || waitForLocks ? kStartBusyMs : 0);
            // A file of another program is left exactly as it is.
            if (!isOurs(rc, why)) rc = rc == SQLITE_OK ? SQLITE_ERROR : rc;
        }
        if (rc == SQLITE_OK) {
            // WAL with normal sync: a commit costs no disk sync and survives a killed process;
            // sync() makes it survive a power cut.
            exec("PRAGMA journal_mode=WAL;"
                 "PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE IF NOT EXISTS entries("
                 " key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value TEXT NOT NULL);",
                 &rc, &why);
        }
        if (rc == SQLITE_OK && loadEntries) load(entries, rc, why);
        if (rc == SQLITE_OK &&
            (sqlite3_prepare_v2(db, "UPDATE entries SET type = ?2, value = ?3 WHERE key = ?1", -1,
                                &update, nullptr) != SQLITE_OK ||
             sqlite3_prepare_v2(db, "INSERT INTO entries(key, type, value) VALUES(?1, ?2, ?3)", -1,
                                &insert, nullptr) != SQLITE_OK ||
             sqlite3_prepare_v2(db, "DELETE FROM entries WHERE key = ?1", -1, &erase, nullptr) !=
                 SQLITE_OK)) {
            why = sqlite3_errmsg(db);
            rc = sqlite3_errcode(db) & 0xff;
        }
        if (rc != SQLITE_OK) {
            lastErrno = db && sqlite3_system_errno(db) ? sqlite3_system_errno(db) : g_ioErrno;
            if (loadEntries) entries.clear();
            closeDb();
            return false;
        }
        applyLockWait();
        return true;
    }

    // A save during play never waits for another process's lock (the frame would stall);
    // what it could not write goes with a later save. The last save before the end may wait.
    void applyLockWait() {
        if (db) sqlite3_busy_timeout(db, waitForLocks ? kStartBusyMs : 0);
    }

    // Reads the entries of a file that takes no writes; the file is left untouched.
    bool loadReadOnly(std::string& why) {
        const std::string uris[] = {uriOf(path) + "?mode=ro", uriOf(path) + "?immutable=1"};
        for (const std::string& uri : uris) {
            // Immutable reading ignores a write-ahead log, so only without one (a full disk
            // leaves an empty one behind a failed writable open).
            if (uri.find("immutable") != std::string::npos && !walIsEmpty(path)) break;
            int rc = sqlite3_open_v2(uri.c_str(), &db,
                                     SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                     countingVfsName());
            if (rc == SQLITE_OK) {
                sqlite3_busy_timeout(db, kStartBusyMs);
                if (load(entries, rc, why)) {
                    closeDb();
                    return true;
                }
            } else {
                why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            }
            closeDb();
        }
        return false;
    }

    void setAside(const std::string& why) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".damaged-%lld-%d",
                      static_cast<long long>(std::time(nullptr)), static_cast<int>(::getpid()));
        const std::string aside = path + suffix;
        if (std::rename(path.c_str(), aside.c_str()) != 0) {
            log("Settings: store %s is damaged (%s) and cannot be moved aside: %s", path.c_str(),
                why.c_str(), std::strerror(errno));
            return;
        }
        for (const char* side : {"-wal", "-shm"}) {
            std::string from = path + side;
            if (fileExists(from)) std::rename(from.c_str(), (aside + side).c_str());
        }
        setAsideAs = aside;
        log("Settings: store %s is damaged (%s); moved it to %s and started a fresh one",
            path.c_str(), why.c_str(), aside.c_str());
    }

    void open() {
        int rc = SQLITE_OK;
        std::string why = notAStoreFile(path);
        if (!why.empty()) {
            problem = "cannot use " + path + ": " + why;
            log("Settings: %s; keeping settings in memory only", problem.c_str());
            access = Access::None;
            if (!openWritable(":memory:", false, rc, why)) log("Settings: no store at all: %s", why.c_str());
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLockWaitSeconds);
        bool waitLogged = false;
        for (;;) {
            if (openWritable(path, true, rc, why)) {
                access = Access::ReadWrite;
                return;
            }
            if (!isLock(rc) || std::chrono::steady_clock::now() >= deadline) break;
            // Held by another process: the save in it is intact, so wait for it.
            if (!waitLogged) log("Settings: store %s is locked by another process; waiting", path.c_str());
            waitLogged = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (isDamage(rc)) {
            // Only a file that SQLite itself calls damaged is set aside.
            setAside(why);
            if (openWritable(path, true, rc, why)) {
                access = Access::ReadWrite;
                return;
            }
        } else if (fileExists(path) && !isLock(rc)) {
            const std::string writeWhy = why;
            const int writeRc = rc;
            const Settings::Cause writeCause = causeOf(rc, lastErrno);
            if (loadReadOnly(why)) {
                access = Access::ReadOnly;
                openFailure = writeRc;
                openCause = writeCause == Settings::Cause::Other ? Settings::Cause::ReadOnly : writeCause;
                problem = "cannot write " + path + ": " + writeWhy;
                lastReopen = std::chrono::steady_clock::now();
                log("Settings: store %s can be read but not written (%s); saves will fail",
                    path.c_str(), writeWhy.c_str());
                return;
            }
        }
        problem = "cannot use " + path + ": " + why;
        log("Settings: %s; keeping settings in memory only", problem.c_str());
        access = Access::None;
        if (!openWritable(":memory:", false, rc, why)) log("Settings: no store at all: %s", why.c_str());
    }

    // The pointer stays valid while other keys are added, but not once this entry is removed.
    const Entry* find(const std::string& key) const {
        auto it = entries.find(key);
        return it == entries.end() ? nullptr : &it->second;
    }

    void set(const std::string& key, int type, std::string text) {
        auto it = entries.find(key);
        // An unchanged value leaves the key as it was, so setting the same value repeatedly causes
        // no disk work. Storing the string "1" over the int 1 does count as a change.
        if (it != entries.end() && it->second.type == type && it->second.text == text) return;
        Entry& e = entries[key];
        e.type = type;
        e.text = std::move(text);
        dirty.insert(key);
    }

    void noteFailure(int rc, const std::string& why, Settings::Cause kind) {
        failure = rc ? rc : SQLITE_ERROR;
        cause = kind;
        problem = why;
        if (failuresLogged.insert(failure).second)
            log("Settings: saving to %s failed (%s); the values are kept and tried again", path.c_str(),
                why.c_str());
    }

    void noteFailure(int rc, const std::string& why) {
        noteFailure(rc, why, causeOf(rc & 0xff, db ? sqlite3_system_errno(db) : 0));
    }

    void noteSuccess() {
        if (failure != 0) log("Settings: saving to %s works again", path.c_str());
        failure = 0;
        cause = Settings::Cause::None;
        failuresLogged.clear();
        if (access == Access::ReadWrite) problem.clear();
    }

    // A store that could only be read is tried for writing again now and then (space or
    // permission may come back); its loaded entries stay as they are.
    void retryWritable() {
        if (access != Access::ReadOnly) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReopen < std::chrono::seconds(kReopenSeconds)) return;
        // Set before the attempt, so a failing one also waits out the pause.
        lastReopen = now;
        int rc = SQLITE_OK;
        std::string why;
        // The map is not reloaded, so values set in the meantime win over the file. Keys removed
        // in the meantime are still in `dirty`, so their rows are deleted too.
        if (!openWritable(path, false, rc, why)) return;
        access = Access::ReadWrite;
        problem.clear();
        // Every value goes back, so the file ends up as this session sees it.
        for (const auto& kv : entries) dirty.insert(kv.first);
        log("Settings: store %s can be written again", path.c_str());
    }

    // Brings one row in line with the map: a key missing from the map is deleted, a present one is
    // updated, or inserted if it had no row. Must run inside the transaction opened by commit().
    bool writeRow(const std::string& key, std::string& why) {
        auto it = entries.find(key);
        sqlite3_stmt* st = it == entries.end() ? erase : update;
        // Values cannot be bound to a statement that is still in the middle of a run.
        sqlite3_reset(st);
        // SQLITE_STATIC makes SQLite use the string without copying it. That holds because neither
        // the map nor `dirty` changes before the bindings are cleared below.
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (it != entries.end()) {
            sqlite3_bind_int(st, 2, it->second.type);
            sqlite3_bind_text(st, 3, it->second.text.data(), static_cast<int>(it->second.text.size()),
                              SQLITE_STATIC);
        }
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        // An update that touched no row means the key is new. The test for `update` matters,
        // because a delete that finds nothing also reports 0 changes and is already done.
        if (rc == SQLITE_DONE && st == update && sqlite3_changes(db) == 0) {
            st = insert;
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(st, 2, it->second.type);
            sqlite3_bind_text(st, 3, it->second.text.data(), static_cast<int>(it->second.text.size()),
                              SQLITE_STATIC);
            rc = sqlite3_step(st);
            sqlite3_reset(st);
        }
        // Drops the borrowed string pointers, which may not outlive this call.
        sqlite3_clear_bindings(st);
        if (rc == SQLITE_DONE) return true;
        why = "writing \"" + key + "\": " + sqlite3_errmsg(db);
        return false;
    }

    bool commit() {
        retryWritable();
        if (dirty.empty()) return access == Access::ReadWrite && failure == 0;
        if (access != Access::ReadWrite || !db) {
            if (access == Access::ReadOnly)
                noteFailure(openFailure ? openFailure : SQLITE_READONLY, problem, openCause);
            else
                noteFailure(SQLITE_CANTOPEN, problem, Settings::Cause::Other);
            return false;
        }
        int rc = SQLITE_OK;
        std::string why;
        g_ioErrno = 0;
        if (!exec("BEGIN IMMEDIATE", &rc, &why)) {
            noteFailure(rc, why);
            return false;
        }
        for (const std::string& key : dirty) {
            if (!writeRow(key, why)) {
                rc = sqlite3_errcode(db) & 0xff;
                const Settings::Cause kind = causeOf(rc, sqlite3_system_errno(db));
                exec("ROLLBACK");
                noteFailure(rc, why, kind);
                return false;
            }
        }
        if (g_beforeCommit) g_beforeCommit();
        if (!exec("COMMIT", &rc, &why)) {
            const Settings::Cause kind = causeOf(rc, sqlite3_system_errno(db));
            exec("ROLLBACK");
            noteFailure(rc, why, kind);
            return false;
        }
        dirty.clear();
        unsynced = true;
        noteSuccess();
        return true;
    }

    bool syncNow() {
        bool ok = commit();
        // With no commit since the last sync the checkpoint is skipped, so repeated calls cost no
        // disk work.
        if (!ok || !unsynced || !db) return ok;
        // A checkpoint syncs the log, copies it into the file and syncs that: two disk syncs
        // for everything committed since the last time, and the log starts over.
        int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
            noteFailure(rc & 0xff, std::string("syncing: ") + sqlite3_errmsg(db));
            return false;
        }
        unsynced = false;
        return true;
    }
};

Settings& Settings::instance() {
    if (!g_instance) {
        // The file name is appended directly, so the writable path must end in a separator.
        std::string path = FileUtils::instance().getWritablePath() + "settings.sqlite";
        g_instance = new Settings(path);
    }
    return *g_instance;
}

// The destructor saves what is pending; a later instance() call opens the file anew. References
// from earlier calls are invalid after this.
void Settings::closeInstance() {
    Settings* s = g_instance;
    g_instance = nullptr;
    delete s;
}

Settings::Settings(const std::string& path) : impl_(new Impl) {
    impl_->path = path;
    impl_->open();
    impl_->opening = false;
}

Settings::~Settings() {
    impl_->batchDepth = 0;
    // Changes from a batch still open are saved too. This commits without forcing a disk sync.
    if (!impl_->dirty.empty() && !impl_->commit())
        log("Settings: %zu unsaved entries lost on close", impl_->dirty.size());
}

// Returns the stored text whatever its type, so a bool reads as "true" or "false".
std::string Settings::getString(const std::string& key, const std::string& def) {
    const Entry* e = impl_->find(key);
    return e ? e->text : def;
}

int Settings::getInt(const std::string& key, int def) {
    const Entry* e = impl_->find(key);
    // strtoll() would turn empty text into 0 with no sign of an error, so it is caught here.
    if (!e || e->text.empty()) return def;
    // strtoll() sets errno on overflow but does not clear it on success, so an old value would
    // look like an error.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(e->text.c_str(), &end, 10);
    // The whole text must be a number that fits: "12" gives 12, while "12abc", "1.5" and
    // "3000000000" give def.
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return def;
    return static_cast<int>(v);
}

// Parses like getInt() without the 32-bit limit, so "3000000000" is returned as a number here.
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
    // Text left over after the number means it is not one: "1.5" is read, "1.5x" gives def.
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
    // Accepting "1" and "0" lets a value stored by setInt() be read as a bool; other numbers and
    // other spellings, such as "2" or "TRUE", give def.
    if (e->text == "true" || e->text == "1") return true;
    if (e->text == "false" || e->text == "0") return false;
    return def;
}

bool Settings::hasKey(const std::string& key) { return impl_->find(key) != nullptr; }

// Like the other setters, this changes only the map; the file follows at the next commit.
void Settings::setString(const std::string& key, const std::string& value) {
    impl_->set(key, kString, value);
}
void Settings::setInt(const std::string& key, int value) {
    impl_->set(key, kInt, std::to_string(value));
}
void Settings::setInt64(const std::string& key, int64_t value) {
    // Uses the same tag as setInt(), so storing 5 through either one leaves an existing 5
    // unchanged.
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
    // A dirty key that is missing from the map tells writeRow() to delete the row. Removing an
    // unknown key marks nothing.
    if (impl_->entries.erase(key) > 0) impl_->dirty.insert(key);
}

// Inside a batch nothing is written yet, so the result tells how saving has gone so far, not
// whether these changes were saved.
bool Settings::flush() {
    if (impl_->batchDepth > 0) {
        impl_->flushWanted = true;
        return impl_->access == Access::ReadWrite && impl_->failure == 0;
    }
    return impl_->commit();
}

bool Settings::sync() {
    if (impl_->batchDepth > 0) {
        // Remembered until the outermost endBatch(), which then syncs instead of only committing.
        impl_->syncWanted = true;
        return impl_->access == Access::ReadWrite && impl_->failure == 0;
    }
    return impl_->syncNow();
}

void Settings::beginBatch() { ++impl_->batchDepth; }

bool Settings::endBatch() {
    if (impl_->batchDepth == 0) return true;
    // An inner batch commits nothing: it tells how saving has gone so far.
    if (--impl_->batchDepth > 0) return impl_->access == Access::ReadWrite && impl_->failure == 0;
    const bool wantSync = impl_->syncWanted;
    impl_->flushWanted = impl_->syncWanted = false;
    return wantSync ? impl_->syncNow() : impl_->commit();
}

void Settings::setWaitForLocks(bool wait) {
    impl_->waitForLocks = wait;
    impl_->applyLockWait();
}

const std::string& Settings::setAsidePath() const { return impl_->setAsideAs; }

Settings::Access Settings::access() const { return impl_->access; }
const std::string& Settings::problem() const { return impl_->problem; }
int Settings::lastFailure() const { return impl_->failure; }
Settings::Cause Settings::failureCause() const { return impl_->cause; }

// A total for the whole process over files opened through the counting layer, so compare two
// readings to measure one operation.
long long Settings::syncCount() { return g_syncs.load(); }

// An empty function switches the hook off.
void Settings::setBeforeCommitHook(std::function<void()> hook) { g_beforeCommit = std::move(hook); }

const std::string& Settings::getFilePath() const { return impl_->path; }

}  // namespace engine
