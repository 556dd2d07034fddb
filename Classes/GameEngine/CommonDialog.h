// The standard popup: a darkened backdrop that takes every touch, a framed panel with the
// caller's content and a close button, a scale-in and scale-out, and a close action.
#pragma once

namespace engine {
class Node;
class Sprite;
class MenuItemImage;
class FiniteTimeAction;
}  // namespace engine

class CommonDialog {
public:
    CommonDialog();
    ~CommonDialog();
    CommonDialog(const CommonDialog&) = delete;
    CommonDialog& operator=(const CommonDialog&) = delete;

    // Creates the root; the caller adds it to a parent of its choice.
    void Init();
    // Builds the popup around the content for reuse: the close button only hides it.
    void SetContent(engine::Node* content);
    void show(bool animated, engine::Node* content);
    void showWithOutRemove();
    void hide(bool animated);
    void hideWithOutRemove();
    void btnCloseCallBack(engine::Node* sender);
    void btnEmptyCallBack(engine::Node* sender);
    // Run on the root's parent 0.4 s after a close starts (at once when not animated).
    void setCloseCallBack(engine::FiniteTimeAction* action);

    static constexpr float kScaleSeconds = 0.3f;
    static constexpr float kCloseActionDelay = 0.4f;

    engine::Node* rootNode = nullptr;
    bool isInited = false;
    bool isShowing = false;
    bool keepOnClose = false;
    engine::MenuItemImage* blockerItem = nullptr;
    engine::Sprite* frameNode = nullptr;
    engine::FiniteTimeAction* closeCallBack = nullptr;

    // True from the start of a close until the popup is shown again.
    bool isClosing() const { return closing_; }

private:
    void setup(engine::Node* content);
    void startClose(bool removeAfter);
    void clear();

    bool closing_ = false;
    engine::Node* content_ = nullptr;  // retained while it is the popup's content
};
