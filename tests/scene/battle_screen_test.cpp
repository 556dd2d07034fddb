// The battle screen's HUD rules, the battlefield view's geometry, touch routing and
// saved games with values out of range.
#include <algorithm>
#include <climits>
#include <functional>
#include <string>

#include "support/GameFixture.h"

#include "GameEngine/AudioManager.h"
#include "battle/CharAI.h"
#include "battle/MainLayer.h"
#include "dialogs/consinoDialog.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "floors/JobFloor.h"

namespace {

// The size check must come first: the sizes are unsigned, so subtracting a longer tail would wrap
// around to a huge position. An empty tail matches any string.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A missing sprite or texture gives an empty name, so a comparison fails with a readable message
// instead of crashing on a null pointer.
std::string pictureOf(engine::Sprite* s) { return s && s->getTexture() ? s->getTexture()->getName() : ""; }

}  // namespace

class BattleScreenTest : public GameFixture {};

TEST(BattleNumbers, GroupingInThreesWithOneHelper) {
    // The negative cases check that the sign is not counted as a digit, which would turn −100 into
    // "-,100". INT64_MIN has no positive counterpart in 64 bits, so a helper that simply negates
    // its input would overflow on it.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},          {999, "999"},           {1000, "1,000"},   {2500000, "2,500,000"},
        {-100, "-100"},    {-1000, "-1,000"},      {-999999, "-999,999"},
        {INT64_MAX, "9,223,372,036,854,775,807"}, {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& [v, s] : cases) {
        EXPECT_EQ(TitleScene::GetStringByScore(v), s) << v;
        EXPECT_EQ(PopUpDialogForLayer::GetStringByScore(v), s) << v;
    }
}

TEST_F(BattleScreenTest, HudShowsGroupedGoldAndShownPower) {
    SavedGame s;
    s.tutorialStatus = 2;  // no loop runs yet, so the numbers hold still
    s.morale = 105;
    s.gold = 123456789;
    s.heroes = {{1, 1234}, {2, 200}};
    start(s);
    // The power is summed after the labels are drawn, so the label needs a second frame to show
    // it.
    step(2);
    const int64_t p = game()->battlePower;
    ASSERT_GT(p, 1234);
    // Gold is stored in tenths and the last digit is cut, not rounded: 123456789 is shown as
    // 12,345,678.
    EXPECT_EQ(screen()->goldLabel->getString(), "12,345,678");
    // 105 % counts as 100 % in the shown power.
    EXPECT_EQ(screen()->powerLabel->getString(), Game::GetStringByComment(p));
    // The morale is rounded down to tens and the product is cut to a whole number: 150 % of
    // 1234567 is 1851850.5, shown as 1851850, and 99 % of 1000 counts as 90 %, which is 900.
    EXPECT_EQ(TitleScene::shownPower(1234567, 105), 1234567);
    EXPECT_EQ(TitleScene::shownPower(1234567, 150), 1851850);
    EXPECT_EQ(TitleScene::shownPower(1000, 99), 900);
}

