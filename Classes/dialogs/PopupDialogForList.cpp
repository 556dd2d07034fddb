/*
 * Builds a hidden popup once and refills it for each list entry shown. init() creates the nodes,
 * copies the cost table and ends in hide(); show() then sets cost, caption and icon position for
 * one index and makes the root visible. init() must come first, since the other methods use the
 * nodes unchecked. The close buttons record the cancel and hide the popup.
 */
#include "dialogs/PopupDialogForList.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "core/Game.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"

namespace {
// Indexed by entry from 0. The costs need 64 bits: from entry 21 (5000000000) on they exceed the
// 32-bit range. A new entry needs kEntryCount raised along with its cost, as missing values would
// become 0.
constexpr int64_t kNeedHeart[PopupDialogForList::kEntryCount] = {
    10LL,          50LL,           100LL,           1000LL,          10000LL,        100000LL,
    500000LL,      800000LL,       1000000LL,       1500000LL,       2000000LL,      3000000LL,
    5000000LL,     10000000LL,     50000000LL,      100000000LL,     500000000LL,    800000000LL,
    1000000000LL,  1500000000LL,   2000000000LL,    5000000000LL,    10000000000LL,  50000000000LL,
    100000000000LL, 1000000000000LL,
};

// The pattern is used as a printf format, so it must keep exactly one int conversion. Number 3
// gives "List/caption_3.png".
std::string captionFile(int number) {
    char buf[64];
    std::snprintf(buf, sizeof buf, PopupDialogForList::captionPattern(), number);
    return buf;
}
}  // namespace

// Nothing exists before init(). After it, the reference taken by retain() keeps the root alive
// through the removal and is then given back.
PopupDialogForList::~PopupDialogForList() {
    if (!rootNode) return;
    rootNode->removeFromParent();
    rootNode->release();
}

void PopupDialogForList::init() {
    const engine::Vec2 c = Game::SCREEN_CENTER;
    rootNode = engine::Node::create();
    rootNode->retain();

    auto* blackout = engine::Sprite::create("UI/bg_blackout.png");
    blackout->setPosition(c);
    rootNode->addChild(blackout, 0);

    frameSprite = engine::Sprite::create("List/frame_locked.png");
    const engine::Size fs = frameSprite->getContentSize();
    frameSprite->setPosition(c.x, c.y + fs.height / 2 - 50);
    rootNode->addChild(frameSprite, 0);
    const float fy = frameSprite->getPositionY();

    captionSprite = engine::Sprite::create(captionFile(1));
    captionSprite->setPosition(c.x, c.y + fs.height / 2 + 30);
    rootNode->addChild(captionSprite, 0);

    auto* line = engine::Sprite::create("List/line.png");
    line->setPosition(c.x, c.y + fs.height / 2);
    rootNode->addChild(line, 0);

    auto cancel = [this](engine::Node* s) { cancelBtnCallback(s); };
    auto* lockedClose = engine::MenuItemImage::create("List/btn_close_locked.png",
                                                      "List/btn_close_locked_press.png", cancel);
    lockedClose->setPosition(c.x + 240, fy + fs.height / 2);
    auto* close = engine::MenuItemImage::create("List/btn_close.png", "List/btn_close_press.png", cancel);
    // The two menus hold buttons at the same two places: this one over lockedClose, doIt over
    // doItClose. They are meant to be visible one at a time, and secondMenu starts hidden.
    close->setPosition(lockedClose->getPosition());
    auto* doItClose = engine::MenuItemImage::create("List/btn_do_close.png",
                                                    "List/btn_do_close_press.png", cancel);
    doItClose->setPosition(c.x, fy - fs.height / 2 + doItClose->getContentSize().height);
    auto* doIt = engine::MenuItemImage::create("List/btn_do.png", "List/btn_do_press.png",
                                               [this](engine::Node* s) { ItemBtnCallback(s); });
    doIt->setPosition(doItClose->getPosition());

    costLabel = engine::Label::createWithCharMap("0", "List/num_cost.png", 24, 30, '.');
    costLabel->setPosition(c.x - 50, fy);
    rootNode->addChild(costLabel, 0);

    costIcon = engine::Sprite::create("List/icon_heart.png");
    costIcon->setPositionY(fy - 5);
    placeCostIcon();
    rootNode->addChild(costIcon, 0);

    firstMenu = engine::Menu::create({lockedClose, doItClose});
    firstMenu->setPosition(0, 0);
    rootNode->addChild(firstMenu, 500);
    secondMenu = engine::Menu::create({close, doIt});
    secondMenu->setPosition(0, 0);
    secondMenu->setVisible(false);
    rootNode->addChild(secondMenu, 500);

    setNeedHeart();
    // Besides hiding the root, this clears the game's touch lock, so init() also ends a lock set
    // earlier.
    hide();
}

void PopupDialogForList::setNeedHeart() {
    for (int i = 0; i < kEntryCount; ++i) needHeart[i] = kNeedHeart[i];
}

void PopupDialogForList::show(int index) {
    // Checked before anything is touched, so a bad index keeps the previous selection, texts and
    // visibility.
    if (index < 0 || index >= kEntryCount) {
        engine::log("list popup: no entry %d", index);
        return;
    }
    selectedIndex = index;
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, needHeart[index]);
    costLabel->setString(text);
    engine::log("%s", text);
    // Entries count from 0 and caption files from 1: index 0 shows cost 10 with caption_1, index
    // 25 shows 1000000000000 with caption_26.
    captionSprite->setTexture(captionFile(index + 1));
    captionSprite->setScale(1.f);
    rootNode->setVisible(true);
    // Has to follow setString(), because the icon's place depends on the width of the new cost.
    placeCostIcon();
}

void PopupDialogForList::hide() {
    Game::getInstance()->isTouchLocked = false;
    rootNode->setVisible(false);
}

void PopupDialogForList::cancelBtnCallback(engine::Node*) {
    isCancelled = true;
    hide();
}

void PopupDialogForList::ItemBtnCallback(engine::Node*) {}

void PopupDialogForList::updateForChangeMenu(float) {}

// Puts the icon's left edge on the label's right edge, both being centred on their positions. With
// a label 96 wide and an icon 40 wide, the icon stands 48 + 20 = 68 to the right of the label's x.
void PopupDialogForList::placeCostIcon() {
    costIcon->setPositionX(costLabel->getPositionX() + costLabel->getContentSize().width / 2 +
                           costIcon->getContentSize().width / 2);
}
