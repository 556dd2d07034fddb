// The battle screen's timed loops, morale and autosave, stepped frame by frame.
#include <cmath>
#include <vector>

#include "support/GameFixture.h"

#include "engine/Actions.h"

namespace {

// Gold the game should add per 0.1 s tick, written out independently of the game code.
int64_t expectedGoldTick(int64_t p, int m) { return p * m / 100; }
// Boss damage per tick: power × (morale rounded down to tens) / 100, in single precision.
int64_t expectedHitTick(int64_t p, int m) {
    // The integer division m / 10 does the rounding down, so it has to happen before the cast to
    // float. With p = 12345, a morale of 107 gives 10, a factor of 1.0 and 12345 damage; 150 gives
    // 15, a factor of 1.5 and 18517.5, cut to 18517.
    return static_cast<int64_t>(static_cast<float>(p) * (static_cast<float>(m / 10) / 10.0f));
}

// Shared start for the loop tests. The boss begins at half its maximum HP, so there is room both
// for hits and for regeneration. The tests read the power back from the running game instead of
// relying on the 12345 saved here.
SavedGame strongParty(int tutorial, int morale) {
    SavedGame s;
    s.tutorialStatus = tutorial;
    s.morale = morale;
    s.enabledLayers = 5;
    s.bossLevel = 5;
    s.bossHp = BossAI::levelMaxHp(5) / 2;
    s.battlePower = 12345;
    s.heroes = {{1, 4000}, {2, 1000}};
    s.gold = 0;
    return s;
}

}  // namespace

class BattleLoopTest : public GameFixture {};

// Reads the boss HP after every single frame for 3600 frames, one minute at 60 frames a second. A
// tick falls every sixth frame, so hits can be told apart and counted as well as summed.
TEST_F(BattleLoopTest, GoldAndBossDamageFollowThePowerTenTimesASecond) {
    // Status 25 lets the morale loop run, but 150 is the top of its range, so the morale stays
    // constant for the whole measurement.
    start(strongParty(25, 150));
    // No fireball may change the party's power inside the measured minute.
    field()->attackArmed = false;
    stepSeconds(6);  // the boss-hit loop starts 5 s after the build

    const int64_t p = game()->battlePower;
    const int m = game()->morale;
    ASSERT_GT(p, 5000) << "the floors' heroes make the power";
    ASSERT_EQ(m, 150);
    const int64_t gold0 = game()->gold;
    const int64_t hit = expectedHitTick(p, m);
    // HP is kept in tenths of a shown point, hence the factor of ten on the recovery value.
    const int64_t regen = 10 * BossAI::levelRecover(game()->bossLevel);

    int64_t damage = 0;
    int hitFrames = 0;
    int64_t hp = boss()->NowBossHp();
    for (int frame = 0; frame < 3600; ++frame) {
        step(1);
        const int64_t now = boss()->NowBossHp();
        const int64_t d = hp - now;
        hp = now;
        if (d == 0) continue;
        // A frame may hold a hit, a regeneration, or both.
        if (d == hit) {
            damage += hit;
            ++hitFrames;
        } else if (d == hit - regen) {
            // Hit and regeneration fell in the same frame, so the net loss is smaller than a hit.
            // The full hit is added, which keeps the final sum free of regeneration.
            damage += hit;
            ++hitFrames;
        } else {
            ASSERT_EQ(d, -regen) << "unexpected HP change at frame " << frame;
        }
    }
    // All the expected totals rest on one power value, so a change of power during the minute
    // would make them meaningless.
    EXPECT_EQ(game()->battlePower, p);
    // The fraction is dropped in each tick, not once at the end. With a power of 12345 at 150 %, a
    // tick adds 18517 instead of 18517.5, so 600 ticks give 11,110,200 and not 11,110,500.
    EXPECT_EQ(game()->gold - gold0, 600 * expectedGoldTick(p, m));
    EXPECT_EQ(hitFrames, 600);
    EXPECT_EQ(damage, 600 * hit);
}

