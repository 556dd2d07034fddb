/*
 * Keeps one owned record per boss type in memory and turns the whole list into one text entry in
 * DataManager and back. init builds kCount empty records with ids 1 to 15 in order, so id n sits
 * at index n - 1, and then lets loadData mark the saved kills through AddRec. AddRec changes
 * memory alone; a caller must call saveData afterwards to keep the kill.
 */
#include "core/BattleRecManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "GameEngine/DataManager.h"
#include "core/Game.h"

BattleRecManager* BattleRecManager::_instance = nullptr;

namespace {
const char* const kKeyBattleRec = "KEY_BATTLE_REC";
}

BattleRecManager* BattleRecManager::getInstance() {
    if (!_instance) {
        BattleRecManager* created = new (std::nothrow) BattleRecManager();
        // init publishes the object in _instance itself; if the allocation fails, null is returned
        // and the next call tries again.
        if (created) created->init();
    }
    return _instance;
}

void BattleRecManager::destroyInstance() {
    delete _instance;
    _instance = nullptr;
}

BattleRecManager::~BattleRecManager() {
    for (BattleRec* rec : records) delete rec;
    records.clear();
    if (_instance == this) _instance = nullptr;
}

void BattleRecManager::init() {
    _instance = this;
    for (BattleRec* rec : records) delete rec;
    records.clear();
    for (int id = 1; id <= kCount; ++id) {
        BattleRec* rec = new BattleRec();
        rec->id = id;
        records.push_back(rec);
    }
    loadData();
}

std::string BattleRecManager::toSavedText() const {
    std::string text;
    char item[64];
    for (size_t k = 0; k < records.size(); ++k) {
        const BattleRec* rec = records[k];
        // A kill of boss 11 at second 1700000000 becomes "11:1700000000:1"; an undefeated boss 3
        // becomes "3:0:0".
        std::snprintf(item, sizeof item, "%i:%li:%i", rec->id, static_cast<long>(rec->time),
                      rec->cleared ? 1 : 0);
        if (k) text += ",";
        text += item;
    }
    return text;
}

void BattleRecManager::saveData() {
    DataManager::getInstance()->saveData(kKeyBattleRec, toSavedText(), true);
}

void BattleRecManager::loadData() {
    std::string text = DataManager::getInstance()->loadData(kKeyBattleRec, "", true);
    if (text.empty()) return;
    for (const std::string& item : Game::split(text, ",")) {
        std::vector<std::string> parts = Game::split(item, ":");
        // Out-of-range numbers keep their sign and size instead of wrapping into a valid id.
        const int64_t id = parts.size() > 0 ? Game::toInt64(parts[0]) : 0;
        const int64_t time = parts.size() > 1 ? Game::toInt64(parts[1]) : 0;
        const int64_t cleared = parts.size() > 2 ? Game::toInt64(parts[2]) : 0;
        // Entries whose cleared part is 0 are skipped, so loading can mark a record but does not
        // reset one.
        if (cleared != 0 && id >= 1 && id <= kCount) AddRec(static_cast<int>(id), time);
    }
}

void BattleRecManager::AddRec(int id, int64_t time) {
    // Only the fifteen boss types have a record.
    if (id < 1 || id > kCount || static_cast<int>(records.size()) < id) return;
    BattleRec* rec = records[id - 1];
    rec->id = id;
    // Out-of-range times (damaged data) are held to the field's range instead of wrapping.
    if (time < 0) time = 0;
    if (time > INT32_MAX) time = INT32_MAX;
    rec->time = static_cast<int32_t>(time);
    rec->cleared = true;
}

BattleRec* BattleRecManager::getRecByID(int index) {
    // Takes a position, not a boss id: boss 11 is at index 10.
    if (index < 0 || index >= static_cast<int>(records.size())) return nullptr;
    return records[index];
}

bool BattleRecManager::isClearRareBoss() const {
    // Boss ids 11 to 14 sit at indexes 10 to 13; one uncleared or absent record is enough for
    // false.
    for (int id = 11; id <= 14; ++id) {
        if (static_cast<int>(records.size()) < id || !records[id - 1]->cleared) return false;
    }
    return true;
}

int BattleRecManager::getNumRec() const {
    int n = 0;
    for (const BattleRec* rec : records) n += rec->cleared ? 1 : 0;
    return n;
}
