// The twelve achievements: unlocked, reward collected and "new" badge flags.
#pragma once

#include <string>

class AchManager {
public:
    static constexpr int kCount = 12;

    static AchManager* getInstance();
    // Drops the instance so the next start-up creates a fresh one (tests).
    static void destroyInstance();

    // Registers this as the instance, resets the flags and loads the saved lists.
    void init();
    void loadData();
    void saveData();

    bool isAchUnlock(int index) const;
    bool isAchRewardGot(int index) const;
    // Marks unlocked and reports to the games service; neither saves nor checks.
    void UnlockAch(int index);
    void setGotAchReward(int index);
    void ClearUnlockedNew();
    bool isAnyNewAch() const;

    // "bh2_ach_%03d" of index + 1.
    static std::string achievementId(int index);
    // The twelve flags as "%i" joined by ",".
    static std::string joinFlags(const bool (&flags)[kCount]);

    bool unlocked[kCount] = {};
    bool rewardGot[kCount] = {};
    bool isNew[kCount] = {};

    AchManager() = default;
    ~AchManager();

    static AchManager* _instance;
};
