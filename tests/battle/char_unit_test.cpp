// One hero unit: directions, the walk out and the climb, the choice at the top, death and
// blow-away, marcher strolls, and the guarded divisions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/CharAI.h"
#include "battle/boss_fixture.h"
#include "battle/char_field.h"
#include "render/Png.h"

namespace {
const float kCx = 320.f;
}

// The larger of the two distances picks the axis, and y grows upward, so a higher target means
// "back". Ties go to the horizontal pair: (120, 120) is "right", while (80, 80) and no distance at
// all are "left".
TEST(CharDirection, EightCases) {
    struct Row { float tx, ty; const char* dir; };
    // From (100, 100).
    const std::vector<Row> rows = {
        {110, 130, "back"},  {130, 110, "right"}, {110, 70, "front"}, {130, 90, "right"},
        {90, 130, "back"},   {70, 110, "left"},   {90, 70, "front"},  {70, 90, "left"},
        {100, 100, "left"},  {120, 120, "right"}, {80, 80, "left"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.tx << "," << r.ty);
        EXPECT_EQ(CharAI::directionFor(100, 100, r.tx, r.ty), r.dir);
    }
}

// The rows fit 1 s plus 0.006 s for each unit left to the top at 250 * floors + 450. With 3 floors
// from y = 470 that is 1200 - 470 = 730 units, so 4.38 + 1 = 5.38 s; a hero already at the top
// still gets 1 s.
TEST(CharClimb, TimeTable) {
    struct Row { int floors; float y; float seconds; };
    const std::vector<Row> rows = {
        {3, 470, 5.38f}, {1, 450, 2.5f}, {1, 700, 1.0f}, {10, 470, 15.88f}, {10, 2700, 2.5f}, {3, 1200, 1.0f},
    };
    for (const Row& r : rows) EXPECT_NEAR(CharAI::climbTime(r.y, r.floors), r.seconds, 1e-4f) << r.floors << " " << r.y;
}

class CharUnit : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        // Start points and expected positions are built on kCx. A fatal failure in SetUp keeps the
        // test body from running, so another screen width gives one clear message instead of many
        // wrong positions.
        ASSERT_FLOAT_EQ(Game::SCREEN_CENTER.x, kCx);
    }

    CharAI* spawn(int job, const engine::Vec2& at) {
        // Each unit lives behind its own pointer, so the raw CharAI* handed to a test stays valid
        // when later spawns make the vector grow.
        units_.push_back(std::make_unique<CharAI>());
        CharAI* u = units_.back().get();
        engine::Sprite* s = u->create(job, at);
        field_->addChild(s, 500);
        // The sprite pointer is the key for the life record, so this has to follow create() and
        // precede anything that could hand the sprite back; otherwise the removal counts as
        // unknown.
        testField_.born(s);
        return u;
    }

    TestCharField testField_;
    // Declared after testField_ and therefore destroyed before it, so the units go while the field
    // registered with CharAI still exists.
    std::vector<std::unique_ptr<CharAI>> units_;
};

TEST_F(CharUnit, AClimbEndsJustBelowTheBossOnTime) {
    g_->enabledLayers = 3;
    CharAI* u = spawn(2, engine::Vec2(300, 470));
    u->MoveFrontAction(3);
    EXPECT_EQ(u->state, CharAI::kClimb);
    EXPECT_EQ(u->GetSprite()->getOpacity(), 255);
    // The climb from 470 to 1200 takes 5.38 s: at 5.3 s the hero must still be below the top, and
    // at 5.45 s exactly on it.
    run(5.3f);
    EXPECT_LT(u->GetSprite()->getPositionY(), 1200.f);
    run(0.15f);
    EXPECT_FLOAT_EQ(u->GetSprite()->getPositionY(), 1200.f);
    EXPECT_FLOAT_EQ(u->GetSprite()->getPositionX(), 300.f);
}

