/*
 * Holds the game's progress and its links to the platform in one shared object. Saved numbers come
 * from DataManager through loadStartUpData, once at start-up, and loadData, at start-up and again
 * at each return to the foreground; both end in clampLoadedValues, so play begins from values
 * inside their ranges. Counters of 64 bits travel as decimal text, since toInt64 reads them back
 * with saturation. Gold enters through addCoin, which also unlocks the wealth achievements, and
 * SaveProcess writes the running totals. Services and ads report back through handlers that pass
 * the event to one registered listener, or drop it when none is set.
 */
#include "core/Game.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#include "GameEngine/AdsManager.h"
#include "GameEngine/AudioManager.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "GameEngine/LocalizedString.h"
#include "GameEngine/Trillion.h"
#include "GameEngine/VORNE.h"
#include "battle/CharAI.h"
#include "core/AchManager.h"
#include "core/BattleRecManager.h"
#include "core/GameConfig.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Plugins.h"
#include "engine/Settings.h"
#include "engine/Time.h"

Game* Game::_instance = nullptr;
engine::Vec2 Game::SCREEN_BASE_SIZE;
engine::Vec2 Game::SCREEN_CENTER;
engine::Vec2 Game::SCREEN_SIZE;
engine::Vec2 Game::SCREEN_GL_SIZE;

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

DataManager* data() { return DataManager::getInstance(); }

// PRId64 picks the right printf length for int64_t, which is long on some platforms and long long
// on others.
std::string int64Text(int64_t value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRId64, value);
    return buf;
}

// The default is text too and goes through the same parsing as a stored value, so loadStartUpData
// can pass the current time as a default and compare the result with the clock.
int64_t loadInt64(const char* key, const std::string& def) {
    return Game::toInt64(data()->loadData(key, def, true));
}

// Builds the names under which saved values lie, for example "DATA_SAVE_USER_NEED_POWER_[3]". A
// change to this format, brackets included, would make existing saves read as absent and fall back
// to their defaults.
std::string indexedKey(const char* base, int i) {
    char key[128];
    std::snprintf(key, sizeof key, "%s_[%d]", base, i);
    return key;
}

// The two-index form, for example "DATA_UNLOCK_LIST_[3]_[1]" for itemBought[3][1].
std::string indexedKey(const char* base, int i, int j) {
    char key[128];
    std::snprintf(key, sizeof key, "%s_[%d]_[%d]", base, i, j);
    return key;
}

template <typename T>
T clampTo(T v, T lo, T hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// NaN needs its own test: both comparisons below are false for it, so without the test it would
// pass through unclamped. It becomes the lower bound.
float clampFloat(float v, float lo, float hi) {
    if (std::isnan(v)) return lo;
    return v < lo ? lo : (v > hi ? hi : v);
}

bool isJapanese() {
    return engine::Application::instance().getCurrentLanguage() == engine::LanguageType::JAPANESE;
}

const char* const kLeaderboardFallback = "";

}  // namespace

const char* gameModeName(GameMode mode) {
    switch (mode) {
        case GameMode::Cheat: return "Cheat";
        case GameMode::Debug: return "Debug";
        case GameMode::DebugCheat: return "Debug & Cheat";
        case GameMode::Hint: return "Hint";
        case GameMode::Release: return "Release";
    }
    // Reached for a number outside the named modes, which a cast to GameMode can produce.
    return "Unknown";
}

// ---------------------------------------------------------------------------------------
// Construction and the singleton

Game* Game::getInstance() {
    // The pointer is set before init runs, so code called from init that asks for the instance
    // gets this one instead of building a second. If the allocation fails, null is returned and
    // the next call tries again.
    if (!_instance) {
        _instance = new (std::nothrow) Game();
        if (_instance) _instance->init();
    }
    return _instance;
}

// The destructor already clears _instance; the second assignment keeps the pointer null in either
// case. The sounds and the walk cycles are dropped as well, so that a later getInstance does not
// start with those of the old game.
void Game::destroyInstance() {
    delete _instance;
    _instance = nullptr;
    AudioManager::destroyInstance();
    CharAI::forgetWalkCycles();
}

