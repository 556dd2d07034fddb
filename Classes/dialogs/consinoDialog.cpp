#include "dialogs/consinoDialog.h"

#include "GameEngine/AudioManager.h"
#include "GameEngine/DataManager.h"
#include "core/Game.h"
#include "engine/Actions.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "scene/TitleScene.h"

namespace {
engine::Node* keptNode() {
    engine::Node* n = engine::Node::create();
    n->retain();
    n->setVisible(false);
    return n;
}
}  // namespace

consinoDialog::~consinoDialog() {
    for (engine::Node* n : {rootNode, popupNode, casinoLayer})
        if (n) n->release();
}

void consinoDialog::init() {
    if (rootNode) return;
    rootNode = keptNode();
    popupNode = keptNode();
    casinoLayer = keptNode();
    engine::Sprite* background = engine::Sprite::create("casino/bg_casino.png");
    background->setPosition(Game::SCREEN_CENTER);
    rootNode->addChild(background, 0);
    popupNode->setVisible(true);
}

void consinoDialog::show() {
    if (!rootNode) init();
    casinoLayer->setVisible(true);
    casinoLayer->stopAllActions();
    casinoLayer->runAction(engine::Sequence::create(
        {engine::DelayTime::create(kEntranceSeconds), engine::CallFunc::create([this]() {
             rootNode->setVisible(true);
             AudioManager::getInstance()->playBgm("sounds/BGM/SC-7664.mp3", true);
             if (TitleScene* title = TitleScene::getInstance()) title->isCasinoShown = true;
         })}));
}

void consinoDialog::hide() {
    if (!rootNode) return;
    casinoLayer->stopAllActions();
    rootNode->stopAllActions();
    rootNode->setVisible(false);
    casinoLayer->setVisible(false);
}

void consinoDialog::resultCallback(bool lost) {
    DataManager* dm = DataManager::getInstance();
    if (!lost) {
        int count = dm->loadData("CASINO_SPECIAL_SUMMON_COURT", 0, true);
        if (count < 0) count = 0;
        dm->saveData("CASINO_SPECIAL_SUMMON_COURT", count + 1, true);
    }
    Game* game = Game::getInstance();
    game->casinoCooldown = kCooldownSeconds;
    dm->saveData("CASINO_SHOW_COURT", game->casinoCooldown, true);
}