TEST_F(CharUnit, AMainBaseHeroWalksAlmostToTheMiddleLineFirst) {
    CharAI* u = spawn(0, engine::Vec2(kCx - 100, 300));
    u->MoveAction(0);
    EXPECT_EQ(u->state, CharAI::kLeave);
    EXPECT_EQ(u->GetSprite()->getOpacity(), 0);
    run(0.5f);
    EXPECT_EQ(u->GetSprite()->getOpacity(), 255);
    run(2.05f);
    EXPECT_EQ(u->state, CharAI::kClimb);
    EXPECT_NEAR(u->GetSprite()->getPositionX(), kCx - 25.4f, 0.1f);
    // The climb has already begun by now, so y may be a few units past 470 and gets the wider
    // tolerance. The climb leaves x alone, which is why x can be checked closely.
    EXPECT_NEAR(u->GetSprite()->getPositionY(), 470.f, 5.f);
}

TEST_F(CharUnit, FloorHeroesWaitUpToNineTenthsOfASecond) {
    std::vector<CharAI*> us;
    for (int i = 0; i < 20; ++i) {
        CharAI* u = spawn(3, engine::Vec2(200 + i * 10.f, 1030));
        u->MoveAction(3);
        us.push_back(u);
    }
    // The waits are random, so at 0.3 s the test asks only that at least one of the twenty is
    // still invisible. The next run brings the total to 0.95 s, just past the longest wait.
    run(0.3f);
    int stillWaiting = 0;
    for (CharAI* u : us) stillWaiting += u->GetSprite()->getOpacity() == 0 ? 1 : 0;
    EXPECT_GT(stillWaiting, 0);  // not every wait is zero
    run(0.65f);
    for (CharAI* u : us) EXPECT_GT(u->GetSprite()->getOpacity(), 0);  // none waits a whole second
    for (CharAI* u : us) EXPECT_FLOAT_EQ(u->GetSprite()->getPositionY(), 1030.f);
}

TEST_F(CharUnit, DuringTheTutorialEveryHeroChargesDiesAndIsCountedOnce) {
    g_->tutorialStatus = 3;
    placeBoss(1);
    testField_.bossPtr = &boss_;
    std::vector<CharAI*> us;
    for (int i = 0; i < 12; ++i) {
        // Twelve heroes take the jobs 0 to 9 and then 0 and 1 again, so the job 9 hero with its
        // aura goes through the same death and removal.
        CharAI* u = spawn(i % 10, engine::Vec2(250 + i * 10.f, 650));
        u->MoveFrontAction(1);
        us.push_back(u);
    }
    run(1.35f);  // a climb of 1.3 s from y = 650 with one floor
    for (CharAI* u : us) EXPECT_EQ(u->state, CharAI::kCharge);
    for (CharAI* u : us) EXPECT_FALSE(u->isDead);
    run(1.05f);  // the charge takes 1 s
    for (CharAI* u : us) EXPECT_TRUE(u->isDead);
    // The casualty is counted at death, while the sprite is still in the field. The same check
    // after the removals shows that handing the sprite back adds nothing.
    EXPECT_EQ(g_->casualtiesInBattle, 12);
    run(1.1f);
    for (CharAI* u : us) {
        EXPECT_EQ(u->state, CharAI::kFree);
        EXPECT_EQ(u->GetSprite(), nullptr);
    }
    EXPECT_EQ(testField_.removals, 12);
    for (const auto& kv : testField_.removedCount) EXPECT_EQ(kv.second, 1);
    EXPECT_EQ(g_->casualtiesInBattle, 12);
}