// Reads the visible area from the director, so the design resolution has to be set before the
// first getInstance; AppDelegate does so before startGame. Nothing is loaded here: that is left to
// init, once _instance is set.
Game::Game() {
    engine::Director& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();
    const engine::Size frame = director.getFrameSize();
    SCREEN_BASE_SIZE = engine::Vec2(640.f, 960.f);
    SCREEN_CENTER = engine::Vec2(origin.x + visible.width / 2, origin.y + visible.height / 2);
    // This is the upper right corner of the visible area and not only its extent: with an origin
    // of x = 10 and a visible width of 640 it gives x = 650, and the centre above lies at 330.
    SCREEN_SIZE = engine::Vec2(origin.x + visible.width, origin.y + visible.height);
    SCREEN_GL_SIZE = engine::Vec2(frame.width, frame.height);
    engine::log("Screen size: width %f height %f view size: width %f height %f",
                static_cast<double>(SCREEN_SIZE.x), static_cast<double>(SCREEN_SIZE.y),
                static_cast<double>(SCREEN_GL_SIZE.x), static_cast<double>(SCREEN_GL_SIZE.y));
    engine::srand(engine::seedOfThisRun());
    gameMode = static_cast<GameMode>(5);
    storeReviewListener = nullptr;
    gameCenterListener = nullptr;
    socialShareListener = nullptr;
    clickAdsListener = nullptr;
    CommonFunction::getInstance()->setShareCallback(nullptr);
    isInitialized = false;
}

Game::~Game() {
    using namespace engine::kit;
    // Each service is released only if this object is still its listener, so destroying an old
    // Game does not cut off a newer one. The same holds for _instance below.
    if (GamesService::getListener() == this) GamesService::removeListener();
    if (StoreReview::getListener() == this) StoreReview::removeListener();
    if (SocialNetwork::getListener() == this) SocialNetwork::removeListener();
    if (_instance == this) _instance = nullptr;
}

// ---------------------------------------------------------------------------------------
// Start-up

