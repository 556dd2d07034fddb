// The victory screen: over the frozen battlefield after a kill, the statistics since the last
// victory, its music, and a close (button or share) that pops back to the battle exactly once
// and, by level, leads into an ending.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "GameEngine/AudioManager.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/LocalizedString.h"
#include "battle/MainLayer.h"
#include "core/AchManager.h"
#include "core/BattleRecManager.h"
#include "core/GameTables.h"
#include "dialogs/EndingScene.h"
#include "dialogs/KillBossScene.h"
#include "engine/Audio.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "engine/render_support.h"
#include "support/GameFixture.h"
#include "support/SceneQuery.h"

namespace {

constexpr int64_t kNow = 1800000000;
constexpr const char* kVictoryTune = "sounds/BGM/196-67.mp3";
constexpr const char* kLastVictoryTune = "sounds/BGM/252-08.mp3";

class ShareBridge : public CommonFunction {
public:
    bool isTablet() override { return false; }
    void setGameShareInfo(const char* title, const char* text, const char* link, const char* image) override {
        shares.push_back({title, text, link, image});
    }
    void showGameShareTwitter() override { ++sheetsShown; }
    void setAdsVideoCallback(Callback, Callback, Callback, Callback) override {}

    std::vector<std::vector<std::string>> shares;
    int sheetsShown = 0;
};

}  // namespace

class VictoryScreen : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        useBridge(&bridge);
        useClock(&kNow);
        audio = recordSounds();
    }

    // The battle at a level past the tutorial, with the victory screen of the previous level's
    // boss pushed over it and entered.
    KillBossScene* openOver(int level) {
        SavedGame s = SavedGame::pastTutorial();
        s.bossLevel = level;
        start(s);
        audio->events.clear();
        bridge.shares.clear();  // the start-up's own share set-up
        engine::Director::instance().pushScene(KillBossScene::scene(nullptr));
        step(1);
        return runningLayer<KillBossScene>();
    }

    int64_t storedInt64(const char* key) { return Game::toInt64(storedText(key, "0")); }

    std::string stageMusic() const { return TitleScene::stageMusicFor(game()->bossType); }

    ShareBridge bridge;
    engine::RecordingAudioBackend* audio = nullptr;
};

TEST_F(VictoryScreen, AKillShowsItOverTheFrozenBattleAndTheCloseReturnsOnce) {
    SavedGame s = SavedGame::pastTutorial();
    s.enabledLayers = 3;
    s.bossLevel = 3;
    s.morale = 100;
    s.heroes = {{1, 20}, {2, 20}};
    start(s);
    skipLoading();
    bridge.shares.clear();
    game()->firstStartTime = kNow - 3909;
    const int beaten = boss()->type;
    field()->KilledBoss();
    step(1);
    stepSeconds(1.1);
    engine::Director& d = engine::Director::instance();
    ASSERT_EQ(d.getSceneCount(), 2u);
    engine::RefPtr<KillBossScene> victory(runningLayer<KillBossScene>());
    ASSERT_TRUE(victory);
    EXPECT_TRUE(screen()->isKillBossShown);
    ASSERT_NE(victory->screenshotSprite, nullptr);
    EXPECT_EQ(victory->screenshotSprite->getContentSize().width, Game::SCREEN_SIZE.x);
    EXPECT_EQ(victory->beatenBossType, beaten);
    EXPECT_EQ(victory->valueTexts[0], myBossNameStr[beaten - 1]);
    EXPECT_EQ(victory->valueTexts[4], "01:05:09") << "the first victory counts from the first start";

    const int64_t gold = game()->gold;
    const int64_t hp = boss()->NowBossHp();
    stepSeconds(3);
    EXPECT_EQ(game()->gold, gold);
    EXPECT_EQ(boss()->NowBossHp(), hp);

    engine::MenuItem* close = itemWithPicture(victory.get(), "UI/btn_close.png");
    ASSERT_NE(close, nullptr);
    press(close);
    EXPECT_EQ(d.getSceneCount(), 1u);
    EXPECT_EQ(runningLayer<TitleScene>(), screen());
    EXPECT_FALSE(screen()->isKillBossShown);
    EXPECT_EQ(soundEvents("playEffect", "sounds/SFX/cursor20.wav"), 1);
    EXPECT_EQ(storedText("OLD_TOTAL_CASUALTIES_IN_THIS_BATTLE"), text(game()->casualtiesInBattle));
    EXPECT_EQ(storedText("OLD_TOTAL_CANNON_ATTACK_IN_THIS_BATTLE"), text(game()->cannonAttacksInBattle));
    EXPECT_EQ(storedText("OLD_BATTLE_FINISH_TIME"), text(kNow));

    // A second close and a capture completing after the close touch nothing.
    victory->gotoMain();
    victory->saveFileComplete(true, "/data/screenshot.png");
    step(1);
    EXPECT_EQ(d.getSceneCount(), 1u);
    EXPECT_EQ(runningLayer<TitleScene>(), screen());
    EXPECT_TRUE(bridge.shares.empty());
    EXPECT_FALSE(game()->isShareBonusPending);

    const int64_t goldBack = game()->gold;
    stepSeconds(1);
    EXPECT_GT(game()->gold, goldBack) << "the battle runs again";
}