TEST_F(CharUnit, AfterTheTutorialHeroesChargeOrCircleTheBoss) {
    g_->tutorialStatus = 25;
    placeBoss(1);
    testField_.bossPtr = &boss_;
    std::vector<CharAI*> us;
    for (int i = 0; i < 40; ++i) {
        CharAI* u = spawn(i % 2 == 0 ? 0 : 5, engine::Vec2(200 + i * 5.f, 690));
        u->MoveFrontAction(1);
        us.push_back(u);
    }
    // From y = 690 the climb takes 10 * 0.006 + 1 = 1.06 s, so all forty have made their choice by
    // now, and the earliest charges have not yet run their full second.
    run(1.2f);
    int charging = 0, circling = 0;
    for (CharAI* u : us) {
        charging += u->state == CharAI::kCharge;
        circling += u->state == CharAI::kAroundBoss;
    }
    EXPECT_EQ(charging + circling, 40);
    EXPECT_GT(charging, 0);
    EXPECT_GT(circling, 0);
    // Circling heroes keep choosing until each has charged and died.
    run(120.f);
    for (CharAI* u : us) EXPECT_EQ(u->state, CharAI::kFree);
    EXPECT_EQ(g_->casualtiesInBattle, 40);
    for (const auto& kv : testField_.removedCount) EXPECT_EQ(kv.second, 1);
}

TEST_F(CharUnit, ABlowAwayIsACasualtyOnlyWhenMarkedDyingFirst) {
    placeBoss(1);
    testField_.bossPtr = &boss_;
    CharAI* left = spawn(0, engine::Vec2(kCx - 60, 800));
    CharAI* right = spawn(0, engine::Vec2(kCx + 60, 800));
    // The states are set by hand to skip the climb and the choice at the top. Only the right hero
    // is marked dying, so the single casualty comes from setCharDead and the blow-away itself adds
    // none.
    left->state = CharAI::kAroundBoss;
    right->state = CharAI::kCharge;
    right->setCharDead(false);
    EXPECT_EQ(g_->casualtiesInBattle, 1);
    left->explosionCharAI();
    right->explosionCharAI();
    // The blow-away lasts about 1 s. Positions have to be read before it ends, because a freed
    // unit has no sprite left to ask.
    run(0.9f);
    EXPECT_LT(left->GetSprite()->getPositionX(), kCx - 60);
    EXPECT_GT(right->GetSprite()->getPositionX(), kCx + 60);
    EXPECT_LT(left->GetSprite()->getPositionY(), 800.f);
    run(0.2f);
    EXPECT_EQ(left->state, CharAI::kFree);
    EXPECT_EQ(right->state, CharAI::kFree);
    EXPECT_EQ(g_->casualtiesInBattle, 1);
    EXPECT_EQ(testField_.removals, 2);
}

TEST_F(CharUnit, AChargeCutShortByABlowAwayFliesOffUncounted) {
    placeBoss(1);
    testField_.bossPtr = &boss_;
    CharAI* u = spawn(0, engine::Vec2(kCx + 80, 700));
    u->attackCallBack();
    ASSERT_EQ(u->state, CharAI::kCharge);
    run(0.3f);
    const engine::Vec2 at = u->GetSprite()->getPosition();
    u->explosionCharAI();
    run(0.9f);
    EXPECT_GT(u->GetSprite()->getPositionX(), at.x);  // away from the boss, not on toward it
    EXPECT_LT(u->GetSprite()->getPositionY(), at.y);
    run(0.15f);
    EXPECT_EQ(u->state, CharAI::kFree);
    // The interrupted charge would have ended 0.7 s after the blow-away began, which is already
    // past, so a zero here shows that its death step did not run.
    EXPECT_EQ(g_->casualtiesInBattle, 0);
    // Extra time for any leftover step of the charge or the blow-away to fire; a second hand-back
    // would raise the removals above 1.
    run(2.f);
    EXPECT_EQ(testField_.removals, 1);
}

