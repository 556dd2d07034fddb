// A count of hearts that refills by one heart per fixed number of seconds up to a maximum.
#pragma once

#include <cstdint>
#include <string>

class HeartManager;

class Heart {
public:
    Heart();
    ~Heart();
    Heart(const Heart&) = delete;
    Heart& operator=(const Heart&) = delete;

    void init(int maxHeart, int secondPerHeart);
    void setServerInform(const std::string& base, const std::string& script,
                         const std::string& credential);
    void setCanGetServerTime(bool can);
    void updateServerTime();

    void setMaxHeart(int value) { maxHeart = value; }
    void setSecondPerHeart(int value) { secondPerHeart = value; }
    int getMaxHeart() const { return maxHeart; }
    int getSecondPerHeart() const { return secondPerHeart; }
    int getHeartCount() const { return heartCount; }
    HeartManager* getManager() const { return manager; }

    int getTimerCountToNextHeart();
    // One refill step, at most one heart.
    void tick();
    void addHeart(int n, bool advanceClock);
    bool removeHeart(int n);
    void loadData();
    void saveData();

private:
    HeartManager* manager = nullptr;
    int32_t maxHeart = 5;
    int32_t secondPerHeart = 1800;
    int32_t heartCount = 0;
};