void Game::init() {
    // A second call does nothing, so the listeners, the ads and the start counter are not set up
    // twice. The flag goes up at once and not at the end, which also stops a nested call.
    if (isInitialized) return;
    isInitialized = true;
    GameConfig& config = GameConfig::instance();

    // Plug-in kit: social network (nobody listens), store review and games service.
    engine::kit::SocialNetwork::init();
    engine::kit::StoreReview::init();
    engine::kit::StoreReview::setListener(this);
    engine::kit::GamesService::init();
    engine::kit::GamesService::setListener(this);
    // Comes after setListener, so that a change of connection status caused by the sign-in finds
    // Game listening.
    signInGameCenter();

    // Java side.
    CommonFunction* java = CommonFunction::getInstance();
    java->initGameShare();
    const std::string shareLink = config.get(config::kShareLink);
    java->setGameShareInfo("Title", "Desc", shareLink.c_str(), "share.png");
    java->initGameCenter();

    // The maker's ad server; answered later.
    VORNE::getInstance()->logIn();

    // Ads by the device language.
    AdsManager* ads = AdsManager::getInstance();
    // The language chosen here must agree with the test in ShowInterstitial, which uses the
    // i-mobile interstitial only on Japanese devices, where this branch has set it up.
    if (isJapanese()) {
        const std::string server = config.get(config::kAdServerAddress);
        ads->initBannerAdGeneration();
        ads->createBannerAdGeneration("0", config.get(config::kBannerSpotId), SCREEN_CENTER.x, 50,
                                      320, 50, SCREEN_SIZE.x, SCREEN_SIZE.y, SCREEN_GL_SIZE.x,
                                      SCREEN_GL_SIZE.y, "bottom");
        ads->createBannerAdGeneration("1", config.get(config::kRectangleSpotId), SCREEN_CENTER.x,
                                      250, 320, 250, SCREEN_SIZE.x, SCREEN_SIZE.y,
                                      SCREEN_GL_SIZE.x, SCREEN_GL_SIZE.y, "bottom");
        ads->createWebViewAds(0, server + "/ad/ios/Brackenhold2/android_native.php",
                              engine::Size(114, 114),
                              engine::Vec2(SCREEN_SIZE.x - 57 - 20, SCREEN_SIZE.y - 290));
        ads->initInterstitialImobile(config.get(config::kImobilePublisherId),
                                     config.get(config::kImobileMediaId),
                                     config.get(config::kImobileSpotId));
        ads->setVideoRatio(server + "/ad/ios/brackenhold/getVideoAdsRateAndroid.php");
        ads->initVideoAdfurikun(config.get(config::kVideoAppId));
    } else {
        ads->createBannerAdmob("Banner");
    }

    // Runs before loadStartUpData, and the order matters for offlineCatchUpDone: once the tutorial
    // is past step 24 loadData sets it to false, and loadStartUpData then replaces that with the
    // saved flag.
    loadData();

    // Records and achievements exist before anything can add gold.
    BattleRecManager::destroyInstance();
    BattleRecManager* records = new (std::nothrow) BattleRecManager();
    if (records) records->init();
    AchManager::destroyInstance();
    // The local pointer is not lost: AchManager::init registers the object as the instance. The
    // old instance is destroyed first because init would otherwise overwrite the only pointer to
    // it.
    AchManager* achievements = new (std::nothrow) AchManager();
    if (achievements) achievements->init();

    showFBPromoteDialog();

    loadStartUpData();

    fontNameSub = "fonts/HiraPro W3.otf";
    fontName = "fonts/HiraPro W3.otf";
    fontNameBold = "fonts/Hiragino Kaku Gothic ProN W6.otf";

    AudioManager* audio = AudioManager::getInstance();
    static const char* const kMusic[] = {
        "sounds/mp3/NSF-410-05.mp3", "sounds/mp3/NSF-380-04.mp3", "sounds/mp3/NSR-448-06.mp3",
        "sounds/BGM/410-09.mp3",     "sounds/mp3/NSS-5003-01.mp3", "sounds/mp3/NSF-434-12.mp3",
        "sounds/BGM/196-67.mp3",     "sounds/BGM/252-08.mp3",      "sounds/BGM/SC-7664.mp3",
        "sounds/BGM/258-56.mp3",     "sounds/BGM/279-37.mp3",
    };
    for (const char* file : kMusic) audio->preloadBgm(file);
    static const char* const kEffects[] = {
        "sounds/SFX/monster1.mp3",
        "sounds/SFX/278-78.mp3",
        "sounds/SFX/pyoro37_a.wav",
        "sounds/SFX/power37.wav",
        "sounds/SFX/S232-62.mp3",
        "sounds/SFX/coin06.wav",
        "sounds/SFX/factory_siren1.mp3",
        "sounds/SFX/missile_lockon.mp3",
        "sounds/SFX/magic-cure4.mp3",
        "sounds/SFX/magic-cure2.mp3",
        "sounds/SFX/cursor18.wav",
        "sounds/SFX/cursor20.wav",
        "sounds/SFX/explosion_big.mp3",
        "sounds/SFX/explosion_small.mp3",
        "sounds/SFX/purchase_fail.mp3",
        "sounds/SFX/step00.wav",
        "sounds/SFX/S282-57.mp3",
        "sounds/SFX/coin06.wav",
        "sounds/SFX/tympani-roll1.mp3",
        "sounds/SFX/roll-finish1.mp3",
        "sounds/SFX/Summon/voice031.wav",
        "sounds/SFX/Summon/monster-growl1.mp3",
        "sounds/SFX/Summon/eco01.wav",
        "sounds/SFX/Summon/wing1.mp3",
        "sounds/SFX/Summon/mecha11_a.wav",
        "sounds/SFX/Summon/magic-electron2.mp3",
        "sounds/SFX/Summon/magic-wind1.mp3",
        "sounds/SFX/Summon/sword-slash4.mp3",
        "sounds/SFX/Summon/magic-ice2.mp3",
        "sounds/SFX/Summon/magic-flame1.mp3",
        "sounds/SFX/Summon/sword-slash5.mp3",
        "sounds/SFX/Summon/highspeed-movement1.mp3",
        "sounds/SFX/Summon/sword-gesture1.mp3",
        "sounds/SFX/Summon/iainuki1.mp3",
        "sounds/SFX/Summon/sword-slash1.mp3",
    };
    for (const char* file : kEffects) audio->preloadSfx(file);

    // A damaged counter starts again from 0 rather than from -1.
    int count = data()->loadData("KEY_START_COUNT", 0, true);
    // One is taken off the largest int before the addition, so the count stays there instead of
    // overflowing. A stored 7 gives 8, a stored -4 gives 1.
    startCount = (count < 0 ? 0 : (count == std::numeric_limits<int>::max() ? count - 1 : count)) + 1;
    data()->saveData("KEY_START_COUNT", startCount, true);
}