TEST(BattleNumbers, UnderPoweredSignByUnlockedFloors) {
    // The entry for n unlocked floors is at index n − 1. The sign shows while power times morale
    // is at most a fifth of the threshold: with ten floors that limit is 15,000,000, which still
    // shows it, and one more hides it.
    const int64_t thresholds[10] = {0, 25, 100, 1000, 7500, 40000, 200000, 750000, 5000000, 75000000};
    struct Case {
        int floors;
        int64_t power;
        int morale;
        bool shown;
    };
    // Unlike the shown power, this rule uses the exact morale. 1000 power at 151 % is 1510, above
    // the limit of 1500 for five floors, while rounding down to 150 % would have left the sign
    // visible.
    const Case cases[] = {
        {10, 15000000, 100, true}, {10, 15000001, 100, false}, {10, 10000000, 150, true},
        {10, 10000001, 150, false}, {1, 0, 100, true},         {1, 1, 100, false},
        {2, 5, 100, true},          {2, 6, 100, false},        {5, 1500, 100, true},
        {5, 1000, 151, false},       {9, 1000001, 100, false},  {3, 20, 100, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TitleScene::isUnderPowered(thresholds[c.floors - 1], c.power, c.morale), c.shown)
            << c.floors << " floors, power " << c.power << " at " << c.morale << " %";
}

TEST_F(BattleScreenTest, UnderPoweredSignFollowsTheParty) {
    SavedGame s;
    s.tutorialStatus = 2;
    s.enabledLayers = 3;  // threshold 100: shown up to 20 power
    s.morale = 100;
    s.heroes = {{1, 10}};
    start(s);
    step(1);
    EXPECT_TRUE(screen()->underPoweredSign->isVisible());
    // The floor's level is raised and not battlePower, because the game sums the power anew from
    // the floors and would overwrite a value set directly.
    game()->layerLevel[1] = 500;
    step(2);  // the power is summed after the sign is drawn, so it shows a frame later
    EXPECT_FALSE(screen()->underPoweredSign->isVisible());
}

// Gray stands for a morale below 100, white for 100 to 139 and green from 140 to 150. The values
// on both sides of each boundary are among the cases.
TEST(BattleNumbers, MoraleColours) {
    struct Case {
        int morale;
        const char* glyphs;
        const char* second;
    };
    const Case cases[] = {
        {50, "gray", "gray_second"},    {95, "gray", "gray_second"},   {99, "gray", "gray_second"},
        {100, "white", "white_second"}, {109, "white", "white_second"}, {130, "white", "white_second"},
        {139, "white", "white_second"}, {140, "green", "green_second"}, {150, "green", "green_second"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(TitleScene::powerGlyphsFor(c.morale)),
                  std::string("UI/numbers/num_text_") + c.glyphs + ".png")
            << c.morale;
        EXPECT_EQ(std::string(TitleScene::perSecondSignFor(c.morale)),
                  std::string("UI/numbers/num_text_") + c.second + ".png")
            << c.morale;
    }
    // A morale above the range has no glyph sheet. The result is compared as a pointer here,
    // because building a std::string from null is not allowed.
    EXPECT_EQ(TitleScene::powerGlyphsFor(160), nullptr);
}

TEST(BattleNumbers, MoraleBadgeDigits) {
    // The badge shows the tens of the morale as two digits, so 95 becomes "09x". Values outside 50
    // to 150 are clamped first: 999 gives "15x" and −7 gives "05x".
    const std::pair<int, const char*> cases[] = {
        {150, "UI/morale_15x.png"}, {95, "UI/morale_09x.png"}, {100, "UI/morale_10x.png"},
        {50, "UI/morale_05x.png"},  {999, "UI/morale_15x.png"}, {-7, "UI/morale_05x.png"},
    };
    for (const auto& [m, pic] : cases) EXPECT_EQ(TitleScene::moraleBadgePicture(m), pic) << m;
}

TEST_F(BattleScreenTest, PowerColourFollowsMoraleOnScreen) {
    SavedGame s;
    s.tutorialStatus = 10;  // the tutorial holds the morale still
    s.morale = 90;
    start(s);
    step(1);
    EXPECT_TRUE(endsWith(pictureOf(screen()->perSecondSign), "num_text_gray_second.png"));
    EXPECT_EQ(screen()->powerGlyphSheet, "UI/numbers/num_text_gray.png");
    game()->morale = 145;
    // The colour is switched by a direct call, since at this status no morale step comes along to
    // do it.
    screen()->setLabelColor(145);
    EXPECT_TRUE(endsWith(pictureOf(screen()->perSecondSign), "num_text_green_second.png"));
    EXPECT_EQ(screen()->powerGlyphSheet, "UI/numbers/num_text_green.png");
    step(1);
    // The text must follow the same rule as the colour's morale: 145 counts as 140 %, so the label
    // shows 1.4 times the power.
    EXPECT_EQ(screen()->powerLabel->getString(), Game::GetStringByComment(TitleScene::shownPower(game()->battlePower, 145)));
}

TEST(BattleNumbers, StageMusicByBossType) {
    // The range goes past both ends. Types up to 9, −1 included, share one track, 10 and 15 have
    // their own, and the others, such as 11 to 14 and 16, get the default one.
    for (int t = -1; t <= 16; ++t) {
        std::string expected = "sounds/mp3/NSF-380-04.mp3";
        if (t <= 9) expected = "sounds/mp3/NSF-410-05.mp3";
        if (t == 10) expected = "sounds/BGM/410-09.mp3";
        if (t == 15) expected = "sounds/mp3/NSR-448-06.mp3";
        EXPECT_EQ(TitleScene::stageMusicFor(t), expected) << "boss type " << t;
    }
}

TEST_F(BattleScreenTest, LoadingScreenHoldsTheLockThenStartsTheStageMusic) {
    start(SavedGame::pastTutorial());
    EXPECT_TRUE(screen()->isLoading);
    EXPECT_TRUE(game()->isTouchLocked);
    // The two waits enclose the end of loading, which must fall between about 5.3 and 5.6 s. The
    // touch lock has to go together with the loading flag, or the player would face a finished
    // screen that ignores taps.
    stepSeconds(5.3);
    EXPECT_TRUE(screen()->isLoading);
    stepSeconds(0.3);
    EXPECT_FALSE(screen()->isLoading);
    EXPECT_FALSE(game()->isTouchLocked);
    EXPECT_EQ(AudioManager::getInstance()->getCurrentBgm(), TitleScene::stageMusicFor(game()->bossType));
}

TEST(BattleGeometry, ContentHeightPerFloor) {
    // The height is 1155 plus 250 for each floor, so one floor gives 1405 and ten give 3655.
    const std::pair<int, float> cases[] = {{1, 1405}, {2, 1655}, {5, 2405}, {10, 3655}};
    for (const auto& [floors, h] : cases) EXPECT_FLOAT_EQ(GameNode::contentHeight(floors), h) << floors;
}

// Starts one floor below the limit, so the first kill adds the tenth floor and the second must add
// none, while the boss level keeps rising from 9 to 11. If the repeated calls counted, the level
// would end at 13.
TEST_F(BattleScreenTest, ViewGrowsAFloorPerKillUpToTen) {
    SavedGame s = SavedGame::pastTutorial();
    s.enabledLayers = 9;
    s.bossLevel = 9;
    start(s);
    EXPECT_FLOAT_EQ(view()->scrollView->getContentSize().height, 250 * 9 + 1155);
    for (int kill = 0; kill < 2; ++kill) {
        field()->KilledBoss();
        field()->KilledBoss();  // a second call before the next boss does nothing
        // The next boss takes over during this frame; only after it does a kill count again.
        step(1);
    }
    EXPECT_EQ(game()->enabledLayers, 10);
    EXPECT_EQ(game()->bossLevel, 11);
    EXPECT_EQ(storedInt("DATA_SAVE_USER_ENABLED_LATER"), 10);
    EXPECT_EQ(storedInt("DATA_SAVE_USER_AddBossLv"), 11);
    EXPECT_FLOAT_EQ(view()->scrollView->getContentSize().height, 250 * 10 + 1155);
}

// The order is 1540 plus 250 for each unlocked floor minus the height, cut to a whole number. One
// floor at 400.7 gives 1389.3, so 1389. The floor count raises all heroes alike, and between two
// heroes only the height decides.
TEST(BattleGeometry, HeroesLowerOnScreenDrawInFront) {
    EXPECT_EQ(LayerManager::heroZOrder(500, 1), 1290);
    EXPECT_EQ(LayerManager::heroZOrder(500, 10), 3540);
    EXPECT_EQ(LayerManager::heroZOrder(1000, 4), 1540);
    EXPECT_EQ(LayerManager::heroZOrder(400.7f, 1), 1389);
    EXPECT_GT(LayerManager::heroZOrder(300, 5), LayerManager::heroZOrder(301, 5));
}

TEST_F(BattleScreenTest, HeroSpritesAreOrderedByHeight) {
    SavedGame s = SavedGame::pastTutorial();
    s.enabledLayers = 4;
    s.battlePower = 20000;
    s.heroes = {{1, 20000}};
    start(s);
    stepSeconds(2);
    // Collected to prove that the scene holds enough live heroes; without that the loop further
    // down could pass without checking anything.
    std::vector<std::pair<float, int>> seen;  // (y, z)
    for (auto* pool : {&field()->attackerPool, &field()->marcherPool})
        for (CharAI* c : *pool) {
            if (c->state == CharAI::kFree || !c->GetSprite()) continue;
            seen.emplace_back(c->GetSprite()->getPositionY(), c->GetSprite()->getLocalZOrder());
        }
    ASSERT_GT(seen.size(), 50u);
    // After another frame the heroes may have moved, so each order must match the current height
    // and not the one at which the hero appeared.
    step(1);
    size_t checked = 0;
    for (auto* pool : {&field()->attackerPool, &field()->marcherPool})
        for (CharAI* c : *pool) {
            if (c->state == CharAI::kFree || !c->GetSprite()) continue;
            EXPECT_EQ(c->GetSprite()->getLocalZOrder(), LayerManager::heroZOrder(c->GetSprite()->getPositionY(), 4));
            ++checked;
        }
    EXPECT_GT(checked, 50u);
}

// A tap is offered to the boss first: one that hits a fireball reaches neither the main
// base nor a floor; elsewhere both are offered it.
TEST_F(BattleScreenTest, TouchGoesToTheBossBeforeTheBaseAndFloors) {
    SavedGame s = SavedGame::pastTutorial();
    s.enabledLayers = 3;
    s.heroes = {{1, 5}};
    start(s);
    skipLoading();
    JobFloor* floor = field()->level1;
    MainLayer* base = field()->mainLayer;
    ASSERT_TRUE(floor->openButton && floor->openButton->isVisible());
    ASSERT_TRUE(base->openButton && base->openButton->isVisible());
    const float offset = view()->GetOffsetY();
    // Buttons are placed in the scrolled content, while a touch is given in screen coordinates.
    // The scroll offset and a fixed 100 lead from one to the other.
    auto onScreen = [offset](engine::Node* n) { return n->getPosition() + engine::Vec2(0, offset + 100); };
    // Lets one loop body serve both receivers: grabbed reads the mode that is set when a tap is
    // taken, and release clears it so that the next tap starts from zero.
    struct Target {
        const char* name;
        engine::Node* button;
        std::function<int()> grabbed;
        std::function<void()> release;
    };
    const Target targets[] = {
        {"main base", base->openButton, [base] { return base->touchMode; }, [base] { base->touchMode = 0; }},
        {"floor 1", floor->openButton, [floor] { return floor->dragMode; }, [floor] { floor->dragMode = 0; }},
    };
    engine::Event ev;
    for (const Target& t : targets) {
        engine::Touch free(1, onScreen(t.button));
        // Began returns true whoever takes the tap, so only the receiver's own mode tells where it
        // went.
        EXPECT_TRUE(field()->onTouchBegan(&free, &ev, offset));
        EXPECT_EQ(t.grabbed(), 1) << t.name << " takes a tap with no fireball on it";
        t.release();

        engine::Sprite* fireball = engine::Sprite::create("effects/fireball.png");
        fireball->setPosition(t.button->getPosition());
        view()->container->addChild(fireball, 5155);
        // A fireball counts as present through both its sprite and its in-flight flag, so the test
        // sets the two together.
        boss()->fireballSprites[0] = fireball;
        boss()->fireballInFlight[0] = true;
        engine::Touch onFireball(2, onScreen(t.button));
        EXPECT_TRUE(field()->onTouchBegan(&onFireball, &ev, offset));
        EXPECT_EQ(t.grabbed(), 0) << "the boss took the tap over " << t.name;
        // The flag and the pointer are cleared before the sprite leaves its parent, which may free
        // it; otherwise the boss would be left pointing at a dead sprite.
        boss()->fireballInFlight[0] = false;
        boss()->fireballSprites[0] = nullptr;
        fireball->removeFromParent();
        t.release();
    }
}

TEST_F(BattleScreenTest, MovesAndEndsWithoutABeginAreIgnored) {
    SavedGame s = SavedGame::pastTutorial();
    s.enabledLayers = 3;
    s.heroes = {{1, 5}};
    start(s);
    skipLoading();
    JobFloor* floor = field()->level1;
    const float offset = view()->GetOffsetY();
    const engine::Vec2 at = floor->openButton->getPosition() + engine::Vec2(0, offset + 100);
    engine::Director& d = engine::Director::instance();
    // The touch ids 7 and 8 have no began event. The points lie on or beside floor 1's button, so
    // an end wrongly taken for a tap would have something to open.
    d.touchMoved(7, at + engine::Vec2(-200, 0));
    d.touchEnded(7, at);
    d.touchCancelled(8, at);
    step(1);
    engine::Touch orphan(9, at);
    engine::Event ev;
    // The same events again, this time handed straight to the screen, so its own handling is
    // tested and not just what the director filters out.
    screen()->onTouchMoved(&orphan, &ev);
    screen()->onTouchEnded(&orphan, &ev);
    step(1);
    EXPECT_EQ(game()->popupRequest, -1);
    EXPECT_FALSE(game()->casinoToggleRequest);
    EXPECT_EQ(view()->GetOffsetY(), offset);
    EXPECT_EQ(floor->dragMode, 0);
    // A real tap afterwards still works.
    screen()->onTouchBegan(&orphan, &ev);
    // The same touch object is accepted once it has a began event, so the stray events before it
    // left nothing behind that blocks input.
    EXPECT_EQ(floor->dragMode, 1);
    screen()->onTouchEnded(&orphan, &ev);
}

struct BadSave {
    const char* name;
    int floors;
    int level;
    int morale;
};

class DamagedSave : public GameFixture, public ::testing::WithParamInterface<BadSave> {};

// Whatever the save holds, the running game must have 1 to 10 floors, a boss level of at least 1
// and a morale of 50 to 150. The checks come after 3 s of play, so the loops have already worked
// with the corrected values.
TEST_P(DamagedSave, OpensAPlayableScreen) {
    const BadSave& b = GetParam();
    SavedGame s = SavedGame::pastTutorial();
    s.enabledLayers = b.floors;
    s.bossLevel = b.level;
    s.morale = b.morale;
    s.heroes = {{1, 30}};
    ASSERT_NE(start(s), nullptr);
    skipLoading();
    stepSeconds(3);
    EXPECT_GE(game()->enabledLayers, 1);
    EXPECT_LE(game()->enabledLayers, 10);
    EXPECT_GE(game()->bossLevel, 1);
    EXPECT_GE(game()->morale, 50);
    EXPECT_LE(game()->morale, 150);
    // The view must be sized by the corrected floor count. A height taken from the saved −3 or 11
    // would not match the floors in play.
    EXPECT_FLOAT_EQ(view()->scrollView->getContentSize().height, GameNode::contentHeight(game()->enabledLayers));
    const int64_t gold = game()->gold;
    stepSeconds(1);
    EXPECT_GT(game()->gold, gold) << "the gold loop runs";
    // One tap in the middle and one near the left edge; afterwards the battle screen must still be
    // the current instance.
    tap(Game::SCREEN_CENTER);
    tap(engine::Vec2(30, 900));
    step(10);
    EXPECT_EQ(screen(), TitleScene::getInstance());
}

// The names become part of the test names as they are, which is why they use underscores instead
// of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedSave,
                         ::testing::Values(BadSave{"no_floor", 0, 1, 100}, BadSave{"eleven_floors", 11, 12, 100},
                                           BadSave{"huge_morale", 3, 3, 999}, BadSave{"negative_level", 2, -4, 100},
                                           BadSave{"all_bad", -3, -100, -50}),
                         [](const ::testing::TestParamInfo<BadSave>& i) { return std::string(i.param.name); });