// Behind the popup the player sees the battlefield as it stood, the right way up: a band
// across the top of the field is at the top of the screen, not at the bottom.
TEST_F(VictoryScreen, TheFrozenBattleShowsUpright) {
    SavedGame s = SavedGame::pastTutorial();
    s.bossLevel = 3;
    start(s);
    skipLoading();
    engine::Director& d = engine::Director::instance();
    auto sdl = engine::createSdlRenderer(640, 960, false, "victory");
    ASSERT_NE(sdl, nullptr);
    engine::Renderer* renderer = sdl.get();
    d.setRenderer(std::move(sdl));
    const engine::Color4B red(255, 0, 0, 255);
    engine::LayerColor* band = engine::LayerColor::create(red, Game::SCREEN_SIZE.x, 40);
    band->setPosition(0, Game::SCREEN_SIZE.y - 40);
    d.getRunningScene()->addChild(band, 100000);

    field()->KilledBoss();
    ASSERT_TRUE(stepToPushedScene(3)) << "no victory screen";
    ASSERT_NE(runningLayer<KillBossScene>(), nullptr);
    step(1);  // its popup has only begun to grow
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(renderer->readPixels(w, h, px));
    ASSERT_EQ(w, 640);
    for (int x : {20, 320, 620}) {
        SCOPED_TRACE(x);
        EXPECT_PRED2(rendertest::near, rendertest::at(px, w, h, x, 950), red)
            << rendertest::str(rendertest::at(px, w, h, x, 950));
        EXPECT_FALSE(rendertest::near(rendertest::at(px, w, h, x, 10), red)) << "the band is at the bottom";
    }
    engine::TextureCache::instance().removeAll();
}

// A process ended under the victory screen (where no autosave runs) starts next time with the
// new level and with the kill's gold.
TEST_F(VictoryScreen, AProcessEndedUnderItKeepsTheKillsGold) {
    SavedGame s = SavedGame::pastTutorial();
    s.bossLevel = 3;
    s.gold = 1000;
    start(s);
    skipLoading();
    const int64_t reward = 10 * BossAI::levelKillReward(3);
    boss()->setBossHp(0);
    screen()->autosaveTime = 1000.f;  // the last autosave came just before the summon
    const int64_t before = storedInt64("DATA_SAVE_SCORE");
    field()->mainLayer->SummonMonster(0);
    ASSERT_TRUE(stepToPushedScene(10)) << "no victory screen";
    ASSERT_EQ(engine::Director::instance().getSceneCount(), 2u);
    ASSERT_NE(runningLayer<KillBossScene>(), nullptr);
    EXPECT_EQ(storedInt("DATA_SAVE_USER_AddBossLv"), 4);
    EXPECT_GE(storedInt64("DATA_SAVE_SCORE") - before, reward);
}

