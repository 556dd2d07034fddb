// The bridge to the app's Java side: every call reaches one static method of the Java class
// com/kestrovan/gameengine/CommonFunction; six results come back as native methods.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CommonFunction {
public:
    using Callback = void (*)();

    // Path of the Java class every operation calls.
    static const char* const kJavaClass;

    static CommonFunction* getInstance();
    // Tests install a replacement (a recording sink); null restores the real bridge.
    // The caller keeps ownership of the replacement.
    static void setInstanceForTesting(CommonFunction* replacement);
    // Tests point the bridge at another Java class; null restores kJavaClass.
    static void setJavaClassForTesting(const char* className);
    static const char* javaClass();

    CommonFunction() = default;
    virtual ~CommonFunction() = default;
    CommonFunction(const CommonFunction&) = delete;
    CommonFunction& operator=(const CommonFunction&) = delete;

    // --- device facts ----------------------------------------------------------------
    virtual std::string getPackageName();
    virtual std::string getPackageVersion();
    virtual std::string getOSVersion();
    virtual std::string getModelName();
    virtual int64_t getCurrentTime();
    virtual bool isAppInstalled(const std::string& urlScheme);
    virtual bool isTablet();
    virtual bool isLongScreen();

    // --- local notifications -----------------------------------------------------------
    virtual void scheduleNotification(const std::string& message, const std::string& text2,
                                      int value1, int delaySeconds, bool flag, int value2);
    virtual bool isNotificationScheduled(const std::string& id);
    virtual std::string getScheduledNotifications();
    virtual void cancelNotification(const std::string& id);
    virtual void cancelAllNotifications();

    // --- sharing -----------------------------------------------------------------------
    virtual void initGameShare();
    virtual void setGameShareInfo(const char* title, const char* text, const char* link,
                                  const char* imagePath);
    virtual void showGameShare();
    virtual void showGameShareMail();
    virtual void showGameShareTwitter();
    virtual void showGameShareFacebook();
    virtual void showGameShareLine();
    virtual void showGameShareInstagram();
    virtual void setShareCallback(Callback cb);
    virtual void setShareFailCallback(Callback cb);

    // --- games service -----------------------------------------------------------------
    virtual void initGameCenter();
    virtual void signInGooglePlayServices();
    virtual void signOutGooglePlayServices();
    virtual bool isSignedInGooglePlayServices();
    virtual void showLeaderboard(const char* leaderboardId);
    virtual void sendLeaderboard(const char* leaderboardId, int score);
    virtual void showAchievements();
    virtual void sendAchievement(const char* achievementId, float value);

    // --- ad networks without a kit plug-in ---------------------------------------------
    virtual void initAmazon(const char* key, bool flag);
    virtual void showAmazon();
    virtual void hideAmazon();
    virtual void showAmazonDialog();
    virtual void showDialogAds(const std::string& title, const std::string& message,
                               const std::string& cancelText, const std::string& okText,
                               const std::string& link);
    virtual void initAdstirBanner(const char* mediaId);
    virtual void createAdstirBanner(int bannerId, float f1, float f2, float f3, float f4,
                                    float f5, float f6, float f7, float f8,
                                    const std::string& position);
    virtual void showAdstirBanner(int bannerId);
    virtual void hideAdstirBanner(int bannerId);
    virtual void initAdstirInterstitial(const char* mediaId, const std::vector<int>& spots);
    virtual void createAdstirInterstitial(int spot);
    virtual void showAdstirInterstitial(int spot);
    virtual void initAdGenerationBanner();
    virtual void createAdGenerationBanner(int bannerId, const char* spotId, float f1, float f2,
                                          float f3, float f4, float f5, float f6, float f7,
                                          float f8, const std::string& position);
    virtual void showAdGenerationBanner(int bannerId);
    virtual void hideAdGenerationBanner(int bannerId);
    virtual void initAID(const char* mediaCode);
    virtual void startAIDLoading();
    virtual void stopAIDLoading();
    virtual void showAIDDialog();
    virtual void initNendInterstitial(const char* apiKey, const char* spotId);
    virtual void showNendInterstitial();
    virtual void initImobileInterstitial(const char* publisherId, const char* mediaId,
                                         const char* spotId);
    virtual void pauseImobileInterstitial();
    virtual void resumeImobileInterstitial();
    virtual void showImobileInterstitial();
    virtual bool isImobileInterstitialShowing();

    // --- rewarded video ----------------------------------------------------------------
    virtual void setAdsVideoCallback(Callback ready, Callback started, Callback reward,
                                     Callback closed);
    virtual void initAdfurikunVideo(const char* appId);
    virtual bool isAdfurikunVideoReady();
    virtual void showAdfurikunVideo();
    virtual void initSmaadVideo(const char* zoneId, const char* userId);
    virtual bool isSmaadVideoReady();
    virtual void showSmaadVideo();

    // --- rank and links ----------------------------------------------------------------
    virtual void refreshRank(const char* leaderboardId, int value);
    virtual int getRank();
    virtual void openUrl(const char* url);

    // Stored callbacks, run by the six natives (null: the native does nothing).
    Callback shareCallback = nullptr;
    Callback shareFailCallback = nullptr;
    Callback adsVideoReadyCallback = nullptr;
    Callback adsVideoStartedCallback = nullptr;
    Callback adsVideoRewardCallback = nullptr;
    Callback adsVideoClosedCallback = nullptr;

    // Entry points of the six natives (also what the registered JNI functions run): the
    // callback stored on arrival answers, at once on the main thread, else queued to it.
    enum class Native { ShareSuccess, ShareFail, VideoReady, VideoStarted, VideoReward, VideoClosed };
    static void runNative(Native which);

    // One row per Java-calling operation: the Java method and its signature.
    struct MethodRow {
        const char* name;
        const char* signature;
    };
    static const std::vector<MethodRow>& javaMethods();

private:
    static CommonFunction* _instance;
    static CommonFunction* replacement_;
    static const char* javaClass_;
};