// A saved boss left a few tenths (less than one shown point) at the tutorial's first fight is
// at its kill chance: the tutorial moves on instead of waiting for HP that hits never take.
TEST_F(BattleScreenTest, TutorialFightEndsAtAFewTenthsOfHp) {
    SavedGame s;
    s.tutorialStatus = 3;
    s.bossLevel = 1;
    s.bossHp = 5;
    s.heroes = {{1, 3}};
    start(s);
    skipLoading();
    // The case depends on exactly 5 tenths being left, so it stops here if loading has already
    // changed the HP.
    ASSERT_EQ(boss()->NowBossHp(), 5);
    step(1);
    EXPECT_EQ(game()->tutorialStatus, 4);
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), 4);
}

// The screenshot badge shows an hour after the last share; a stored share time is any
// 64-bit number (a damaged save or a clock set back) and must not overflow the difference.
TEST_F(BattleScreenTest, ScreenshotBadgeByStoredShareTime) {
    // Read once before the loop. Time can only move on from here, so the case at now − 3600 is an
    // hour old or slightly more when the badge is checked, and the boundary itself counts as
    // shown.
    const int64_t now = engine::nowSeconds();
    struct Case {
        int64_t shareTime;
        bool shown;
    };
    const Case cases[] = {
        {INT64_MIN, true}, {now - 3600, true}, {now - 60, false}, {now + 100000, false}, {INT64_MAX, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shareTime);
        TearDown();
        SetUp();
        save(SavedGame::pastTutorial());
        // Saving and starting are separate calls so that the share time can be stored in between
        // and is already there when the screen is built.
        DataManager::getInstance()->saveData("KEY_SHARE_TIME", text(c.shareTime), true);
        start();
        skipLoading();
        EXPECT_EQ(screen()->screenshotBonusBadge->isVisible(), c.shown);
    }
}