// Fills the fields that are read once per run; tutorialStatus, stone, the daily rewards and the
// times of sharing and of the rare boss belong to loadData. Call it only at start-up, because it
// would replace gold and battle power in memory with what was last saved.
void Game::loadStartUpData() {
    DataManager* dm = data();
    // Index 0 is read along with floors 1 to 10, but clampLoadedValues holds its level to 0..3,
    // while the floors have no upper limit beyond the type.
    for (int i = 0; i <= 10; ++i) {
        layerLevel[i] = dm->loadData(indexedKey("DATA_SAVE_USER_LATER_LEVEL", i).c_str(), 0, true);
        disableCategory[i] =
            dm->loadData(indexedKey("DATA_SAVE_USER_DISABLE_CATEGORY", i).c_str(), false, true);
    }
    enabledLayers = dm->loadData("DATA_SAVE_USER_ENABLED_LATER", 1, true);
    bossLevel = dm->loadData("DATA_SAVE_USER_AddBossLv", 1, true);
    // Not read from the store: each run begins at level 1.
    cannonLevel = 1;

    battlePower = loadInt64("DATA_SAVE_USER_BATTLE_POWER", "0");
    gold = loadInt64("DATA_SAVE_SCORE", "0");
    totalGold = loadInt64("DATA_SAVE_TOTAL_SCORE", "0");

    for (int lv = 1; lv <= 10; ++lv) {
        for (int i = 0; i < 3; ++i) {
            itemBought[lv][i] = dm->loadData(indexedKey("DATA_UNLOCK_LIST", lv, i).c_str(), false, true);
        }
        // The default of 0 does not survive: clampLoadedValues raises it to 1 at the end of this
        // method.
        needPower[lv] = loadInt64(indexedKey("DATA_SAVE_USER_NEED_POWER", lv).c_str(), "0");
    }

    offlineCatchUpDone = dm->loadData("MY_SAVED_TIME_GAME_FLAG", true, true);
    // Read before the line below stores false, so it is true only while no run has written the
    // flag yet.
    isFirstStart = dm->loadData("MY_FIRST_START_GAME_FLAG", true, true);
    dm->saveData("MY_FIRST_START_GAME_FLAG", false, true);

    standbyKnights = dm->loadData("DEFENSE_LEVEL", 0, true);
    casinoCooldown = dm->loadData("CASINO_SHOW_COURT", 0.f, true);
    casualtiesInBattle = loadInt64("TOTAL_CASUALTIES_IN_THIS_BATTLE", "0");
    cannonAttacksInBattle = loadInt64("TOTAL_CANNON_ATTACK_IN_THIS_BATTLE", "0");

    const int64_t now = engine::nowSeconds();
    const std::string nowText = int64Text(now);
    const int64_t firstStart = loadInt64("FIRST_START_GAME_TIME", nowText);
    firstStartTime = storedTime(firstStart);
    // With no stored entry the default comes back, which is the current second, and so equality
    // marks the first start. A first start at 1000 stores "1000"; a start at 5000 reads 1000,
    // differs from now and leaves the entry alone. The value is compared before storedTime limits
    // it, so the limit cannot disturb the test.
    if (firstStart == now) {
        dm->saveData("FIRST_START_GAME_TIME", nowText, true);
        const std::tm t = engine::localTimeOf(now);
        const int year = t.tm_year + 1900, month = t.tm_mon + 1;
        char date[128];
        // Tens and units are printed apart to keep leading zeros: 7 March 2024 at 09:05 becomes
        // "2024/03/07   09:05".
        std::snprintf(date, sizeof date, "%d/%d%d/%d%d   %d%d:%d%d", year, month / 10, month % 10,
                      t.tm_mday / 10, t.tm_mday % 10, t.tm_hour / 10, t.tm_hour % 10,
                      t.tm_min / 10, t.tm_min % 10);
        dm->saveData("SAVE_START_GAME_TIME", date, true);
    }

    spUnitCharges = dm->loadData("TOTAL_CAN_USE_UNIT", 10, true);
    spUnitRechargeTime = dm->loadData("IAP_COURT_TIME", 3600, true);
    coinMillionShown = dm->loadData("COIN_MILLION_SHOWN", false, true);
    coinBillionShown = dm->loadData("COIN_BILLION_SHOWN", false, true);
    coinTrillionShown = dm->loadData("COIN_TRILLION_SHOWN", false, true);

    clampLoadedValues();
}

// Also called by AppDelegate at each return to the foreground, where it overwrites the fields in
// memory. A change to tutorialStatus, isTrueEnding or stone must therefore be in the store before
// the game is left; removeSpriteCallBack, for one, saves stone with each crystal.
void Game::loadData() {
    DataManager* dm = data();
    tutorialStatus = dm->loadData("DATA_SAVE_TUTORIAL_STATUS", 0, true);
    isTrueEnding = dm->loadData("KEY_TRUE_ENDING", false, true);
    stone = dm->loadData("KEY_STONE", 0, true);
    // Needed before the test below, which may return early: tutorialStatus and stone have to be in
    // range on that path as well. Up to step 24 the date, rewards and times further down keep
    // their present values.
    clampLoadedValues();
    if (tutorialStatus <= 24) return;

    offlineCatchUpDone = false;

    // Cleared first, so that a missing entry leaves 0 and 0 and not the date from an earlier load.
    saveDateYear = 0;
    saveDateDay = 0;
    std::string date = dm->loadData("KEY_SAVE_DATE", "", true);
    if (!date.empty()) {
        std::vector<std::string> pieces = split(date, ",");
        saveDateYear = pieces.size() > 0 ? toInt32(pieces[0]) : 0;
        saveDateDay = pieces.size() > 1 ? toInt32(pieces[1]) : 0;
    }

    // Cleared for the same reason: a list shorter than ten leaves the remaining days at 0. Pieces
    // after the tenth are ignored.
    for (int& day : dailyRewardStatus) day = 0;
    std::string rewards = dm->loadData("KEY_DAILY_REWARDS", "", true);
    if (!rewards.empty()) {
        std::vector<std::string> pieces = split(rewards, ",");
        for (size_t d = 0; d < 10 && d < pieces.size(); ++d) {
            dailyRewardStatus[d] = toInt32(pieces[d]);
        }
    }

    rareBossStayTime = dm->loadData("MY_RARE_BOSS_STAY_TIME", 0.f, true);
    shareTime = storedTime(loadInt64("KEY_SHARE_TIME", "0"));
    clampLoadedValues();
}

