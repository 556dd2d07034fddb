/*
 * Keeps a stored heart count and refills it as time passes. HeartManager owns the clock and says
 * how many hearts are due; this class decides how many to give and saves the count through
 * DataManager after each change. init must run before the count means anything: it sets the
 * limits, then credits the time spent away, after which tick adds single hearts.
 */
#include "GameEngine/Heart.h"

#include "GameEngine/DataManager.h"
#include "GameEngine/HeartManager.h"
#include "core/GameConfig.h"

#include <algorithm>
#include <cstdint>

namespace {

const char* const kHeartCountKey = "HEART_COUNT";

// The upper bound is the type's, not maxHeart, so hearts added from outside may exceed the
// maximum.
int32_t clampCount(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX)); }

}  // namespace

Heart::Heart() : manager(new HeartManager()) {
    const GameConfig& config = GameConfig::instance();
    std::string base = config.get("time_server_address") + "/quiverfinch/";
    std::string credential = config.get("time_server_user") + ":" +
                             config.get("time_server_password");
    setServerInform(base, "getCurrentTime.php", credential);
}

Heart::~Heart() { delete manager; }

void Heart::init(int max, int perHeart) {
    maxHeart = max;
    secondPerHeart = perHeart;
    // Needs both limits set: maxHeart is the default count and secondPerHeart measures the hearts
    // due.
    loadData();
    saveData();
}

void Heart::setServerInform(const std::string& base, const std::string& script,
                            const std::string& credential) {
    manager->setServerInform(base, script, credential);
}

void Heart::setCanGetServerTime(bool can) { manager->setCanGetServerTime(can); }

void Heart::updateServerTime() { manager->updateServerTime(); }

int Heart::getTimerCountToNextHeart() { return manager->getNextHeartTime(secondPerHeart); }

void Heart::tick() {
    if (manager->getStatus() == 2 || heartCount >= maxHeart) return;
    // A longer backlog is worked off over later ticks, as each heart moves the clock by one
    // interval.
    if (manager->getNewHeartsCount(secondPerHeart) > 0) addHeart(1, true);
}

void Heart::addHeart(int n, bool advanceClock) {
    // The clock moves on by the hearts given, so the part of an interval already run still counts.
    if (advanceClock && static_cast<int64_t>(n) + heartCount < maxHeart) manager->addLastSaveTime(n, secondPerHeart);
    heartCount = clampCount(static_cast<int64_t>(heartCount) + n);
    saveData();
}

bool Heart::removeHeart(int n) {
    if (n < 1 || heartCount < n) return false;
    // Only a drop from full starts a new interval: with a maximum of 5, 5 to 4 restarts the clock,
    // while 4 to 3 keeps the time already run.
    if (heartCount >= maxHeart && heartCount - n < maxHeart) manager->saveToCurrentTime();
    heartCount -= n;
    saveData();
    return true;
}

void Heart::loadData() {
    // A count that does not decipher reads as -1.
    heartCount = clampCount(DataManager::getInstance()->loadData(kHeartCountKey, static_cast<int>(maxHeart), true));
    int due = manager->getNewHeartsCount(secondPerHeart);
    int status = manager->getStatus();
    // Without a clock record the hearts start full, whatever count was stored.
    if (status == 1) {
        heartCount = maxHeart;
        manager->saveToCurrentTime();
    } else if (status == 0 && due >= 1 && heartCount < maxHeart) {
        // Added in 64 bits, because due can be as large as INT32_MAX.
        if (static_cast<int64_t>(heartCount) + due >= maxHeart) {
            heartCount = maxHeart;
            manager->saveToCurrentTime();
        } else {
            addHeart(due, true);
        }
    }
}

void Heart::saveData() { DataManager::getInstance()->saveData(kHeartCountKey, static_cast<int>(heartCount), true); }
