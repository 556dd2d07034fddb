/*
 * Shows a sound switch in a window that grows from the screen centre over a backdrop. rootNode
 * carries the backdrop and popupNode; the animations scale popupNode alone, so the backdrop keeps
 * its size. init() has to run before the other methods, which use the nodes unchecked. show()
 * locks the game's touches and hide() unlocks them; the close button reaches hide() through the
 * end of the shrink animation.
 */
#include "dialogs/OptionDialog.h"

#include "GameEngine/AudioManager.h"
#include "core/Game.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"

namespace {
constexpr float kPopTime = 0.5f;
constexpr float kPopRate = 3.f;
}  // namespace

// Without init() there is no root and nothing to undo. Otherwise release() balances the retain()
// in init(), and it comes after the removal so that the root is still alive while it is detached.
OptionDialog::~OptionDialog() {
    if (!rootNode) return;
    // A pending close would call back into this object.
    if (popupNode) popupNode->stopAllActions();
    rootNode->removeFromParent();
    rootNode->release();
}

void OptionDialog::init() {
    const engine::Vec2 c = Game::SCREEN_CENTER;
    isSoundOn = AudioManager::getInstance()->getAudio();

    rootNode = engine::Node::create();
    rootNode->retain();
    popupNode = engine::Node::create();

    auto* blackout = engine::Sprite::create("UI/bg_blackout.png");
    blackout->setPosition(c);
    rootNode->addChild(blackout, 0);

    auto* window = engine::Sprite::create("UI/menu_popup_window_L.png");
    const engine::Size ws = window->getContentSize();
    // Positions in the popup are relative to popupNode, whose origin is put on the screen centre
    // below; scaling therefore happens around that point.
    window->setPosition(0, ws.height / 2 - 160);
    popupNode->addChild(window, 0);
    const engine::Vec2 wp = window->getPosition();

    auto* title = engine::Label::createWithTTF("Sound Control", Game::getInstance()->fontNameSub, 28,
                                               engine::Size(420, 28), engine::TextHAlignment::LEFT,
                                               engine::TextVAlignment::TOP);
    title->setTextColor(engine::Color4B(210, 248, 255, 255));
    title->setAnchorPoint(engine::Vec2(0, 0.5f));
    title->setPosition(-175, ws.height / 2 - 60);
    popupNode->addChild(title, 1);

    auto* close = engine::MenuItemImage::create("UI/btn_close.png", "UI/btn_close.png",
                                                [this](engine::Node* s) { cancelBtnCallback(s); });
    close->setPosition(wp.x + ws.width / 2, wp.y + ws.height / 2);

    const bool on = isSoundOn;
    soundButton = engine::MenuItemImage::create(on ? "UI/btn_sound_on.png" : "UI/btn_sound_off.png",
                                                on ? "UI/btn_sound_on_press.png"
                                                   : "UI/btn_sound_off_press.png",
                                                [this](engine::Node* s) { soundBtnCallback(s); });
    soundButton->setPosition(140, wp.y + 100);

    auto* menu = engine::Menu::create({close, soundButton});
    menu->setPosition(0, 0);
    popupNode->addChild(menu, 500);

    popupNode->setPosition(c);
    rootNode->addChild(popupNode);
    rootNode->setVisible(false);
}

void OptionDialog::show() {
    Game::getInstance()->isTouchLocked = true;
    rootNode->setVisible(true);
    // A close that is still shrinking would end in hide() and take the reopened dialog away, so it
    // is cancelled before the window grows from 0.
    popupNode->stopAllActions();
    popupNode->setScale(0.f);
    popupNode->runAction(
        engine::EaseAction::create(engine::ScaleTo::create(kPopTime, 1.f), engine::EaseKind::InOut, kPopRate));
}

void OptionDialog::hide() {
    Game::getInstance()->isTouchLocked = false;
    rootNode->setVisible(false);
}

// The state is asked of AudioManager on each tap, so the pictures follow the real switch and not
// isSoundOn. Switching off also stops what is playing; switching on starts no sound here.
void OptionDialog::soundBtnCallback(engine::Node*) {
    AudioManager* audio = AudioManager::getInstance();
    if (audio->getAudio()) {
        soundButton->setNormalImageFile("UI/btn_sound_off.png");
        soundButton->setSelectedImageFile("UI/btn_sound_off_press.png");
        audio->stopAll();
        audio->setAudio(false);
    } else {
        soundButton->setNormalImageFile("UI/btn_sound_on.png");
        soundButton->setSelectedImageFile("UI/btn_sound_on_press.png");
        audio->setAudio(true);
    }
}

void OptionDialog::cancelBtnCallback(engine::Node*) {
    AudioManager::getInstance()->playSfx("sounds/SFX/cursor20.wav", false);
    // A second tap during the shrink restarts it from the current scale, which leaves one hide()
    // at the end. Touches stay locked until then.
    popupNode->stopAllActions();
    popupNode->runAction(engine::Sequence::create(
        {engine::EaseAction::create(engine::ScaleTo::create(kPopTime, 0.f), engine::EaseKind::InOut, kPopRate),
         engine::CallFunc::create([this] { hideOptionDialogCallback(); })}));
}

void OptionDialog::hideOptionDialogCallback() { hide(); }
