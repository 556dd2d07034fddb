// Leaving the battle screen and coming back on a fixed clock: the full save writes its
// forecast, the return pays the time away once, and the special unit's charges run.
#include <cstdint>
#include <memory>
#include <string>

#include "support/GameFixture.h"

#include "core/AchManager.h"
#include "core/AppDelegate.h"
#include "dialogs/CrystalDialog.h"
#include "dialogs/RecordDialog.h"
#include "engine/Label.h"
#include "engine/Settings.h"
#include "floors/JobFloor.h"
#include "scene/TitleSceneCatchUp.h"

namespace {

constexpr int64_t kLeft = 1800000000;

// Four floors, heroes on the first three, a boss at half HP, morale at its top.
SavedGame party() {
    SavedGame s = SavedGame::pastTutorial();
    s.enabledLayers = 4;
    s.bossLevel = 4;
    s.bossHp = BossAI::levelMaxHp(4) / 2;
    s.morale = 150;
    s.gold = 5000000;
    s.heroes = {{1, 300}, {2, 200}, {3, 100}};
    return s;
}

}  // namespace

class CatchUpReturn : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        now = kLeft - 100;
        app = std::make_unique<AppDelegate>();
        useClock(&now);
    }
    void TearDown() override {
        app.reset();
        GameFixture::TearDown();
    }

    // Plays a few seconds, then goes to the background at kLeft (the real full save).
    void playAndLeave(const SavedGame& s, int knights = 0) {
        start(s);
        field()->attackArmed = false;
        skipLoading();
        game()->standbyKnights = knights;
        now = kLeft;
        app->applicationDidEnterBackground();
    }
    // Comes back to the foreground `away` seconds later; no frame has run yet.
    void comeBack(int64_t away) {
        now = kLeft + away;
        app->applicationWillEnterForeground();
    }
    std::string hpKey() const {
        return "MY_BOSS_HP_BY_LEVEL_[" + std::to_string(game()->bossLevel) + "]";
    }
    int64_t storedInt64(const std::string& key, const char* def = "") {
        return Game::toInt64(storedText(key.c_str(), def));
    }
    bool storedFlag(const char* key, bool def) { return DataManager::getInstance()->loadData(key, def, true); }

    int64_t now = kLeft - 100;
    std::unique_ptr<AppDelegate> app;
};

