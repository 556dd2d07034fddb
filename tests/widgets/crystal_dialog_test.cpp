// The crystal dialog's legendary summon spends and stores its crystals at once.
#include <gtest/gtest.h>

#include <memory>

#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "core/Game.h"
#include "dialogs/CrystalDialog.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace {
// Presses the summon button with four starting amounts and compares the game object, the stored
// value and the dialog afterwards. Each round installs its own Game and stores the same amount
// before the dialog is built, so memory and store start out equal. The bridge drops the video
// callbacks it is given.
class QuietBridge : public CommonFunction {
public:
    void setAdsVideoCallback(Callback, Callback, Callback, Callback) override {}
};
}  // namespace

TEST(CrystalSummon, SpendsThirtyCrystalsAndStoresTheRestAtOnce) {
    struct Case {
        int stone, left;
        bool summons;
    };
    // Exactly 30 is enough and leaves 0; 29 is one short and stays untouched.
    const Case cases[] = {{35, 5, true}, {30, 0, true}, {29, 29, false}, {0, 0, false}};
    TempDir temp;
    QuietBridge bridge;
    CommonFunction::setInstanceForTesting(&bridge);
    enginetest::resetEngine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stone);
        Game game;
        game.stone = c.stone;
        Game::_instance = &game;
        DataManager::getInstance()->saveData("KEY_STONE", c.stone, true);
        engine::RefPtr<CrystalDialog> dialog(new CrystalDialog());
        dialog->release();  // the RefPtr holds the only reference
        dialog->Init();
        dialog->show(false);
        dialog->btnSummonCallBack(nullptr);
        EXPECT_EQ(game.stone, c.left);
        // The fallback of -1 matches no expected amount, so a missing entry cannot pass.
        EXPECT_EQ(DataManager::getInstance()->loadData("KEY_STONE", -1, true), c.left);
        EXPECT_EQ(game.isSpecialSummon, c.summons);
        EXPECT_EQ(game.isTouchLocked, c.summons);
        EXPECT_EQ(dialog->isShowing, !c.summons);
        Game::_instance = nullptr;
    }
    enginetest::resetEngine();
    CommonFunction::setInstanceForTesting(nullptr);
}
