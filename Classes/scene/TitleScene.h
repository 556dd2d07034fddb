// The battle screen: HUD, loading screen, dialogs, the per-frame main loop.
#pragma once

#include <cstdint>
#include <string>

#include "core/Listeners.h"
#include "engine/Node.h"

namespace engine {
class Scene;
class Sprite;
class Label;
class Menu;
class MenuItemImage;
class ProgressBar;
class Animation;
class Touch;
struct Event;
class TouchListener;
}  // namespace engine

class GameNode;
class consinoDialog;
class TutorialDialog;
class RecordDialog;
class CrystalDialog;
class SpecialUnitOpening;
class CommonDialog;

class TitleScene : public engine::Layer,
                   public SocialShareListener,
                   public GameCenterListener,
                   public AdsVideoListener,
                   public ClickAdsListener {
public:
    static engine::Scene* scene();
    static TitleScene* create();
    static TitleScene* getInstance();

    bool init() override;
    void onEnter() override;
    void update(float dt) override;
    ~TitleScene() override;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    void onTouchCancelled(engine::Touch* touch, engine::Event* event);
    void onKeyReleased(int keyCode);

    // Games-service, share, rewarded-video and ad-click listener operations.
    void onGameCenterConnectionStatusChanged(int status) override;
    void onGameCenterScoreSubmitted(const std::string& leaderboardName, int score, bool isAllTimeBest,
                                    bool isWeeklyBest, bool isDailyBest) override;
    void onGameCenterScoreRetrieved(const std::string& leaderboardName, int timeSpan,
                                    int collectionType, long score) override;
    void onGameCenterIncrementalAchievementUnlocked(const std::string& achievementName) override;
    void onGameCenterIncrementalAchievementStep(const std::string& achievementName, int step) override;
    void onGameCenterAchievementUnlocked(const std::string& achievementName, bool newlyUnlocked) override;
    void onSocialShareSuccess() override;
    void onSocialShareFail() override;
    void onAdsVideoReady() override;
    void onAdsVideoStarted() override;
    void onAdsVideoReward() override;
    void onAdsVideoClosed() override;
    void onClickAdsOK() override;
    void onClickAdsNG() override;

    // --- construction and modal state -------------------------------------------
    void ShowCrystalDialog();
    void consinoBtnCallback(engine::Node* sender);
    void GameBtnCallback(engine::Node* sender);
    void setWarningEnable(bool on);
    void Loading();
    void LoadingCallback();
    void ShowMsgBox(const std::string& text);
    void removeLabelCallBack(engine::Node* sender, engine::Node* label);
    void removeSpriteCallBack(engine::Node* sender, engine::Node* sprite);
    void btnEmptyCallBack(engine::Node* sender);
    void nullbtnCallback(engine::Node* sender);
    void MoveToBottomBtnCallback(engine::Node* sender);
    void MoveToTopBtnCallback(engine::Node* sender);
    void recordBtnCallback(engine::Node* sender);
    void captureBtnCallback(engine::Node* sender);
    void soundBtnCallback(engine::Node* sender);
    void focusBtnCallback(engine::Node* sender);
    void FadeInEffect();
    void FadeOutEffect();
    // Plays the looping music of the current boss type.
    static void playStageMusic();
    static std::string stageMusicFor(int bossType);

    // --- main loop ------------------------------------------------------------------
    void MoraleAddSpeedCallback(engine::Node* sender);
    void setLabelColor(int morale);
    void BossHpProress();
    void TutorialProcess();
    void SaveBossHpProcess();
    void casinoProcess();
    void PrepareDialogAds();
    static float fgRangeRand(float a, float b);
    void initNeededPower();
    static std::string GetStringByScore(int64_t value);
    // Shown values and the rules the HUD applies each frame.
    static int64_t shownPower(int64_t battlePower, int morale);
    static bool isUnderPowered(int64_t threshold, int64_t battlePower, int morale);
    static std::string moraleBadgePicture(int morale);
    // The glyph sheets of the power number and its per-second sign for a morale.
    static const char* powerGlyphsFor(int morale);
    static const char* perSecondSignFor(int morale);

    // --- offline catch-up and the special unit's timer (TitleSceneCatchUp.cpp) -------
    void checkSaveProcress();
    void spUnitInit();
    void spUnitprocess();
    void unitTimeCourtCallback(engine::Node* sender);
    void spUnitBtnCallBack(engine::Node* sender);

    // --- summon sequences (TitleSceneSummon.cpp) --------------------------------------
    void SetupAnimation();
    void createSummonSp();
    void SummonDragon();
    void EndSummon();
    void DeulSummonDamage();

    // --- login bonus, prompts, video, sharing, ranking (kept minimal) -----------------
    void CheckDailyReward();
    void ShowDailyReward();
    void initAppiraterDialog();
    void showAppiraterDialog();
    void ShowReviewDialog();
    void HideReviewDialog();
    // Login bonus and rating prompts (TitleSceneBonus.cpp).
    void btnDailyReward(engine::Node* sender, int day);
    void btnHideDailyRewardCallBack(engine::Node* sender);
    void btnReviewCloseCallBack(engine::Node* sender);
    void btnReviewCallBlack(engine::Node* sender);
    void rateItBtnCallback(engine::Node* sender);
    void cancelRateBtnCallback(engine::Node* sender);
    // The new-day rule of the login bonus: given the last granted day and today (years since
    // 1900, day of the year from 0), moves the ten day states on and tells whether today is a
    // new day.
    static bool advanceDailyReward(int32_t states[10], int savedYear, int savedDay, int year, int day);
    void SetupMovieBtn();
    void resetMovieListener();
    void SetupKvnAds();
    void processKvnAds(float dt);
    void SetUpRanking();
    void ProcessRanking(float dt);
    void ReocrdShare();
    void ShowDelayInter();
    // Rewarded video and house-ad icon (TitleSceneVideo.cpp).
    void applyVideoClock(int64_t now);
    void btnShowVideoDialogCallBack(engine::Node* sender);
    void ShowVideoDialog();
    void SetupVideoDialog();
    void btnCloseVideoCallBack(engine::Node* sender);
    void HideVideoDialog();
    void btnPlayMovieCallBack(engine::Node* sender);
    void SetupRewardDialog();
    void ShowRewardDialog();
    void btnRewardCallBack(engine::Node* sender);
    void rewardCloseCallBack();
    void btnKvnCallBack(engine::Node* sender);
    // Sharing and the games service (TitleSceneShare.cpp).
    void saveScreenshot(const std::string& fileName);
    void saveFileComplete(bool succeeded, const std::string& path);
    void btnRankingCallBack(engine::Node* sender);
    void shareBtnCallback(engine::Node* sender);
    void moreAppsBtnCallback(engine::Node* sender);
    void gameCenterBtnCallback(engine::Node* sender);
    void achievementBtnCallback(engine::Node* sender);
    void signInBtnCallback(engine::Node* sender);
    void signOutBtnCallback(engine::Node* sender);
    // The share bonus in tenths of gold: 100 s of income at the morale rounded down to tens.
    static int64_t shareBonus(int64_t battlePower, int morale);

    // --- members, in declared order -------------------------------------------------
    GameNode* gameNode = nullptr;
    consinoDialog* casinoDialog = nullptr;
    TutorialDialog* tutorialDialog = nullptr;
    RecordDialog* recordDialog = nullptr;
    SpecialUnitOpening* spUnitOpening = nullptr;
    bool tutorialScrolledTop = false;
    engine::Node* layerContainer = nullptr;
    bool isSoundOn = false;
    bool isCasinoShown = false;
    bool isCrystalDialogShown = false;
    bool isEndingShown = false;
    bool isKillBossShown = false;
    bool isLayerPopupShown = false;
    bool isRecordShown = false;
    bool isDailyRewardShown = false;
    bool isReviewShown = false;
    bool isVideoDialogShown = false;
    bool isRewardDialogShown = false;
    engine::TouchListener* touchListener = nullptr;
    engine::MenuItemImage* soundButton = nullptr;
    float dialogAdCountdown = 0.f;
    float loadingDotTime = 0.f;
    bool isLoading = false;
    engine::Label* loadingLabel = nullptr;
    int loadingDotCount = 1;
    engine::Sprite* loadingBackground = nullptr;
    engine::Sprite* loadingSplash = nullptr;
    engine::Sprite* bossHpFrame = nullptr;
    engine::Sprite* screenshotBonusBadge = nullptr;
    engine::Sprite* hiddenBossCover = nullptr;
    engine::ProgressBar* bossHpBar = nullptr;
    engine::Label* bossHpValueLabel = nullptr;
    engine::Label* bossHpCaption = nullptr;
    engine::Sprite* moraleBadge = nullptr;
    engine::Menu* hudMenu = nullptr;
    engine::Sprite* screenGlow = nullptr;
    engine::MenuItemImage* headerBar = nullptr;
    engine::Node* spUnitNode = nullptr;
    engine::Label* spUnitChargeLabel = nullptr;
    engine::Label* spUnitTimerLabel = nullptr;
    bool isRechargeLoopRunning = false;
    engine::Sprite* underPoweredSign = nullptr;
    engine::Sprite* goldUnitSign = nullptr;
    engine::Sprite* perSecondSign = nullptr;
    engine::Label* goldLabel = nullptr;
    engine::Label* powerLabel = nullptr;
    engine::Sprite* powerSign = nullptr;
    int64_t underPoweredThreshold[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    float autosaveTime = 5.f;
    engine::MenuItemImage* emergencyStrip02 = nullptr;
    engine::MenuItemImage* emergencyStrip01 = nullptr;
    engine::MenuItemImage* moveToBottomButton = nullptr;
    engine::MenuItemImage* moveToTopButton = nullptr;
    float screenshotCooldown = 0.f;
    int tutorialStep = 0;
    engine::Sprite* tapFinger = nullptr;
    CrystalDialog* crystalDialog = nullptr;
    engine::Node* dailyRewardNode = nullptr;
    engine::Node* reviewDialogNode = nullptr;
    engine::Node* rateUsLayer = nullptr;
    engine::Node* rateUsWindow = nullptr;
    engine::Sprite* newBadge = nullptr;
    engine::MenuItemImage* recordButton = nullptr;
    engine::MenuItemImage* screenshotButton = nullptr;

    // Summon sequences.
    bool isSummonSpPlaying = false;
    engine::Node* summonLayer = nullptr;
    engine::Animation* legendMagicAnimation = nullptr;
    engine::Animation* legendAppearAnimation = nullptr;
    engine::Animation* legendStrikeAnimation = nullptr;

    // Video button, house-ad icon, sharing.
    engine::Node* videoButton = nullptr;
    engine::Label* videoCountdownLabel = nullptr;
    bool houseAdClicked = false;
    bool isRecordShare = false;
    bool isScreenshotShare = false;
    engine::Sprite* videoButtonSprite = nullptr;
    engine::Animation* videoIntroAnimation = nullptr;
    engine::Animation* videoLoopAnimation = nullptr;
    engine::Node* videoDialogNode = nullptr;
    engine::Sprite* videoDialogWindow = nullptr;
    // The offer is scaling out: its play button starts no second video.
    bool isVideoDialogClosing = false;
    CommonDialog* rewardDialog = nullptr;
    engine::Node* rewardDialogHost = nullptr;
    bool isVideoRewardPending = false;
    // A watched video's crystals not yet received: the receive button pays only then.
    bool isVideoRewardUnpaid = false;
    engine::Node* houseAdIcon = nullptr;
    engine::Node* rankingButton = nullptr;
    engine::Label* rankingLabel = nullptr;

    // A touch that was begun here; moves and ends of any other are ignored.
    bool touchDown = false;
    // The glyph sheet the power number is drawn with, and the HP frame's kill-chance look.
    std::string powerGlyphSheet;
    bool bossHpFrameKill = false;
    // The message box, made at its first use and reused.
    CommonDialog* msgDialog = nullptr;

private:
    TitleScene() = default;
    static TitleScene* s_instance;
};