// Goes over the fields of both loaders whichever one calls it, so it must be harmless to values
// already in use; running it twice changes nothing more. Where the upper bound is the largest
// int32, only the lower bound has an effect. A newly loaded number with a limited range needs its
// line here.
void Game::clampLoadedValues() {
    layerLevel[0] = clampTo<int32_t>(layerLevel[0], 0, 3);
    for (int i = 1; i <= 10; ++i) layerLevel[i] = clampTo<int32_t>(layerLevel[i], 0, std::numeric_limits<int32_t>::max());
    enabledLayers = clampTo<int32_t>(enabledLayers, 1, 10);
    bossLevel = clampTo<int32_t>(bossLevel, 1, std::numeric_limits<int32_t>::max());
    standbyKnights = clampTo<int32_t>(standbyKnights, 0, 10);
    spUnitCharges = clampTo<int32_t>(spUnitCharges, 0, 20);
    spUnitRechargeTime = clampTo<int32_t>(spUnitRechargeTime, 0, 3600);
    tutorialStatus = clampTo<int32_t>(tutorialStatus, 0, std::numeric_limits<int32_t>::max());
    stone = clampTo<int32_t>(stone, 0, std::numeric_limits<int32_t>::max());
    casinoCooldown = clampFloat(casinoCooldown, 0.f, 5400.f);
    // Only NaN is replaced here; negative and large times stay as they were read, unlike
    // casinoCooldown, which is held to 0..5400.
    if (std::isnan(rareBossStayTime)) rareBossStayTime = 0.f;
    for (int lv = 1; lv <= 10; ++lv) {
        if (needPower[lv] < 1) needPower[lv] = 1;
    }
    if (gold < 0) gold = 0;
    if (totalGold < 0) totalGold = 0;
    if (battlePower < 0) battlePower = 0;
    if (casualtiesInBattle < 0) casualtiesInBattle = 0;
    if (cannonAttacksInBattle < 0) cannonAttacksInBattle = 0;
    for (int& day : dailyRewardStatus) day = clampTo<int32_t>(day, 0, 2);
    saveDateYear = clampTo<int32_t>(saveDateYear, 0, std::numeric_limits<int32_t>::max());
    // The range of tm_yday, which counts from 0 and reaches 365 on the last day of a leap year.
    saveDateDay = clampTo<int32_t>(saveDateDay, 0, 365);
}

// ---------------------------------------------------------------------------------------
// Saves

int64_t Game::storedTime(int64_t seconds) { return std::clamp<int64_t>(seconds, 0, kLatestStoredTime); }

