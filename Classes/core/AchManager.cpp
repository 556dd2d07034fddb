#include "core/AchManager.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "GameEngine/DataManager.h"
#include "core/Game.h"
#include "engine/Log.h"
#include "engine/Settings.h"

AchManager* AchManager::_instance = nullptr;

namespace {

const char* const kKeyUnlocked = "KEY_ACH_MANAGER";
const char* const kKeyReward = "KEY_ACH_MANAGER_REWARD";
const char* const kKeyNew = "KEY_ACH_MANAGER_NEW";

bool inRange(int index) { return index >= 0 && index < AchManager::kCount; }

// Reads one saved list into the flags; an absent list leaves them as they are. Each list
// is read on its own, so one damaged list spoils no other. `unreadable` is the value of a
// flag whose piece cannot be read (null: the flag keeps its value).
void readFlags(const char* key, bool (&flags)[AchManager::kCount],
               const bool (*unreadable)[AchManager::kCount]) {
    std::string text = DataManager::getInstance()->loadData(key, "", true);
    if (text.empty()) {
        // Stored but undecipherable: every piece is unreadable.
        if (unreadable && engine::Settings::instance().hasKey(key)) {
            for (int i = 0; i < AchManager::kCount; ++i) flags[i] = (*unreadable)[i];
        }
        return;
    }
    std::vector<std::string> pieces = Game::split(text, ",");
    for (int i = 0; i < AchManager::kCount && i < static_cast<int>(pieces.size()); ++i) {
        const char* piece = pieces[i].c_str();
        char* end = nullptr;
        long value = std::strtol(piece, &end, 10);
        if (end == piece) {
            if (unreadable) flags[i] = (*unreadable)[i];
            else flags[i] = false;
        } else {
            flags[i] = value != 0;
        }
    }
}

}  // namespace

AchManager* AchManager::getInstance() {
    if (!_instance) {
        AchManager* created = new (std::nothrow) AchManager();
        if (created) created->init();
    }
    return _instance;
}

void AchManager::destroyInstance() {
    delete _instance;
    _instance = nullptr;
}

AchManager::~AchManager() {
    if (_instance == this) _instance = nullptr;
}

void AchManager::init() {
    _instance = this;
    for (int i = 0; i < kCount; ++i) {
        unlocked[i] = false;
        rewardGot[i] = false;
        isNew[i] = true;
    }
    loadData();
}

void AchManager::loadData() {
    readFlags(kKeyUnlocked, unlocked, nullptr);
    // A reward that cannot be read counts as taken once its achievement is unlocked, so a
    // damaged list never pays a reward twice.
    readFlags(kKeyReward, rewardGot, &unlocked);
    readFlags(kKeyNew, isNew, nullptr);
}

std::string AchManager::joinFlags(const bool (&flags)[kCount]) {
    std::string text;
    for (int i = 0; i < kCount; ++i) {
        if (i) text += ",";
        text += flags[i] ? "1" : "0";
    }
    return text;
}

void AchManager::saveData() {
    DataManager* dm = DataManager::getInstance();
    dm->saveData(kKeyUnlocked, joinFlags(unlocked), true);
    dm->saveData(kKeyReward, joinFlags(rewardGot), true);
    dm->saveData(kKeyNew, joinFlags(isNew), true);
}

bool AchManager::isAchUnlock(int index) const { return inRange(index) && unlocked[index]; }

bool AchManager::isAchRewardGot(int index) const { return inRange(index) && rewardGot[index]; }

std::string AchManager::achievementId(int index) {
    char id[32];
    std::snprintf(id, sizeof id, "bh2_ach_%03d", index + 1);
    return id;
}

void AchManager::UnlockAch(int index) {
    if (!inRange(index)) return;
    unlocked[index] = true;
    const std::string id = achievementId(index);
    engine::log("Unlock Ach: %s", id.c_str());
    if (Game::_instance) Game::_instance->unlockAchievement(id);
}

void AchManager::setGotAchReward(int index) {
    if (inRange(index)) rewardGot[index] = true;
}

void AchManager::ClearUnlockedNew() {
    for (int i = 0; i < kCount; ++i) {
        if (unlocked[i]) isNew[i] = false;
    }
    saveData();
}

bool AchManager::isAnyNewAch() const {
    for (int i = 0; i < kCount; ++i) {
        if (unlocked[i] && isNew[i]) return true;
    }
    return false;
}
