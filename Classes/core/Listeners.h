// Listener interfaces through which the platform services report back to the screens.
#pragma once

#include <string>

// Share results from the Java side (registered with Game::setSocialShareListener).
class SocialShareListener {
public:
    virtual ~SocialShareListener() = default;
    virtual void onSocialShareSuccess() = 0;
    virtual void onSocialShareFail() = 0;
};

// Games-service events, passed through unchanged (registered with Game::setGameCenterListener).
// Connection status: 1000 signed in, 1001 signed out, 1002 error.
class GameCenterListener {
public:
    virtual ~GameCenterListener() = default;
    virtual void onGameCenterConnectionStatusChanged(int status) = 0;
    virtual void onGameCenterScoreSubmitted(const std::string& leaderboardName, int score,
                                            bool isAllTimeBest, bool isWeeklyBest,
                                            bool isDailyBest) = 0;
    virtual void onGameCenterScoreRetrieved(const std::string& leaderboardName, int timeSpan,
                                            int collectionType, long score) = 0;
    virtual void onGameCenterIncrementalAchievementUnlocked(const std::string& achievementName) = 0;
    virtual void onGameCenterIncrementalAchievementStep(const std::string& achievementName,
                                                        int step) = 0;
    virtual void onGameCenterAchievementUnlocked(const std::string& achievementName,
                                                 bool newlyUnlocked) = 0;
};

// Rewarded-video events (registered with AdsManager::setAdsVideoListener).
class AdsVideoListener {
public:
    virtual ~AdsVideoListener() = default;
    virtual void onAdsVideoReady() = 0;
    virtual void onAdsVideoStarted() = 0;
    virtual void onAdsVideoReward() = 0;
    virtual void onAdsVideoClosed() = 0;
};

// Ad-click results (registered with Game::setClickListener).
class ClickAdsListener {
public:
    virtual ~ClickAdsListener() = default;
    virtual void onClickAdsOK() = 0;
    virtual void onClickAdsNG() = 0;
};

// Told when the player rates the app.
class StoreReviewListener {
public:
    virtual ~StoreReviewListener() = default;
    virtual void onStoreReviewRated() = 0;
};