// Each move walks from the frame after the hero sets off, in the pictures of one direction,
// until it arrives: the walk does not wait for the move.
TEST_F(CharUnit, EveryMoveWalksFromTheFrameAfterItSetsOffUntilItArrives) {
    placeBoss(1);
    testField_.bossPtr = &boss_;
    struct Move {
        const char* name;
        engine::Vec2 from;
        std::function<void(CharAI*)> start;
        float seconds;
    };
    const std::vector<Move> moves = {
        {"walk out", {kCx - 100, 300}, [](CharAI* u) { u->MoveAction(0); }, 2.f},
        {"climb", {300, 650}, [](CharAI* u) { u->MoveFrontAction(1); }, CharAI::climbTime(650, 1)},
        {"charge", {kCx + 80, 700}, [](CharAI* u) { u->attackCallBack(); }, 1.f},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        CharAI* u = spawn(2, m.from);
        run(0.7f);  // past the birth
        m.start(u);
        engine::Sprite* s = u->GetSprite();
        const engine::Vec2 from = s->getPosition();
        int wait = 0;
        // Some moves begin with a wait, so frames are counted from the first change of position.
        // The limit of 120 makes a hero that never sets off fail the next check instead of looping
        // forever.
        for (; wait < 120 && s->getPosition() == from; ++wait) engine::Director::instance().step(kDt);
        ASSERT_NE(s->getPosition(), from);
        // Every frame of the move after the first, up to the one before it arrives.
        const int frames = static_cast<int>(m.seconds / kDt + 0.5f) - 1;
        std::string walk;  // "Char/2_<direction>_"
        for (int f = 1; f < frames; ++f) {
            engine::Director::instance().step(kDt);
            const std::string picture = s->getTexture()->getName();
            if (walk.empty()) {
                ASSERT_GT(picture.size(), 7u);
                ASSERT_EQ(picture.substr(picture.size() - 7), "_01.png") << picture;
                // Cutting the six characters of "01.png" turns "Char/2_back_01.png" into
                // "Char/2_back_". Every later frame is held to this prefix, so a change of
                // direction in mid-move fails too.
                walk = picture.substr(0, picture.size() - 6);
                ASSERT_EQ(walk.rfind("Char/2_", 0), 0u) << picture;
            }
            ASSERT_TRUE(picture == walk + "01.png" || picture == walk + "02.png" || picture == walk + "stop.png")
                << picture << " at frame " << f;
        }
    }
}

TEST_F(CharUnit, MarchersNeverStrollAboveTheLineNorOntoTheMainBase) {
    testField_.cannonW = 200;
    testField_.cannonH = 160;
    std::vector<CharAI*> us;
    for (int i = 0; i < 8; ++i) {
        CharAI* u = spawn(0, engine::Vec2(60 + 70.f * i, 200 + 35.f * i));
        u->state = CharAI::kMarcher;
        us.push_back(u);
    }
    // Stroll targets vary, so eight marchers over 80 rounds give 640 strolls to test the limits
    // with.
    for (int round = 0; round < 80; ++round) {
        for (CharAI* u : us) u->statusMoveAction(false);
        run(2.f);
        for (CharAI* u : us) {
            const engine::Vec2 p = u->GetSprite()->getPosition();
            ASSERT_LE(p.y, 514.f);
            ASSERT_GE(p.x, -50.f);
            ASSERT_LE(p.x, 690.f);
            // The base is 200 wide around kCx and its upper edge counts as 160 / 2 + 100 = 180, so
            // the barred area is x from 220 to 420 below y = 180. The starting points, at y = 200
            // and up, lie outside it.
            const bool onBase = p.y < 160 / 2 + 100 && kCx - 100 < p.x && p.x < kCx + 100;
            ASSERT_FALSE(onBase) << p.x << "," << p.y;
            ASSERT_EQ(u->state, CharAI::kMarcher);
        }
    }
}

