// A screen that only tells the player something before (or instead of) the game: the
// standard popup with a text, over a dark backdrop. It needs nothing of the game's state.
#pragma once

#include <functional>
#include <string>

#include "engine/Node.h"

class CommonDialog;

namespace engine {
class Scene;
}

class NoticeScene : public engine::Layer {
public:
    // `onClose` runs when the player closes the popup; the popup then shows again unless
    // `onClose` has moved on to another scene.
    static engine::Scene* scene(const std::string& text, std::function<void()> onClose);
    ~NoticeScene() override;

    bool init() override;
    const std::string& text() const { return text_; }

private:
    void showPopup();

    std::string text_;
    std::function<void()> onClose_;
    CommonDialog* popup_ = nullptr;
};
