/*
 * Wraps the touch handlers of the engine's menu so that its items work inside a scroll view.
 * Set-up saves the engine's handlers and puts this class's own in their place, which call the
 * saved ones after their own checks. A press outside the visible area of a clipping view is
 * refused, and one that has moved too far ends as a cancel instead of a tap.
 */
#include "GameEngine/ScrollMenu.h"

#include <cstdarg>
#include <new>

#include "engine/Director.h"
#include "engine/ScrollView.h"
#include "engine/Touch.h"

ScrollMenu* ScrollMenu::createWithArray(const std::vector<engine::MenuItem*>& items) {
    auto* m = new (std::nothrow) ScrollMenu();
    if (!m) return nullptr;
    if (!m->initWithArray(items)) {
        delete m;
        return nullptr;
    }
    m->autorelease();
    return m;
}

ScrollMenu* ScrollMenu::create(engine::MenuItem* item, ...) {
    std::vector<engine::MenuItem*> items;
    va_list args;
    va_start(args, item);
    // The arguments must end with a null of pointer type, as nothing else stops the loop. A null
    // first argument makes an empty menu.
    for (engine::MenuItem* i = item; i; i = va_arg(args, engine::MenuItem*)) items.push_back(i);
    va_end(args);
    return createWithArray(items);
}

ScrollMenu::~ScrollMenu() = default;

bool ScrollMenu::initWithArray(const std::vector<engine::MenuItem*>& items) {
    if (!Menu::init()) return false;
    setEnabled(true);
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    const engine::Size win = engine::Director::instance().getWinSize();
    setContentSize(win);
    setPosition(win.width / 2.f, win.height / 2.f);
    int z = 0;
    for (engine::MenuItem* item : items) {
        // Null entries are skipped and use up no z value, so the order on screen follows the order
        // in the list.
        if (item) addChild(item, z++);
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    engine::TouchListener* l = getTouchListener();
    if (!l) return false;
    // Saved before they are replaced below; in the other order the wrappers would call themselves
    // without end. The listener's cancel handler is only copied, so a cancel from the engine still
    // goes straight to it.
    menuBegan_ = l->onTouchBegan;
    menuMoved_ = l->onTouchMoved;
    menuEnded_ = l->onTouchEnded;
    menuCancelled_ = l->onTouchCancelled;
    l->setSwallowTouches(false);
    l->onTouchBegan = [this](engine::Touch* t, engine::Event* e) { return onTouchBegan(t, e); };
    l->onTouchMoved = [this](engine::Touch* t, engine::Event* e) { onTouchMoved(t, e); };
    l->onTouchEnded = [this](engine::Touch* t, engine::Event* e) { onTouchEnded(t, e); };
    return true;
}

namespace {
// Items scrolled out of a clipping view are not drawn, so they must not take taps either.
bool hiddenByClipping(const engine::Node* menu, const engine::Vec2& worldPoint) {
    // Goes through all ancestors, because scroll views can be nested and the point must lie inside
    // each one that clips. A point exactly on the edge counts as visible.
    for (const engine::Node* n = menu->getParent(); n; n = n->getParent()) {
        const auto* view = dynamic_cast<const engine::ScrollView*>(n);
        if (!view || !view->isClippingToBounds()) continue;
        const engine::Vec2 p = view->convertToNodeSpace(worldPoint);
        const engine::Size& s = view->getViewSize();
        if (p.x < 0 || p.y < 0 || p.x > s.width || p.y > s.height) return true;
    }
    return false;
}
}  // namespace

bool ScrollMenu::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    // Cleared for each new press, since the flag stays set after a drag.
    moved = false;
    touchStartPoint = touch->getLocation();
    if (hiddenByClipping(this, touchStartPoint)) return false;
    return menuBegan_ ? menuBegan_(touch, event) : false;
}

void ScrollMenu::onTouchMoved(engine::Touch* touch, engine::Event* event) {
    // Once set, the flag holds even if the finger comes back. From (100, 100) to (106, 108) is a
    // distance of exactly 10, which is enough.
    if (touch->getLocation().distance(touchStartPoint) >= kCancelDistance) moved = true;
    if (menuMoved_) menuMoved_(touch, event);
}

void ScrollMenu::onTouchEnded(engine::Touch* touch, engine::Event* event) {
    if (!moved) {
        if (menuEnded_) menuEnded_(touch, event);
    } else if (menuCancelled_) {
        menuCancelled_(touch, event);
    }
}
