// Checks a data folder of the desktop program between kills: the store opens, every
// enciphered value deciphers, and gold, total gold and the boss level never go back. It
// opens the file as the game does (SQLite recovers what a killed process left) but writes no
// entry. "seed" writes a saved game to start from.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "GameEngine/DataEncryptor.h"
#include "GameEngine/DataManager.h"
#include "core/GameConfig.h"
#include "engine/FileUtils.h"
#include "engine/Settings.h"

namespace {

constexpr int kStringType = 0;
// String entries the game writes in plain text, straight to the settings store.
const std::set<std::string> kPlainStrings = {"HOUSE_ADS_IMAGE_LINK", "HOUSE_ADS_LINK"};

int usage() {
    std::fprintf(stderr,
                 "usage: quorvex4-store-check seed DIR\n"
                 "       quorvex4-store-check check DIR STATE_FILE\n");
    return 2;
}

void seed(const std::string& dir) {
    engine::FileUtils::instance().setWritablePath(dir);
    DataManager* store = DataManager::getInstance();
    // Past the tutorial and the opening story, heroes on three floors, morale at its top.
    store->saveData("MY_FIRST_START_GAME_FLAG", false, true);
    store->saveData("DATA_SAVE_TUTORIAL_STATUS", 25, true);
    store->saveData("OPENING_PLAYED", true, true);
    store->saveData("KEY_SAVE_DATE", std::string("8099,365"), true);
    store->saveData("DATA_SAVE_USER_ENABLED_LATER", 4, true);
    store->saveData("DATA_SAVE_USER_LATER_LEVEL_[1]", 60, true);
    store->saveData("DATA_SAVE_USER_LATER_LEVEL_[2]", 30, true);
    store->saveData("DATA_SAVE_USER_LATER_LEVEL_[3]", 10, true);
    store->saveData("MY_MORALE_SPEED", 150, true);
    store->saveData("DATA_SAVE_SCORE", std::string("1000"), true);
    store->saveData("DATA_SAVE_TOTAL_SCORE", std::string("1000"), true);
    engine::Settings::instance().flush();
    engine::Settings::closeInstance();
}

bool wholeNumber(const std::string& text, long long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    *out = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0';
}

int check(const std::string& dir, const std::string& stateFile) {
    namespace fs = std::filesystem;
    int faults = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().find(".damaged-") != std::string::npos) {
            std::printf("FAULT: the store was set aside: %s\n", e.path().c_str());
            ++faults;
        }
    }
    const std::string file = (fs::path(dir) / "settings.sqlite").string();
    if (!fs::exists(file)) {
        std::printf("FAULT: no store at %s\n", file.c_str());
        return 1;
    }

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::printf("FAULT: the store does not open: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!verdict || std::strcmp(verdict, "ok") != 0) {
            std::printf("FAULT: integrity check: %s\n", verdict ? verdict : "(none)");
            ++faults;
        }
    } else {
        std::printf("FAULT: integrity check did not run: %s\n", sqlite3_errmsg(db));
        ++faults;
    }
    sqlite3_finalize(st);

    const std::string key = GameConfig::instance().get(config::kSettingsKey);
    std::map<std::string, std::string> values;
    int rows = 0;
    if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM entries", -1, &st, nullptr) != SQLITE_OK) {
        std::printf("FAULT: the entries do not read: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const char* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        const std::string name = k ? k : "", stored = v ? v : "";
        if (sqlite3_column_int(st, 1) != kStringType || kPlainStrings.count(name)) continue;
        const std::string text = DataEncryptor::getInstance()->decrypt(stored, key);
        // The empty text enciphers to a single zero word.
        if (text.empty() && stored != "AAAAAA==") {
            std::printf("FAULT: %s does not decipher: '%s'\n", name.c_str(), stored.c_str());
            ++faults;
        }
        values[name] = text;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);

    // Values that must never go back, with what the last check saw.
    // Values that must never go back (with the default of a key not written yet), against
    // what the last check saw.
    const std::pair<const char*, long long> kGrowing[] = {
        {"DATA_SAVE_SCORE", 0}, {"DATA_SAVE_TOTAL_SCORE", 0}, {"DATA_SAVE_USER_AddBossLv", 1}};
    std::map<std::string, long long> last;
    {
        std::ifstream in(stateFile);
        std::string name;
        long long v;
        while (in >> name >> v) last[name] = v;
    }
    std::ofstream out(stateFile + ".new");
    for (const auto& [name, def] : kGrowing) {
        long long now = def;
        const auto found = values.find(name);
        if (found != values.end() && !wholeNumber(found->second, &now)) {
            std::printf("FAULT: %s is not a number: '%s'\n", name, found->second.c_str());
            ++faults;
        }
        if (last.count(name) && now < last[name]) {
            std::printf("FAULT: %s went back from %lld to %lld\n", name, last[name], now);
            ++faults;
        }
        out << name << ' ' << now << '\n';
    }
    out.close();
    std::error_code ec;
    fs::rename(stateFile + ".new", stateFile, ec);
    std::printf("store: %d entries, gold %s, total gold %s, %d faults\n", rows,
                values["DATA_SAVE_SCORE"].c_str(), values["DATA_SAVE_TOTAL_SCORE"].c_str(), faults);
    return faults ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
    const std::string mode = argv[1];
    if (mode == "seed" && argc == 3) {
        seed(argv[2]);
        return 0;
    }
    if (mode == "check" && argc == 4) return check(argv[2], argv[3]);
    return usage();
}
