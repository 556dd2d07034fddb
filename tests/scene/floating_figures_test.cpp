// The figures that float over the battle screen: each gold number is the gold that was paid,
// each red number under the boss is the HP the boss lost, and the HUD's HP number is the
// boss's own; the party's income and hits are held at 0 so that nothing else moves gold or HP.
#include <functional>
#include <string>

#include "battle/MainLayer.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "support/GameFixture.h"

namespace {

int64_t shownNumber(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits.empty() ? 0 : std::stoll(digits);
}

class FloatingFigures : public GameFixture {
protected:
    // A game past the tutorial, with heroes on the first floor.
    void open(int level = 5) {
        SavedGame s = SavedGame::pastTutorial();
        s.bossLevel = level;
        s.enabledLayers = 5;
        s.heroes = {{1, 3}};
        start(s);
        skipLoading();
        frame();
    }

    // One frame with the party's income and hits held at 0; notes every number that starts
    // to float and the HP the boss shows losing.
    void frame() {
        game()->battlePower = 0;
        const int64_t before = boss()->NowBossHp() / 10;
        step(1);
        const int64_t after = boss()->NowBossHp() / 10;
        if (before > after) hpLost += before - after;
        for (engine::Node* n : screen()->getChildren()) note(n, n->getLocalZOrder() == 510, false);
        if (boss()->hpFrame)
            for (engine::Node* n : boss()->hpFrame->getChildren()) note(n, true, true);
    }

    void tapAt(const engine::Vec2& p) {
        engine::Director::instance().touchBegan(1, p);
        engine::Director::instance().touchEnded(1, p);
        frame();
    }

    void frames(double seconds) {
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f) frame();
    }

    // Each number is counted once: it is marked when first seen (a removed label's memory
    // may hold the next one).
    void note(engine::Node* n, bool floating, bool underBoss) {
        auto* label = dynamic_cast<engine::Label*>(n);
        if (!floating || !label || !label->isCharMap() || label->getTag() == kCounted) return;
        label->setTag(kCounted);
        const std::string& t = label->getString();
        if (underBoss && t.rfind("-", 0) == 0) bossRed += shownNumber(t);
        if (!underBoss && !t.empty() && t[0] != '-' && t[0] != '/') goldFloated += shownNumber(t);
    }

    static constexpr int kCounted = 0x5EE;
    int64_t goldFloated = 0;  // whole gold
    int64_t bossRed = 0;      // shown HP
    int64_t hpLost = 0;
};

}  // namespace

TEST_F(FloatingFigures, EveryFloatingNumberIsWhatWasPaidOrLost) {
    struct Case {
        const char* name;
        std::function<void()> act;
        double watch;
        bool hits;
    };
    auto summon = [this]() { field()->mainLayer->SummonMonster(0); };
    auto legendary = [this]() {
        game()->isSpecialSummon = true;
        field()->SummonSPAttack();
    };
    const Case cases[] = {
        {"main-base summon hit", summon, 4.0, true},
        {"casino summon hit",
         [&]() {
             DataManager::getInstance()->saveData("CASINO_SPECIAL_SUMMON_COURT", 2, true);
             summon();
         },
         4.0, true},
        {"legendary summon hit", legendary, 8.0, true},
        {"main-base summon kill",
         [&]() {
             boss()->setBossHp(0);
             summon();
         },
         3.2, false},
        {"legendary summon kill",
         [&]() {
             boss()->setBossHp(0);
             legendary();
         },
         8.0, false},
        {"shot-down fireball",
         [this]() {
             boss()->AttackEnemy(1);
             frames(1.0);
             engine::Sprite* fireball = boss()->fireballSprites[0];
             ASSERT_NE(fireball, nullptr);
             // The player scrolls the fireball into the middle of the screen and taps i
             const engine::Size fs = fireball->getContentSize();
             engine::Vec2 p = fireball->convertToWorldSpace(engine::Vec2(fs.width / 2, fs.height / 2));
             engine::ScrollView* v = view()->scrollView;
             v->setContentOffset(v->getContentOffset() + engine::Vec2(0, Game::SCREEN_CENTER.y - p.y), false);
             p = fireball->convertToWorldSpace(engine::Vec2(fs.width / 2, fs.height / 2));
             tapAt(p);
         },
         2.0, false},
        {"screenshot share reward",
         [this]() {
             game()->battlePower = 12345;
             game()->morale = 150;
             boss()->PressShareAddRecoveryPoint();
         },
         1.0, false},
        {"rating reward", [this]() { boss()->PressRateNow(); }, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        open();
        frames(0.2);
        goldFloated = bossRed = hpLost = 0;
        const int64_t gold = game()->gold;
        c.act();
        frames(c.watch);
        const int64_t paid = game()->gold - gold;
        EXPECT_GT(paid, 0);
        EXPECT_EQ(goldFloated, paid / 10) << "paid " << paid << " tenths";
        EXPECT_EQ(paid % 10, 0);
        EXPECT_EQ(bossRed, hpLost);
        if (c.hits) {
            EXPECT_GT(hpLost, 0);
        }
    }
}

// The HUD's HP number is the boss's whole HP, as the boss's own label shows i
TEST_F(FloatingFigures, TheHudHpNumberIsTheBosssOwn) {
    open(10);
    ASSERT_GE(boss()->NowBossMaxHp(), 1234567890);
    boss()->setBossHp(1234567890);
    boss()->getAttack(1);
    frame();
    EXPECT_EQ(screen()->bossHpValueLabel->getString(), "123,456,788");
    EXPECT_EQ(boss()->hpValueLabel->getString(), "123,456,788");
}
