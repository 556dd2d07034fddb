// Spark bursts on the battlefield: how many crystals a burst carries, that they are paid
// and saved as each crystal spark ends, the shake they set, and the fireball's gold burst.
#include <string>

#include "battle/SparkBurst.h"
#include "support/GameFixture.h"

namespace {

class SparkBursts : public GameFixture {
protected:
    struct Count {
        int gold = 0, crystals = 0;
    };
    Count sparks() const {
        Count c;
        for (engine::Node* n : field()->sceneNode->getChildren()) {
            if (n->getLocalZOrder() != spark::kSparkZOrder) continue;
            if (n->getTag() == spark::kCrystalTag) ++c.crystals;
            else if (n->getTag() == 0) ++c.gold;
        }
        return c;
    }

    // A game well past the tutorial whose boss survives every blow of the test.
    void startWith(int floors) {
        SavedGame s = SavedGame::pastTutorial();
        s.enabledLayers = floors;
        s.bossLevel = 8;
        start(s);
        skipLoading();
        game()->stone = 0;
        game()->shakeTime = 0;
    }
};

// A summon's burst carries 1 to E / 3 + 1 crystals among its 40 sparks, whatever the hit
// did; each arrives as its spark ends and is saved at once.
TEST_F(SparkBursts, SummonBurstCrystalsArePaidAndSaved) {
    struct Case {
        int floors, most;
    };
    const Case cases[] = {{1, 1}, {2, 1}, {3, 2}, {8, 3}, {10, 4}};
    for (const Case& c : cases) {
        for (bool hit : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.floors << " floors, hit " << hit);
            TearDown();
            SetUp();
            startWith(c.floors);
            field()->createPTSeffect(hit, true);
            const Count made = sparks();
            EXPECT_EQ(made.gold + made.crystals, spark::kBurstSparks);
            EXPECT_GE(made.crystals, 1);
            EXPECT_LE(made.crystals, c.most);
            EXPECT_EQ(game()->stone, 0) << "paid before the sparks ended";
            stepSeconds(4);
            EXPECT_EQ(sparks().gold + sparks().crystals, 0);
            EXPECT_EQ(game()->stone, made.crystals);
            EXPECT_EQ(storedInt("KEY_STONE", -1), made.crystals);
        }
    }
}

// The crystal strike's burst has crystals only when it killed the boss; its sparks end any
// shake, while a summon's sparks restart a 0.6 s shake as they reach their burst point.
TEST_F(SparkBursts, CrystalBurstPaysOnlyForAKillAndSparksSetTheShake) {
    startWith(9);
    field()->createPTSeffectFast(true);
    EXPECT_EQ(sparks().crystals, 0);
    EXPECT_EQ(sparks().gold, spark::kBurstSparks);
    game()->shakeTime = 5.f;
    stepSeconds(0.65);
    EXPECT_EQ(game()->shakeTime, 0.f) << "the sparks left a shake running";
    stepSeconds(1);
    EXPECT_EQ(game()->stone, 0);

    field()->createPTSeffectFast(false);
    const int crystals = sparks().crystals;
    EXPECT_GE(crystals, 1);
    EXPECT_LE(crystals, 4);
    stepSeconds(2);
    EXPECT_EQ(game()->stone, crystals);
    EXPECT_EQ(storedInt("KEY_STONE", -1), crystals);

    // The summon burst of nine floors waits 1.8 s, the last spark 0.39 s more, then 0.6 s out.
    field()->createPTSeffect(true, true);
    stepSeconds(2.35);
    EXPECT_EQ(game()->shakeTime, 0.f);
    stepSeconds(0.5);
    EXPECT_GT(game()->shakeTime, 0.45f) << "the last spark did not restart the shake";
    EXPECT_LE(game()->shakeTime, 0.6f);
}

// The crystal dialog's strike on a living boss: 40 gold sparks follow a second later.
TEST_F(SparkBursts, TheCrystalStrikeBurstsASecondLater) {
    startWith(3);
    field()->BossGetAttack();
    step(1);
    EXPECT_EQ(sparks().gold + sparks().crystals, 0);
    stepSeconds(1);
    EXPECT_EQ(sparks().gold, spark::kBurstSparks);
    EXPECT_EQ(sparks().crystals, 0);
}

// Six gold sparks where a fireball was shot down, once; they fly off the top of the view,
// at once when the view is scrolled fully up.
TEST_F(SparkBursts, FireballBurstOncePerInterception) {
    struct Case {
        const char* name;
        bool fullyUp;
        bool goneAfterTwoLegs;
    };
    const Case cases[] = {{"view at the base", false, false}, {"view fully up", true, true}};
    startWith(10);
    step(1);
    EXPECT_EQ(sparks().gold, 0) << "a burst with no interception";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view()->scrollView->setContentOffset(
            c.fullyUp ? view()->scrollView->minContainerOffset() : engine::Vec2(0, 0), false);
        boss()->lastInterceptPoint = engine::Vec2(Game::SCREEN_CENTER.x, 2000);
        step(1);
        EXPECT_EQ(sparks().gold, spark::kFireballSparks);
        EXPECT_EQ(sparks().crystals, 0);
        step(1);
        EXPECT_EQ(sparks().gold, spark::kFireballSparks) << "a second burst for one interception";
        stepSeconds(1.2);
        EXPECT_EQ(sparks().gold == 0, c.goneAfterTwoLegs);
        stepSeconds(4);
        EXPECT_EQ(sparks().gold, 0);
    }
    EXPECT_EQ(game()->stone, 0);
}

}  // namespace
