#include "dialogs/RecordDialog.h"

#include <climits>

#include "GameEngine/DataManager.h"
#include "core/Game.h"
#include "dialogs/DialogNode.h"
#include "engine/Actions.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "scene/TitleScene.h"

namespace {
constexpr int kPanelTag = 1;
}

RecordDialog::~RecordDialog() { dialog::dropNode(rootNode); }

void RecordDialog::init() {
    if (rootNode) return;
    rootNode = dialog::keepNode();
    engine::Sprite* panel = engine::Sprite::create("UI/dlg_common.png");
    panel->setPosition(Game::SCREEN_CENTER);
    rootNode->addChild(panel, 0, kPanelTag);
    auto* close = engine::MenuItemImage::create("UI/btn_close.png", "UI/btn_close.png",
                                                [this](engine::Node*) { hide(); });
    close->setPosition(panel->getContentSize().width - 15, panel->getContentSize().height);
    engine::Menu* menu = engine::Menu::create({close});
    menu->setPosition(0, 0);
    panel->addChild(menu, 1);
}

void RecordDialog::show() {
    if (!rootNode) init();
    Game* game = Game::getInstance();
    game->isTouchLocked = true;
    rootNode->setVisible(true);
    if (engine::Node* panel = rootNode->getChildByTag(kPanelTag)) {
        panel->setScale(0.f);
        panel->runAction(engine::EaseSineOut(engine::ScaleTo::create(0.5f, 1.f)));
    }
    DataManager* dm = DataManager::getInstance();
    int count = dm->loadData("INTERSTITIAL_COUNT", 0, true);
    if (count < 0) count = 0;
    if (count < INT_MAX) ++count;
    dm->saveData("INTERSTITIAL_COUNT", count, true);
    if (count % 2 == 0) game->ShowInterstitial();
    if (TitleScene* title = TitleScene::getInstance()) title->isRecordShown = true;
}

void RecordDialog::hide() {
    if (!rootNode || !rootNode->isVisible()) return;
    rootNode->setVisible(false);
    Game::getInstance()->isTouchLocked = false;
    if (TitleScene* title = TitleScene::getInstance()) title->isRecordShown = false;
}

void RecordDialog::update() {}