TEST_F(CatchUpReturn, ReturnPaysGoldBossMoraleCooldownsAndChargesOfTheTimeAway) {
    SavedGame s = party();
    save(s);
    DataManager::getInstance()->saveData("TOTAL_CAN_USE_UNIT", 3, true);
    DataManager::getInstance()->saveData("IAP_COURT_TIME", 100, true);
    start();
    skipLoading();
    screen()->screenshotCooldown = 100.f;
    game()->casinoCooldown = 3000.f;
    now = kLeft;
    app->applicationDidEnterBackground();

    // Past the morale window (27000 s at 150 %), so the morale-50 stretch runs too.
    const int64_t away = 30000;
    comeBack(away);
    ASSERT_FALSE(game()->offlineCatchUpDone);
    const int64_t power = game()->battlePower;
    const int64_t gold = game()->gold;
    const int64_t total = game()->totalGold;
    const int morale = game()->morale;
    const int charges = game()->spUnitCharges;
    const int timeLeft = game()->spUnitRechargeTime;
    const int64_t hp = storedInt64(hpKey());
    const int64_t regen = storedInt64("MY_BOSS_HP_RECOVER_TIME", "0");
    const int64_t maxHp = boss()->NowBossMaxHp();
    ASSERT_GT(power, 0);
    ASSERT_EQ(morale, 150);
    ASSERT_GT(hp, 0);
    ASSERT_GT(regen, 0);

    screen()->checkSaveProcress();

    const catchup::Window w = catchup::simulateWindow(morale, power, hp, regen, maxHp, 27000);
    ASSERT_GT(w.gold, 0);
    EXPECT_EQ(game()->gold, gold + w.gold);
    EXPECT_EQ(game()->totalGold, total + w.gold);
    EXPECT_EQ(storedInt64("DATA_SAVE_SCORE"), game()->gold);
    EXPECT_EQ(storedInt64("DATA_SAVE_TOTAL_SCORE"), game()->totalGold);
    EXPECT_EQ(screen()->goldLabel->getString(), Game::GetStringByComment(game()->gold / 10));

    const int64_t wantHp = catchup::simulateFloorMorale(w.hp, power, regen, maxHp, away - 27000);
    EXPECT_EQ(boss()->NowBossHp(), wantHp);
    EXPECT_EQ(storedInt64(hpKey()), wantHp);

    EXPECT_EQ(game()->morale, 50);
    EXPECT_EQ(storedInt("MY_MORALE_SPEED"), 50);

    EXPECT_FLOAT_EQ(screen()->screenshotCooldown, 100.f - away);
    EXPECT_FLOAT_EQ(game()->casinoCooldown, 3000.f - away);
    EXPECT_FLOAT_EQ(DataManager::getInstance()->loadData("SCREEN_CAPTURE_COURT", 1.f, true), 100.f - away);
    EXPECT_FLOAT_EQ(DataManager::getInstance()->loadData("CASINO_SHOW_COURT", 1.f, true), 3000.f - away);

    // The first charge came after timeLeft seconds, then one an hour; the timer counts down.
    const int64_t since = away - timeLeft;
    EXPECT_EQ(game()->spUnitCharges, charges + static_cast<int>(since / 3600) + 1);
    EXPECT_EQ(game()->spUnitRechargeTime, 3600 - static_cast<int>(since % 3600));
    EXPECT_EQ(storedInt("TOTAL_CAN_USE_UNIT"), game()->spUnitCharges);
    EXPECT_EQ(storedInt("IAP_COURT_TIME"), game()->spUnitRechargeTime);
    EXPECT_EQ(screen()->spUnitTimerLabel->getString(), catchup::timerText(game()->spUnitRechargeTime));
    EXPECT_EQ(screen()->spUnitChargeLabel->getString(), std::to_string(game()->spUnitCharges));

    EXPECT_TRUE(game()->offlineCatchUpDone);
    EXPECT_TRUE(storedFlag("MY_SAVED_TIME_GAME_FLAG", false));
}

TEST_F(CatchUpReturn, KnightsAndFloorsAreLostAsTheSavedForecastPlanned) {
    // Two knights: the forecast plans them at 1..3599 s and 3600..7199 s, and the boss's
    // first attack on floor 1 at 2 × 3600 + (4 − 1 − 1) × 3 + 5 + 0..3599 s. Floors 2 and 3
    // get no attack (only the first half of the floors with heroes is planned).
    struct Case {
        int64_t away;
        int lost;
        bool floorOneDestroyed;
    };
    const Case cases[] = {{1, 0, false}, {3600, 1, false}, {7200, 2, false}, {7211 + 3600, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away);
        TearDown();
        SetUp();
        playAndLeave(party(), 2);
        ASSERT_GT(storedInt("MY_SAVED_DEFENSE_ATTACK[0]"), 0) << "the seed gives a time after the save";
        ASSERT_GT(storedInt64("MY_SAVED_BOSS_ATTACK_RANDOM[1]_ATTACK_TIME", "0"), 0);
        const int64_t lostBefore = storedInt64("TOTAL_AUTO_DEFEMSE_MISSILES_COURT", "0");

        comeBack(c.away);
        step(1);
        ASSERT_TRUE(game()->offlineCatchUpDone);

        EXPECT_EQ(game()->standbyKnights, 2 - c.lost);
        EXPECT_EQ(storedInt("DEFENSE_LEVEL", -1), 2 - c.lost);
        EXPECT_EQ(storedInt64("TOTAL_AUTO_DEFEMSE_MISSILES_COURT", "0"), lostBefore + c.lost);
        EXPECT_EQ(game()->disableCategory[1], c.floorOneDestroyed);
        EXPECT_EQ(storedFlag("DATA_SAVE_USER_DISABLE_CATEGORY_[1]", false), c.floorOneDestroyed);
        EXPECT_FALSE(game()->disableCategory[2]);
        EXPECT_FALSE(game()->disableCategory[3]);
        // Every planned time has been used: a later return cannot apply it again.
        EXPECT_EQ(storedInt("MY_SAVED_DEFENSE_ATTACK[0]", -1), 0);
        EXPECT_EQ(storedInt("MY_SAVED_DEFENSE_ATTACK[1]", -1), 0);
        for (int floor = 1; floor <= 3; ++floor)
            EXPECT_EQ(storedText(("MY_SAVED_BOSS_ATTACK_RANDOM[" + std::to_string(floor) + "]_ATTACK_TIME").c_str()),
                      "0");

        // The floor itself turns into a ruin with a cure price on the next frame.
        step(1);
        EXPECT_EQ(field()->level1->isDisableCategory(), c.floorOneDestroyed);
        if (c.floorOneDestroyed) {
            EXPECT_GT(game()->needPower[1], 0);
        }
    }
}