TEST_F(BattleLoopTest, BossDamageRoundsMoraleDownToTens) {
    // During the tutorial the morale holds still, so an uneven morale can be measured.
    start(strongParty(3, 107));
    stepSeconds(6);
    const int64_t p = game()->battlePower;
    const int64_t hp0 = boss()->NowBossHp();
    const int64_t gold0 = game()->gold;
    // 600 frames are 10 s, or 100 ticks. The exact HP difference checked below also means that no
    // regeneration may fall in this window at step 3.
    step(600);
    EXPECT_EQ(game()->morale, 107);
    EXPECT_EQ(hp0 - boss()->NowBossHp(), 100 * expectedHitTick(p, 100));
    // Gold uses the exact morale while damage uses the rounded one: with a power of 12345, a tick
    // adds 13209 gold but deals 12345 damage.
    EXPECT_EQ(game()->gold - gold0, 100 * expectedGoldTick(p, 107));
}

struct LoopStartCase {
    int tutorial;
};

class TimedLoopsStartOnce : public GameFixture, public ::testing::WithParamInterface<LoopStartCase> {};

// One second must bring exactly ten gold ticks. A loop started twice while the saved game is
// opened would bring twenty.
TEST_P(TimedLoopsStartOnce, GoldGrowsAtTheSingleRate) {
    start(strongParty(GetParam().tutorial, 150));
    field()->attackArmed = false;
    stepSeconds(2);
    const int64_t p = game()->battlePower;
    const int64_t gold0 = game()->gold;
    step(60);
    EXPECT_EQ(game()->gold - gold0, 10 * expectedGoldTick(p, game()->morale));
}

// The statuses run from 3, where the loops begin, across the 24 to 25 boundary, where the morale
// starts to move, to one far beyond it.
INSTANTIATE_TEST_SUITE_P(SavedTutorialStatus, TimedLoopsStartOnce,
                         ::testing::Values(LoopStartCase{3}, LoopStartCase{4}, LoopStartCase{11},
                                           LoopStartCase{24}, LoopStartCase{25}, LoopStartCase{80}));

// Step 3 reached soon after the build (before the new boss's own 5 s) or long after it.
TEST_F(BattleLoopTest, BeforeTutorialStepThreeNothingRunsThenItStartsOnce) {
    for (double reached : {2.0, 8.0}) {
        SCOPED_TRACE(reached);
        // Each round needs a newly built game. The extra TearDown and SetUp stay paired with the
        // ones the test framework runs around the test body.
        TearDown();
        SetUp();
        start(strongParty(2, 150));
        stepSeconds(reached);
        const int64_t gold0 = game()->gold;
        const int64_t hp0 = boss()->NowBossHp();
        EXPECT_EQ(gold0, 0);

        game()->tutorialStatus = 3;
        step(1);  // the battlefield's tutorial hook starts the loops on this frame
        const int64_t p = game()->battlePower;
        // With the single frame above this stops just short of 5 s, and the next 0.4 s goes past
        // it. In the 8 s round the boss is older than its own delay, so this also shows that the
        // wait is counted from step 3.
        stepSeconds(4.8);
        EXPECT_EQ(boss()->NowBossHp(), hp0) << "the first boss hit comes 5 s after step 3";
        stepSeconds(0.4);
        EXPECT_LT(boss()->NowBossHp(), hp0);

        const int64_t gold1 = game()->gold;
        const int64_t hp1 = boss()->NowBossHp();
        step(60);
        EXPECT_EQ(game()->gold - gold1, 10 * expectedGoldTick(p, 150));
        EXPECT_EQ(hp1 - boss()->NowBossHp(), 10 * expectedHitTick(p, 150));
    }
}