// The score sent is 32 bits wide while battle power has 64, so it is limited and not cut:
// 3000000000 is sent as 2147483647, and a negative power as 0. A plain cast could turn a large
// power into a negative score.
int32_t Game::leaderboardScore(int64_t power) {
    if (power > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (power < 0) return 0;
    return static_cast<int32_t>(power);
}

// Writes the totals that change during play and reports battle power to the leaderboard. It does
// not cover all progress: stone, the daily rewards and the coin flags are saved where they change
// or by their own methods.
void Game::SaveProcess() {
    DataManager* dm = data();
    // One commit, synced: a power cut costs at most the seconds since the last autosave.
    DataManager::Batch saved(true);
    dm->saveData("TOTAL_CASUALTIES_IN_THIS_BATTLE", int64Text(casualtiesInBattle), true);
    dm->saveData("DATA_SAVE_SCORE", int64Text(gold), true);
    dm->saveData("DATA_SAVE_TOTAL_SCORE", int64Text(totalGold), true);
    dm->saveData("DATA_SAVE_USER_BATTLE_POWER", int64Text(battlePower), true);
    dm->saveData("IAP_COURT_TIME", spUnitRechargeTime, true);
    submitScore(GameConfig::instance().get(config::kLeaderboardId, kLeaderboardFallback),
                leaderboardScore(battlePower));
}

// Stores tm_year and tm_yday as they are, years since 1900 and days since 1 January: 7 March 2024
// is "124,66". A comparison with the loaded fields must use the same bases.
void Game::SaveDailyDate() {
    const std::tm t = engine::localTimeNow();
    saveDateYear = t.tm_year;
    saveDateDay = t.tm_yday;
    char text[32];
    std::snprintf(text, sizeof text, "%i,%i", saveDateYear, saveDateDay);
    data()->saveData("KEY_SAVE_DATE", text, true);
}

// Writes the ten days in order, for example "2,1,0,0,0,0,0,0,0,0". loadData assigns the pieces by
// position, so the order and the comma must stay the same in both.
void Game::SaveDailyReward() {
    std::string text;
    char item[16];
    for (int d = 0; d < 10; ++d) {
        std::snprintf(item, sizeof item, "%i", dailyRewardStatus[d]);
        if (d) text += ",";
        text += item;
    }
    data()->saveData("KEY_DAILY_REWARDS", text, true);
}

// ---------------------------------------------------------------------------------------
// Gold

namespace {
// The limit is moved to the other side of the comparison, since testing x + a itself would already
// overflow. With x five below the maximum and a = 10, x is greater than maximum - 10 and the
// maximum is returned.
int64_t saturatingAdd(int64_t x, int64_t a) {
    if (a > 0 && x > kInt64Max - a) return kInt64Max;
    if (a < 0 && x < kInt64Min - a) return kInt64Min;
    return x + a;
}
}  // namespace

// Both totals are updated first, because the flags and achievements below are judged by the new
// gold. They look at gold in hand and not at totalGold.
void Game::addCoin(int64_t amount) {
    gold = saturatingAdd(gold, amount);
    totalGold = saturatingAdd(totalGold, amount);

    DataManager* dm = data();
    // The flag is stored only when it changes, so later calls above the limit write nothing and a
    // fall below it does not reset it. The three limits are 10 million, 10 billion and 10
    // trillion, and reaching one exactly is not enough.
    if (gold > 10000000LL && !coinMillionShown) {
        coinMillionShown = true;
        dm->saveData("COIN_MILLION_SHOWN", true, true);
    }
    if (gold > 10000000000LL && !coinBillionShown) {
        coinBillionShown = true;
        dm->saveData("COIN_BILLION_SHOWN", true, true);
    }
    if (gold > 10000000000000LL && !coinTrillionShown) {
        coinTrillionShown = true;
        dm->saveData("COIN_TRILLION_SHOWN", true, true);
    }

    AchManager* ach = AchManager::getInstance();
    if (!ach) return;
    static const int64_t kThresholds[3] = {1000000LL, 100000000LL, 100000000000LL};
    // The loop index is also the achievement index, so these must remain achievements 0 to 2. One
    // large gain can unlock several: going from 0 to 200000000 passes the first two thresholds.
    for (int i = 0; i < 3; ++i) {
        if (gold > kThresholds[i] && !ach->isAchUnlock(i)) ach->UnlockAch(i);
    }
    // UnlockAch does not save, so this call is what keeps the new flags. It runs on each addCoin,
    // whether or not something was unlocked.
    ach->saveData();
}

// ---------------------------------------------------------------------------------------
// Modes and helpers

void Game::setMode(GameMode mode) {
    gameMode = mode;
    engine::log("Game mode set to %s", gameModeName(mode));
}

// DebugCheat counts as both debug and cheat, so this and isCheatMode can be true together.
bool Game::isDebugMode() const {
    return gameMode == GameMode::Debug || gameMode == GameMode::DebugCheat;
}

bool Game::isCheatMode() const {
    return gameMode == GameMode::Cheat || gameMode == GameMode::DebugCheat;
}

bool Game::isHintMode() const { return gameMode == GameMode::Hint; }

// Languages other than Japanese and Chinese fall back to English. Chinese is spelled "cn" here and
// not by its ISO code "zh", so names built from the result must do the same.
std::string Game::getLanguage() {
    switch (engine::Application::instance().getCurrentLanguage()) {
        case engine::LanguageType::JAPANESE: return "ja";
        case engine::LanguageType::CHINESE: return "cn";
        default: return "en";
    }
}

std::string Game::changeImageByLanguage(std::string base) { return base + ".png"; }

// True for screens squatter than about 16:9: 960 / 640 = 1.5 gives true, 1280 / 640 = 2 gives
// false and counts as tall.
bool Game::checkScreenSize() const { return SCREEN_SIZE.y / SCREEN_SIZE.x < 1.7777778f; }

bool Game::isTallScreenSize() const { return !checkScreenSize(); }

std::vector<std::string> Game::split(std::string text, std::string delimiter) {
    std::vector<std::string> pieces;
    // An empty delimiter would never advance: the whole text is one piece.
    if (delimiter.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    // The added delimiter closes the last piece, so the loop needs no special case for it. Empty
    // pieces are kept: "1,,3" gives "1", "" and "3", which lets the readers of saved lists go by
    // position. An empty text gives one empty piece, not none.
    text += delimiter;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t found = text.find(delimiter, pos);
        // Can happen with a longer delimiter that overlaps the end of the text: "a-" split by "--"
        // becomes "a---", and after the piece "a" a single "-" is left over.
        if (found == std::string::npos) break;
        pieces.push_back(text.substr(pos, found - pos));
        pos = found + delimiter.size();
    }
    return pieces;
}

// Reads the leading number and ignores what follows: "12abc" gives 12, text without digits gives
// 0, and a number too large for 64 bits gives the end of the range.
int64_t Game::toInt64(const std::string& text) {
    return static_cast<int64_t>(std::strtoll(text.c_str(), nullptr, 10));
}

// Goes through 64 bits so that a large number is limited instead of wrapped: "3000000000" gives
// 2147483647.
int32_t Game::toInt32(const std::string& text) {
    const int64_t v = toInt64(text);
    return static_cast<int32_t>(clampTo<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
}

std::string Game::GetStringByComment(int64_t value) { return Trillion::getNumStringWithSymbol(value, ","); }

// ---------------------------------------------------------------------------------------
// Platform services

using engine::kit::GamesService;

void Game::signInGameCenter() { GamesService::signin(); }
void Game::signOutGameCenter() { GamesService::signout(); }
bool Game::isSignedInGameCenter() { return GamesService::isSignedIn(); }
std::string Game::getGameCenterAccountId() { return GamesService::getPlayerId(); }
std::string Game::getGameCenterAccountInfo(const std::string& field) {
    return GamesService::getPlayerAccountField(field);
}
void Game::submitScore(const std::string& boardName, int32_t score) {
    GamesService::submitScore(boardName, score);
}
// When signed out this only starts the sign-in; the request is not remembered, so the caller has
// to ask again afterwards. showAchievements and retrieveScore work the same way.
void Game::showLeaderboard(const std::string& boardName, bool all) {
    if (!isSignedInGameCenter()) {
        signInGameCenter();
        return;
    }
    GamesService::showLeaderboard(all ? std::string() : boardName);
}
void Game::unlockAchievement(const std::string& name) { GamesService::unlockAchievement(name); }
void Game::incrementAchievement(const std::string& name, int increment) {
    GamesService::incrementAchievement(name, increment);
}
void Game::showAchievements() {
    if (!isSignedInGameCenter()) {
        signInGameCenter();
        return;
    }
    GamesService::showAchievements();
}
void Game::retrieveScore(const std::string& boardName, int timeSpan, int collectionType) {
    if (!isSignedInGameCenter()) {
        signInGameCenter();
        return;
    }
    GamesService::getMyScore(boardName, timeSpan, collectionType);
}
// Keeps a bare pointer, as the other listener setters do: there is one listener at a time, Game
// does not own it, and it must be replaced or set to null before it is destroyed.
void Game::setGameCenterListener(GameCenterListener* listener) { gameCenterListener = listener; }

void Game::review() {
    // The listener hears of the rating before the store page opens, so the call means that the
    // player was sent there, not that a rating was given.
    if (storeReviewListener) storeReviewListener->onStoreReviewRated();
    const std::string page = GameConfig::instance().get(config::kStoreAppPage);
    char query[512];
    std::snprintf(query, sizeof query, "/store/apps/details?id=%s",
                  CommonFunction::getInstance()->getPackageName().c_str());
    engine::Application::instance().openURL(page + query);
}
void Game::showReview(bool force) { engine::kit::StoreReview::show(force); }
void Game::showSignificantEventReview(bool canPromptNow) {
    engine::kit::StoreReview::userDidSignificantEvent(canPromptNow);
}
void Game::setStoreReviewListener(::StoreReviewListener* listener) { storeReviewListener = listener; }

void Game::logInFacebook() { engine::kit::SocialNetwork::login(); }
void Game::logOutFacebook() { engine::kit::SocialNetwork::logout(); }
bool Game::isLoggedInFacebook() { return engine::kit::SocialNetwork::isLoggedIn(); }
void Game::calcTrillionAfterSleep() {}

void Game::setSocialShareListener(SocialShareListener* listener) {
    socialShareListener = listener;
    CommonFunction* java = CommonFunction::getInstance();
    // The callbacks are static functions that find the listener through _instance. A null listener
    // removes both of them.
    java->setShareCallback(listener ? &Game::onSocialShareSuccess : nullptr);
    java->setShareFailCallback(listener ? &Game::onSocialShareFail : nullptr);
}

void Game::onSocialShareSuccess() {
    // Both pointers are tested because the answer to a share may come after destroyInstance or
    // after the listener was taken away.
    if (_instance && _instance->socialShareListener) _instance->socialShareListener->onSocialShareSuccess();
}

void Game::onSocialShareFail() {
    if (_instance && _instance->socialShareListener) _instance->socialShareListener->onSocialShareFail();
}

void Game::setClickListener(ClickAdsListener* listener) { clickAdsListener = listener; }

void Game::onCommonCallback(const std::string& key, const std::string& value) {
    engine::log("Game: onCommonCallback %s %s", key.c_str(), value.c_str());
    if (!_instance || !_instance->clickAdsListener) return;
    // The key only has to contain "ClickAds"; other keys are logged and dropped. After that
    // exactly "1" means success, and an empty or different value is reported as a failure.
    if (key.find("ClickAds") == std::string::npos) return;
    if (value == "1") {
        _instance->clickAdsListener->onClickAdsOK();
    } else {
        _instance->clickAdsListener->onClickAdsNG();
    }
}

void Game::ShowInterstitial() {
    if (isJapanese()) {
        AdsManager::getInstance()->showInterstitialImobile();
    } else {
        AdsManager::getInstance()->showChartboost("Static-Interstitial");
    }
}

void Game::showFBPromoteDialog() {
    if (isJapanese()) return;
    const std::string message = LocalizedString("MSG_FB", "ERROR");
    const std::string cancel = LocalizedString("CANCEL_TEXT", "ERROR");
    const std::string ok = LocalizedString("TXT_OK", "ERROR");
    const std::string link = LocalizedString("LINK_FB", "ERROR");
    engine::Settings& store = engine::Settings::instance();
    const int64_t now = engine::nowSeconds();
    // In 64 bits, still a plain int entry: a time past 2038 neither wraps nor shows the
    // invitation at every return.
    const int64_t last = storedTime(store.getInt64("DIALOG_FB_LAST_TIME", 0));
    // Shows the invitation when at least 604800 seconds, seven days, have passed. Without a stored
    // time last is 0, so the first call shows it. The time is stored on showing, whatever the
    // player answers, which matters because this runs at start-up and at each return to the
    // foreground.
    if (now - last > 604799) {
        CommonFunction::getInstance()->showDialogAds("Kestrovan Tech.", message, cancel, ok, link);
        store.setInt64("DIALOG_FB_LAST_TIME", now);
    }
}

// ---------------------------------------------------------------------------------------
// Plug-in kit handlers

void Game::onLogin(bool, const std::string&) {}
// init registers Game with the store review and the games service but not with the social network,
// so these handlers carry no work.
void Game::onSharedSuccess(const std::string&) {}
void Game::onSharedFailed(const std::string&) {}
void Game::onSharedCancel() {}
void Game::onAPI(const std::string&, const std::string&) {}
void Game::onPermission(bool, const std::string&) {}
void Game::onFetchFriends(bool, const std::string&) {}
void Game::onRequestInvitableFriends(const std::string&) {}
void Game::onInviteFriendsWithInviteIdsResult(bool, const std::string&) {}
void Game::onInviteFriendsResult(bool, const std::string&) {}
void Game::onGetUserInfo(const std::string&) {}

void Game::onDisplayAlert() {}
void Game::onDeclineToRate() {}
void Game::onRate() {
    if (storeReviewListener) storeReviewListener->onStoreReviewRated();
}
void Game::onRemindLater() {}

// This and the handlers below pass the service's values on unchanged. An event that arrives while
// no listener is set is dropped and not kept for a later one.
void Game::onConnectionStatusChanged(int status) {
    if (gameCenterListener) gameCenterListener->onGameCenterConnectionStatusChanged(status);
}
void Game::onScoreSubmitted(const std::string& boardName, int score, bool isAllTimeBest,
                            bool isWeeklyBest, bool isDailyBest) {
    if (gameCenterListener) {
        gameCenterListener->onGameCenterScoreSubmitted(boardName, score, isAllTimeBest,
                                                       isWeeklyBest, isDailyBest);
    }
}
void Game::onMyScore(const std::string& boardName, int timeSpan, int collectionType, long score) {
    if (gameCenterListener) {
        gameCenterListener->onGameCenterScoreRetrieved(boardName, timeSpan, collectionType, score);
    }
}
void Game::onIncrementalAchievementUnlocked(const std::string& name) {
    if (gameCenterListener) gameCenterListener->onGameCenterIncrementalAchievementUnlocked(name);
}
void Game::onIncrementalAchievementStep(const std::string& name, int step) {
    if (gameCenterListener) gameCenterListener->onGameCenterIncrementalAchievementStep(name, step);
}
void Game::onAchievementUnlocked(const std::string& name, bool newlyUnlocked) {
    if (gameCenterListener) gameCenterListener->onGameCenterAchievementUnlocked(name, newlyUnlocked);
}
