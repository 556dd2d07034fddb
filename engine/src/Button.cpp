/*
 * A push button built from up to three sprites and a title, all children of one node. Its touch
 * listener changes pressed_, setEnabled changes enabled_, and refresh turns the two into the
 * sprite shown and a state hook. The callback runs when a touch that began on the button also ends
 * on it.
 */
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"

namespace engine {

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    auto* b = new Button();
    if (!b->init()) {
        delete b;
        return nullptr;
    }
    b->loadTextures(normal, pressed, disabled);
    b->autorelease();
    return b;
}

bool Button::init() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // A second init keeps the existing listener, so a touch is not handled twice.
    if (!listener_) {
        listener_ = new TouchListener();
        listener_->setSwallowTouches(true);
        // Returning true claims the touch, and the moved, ended and cancelled calls follow only
        // for a claimed one.
        listener_->onTouchBegan = [this](Touch* t, Event*) {
            if (!enabled_ || !isRunning() || !isVisibleInTree() || !hit(t->getLocation())) return false;
            pressed_ = true;
            refresh();
            return true;
        };
        listener_->onTouchMoved = [this](Touch* t, Event*) {
            // Sliding off the button releases it visually and sliding back presses it again, while
            // the touch stays claimed.
            const bool inside = hit(t->getLocation());
            if (inside != pressed_) {
                pressed_ = inside;
                refresh();
            }
        };
        listener_->onTouchEnded = [this](Touch* t, Event*) {
            // Worked out before pressed_ is cleared below, and the callback comes last, after the
            // button looks normal again.
            const bool fire = pressed_ && enabled_ && hit(t->getLocation());
            pressed_ = false;
            refresh();
            if (fire && callback_) {
                // The callback may remove the button or set another callback, so both the button
                // and the function being run are held until it returns.
                RefPtr<Button> keep(this);
                MenuCallback cb = callback_;
                cb(this);
            }
        };
        listener_->onTouchCancelled = [this](Touch*, Event*) {
            pressed_ = false;
            refresh();
        };
        addTouchListener(listener_);
    }
    return true;
}

// Tests in the button's own space, so the touch area follows the node's position, scale and
// rotation.
bool Button::hit(const Vec2& worldPoint) const {
    const Vec2 p = convertToNodeSpace(worldPoint);
    return Rect(0, 0, contentSize_.width, contentSize_.height).containsPoint(p);
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    // Removes the old sprite of a slot before loading a new one. An empty path leaves the slot
    // null, and refresh then falls back to the normal picture.
    auto place = [this](Sprite*& slot, const std::string& path) {
        if (slot) {
            removeChild(slot, true);
            slot = nullptr;
        }
        if (path.empty()) return;
        slot = Sprite::create(path);
        if (slot) addChild(slot, 0);
    };
    place(normal_, normal);
    place(pressedImg_, pressed);
    place(disabledImg_, disabled);
    // The normal picture alone sets the size, which is also the touch area. Without it the size is
    // zero.
    setContentSize(normal_ ? normal_->getContentSize() : Size::ZERO);
    for (Sprite* s : {normal_, pressedImg_, disabledImg_}) {
        if (s) {
            s->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
            s->setPosition(contentSize_.width / 2.f, contentSize_.height / 2.f);
        }
    }
    if (title_) title_->setPosition(contentSize_.width / 2.f, contentSize_.height / 2.f);
    refresh();
}

void Button::onExit() {
    // A button leaving the scene during a touch gets no ended call, so it would otherwise come
    // back looking pressed.
    pressed_ = false;
    refresh();
    Node::onExit();
}

void Button::setEnabled(bool e) {
    enabled_ = e;
    if (!e) pressed_ = false;
    refresh();
}

void Button::setSwallowTouches(bool s) {
    if (listener_) listener_->setSwallowTouches(s);
}

void Button::setTitleText(const std::string& text, const std::string& font, float size) {
    if (!title_) {
        // A dot in the name marks a font file: "Title.ttf" is loaded as TTF, while "Arial" or an
        // empty name uses a system font. Once a title exists, further calls change just its text.
        title_ = font.empty() || font.find('.') == std::string::npos
                     ? Label::createWithSystemFont(text, font.empty() ? "Arial" : font, size)
                     : Label::createWithTTF(text, font, size);
        if (!title_) return;
        title_->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        title_->setPosition(contentSize_.width / 2.f, contentSize_.height / 2.f);
        addChild(title_, 1);
    } else {
        title_->setString(text);
    }
}

bool Button::isOwnPart(const Node* n) const {
    return n && (n == normal_ || n == pressedImg_ || n == disabledImg_ || n == title_);
}

// Disabled wins over pressed. A missing picture falls back to the normal one.
void Button::refresh() {
    Sprite* shown = normal_;
    if (!enabled_) {
        if (disabledImg_) shown = disabledImg_;
    } else if (pressed_ && pressedImg_) {
        shown = pressedImg_;
    }
    for (Sprite* s : {normal_, pressedImg_, disabledImg_}) {
        if (s) s->setVisible(s == shown);
    }
    const Shown state = !enabled_ ? Shown::Disabled : pressed_ ? Shown::Pressed : Shown::Normal;
    // The hooks run on a change of state only. shown_ is updated before the hook, so a hook that
    // leads back to refresh does not run itself again.
    if (state == shown_) return;
    shown_ = state;
    switch (state) {
        case Shown::Normal: onPressStateChangedToNormal(); break;
        case Shown::Pressed: onPressStateChangedToPressed(); break;
        case Shown::Disabled: onPressStateChangedToDisabled(); break;
    }
}

}  // namespace engine
