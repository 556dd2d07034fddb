#include "dialogs/SplashScene.h"

#include <new>

#include "core/Game.h"
#include "dialogs/OpeningScene.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Sprite.h"

engine::Scene* SplashScene::scene() {
    engine::Scene* s = engine::Scene::create();
    if (SplashScene* layer = create()) s->addChild(layer);
    return s;
}

SplashScene* SplashScene::create() {
    SplashScene* p = new (std::nothrow) SplashScene();
    if (!p) return nullptr;
    if (!p->init()) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

bool SplashScene::init() {
    if (!Layer::init()) return false;
    engine::Sprite* splash = engine::Sprite::create("splash.png");
    splash->setPosition(Game::SCREEN_CENTER);
    addChild(splash, 0);
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(kShowSeconds), engine::CallFunc::create([this]() { gotoMain(); })}));
    return true;
}

void SplashScene::gotoMain() { engine::Director::instance().replaceScene(OpeningScene::scene()); }