TEST_F(CatchUpReturn, TheTimeAwayIsPaidOnceEvenAcrossACrash) {
    playAndLeave(party(), 1);
    comeBack(3 * 3600);
    const int64_t before = game()->gold;
    step(1);
    ASSERT_TRUE(game()->offlineCatchUpDone);
    const int64_t paid = game()->gold - before;
    // Three hours at morale 150 pay far more than a frame of the gold loop.
    ASSERT_GT(paid, 1000 * LayerManager::goldPerTick(game()->battlePower, 150));
    const int64_t hp = boss()->NowBossHp();
    const int morale = game()->morale;

    // Called again, on the next frames: nothing more.
    const int64_t afterFirst = game()->gold;
    screen()->checkSaveProcress();
    EXPECT_EQ(game()->gold, afterFirst);
    EXPECT_EQ(boss()->NowBossHp(), hp);
    EXPECT_EQ(game()->morale, morale);
    step(3);
    EXPECT_LT(game()->gold - afterFirst, paid / 100);

    // The process dies before any other save; the next launch finds the time away used.
    const int64_t stored = storedInt64("DATA_SAVE_SCORE");
    now += 5;
    relaunch();
    EXPECT_TRUE(game()->offlineCatchUpDone);
    step(1);
    EXPECT_LT(game()->gold - stored, paid / 100);
    EXPECT_GE(game()->morale, morale) << "the morale loop may add a point, a second catch-up would take many";
}

TEST_F(CatchUpReturn, ALaunchAfterASavePaysTheTimeAwayOnTheScreensFirstStep) {
    playAndLeave(party(), 0);
    const int64_t stored = storedInt64("DATA_SAVE_SCORE");
    now = kLeft + 3600;
    relaunch();
    step(1);  // the screen's first own step
    EXPECT_TRUE(game()->offlineCatchUpDone);
    EXPECT_TRUE(storedFlag("MY_SAVED_TIME_GAME_FLAG", false));
    const int64_t hour = catchup::simulateWindow(150, game()->battlePower, 0, 0, 0, 3600).gold;
    const int64_t tick = LayerManager::goldPerTick(game()->battlePower, 150);
    EXPECT_GE(game()->gold - stored, hour);
    EXPECT_LE(game()->gold - stored, hour + tick);
    EXPECT_EQ(game()->morale, catchup::moraleAfter(150, 3600));
}

