/*
 * Extends the engine's button so that its added children are scaled along with it. Each
 * press-state handler lets the base class react first and then hands one scale to scaleChildren.
 */
#include "GameEngine/SmartButton.h"

#include <new>
#include <vector>

SmartButton* SmartButton::create() {
    auto* b = new (std::nothrow) SmartButton();
    if (!b) return nullptr;
    if (!b->init()) {
        delete b;
        return nullptr;
    }
    b->autorelease();
    return b;
}

SmartButton* SmartButton::create(const std::string& normal, const std::string& pressed,
                                 const std::string& disabled) {
    SmartButton* b = create();
    if (b) b->loadTextures(normal, pressed, disabled);
    return b;
}

SmartButton::~SmartButton() = default;

void SmartButton::onPressStateChangedToNormal() {
    engine::Button::onPressStateChangedToNormal();
    scaleChildren(1.f);
}

void SmartButton::onPressStateChangedToPressed() {
    engine::Button::onPressStateChangedToPressed();
    // A zoom scale of 0.1 sets the children to 1.1.
    scaleChildren(1.f + getZoomScale());
}

void SmartButton::onPressStateChangedToDisabled() {
    engine::Button::onPressStateChangedToDisabled();
    scaleChildren(1.f);
}

void SmartButton::scaleChildren(float scale) {
    // A copy: stopping a child's actions may run code that changes the children.
    const std::vector<engine::Node*> children = getChildren();
    for (engine::Node* child : children) {
        // The parts the button itself is made of are left to the base class.
        if (isOwnPart(child)) continue;
        // A scale action still running would overwrite the value set next. That value replaces the
        // child's scale and is not multiplied into it, so repeated presses do not add up.
        child->stopAllActions();
        child->setScale(scale);
    }
}
