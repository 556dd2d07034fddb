// A dialog that goes away while its screen lives takes its nodes off the screen: no running
// animation or later tap calls back into it.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "core/Game.h"
#include "dialogs/CrystalDialog.h"
#include "dialogs/RecordDialog.h"
#include "dialogs/TutorialDialog.h"
#include "dialogs/consinoDialog.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace {

class QuietBridge : public CommonFunction {
public:
    void setAdsVideoCallback(Callback, Callback, Callback, Callback) override {}
};

class DialogLifetime : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        CommonFunction::setInstanceForTesting(&bridge);
        game = new Game();
        Game::_instance = game;
        screen = runScene();
    }
    void TearDown() override {
        Game::_instance = nullptr;
        delete game;
        EngineFixture::TearDown();
        CommonFunction::setInstanceForTesting(nullptr);
    }

    TempDir temp;
    QuietBridge bridge;
    Game* game = nullptr;
    engine::Scene* screen = nullptr;
};

}  // namespace

TEST_F(DialogLifetime, ADialogDestroyedMidAnimationLeavesNothingBehind) {
    struct Case {
        const char* name;
        // Builds the dialog on the screen, starts an animation that ends in a call back into
        // the dialog, and returns the node it put there and how to destroy the dialog.
        std::function<engine::Node*(engine::Node* screen, std::function<void()>* destroy)> start;
    };
    const Case cases[] = {
        {"tutorial fading out",
         [](engine::Node* s, std::function<void()>* destroy) {
             auto* d = new TutorialDialog();
             d->init();
             s->addChild(d->rootNode, 1000);
             d->show(3);
             d->hide();
             *destroy = [d] { delete d; };
             return d->rootNode;
         }},
        {"record book open",
         [](engine::Node* s, std::function<void()>* destroy) {
             auto* d = new RecordDialog();
             d->init();
             s->addChild(d->rootNode, 1000);
             d->show();
             *destroy = [d] { delete d; };
             return d->rootNode;
         }},
        {"casino entering",
         [](engine::Node* s, std::function<void()>* destroy) {
             auto* d = new consinoDialog();
             d->init();
             s->addChild(d->casinoLayer, 0);
             d->show();
             *destroy = [d] { delete d; };
             return d->casinoLayer;
         }},
        {"crystal dialog scaling out",
         [](engine::Node* s, std::function<void()>* destroy) {
             auto* d = new CrystalDialog();
             d->Init();
             s->addChild(d->rootNode, 510);
             d->show(true);
             d->hide(true);
             *destroy = [d] { d->release(); };
             return d->rootNode;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::function<void()> destroy;
        engine::RefPtr<engine::Node> node(c.start(screen, &destroy));
        stepFrames(2);
        destroy();
        EXPECT_EQ(node->getParent(), nullptr);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
        stepFrames(240);  // past every entrance and exit
    }
}

// Counters kept in the store stop at their top instead of overflowing.
TEST_F(DialogLifetime, CountersAtTheirTopStayThere) {
    DataManager* dm = DataManager::getInstance();
    dm->saveData("CASINO_SPECIAL_SUMMON_COURT", INT_MAX, true);
    dm->saveData("INTERSTITIAL_COUNT", INT_MAX, true);
    consinoDialog casino;
    casino.storeResult(0);  // a win
    EXPECT_EQ(dm->loadData("CASINO_SPECIAL_SUMMON_COURT", 0, true), INT_MAX);
    EXPECT_FLOAT_EQ(dm->loadData("CASINO_SHOW_COURT", 0.f, true), 5400.f);
    RecordDialog book;
    book.init();
    book.show();
    EXPECT_EQ(dm->loadData("INTERSTITIAL_COUNT", 0, true), INT_MAX);
}