TEST_F(CatchUpReturn, AClockSetBackOrAMissingTimeChangesNothing) {
    // Set back: the catch-up waits, and every stored value stays as the save left it.
    playAndLeave(party(), 2);
    const std::string knight = storedText("MY_SAVED_DEFENSE_ATTACK[1]");
    const int64_t gold = storedInt64("DATA_SAVE_SCORE");
    comeBack(-600);
    step(5);
    EXPECT_FALSE(game()->offlineCatchUpDone);
    EXPECT_FALSE(storedFlag("MY_SAVED_TIME_GAME_FLAG", true));
    EXPECT_EQ(storedText("LOCAL_TIME_BY_PHONE"), std::to_string(kLeft));
    EXPECT_EQ(storedText("MY_SAVED_DEFENSE_ATTACK[1]"), knight);
    EXPECT_EQ(storedInt64("DATA_SAVE_SCORE"), gold);
    EXPECT_EQ(game()->standbyKnights, 2);
    EXPECT_EQ(game()->morale, 150);
    // Once the clock has passed the saved time again, the time since then is paid.
    now = kLeft + 3600;
    step(1);
    EXPECT_TRUE(game()->offlineCatchUpDone);
    EXPECT_EQ(game()->standbyKnights, 1);
    EXPECT_EQ(game()->morale, catchup::moraleAfter(150, 3600));

    // Missing: nothing to pay and nothing rewritten.
    TearDown();
    SetUp();
    playAndLeave(party(), 2);
    engine::Settings::instance().remove("LOCAL_TIME_BY_PHONE");
    const int64_t before = game()->gold;
    comeBack(3 * 3600);
    step(1);
    EXPECT_TRUE(game()->offlineCatchUpDone) << "no retry every frame";
    EXPECT_LT(game()->gold - before, 100 * LayerManager::goldPerTick(game()->battlePower, 150));
    EXPECT_EQ(game()->morale, 150);
    EXPECT_EQ(game()->standbyKnights, 2);
    EXPECT_GT(storedInt("MY_SAVED_DEFENSE_ATTACK[1]"), 0);
    EXPECT_FALSE(storedFlag("MY_SAVED_TIME_GAME_FLAG", true));
}

TEST_F(CatchUpReturn, AHugeTimeAwayIsBounded) {
    playAndLeave(party(), 3);
    const int64_t power = game()->battlePower;
    const int64_t gold = game()->gold;
    const int64_t hp = storedInt64(hpKey());
    const int64_t regen = storedInt64("MY_BOSS_HP_RECOVER_TIME", "0");
    comeBack(40LL * 365 * 24 * 3600);
    screen()->checkSaveProcress();
    EXPECT_TRUE(game()->offlineCatchUpDone);
    EXPECT_EQ(game()->gold - gold,
              catchup::simulateWindow(150, power, hp, regen, boss()->NowBossMaxHp(), 27000).gold);
    EXPECT_EQ(game()->morale, 50);
    EXPECT_EQ(game()->spUnitCharges, 20);
    EXPECT_EQ(game()->standbyKnights, 0);
    EXPECT_GE(boss()->NowBossHp(), 0);
    EXPECT_LE(boss()->NowBossHp(), boss()->NowBossMaxHp());
}

TEST_F(CatchUpReturn, AnUndecipherableBossHpCountsAsFullNotDead) {
    playAndLeave(party(), 0);
    engine::Settings::instance().setString(hpKey(), "%%% not a stored value %%%");
    engine::Settings::instance().flush();
    comeBack(60);
    const int64_t power = game()->battlePower;
    const int64_t regen = storedInt64("MY_BOSS_HP_RECOVER_TIME", "0");
    const int64_t maxHp = boss()->NowBossMaxHp();
    screen()->checkSaveProcress();
    const int64_t want = catchup::simulateWindow(150, power, maxHp, regen, maxHp, 60).hp;
    ASSERT_GT(want, maxHp / 2);
    EXPECT_EQ(boss()->NowBossHp(), want);
    EXPECT_EQ(storedInt64(hpKey()), want);
}

TEST_F(CatchUpReturn, RechargeLoopAddsAChargeWhenItsTimerRunsOut) {
    struct Case {
        int charges, timeLeft;
        int wantCharges;
        const char* wantText;  // a second after the charge
        bool timerShown;
    };
    const Case cases[] = {{5, 2, 6, "59:59", true}, {19, 1, 20, "00:00", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charges);
        TearDown();
        SetUp();
        save(party());
        DataManager::getInstance()->saveData("TOTAL_CAN_USE_UNIT", c.charges, true);
        DataManager::getInstance()->saveData("IAP_COURT_TIME", c.timeLeft, true);
        start();
        EXPECT_EQ(screen()->spUnitTimerLabel->getString(), catchup::timerText(c.timeLeft));
        stepSeconds(c.timeLeft + 0.05);
        EXPECT_EQ(game()->spUnitCharges, c.wantCharges);
        EXPECT_EQ(storedInt("TOTAL_CAN_USE_UNIT"), c.wantCharges);
        EXPECT_EQ(screen()->spUnitChargeLabel->getString(), std::to_string(c.wantCharges));
        EXPECT_EQ(storedInt("IAP_COURT_TIME", -1), c.wantCharges == 20 ? c.timeLeft : 3600);
        stepSeconds(1.0);
        EXPECT_EQ(screen()->spUnitTimerLabel->getString(), c.wantText);
        EXPECT_EQ(screen()->spUnitTimerLabel->isVisible(), c.timerShown);
        stepSeconds(5.0);
        EXPECT_EQ(game()->spUnitCharges, c.wantCharges) << "no charge past 20, none before the hour";
        if (c.wantCharges == 20) {
            EXPECT_EQ(game()->spUnitRechargeTime, 0);
        }
    }
}

