/*
 * Makes the nodes of a story page in their starting state. The picture and the text lines start
 * fully transparent and wait for the caller to fade them in, while the skip button starts its own
 * fade.
 */
#include "dialogs/StoryPage.h"

#include <utility>

#include "core/Game.h"
#include "engine/Actions.h"
#include "engine/Menu.h"

namespace story {

engine::Sprite* addPicture(engine::Node* parent, const char* path) {
    engine::Sprite* picture = engine::Sprite::create(path);
    picture->setPosition(Game::SCREEN_CENTER);
    picture->setOpacity(0);
    parent->addChild(picture, 0);
    return picture;
}

void addLine(engine::Node* parent, engine::Label*& slot, int line, int fontSize, float pictureHeight) {
    // The slot must be null or hold a living label, as it is used here.
    if (slot) slot->removeFromParentAndCleanup(true);
    engine::Label* label = engine::Label::createWithSystemFont("", "Arial", static_cast<float>(fontSize),
                                                               engine::Size::ZERO, engine::TextHAlignment::LEFT,
                                                               engine::TextVAlignment::TOP);
    label->setPosition(0, Game::SCREEN_CENTER.y - pictureHeight / 2 - 20.f * static_cast<float>(line + 1));
    label->setAnchorPoint(engine::Vec2(0, 0.5f));
    parent->addChild(label, 1);
    label->setColor(engine::Color3B(213, 242, 246));
    label->setOpacity(0);
    slot = label;
}

void addSkipButton(engine::Node* parent, std::function<void(engine::Node*)> onTap) {
    engine::MenuItemImage* skip =
        engine::MenuItemImage::create("UI/btn_skip.png", "UI/btn_skip_press.png", std::move(onTap));
    const engine::Size size = skip->getContentSize();
    skip->setPosition(Game::SCREEN_SIZE.x - size.width / 2 - 20, Game::SCREEN_CENTER.y + size.height + 150);
    skip->setCascadeOpacityEnabled(true);
    skip->setOpacity(0);
    skip->runAction(engine::FadeIn::create(0.2f));
    engine::Menu* menu = engine::Menu::create({skip});
    menu->setPosition(0, 0);
    parent->addChild(menu, 0);
}

}  // namespace story
