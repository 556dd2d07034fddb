// A menu for use inside a scroll view: it lets touches through to the view underneath and
// drops a press once the finger has moved 10 points from where it went down.
#pragma once

#include <functional>
#include <vector>

#include "engine/Menu.h"
#include "engine/Touch.h"

class ScrollMenu : public engine::Menu {
public:
    static ScrollMenu* createWithArray(const std::vector<engine::MenuItem*>& items);
    // Items up to a null.
    static ScrollMenu* create(engine::MenuItem* item, ...);
    ~ScrollMenu() override;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);

    static constexpr float kCancelDistance = 10.f;

    bool moved = false;
    engine::Vec2 touchStartPoint;

protected:
    ScrollMenu() = default;
    bool initWithArray(const std::vector<engine::MenuItem*>& items);

private:
    // The engine menu's own handling, taken over at set-up.
    std::function<bool(engine::Touch*, engine::Event*)> menuBegan_;
    std::function<void(engine::Touch*, engine::Event*)> menuMoved_;
    std::function<void(engine::Touch*, engine::Event*)> menuEnded_;
    std::function<void(engine::Touch*, engine::Event*)> menuCancelled_;
};
