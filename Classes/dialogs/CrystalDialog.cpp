#include "dialogs/CrystalDialog.h"

#include <cinttypes>
#include <cstdio>

#include "GameEngine/AudioManager.h"
#include "GameEngine/DataManager.h"
#include "battle/LayerManager.h"
#include "core/Game.h"
#include "dialogs/DialogNode.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "scene/GameNode.h"
#include "scene/TitleScene.h"

namespace {
constexpr int64_t kVideoInterval = 420;
constexpr int kPanelTag = 1;
}  // namespace

CrystalDialog::CrystalDialog() {
    isShown = false;
    isVideoReady = false;
    isRewardPending = false;
}

CrystalDialog::~CrystalDialog() {
    AdsManager* ads = AdsManager::peekInstance();
    if (ads && ads->getAdsVideoListener() == this) ads->setAdsVideoListener(nullptr);
    dialog::dropNode(rootNode);
}

void CrystalDialog::Init() {
    Layer::init();
    if (!rootNode) rootNode = dialog::keepNode(true);
    // Re-checks the video offer; the dialog layer itself is never put in the scene.
    schedule([this](float) { isVideoReady = AdsManager::getInstance()->isVideoReady(); },
             "videoCheck", 60.f);
}

void CrystalDialog::show(bool animate) {
    if (!rootNode) Init();
    rootNode->removeAllChildrenWithCleanup(true);

    engine::Sprite* panel = engine::Sprite::create("UI/dlg_common.png");
    panel->setPosition(Game::SCREEN_CENTER);
    rootNode->addChild(panel, 0, kPanelTag);
    auto* summon = engine::MenuItemImage::create("UI/btn_summon.png", "UI/btn_summon.png",
                                                 [this](engine::Node* s) { btnSummonCallBack(s); });
    summon->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height / 2);
    auto* close = engine::MenuItemImage::create("UI/btn_close.png", "UI/btn_close.png",
                                                [this](engine::Node*) { hide(true); });
    close->setPosition(panel->getContentSize().width - 15, panel->getContentSize().height);
    engine::Menu* menu = engine::Menu::create({summon, close});
    menu->setPosition(0, 0);
    panel->addChild(menu, 1);

    AdsManager::getInstance()->setAdsVideoListener(this);
    isShown = true;
    rootNode->setVisible(true);
    if (TitleScene* title = TitleScene::getInstance()) title->isCrystalDialogShown = true;
    if (animate) {
        panel->setScale(0.f);
        panel->runAction(engine::EaseSineOut(engine::ScaleTo::create(0.3f, 1.f)));
    }
}

void CrystalDialog::hide(bool animated) {
    if (!isShown || !rootNode) return;
    isShown = false;
    auto finish = [this]() {
        rootNode->removeAllChildrenWithCleanup(true);
        if (TitleScene* title = TitleScene::getInstance()) {
            title->isCrystalDialogShown = false;
            title->resetMovieListener();
        }
    };
    engine::Node* panel = rootNode->getChildByTag(kPanelTag);
    if (animated && panel) {
        panel->runAction(engine::Sequence::create(
            {engine::EaseSineIn(engine::ScaleTo::create(0.3f, 0.f)), engine::CallFunc::create(finish)}));
    } else {
        finish();
    }
}

void CrystalDialog::updateVideoTime() {
    const int64_t left = kVideoInterval - (engine::nowSeconds() - lastVideoTime);
    if (!rootNode) return;
    engine::Node* panel = rootNode->getChildByTag(kPanelTag);
    if (!panel) return;
    auto* label = static_cast<engine::Label*>(panel->getChildByName("videoTime"));
    if (!label) {
        label = engine::Label::createWithTTF("", Game::getInstance()->fontNameBold, 24);
        label->setName("videoTime");
        label->setPosition(panel->getContentSize().width / 2, 40);
        panel->addChild(label, 2);
    }
    if (left < 0) {
        isVideoReady = AdsManager::getInstance()->isVideoReady();
        label->setVisible(false);
        return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRId64 ":%02" PRId64, left / 60, left % 60);
    label->setString(buf);
    label->setVisible(true);
}

void CrystalDialog::btnSummonCallBack(engine::Node* sender) {
    (void)sender;
    Game* game = Game::getInstance();
    if (game->stone < kSummonPrice) return;
    game->stone -= kSummonPrice;
    // Spent crystals are stored at once: a crash during the summon must not refund them.
    DataManager::getInstance()->saveData("KEY_STONE", game->stone, true);
    AudioManager::getInstance()->playSfx("sounds/SFX/power37.wav", false);
    game->isSpecialSummon = true;
    TitleScene* title = TitleScene::getInstance();
    if (title && title->gameNode) title->gameNode->moveToBottom();
    if (LayerManager* lm = LayerManager::getInstance()) lm->SummonSPAttack();
    game->isTouchLocked = true;
    hide(false);
}

void CrystalDialog::onAdsVideoReady() { isVideoReady = true; }
void CrystalDialog::onAdsVideoStarted() {}
void CrystalDialog::onAdsVideoReward() { isRewardPending = true; }
void CrystalDialog::onAdsVideoClosed() { lastVideoTime = engine::nowSeconds(); }
