// The splash shows for 3 s after it is entered, then the opening story takes over.
#include <gtest/gtest.h>

#include "dialogs/OpeningScene.h"
#include "dialogs/SplashScene.h"
#include "engine/Director.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace {
template <class T>
bool runningHolds() {
    engine::Scene* s = engine::Director::instance().getRunningScene();
    if (!s) return false;
    for (engine::Node* child : s->getChildren())
        if (dynamic_cast<T*>(child)) return true;
    return false;
}
}  // namespace

class Splash : public EngineFixture {
protected:
    TempDir temp;  // the opening reads the store
};

TEST_F(Splash, ShowsForThreeSecondsThenTheOpening) {
    engine::Director::instance().runWithScene(SplashScene::scene());
    stepFrames(1, 0.f);  // entered
    stepFrames(179);
    EXPECT_TRUE(runningHolds<SplashScene>());
    stepFrames(1);  // the replacement takes effect within this frame
    EXPECT_TRUE(runningHolds<OpeningScene>());
}