// The rows since the baselines the previous close stored (since the first start without
// them), with a clock set back or a lost boss type never showing stray digits or names.
TEST_F(VictoryScreen, StatisticsRows) {
    struct Case {
        const char* name;
        int storedType;  // under the beaten level; 0 leaves it missing
        const char* casualtiesBase;
        const char* summonsBase;
        int64_t finishOffset;  // baseline time - now; INT64_MIN leaves it missing
        int64_t firstStartOffset;
        int64_t casualties, summons, power;
        int morale;
        const char* rows[5];
    };
    const Case cases[] = {
        {"first victory", 4, nullptr, nullptr, INT64_MIN, -3909, 1234567, 1000, 20000, 150,
         {"ハーピー", "1,234,567", "30,000", "1,000", "01:05:09"}},
        {"since the last close", 15, "1000", "7", -(123 * 3600 + 4 * 60 + 5), -1, 1500, 7, 999, 100,
         {"最後のダークロード", "500", "999", "0", "123:04:05"}},
        {"clock set back", 0, "2000", "9", 100, -1, 1500, 7, 0, 100, {"", "0", "0", "0", "00:00:00"}},
        {"type out of range", 16, nullptr, nullptr, INT64_MIN, 50, 0, 0, 5, 50, {"", "0", "2", "0", "00:00:00"}},
        {"power past the range before the division", 3, nullptr, nullptr, INT64_MIN, -1, 0, 0,
         200000000000000000LL, 150, {"クラーケン", "0", "300,000,000,000,000,000", "0", "00:00:01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Game* g = Game::getInstance();
        g->bossLevel = 6;
        DataManager* store = DataManager::getInstance();
        if (c.storedType) store->saveData("MY_BOSS_TYPE_[5]", c.storedType, true);
        if (c.casualtiesBase) store->saveData("OLD_TOTAL_CASUALTIES_IN_THIS_BATTLE", c.casualtiesBase, true);
        if (c.summonsBase) store->saveData("OLD_TOTAL_CANNON_ATTACK_IN_THIS_BATTLE", c.summonsBase, true);
        if (c.finishOffset != INT64_MIN) store->saveData("OLD_BATTLE_FINISH_TIME", text(kNow + c.finishOffset), true);
        g->firstStartTime = kNow + c.firstStartOffset;
        g->casualtiesInBattle = c.casualties;
        g->cannonAttacksInBattle = c.summons;
        g->battlePower = c.power;
        g->morale = c.morale;
        KillBossScene* layer = KillBossScene::create();
        ASSERT_NE(layer, nullptr);
        layer->initDesc();
        for (int j = 0; j < 5; ++j) EXPECT_EQ(layer->valueTexts[j], c.rows[j]) << "row " << j;
        EXPECT_EQ(layer->valueTexts[5], "");
        EXPECT_EQ(layer->captionTexts[0], "倒したモンスター:");
        EXPECT_EQ(layer->captionTexts[4], "戦闘時間:");
    }
}

TEST(VictoryNumbers, GroupsDigitsAndShowsNothingBelowZero) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},           {999, "999"},      {1000, "1,000"},
        {1000000, "1,000,000"}, {-1, "0"},     {INT64_MIN, "0"},
        {INT64_MAX, "9,223,372,036,854,775,807"},
    };
    for (const auto& [value, shown] : cases) EXPECT_EQ(KillBossScene::GetStringByComment(value), shown) << value;
}

// The victory tune, then the stage music 12.15 s later (up to the tenth boss) or at the close.
TEST_F(VictoryScreen, StageMusicComesBackOnceAfterTheTuneOrAtTheClose) {
    struct Case {
        int level;
        double closeAt;
        const char* tune;
        bool musicBeforeClose;
    };
    for (const Case& c : {Case{5, 5.0, kVictoryTune, false}, Case{5, 13.0, kVictoryTune, true},
                          Case{11, 20.0, kLastVictoryTune, false}}) {
        SCOPED_TRACE(testing::Message() << c.level << " closed at " << c.closeAt);
        TearDown();
        SetUp();
        KillBossScene* victory = openOver(c.level);
        ASSERT_NE(victory, nullptr);
        ASSERT_EQ(soundEvents("playMusic", c.tune), 1);
        stepSeconds(12.0);
        EXPECT_EQ(soundEvents("playMusic", stageMusic()), 0);
        stepSeconds(c.closeAt - 12.0);
        EXPECT_EQ(soundEvents("playMusic", stageMusic()), c.musicBeforeClose ? 1 : 0);
        victory->cancelBtnCallback(nullptr);
        step(1);
        EXPECT_EQ(soundEvents("playMusic", stageMusic()), 1) << "started once, at the latest at the close";
    }
}

