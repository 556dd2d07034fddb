#include "dialogs/KillBossScene.h"

#include "GameEngine/CommonFunction.h"
#include "core/Game.h"
#include "dialogs/DialogNode.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "scene/TitleScene.h"

engine::Scene* KillBossScene::scene(engine::Texture* texture) {
    KillBossScene* layer = create();
    if (layer) layer->loadSp(texture);
    return dialog::sceneHolding(layer);
}

KillBossScene* KillBossScene::create() { return engine::makeAutoreleased<KillBossScene>(); }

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
