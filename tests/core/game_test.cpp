// Game state: loading, saving, gold and the small helpers.
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>

#include "CoreFixture.h"
#include "GameEngine/DataEncryptor.h"
#include "GameEngine/DataManager.h"
#include "engine/Application.h"
#include "engine/Base64.h"

using coretest::CoreTest;
using coretest::LogLines;

namespace {

// Tests Game from its static helpers up to whole save and load cycles. The helper tests are tables
// of inputs and results, while the CoreGameTest cases write entries through dm(), load them with
// loadStartUpData or loadData, and compare members or stored text. SavedState and inChild carry
// the full round trip: one Game saves in the parent and a new Game loads in a forked child.
// allGameKeys and expectPlayable serve the damaged store test, which puts bad values under the
// listed keys and checks that the loaded state stays within playable ranges.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

DataManager* dm() { return DataManager::getInstance(); }

// Builds the name of an indexed entry: base DATA_SAVE_USER_NEED_POWER with 3 gives
// DATA_SAVE_USER_NEED_POWER_[3]. The text must match the game's own key exactly, or the test would
// write an entry that is not read.
std::string key1(const char* base, int i) {
    char k[96];
    std::snprintf(k, sizeof k, "%s_[%d]", base, i);
    return k;
}
// Two indexes are joined the same way: DATA_UNLOCK_LIST with 2 and 0 gives
// DATA_UNLOCK_LIST_[2]_[0].
std::string key2(const char* base, int i, int j) {
    char k[96];
    std::snprintf(k, sizeof k, "%s_[%d]_[%d]", base, i, j);
    return k;
}
// 64-bit members are stored as decimal text, so tests write and compare them in this form. The
// longest value, kMin, needs 20 characters and fits the buffer.
std::string text64(int64_t v) {
    char b[32];
    std::snprintf(b, sizeof b, "%" PRId64, v);
    return b;
}

class CoreGameTest : public CoreTest {
protected:
    void TearDown() override {
        engine::Application::instance().setCurrentLanguage(engine::LanguageType::ENGLISH);
        CoreTest::TearDown();
    }
};

}  // namespace

