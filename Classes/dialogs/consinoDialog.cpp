#include "dialogs/consinoDialog.h"

#include <climits>

#include "GameEngine/AudioManager.h"
#include "GameEngine/DataManager.h"
#include "core/Game.h"
#include "dialogs/DialogNode.h"
#include "engine/Actions.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "scene/TitleScene.h"

consinoDialog::~consinoDialog() {
    dialog::dropNode(rootNode);
    dialog::dropNode(popupNode);
    dialog::dropNode(casinoLayer);
}

void consinoDialog::init() {
    if (rootNode) return;
    rootNode = dialog::keepNode();
    popupNode = dialog::keepNode(true);
    casinoLayer = dialog::keepNode();
    engine::Sprite* background = engine::Sprite::create("casino/bg_casino.png");
    background->setPosition(Game::SCREEN_CENTER);
    rootNode->addChild(background, 0);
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
        if (count < INT_MAX) ++count;
        dm->saveData("CASINO_SPECIAL_SUMMON_COURT", count, true);
    }
    Game* game = Game::getInstance();
    game->casinoCooldown = kCooldownSeconds;
    dm->saveData("CASINO_SHOW_COURT", game->casinoCooldown, true);
}