TEST_F(CatchUpReturn, TheUnitTriggerSpendsAChargeOnlyWhenOneIsFree) {
    save(party());
    DataManager::getInstance()->saveData("TOTAL_CAN_USE_UNIT", 1, true);
    start();
    skipLoading();
    game()->isTouchLocked = true;
    screen()->spUnitBtnCallBack(nullptr);
    EXPECT_EQ(game()->spUnitCharges, 1);
    game()->isTouchLocked = false;
    screen()->spUnitBtnCallBack(nullptr);
    EXPECT_EQ(game()->spUnitCharges, 0);
    EXPECT_EQ(storedInt("TOTAL_CAN_USE_UNIT", -1), 0);
    screen()->spUnitBtnCallBack(nullptr);
    EXPECT_EQ(game()->spUnitCharges, 0);
}

namespace {

// Gold of `seconds` away at a morale that starts at 150 and stays above 100 throughout:
// each second pays P × m / 100 / 5 with m = 150 − k / 180, truncated. The sum of m is
// 150·s − (s − 1)·s / 360; the truncation costs less than one tenth a second.
struct GoldRange {
    double low, high;
};
GoldRange goldAtTopMorale(int64_t power, int64_t seconds) {
    const double s = static_cast<double>(seconds);
    const double exact = static_cast<double>(power) * (150.0 * s - (s - 1.0) * s / 360.0) / 500.0;
    return {exact - s - exact * 1e-6, exact + exact * 1e-6};
}

}  // namespace

TEST_F(CatchUpReturn, ACrystalGrantDuringPlayLeavesTheCatchUpAloneAcrossACrash) {
    struct Grant {
        const char* name;
        void (*give)(TitleScene*, Game*);
    };
    const Grant grants[] = {
        {"login bonus",
         [](TitleScene* t, Game* g) {
             g->dailyRewardStatus[0] = 1;
             t->btnDailyReward(nullptr, 0);
         }},
        {"video reward",
         [](TitleScene* t, Game*) {
             t->isVideoRewardUnpaid = true;
             t->btnRewardCallBack(nullptr);
         }},
        {"crystal dialog",
         [](TitleScene* t, Game*) {
             t->crystalDialog->onAdsVideoReward();
             t->crystalDialog->onAdsVideoClosed();
         }},
        {"record book",
         [](TitleScene* t, Game*) {
             AchManager::getInstance()->UnlockAch(0);
             t->recordDialog->btnAchCallBack(nullptr, 0);
         }},
    };
    for (const Grant& grant : grants) {
        SCOPED_TRACE(grant.name);
        TearDown();
        SetUp();
        playAndLeave(party(), 0);
        comeBack(3600);
        step(1);
        ASSERT_TRUE(storedFlag("MY_SAVED_TIME_GAME_FLAG", false)) << "the return's catch-up ran";

        // Ten minutes of live play later, crystals are granted, then the process dies.
        now += 600;
        const int stones = game()->stone;
        grant.give(screen(), game());
        ASSERT_GT(storedInt("KEY_STONE"), stones) << "the grant itself is saved";
        const int64_t gold = storedInt64("DATA_SAVE_SCORE");
        const int morale = game()->morale;
        EXPECT_TRUE(storedFlag("MY_SAVED_TIME_GAME_FLAG", false));
        EXPECT_EQ(storedText("LOCAL_TIME_BY_PHONE"), std::to_string(kLeft)) << "no new phone time";

        now += 300;
        relaunch();
        EXPECT_TRUE(game()->offlineCatchUpDone);
        EXPECT_EQ(storedInt64("DATA_SAVE_SCORE"), gold) << "the played time is not paid again";
        EXPECT_EQ(storedInt("MY_MORALE_SPEED"), morale);
        EXPECT_EQ(game()->morale, morale);
        EXPECT_GT(storedInt("KEY_STONE"), stones);
    }
}

