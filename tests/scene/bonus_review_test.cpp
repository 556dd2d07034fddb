// The review dialog and the rate-us layer of the battle screen.
#include <string>

#include "GameEngine/DataManager.h"
#include "engine/Application.h"
#include "scene/bonus_fixture.h"

namespace {

// Matched without scheme or host, so the tests depend only on the path of the store link.
const std::string kStorePath = "/store/apps/details?id=";

// The last link stays until another replaces it, so call forgetLink before the action under test.
bool openedStore() {
    return engine::Application::instance().lastOpenedURL().find(kStorePath) != std::string::npos;
}

// Forgets the last link, so each check sees only what it opened.
void forgetLink() { engine::Application::instance().openURL("https://127.0.0.1/"); }

}  // namespace

class ReviewPrompt : public BonusFixture {
protected:
    // The order matters: the base sets the clock to 10 March 2026, day 68, then the matching bonus
    // date is saved before the game starts and reads it. Link and sounds are cleared last, so
    // nothing from the start is counted.
    void SetUp() override {
        BonusFixture::SetUp();
        // Today's bonus already granted, so no popup stands over the dialog.
        saveBonus("2,0,0,0,0,0,0,0,0,0", 126, 68);
        startPlaying();
        ASSERT_EQ(screen()->dailyRewardNode, nullptr);
        forgetLink();
        clearSounds();
    }

    // The window that scales is the first child of the review node; null means no dialog is open.
    engine::Node* dialog() const {
        engine::Node* root = screen()->reviewDialogNode;
        return root && !root->getChildren().empty() ? root->getChildren().front() : nullptr;
    }
};

TEST_F(ReviewPrompt, StoreButtonOpensTheStoreThanksAndCloses) {
    const int64_t gold = game()->gold;
    screen()->ShowReviewDialog();
    ASSERT_NE(screen()->reviewDialogNode, nullptr);
    EXPECT_TRUE(screen()->isReviewShown);
    // The dialog grows into place, so its scale is checked only after the animation's time.
    stepSeconds(0.4);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_FLOAT_EQ(dialog()->getScale(), 1.f);

    screen()->btnReviewCallBlack(nullptr);
    EXPECT_TRUE(openedStore());
    EXPECT_EQ(screen()->reviewDialogNode, nullptr);
    EXPECT_FALSE(screen()->isReviewShown);
    EXPECT_EQ(played("sounds/SFX/cursor18.wav"), 1);
    EXPECT_NE(screen()->msgDialog, nullptr);
    // No review reward is paid (the battle's own gold still comes in).
    EXPECT_LT(game()->gold, gold + 200000);
}

// Unlike the rate-us button below, this one ignores the stored flag.
TEST_F(ReviewPrompt, StoreButtonOpensTheStoreWhateverTheRatedKeyHolds) {
    DataManager::getInstance()->saveData("RATE_IT_FINISH", true, true);
    screen()->ShowReviewDialog();
    screen()->btnReviewCallBlack(nullptr);
    EXPECT_TRUE(openedStore());
}

TEST_F(ReviewPrompt, CloseButtonClosesWithoutTheStore) {
    screen()->ShowReviewDialog();
    screen()->btnReviewCloseCallBack(nullptr);
    EXPECT_EQ(screen()->reviewDialogNode, nullptr);
    EXPECT_FALSE(screen()->isReviewShown);
    EXPECT_EQ(played("sounds/SFX/cursor18.wav"), 1);
    EXPECT_FALSE(openedStore());
    // Showing it again builds one fresh dialog.
    screen()->ShowReviewDialog();
    screen()->ShowReviewDialog();
    int dialogs = 0;
    for (engine::Node* child : screen()->getChildren())
        if (child == screen()->reviewDialogNode) ++dialogs;
    EXPECT_EQ(dialogs, 1);
}

// The layer exists, hidden, from the start of the screen, whereas the review dialog is built when
// shown.
TEST_F(ReviewPrompt, RateUsLayerIsBuiltHiddenAndItsButtonsBehave) {
    ASSERT_NE(screen()->rateUsLayer, nullptr);
    EXPECT_FALSE(screen()->rateUsLayer->isVisible());
    EXPECT_EQ(screen()->rateUsLayer->getParent(), screen());

    struct Case {
        const char* name;
        bool rated;
        bool opensStore;
    };
    // Each row writes the flag itself, so the first press cannot affect the second. The link is
    // reset per row because the first row's store link would otherwise still be found in the
    // second.
    for (const Case& c : {Case{"not rated yet", false, true}, Case{"already rated", true, false}}) {
        SCOPED_TRACE(c.name);
        DataManager::getInstance()->saveData("RATE_IT_FINISH", c.rated, true);
        forgetLink();
        clearSounds();
        screen()->rateItBtnCallback(nullptr);
        EXPECT_EQ(openedStore(), c.opensStore);
        EXPECT_EQ(played("sounds/SFX/cursor18.wav"), 1);
    }

    screen()->showAppiraterDialog();
    EXPECT_TRUE(screen()->rateUsLayer->isVisible());
    stepSeconds(0.8);
    EXPECT_FLOAT_EQ(screen()->rateUsWindow->getScale(), 1.f);
    // Locked by hand so the release can be seen: cancel has to work under the lock, and once the
    // layer has gone the lock must be off.
    game()->isTouchLocked = true;
    screen()->cancelRateBtnCallback(nullptr);
    EXPECT_EQ(played("sounds/SFX/cursor20.wav"), 1);
    stepSeconds(0.6);
    EXPECT_FALSE(screen()->rateUsLayer->isVisible());
    EXPECT_FALSE(game()->isTouchLocked);
}
