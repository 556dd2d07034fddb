// The summon kind, the spirit's appearance and the legendary summon on the battle screen.
#include <gtest/gtest.h>

#include "GameEngine/AudioManager.h"
#include "battle/base_fixture.h"
#include "core/AchManager.h"
#include "dialogs/CrystalDialog.h"
#include "engine/Sprite.h"

namespace {
// Converts seconds to frames at 60 per second, rounded to the nearest, so 1.1 s is 66 frames.
int frames(double seconds) { return static_cast<int>(seconds * 60.0 + 0.5); }
}  // namespace

struct KindCase {
    int stored;
    int casino;
    bool special;
    int kind;
};

TEST(SummonKind, TheLegendaryWinsOverTheCasinoWhichWinsOverTheStoredType) {
    // The special flag gives 6 whatever else is set, and a casino count above zero gives 5.
    // Otherwise the stored type is held within 1 to 4: 0 and -7 become 1, and 9 becomes 4. A
    // negative casino count is treated as none.
    const KindCase cases[] = {{1, 0, false, 1}, {3, 0, false, 3}, {4, 0, false, 4}, {2, 1, false, 5},
                              {2, 3, false, 5}, {2, 0, true, 6},  {2, 2, true, 6},  {0, 0, false, 1},
                              {9, 0, false, 4}, {-7, -2, false, 1}};
    for (const KindCase& c : cases)
        EXPECT_EQ(MainLayer::summonKind(c.stored, c.casino, c.special), c.kind) << c.stored << " " << c.casino << " " << c.special;
}

class SummonSequence : public BaseFixture {
protected:
    // Finds the spirit by a part of its texture's name shared by the pictures of all kinds,
    // looking through the screen's direct children. Returns null when none is there, which the
    // tests use to see that it has been removed.
    engine::Sprite* spirit() const {
        for (engine::Node* n : screen()->getChildren()) {
            auto* s = dynamic_cast<engine::Sprite*>(n);
            if (s && s->getTexture() && s->getTexture()->getName().find("summon/summon_0") != std::string::npos) return s;
        }
        return nullptr;
    }
    // Writes to the store, not to the running game: createSummonSp() takes the kind from there, so
    // the next spirit follows it without a relaunch.
    void storeKind(int type, int casino) {
        DataManager* store = DataManager::getInstance();
        store->saveData("DATA_SAVE_USER_CANNON_TYPE", type, true);
        store->saveData("CASINO_SPECIAL_SUMMON_COURT", casino, true);
    }
};

struct Appearance {
    int type;
    int casino;
    const char* picture;
    const char* first;
    const char* second;  // null: none
};

TEST_F(SummonSequence, TheSpiritAppearsWithTheSoundsOfItsKindAndHitsAt1point1) {
    startPlaying();
    const Appearance cases[] = {
        {1, 0, "summon/summon_01_01.png", "sounds/SFX/Summon/voice031.wav", nullptr},
        {2, 0, "summon/summon_02_01.png", "sounds/SFX/Summon/monster-growl1.mp3", "sounds/SFX/Summon/magic-wind1.mp3"},
        {3, 0, "summon/summon_03_01.png", "sounds/SFX/Summon/eco01.wav", nullptr},
        {4, 0, "summon/summon_04_01.png", "sounds/SFX/Summon/wing1.mp3", "sounds/SFX/Summon/magic-flame1.mp3"},
        {2, 1, "summon/summon_05_01.png", "sounds/SFX/Summon/mecha11_a.wav", nullptr},
    };
    const char* seconds[] = {"sounds/SFX/Summon/magic-wind1.mp3", "sounds/SFX/Summon/magic-flame1.mp3"};
    for (const Appearance& c : cases) {
        SCOPED_TRACE(c.picture);
        storeKind(c.type, c.casino);
        // Sound counts add up, so each case starts them again from zero.
        clearSounds();
        screen()->createSummonSp();
        engine::Sprite* s = spirit();
        ASSERT_NE(s, nullptr);
        EXPECT_NE(s->getTexture()->getName().find(c.picture), std::string::npos);
        EXPECT_EQ(s->getPosition(), engine::Vec2(Game::SCREEN_CENTER.x, 407));
        EXPECT_EQ(played(c.first), 1);
        screen()->createSummonSp();  // refused while one plays
        EXPECT_EQ(played(c.first), 1);

        // The battlefield runs the hit in the frame the request is raised; the boss then asks
        // the screen to scroll up on the next frame.
        boss()->hp = boss()->maxHp;
        // Frame 65 must show no hit and frame 66, at 1.1 s, must show it.
        step(frames(1.1) - 1);
        EXPECT_FALSE(boss()->moveToTopRequest);
        step(1);
        EXPECT_TRUE(boss()->moveToTopRequest) << "the hit at 1.1 s";
        // Reaches frame 79, just past 1.3 s, when the rise from 407 to 467 is over and the second
        // sound has started.
        step(frames(0.2) + 1);
        EXPECT_FLOAT_EQ(s->getPositionY(), 467.f) << "risen by 60 on a phone";
        // The null test comes first, because a kind without a second sound has no string to
        // compare; both sounds must then have been played 0 times.
        for (const char* p : seconds) EXPECT_EQ(played(p), c.second && std::string(c.second) == p ? 1 : 0) << p;
        // Steps 216 - 78 - 3 = 135 frames, to frame 214, where the spirit still plays. The four
        // steps after it pass the end at frame 216.
        step(frames(3.6) - frames(1.3) - 3);
        EXPECT_TRUE(screen()->isSummonSpPlaying);
        step(4);
        EXPECT_FALSE(screen()->isSummonSpPlaying) << "over at 3.6 s";
        EXPECT_EQ(spirit(), nullptr);
    }
}