TEST_F(BattleLoopTest, LoopsFreezeUnderAPushedSceneAndResumeAfter) {
    start(strongParty(25, 150));
    field()->attackArmed = false;
    stepSeconds(6);
    engine::Director& d = engine::Director::instance();
    d.pushScene(engine::Scene::create());
    step(1);
    // The baseline is read one frame after the push, so whatever that frame still adds is not
    // counted as a leak.
    const int64_t gold0 = game()->gold;
    const int64_t hp0 = boss()->NowBossHp();
    const int morale0 = game()->morale;
    stepSeconds(20);
    EXPECT_EQ(game()->gold, gold0);
    EXPECT_EQ(boss()->NowBossHp(), hp0);
    EXPECT_EQ(game()->morale, morale0);

    d.popScene();
    step(1);
    const int64_t p = game()->battlePower;
    const int64_t gold1 = game()->gold;
    // Exactly ten ticks in the second after the return: the 20 s spent under the other scene,
    // worth 200 ticks, are not made up.
    step(60);
    EXPECT_EQ(game()->gold - gold1, 10 * expectedGoldTick(p, 150));
}

// A boss that dies before the loops' first hit must not leave two hit chains behind: the
// starts asked for the dead boss are void, and only the new boss's start begins a chain.
TEST_F(BattleLoopTest, AKillBeforeTheFirstHitLeavesOneHitChain) {
    start(strongParty(25, 150));
    field()->attackArmed = false;
    stepSeconds(2);
    field()->KilledBoss();
    step(1);
    // Disarmed again after the kill, so that the next boss leaves the party's power alone too.
    field()->attackArmed = false;
    engine::Director& d = engine::Director::instance();
    stepSeconds(1.1);
    ASSERT_EQ(d.getSceneCount(), 2u) << "the victory screen is up";
    d.popScene();
    // The loops stand still under the victory screen, so the new boss's 5 s delay can only run out
    // after the pop; 9 s leaves a margin.
    stepSeconds(9);

    const int64_t p = game()->battlePower;
    const int64_t hit = expectedHitTick(p, game()->morale);
    const int64_t regen = 10 * BossAI::levelRecover(game()->bossLevel);
    boss()->setBossHp(boss()->NowBossMaxHp() / 2);  // regeneration then never meets the maximum
    int64_t hp = boss()->NowBossHp();
    int hits = 0;
    // 120 frames hold 20 hits of a single chain. Two chains would show either as 40 hits or, if
    // they landed on the same frame, as a double loss that fits none of the accepted changes.
    for (int frame = 0; frame < 120; ++frame) {
        step(1);
        const int64_t now = boss()->NowBossHp();
        const int64_t dHp = hp - now;
        hp = now;
        if (dHp == hit || dHp == hit - regen) ++hits;
        else ASSERT_TRUE(dHp == 0 || dHp == -regen) << "HP change " << dHp << " at frame " << frame;
    }
    EXPECT_EQ(hits, 20);
}

// The times in expected must ascend, because the test steps by the difference between one entry
// and the next.
struct MoraleCase {
    const char* name;
    int tutorial;
    int morale;
    std::vector<std::pair<double, int>> expected;  // (seconds after the build, morale)
};

class MoraleLoop : public GameFixture, public ::testing::WithParamInterface<MoraleCase> {};

TEST_P(MoraleLoop, StepsAsTheMoraleStands) {
    const MoraleCase& c = GetParam();
    SavedGame s;
    s.tutorialStatus = c.tutorial;
    s.morale = c.morale;
    start(s);
    // One frame counts as already spent by start, so the first wait is shortened by it.
    double t = 1.0 / 60.0;
    for (const auto& [when, morale] : c.expected) {
        stepSeconds(when - t);
        t = when;
        EXPECT_EQ(game()->morale, morale) << c.name << " at " << when << " s";
    }
    // Past status 24 the stored value must have followed the morale; up to 24 it must still be the
    // one the game was saved with.
    if (c.tutorial > 24 && c.expected.back().second != c.morale) {
        EXPECT_EQ(storedInt("MY_MORALE_SPEED"), game()->morale) << "each step is saved";
    }
    if (c.tutorial <= 24) {
        EXPECT_EQ(storedInt("MY_MORALE_SPEED"), c.morale);
    }
}

