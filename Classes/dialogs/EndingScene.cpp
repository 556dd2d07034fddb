#include "dialogs/EndingScene.h"

#include <new>

#include "engine/Director.h"

engine::Scene* EndingScene::scene() {
    engine::Scene* s = engine::Scene::create();
    if (EndingScene* layer = create()) s->addChild(layer);
    return s;
}

EndingScene* EndingScene::create() {
    EndingScene* p = new (std::nothrow) EndingScene();
    if (!p) return nullptr;
    if (!p->init()) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

bool EndingScene::init() { return Layer::init(); }

void EndingScene::gotoMain() {
    if (isClosed) return;
    isClosed = true;
    engine::Director::instance().popScene();
}
