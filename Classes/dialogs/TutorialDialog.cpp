#include "dialogs/TutorialDialog.h"

#include <algorithm>
#include <iterator>

#include "core/Game.h"
#include "dialogs/DialogNode.h"
#include "engine/Actions.h"
#include "engine/Application.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"

namespace {
// Pages left by an action on the battlefield rather than by the next button.
constexpr int kWaitingPages[] = {3, 7, 9, 12, 14, 16, 24};

std::string picture(const std::string& base) {
    const bool ja =
        engine::Application::instance().getCurrentLanguage() == engine::LanguageType::JAPANESE;
    return base + (ja ? "_jp" : "") + ".png";
}
}  // namespace

TutorialDialog::~TutorialDialog() { dialog::dropNode(rootNode); }

void TutorialDialog::init() {
    if (rootNode) return;
    rootNode = dialog::keepNode();
    engine::Sprite* blackout = engine::Sprite::create("UI/bg_blackout.png");
    blackout->setPosition(Game::SCREEN_CENTER);
    rootNode->addChild(blackout, 0);
    engine::Sprite* assistant = engine::Sprite::create(picture("tutorial/assistant"));
    assistant->setPosition(Game::SCREEN_CENTER);
    rootNode->addChild(assistant, 1);
    engine::Sprite* textBox = engine::Sprite::create(picture("tutorial/textbox"));
    textBox->setPosition(Game::SCREEN_CENTER.x, Game::SCREEN_CENTER.y - 200);
    rootNode->addChild(textBox, 2);
    auto* next = engine::MenuItemImage::create(picture("tutorial/btn_next"), picture("tutorial/btn_next"),
                                               [this](engine::Node*) {
                                                   const bool waits =
                                                       std::find(std::begin(kWaitingPages),
                                                                 std::end(kWaitingPages),
                                                                 currentPage_) != std::end(kWaitingPages);
                                                   if (waits)
                                                       hide();
                                                   else
                                                       show(currentPage_ + 1);
                                               });
    next->setPosition(Game::SCREEN_CENTER.x + 200, Game::SCREEN_CENTER.y - 300);
    engine::Menu* menu = engine::Menu::create({next});
    menu->setPosition(0, 0);
    rootNode->addChild(menu, 3);
}

void TutorialDialog::show(int page) {
    if (!rootNode) init();
    isShown = true;
    currentPage_ = page;
    Game::getInstance()->tutorialStatus = page;
    rootNode->stopAllActions();
    rootNode->setVisible(true);
    rootNode->setOpacity(0);
    rootNode->runAction(engine::FadeIn::create(0.3f));
}

void TutorialDialog::hide() {
    if (!rootNode || !isShown) return;
    rootNode->stopAllActions();
    rootNode->runAction(engine::Sequence::create({engine::FadeOut::create(0.3f), engine::CallFunc::create([this]() {
                                                      rootNode->setVisible(false);
                                                      isShown = false;
                                                  })}));
}
