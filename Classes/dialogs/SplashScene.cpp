/*
 * Fills the screen with one picture and, after a timed action on the layer itself, hands over to
 * the opening scene.
 */
#include "dialogs/SplashScene.h"

#include "core/Game.h"
#include "dialogs/DialogNode.h"
#include "dialogs/OpeningScene.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Sprite.h"

engine::Scene* SplashScene::scene() { return dialog::sceneHolding(create()); }

SplashScene* SplashScene::create() { return dialog::createLayer<SplashScene>(); }

bool SplashScene::init() {
    if (!Layer::init()) return false;
    engine::Sprite* splash = engine::Sprite::create("splash.png");
    splash->setPosition(Game::SCREEN_CENTER);
    addChild(splash, 0);
    // The sequence does not repeat: with kShowSeconds at 3, gotoMain() runs one time, 3 s after
    // init().
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(kShowSeconds), engine::CallFunc::create([this]() { gotoMain(); })}));
    return true;
}

void SplashScene::gotoMain() { engine::Director::instance().replaceScene(OpeningScene::scene()); }
