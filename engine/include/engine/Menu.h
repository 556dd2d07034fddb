// Menus of tappable items, a press-state button and a progress bar.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/Node.h"

namespace engine {

class Sprite;
class Label;
class Texture;
class TouchListener;
class Touch;

using MenuCallback = std::function<void(Node* sender)>;

class MenuItem : public Node {
public:
    void setCallback(MenuCallback cb) { callback_ = std::move(cb); }
    virtual void setEnabled(bool e);
    bool isEnabled() const { return enabled_; }
    virtual void selected();
    virtual void unselected();
    bool isSelected() const { return selected_; }
    // Runs the callback with this item as the sender.
    virtual void activate();
    // Hit box in world space.
    Rect rect() const;

protected:
    MenuItem() = default;
    MenuCallback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

// An item showing one of three sprites: normal, selected, disabled.
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, MenuCallback cb);
    static MenuItemSprite* create(Node* normal, Node* selected, MenuCallback cb);
    void setNormalImage(Node* n);
    void setSelectedImage(Node* n);
    void setDisabledImage(Node* n);
    Node* getNormalImage() const { return normal_; }
    Node* getSelectedImage() const { return selected_img_; }
    Node* getDisabledImage() const { return disabled_; }
    void setEnabled(bool e) override;
    void selected() override;
    void unselected() override;

protected:
    void updateImagesVisibility();
    Node* normal_ = nullptr;
    Node* selected_img_ = nullptr;
    Node* disabled_ = nullptr;
};

// An item of picture files; the pictures can be swapped by path.
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 MenuCallback cb);
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const std::string& disabled, MenuCallback cb);
    void setNormalImageFile(const std::string& path);
    void setSelectedImageFile(const std::string& path);
    void setDisabledImageFile(const std::string& path);
};

// Swallows a touch that hits an item; the frontmost item is tried first; items under a hidden ancestor and disabled
// items take no taps. The callback runs on release inside the item.
class Menu : public Layer {
public:
    static Menu* create();
    static Menu* create(std::initializer_list<MenuItem*> items);
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    bool init() override;
    void addItem(MenuItem* item) { addChild(item); }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    TouchListener* getTouchListener() const { return listener_; }
    // The item being pressed, or null.
    MenuItem* getSelectedItem() const { return selectedItem_; }
    // Leaving the running scene drops a press whose release will not come.
    void onExit() override;
    ~Menu() override;

private:
    MenuItem* itemForTouch(const Vec2& worldPoint) const;
    bool touchBegan(Touch* t);
    void touchMoved(Touch* t);
    void touchEnded(Touch* t);
    void touchCancelled(Touch* t);
    void setSelected(MenuItem* item);
    bool enabled_ = true;
    MenuItem* selectedItem_ = nullptr;
    TouchListener* listener_ = nullptr;
};

// A stand-alone press-state button (not inside a menu): shows its pressed picture while
// held, fires on release inside.
class Button : public Node {
public:
    static Button* create(const std::string& normal, const std::string& pressed = "",
                          const std::string& disabled = "");
    bool init() override;
    void setCallback(MenuCallback cb) { callback_ = std::move(cb); }
    void setEnabled(bool e);
    bool isEnabled() const { return enabled_; }
    bool isPressed() const { return pressed_; }
    void setTitleText(const std::string& text, const std::string& font = "", float size = 20.f);
    void setSwallowTouches(bool s);
    void loadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled = "");
    void onExit() override;
    // How much a press enlarges, for buttons that zoom their parts on press.
    void setZoomScale(float scale) { zoomScale_ = scale; }
    float getZoomScale() const { return zoomScale_; }

protected:
    // Each runs once when the shown state becomes normal, pressed or disabled.
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    // The button's own pictures and title, as opposed to children added to it.
    bool isOwnPart(const Node* n) const;

private:
    enum class Shown { Normal, Pressed, Disabled };
    bool hit(const Vec2& worldPoint) const;
    void refresh();
    Sprite* normal_ = nullptr;
    Sprite* pressedImg_ = nullptr;
    Sprite* disabledImg_ = nullptr;
    Label* title_ = nullptr;
    MenuCallback callback_;
    bool enabled_ = true, pressed_ = false;
    TouchListener* listener_ = nullptr;
    float zoomScale_ = 0.1f;
    Shown shown_ = Shown::Normal;
};

// A horizontal (or vertical) bar that reveals its sprite by percentage.
class ProgressBar : public Node {
public:
    static ProgressBar* create(Sprite* sprite);
    void setPercentage(float p);  // clamped to 0..100
    float getPercentage() const { return percentage_; }
    // Where the bar grows from (0,y) left .. (1,y) right, and which axes it grows along.
    void setMidpoint(const Vec2& m) { midpoint_ = m; }
    const Vec2& getMidpoint() const { return midpoint_; }
    void setBarChangeRate(const Vec2& r) { rate_ = r; }
    const Vec2& getBarChangeRate() const { return rate_; }
    Sprite* getSprite() const { return sprite_; }
    void draw(Renderer& renderer, const Affine& transform) override;
    ~ProgressBar() override;

private:
    Sprite* sprite_ = nullptr;  // retained, drawn clipped
    float percentage_ = 0.f;
    Vec2 midpoint_{0.f, 0.5f};
    Vec2 rate_{1.f, 0.f};
};

}  // namespace engine