// Closing by level and records: the review prompt after the second boss, ending A after the
// tenth, ending B once after the last dark lord, otherwise back to the battle.
TEST_F(VictoryScreen, ClosingLeadsIntoTheEndingOfItsLevel) {
    struct Case {
        const char* name;
        int level;
        bool lastBossCleared;
        bool trueEndingBefore;
        bool ending;
        int achievement;  // unlocked by the close, -1 none
        bool trueEndingAfter;
    };
    const Case cases[] = {
        {"second boss", 3, false, false, false, -1, false},
        {"tenth boss", 11, false, false, true, 9, false},
        {"tenth boss, last dark lord too", 11, true, false, true, 9, false},
        {"last dark lord", 14, true, false, true, 11, true},
        {"after the true ending", 14, true, true, false, -1, true},
        {"any other", 7, false, false, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        KillBossScene* victory = openOver(c.level);
        ASSERT_NE(victory, nullptr);
        BattleRecManager::getInstance()->getRecByID(14)->cleared = c.lastBossCleared;
        game()->isTrueEnding = c.trueEndingBefore;
        game()->tutorialStatus = 26;
        victory->cancelBtnCallback(nullptr);
        step(1);
        engine::Director& d = engine::Director::instance();
        EXPECT_EQ(d.getSceneCount(), c.ending ? 2u : 1u);
        EXPECT_EQ(runningLayer<EndingScene>() != nullptr, c.ending);
        EXPECT_EQ(screen()->isReviewShown, c.level == 3);
        for (int a : {9, 11}) EXPECT_EQ(AchManager::getInstance()->isAchUnlock(a), a == c.achievement) << a;
        EXPECT_EQ(game()->isTrueEnding, c.trueEndingAfter);
        EXPECT_EQ(DataManager::getInstance()->loadData("KEY_TRUE_ENDING", false, true),
                  c.trueEndingAfter && !c.trueEndingBefore);
        EXPECT_EQ(game()->tutorialStatus, c.level == 11 ? 25 : 26);
        if (c.level == 11) {
            EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 25);
        }
    }
}

TEST_F(VictoryScreen, ASuccessfulShareClosesLikeTheCloseButtonAndMarksTheBonus) {
    DataManager::getInstance()->saveData("OLD_TOTAL_CASUALTIES_IN_THIS_BATTLE", "1000", true);
    DataManager::getInstance()->saveData("MY_BOSS_TYPE_[3]", 4, true);
    SavedGame s = SavedGame::pastTutorial();
    s.bossLevel = 4;
    start(s);
    bridge.shares.clear();
    game()->casualtiesInBattle = 1500;
    engine::Director& d = engine::Director::instance();
    d.pushScene(KillBossScene::scene(nullptr));
    step(1);
    KillBossScene* victory = runningLayer<KillBossScene>();
    ASSERT_NE(victory, nullptr);
    game()->isTouchLocked = true;
    victory->saveFileComplete(true, "/data/screenshot.png");
    ASSERT_EQ(bridge.shares.size(), 1u);
    const std::vector<std::string> expected = {
        LocalizedString("APP_NAME", "ERROR"),
        "いま！500人の勇者達の犠牲によって！ハーピーは倒された！\n＃ブラッケンホールド",
        "http://" + LocalizedString("SHARE_URL_AND", "ERROR"), "/data/screenshot.png"};
    EXPECT_EQ(bridge.shares[0], expected);
    EXPECT_EQ(bridge.sheetsShown, 1);
    EXPECT_TRUE(game()->isShareBonusPending);
    EXPECT_FALSE(game()->isTouchLocked);
    step(1);
    EXPECT_EQ(d.getSceneCount(), 1u);
    EXPECT_EQ(storedText("OLD_TOTAL_CASUALTIES_IN_THIS_BATTLE"), "1500");
}

// Here no frame is ever drawn, so every capture fails: the screen stays and can be shared
// again or closed, also while a capture is still on its way. (The share button is pressed
// through its call-back: the stand-in pictures here are all of one size, so the close button
// covers it.)
TEST_F(VictoryScreen, AFailedCaptureLeavesTheScreenAndALateOneFindsItClosed) {
    KillBossScene* victory = openOver(5);
    ASSERT_NE(victory, nullptr);
    stepSeconds(0.6);  // the popup has grown
    ASSERT_NE(itemWithPicture(victory, "UI/btn_share_win.png"), nullptr);
    engine::MenuItem* close = itemWithPicture(victory, "UI/btn_close.png");
    ASSERT_NE(close, nullptr);
    engine::Director& d = engine::Director::instance();

    victory->captureBtnCallback(nullptr);
    victory->captureBtnCallback(nullptr);
    step(3);
    EXPECT_EQ(soundEvents("playEffect", "sounds/SFX/cursor18.wav"), 2);
    EXPECT_EQ(d.getSceneCount(), 2u);
    EXPECT_EQ(runningLayer<KillBossScene>(), victory);
    EXPECT_TRUE(bridge.shares.empty());
    EXPECT_FALSE(game()->isShareBonusPending);

    victory->captureBtnCallback(nullptr);
    press(close);
    step(2);  // the screen is gone before its capture completes
    EXPECT_EQ(d.getSceneCount(), 1u);
    EXPECT_EQ(runningLayer<TitleScene>(), screen());
    EXPECT_TRUE(bridge.shares.empty());
    stepSeconds(1);
    EXPECT_EQ(d.getSceneCount(), 1u);
}
