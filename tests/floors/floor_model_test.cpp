// Job floor model: power, weapons, destruction and cure, slots, spawn points, draw order.
#include <climits>
#include <cstdint>
#include <memory>

#include "FloorFixture.h"
#include "GameEngine/DataManager.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Time.h"

namespace {

// One expected result of jobFloorPower. The power is 64-bit because the largest case, INT_MAX
// heroes with the top weapon on job 9, is about 2.15e17.
struct PowerCase {
    // Jobs are numbered from 1, while the weapons in bought are indexed from 0.
    int job;
    int heroes;
    bool bought[3];
    int64_t power;
};

// Power is heroes times the job's rate times one weapon factor: 2, 20 or 200 for the first, second
// or third weapon, and 1 with none bought. For example, 100 heroes of job 9 with the third weapon
// give 100 * 501187 * 200 = 10,023,740,000.
TEST(JobFloorPower, FollowsHeroesJobAndHighestWeapon) {
    const PowerCase cases[] = {
        {1, 19, {false, false, false}, 19},
        {1, 20, {false, false, false}, 20},  // unlocked, not bought: no gain
        {1, 20, {true, false, false}, 40},
        {1, 5, {false, false, true}, 1000},  // bought below its hero threshold still counts
        {1, 5, {true, false, true}, 1000},   // the highest decides, weapons do not add up
        {1, 50, {true, true, false}, 1000},
        {2, 10, {false, false, false}, 50},
        {7, 3, {false, true, false}, 3 * 13365 * 20},
        {9, 100, {false, false, true}, 10023740000LL},
        {9, 0, {true, true, true}, 0},
        {4, -3, {false, false, false}, 0},  // a damaged count never gives negative power
        {9, INT_MAX, {false, false, true}, int64_t{INT_MAX} * 501187 * 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jobFloorPower(c.job, c.heroes, c.bought), c.power)
            << "job " << c.job << " heroes " << c.heroes;
    }
    // With one hero and no weapon the result is the bare rate, so this loop pins the whole rate
    // table; job j sits at index j - 1.
    const int64_t perHero[] = {1, 5, 22, 90, 540, 2970, 13365, 66825, 501187};
    const bool none[3] = {false, false, false};
    for (int j = 1; j <= 9; ++j) EXPECT_EQ(jobFloorPower(j, 1, none), perHero[j - 1]) << j;
}

// The price is the smaller of a share of the shown gold and one hundred seconds of power. Gold is
// held in tenths, so 10,000,000 is 1,000,000 shown; job 1 takes 5 %, or 50,000, and a power of 200
// allows 20,000, so 20,000 is charged. No gold or no power makes the price 0.
TEST(JobFloorCurePrice, SmallerOfGoldShareAndHundredSeconds) {
    struct Case {
        int job;
        int64_t goldTenths;
        int64_t power;
        int64_t price;
    };
    // Exact values matter in the large rows. The gold share passes through a float, so a change to
    // double or integer arithmetic would alter the expected prices there.
    const Case cases[] = {
        {1, 0, 200, 0},
        {1, 10000000, 200, 20000},          // min(50,000, 20,000)
        {1, 10000000, 1000, 50000},
        {9, 10000000, 1000000, 150000},     // 15 % on the top floor
        {1, 10000000, 0, 0},
        {1, -5000, 100, 0},                 // damaged gold gives no negative price
        // Single precision: the exact share would be 4,999,999,999,999.
        {1, 999999999999999LL, INT64_MAX / 1000, 4999999913984LL},
        // A hundred seconds of a huge power saturates instead of wrapping negative.
        {9, INT64_MAX, 1500000000LL * 501187 * 200, 138350586050379776LL},
        {9, INT64_MAX, INT64_MAX, 138350586050379776LL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jobFloorCurePrice(c.job, c.goldTenths, c.power), c.price)
            << "job " << c.job << " gold " << c.goldTenths << " power " << c.power;
    }
}

// The centre is cut to whole numbers, then each half extent gets 10 px added: 40 / 2 + 10 = 30
// across and 20 / 2 + 10 = 20 up. The x values 70.5 and 130 show the truncation: around an
// untruncated 100.9 the first would miss and the second would hit.
TEST(JobFloorHitTest, StrictEdgesAfterTruncation) {
    // Centre (100.9, 200), size 40 x 20, offset 0: cx 100, cy 300, hw 30, hh 20.
    struct Case {
        // The offset moves the hit area vertically with the scrolling: at -50 the centre drops
        // from 300 to 250, so the hits lie strictly between 230 and 270.
        float x, y, offset;
        bool hit;
    };
    const Case cases[] = {
        {100, 300, 0, true},   {70, 300, 0, false},    {70.5f, 300, 0, true},
        {129.5f, 300, 0, true}, {130, 300, 0, false},  {100, 280, 0, false},
        {100, 280.5f, 0, true}, {100, 319.5f, 0, true}, {100, 320, 0, false},
        {100, 250, -50, true},  {100, 300, -50, false}, {100, 230.5f, -50, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JobFloor::hitTest({c.x, c.y}, {100.9f, 200.f}, {40.f, 20.f}, c.offset), c.hit)
            << c.x << "," << c.y << " offset " << c.offset;
    }
}

// Tests change the state in Game directly and then call the floor methods by hand, in the order
// given, so each step can be checked without the battlefield's own loop.
class JobFloorModel : public FloorFixture {
protected:
    // Reads a value back from the data store. The default "missing" keeps a key that was not
    // written from passing as a saved value such as "0".
    std::string stored(const std::string& key) {
        return DataManager::getInstance()->loadData(key.c_str(), std::string("missing"), true);
    }
};

// Owning enough heroes unlocks a weapon, but only buying it raises the power. The test also relies
// on getAttackBySecond refreshing the labels, locks and bought marks: after each state change it
// is the only floor call made before they are checked.
TEST_F(JobFloorModel, WeaponsUnlockAtThresholdsAndShowWhenBought) {
    game().layerLevel[1] = 19;
    Level1 f;
    f.init(battlefield, 1);
    EXPECT_EQ(f.getAttackBySecond(), 19);
    EXPECT_EQ(f.powerLabel->getString(), "19");
    EXPECT_TRUE(f.lockMarks[0]->isVisible());

    // 20 heroes is exactly the first threshold for job 1, so the limit is inclusive; the second
    // weapon needs more and stays locked.
    game().layerLevel[1] = 20;
    EXPECT_EQ(f.getAttackBySecond(), 20);
    EXPECT_FALSE(f.lockMarks[0]->isVisible());
    EXPECT_TRUE(f.lockMarks[1]->isVisible());
    auto* pic = dynamic_cast<engine::Sprite*>(f.itemButtons[0]->getNormalImage());
    ASSERT_NE(pic, nullptr);
    EXPECT_NE(pic->getTexture()->getName().find("UI/menu_item/item_01_01.png"), std::string::npos);

    game().itemBought[1][0] = true;
    EXPECT_EQ(f.getAttackBySecond(), 40);
    EXPECT_TRUE(f.boughtMarks[0]->isVisible());
    EXPECT_FALSE(f.boughtMarks[1]->isVisible());
    // The icon stands 18 px per character left of the right-aligned figure.
    EXPECT_FLOAT_EQ(f.powerIcon->getPositionX(), f.powerLabel->getPositionX() - 36.f);

    game().layerLevel[9] = 100;
    game().itemBought[9][2] = true;
    Level9 top;
    top.init(battlefield, 9);
    // This figure no longer fits in 32 bits, so both the returned value and the grouped label text
    // have to keep the full 64-bit number.
    EXPECT_EQ(top.getAttackBySecond(), 10023740000LL);
    EXPECT_EQ(top.powerLabel->getString(), "10,023,740,000");
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(top.lockMarks[i]->isVisible()) << i;
}

// Follows one floor through destruction, pricing and cure while the other eight stand. A destroyed
// floor adds nothing to the battle sum, yet keeps its heroes, so the cure can restore the same
// power without recounting anything.
TEST_F(JobFloorModel, BattlePowerDropsWhileDestroyedAndReturnsAfterCure) {
    Level1 l1; Level2 l2; Level3 l3; Level4 l4; Level5 l5; Level6 l6; Level7 l7; Level8 l8; Level9 l9;
    JobFloor* floors[] = {&l1, &l2, &l3, &l4, &l5, &l6, &l7, &l8, &l9};
    for (int j = 1; j <= 9; ++j) game().layerLevel[j] = j;
    game().gold = 10000000;  // 1,000,000 shown
    for (int j = 1; j <= 9; ++j) floors[j - 1]->init(battlefield, j);
    // Asks every floor again on each call, so the same lambda gives the total before, during and
    // after the destruction.
    auto sum = [&] {
        int64_t s = 0;
        for (auto* f : floors) s += f->getAttackBySecond();
        return s;
    };
    const int64_t full = sum();
    EXPECT_EQ(full, 1 * 1 + 2 * 5 + 3 * 22 + 4 * 90 + 5 * 540 + 6 * 2970 + 7 * 13365 + 8 * 66825 +
                        9 * 501187);

    // A fireball lands on floor 3.
    game().disableCategory[3] = true;
    // Every floor gets the call, but only the one whose flag is set in Game reacts: the sum falls
    // by exactly 3 * 22 = 66, the power of floor 3.
    for (auto* f : floors) f->disableCategory(true);
    EXPECT_TRUE(l3.isDisableCategory());
    EXPECT_EQ(sum(), full - 66);
    EXPECT_EQ(l3.powerLabel->getString(), "66");  // the figure keeps showing
    EXPECT_EQ(l3.GetEnableForward(), 0);
    // The price must come from the power the floor had while standing. Its current contribution is
    // 0, and a hundred seconds of that would make the cure free.
    EXPECT_EQ(game().needPower[3], 6600);  // min(70,000, 6,600)
    EXPECT_EQ(stored("DATA_SAVE_USER_NEED_POWER_[3]"), "6600");
    EXPECT_FALSE(l3.openButton->isVisible());
    ASSERT_NE(l3.damagedBanner, nullptr);

    // Frames later the price is not taken again, whatever the gold does.
    game().gold = 0;
    // Pricing again with the gold now at 0 would give 0, so an unchanged 6600 shows that the price
    // is fixed when the floor is first destroyed.
    for (int i = 0; i < 3; ++i) {
        for (auto* f : floors) f->disableCategory(true);
    }
    EXPECT_EQ(game().needPower[3], 6600);

    // The purchase popup clears the flag, then the battlefield runs BuildForward.
    game().disableCategory[3] = false;
    // The flag has to be cleared before this call. BuildForward sees a floor that is still
    // destroyed while its flag is off, and then cures it, removes the effects and saves the flag
    // as 0.
    for (auto* f : floors) f->BuildForward();
    EXPECT_FALSE(l3.isDisableCategory());
    EXPECT_EQ(sum(), full);
    EXPECT_EQ(l3.GetEnableForward(), 3);
    EXPECT_TRUE(l3.effectLayer->getChildren().empty());
    EXPECT_EQ(stored("DATA_SAVE_USER_DISABLE_CATEGORY_[3]"), "0");
}

// Both floors are cured in the same way, but only job 1 plays the sound, so curing several floors
// at once gives one sound instead of a pile of them.
TEST_F(JobFloorModel, CureSoundOnTheFirstFloorOnly) {
    game().layerLevel[1] = 2;
    game().layerLevel[2] = 2;
    game().enabledLayers = 3;
    Level1 l1;
    Level2 l2;
    l1.init(battlefield, 1);
    l2.init(battlefield, 2);
    // The casts give both list entries the same pointer type; a braced list of Level1* and Level2*
    // would not compile here.
    for (JobFloor* f : {static_cast<JobFloor*>(&l1), static_cast<JobFloor*>(&l2)}) {
        game().disableCategory[f->job()] = true;
        f->disableCategory(false);
        // Clearing after the destruction leaves only sounds started by the cure in the record.
        audio->events.clear();
        game().disableCategory[f->job()] = false;
        f->BuildForward();
        EXPECT_EQ(played("sounds/SFX/magic-cure2.mp3"), f->job() == 1) << f->job();
        EXPECT_TRUE(f->openButton->isVisible()) << f->job();
        // The slots come back fading in over a second.
        EXPECT_EQ(f->slotSprites[0]->getOpacity(), 0);
    }
    run(1.1f);
    EXPECT_EQ(l1.slotSprites[1]->getOpacity(), 255);
}

// A floor loaded with its flag already set starts without visible slots. Passing false to
// disableCategory builds the same effects and price but keeps the explosions silent, as nothing
// has just hit the floor.
TEST_F(JobFloorModel, SavedDestroyedFloorComesBackDestroyedWithoutSound) {
    game().layerLevel[4] = 5;
    game().disableCategory[4] = true;
    game().gold = 1000;  // 100 shown: 8 % is 8
    Level4 f;
    f.init(battlefield, 4);
    EXPECT_EQ(f.GetEnableForward(), 0);
    f.disableCategory(false);
    EXPECT_TRUE(f.isDisableCategory());
    // The gold share decides: 8 % of 100 is 8, while a hundred seconds of 5 * 90 power would be
    // 45,000.
    EXPECT_EQ(game().needPower[4], 8);
    run(1.5f);
    EXPECT_FALSE(played("sounds/SFX/explosion_small.mp3"));
    EXPECT_FALSE(f.effectLayer->getChildren().empty());
}

// The counterpart of the silent restore: the argument true makes the explosions audible within the
// same 1.5 seconds.
TEST_F(JobFloorModel, FireballExplosionsAreHeard) {
    game().layerLevel[1] = 1;
    Level1 f;
    f.init(battlefield, 1);
    game().disableCategory[1] = true;
    f.disableCategory(true);
    run(1.5f);
    EXPECT_TRUE(played("sounds/SFX/explosion_small.mp3"));
}

// The number of slots shown is capped at 24, but power and the unit label still use the full hero
// count: 30 heroes fill 24 slots and give 30 * 540 = 16,200.
TEST_F(JobFloorModel, SlotsFollowHeroesUpToTwentyFour) {
    game().layerLevel[5] = 3;
    Level5 f;
    f.init(battlefield, 5);
    EXPECT_EQ(f.GetEnableForward(), 3);
    game().layerLevel[5] = 30;
    f.BuildForward();
    EXPECT_EQ(f.GetEnableForward(), 24);
    EXPECT_EQ(f.getAttackBySecond(), 30 * 540);
    EXPECT_EQ(f.unitCountLabel->getString(), "30");
    // Even slots on the left of the centre, odd ones on the right, three rows apart by 60.
    const float cx = Game::SCREEN_CENTER.x;
    for (int i = 0; i < kFloorSlots; ++i) {
        EXPECT_EQ(f.slotPoints[i].x < cx, i % 2 == 0) << i;
    }
    // Slots run in rows of eight, so slot 8 stands directly under slot 0 in the next row.
    EXPECT_FLOAT_EQ(f.slotPoints[0].y - f.slotPoints[8].y, 60.f);
    EXPECT_FLOAT_EQ(f.slotPoints[0].x - f.slotPoints[8].x, 20.f);  // middle row steps out
}

// Each slot of floor 9 owns an aura as a child node. The order -1 draws it behind its slot's
// picture, and being a child it disappears when the slot is hidden.
TEST_F(JobFloorModel, NinthFloorSlotsGlowBehindAndHideWithThem) {
    game().layerLevel[9] = 2;
    Level9 f;
    f.init(battlefield, 9);
    run(0.8f);
    for (int i = 0; i < kFloorSlots; ++i) {
        ASSERT_EQ(f.slotSprites[i]->getChildrenCount(), 1u) << i;
        const engine::Node* aura = f.slotSprites[i]->getChildren()[0];
        EXPECT_EQ(aura->getLocalZOrder(), -1);
        EXPECT_EQ(aura->getOpacity(), 255);
        // All 24 auras exist and are fully opaque, but with two heroes only those under slots 0
        // and 1 have a visible parent.
        EXPECT_EQ(aura->isVisibleInTree(), i < 2) << i;
    }
    Level8 plain;
    plain.init(battlefield, 8);
    EXPECT_EQ(plain.slotSprites[0]->getChildrenCount(), 0u);
}

// A new character starts 2 px left of a randomly chosen occupied slot and a fixed distance below
// it: 30 px on floor 7, 44 px on floors 1 and 8.
TEST_F(JobFloorModel, SpawnPointLiesBelowAVisibleSlot) {
    struct Case {
        int job;
        float drop;
    };
    const Case cases[] = {{1, 44.f}, {7, 30.f}, {8, 44.f}};
    Level1 l1;
    Level7 l7;
    Level8 l8;
    JobFloor* floors[] = {&l1, &l7, &l8};
    // A fixed seed makes the 40 draws per floor repeatable, so a failure can be reproduced.
    engine::srand(7);
    for (int c = 0; c < 3; ++c) {
        JobFloor& f = *floors[c];
        game().layerLevel[cases[c].job] = 5;
        f.init(battlefield, cases[c].job);
        for (int draw = 0; draw < 40; ++draw) {
            const engine::Vec2 p = f.GetCharCreatePoint();
            bool matched = false;
            // With five heroes only slots 0 to 4 are allowed; a point under an empty slot fails
            // the test.
            for (int i = 0; i < 5; ++i) {
                matched |= p.x == f.slotPoints[i].x - 2.f && p.y == f.slotPoints[i].y - cases[c].drop;
            }
            EXPECT_TRUE(matched) << "job " << cases[c].job << " point " << p.x << "," << p.y;
        }
    }
}

// Draw order follows height, so figures lower on the screen cover those above them. The first
// slots are moved to y = 500 by hand to make the expected numbers independent of the layout.
TEST_F(JobFloorModel, DrawOrderBySlotHeight) {
    game().enabledLayers = 1;
    Level1 l1;
    Level3 l3;
    l1.init(battlefield, 1);
    l3.init(battlefield, 3);
    l1.slotSprites[0]->setPositionY(500.f);
    l3.slotSprites[0]->setPositionY(500.f);
    l1.ChangeForwardByZ();
    l3.ChangeForwardByZ();
    EXPECT_EQ(l1.slotSprites[0]->getLocalZOrder(), 1320);
    EXPECT_EQ(l3.slotSprites[0]->getLocalZOrder(), 1310);
    // Lower slots draw in front; the floor root follows its wall's height.
    EXPECT_GT(l1.slotSprites[16]->getLocalZOrder(), l1.slotSprites[2]->getLocalZOrder());
    const float wallY = l3.leftWall->getPositionY();
    EXPECT_EQ(l3.rootNode->getLocalZOrder(), static_cast<int>(1290.f - (wallY - 500.f)));
    game().enabledLayers = 4;
    l1.ChangeForwardByZ();
    // Raising enabledLayers from 1 to 4 lifts the same slot by 750 although it has not moved, so
    // the order must be recomputed when floors are unlocked.
    EXPECT_EQ(l1.slotSprites[0]->getLocalZOrder(), 1320 + 750);
}

// A floor appears once the unlocked count reaches its own number, but its open button waits for
// the next floor: floor 2 is hidden at 1, shown without the button at 2 and has the button at 3.
TEST_F(JobFloorModel, VisibilityByUnlockedFloors) {
    Level1 l1;
    Level2 l2;
    Level9 l9;
    Level10 top;
    JobFloor* floors[] = {&l1, &l2, &l9};
    for (int j = 0; j < 3; ++j) floors[j]->init(battlefield, floors[j]->job());
    top.init(battlefield, 10);
    for (JobFloor* f : floors) {
        const int j = f->job();
        struct Case {
            int unlocked;
            bool root, button;
        };
        const Case cases[] = {{j - 1, false, false}, {j, true, false}, {j + 1, true, true}};
        for (const auto& c : cases) {
            f->setVisableByEnableLevel(c.unlocked);
            EXPECT_EQ(f->rootNode->isVisible(), c.root) << "job " << j << " unlocked " << c.unlocked;
            EXPECT_EQ(f->openButton->isVisible(), c.button) << "job " << j << " unlocked " << c.unlocked;
        }
    }
    top.setVisableByEnableLevel(9);
    EXPECT_FALSE(top.rootNode->isVisible());
    top.setVisableByEnableLevel(10);
    EXPECT_TRUE(top.rootNode->isVisible());
}

// A floor watches the hero count of the job below it. While closed, its two wall layers stand half
// a screen out to either side and its content is squeezed to zero width.
TEST_F(JobFloorModel, FloorOpensOnceTheJobBelowHasItsFirstHero) {
    Level2 l2;
    Level3 l3;
    l2.init(battlefield, 2);
    l3.init(battlefield, 3);
    const float cx = Game::SCREEN_CENTER.x;
    EXPECT_FALSE(l2.isOpened);
    EXPECT_FLOAT_EQ(l2.leftWallLayer->getPositionX(), -cx);
    EXPECT_FLOAT_EQ(l2.rightWallLayer->getPositionX(), cx);
    EXPECT_FLOAT_EQ(l2.contentLayer->getScaleX(), 0.f);

    game().layerLevel[1] = 1;  // the first warrior is hired
    l2.BuildForward();
    l3.BuildForward();
    EXPECT_TRUE(l2.isOpened);
    // Floor 3 depends on job 2, which still has no heroes, so the hire on job 1 leaves it closed.
    EXPECT_FALSE(l3.isOpened);
    // Halfway through, the wall must be strictly between its two end positions, which proves a
    // slide rather than a jump.
    run(0.5f);
    EXPECT_GT(l2.leftWallLayer->getPositionX(), -cx);
    EXPECT_LT(l2.leftWallLayer->getPositionX(), 0.f);
    run(0.6f);
    EXPECT_FLOAT_EQ(l2.leftWallLayer->getPositionX(), 0.f);
    EXPECT_FLOAT_EQ(l2.rightWallLayer->getPositionX(), 0.f);
    EXPECT_FLOAT_EQ(l2.contentLayer->getScaleX(), 1.f);

    // More purchases never replay it.
    game().layerLevel[1] = 2;
    l2.BuildForward();
    // No running action means that the opened state is remembered and a later purchase does not
    // restart the slide.
    EXPECT_EQ(l2.leftWallLayer->getNumberOfRunningActions(), 0u);
}

// When the job below already has a hero at init, the floor is placed open straight away, and the
// following BuildForward must not start the slide.
TEST_F(JobFloorModel, RelaunchOpensAtOnce) {
    game().layerLevel[5] = 1;
    game().layerLevel[9] = 1;
    Level6 l6;
    Level10 top;
    l6.init(battlefield, 6);
    top.init(battlefield, 10);
    for (auto* layer : {l6.leftWallLayer, l6.rightWallLayer, top.leftWallLayer, top.rightWallLayer}) {
        EXPECT_FLOAT_EQ(layer->getPositionX(), 0.f);
    }
    EXPECT_TRUE(l6.isOpened);
    EXPECT_TRUE(top.isOpened);
    l6.BuildForward();
    top.BuildForward();
    EXPECT_EQ(l6.leftWallLayer->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(top.leftWallLayer->getNumberOfRunningActions(), 0u);
}

// The top floor's slide has to finish even if its root is invisible; otherwise the floor would be
// revealed later with its walls still apart.
TEST_F(JobFloorModel, TopFloorClosesAfterTheLegendaryHeroEvenWhileHidden) {
    Level10 top;
    top.init(battlefield, 10);
    top.setVisableByEnableLevel(9);
    top.BuildForward();
    EXPECT_FALSE(top.isOpened);
    game().layerLevel[9] = 1;
    top.BuildForward();
    EXPECT_TRUE(top.isOpened);
    run(1.1f);
    EXPECT_FLOAT_EQ(top.leftWallLayer->getPositionX(), 0.f);
    EXPECT_FLOAT_EQ(top.contentLayer->getScaleX(), 1.f);
    EXPECT_FALSE(top.rootNode->isVisible());
    top.setTouchEnable(true);
    top.setVisableByEnableLevel(10);
    EXPECT_TRUE(top.rootNode->isVisible());
    // The walls meet at the screen edges' overhang.
    EXPECT_FLOAT_EQ(top.leftWall->getPositionX() - top.leftWall->getContentSize().width / 2.f, -75.f);
}

// With no heroes the floor shows its introduction; the first hire swaps it for the status panel
// when the floor is next updated.
TEST_F(JobFloorModel, FirstHeroSwitchesToTheStatusPanel) {
    Level1 f;
    f.init(battlefield, 1);
    EXPECT_TRUE(f.introPanel->isVisible());
    EXPECT_FALSE(f.statusPanel->isVisible());
    game().layerLevel[1] = 1;
    f.isBuild();
    f.BuildForward();
    EXPECT_FALSE(f.introPanel->isVisible());
    EXPECT_TRUE(f.statusPanel->isVisible());
    EXPECT_EQ(f.unitCountLabel->getString(), "1");
    EXPECT_EQ(f.GetEnableForward(), 1);
}

// A tap on a weapon passes its state to the popup through fields in Game. The callback counts
// weapons from 0 but selectedItem from 1, so weapon 2 arrives as 3. Locked weapons raise the
// request too, marked as not unlocked.
TEST_F(JobFloorModel, WeaponRequestCarriesLockAndBoughtState) {
    game().layerLevel[2] = 60;
    game().itemBought[2][0] = true;
    Level2 f;
    f.init(battlefield, 2);
    f.getAttackBySecond();
    f.ItemBtnCallback(nullptr, 0);
    EXPECT_EQ(game().popupRequest, -1);  // touch is off until a slide ends or the battlefield allows it
    f.setTouchEnable(true);
    struct Case {
        int weapon;
        bool unlocked, bought;
    };
    const Case cases[] = {{0, true, true}, {1, true, false}, {2, false, false}};
    for (const auto& c : cases) {
        // Resetting the request each time shows that this very tap raised it, not the one before.
        game().popupRequest = -1;
        f.ItemBtnCallback(nullptr, c.weapon);
        EXPECT_EQ(game().popupRequest, 2);
        EXPECT_EQ(game().selectedItem, c.weapon + 1);
        EXPECT_EQ(game().selectedItemUnlocked, c.unlocked) << c.weapon;
        EXPECT_EQ(game().selectedItemBought, c.bought) << c.weapon;
    }
    game().popupRequest = -1;
    // Indexes just outside 0 to 2 are ignored and leave no request behind.
    f.ItemBtnCallback(nullptr, 3);
    f.ItemBtnCallback(nullptr, -1);
    EXPECT_EQ(game().popupRequest, -1);
}

// Extreme stored numbers must still give a floor that runs: a negative hero count acts as zero,
// and a huge one fills 24 slots without overflowing the power.
TEST_F(JobFloorModel, DamagedStoreValuesGivePlayableFloors) {
    game().layerLevel[1] = -1;       // what a damaged int reads as
    game().layerLevel[9] = INT_MAX;
    game().itemBought[9][2] = true;
    game().enabledLayers = 10;
    game().gold = INT64_MAX;
    Level1 l1;
    Level9 l9;
    l1.init(battlefield, 1);
    l9.init(battlefield, 9);
    // Neither floor has its destroyed flag set, so disableCategory changes nothing here and floor
    // 9 still shows its 24 slots afterwards.
    for (JobFloor* f : {static_cast<JobFloor*>(&l1), static_cast<JobFloor*>(&l9)}) {
        f->setVisableByEnableLevel(10);
        f->isBuild();
        f->BuildForward();
        f->ChangeForwardByZ();
        f->disableCategory(true);
    }
    EXPECT_EQ(l1.getAttackBySecond(), 0);
    EXPECT_EQ(l1.GetEnableForward(), 0);
    EXPECT_EQ(l1.unitCountLabel->getString(), "0");
    // Asked for a spawn point without slots, it answers the first slot instead of dividing by 0.
    EXPECT_EQ(l1.GetCharCreatePoint(), engine::Vec2(l1.slotPoints[0].x - 2.f, l1.slotPoints[0].y - 44.f));
    EXPECT_EQ(l9.GetEnableForward(), 24);
    EXPECT_EQ(l9.getAttackBySecond(), int64_t{INT_MAX} * 501187 * 200);
    // Destroying a huge floor prices the cure by the gold: a hundred seconds of its power
    // is past the 64-bit range and must not wrap to a negative price.
    game().layerLevel[9] = 1500000000;
    // The hero count matters for this check. With INT_MAX heroes a wrapped product would be about
    // +3.08e18, still above the gold share and so unnoticed; with 1,500,000,000 it would wrap to
    // about -3.4e18 and win the minimum.
    game().disableCategory[9] = true;
    l9.disableCategory(true);
    EXPECT_EQ(game().needPower[9], 138350586050379776LL);
    run(0.2f);
}

}  // namespace
