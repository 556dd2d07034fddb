/*
 * Builds a popup under one retained root node and takes it through opening, closing and reuse.
 * setup makes a new backdrop, frame and close button around the content, while showWithOutRemove
 * scales the existing panel up again. A close shrinks the frame, then either hides the root for
 * reuse or empties it through clear. The caller must have added the root to a parent, because a
 * close without one does nothing.
 */
#include "GameEngine/CommonDialog.h"

#include "core/Game.h"
#include "engine/Actions.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"

CommonDialog::CommonDialog() {
    isInited = false;
    isShowing = false;
    keepOnClose = false;
}

CommonDialog::~CommonDialog() {
    if (rootNode) {
        rootNode->stopAllActions();
        // A running close ends in a callback that captures this object, so it must be stopped
        // before the object goes.
        if (frameNode) frameNode->stopAllActions();
        // Its buttons call back into this object.
        if (rootNode->getParent()) rootNode->removeFromParentAndCleanup(true);
        rootNode->release();
    }
    if (closeCallBack) closeCallBack->release();
    if (content_) content_->release();
}

void CommonDialog::Init() {
    if (!rootNode) {
        // Kept by the popup: a removed popup can be shown again.
        rootNode = engine::Node::create();
        rootNode->retain();
    }
    isInited = true;
}

// The action is retained here and released on replacement or in the destructor. Passing null
// removes it, and the next setup then puts a short delay in its place.
void CommonDialog::setCloseCallBack(engine::FiniteTimeAction* action) {
    if (action == closeCallBack) return;
    if (action) action->retain();
    if (closeCallBack) closeCallBack->release();
    closeCallBack = action;
}

void CommonDialog::setup(engine::Node* content) {
    if (!rootNode) Init();
    // Keep the content alive while the old panel that may hold it goes away.
    if (content) content->retain();
    // When the same node is passed again, the retain above keeps it alive through this release.
    if (content_) content_->release();
    content_ = content;
    // The content leaves its old parent without cleanup, and before the old panel is torn down, so
    // its own running actions are kept.
    if (content && content->getParent()) content->removeFromParentAndCleanup(false);
    // Cleanup also ends a close still running on the old frame, which could otherwise finish later
    // and clear the new panel.
    rootNode->removeAllChildrenWithCleanup(true);

    const engine::Vec2 center = Game::SCREEN_CENTER;
    blockerItem = engine::MenuItemImage::create("UI/bg_blackout.png", "UI/bg_blackout.png",
                                                [this](engine::Node* s) { btnEmptyCallBack(s); });
    blockerItem->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    blockerItem->setPosition(center);

    if (!closeCallBack) setCloseCallBack(engine::DelayTime::create(0.1f));

    engine::Menu* blockerMenu = engine::Menu::create({blockerItem});
    blockerMenu->setPosition(0, 0);
    rootNode->addChild(blockerMenu, 1);

    frameNode = engine::Sprite::create("UI/dlg_common.png");
    frameNode->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    frameNode->setPosition(center);
    rootNode->addChild(frameNode, 2);

    const engine::Rect box = frameNode->getBoundingBox();
    auto* closeItem = engine::MenuItemImage::create("UI/btn_close.png", "UI/btn_close.png",
                                                    [this](engine::Node* s) { btnCloseCallBack(s); });
    closeItem->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // In the frame's own coordinates: a 600 by 400 panel puts the button's centre at (585, 400),
    // on the top edge near the right corner.
    closeItem->setPosition(box.size.width - 15.f, box.size.height);
    engine::Menu* closeMenu = engine::Menu::create({closeItem});
    closeMenu->setPosition(0, 0);
    frameNode->addChild(closeMenu, 4);

    if (content) {
        content->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        const engine::Size size = frameNode->getContentSize();
        content->setPosition(size.width / 2.f, size.height / 2.f);
        frameNode->addChild(content, 1);
    }
    // Built hidden: show reveals it right away, while after SetContent it waits for
    // showWithOutRemove.
    rootNode->setVisible(false);
}

void CommonDialog::SetContent(engine::Node* content) {
    setup(content);
    keepOnClose = true;
}

void CommonDialog::show(bool animated, engine::Node* content) {
    setup(content);
    closing_ = false;
    rootNode->setVisible(true);
    if (animated) {
        frameNode->setScale(0.f);
        frameNode->runAction(engine::EaseSineOut(engine::ScaleTo::create(kScaleSeconds, 1.f)));
        isShowing = true;
    }
}

void CommonDialog::showWithOutRemove() {
    if (!rootNode || !frameNode) return;
    closing_ = false;
    // Stops a close still in progress, whose final callback would otherwise hide or clear the
    // reopened panel.
    frameNode->stopAllActions();
    rootNode->setVisible(true);
    frameNode->setScale(0.f);
    frameNode->runAction(engine::EaseSineOut(engine::ScaleTo::create(kScaleSeconds, 1.f)));
    isShowing = true;
}

void CommonDialog::startClose(bool removeAfter) {
    engine::Node* parent = rootNode ? rootNode->getParent() : nullptr;
    // Already closing, or never put on screen: nothing to close.
    if (!parent || !frameNode || closing_) return;
    // Stays set after the panel has gone, so further closes do nothing until a show resets it.
    closing_ = true;
    frameNode->stopAllActions();
    frameNode->runAction(engine::Sequence::create(
        {engine::EaseSineIn(engine::ScaleTo::create(kScaleSeconds, 0.f)),
         engine::CallFunc::create([this, removeAfter]() {
             isShowing = false;
             if (!removeAfter) {
                 rootNode->setVisible(false);
                 return;
             }
             clear();
         })}));
    // Runs on the parent, so emptying or hiding the root does not touch it. It fires 0.4 s after
    // the start, 0.1 s after the 0.3 s shrink ends. A clone is run so that the stored action can
    // serve later closes.
    if (closeCallBack)
        parent->runAction(engine::Sequence::create(
            {engine::DelayTime::create(kCloseActionDelay), closeCallBack->clone()}));
}

void CommonDialog::hide(bool animated) {
    if (animated) {
        startClose(true);
        return;
    }
    engine::Node* parent = rootNode ? rootNode->getParent() : nullptr;
    // The emptied root stays in its parent: a second close finds no panel and does nothing.
    if (!parent || !frameNode || closing_) return;
    closing_ = true;
    if (closeCallBack) parent->runAction(closeCallBack->clone());
    clear();
}

// The popup's nodes go; the empty root stays where the caller put it, hidden, so that a
// later show appears in the same place.
void CommonDialog::clear() {
    rootNode->setVisible(false);
    // The removal below may free these nodes. A null frameNode also tells startClose, hide and
    // showWithOutRemove that no panel is left.
    frameNode = nullptr;
    blockerItem = nullptr;
    rootNode->removeAllChildrenWithCleanup(true);
    if (content_) {
        content_->release();
        content_ = nullptr;
    }
}

void CommonDialog::hideWithOutRemove() { startClose(false); }

void CommonDialog::btnCloseCallBack(engine::Node* sender) {
    (void)sender;
    // A popup built with SetContent keeps its panel for showWithOutRemove; otherwise the close
    // drops the panel and the reference to its content.
    if (keepOnClose)
        hideWithOutRemove();
    else
        hide(true);
}

// The backdrop item is there to take touches; a tap outside the panel does not close the popup.
void CommonDialog::btnEmptyCallBack(engine::Node* sender) {
    (void)sender;
    engine::log("????");
}
