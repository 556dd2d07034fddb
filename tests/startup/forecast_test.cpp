// The full save's forecast of the time away: keys, notification texts and delays, on a fixed
// clock, a fixed seed and a recording notification sink.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "GameEngine/NotificationManager.h"
#include "core/Game.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "support/TempDir.h"

namespace {

// The save picks one text by a random draw modulo 3, so the order of the entries matters to the
// test that predicts the draw.
const char* const kDay1[3] = {
    "バニー姉「アンタ達が束になってもダークロード様には敵わないわよ！」",
    "バニー「パーティがピンチです！あなたの指揮が必要です！」",
    "勇者「きょうも元気に城攻め！みんな、頑張ろう！」",
};
const char* const kDay3[3] = {
    "勇者「カジノのバニーちゃんかわいいなあ」",
    "バニー「ダークロードが優雅にワイン飲んでますよ」",
    "バニー「姉の暴走をとめられるのはあなただけ！」",
};
// The tests find a notification by comparing its whole text, so a wording changed in the game has
// to be changed here too, or its delays come back empty.
const std::string kMorale = "勇者様がサボってます！一発気合を入れて下さい！";
const std::string kBoss = "モンスターが弱ってます！精霊召喚でやっちゃいましょう！";
const std::string kFloor = "基地が棺桶置き場になってます！白魔術師を派遣しますか？";
const std::string kMillion = "おめでとうございます！ゴールドが100万を超えました！";
const std::string kBillion = "おめでとうございます！ゴールドが10億を超えました！";
const std::string kTrillion = "おめでとうございます！ゴールドが1兆を超えました！";
const std::string kLastKnight = "竜騎士最後の一人が星になりました。補充をお願いします！";

constexpr int64_t kNow = 1800000000;
constexpr uint32_t kSeed = 4242;

// The fields follow the parameter order of scheduleNotification, which the brace initialisation in
// the sink relies on.
struct Planned {
    std::string message, text2;
    int value1, delay;
    bool flag;
    int value2;
};

// Records what would reach the Java side's notifications.
class NotificationSink : public CommonFunction {
public:
    void scheduleNotification(const std::string& message, const std::string& text2, int value1,
                              int delaySeconds, bool flag, int value2) override {
        planned.push_back({message, text2, value1, delaySeconds, flag, value2});
    }
    void cancelAllNotifications() override {
        ++cancels;
        // Emptying the list lets a test save several times and still see only what was planned
        // after the last cancel.
        planned.clear();
    }
    std::vector<Planned> planned;
    int cancels = 0;
};

class Forecast : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink has to be in place before the game is built, and the old NotificationManager
        // has to go so that the next use creates one under this test's settings.
        CommonFunction::setInstanceForTesting(&sink);
        NotificationManager::destroyInstance();
        // The lambda reads the member at each call, so a test moves the clock just by assigning
        // now.
        engine::setClockForTesting([this] { return now; });
        game = std::make_unique<Game>();
        // Seeded after the game is built, so draws made during construction cannot shift the
        // sequence the tests count on.
        engine::srand(kSeed);
        // The lowest value these tests use for the full save; with 24 the tutorial is still
        // running and no forecast is made.
        game->tutorialStatus = 25;
        game->offlineCatchUpDone = true;
        game->enabledLayers = 1;
    }
    void TearDown() override {
        // The game goes first, while the clock and the sink it may use still exist. The clock and
        // the sink point into this fixture, so they are unhooked before it is destroyed.
        game.reset();
        NotificationManager::destroyInstance();
        engine::setClockForTesting(nullptr);
        CommonFunction::setInstanceForTesting(nullptr);
    }

    DataManager* store() { return DataManager::getInstance(); }
    void setMorale(int m) { store()->saveData("MY_MORALE_SPEED", m, true); }
    void setBoss(const std::string& hp, const std::string& regen) {
        store()->saveData("MY_BOSS_HP_BY_LEVEL_[1]", hp, true);
        store()->saveData("MY_BOSS_HP_RECOVER_TIME", regen, true);
    }
    // The default is a number that no test expects, which tells a missing key from a stored 0.
    int storedInt(const std::string& key, int def = -999) { return store()->loadData(key.c_str(), def, true); }
    std::string storedText(const std::string& key) {
        return store()->loadData(key.c_str(), std::string("absent"), true);
    }

    // The delays at which a text is planned.
    std::vector<int> delaysOf(const std::string& text) const {
        // Comparing this list with a one-element vector checks both the delay and that the text
        // was planned exactly once.
        std::vector<int> out;
        for (const Planned& p : sink.planned)
            if (p.message == text) out.push_back(p.delay);
        return out;
    }
    void expectSane() const {
        for (const Planned& p : sink.planned) {
            // A negative delay would ask for a notification in the past.
            EXPECT_GE(p.delay, 0) << p.message;
            EXPECT_EQ(p.text2, "");
            EXPECT_EQ(p.value1, 0);
            EXPECT_FALSE(p.flag);
            EXPECT_EQ(p.value2, 0);
        }
    }

    // Declared first, so the folder exists before the other members are built and outlives them.
    TempDir temp;
    NotificationSink sink;
    int64_t now = kNow;
    std::unique_ptr<Game> game;
};

}  // namespace

