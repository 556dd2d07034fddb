// The summon cut-in on the battlefield: ten bursts for the four spirits, one slash for the
// casino's and the legendary spirit.
#include <gtest/gtest.h>

#include "battle/base_fixture.h"
#include "engine/Sprite.h"

namespace {

std::string pictureOf(engine::Node* n) {
    auto* s = dynamic_cast<engine::Sprite*>(n);
    return s && s->getTexture() ? s->getTexture()->getName() : std::string();
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

struct CutIn {
    const char* name;
    int type;
    int casino;
    bool special;
    int bursts;           // sprites at z 500 and above
    const char* magic;    // the background high up at the boss
    const char* burst;    // one of the burst pictures ends so
    float endSeconds;
};

class BaseCutIn : public BaseFixture, public ::testing::WithParamInterface<CutIn> {};

TEST_P(BaseCutIn, BuildsThePicturesOfTheKind) {
    const CutIn c = GetParam();
    SavedGame s = SavedGame::pastTutorial();
    s.enabledLayers = 3;
    s.bossLevel = 9;  // the spirit's hit must not end the battle meanwhile
    startPlaying(s);
    DataManager::getInstance()->saveData("DATA_SAVE_USER_CANNON_TYPE", c.type, true);
    DataManager::getInstance()->saveData("CASINO_SPECIAL_SUMMON_COURT", c.casino, true);
    base()->summonType = c.type;
    game()->isSpecialSummon = c.special;
    clearSounds();
    base()->setFireCallback(false);
    EXPECT_EQ(base()->getStatus(), MainLayer::kAttacking);

    const float y0 = 3 * 250.f + 1155.f;  // the boss's place above three floors
    engine::Node* magic = nullptr;
    for (engine::Node* n : base()->cutInNode->getChildren())
        if (endsWith(pictureOf(n), c.magic)) magic = n;
    ASSERT_NE(magic, nullptr) << c.magic;
    EXPECT_EQ(magic->getOpacity(), 0);
    const float gh = magic->getContentSize().height;
    EXPECT_FLOAT_EQ(magic->getPositionY(), y0 - gh / 2);

    int bursts = 0;
    for (engine::Node* n : base()->cutInNode->getChildren()) {
        if (n->getLocalZOrder() < 500) continue;
        ++bursts;
        if (c.bursts != 10) continue;
        EXPECT_NE(pictureOf(n).find(c.burst), std::string::npos) << pictureOf(n);
        EXPECT_FLOAT_EQ(n->getScale(), 0.f);
        // A 6 x 6 grid of 50-point steps.
        const float dx = n->getPositionX() - (Game::SCREEN_CENTER.x - 100);
        const float dy = n->getPositionY() - (y0 - gh / 2 - 50);
        for (float d : {dx, dy}) {
            EXPECT_GE(d, 0.f);
            EXPECT_LE(d, 250.f);
            EXPECT_FLOAT_EQ(d, 50.f * static_cast<float>(static_cast<int>(d / 50.f + 0.5f)));
        }
    }
    EXPECT_EQ(bursts, c.bursts);
    if (c.bursts == 2) {
        EXPECT_EQ(played("sounds/SFX/Summon/highspeed-movement1.mp3"), 1);
    }

    // The base's part ends after its delay and empties the cut-in.
    EXPECT_FLOAT_EQ(MainLayer::summonEndDelay(game()->enabledLayers, c.special), c.endSeconds);
    stepSeconds(c.endSeconds - 0.1);
    EXPECT_GT(base()->cutInNode->getChildrenCount(), 0u);
    stepSeconds(0.2);
    EXPECT_EQ(base()->cutInNode->getChildrenCount(), 0u);
    game()->isSpecialSummon = false;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BaseCutIn,
    ::testing::Values(
        CutIn{"wolf", 1, 0, false, 10, "summon_01_magic_bg.png", "summon_01_magic_bomb_0", 3.1f},
        CutIn{"water_dragon", 2, 0, false, 10, "summon_02_magic_bg.png", "summon_02_magic_bomb.png", 3.1f},
        CutIn{"sealed_dragon", 3, 0, false, 10, "summon_03_magic_bg.png", "summon_03_magic_bomb.png", 3.1f},
        CutIn{"knight", 4, 0, false, 10, "summon_04_magic_bg.png", "summon_04_magic_bomb_0", 3.1f},
        CutIn{"casino", 2, 1, false, 2, "summon_05_magic_bg.png", "", 3.1f},
        CutIn{"legendary", 2, 0, true, 2, "summon_06_magic_05.png", "", 6.5f}),
    [](const ::testing::TestParamInfo<CutIn>& i) { return std::string(i.param.name); });
