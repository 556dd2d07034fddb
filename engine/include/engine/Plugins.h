// Stand-ins for the phone's plug-in kit: games service, store review, social network, banner
// ads and the interstitial/video network. On the desktop each operation logs, and its answer
// comes through the listener on the main thread, queued to the next frame's callback step
// (engine::MainQueue). The listener is looked up when the answer runs, so one removed in the
// meantime hears nothing. Tests may also call the listeners directly.
#pragma once

#include <string>

namespace engine {
namespace kit {

// --- games service -----------------------------------------------------------------------

// Connection states passed to onConnectionStatusChanged.
enum GamesServiceStatus { kSignedIn = 1000, kSignedOut = 1001, kSignInError = 1002 };

class GamesServiceListener {
public:
    virtual ~GamesServiceListener() = default;
    virtual void onConnectionStatusChanged(int status) {}
    virtual void onScoreSubmitted(const std::string& leaderboard, int score, bool allTimeBest,
                                  bool weeklyBest, bool dailyBest) {}
    virtual void onMyScore(const std::string& leaderboard, int timeSpan, int collectionType,
                           long score) {}
    virtual void onIncrementalAchievementUnlocked(const std::string& achievement) {}
    virtual void onIncrementalAchievementStep(const std::string& achievement, int step) {}
    virtual void onAchievementUnlocked(const std::string& achievement, bool newlyUnlocked) {}
};

class GamesService {
public:
    static void init();
    static void setListener(GamesServiceListener* listener);
    static void removeListener();
    static GamesServiceListener* getListener();

    static void signin();
    static void signout();
    static bool isSignedIn();
    static std::string getPlayerId();
    static std::string getPlayerAccountField(const std::string& field);

    static void submitScore(const std::string& leaderboard, long score);
    // An empty name shows every leaderboard.
    static void showLeaderboard(const std::string& leaderboard);
    static void showAllLeaderboards();
    static void getMyScore(const std::string& leaderboard, int timeSpan, int collectionType);

    static void unlockAchievement(const std::string& achievement);
    static void incrementAchievement(const std::string& achievement, int steps);
    static void showAchievements();
};

// --- store review ------------------------------------------------------------------------

class StoreReviewListener {
public:
    virtual ~StoreReviewListener() = default;
    virtual void onDisplayAlert() {}
    virtual void onDeclineToRate() {}
    virtual void onRate() {}
    virtual void onRemindLater() {}
};

class StoreReview {
public:
    static void init();
    static void setListener(StoreReviewListener* listener);
    static void removeListener();
    static StoreReviewListener* getListener();
    // Asks for the rating prompt (the desktop only says it would show one).
    static void show(bool force);
    static void userDidSignificantEvent(bool canPromptNow);
};

// --- social network ----------------------------------------------------------------------

class SocialNetworkListener {
public:
    virtual ~SocialNetworkListener() = default;
    virtual void onLogin(bool loggedIn, const std::string& message) {}
    virtual void onSharedSuccess(const std::string& message) {}
    virtual void onSharedFailed(const std::string& message) {}
    virtual void onSharedCancel() {}
    virtual void onAPI(const std::string& key, const std::string& jsonData) {}
    virtual void onPermission(bool granted, const std::string& message) {}
    virtual void onFetchFriends(bool ok, const std::string& message) {}
    virtual void onRequestInvitableFriends(const std::string& jsonData) {}
    virtual void onInviteFriendsWithInviteIdsResult(bool ok, const std::string& message) {}
    virtual void onInviteFriendsResult(bool ok, const std::string& message) {}
    virtual void onGetUserInfo(const std::string& jsonData) {}
};

class SocialNetwork {
public:
    static void init();
    static void setListener(SocialNetworkListener* listener);
    static void removeListener();
    static SocialNetworkListener* getListener();
    // There is no social network on the desktop: a login answers "not logged in".
    static void login();
    static void logout();
    static bool isLoggedIn();
};

// --- banner ads ----------------------------------------------------------------------------

class BannerAdsListener {
public:
    virtual ~BannerAdsListener() = default;
    virtual void adViewDidReceiveAd(const std::string& name) {}
    virtual void adViewDidFailToReceiveAdWithError(const std::string& name, const std::string& message) {}
    virtual void adViewWillPresentScreen(const std::string& name) {}
    virtual void adViewDidDismissScreen(const std::string& name) {}
    virtual void adViewWillDismissScreen(const std::string& name) {}
    virtual void adViewWillLeaveApplication(const std::string& name) {}
};

class BannerAds {
public:
    static void init();
    static void setListener(BannerAdsListener* listener);
    static void removeListener();
    static BannerAdsListener* getListener();
    // Caching a name answers adViewDidReceiveAd; afterwards it is available.
    static void cache(const std::string& name);
    static void show(const std::string& name);
    static void hide(const std::string& name);
    static bool isAvailable(const std::string& name);
    // Whether the named banner is shown now (tests, the placeholder).
    static bool isShown(const std::string& name);
};

// --- interstitial and video network ------------------------------------------------------------

// Error codes passed to onChartboostFailedToLoad.
enum InterstitialError : unsigned { kErrorInternal = 0, kErrorNoAdFound = 6 };

class InterstitialListener {
public:
    virtual ~InterstitialListener() = default;
    virtual void onChartboostCached(const std::string& location) {}
    virtual bool onChartboostShouldDisplay(const std::string& location) { return true; }
    virtual void onChartboostDisplay(const std::string& location) {}
    virtual void onChartboostDismiss(const std::string& location) {}
    virtual void onChartboostClose(const std::string& location) {}
    virtual void onChartboostClick(const std::string& location) {}
    virtual void onChartboostReward(const std::string& location, int reward) {}
    virtual void onChartboostFailedToLoad(const std::string& location, unsigned error) {}
    virtual void onChartboostFailToRecordClick(const std::string& location, unsigned error) {}
    virtual void onChartboostConfirmation() {}
    virtual void onChartboostCompleteStore() {}
};

class InterstitialAds {
public:
    static void init();
    static bool isInitialized();
    static void setListener(InterstitialListener* listener);
    static void removeListener();
    static InterstitialListener* getListener();
    // With auto-cache on, a location shown is cached again afterwards.
    static void setAutoCacheAds(bool on);
    static bool getAutoCacheAds();
    // Answers onChartboostCached; the location then has an ad.
    static void cache(const std::string& location);
    static bool isAvailable(const std::string& location);
    // Without an ad: onChartboostFailedToLoad (kErrorNoAdFound). With one: the listener is asked
    // onChartboostShouldDisplay; if it agrees, a stand-in impression runs at once: display,
    // a reward of 1 for locations whose name contains "Rewarded", dismiss, close.
    static void show(const std::string& location);
    static bool isAnyViewVisible();
    static void closeImpression();
};

// Clears every stand-in's state and listener (tests).
void resetForTests();

}  // namespace kit
}  // namespace engine
