#include "dialogs/KillBossScene.h"

#include <new>

#include "GameEngine/CommonFunction.h"
#include "core/Game.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "scene/TitleScene.h"

engine::Scene* KillBossScene::scene(engine::Texture* texture) {
    engine::Scene* s = engine::Scene::create();
    if (KillBossScene* layer = create()) {
        layer->loadSp(texture);
        s->addChild(layer);
    }
    return s;
}

KillBossScene* KillBossScene::create() {
    KillBossScene* p = new (std::nothrow) KillBossScene();
    if (!p) return nullptr;
    if (!p->init()) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

bool KillBossScene::init() { return Layer::init(); }

void KillBossScene::loadSp(engine::Texture* texture) {
    if (!texture) return;
    screenshotSprite = engine::Sprite::createWithTexture(texture);
    screenshotSprite->setPosition(Game::SCREEN_CENTER);
    addChild(screenshotSprite, 0);
}

void KillBossScene::saveFileComplete(bool success, const std::string& filePath) {
    Game* game = Game::getInstance();
    if (isClosed) return;
    if (!success) {
        // Nothing to share: no bonus may wait for a share that never comes.
        game->isShareBonusPending = false;
        game->isTouchLocked = false;
        return;
    }
    CommonFunction* cf = CommonFunction::getInstance();
    cf->setGameShareInfo("", "", "", filePath.c_str());
    cf->showGameShareTwitter();
    game->isShareBonusPending = true;
    game->isTouchLocked = false;
}

void KillBossScene::gotoMain() {
    if (isClosed) return;
    isClosed = true;
    engine::Director::instance().popScene();
    if (Game::getInstance()->bossLevel == 3) {
        if (TitleScene* title = TitleScene::getInstance()) title->ShowReviewDialog();
    }
}