TEST_F(Forecast, TheMoraleTextComesWhenMoraleReachesItsFloor) {
    struct Case {
        const char* what;
        int stored;  // 0: nothing stored
        bool damaged;
        int horizon;
    };
    // From 100 upwards the expected delay is 180 seconds a point: 100 gives 18000, 120 gives 21600
    // and 150 gives 27000. At 50 morale is already at its floor, so the text is due at once. A
    // missing value counts as 100, an unreadable one as the floor, and values outside the range
    // are held to 150 or to the floor.
    const Case cases[] = {
        {"50", 50, false, 0},          {"100", 100, false, 18000},
        {"120", 120, false, 21600},    {"150", 150, false, 27000},
        {"missing", 0, false, 18000},  {"damaged", 0, true, 0},
        {"above the top", 100000, false, 27000}, {"below the floor", -7, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's value; otherwise "missing" would be run with the 150 stored
        // just before it.
        engine::Settings::instance().remove("MY_MORALE_SPEED");
        if (c.stored) setMorale(c.stored);
        if (c.damaged) engine::Settings::instance().setString("MY_MORALE_SPEED", "@@not-a-value@@");
        game->saveDataAndLeave();
        EXPECT_EQ(delaysOf(kMorale), std::vector<int>{c.horizon});
        expectSane();
    }
}

TEST_F(Forecast, TheRemindersAndTheKeysOfAPlainSave) {
    // Makes the two draws in advance to learn which texts will be picked, then seeds again so that
    // the save repeats them. This works only while the save draws the day 1 text first and the day
    // 3 text second, with no other draw before them.
    engine::srand(kSeed);
    const int first = engine::rand() % 3;
    const int second = engine::rand() % 3;
    engine::srand(kSeed);
    game->stone = 37;
    setMorale(100);
    game->saveDataAndLeave();

    // One day is 86400 seconds and three days are 259200, both counted from the save.
    EXPECT_EQ(delaysOf(kDay1[first]), std::vector<int>{86400});
    EXPECT_EQ(delaysOf(kDay3[second]), std::vector<int>{259200});
    // Power 0, no boss: day 1, day 3 and the morale text only.
    EXPECT_EQ(sink.planned.size(), 3u);
    EXPECT_EQ(storedText("LOCAL_TIME_BY_PHONE"), "1800000000");
    // Read with a default of true, so false can only come from a stored value.
    EXPECT_FALSE(store()->loadData("MY_SAVED_TIME_GAME_FLAG", true, true));
    EXPECT_EQ(storedInt("KEY_STONE"), 37);
    expectSane();
}

TEST_F(Forecast, GoldThresholds) {
    struct Case {
        const char* what;
        int64_t gold;
        int64_t power;
        bool millionShown;
        std::vector<int> million;  // expected delays (empty: none)
    };
    const Case cases[] = {
        // 9,999,000 + 1,000 x 100 / 10 passes ten million within the first second.
        {"first second", 9999000, 1000, false, {0}},
        {"already past", 10000001, 1000, false, {}},
        {"already shown", 9999000, 1000, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All the inputs are set again for each case because the same game object is used
        // throughout.
        setMorale(100);
        game->gold = c.gold;
        game->battlePower = c.power;
        game->coinMillionShown = c.millionShown;
        game->saveDataAndLeave();
        // In the first case gold goes from 9,999,000 to 10,009,000 in the loop's first step, which
        // is second 0, hence a delay of 0.
        EXPECT_EQ(delaysOf(kMillion), c.million);
        // Ten billion is out of reach within the horizon: planned from the save, after it.
        // A trillion at this power lies beyond the longest delay the Java side takes.
        const std::vector<int> billion = delaysOf(kBillion);
        ASSERT_EQ(billion.size(), 1u);
        // Even at the opening 10,000 a second, ten billion is about 999,000 seconds away. Only the
        // lower bound is checked: 18000 is the horizon of morale 100.
        EXPECT_GT(billion[0], 18000);
        EXPECT_TRUE(delaysOf(kTrillion).empty());
        expectSane();
    }

    // No power: nothing can be reached, and no delay comes from a division by zero.
    game->gold = 5;
    // Income is power times morale, so it is 0 here and cannot serve as a divisor for the
    // remaining gold.
    game->battlePower = 0;
    game->saveDataAndLeave();
    EXPECT_TRUE(delaysOf(kMillion).empty());
    EXPECT_TRUE(delaysOf(kBillion).empty());
    EXPECT_TRUE(delaysOf(kTrillion).empty());
}

TEST_F(Forecast, TheBossText) {
    setMorale(100);
    game->battlePower = 1000;

    // No boss data: nothing in the loop; after it the delay is m - 50.
    setBoss("0", "0");
    game->saveDataAndLeave();
    // Morale is 100, so m - 50 gives 50 seconds.
    EXPECT_EQ(delaysOf(kBoss), std::vector<int>{50});

    // 250 tenths lose 100 a second: below 1 in the third second (t = 2), once.
    setBoss("250", "0");
    game->saveDataAndLeave();
    // The value goes 250, then 150 at t = 0, 50 at t = 1 and -50 at t = 2, the first below 1. It
    // stays below afterwards, and the single element shows that the text is not planned again for
    // each later second.
    EXPECT_EQ(delaysOf(kBoss), std::vector<int>{2});

    // Regeneration that outgrows the damage: never.
    setBoss("100000000000", "3000000000");
    // The recovery figure is larger than a 32-bit int can hold, so the stored text has to be read
    // as a wide number.
    game->saveDataAndLeave();
    EXPECT_TRUE(delaysOf(kBoss).empty());
    expectSane();
}

TEST_F(Forecast, KnightsAndFloorAttacks) {
    setMorale(100);
    game->enabledLayers = 5;
    game->standbyKnights = 2;
    for (int i = 1; i <= 3; ++i) game->layerLevel[i] = 4;
    // Takes floor 2 out although it has heroes, so eligibility depends on more than the level.
    game->disableCategory[2] = true;
    game->layerLevel[4] = 1;  // floors 1, 3 and 4 are eligible
    game->saveDataAndLeave();

    // Each knight falls within an hour of his own: the first in seconds 0 to 3599, the second in
    // 3600 to 7199.
    const int k0 = storedInt("MY_SAVED_DEFENSE_ATTACK[0]");
    const int k1 = storedInt("MY_SAVED_DEFENSE_ATTACK[1]");
    EXPECT_GE(k0, 0);
    EXPECT_LE(k0, 3599);
    EXPECT_GE(k1, 3600);
    EXPECT_LE(k1, 7199);
    // The text belongs to the loss that leaves no knight, so with two knights it carries the
    // second time and not the first.
    EXPECT_EQ(delaysOf(kLastKnight), std::vector<int>{k1});

    // Only the first half (floor 1) is attacked: (2 + 0) x 3600 + (5 - 1 - 1) x 3 + 5 + r.
    const int attack = std::stoi(storedText("MY_SAVED_BOSS_ATTACK_RANDOM[1]_ATTACK_TIME"));
    // 7200 + 9 + 5 = 7214, plus a draw from 0 to 3599. Half of three eligible floors, rounded
    // down, is one.
    EXPECT_GE(attack, 7214);
    EXPECT_LE(attack, 7214 + 3599);
    EXPECT_EQ(delaysOf(kFloor), std::vector<int>{attack});
    // Floor 2 is switched off, and floors 3 and 4 fall in the half that is spared. Their keys are
    // not written at all, where unused knight times are stored as 0.
    for (int floor : {2, 3, 4})
        EXPECT_EQ(storedText("MY_SAVED_BOSS_ATTACK_RANDOM[" + std::to_string(floor) + "]_ATTACK_TIME"),
                  "absent");
    expectSane();
}

TEST_F(Forecast, StaleKnightTimesAreClearedWhenNoLossIsForecast) {
    setMorale(100);
    // Leftovers of an earlier save, with values that would pass for real loss times if they were
    // not cleared.
    for (int k = 0; k < 3; ++k)
        store()->saveData(("MY_SAVED_DEFENSE_ATTACK[" + std::to_string(k) + "]").c_str(), 500 + k, true);

    // Knights but no floor with heroes: no loss, nothing stale left behind.
    game->standbyKnights = 3;
    game->saveDataAndLeave();
    // Cleared means stored as 0: a removed key would read as -999 here.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(storedInt("MY_SAVED_DEFENSE_ATTACK[" + std::to_string(k) + "]"), 0);
    EXPECT_TRUE(delaysOf(kLastKnight).empty());
    EXPECT_TRUE(delaysOf(kFloor).empty());

    // Fewer knights than last time: the extra times go.
    game->layerLevel[1] = 1;
    game->standbyKnights = 3;
    game->saveDataAndLeave();
    game->standbyKnights = 1;
    // The save before this one filled three times. With one knight only the first is forecast
    // again, and the other two have to be reset.
    game->saveDataAndLeave();
    EXPECT_LE(storedInt("MY_SAVED_DEFENSE_ATTACK[0]"), 3599);
    EXPECT_EQ(storedInt("MY_SAVED_DEFENSE_ATTACK[1]"), 0);
    EXPECT_EQ(storedInt("MY_SAVED_DEFENSE_ATTACK[2]"), 0);
}

TEST_F(Forecast, NoNotificationAtANegativeDelay) {
    // One base unlocked with floors 9 and 10 manned: the attack time can come out below 0.
    // Pick a seed whose third draw (after the two reminders; no knights) is small.
    uint32_t seed = 1;
    // About one seed in 180 gives a draw below 20, so the search ends early; the assertion only
    // stops it from running on if the generator changes.
    for (;; ++seed) {
        engine::srand(seed);
        engine::rand();
        engine::rand();
        if (engine::rand() % 3600 < 20) break;
        ASSERT_LT(seed, 1000000u);
    }
    // The search used up three draws of this seed, so it is seeded again for the save to see the
    // same sequence.
    engine::srand(seed);
    setMorale(100);
    game->enabledLayers = 1;
    game->layerLevel[9] = 1;
    // A second manned floor is needed: half of one floor rounds down to none, half of two is one,
    // and that is floor 9.
    game->layerLevel[10] = 1;
    game->saveDataAndLeave();
    // By the sum in KnightsAndFloorAttacks, one layer and floor 9 give (1 - 9 - 1) x 3 + 5 = -22
    // beside the hours. With an hours term of 0, a draw of at most 19 leaves -3 or less. The key
    // still records that time; only the notification is left out.
    EXPECT_LT(std::stoi(storedText("MY_SAVED_BOSS_ATTACK_RANDOM[9]_ATTACK_TIME")), 0);
    EXPECT_TRUE(delaysOf(kFloor).empty());
    expectSane();
}

TEST_F(Forecast, NotificationsSwitchedOffStillWriteTheKeys) {
    engine::Settings::instance().setBool("KEY_NOTIF", false);
    // The setting is written first and the manager dropped afterwards, so the one created next
    // starts with notifications off.
    NotificationManager::destroyInstance();
    setMorale(120);
    game->standbyKnights = 1;
    game->layerLevel[1] = 1;
    // Two manned floors, so that half of them is one and an attack time is forecast for floor 1.
    game->layerLevel[2] = 1;
    game->battlePower = 1000;
    game->saveDataAndLeave();
    EXPECT_TRUE(sink.planned.empty());
    EXPECT_EQ(storedText("LOCAL_TIME_BY_PHONE"), "1800000000");
    EXPECT_LE(storedInt("MY_SAVED_DEFENSE_ATTACK[0]"), 3599);
    EXPECT_NE(storedText("MY_SAVED_BOSS_ATTACK_RANDOM[1]_ATTACK_TIME"), "absent");
    EXPECT_EQ(NotificationManager::getInstance()->getScheduledNotifications(), "NotificationManager is OFF.");
}

TEST_F(Forecast, DuringTheTutorialOnlyThePlainSaveRuns) {
    game->tutorialStatus = 24;
    game->stone = 3;
    game->saveDataAndLeave();
    EXPECT_TRUE(sink.planned.empty());
    // The full save's cancelling does not run either, so notifications planned earlier would be
    // left standing.
    EXPECT_EQ(sink.cancels, 0);
    EXPECT_EQ(storedText("LOCAL_TIME_BY_PHONE"), "absent");
    // The plain save still stores the game's own values.
    EXPECT_EQ(storedInt("KEY_STONE"), 3);
}

TEST_F(Forecast, ExtremeValuesStayBoundedAndDefined) {
    struct Case {
        const char* what;
        int64_t clock, gold, power;
        const char* bossHp;
        int knights;
    };
    // Gold this close to the top overflows with the first income added, and power at the top
    // overflows when multiplied by morale, unless the forecast limits them. Signed overflow is
    // undefined, so the sums have to be bounded beforehand.
    const int64_t max = std::numeric_limits<int64_t>::max();
    const Case cases[] = {
        {"far future", 4000000000000000000LL, 0, 1000, "1000", 2},
        {"clock set back", -86400, 9999000, 1000, "0", 0},
        {"everything at the top", kNow, max - 5, max, "9223372036854775807", 1000},
        {"negative values", kNow, -max, -max, "-9223372036854775807", -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now = c.clock;
        setMorale(150);
        game->gold = c.gold;
        game->battlePower = c.power;
        game->standbyKnights = c.knights;
        // Gives the knights a manned floor; without one no loss is forecast, and their extreme
        // counts would not be tried.
        game->layerLevel[1] = 1;
        setBoss(c.bossHp, "0");
        game->saveDataAndLeave();
        EXPECT_EQ(storedText("LOCAL_TIME_BY_PHONE"), std::to_string(c.clock));
        // Delays count from the save, so the clock's own value must not affect them: morale 150
        // gives 150 x 180 = 27000 in all four cases.
        EXPECT_EQ(delaysOf(kMorale), std::vector<int>{27000});
        expectSane();
    }
}