TEST(CoreGameHelpers, GroupsDigitsInThrees) {
    // The sign must not count as a digit: -123456 has six digits and gets one comma, not a second
    // one after the minus. kMin is listed because its magnitude does not fit in int64_t, so simply
    // negating it would overflow.
    struct Case {
        int64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {123456789, "123,456,789"},
        {kMax, "9,223,372,036,854,775,807"},
        {-100, "-100"},
        {-1000, "-1,000"},
        {-123456, "-123,456"},
        {kMin, "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) EXPECT_EQ(Game::GetStringByComment(c.value), c.text) << c.value;
}

TEST(CoreGameHelpers, SplitEdgeCases) {
    using V = std::vector<std::string>;
    // Empty pieces are kept, so a text with n delimiters gives n + 1 pieces: "a::b::" cut at "::"
    // gives a, b and an empty piece. An empty text gives one empty piece, and an empty delimiter
    // leaves the text whole.
    struct Case {
        std::string text, delimiter;
        V pieces;
    } cases[] = {
        {"a,b,,c", ",", {"a", "b", "", "c"}},
        {"", ",", {""}},
        {"abc", ",", {"abc"}},
        {",", ",", {"", ""}},
        {"a,", ",", {"a", ""}},
        {"1:100:1", ":", {"1", "100", "1"}},
        {"a::b::", "::", {"a", "b", ""}},
        {"a,b", "", {"a,b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Game::split(c.text, c.delimiter), c.pieces) << c.text;
}

TEST(CoreGameHelpers, LeaderboardScoreSaturates) {
    // A plain cast to 32 bits would turn 2^32 + 5 into 5 and 2^31 into a negative score. Both must
    // stop at INT32_MAX, and negative power gives 0.
    struct Case {
        int64_t power;
        int32_t score;
    } cases[] = {
        {0, 0},
        {123456, 123456},
        {INT32_MAX, INT32_MAX},
        {int64_t{1} << 31, INT32_MAX},
        {(int64_t{1} << 32) + 5, INT32_MAX},
        {kMax, INT32_MAX},
        {-5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Game::leaderboardScore(c.power), c.score) << c.power;
}

TEST(CoreGameHelpers, ModesAndNames) {
    struct Case {
        int mode;
        const char* name;
        bool debug, cheat, hint;
    } cases[] = {
        {0, "Cheat", false, true, false},        {1, "Debug", true, false, false},
        {2, "Debug & Cheat", true, true, false}, {3, "Hint", false, false, true},
        {4, "Release", false, false, false},     {5, "Unknown", false, false, false},
    };
    // This test runs without the fixture, so it makes its own data folder before the Game exists.
    TempDir dir;
    Game game;
    for (const Case& c : cases) {
        LogLines log;
        // The value 5 matches none of the named modes. It must be reported as Unknown and leave
        // the three mode checks false.
        game.setMode(static_cast<GameMode>(c.mode));
        EXPECT_TRUE(log.contains(std::string("Game mode set to ") + c.name)) << c.mode;
        EXPECT_EQ(game.isDebugMode(), c.debug) << c.mode;
        EXPECT_EQ(game.isCheatMode(), c.cheat) << c.mode;
        EXPECT_EQ(game.isHintMode(), c.hint) << c.mode;
    }
    EXPECT_EQ(Game::changeImageByLanguage("UI/title"), "UI/title.png");
}

TEST_F(CoreGameTest, LanguageCodes) {
    // A language without its own code falls back to "en".
    struct Case {
        engine::LanguageType lang;
        const char* code;
    } cases[] = {{engine::LanguageType::JAPANESE, "ja"},
                 {engine::LanguageType::CHINESE, "cn"},
                 {engine::LanguageType::ENGLISH, "en"},
                 {engine::LanguageType::OTHER, "en"}};
    for (const Case& c : cases) {
        engine::Application::instance().setCurrentLanguage(c.lang);
        EXPECT_EQ(Game::getLanguage(), c.code);
    }
}

TEST_F(CoreGameTest, FreshInstallThenSecondLaunch) {
    // The readable start time is formatted in local time, so the zone is fixed to UTC to get 09:03
    // on any machine. tzset makes the C library take up the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    {
        Game game;
        game.loadStartUpData();
        EXPECT_EQ(game.enabledLayers, 1);
        EXPECT_EQ(game.bossLevel, 1);
        EXPECT_EQ(game.cannonLevel, 1);
        EXPECT_EQ(game.spUnitCharges, 10);
        EXPECT_EQ(game.spUnitRechargeTime, 3600);
        EXPECT_TRUE(game.offlineCatchUpDone);
        EXPECT_TRUE(game.isFirstStart);
        EXPECT_EQ(game.gold, 0);
        EXPECT_EQ(game.firstStartTime, now);
        // The fallback "none" can't equal a number, so a missing entry fails the comparison.
        EXPECT_EQ(dm()->loadData("FIRST_START_GAME_TIME", "none", true), text64(now));
        EXPECT_EQ(dm()->loadData("SAVE_START_GAME_TIME", "none", true), "2016/05/07   09:03");
    }
    const int64_t first = now;
    // Three days pass, so a second launch that recorded its start time again would store a
    // different number and fail the checks below.
    now += 86400 * 3;
    {
        Game game;
        game.loadStartUpData();
        EXPECT_FALSE(game.isFirstStart);
        EXPECT_EQ(game.firstStartTime, first);
        EXPECT_EQ(dm()->loadData("FIRST_START_GAME_TIME", "none", true), text64(first));
        EXPECT_EQ(dm()->loadData("SAVE_START_GAME_TIME", "none", true), "2016/05/07   09:03");
    }
    unsetenv("TZ");
    tzset();
}

TEST_F(CoreGameTest, AddCoinSaturatesAndNeverWrapsEitherWay) {
    // The first row is over the limit by 193: ...775000 + 1000 is ...776000, while the maximum
    // ends in 775807. The row 0 + kMin reaches the lower limit exactly, and -10 + kMin would pass
    // it.
    struct Case {
        int64_t gold, amount, expect;
    } cases[] = {
        {9223372036854775000LL, 1000, kMax},
        {kMax, 1, kMax},
        {kMax, kMax, kMax},
        {0, 10, 10},
        {100, -30, 70},
        {-10, kMin, kMin},
        {0, kMin, kMin},
    };
    for (const Case& c : cases) {
        Game game;
        game.gold = c.gold;
        // Both counters start equal, so one expected value covers the two separate additions.
        game.totalGold = c.gold;
        game.addCoin(c.amount);
        EXPECT_EQ(game.gold, c.expect) << c.gold << " + " << c.amount;
        EXPECT_EQ(game.totalGold, c.expect) << c.gold << " + " << c.amount;
    }
}

TEST_F(CoreGameTest, GoldMilestonesAreStrictAndSavedOnce) {
    struct Milestone {
        const char* key;
        int64_t threshold;
        // A pointer to member lets one loop check a different flag of Game in each row.
        bool Game::*flag;
    } milestones[] = {
        {"COIN_MILLION_SHOWN", 10000000LL, &Game::coinMillionShown},
        {"COIN_BILLION_SHOWN", 10000000000LL, &Game::coinBillionShown},
        {"COIN_TRILLION_SHOWN", 10000000000000LL, &Game::coinTrillionShown},
    };
    for (const Milestone& m : milestones) {
        Game game;
        // Adding 5 lands exactly on the threshold, which must not set the flag. The next coin
        // takes gold one above it and does.
        game.gold = m.threshold - 5;
        game.addCoin(5);
        EXPECT_FALSE(game.*m.flag) << m.key;
        EXPECT_FALSE(store().hasKey(m.key)) << m.key;
        game.addCoin(1);
        EXPECT_TRUE(game.*m.flag) << m.key;
        EXPECT_TRUE(dm()->loadData(m.key, false, true)) << m.key;
        // Saved once: a later gain does not write it again.
        store().remove(m.key);
        game.addCoin(1);
        EXPECT_FALSE(store().hasKey(m.key)) << m.key;
    }
    // Current gold decides, not total gold.
    Game game;
    // The total is above all three thresholds while current gold is just 1 after the call.
    game.totalGold = 50000000000000LL;
    game.addCoin(1);
    EXPECT_FALSE(game.coinMillionShown);
}

TEST_F(CoreGameTest, GoldAchievementsFollowCurrentGold) {
    Game game;
    // Code that looks the game up through the singleton must see this local object. The pointer
    // has to be cleared before the end of the test, or TearDown would try to destroy an object on
    // the stack.
    Game::_instance = &game;
    struct Case {
        int64_t gold;
        int ach;
    } cases[] = {{1000000LL, 0}, {100000000LL, 1}, {100000000000LL, 2}};
    for (const Case& c : cases) {
        // Starting one below the threshold, the first coin reaches it and the second passes it.
        // For the first row gold goes 999999, 1000000, 1000001.
        game.gold = c.gold - 1;
        game.addCoin(1);  // exactly the threshold: not above it
        EXPECT_FALSE(AchManager::getInstance()->isAchUnlock(c.ach)) << c.ach;
        LogLines log;
        game.addCoin(1);
        EXPECT_TRUE(AchManager::getInstance()->isAchUnlock(c.ach)) << c.ach;
        EXPECT_TRUE(log.contains("Unlock Ach: " + AchManager::achievementId(c.ach)));
        // Takes the sink over from log, so it holds just the lines of the next addCoin and shows
        // whether the unlock is announced twice.
        LogLines again;
        game.addCoin(1);
        EXPECT_FALSE(again.contains("Unlock Ach")) << c.ach;
    }
    // Each call saves the lists.
    store().remove("KEY_ACH_MANAGER");
    game.addCoin(1);
    EXPECT_EQ(dm()->loadData("KEY_ACH_MANAGER", "", true), "1,1,1,0,0,0,0,0,0,0,0,0");
    Game::_instance = nullptr;
}

TEST_F(CoreGameTest, TotalGoldAloneUnlocksNothing) {
    Game game;
    // 900 billion is above the highest achievement threshold of 100 billion, while current gold
    // ends at 20.
    game.totalGold = 900000000000LL;
    game.gold = 10;
    game.addCoin(10);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(AchManager::getInstance()->isAchUnlock(i));
}

TEST_F(CoreGameTest, SaveProcessWritesTheAutosaveKeys) {
    Game game;
    game.casualtiesInBattle = 123;
    // Gold, total and power are chosen too large for 32 bits, so a narrowing on the way to the
    // store would show. For example 2^40 + 7 must come back as 1099511627783.
    game.gold = 9000000000000000000LL;
    game.totalGold = kMax;
    game.battlePower = (int64_t{1} << 40) + 7;
    game.spUnitRechargeTime = 1234;
    game.SaveProcess();
    EXPECT_EQ(dm()->loadData("TOTAL_CASUALTIES_IN_THIS_BATTLE", "", true), "123");
    EXPECT_EQ(dm()->loadData("DATA_SAVE_SCORE", "", true), "9000000000000000000");
    EXPECT_EQ(dm()->loadData("DATA_SAVE_TOTAL_SCORE", "", true), "9223372036854775807");
    EXPECT_EQ(dm()->loadData("DATA_SAVE_USER_BATTLE_POWER", "", true), "1099511627783");
    EXPECT_EQ(dm()->loadData("IAP_COURT_TIME", 0, true), 1234);
}

TEST_F(CoreGameTest, LoginBonusListsAndTutorialGate) {
    dm()->saveData("KEY_DAILY_REWARDS", std::string("2,2,1"), true);
    dm()->saveData("KEY_SAVE_DATE", std::string("116"), true);
    dm()->saveData("KEY_SHARE_TIME", std::string("1462611780"), true);
    dm()->saveData("KEY_STONE", 42, true);
    dm()->saveData("KEY_TRUE_ENDING", true, true);

    // During the tutorial the login bonus and share time stay untouched.
    dm()->saveData("DATA_SAVE_TUTORIAL_STATUS", 24, true);
    Game game;
    game.offlineCatchUpDone = true;
    // Marker values that loading would replace: the stored list has three entries, so a load would
    // set day 9 to 0, and the stored share time is not 5.
    game.dailyRewardStatus[9] = 1;
    game.shareTime = 5;
    game.loadData();
    EXPECT_EQ(game.stone, 42);
    EXPECT_TRUE(game.isTrueEnding);
    EXPECT_TRUE(game.offlineCatchUpDone);
    EXPECT_EQ(game.dailyRewardStatus[9], 1);
    EXPECT_EQ(game.shareTime, 5);

    dm()->saveData("DATA_SAVE_TUTORIAL_STATUS", 25, true);
    game.loadData();
    // Past the tutorial, loadData arms the offline catch-up again by clearing the flag that was
    // set above.
    EXPECT_FALSE(game.offlineCatchUpDone);
    // The stored list is shorter than the array. The missing days become 0, which also replaces
    // the 1 left in day 9.
    const int32_t expect[10] = {2, 2, 1, 0, 0, 0, 0, 0, 0, 0};
    for (int d = 0; d < 10; ++d) EXPECT_EQ(game.dailyRewardStatus[d], expect[d]) << d;
    EXPECT_EQ(game.saveDateYear, 116);
    // The stored date "116" has a year but no day, and the missing part reads as 0.
    EXPECT_EQ(game.saveDateDay, 0);
    EXPECT_EQ(game.shareTime, 1462611780);

    game.dailyRewardStatus[0] = 1;
    game.dailyRewardStatus[1] = 2;
    for (int d = 2; d < 10; ++d) game.dailyRewardStatus[d] = 0;
    game.SaveDailyReward();
    // The whole list of ten is written, including the zeros, so it no longer depends on how short
    // the loaded list was.
    EXPECT_EQ(dm()->loadData("KEY_DAILY_REWARDS", "", true), "1,2,0,0,0,0,0,0,0,0");
    setenv("TZ", "UTC", 1);
    tzset();
    // The year counts from 1900 and the day from 0. In the leap year 2016, January to April have
    // 121 days, and 7 May adds 6.
    game.SaveDailyDate();  // 7 May 2016: day 127 of year 116
    EXPECT_EQ(dm()->loadData("KEY_SAVE_DATE", "", true), "116,127");
    unsetenv("TZ");
    tzset();
}

// Numbers too large for the field do not wrap into a valid, different value.
TEST_F(CoreGameTest, OversizedListNumbersDoNotWrap) {
    // The daily lists are loaded only from this status on, so without it the checks below would
    // see untouched members.
    dm()->saveData("DATA_SAVE_TUTORIAL_STATUS", 25, true);
    // 4294967297 is 2^32 + 1 and would wrap to 1, a valid status; it must clamp to 2 instead.
    // -4294967295 would also wrap to 1 and must become 0. The space before the last 2 is accepted.
    dm()->saveData("KEY_DAILY_REWARDS", std::string("4294967297,-4294967295,1, 2"), true);
    // These would wrap to 116 and 127, the very date used elsewhere in this file. The year stops
    // at INT32_MAX and the negative day becomes 0.
    dm()->saveData("KEY_SAVE_DATE", std::string("4294967412,-4294967169"), true);
    Game game;
    game.loadData();
    const int32_t expect[4] = {2, 0, 1, 2};
    for (int d = 0; d < 4; ++d) EXPECT_EQ(game.dailyRewardStatus[d], expect[d]) << d;
    EXPECT_EQ(game.saveDateYear, INT32_MAX);
    EXPECT_EQ(game.saveDateDay, 0);

    // Parsing skips leading spaces and stops at the first character that is not a digit, so "12ab"
    // gives 12 and "x1" gives 0. Values beyond the type stop at its nearest limit.
    struct Case {
        const char* text;
        int64_t as64;
        int32_t as32;
    } cases[] = {
        {"12ab", 12, 12},        {"  -7", -7, -7},         {"", 0, 0},
        {"x1", 0, 0},            {"4294967297", 4294967297LL, INT32_MAX},
        {"-99999999999999999999", kMin, INT32_MIN},        {"99999999999999999999", kMax, INT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Game::toInt64(c.text), c.as64) << c.text;
        EXPECT_EQ(Game::toInt32(c.text), c.as32) << c.text;
    }
}

TEST_F(CoreGameTest, NegativeOrZeroCurePriceLoadsAsOne) {
    // The price is stored as text and must load as at least 1, so both the negative and the zero
    // entry become 1 while 777 passes unchanged.
    dm()->saveData(key1("DATA_SAVE_USER_NEED_POWER", 3).c_str(), std::string("-5"), true);
    dm()->saveData(key1("DATA_SAVE_USER_NEED_POWER", 4).c_str(), std::string("0"), true);
    dm()->saveData(key1("DATA_SAVE_USER_NEED_POWER", 5).c_str(), std::string("777"), true);
    Game game;
    game.loadStartUpData();
    EXPECT_EQ(game.needPower[3], 1);
    EXPECT_EQ(game.needPower[4], 1);
    EXPECT_EQ(game.needPower[5], 777);
}

namespace {

// Every saved member of Game with its key, written the way its owner writes it.
struct SavedState {
    void write() const {
        DataManager* d = dm();
        for (int i = 0; i <= 10; ++i) {
            // Each index gets a different number, so swapped entries are noticed: layer 3 gets 31.
            // Layer 0 gets 2 because its range is 0 to 3.
            d->saveData(key1("DATA_SAVE_USER_LATER_LEVEL", i).c_str(), i == 0 ? 2 : 10 * i + 1, true);
            d->saveData(key1("DATA_SAVE_USER_DISABLE_CATEGORY", i).c_str(), i % 3 == 1, true);
        }
        d->saveData("DATA_SAVE_USER_ENABLED_LATER", 7, true);
        d->saveData("DATA_SAVE_USER_AddBossLv", 23, true);
        for (int lv = 1; lv <= 10; ++lv) {
            for (int w = 0; w < 3; ++w) d->saveData(key2("DATA_UNLOCK_LIST", lv, w).c_str(), (lv + w) % 2 == 0, true);
            // Level 10 gets 10000000000000, which needs more than 32 bits.
            d->saveData(key1("DATA_SAVE_USER_NEED_POWER", lv).c_str(), text64(1000000000000LL * lv), true);
        }
        d->saveData("MY_SAVED_TIME_GAME_FLAG", false, true);
        // Loads into standbyKnights, whose upper limit is 10, so 9 survives the range check.
        d->saveData("DEFENSE_LEVEL", 9, true);
        // Exactly the upper limit of the cooldown, which must load unchanged.
        d->saveData("CASINO_SHOW_COURT", 5400.f, true);
        d->saveData("TOTAL_CANNON_ATTACK_IN_THIS_BATTLE", text64(8888888888LL), true);
        d->saveData("TOTAL_CAN_USE_UNIT", 17, true);
        d->saveData("DATA_SAVE_TUTORIAL_STATUS", 25, true);
        d->saveData("KEY_TRUE_ENDING", true, true);
        d->saveData("KEY_STONE", 345, true);
        d->saveData("KEY_SHARE_TIME", text64(1462000000), true);
        d->saveData("MY_RARE_BOSS_STAY_TIME", 2.5f, true);
    }
    // What the autosave, the login bonus and addCoin write for the same state.
    static void fill(Game& g) {
        g.casualtiesInBattle = 555555555555LL;
        g.gold = 12345678901234567LL;
        g.totalGold = 22345678901234567LL;
        g.battlePower = 98765432109876LL;
        g.spUnitRechargeTime = 1800;
        for (int d = 0; d < 10; ++d) g.dailyRewardStatus[d] = d < 4 ? 2 : (d == 4 ? 1 : 0);
    }
    // Returns the names of the wrong members instead of using test macros: it runs in the child
    // process, where a recorded failure would not reach the parent's test result.
    static std::vector<std::string> mismatches(const Game& g, int64_t firstStart) {
        std::vector<std::string> bad;
        auto check = [&bad](bool ok, const std::string& what) {
            if (!ok) bad.push_back(what);
        };
        for (int i = 0; i <= 10; ++i) {
            check(g.layerLevel[i] == (i == 0 ? 2 : 10 * i + 1), "layerLevel " + std::to_string(i));
            check(g.disableCategory[i] == (i % 3 == 1), "disableCategory " + std::to_string(i));
        }
        check(g.enabledLayers == 7, "enabledLayers");
        check(g.bossLevel == 23, "bossLevel");
        // write() stores no entry for this member, so it must come back with its starting value.
        check(g.cannonLevel == 1, "cannonLevel");
        for (int lv = 1; lv <= 10; ++lv) {
            for (int w = 0; w < 3; ++w) check(g.itemBought[lv][w] == ((lv + w) % 2 == 0), "itemBought");
            check(g.needPower[lv] == 1000000000000LL * lv, "needPower " + std::to_string(lv));
        }
        check(!g.offlineCatchUpDone, "offlineCatchUpDone");
        check(!g.isFirstStart, "isFirstStart");
        check(g.standbyKnights == 9, "standbyKnights");
        check(g.casinoCooldown == 5400.f, "casinoCooldown");
        check(g.casualtiesInBattle == 555555555555LL, "casualtiesInBattle");
        check(g.cannonAttacksInBattle == 8888888888LL, "cannonAttacksInBattle");
        check(g.firstStartTime == firstStart, "firstStartTime");
        check(g.spUnitCharges == 17, "spUnitCharges");
        check(g.spUnitRechargeTime == 1800, "spUnitRechargeTime");
        // Not part of write() or fill(): the parent's addCoin sets and stores all three, because
        // its gold is above each threshold.
        check(g.coinMillionShown && g.coinBillionShown && g.coinTrillionShown, "shown flags");
        // The extra 10 comes from the addCoin call between fill() and SaveProcess.
        check(g.gold == 12345678901234567LL + 10, "gold");
        check(g.totalGold == 22345678901234567LL + 10, "totalGold");
        check(g.battlePower == 98765432109876LL, "battlePower");
        check(g.tutorialStatus == 25, "tutorialStatus");
        check(g.isTrueEnding, "isTrueEnding");
        check(g.stone == 345, "stone");
        check(g.saveDateYear == 116 && g.saveDateDay == 127, "saveDate");
        for (int d = 0; d < 10; ++d) check(g.dailyRewardStatus[d] == (d < 4 ? 2 : (d == 4 ? 1 : 0)), "daily");
        check(g.rareBossStayTime == 2.5f, "rareBossStayTime");
        check(g.shareTime == 1462000000, "shareTime");
        // The child calls the load steps directly and not init(), which is what counts launches.
        check(g.startCount == 0, "startCount");
        return bad;
    }
};

// Runs `body` in a child process; its exit status is the result.
int inChild(const std::function<int()>& body) {
    // Output still in the buffers would be copied by fork and could be printed twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    // _exit ends the child without running exit handlers or static destructors, which belong to
    // the parent's test run.
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives 100, which differs from the 0 and 1 returned by the body
    // used here.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

}  // namespace

TEST_F(CoreGameTest, SaveThenLoadInAFreshProcessReproducesEveryMember) {
    setenv("TZ", "UTC", 1);
    tzset();
    {
        Game first;
        // Must come before write(), so that this Game sees an empty store and takes the first
        // start path.
        first.loadStartUpData();  // first start: records the start time
        SavedState().write();
        SavedState::fill(first);
        // Also stores the milestone flags that the child checks later.
        first.addCoin(10);
        first.SaveProcess();
        first.SaveDailyDate();
        first.SaveDailyReward();
    }
    const int64_t firstStart = now;
    // Moves the clock on, so a load that recorded the first start time again would not match
    // firstStart.
    now += 1000;
    dir.reopenSettings();
    int rc = inChild([firstStart] {
        // Drops the settings object inherited through fork, so the values are read back from the
        // store and not from the parent's memory.
        engine::Settings::closeInstance();
        Game fresh;
        // Same order as a launch: the start-up data first, then the part that loadData reads on
        // top of it.
        fresh.loadStartUpData();
        fresh.loadData();
        // loadData re-arms the catch-up after the tutorial.
        std::vector<std::string> bad = SavedState::mismatches(fresh, firstStart);
        for (const std::string& b : bad) std::fprintf(stderr, "mismatch: %s\n", b.c_str());
        return bad.empty() ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    unsetenv("TZ");
    tzset();
}

namespace {

// Every key that the load step and loadData read.
std::vector<std::string> allGameKeys() {
    std::vector<std::string> keys;
    // Layers run from 0 to 10 here, while the levels below run from 1 to 10 with three items each.
    // The ranges must match SavedState::write.
    for (int i = 0; i <= 10; ++i) {
        keys.push_back(key1("DATA_SAVE_USER_LATER_LEVEL", i));
        keys.push_back(key1("DATA_SAVE_USER_DISABLE_CATEGORY", i));
    }
    for (int lv = 1; lv <= 10; ++lv) {
        for (int w = 0; w < 3; ++w) keys.push_back(key2("DATA_UNLOCK_LIST", lv, w));
        keys.push_back(key1("DATA_SAVE_USER_NEED_POWER", lv));
    }
    for (const char* k :
         {"DATA_SAVE_USER_ENABLED_LATER", "DATA_SAVE_USER_AddBossLv", "DATA_SAVE_USER_BATTLE_POWER",
          "DATA_SAVE_SCORE", "DATA_SAVE_TOTAL_SCORE", "MY_SAVED_TIME_GAME_FLAG", "MY_FIRST_START_GAME_FLAG",
          "DEFENSE_LEVEL", "CASINO_SHOW_COURT", "TOTAL_CASUALTIES_IN_THIS_BATTLE",
          "TOTAL_CANNON_ATTACK_IN_THIS_BATTLE", "FIRST_START_GAME_TIME", "TOTAL_CAN_USE_UNIT",
          "IAP_COURT_TIME", "COIN_MILLION_SHOWN", "COIN_BILLION_SHOWN", "COIN_TRILLION_SHOWN",
          "KEY_START_COUNT", "DATA_SAVE_TUTORIAL_STATUS", "KEY_TRUE_ENDING", "KEY_STONE", "KEY_SAVE_DATE",
          "KEY_DAILY_REWARDS", "MY_RARE_BOSS_STAY_TIME", "KEY_SHARE_TIME", "KEY_ACH_MANAGER",
          "KEY_ACH_MANAGER_REWARD", "KEY_ACH_MANAGER_NEW", "KEY_BATTLE_REC"}) {
        keys.push_back(k);
    }
    return keys;
}

// Checks ranges instead of exact values, because a damaged entry may load as a default or as a
// clamped number. The style name is added to each failure to tell which kind of damage caused it.
void expectPlayable(const Game& g, const std::string& style) {
    EXPECT_EQ(g.layerLevel[0] >= 0 && g.layerLevel[0] <= 3, true) << style;
    for (int i = 1; i <= 10; ++i) EXPECT_GE(g.layerLevel[i], 0) << style;
    EXPECT_GE(g.enabledLayers, 1) << style;
    EXPECT_LE(g.enabledLayers, 10) << style;
    EXPECT_GE(g.bossLevel, 1) << style;
    EXPECT_GE(g.standbyKnights, 0) << style;
    EXPECT_LE(g.standbyKnights, 10) << style;
    EXPECT_GE(g.spUnitCharges, 0) << style;
    EXPECT_LE(g.spUnitCharges, 20) << style;
    EXPECT_GE(g.spUnitRechargeTime, 0) << style;
    EXPECT_LE(g.spUnitRechargeTime, 3600) << style;
    EXPECT_GE(g.tutorialStatus, 0) << style;
    EXPECT_GE(g.stone, 0) << style;
    EXPECT_GE(g.gold, 0) << style;
    EXPECT_GE(g.totalGold, 0) << style;
    EXPECT_GE(g.battlePower, 0) << style;
    // A NaN fails both comparisons, so it is caught here as well.
    EXPECT_TRUE(g.casinoCooldown >= 0.f && g.casinoCooldown <= 5400.f) << style;
    for (int lv = 1; lv <= 10; ++lv) EXPECT_GE(g.needPower[lv], 1) << style;
    for (int d = 0; d < 10; ++d) EXPECT_TRUE(g.dailyRewardStatus[d] >= 0 && g.dailyRewardStatus[d] <= 2) << style;
    EXPECT_TRUE(g.saveDateDay >= 0 && g.saveDateDay <= 365) << style;
    // Holds for a Game from getInstance, whose init() counts the launch even when the stored count
    // was unreadable.
    EXPECT_GE(g.startCount, 1) << style;
}

}  // namespace

TEST_F(CoreGameTest, DamagedStoreLoadsPlayableValuesAndTheNextSaveRepairs) {
    // Encrypted with the right key, so it decrypts to a proper number and tests the range checks
    // rather than the decoding.
    const std::string enciphered = [] {
        return DataEncryptor::getInstance()->encrypt("-999999", coretest::kTestKey);
    }();
    struct Style {
        const char* name;
        std::string value;
    } styles[] = {
        {"foreign key string", DataEncryptor::getInstance()->encrypt("5", "SomeOtherKey")},
        {"random base64", "q83vEjRWeJCrze8SNFZ4kA=="},
        {"not base64", "%%% hostile \x01\x02 value"},
        {"empty", ""},
        {"empty text", "AAAAAA=="},
        {"huge text", DataEncryptor::getInstance()->encrypt(std::string(100000, '9'), coretest::kTestKey)},
        {"out of range", enciphered},
        {"huge number", DataEncryptor::getInstance()->encrypt("99999999999999999999999", coretest::kTestKey)},
        {"list of junk", DataEncryptor::getInstance()->encrypt("-7,x,99999,:,::,1:-5:1,16:100:1", coretest::kTestKey)},
    };
    const std::vector<std::string> keys = allGameKeys();
    for (const Style& s : styles) {
        // Writes straight to the settings store, past DataManager, so the raw value lands
        // unchanged. Each key gets the same value whatever type its reader expects.
        for (const std::string& k : keys) store().setString(k, s.value);
        store().flush();
        // The objects still hold values from before the damage. Removing them makes the
        // getInstance calls below load the bad entries.
        resetSingletons();
        {
            Game* game = Game::getInstance();
            ASSERT_NE(game, nullptr);
            expectPlayable(*game, s.name);
            ASSERT_NE(AchManager::getInstance(), nullptr);
            ASSERT_NE(BattleRecManager::getInstance(), nullptr);
            for (int i = 0; i < 15; ++i) {
                const BattleRec* rec = BattleRecManager::getInstance()->getRecByID(i);
                ASSERT_NE(rec, nullptr);
                // Record ids count from 1 while the index counts from 0, and this must hold even
                // when the stored list was unreadable.
                EXPECT_EQ(rec->id, i + 1) << s.name;
                EXPECT_GE(rec->time, 0) << s.name;
            }
            // addCoin also saves the achievement lists, which is why the twelve entries checked
            // below are back.
            game->addCoin(10);
            game->SaveProcess();
            // The next save repairs the entries it writes.
            EXPECT_EQ(dm()->loadData("DATA_SAVE_SCORE", "", true), text64(game->gold)) << s.name;
            // The fallback -5 is outside the range 0 to 3600, so an entry that still can't be read
            // would not match the member.
            EXPECT_EQ(dm()->loadData("IAP_COURT_TIME", -5, true), game->spUnitRechargeTime) << s.name;
            EXPECT_EQ(Game::split(dm()->loadData("KEY_ACH_MANAGER", "", true), ",").size(), 12u) << s.name;
        }
        // Clears the state of this round before the next style overwrites the store.
        resetSingletons();
    }
}

TEST_F(CoreGameTest, InitRunsOnceAndCountsLaunches) {
    Game* game = Game::getInstance();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->isInitialized);
    EXPECT_EQ(game->startCount, 1);
    EXPECT_EQ(game->fontName, "fonts/HiraPro W3.otf");
    EXPECT_EQ(game->fontNameSub, "fonts/HiraPro W3.otf");
    EXPECT_EQ(game->fontNameBold, "fonts/Hiragino Kaku Gothic ProN W6.otf");
    // getInstance has already run init(), so this second call must return without counting another
    // launch.
    game->init();
    EXPECT_EQ(game->startCount, 1);
    EXPECT_EQ(dm()->loadData("KEY_START_COUNT", 0, true), 1);
    game->loadData();  // a return to the foreground does not count
    EXPECT_EQ(dm()->loadData("KEY_START_COUNT", 0, true), 1);
    // Imitates a new launch: the objects go, but the stored count of 1 stays and is raised to 2.
    resetSingletons();
    EXPECT_EQ(Game::getInstance()->startCount, 2);
    // Looks at the pointer itself, since getInstance would create the object and hide that
    // starting the game had not.
    EXPECT_NE(AchManager::_instance, nullptr);
    EXPECT_NE(BattleRecManager::_instance, nullptr);
}