TEST_F(CatchUpReturn, TwoTripsAwayBeforeTheFirstFrameKeepTheFirstPhoneTime) {
    playAndLeave(party(), 0);
    const int64_t power = game()->battlePower;
    ASSERT_GT(power, 0);
    comeBack(3600);
    // Away again before the screen's first frame: the hour away is still unpaid.
    now = kLeft + 3610;
    app->applicationDidEnterBackground();
    EXPECT_EQ(storedText("LOCAL_TIME_BY_PHONE"), std::to_string(kLeft));
    EXPECT_FALSE(storedFlag("MY_SAVED_TIME_GAME_FLAG", true));

    comeBack(7200);
    const int64_t gold = game()->gold;
    screen()->checkSaveProcress();
    // Two hours at 150 %: 7200 / 180 = 40 points down.
    EXPECT_EQ(game()->morale, 110);
    EXPECT_EQ(storedInt("MY_MORALE_SPEED"), 110);
    const GoldRange want = goldAtTopMorale(power, 7200);
    const double paid = static_cast<double>(game()->gold - gold);
    EXPECT_GE(paid, want.low);
    EXPECT_LE(paid, want.high);

    // Once paid, the next trip away stamps its own time.
    now = kLeft + 7300;
    app->applicationDidEnterBackground();
    EXPECT_EQ(storedText("LOCAL_TIME_BY_PHONE"), std::to_string(kLeft + 7300));
}

TEST_F(CatchUpReturn, TheBossHpOfTheFullSaveIsWhereTheCatchUpStarts) {
    start(party());
    field()->attackArmed = false;
    skipLoading();
    const int64_t maxHp = boss()->NowBossMaxHp();
    const int64_t power = game()->battlePower;
    const int64_t regen = storedInt64("MY_BOSS_HP_RECOVER_TIME", "0");
    ASSERT_GT(regen, 0);
    // Damage done since the last autosave.
    const int64_t hp = maxHp / 3;
    boss()->setBossHp(hp);
    now = kLeft;
    app->applicationDidEnterBackground();
    EXPECT_EQ(storedInt64(hpKey()), hp);

    comeBack(60);
    screen()->checkSaveProcress();
    // 60 s at 150 % and falling: each second takes P × m / 1000 (the sum of m is
    // 150 · 60 − 59 · 60 / 360), truncated per second, and regeneration adds R / 30 at
    // seconds 0, 5, ..., 55.
    const double damage = static_cast<double>(power) * (150.0 * 60 - 59.0 * 60 / 360) / 1000.0;
    const double start = static_cast<double>(hp + 12 * (regen / 30));
    const double left = static_cast<double>(boss()->NowBossHp());
    EXPECT_LE(left, start - damage + 60 + damage * 1e-6);
    EXPECT_GE(left, start - damage - damage * 1e-6);
    EXPECT_EQ(storedInt64(hpKey()), boss()->NowBossHp());

    // A grant's full save stores it too.
    boss()->setBossHp(hp / 2);
    DataManager::getInstance()->saveData("KEY_STONE", 0, true);
    game()->saveData();
    EXPECT_EQ(storedInt64(hpKey()), hp / 2);
}

TEST_F(CatchUpReturn, ADamagedPhoneTimePaysNothing) {
    for (const char* stored : {"-1", "-9223372036854775808", "999999999999999"}) {
        SCOPED_TRACE(stored);
        TearDown();
        SetUp();
        playAndLeave(party(), 2);
        DataManager::getInstance()->saveData("LOCAL_TIME_BY_PHONE", std::string(stored), true);
        comeBack(600);
        const int64_t gold = game()->gold;
        screen()->checkSaveProcress();
        EXPECT_TRUE(game()->offlineCatchUpDone);
        EXPECT_EQ(game()->gold, gold);
        EXPECT_EQ(game()->morale, 150);
        EXPECT_EQ(game()->standbyKnights, 2);
    }
}
