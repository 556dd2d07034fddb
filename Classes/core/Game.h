// Game: the singleton of game-wide state, read and written directly by every subsystem.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Listeners.h"
#include "engine/Plugins.h"
#include "engine/Types.h"

enum class GameMode : int32_t {
    Cheat = 0,
    Debug = 1,
    DebugCheat = 2,
    Hint = 3,
    Release = 4,
};

// The name logged for a mode; values outside the list are "Unknown".
const char* gameModeName(GameMode mode);

// Game listens to the plug-in kit's social network, store review and games service.
class Game : public engine::kit::SocialNetworkListener,
             public engine::kit::StoreReviewListener,
             public engine::kit::GamesServiceListener {
public:
    static Game* getInstance();
    static void destroyInstance();

    // --- members, in declared order ------------------------------------------------
    int32_t popupRequest = -1;          // -1 none, 0 main base, 1..9 job floor
    bool itemBought[11][3] = {};        // [lv 1..10][weapon 0..2]
    int32_t selectedItem = 0;           // 0 hire or cure, 1..3 a weapon
    int32_t layerLevel[11] = {};        // [0] summon level 0..3, [1..9] heroes hired
    int32_t enabledLayers = 1;          // unlocked bases 1..10
    int32_t bossLevel = 1;              // from 1
    int32_t cannonLevel = 1;
    int32_t standbyKnights = 0;         // 0..10
    bool isTouchLocked = false;
    bool bossShieldEnabled = false;
    bool isBossAttacking = false;
    bool summonAttackRequest = false;
    bool selectedItemUnlocked = false;
    bool knightPageRequest = false;
    bool selectedItemBought = false;
    bool offlineCatchUpDone = true;
    bool isFirstStart = true;
    bool disableCategory[11] = {};      // job floor 1..9 destroyed
    float casinoCooldown = 0.f;
    int64_t battlePower = 0;            // shown units per second
    int64_t gold = 0;                   // tenths
    int64_t totalGold = 0;              // tenths
    int64_t needPower[11] = {};         // cure price of floor 1..10
    float shakeTime = 0.f;
    bool tutorialFingerShown = false;
    int32_t tutorialSubStep = 0;        // 0..7
    int32_t morale = 0;                 // percent 50..150, loaded by the main scene
    int32_t spUnitCharges = 10;         // at most 20
    bool coinMillionShown = false;
    bool coinBillionShown = false;
    bool coinTrillionShown = false;
    int32_t stone = 0;                  // crystals
    int64_t casualtiesInBattle = 0;
    int64_t cannonAttacksInBattle = 0;
    int64_t firstStartTime = 0;         // seconds since 1970
    std::string fontName;
    std::string fontNameSub;
    std::string fontNameBold;
    int32_t spUnitRechargeTime = 3600;  // seconds to the next special-unit charge
    bool scrollResetRequest = false;
    bool casinoToggleRequest = false;
    bool isSpecialSummon = false;
    int32_t saveDateYear = 0;           // years since 1900
    int32_t saveDateDay = 0;            // day of the year, 0..365
    int32_t dailyRewardStatus[10] = {}; // 0 locked, 1 claimable, 2 claimed
    float rareBossStayTime = 0.f;
    bool isTrueEnding = false;
    int32_t bossType = 0;               // 1..15, set by the boss
    int32_t tutorialStatus = 0;         // above 24: finished
    bool isVideoReady = false;
    int64_t shareTime = 0;              // seconds since 1970
    bool skipResumeCheck = false;
    bool isShareBonusPending = false;
    int32_t startCount = 0;
    bool isInitialized = false;
    GameMode gameMode = static_cast<GameMode>(5);
    ::StoreReviewListener* storeReviewListener = nullptr;
    GameCenterListener* gameCenterListener = nullptr;
    SocialShareListener* socialShareListener = nullptr;
    ClickAdsListener* clickAdsListener = nullptr;

    // --- statics -------------------------------------------------------------------
    static Game* _instance;
    static engine::Vec2 SCREEN_BASE_SIZE;  // 640 x 960
    static engine::Vec2 SCREEN_CENTER;     // visible origin + visible size / 2
    static engine::Vec2 SCREEN_SIZE;       // visible origin + visible size (top-right corner)
    static engine::Vec2 SCREEN_GL_SIZE;    // the view's frame size in pixels

    // --- start-up and persistence --------------------------------------------------
    // The one-time start-up; a second call does nothing.
    void init();
    // The load step of the start-up (floors, boss, gold, weapons, flags, counters...).
    void loadStartUpData();
    // Reloads the tutorial-dependent state; on start-up and every return to the foreground.
    void loadData();
    // The 5 s autosave.
    void SaveProcess();
    // The full save (GameSave.cpp): everything the autosave keeps, records, achievements,
    // crystals and the boss's HP. Run during play; it leaves the catch-up alone.
    void saveData();
    // Going to the background or ending the program: the full save, then the phone time and
    // the forecast of the time away, which arm the catch-up of the next return or launch.
    void saveDataAndLeave();
    void SaveDailyDate();
    void SaveDailyReward();

    // Adds gold in tenths to current and total gold, saturating; milestones and achievements.
    void addCoin(int64_t amount);

    // --- modes ---------------------------------------------------------------------
    void setMode(GameMode mode);
    GameMode getMode() const { return gameMode; }
    bool isDebugMode() const;
    bool isCheatMode() const;
    bool isHintMode() const;

    // --- small helpers -------------------------------------------------------------
    // "ja", "cn" or "en" by the device language.
    static std::string getLanguage();
    static std::string changeImageByLanguage(std::string base);
    bool checkScreenSize() const;
    bool isTallScreenSize() const;
    static std::vector<std::string> split(std::string text, std::string delimiter);
    // Decimal text to a number: leading blanks skipped, unparsable text 0, out-of-range text
    // the nearest end of the type.
    static int64_t toInt64(const std::string& text);
    static int32_t toInt32(const std::string& text);
    // Decimal text with "," between groups of three digits; the one grouping helper.
    static std::string GetStringByComment(int64_t value);
    // A stored time (seconds since 1970) held to the years a date can be shown for, 1970 to
    // 9999, before any arithmetic: damaged text must not overflow or print a wild date.
    static constexpr int64_t kLatestStoredTime = 253402300799;  // 9999-12-31 23:59:59 UTC
    static int64_t storedTime(int64_t seconds);
    // The leaderboard score of a battle power: saturated to the int32 range.
    static int32_t leaderboardScore(int64_t power);

    // --- platform services ---------------------------------------------------------
    void signInGameCenter();
    void signOutGameCenter();
    bool isSignedInGameCenter();
    std::string getGameCenterAccountId();
    std::string getGameCenterAccountInfo(const std::string& field);
    void submitScore(const std::string& boardName, int32_t score);
    void showLeaderboard(const std::string& boardName, bool all);
    void unlockAchievement(const std::string& name);
    void incrementAchievement(const std::string& name, int increment);
    void showAchievements();
    void retrieveScore(const std::string& boardName, int timeSpan, int collectionType);
    void setGameCenterListener(GameCenterListener* listener);

    void review();
    void showReview(bool force);
    void showSignificantEventReview(bool force);
    void setStoreReviewListener(::StoreReviewListener* listener);

    void logInFacebook();
    void logOutFacebook();
    bool isLoggedInFacebook();
    void calcTrillionAfterSleep();

    void setSocialShareListener(SocialShareListener* listener);
    static void onSocialShareSuccess();
    static void onSocialShareFail();
    void setClickListener(ClickAdsListener* listener);
    static void onCommonCallback(const std::string& key, const std::string& value);

    void ShowInterstitial();
    void showFBPromoteDialog();

    // --- plug-in kit handlers ------------------------------------------------------
    // Social network: no listener is registered with it, so these never run.
    void onLogin(bool loggedIn, const std::string& message) override;
    void onSharedSuccess(const std::string& message) override;
    void onSharedFailed(const std::string& message) override;
    void onSharedCancel() override;
    void onAPI(const std::string& key, const std::string& jsonData) override;
    void onPermission(bool granted, const std::string& message) override;
    void onFetchFriends(bool ok, const std::string& message) override;
    void onRequestInvitableFriends(const std::string& jsonData) override;
    void onInviteFriendsWithInviteIdsResult(bool ok, const std::string& message) override;
    void onInviteFriendsResult(bool ok, const std::string& message) override;
    void onGetUserInfo(const std::string& jsonData) override;
    // Store review.
    void onDisplayAlert() override;
    void onDeclineToRate() override;
    void onRate() override;
    void onRemindLater() override;
    // Games service: each forwarded unchanged to gameCenterListener when one is set.
    void onConnectionStatusChanged(int status) override;
    void onScoreSubmitted(const std::string& boardName, int score, bool isAllTimeBest,
                          bool isWeeklyBest, bool isDailyBest) override;
    void onMyScore(const std::string& boardName, int timeSpan, int collectionType,
                   long score) override;
    void onIncrementalAchievementUnlocked(const std::string& name) override;
    void onIncrementalAchievementStep(const std::string& name, int step) override;
    void onAchievementUnlocked(const std::string& name, bool newlyUnlocked) override;

    // Applies the ranges that the rest of the game relies on to loaded values.
    void clampLoadedValues();

    Game();
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
};
