#include "dialogs/EndingScene.h"

#include "dialogs/DialogNode.h"
#include "engine/Director.h"

engine::Scene* EndingScene::scene() { return dialog::sceneHolding(create()); }

EndingScene* EndingScene::create() { return engine::makeAutoreleased<EndingScene>(); }

bool EndingScene::init() { return Layer::init(); }

void EndingScene::gotoMain() {
    if (isClosed) return;
    isClosed = true;
    engine::Director::instance().popScene();
}