// A legendary summon adds one to the count when the attack starts and one more half a second
// later. The achievement is expected to follow the first count: 19 becomes 20 and unlocks, while
// 18 becomes 19, then 20, and stays locked.
TEST_F(SummonSequence, ALegendarySummonCountsTwiceAndUnlocksAtTheRightCount) {
    struct Case {
        int64_t before;
        bool unlockedAtBase;
        bool unlockedAfter;
    };
    const Case cases[] = {{19, true, true}, {18, false, false}, {20, true, true}};
    SavedGame s = SavedGame::pastTutorial();
    s.bossLevel = 9;  // a boss the party cannot bring down meanwhile
    startPlaying(s);
    AchManager* ach = AchManager::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        boss()->hp = boss()->maxHp;
        // The manager is shared by all the cases, so an unlock from the case before has to be
        // undone.
        ach->unlocked[6] = false;
        game()->cannonAttacksInBattle = c.before;
        game()->stone = 30;
        game()->isSpecialSummon = true;
        field()->SummonSPAttack();
        EXPECT_EQ(game()->cannonAttacksInBattle, c.before + 1);
        EXPECT_EQ(ach->isAchUnlock(6), c.unlockedAtBase);
        EXPECT_TRUE(game()->isTouchLocked);
        step(frames(0.5));
        EXPECT_EQ(game()->cannonAttacksInBattle, c.before + 2);
        EXPECT_EQ(ach->isAchUnlock(6), c.unlockedAfter);
        EXPECT_EQ(storedText("TOTAL_CANNON_ATTACK_IN_THIS_BATTLE"), std::to_string(c.before + 2));
        ASSERT_NE(screen()->summonLayer, nullptr);
        EXPECT_GT(screen()->summonLayer->getChildrenCount(), 0u);
        // The base lets go of the lock one step after the sequence starts; the backdrop holds the screen.
        step(2);
        EXPECT_FALSE(game()->isTouchLocked);
        EXPECT_EQ(base()->getStatus(), MainLayer::kIdle);
        // To the end of the sequence: with one floor 0.5 + 2.75 + 4.3 s.
        for (int f = 0; f < frames(8.0) && screen()->summonLayer->getChildrenCount() > 0; ++f) step(1);
        EXPECT_EQ(screen()->summonLayer->getChildrenCount(), 0u);
        EXPECT_FALSE(game()->isSpecialSummon) << "cleared when the boss paid";
        stepSeconds(1.5);
    }
}

TEST_F(SummonSequence, TheLegendaryStrikeLandsAtItsTimeAndASecondOneReusesTheLayer) {
    startPlaying();
    // Takes the HP to 0 without killing the boss, which leaves the kill to the strike.
    boss()->getAttack(INT64_MAX);
    game()->isSpecialSummon = true;
    field()->SummonSPAttack();
    // The parts add up to 6.65 s, or 399 frames: the boss still stands after 398 and is dying
    // after one more.
    const float strike = 0.5f + 2.3f + 0.45f + 3.4f;  // one floor
    step(frames(strike) - 1);
    EXPECT_FALSE(boss()->isDying);
    step(1);
    EXPECT_TRUE(boss()->isDying) << "a crystal strike at HP 0 kills";
    engine::Node* layer = screen()->summonLayer;
    // 6.65 + 0.9 = 7.55 s, the full length of the sequence with one floor.
    step(frames(0.9));
    EXPECT_EQ(layer->getChildrenCount(), 0u) << "emptied at the end";
    EXPECT_FALSE(game()->isTouchLocked);
    game()->isSpecialSummon = true;
    // Called directly, without the half second that SummonSPAttack() waits first, so the layer is
    // filled at once.
    screen()->SummonDragon();
    EXPECT_EQ(screen()->summonLayer, layer);
    EXPECT_EQ(layer->getChildrenCount(), 5u) << "the same layer, built again";
    screen()->SummonDragon();
    EXPECT_EQ(layer->getChildrenCount(), 5u) << "emptied first";
}

// Spending the 30 crystals stores the new count at once.
TEST_F(SummonSequence, TheCrystalsSpentOnALegendarySummonAreSaved) {
    startPlaying();
    game()->stone = 45;
    // The stored count starts at 45 as well, so reading 15 afterwards proves that the summon wrote
    // it.
    DataManager::getInstance()->saveData("KEY_STONE", 45, true);
    screen()->crystalDialog->btnSummonCallBack(nullptr);
    EXPECT_EQ(game()->stone, 15);
    EXPECT_EQ(storedInt("KEY_STONE"), 15);
    EXPECT_TRUE(game()->isSpecialSummon);
    EXPECT_EQ(base()->getStatus(), MainLayer::kSummoning);
}

// Muting for a rewarded video is not saved: a process killed during the video starts with sound.
TEST_F(SummonSequence, VideoMutingIsNotSaved) {
    startPlaying();
    AudioManager* audio = AudioManager::getInstance();
    ASSERT_TRUE(audio->getAudio());
    audio->setVideoMute(true);
    clearSounds();
    audio->playSfx("sounds/SFX/power37.wav", false);
    EXPECT_EQ(played("sounds/SFX/power37.wav"), 0);
    delete audio;  // the process ends during the video
    // Relies on the deleted manager no longer being the one getInstance() hands out; the new one
    // must come up with sound on and no video mute.
    AudioManager* next = AudioManager::getInstance();
    EXPECT_TRUE(next->getAudio());
    EXPECT_FALSE(next->isVideoMuted());
    next->playSfx("sounds/SFX/power37.wav", false);
    // The counts were not cleared after the muted attempt, so exactly 1 also confirms that the
    // first call played nothing.
    EXPECT_EQ(played("sounds/SFX/power37.wav"), 1);
}