// During the tutorial only its own steps arm a fireball; a relaunch mid-tutorial throws none.
TEST_F(BattleScreenTest, NoUnscriptedFireballDuringTheTutorial) {
    SavedGame s;
    s.tutorialStatus = 10;
    s.heroes = {{1, 40}};
    start(s);
    // 121 s is longer than the longest ordinary countdown of 119 s, so one that had been started
    // by mistake would have run out within the loop.
    for (int second = 0; second < 121; ++second) {
        stepSeconds(1);
        ASSERT_FALSE(field()->attackArmed) << "armed at " << second << " s";
        ASSERT_FALSE(boss()->isFireEnemy());
    }
    // Status 12 is one of the steps that does arm a fireball, with 3 s on the countdown. The
    // tolerance covers the time already taken off in this frame.
    game()->tutorialStatus = 12;
    step(1);
    EXPECT_TRUE(field()->attackArmed);
    EXPECT_NEAR(field()->attackCountdown, 3.0f, 0.05f);
}

TEST_F(BattleScreenTest, FireballCountdownWithNoTargetThrowsNothingAndRearms) {
    start(SavedGame::pastTutorial());  // no floor has heroes
    ASSERT_TRUE(field()->attackArmed);
    // Set to zero by hand to reach the throw at once. With no heroes to aim at, the turn is
    // skipped, and a new countdown must start or the boss would not attack again.
    field()->attackCountdown = 0;
    step(1);
    EXPECT_FALSE(boss()->isFireEnemy());
    EXPECT_TRUE(field()->attackArmed);
    EXPECT_GE(field()->attackCountdown, 59.0f);
    EXPECT_LE(field()->attackCountdown, 119.0f);
}