// A fresh game walks its heroes in the pictures found now, not in those a game before it
// found (a test before it in the same process, with other search paths).
TEST_F(CharUnit, AFreshGameWalksInThePicturesFoundNow) {
    // The size of the texture tells which picture was found: the square placeholder when there is
    // no file, 6 by 10 once the files below are written.
    auto walkingPicture = [this] {
        CharAI* u = spawn(0, engine::Vec2(300, 300));
        run(0.7f);  // past the birth
        u->state = CharAI::kMarcher;
        u->statusMoveAction(false);
        run(0.95f);  // past the stroll's wait, into its walk
        return u->GetSprite()->getTexture()->getContentSize();
    };
    EXPECT_EQ(walkingPicture(), engine::Size(engine::Texture::kPlaceholderSize, engine::Texture::kPlaceholderSize));

    for (const char* dir : {"back", "front", "left", "right"})
        for (const char* frame : {"01", "02", "stop"}) {
            const std::string name = std::string("Char/0_") + dir + "_" + frame + ".png";
            ASSERT_TRUE(dir_.addAsset(name, ""));
            ASSERT_TRUE(engine::writePng(dir_.file("assets/" + name), 6, 10, std::vector<uint32_t>(60, 0xff00ff00u)));
        }
    // The game instance and the texture cache are both dropped, so the second walk has to look its
    // pictures up again. g_ must be fetched anew, since the old pointer refers to the destroyed
    // instance.
    Game::destroyInstance();
    engine::TextureCache::instance().removeAll();
    g_ = Game::getInstance();
    resetGame();
    EXPECT_EQ(walkingPicture(), engine::Size(6, 10));
}

TEST_F(CharUnit, DegenerateGeometryGivesFiniteMoves) {
    g_->enabledLayers = 2;
    placeBoss(2);
    testField_.bossPtr = &boss_;
    // Straight below the blow-away centre: the angle's divisor is 0.
    CharAI* a = spawn(0, engine::Vec2(kCx, 250 * 2 + 805));
    a->state = CharAI::kAroundBoss;
    a->explosionCharAI();
    // Standing on the boss itself: the charge's divisor is 0.
    CharAI* b = spawn(0, boss_.getPosition());
    b->attackCallBack();
    // Both units must still be in mid-move here, as their sprites are needed. A NaN from a
    // division by zero would persist through later position steps, so one look during the move is
    // enough to find it.
    run(0.5f);
    for (CharAI* u : {a, b}) {
        ASSERT_NE(u->GetSprite(), nullptr);
        EXPECT_TRUE(std::isfinite(u->GetSprite()->getPositionX()));
        EXPECT_TRUE(std::isfinite(u->GetSprite()->getPositionY()));
    }
    run(2.f);
    EXPECT_EQ(a->state, CharAI::kFree);
    EXPECT_EQ(b->state, CharAI::kFree);
}

TEST_F(CharUnit, AJobNineHeroCarriesItsAuraUntilItDies) {
    placeBoss(1);
    CharAI* u = spawn(9, engine::Vec2(300, 300));
    ASSERT_EQ(u->GetSprite()->getChildrenCount(), 1u);
    // This raw pointer is used only until setCharDead, which takes the aura off the sprite at once
    // rather than when the hero is removed.
    engine::Node* aura = u->GetSprite()->getChildren()[0];
    EXPECT_EQ(aura->getLocalZOrder(), -1);
    EXPECT_EQ(aura->getOpacity(), 0);
    run(0.75f);
    EXPECT_EQ(aura->getOpacity(), 255);
    u->setCharDead(true);
    EXPECT_EQ(u->GetSprite()->getChildrenCount(), 0u);
    u->setCharDead(true);  // a second death changes nothing
    EXPECT_EQ(g_->casualtiesInBattle, 1);
}

TEST_F(CharUnit, PausedHeroesResumeTheirClimbTowardTheNewTop) {
    g_->enabledLayers = 2;
    CharAI* u = spawn(1, engine::Vec2(300, 700));
    u->MoveFrontAction(2);
    run(0.5f);
    u->stopanimation(true);
    const float y = u->GetSprite()->getPositionY();
    run(1.f);
    EXPECT_FLOAT_EQ(u->GetSprite()->getPositionY(), y);
    // The top rises from 950 to 1200 while the hero is paused. ResumeMoveAction has to aim at the
    // new top and time the climb from the height where the hero stopped, which is what
    // climbTime(y, 3) checks.
    g_->enabledLayers = 3;
    u->stopanimation(false);
    u->ResumeMoveAction(3);
    run(CharAI::climbTime(y, 3) + 0.05f);
    EXPECT_FLOAT_EQ(u->GetSprite()->getPositionY(), 1200.f);
}