// The samples lie half a second away from the steps, so a frame of drift cannot change the result.
// Values out of range are first brought to 50 or 150: −20 becomes 50, and the first step makes it
// 51.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoraleLoop,
    ::testing::Values(
        // Below 100 % one point a second; the step that reaches 100 already waits 6 s.
        MoraleCase{"climb", 25, 97, {{0.5, 98}, {1.5, 99}, {2.5, 100}, {7.5, 100}, {8.5, 101}, {13.5, 101}, {14.5, 102}}},
        MoraleCase{"cap", 25, 149, {{0.5, 150}, {6.5, 150}, {30.0, 150}}},
        MoraleCase{"tutorial holds", 10, 80, {{0.5, 80}, {10.0, 80}}},
        MoraleCase{"damaged high", 25, 999, {{0.5, 150}, {10.0, 150}}},
        MoraleCase{"damaged low", 25, -20, {{0.5, 51}, {1.5, 52}}}),
    [](const ::testing::TestParamInfo<MoraleCase>& i) {
        // The test framework accepts only letters, digits and underscores in these names, so
        // "tutorial holds" becomes "tutorial_holds".
        std::string n = i.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(BattleLoopTest, AutosaveFirstAtAboutFiveSecondsThenEveryFive) {
    start(strongParty(25, 150));
    field()->attackArmed = false;
    std::string saved = storedText("DATA_SAVE_SCORE", "none");
    std::vector<double> times;
    // Gold grows with every tick, so each autosave writes a different text and a changed text
    // marks a save. 21 s has room for the saves near 5, 10, 15 and 20 s but not for a fifth.
    for (int frame = 1; frame <= 60 * 21; ++frame) {
        step(1);
        const std::string now = storedText("DATA_SAVE_SCORE", "none");
        if (now != saved) {
            times.push_back(frame / 60.0);
            saved = now;
            EXPECT_EQ(now, text(game()->gold)) << "the autosave stores the gold of its frame";
        }
    }
    ASSERT_EQ(times.size(), 4u);
    EXPECT_NEAR(times[0], 5.0, 0.1);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 5.0, 0.1);
}

TEST(SpawnInterval, FollowsPowerAndUnlockedFloorsWithAFloor) {
    struct Case {
        int64_t power;
        int floors;
        float seconds;
    };
    // The values fit 1 − power / 2000 + 0.02 for each floor below ten, and at least 0.08: 1000
    // power with 5 floors gives 0.5 + 0.1 = 0.6. The lower bound applies to the whole sum, since a
    // huge power with 3 floors gives 0.08 and not 0.14.
    const Case cases[] = {
        {0, 1, 1.18f},       {2000, 10, 0.08f}, {2000, 1, 0.18f}, {0, 10, 1.0f},
        {1000, 10, 0.5f},    {1000, 5, 0.6f},   {1840, 10, 0.08f}, {1000000000000LL, 3, 0.08f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LayerManager::spawnInterval(c.power, c.floors), c.seconds, 1e-5f)
            << c.power << " power, " << c.floors << " floors";
}

TEST(FloorWave, HeroesPerWaveFollowVisibleSlots) {
    // A wave is a tenth of the slots, rounded up: 20 slots give 2 heroes, 24 give 3 and 216 give
    // 22. No slots means no heroes.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {5, 1}, {9, 1}, {10, 1}, {20, 2}, {24, 3}, {100, 10}, {216, 22}};
    for (const auto& [slots, heroes] : cases) EXPECT_EQ(LayerManager::floorWaveSize(slots), heroes) << slots;
}
