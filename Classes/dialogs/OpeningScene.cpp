#include "dialogs/OpeningScene.h"

#include "GameEngine/DataManager.h"
#include "dialogs/DialogNode.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "scene/TitleScene.h"

engine::Scene* OpeningScene::scene() { return dialog::sceneHolding(create()); }

OpeningScene* OpeningScene::create() { return engine::makeAutoreleased<OpeningScene>(); }

bool OpeningScene::init() {
    if (!Layer::init()) return false;
    // The picture story is not built yet: both launches go on to the main scene on the
    // first frame, and "OPENING_PLAYED" is left for the story to write.
    runAction(engine::Sequence::create({engine::CallFunc::create([this]() { gotoMain(); })}));
    return true;
}

void OpeningScene::SkipBtnCallback(engine::Node* sender, bool withSound) {
    (void)sender;
    (void)withSound;
    if (isSkipped) return;
    isSkipped = true;
    gotoMain();
}

void OpeningScene::gotoMain() {
    removeAllChildrenWithCleanup(true);
    engine::Director::instance().replaceScene(TitleScene::scene());
}