TEST_F(BattleScreenTest, WarningStripsStayHiddenOverTheCasino) {
    start(SavedGame::pastTutorial());
    skipLoading();
    // The attack flag stays set to the end of the test. The strips therefore go and return through
    // the casino's visibility alone, with no new attack needed to bring them back.
    game()->isBossAttacking = true;
    step(1);
    EXPECT_TRUE(screen()->emergencyStrip02->isVisible());
    EXPECT_TRUE(screen()->emergencyStrip01->isVisible());
    screen()->casinoDialog->casinoLayer->setVisible(true);
    step(1);
    EXPECT_FALSE(screen()->emergencyStrip02->isVisible()) << "blinking strips go when the casino opens";
    EXPECT_FALSE(screen()->emergencyStrip01->isVisible());
    screen()->casinoDialog->casinoLayer->setVisible(false);
    step(1);
    EXPECT_TRUE(screen()->emergencyStrip02->isVisible());
}

// The chase after a fireball ends when the fireball is gone or the view can go no further,
// and never runs faster than its bound.
TEST_F(BattleScreenTest, FireballChaseEnds) {
    SavedGame s = SavedGame::pastTutorial();
    // Ten floors make the view as tall as it gets, which leaves the chase plenty of room to
    // scroll.
    s.enabledLayers = 10;
    start(s);
    skipLoading();
    engine::Sprite* fireball = engine::Sprite::create("effects/fireball.png");
    fireball->setPosition(Game::SCREEN_CENTER.x, 3000);
    view()->container->addChild(fireball, 5155);
    boss()->fireballSprites[0] = fireball;
    boss()->fireballInFlight[0] = true;

    // Gone mid-chase: the chase stops at once.
    view()->movetoEmemy();
    // Without a chase under way, the check for a direction of 0 further down would prove nothing.
    ASSERT_NE(view()->moveDirection, 0);
    step(3);
    // Only the flag is cleared and the sprite stays in place, so it is the flag that has to end
    // the chase.
    boss()->fireballInFlight[0] = false;
    step(1);
    EXPECT_EQ(view()->moveDirection, 0);
    const float stopped = view()->GetOffsetY();
    step(10);
    EXPECT_EQ(view()->GetOffsetY(), stopped);

    // Toward the bottom with the fireball out of reach below: it ends at the limit.
    boss()->fireballInFlight[0] = true;
    fireball->setPosition(Game::SCREEN_CENTER.x, -5000);
    // Starts at the minimum offset, so the view has the full distance to travel to the limit at 0.
    view()->scrollView->setContentOffset(engine::Vec2(0, view()->GetMinOffsetY()), false);
    view()->movetoEmemy();
    float last = view()->GetOffsetY();
    // The cap of 200 frames turns a chase that does not end into a failed check instead of a test
    // that hangs.
    for (int i = 0; i < 200 && view()->moveDirection != 0; ++i) {
        step(1);
        EXPECT_LE(std::abs(view()->GetOffsetY() - last), static_cast<float>(GameNode::kMaxChaseStep));
        last = view()->GetOffsetY();
    }
    EXPECT_EQ(view()->moveDirection, 0);
    EXPECT_EQ(view()->GetOffsetY(), 0.f);
    boss()->fireballInFlight[0] = false;
    boss()->fireballSprites[0] = nullptr;
}

// The road of a victory: the next boss at once, the victory screen a second later with the
// lock released; the first kill of the tutorial moves it on to its next step.
struct VictoryCase {
    // A case gives the tutorial status before the kill and the one expected after it, both in the
    // running game and in storage.
    int tutorial;
    int tutorialAfter;
    bool lockedAfter;  // step 8 opens its tutorial page, which takes the lock again
};

class Victory : public GameFixture, public ::testing::WithParamInterface<VictoryCase> {};

TEST_P(Victory, HandsOverToTheVictoryScreenASecondLater) {
    const VictoryCase& c = GetParam();
    SavedGame s;
    s.tutorialStatus = c.tutorial;
    s.enabledLayers = 1;
    s.heroes = {{1, 3}};
    start(s);
    skipLoading();
    const int level = game()->bossLevel;
    // The lock is set by hand, so the check at the end shows that the victory path released it and
    // not merely that it was free all along.
    game()->isTouchLocked = true;
    field()->KilledBoss();
    step(1);
    // The kill mark is cleared within one frame because the next boss is already in place, well
    // before the victory screen arrives.
    EXPECT_FALSE(field()->bossKilled);
    EXPECT_EQ(game()->bossLevel, level + 1);
    EXPECT_EQ(game()->enabledLayers, 2);
    engine::Director& d = engine::Director::instance();
    EXPECT_EQ(d.getSceneCount(), 1u);
    // With the frame above this is still under a second, so only the battle scene may exist; the
    // next 0.2 s passes the mark and brings the second scene.
    stepSeconds(0.9);
    EXPECT_EQ(d.getSceneCount(), 1u);
    stepSeconds(0.2);
    EXPECT_EQ(d.getSceneCount(), 2u) << "the victory screen is pushed over the battle";
    EXPECT_EQ(game()->isTouchLocked, c.lockedAfter);
    EXPECT_EQ(game()->tutorialStatus, c.tutorialAfter);
    EXPECT_EQ(storedInt("DATA_SAVE_TUTORIAL_STATUS"), c.tutorialAfter);
}

// Past the tutorial a kill leaves the status at 25 and the screen unlocked. From step 7 it moves
// on to 8, whose page holds the lock.
INSTANTIATE_TEST_SUITE_P(Cases, Victory,
                         ::testing::Values(VictoryCase{25, 25, false}, VictoryCase{7, 8, true}));
