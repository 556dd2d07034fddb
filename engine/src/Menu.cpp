/*
 * Turns touches into presses of menu items and shows the picture that fits an item's state.
 * Menu::init wires one swallowing touch listener to the four touch methods, which share
 * selectedItem_, the item now held down. itemForTouch finds the item under the finger, setSelected
 * moves the press to it, and touchEnded calls activate, which runs the item's callback.
 * MenuItemSprite holds up to three child pictures and picks the visible one again after a change
 * of state or picture; MenuItemImage makes those pictures from file paths.
 */
#include "engine/Menu.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "render/Draw.h"

namespace engine {

// --- MenuItem ------------------------------------------------------------------------

void MenuItem::setEnabled(bool e) { enabled_ = e; }
void MenuItem::selected() { selected_ = true; }
void MenuItem::unselected() { selected_ = false; }

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    // The callback may replace itself or drop the last reference to this item.
    RefPtr<MenuItem> keep(this);
    // Called through a copy, because assigning callback_ from inside the call would destroy the
    // function that is still running.
    MenuCallback cb = callback_;
    cb(this);
}

// An upright box in world space. For a rotated item it is larger than the area itemForTouch
// accepts, which is tested in the item's own space.
Rect MenuItem::rect() const {
    return boundsOf(getNodeToWorldTransform(), contentSize_.width, contentSize_.height);
}

// --- MenuItemSprite -------------------------------------------------------------------

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, MenuCallback cb) {
    auto* item = new MenuItemSprite();
    item->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // The same node cannot serve as two pictures: after the first setter it has a parent, so
    // swapImage turns it down and the second slot stays null.
    item->setNormalImage(normal);
    item->setSelectedImage(selected);
    item->setDisabledImage(disabled);
    item->setCallback(std::move(cb));
    item->autorelease();
    return item;
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, MenuCallback cb) {
    return create(normal, selected, nullptr, std::move(cb));
}

namespace {
// Swaps one of an item's pictures; the old one leaves the item.
void swapImage(Node* item, Node*& slot, Node* next, int z) {
    // Setting the current picture again has to end here, since it already has the item as its
    // parent and would be logged as a mistake below.
    if (next == slot) return;
    if (next) {
        if (next->getParent()) {
            log("MenuItemSprite: picture already has a parent");
            // Returning before the slot is touched leaves the old picture in place.
            return;
        }
        item->addChild(next, z);
        // With this anchor a picture at position (0, 0) covers the item's content rectangle
        // exactly, from its lower left corner.
        next->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    }
    if (slot) item->removeChild(slot, true);
    slot = next;
}
}  // namespace

void MenuItemSprite::setNormalImage(Node* n) {
    swapImage(this, normal_, n, 0);
    // The item's size, and with it the touch area, follows the normal picture alone. Without one
    // the last size stays.
    if (normal_) setContentSize(normal_->getContentSize());
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* n) {
    swapImage(this, selected_img_, n, 0);
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* n) {
    swapImage(this, disabled_, n, 0);
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool e) {
    MenuItem::setEnabled(e);
    updateImagesVisibility();
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

// Being disabled outranks being pressed, and a missing picture falls back to the normal one: an
// enabled, pressed item without selected_img_ shows normal_, and so does a disabled, pressed item
// without disabled_.
void MenuItemSprite::updateImagesVisibility() {
    Node* shown = normal_;
    if (!enabled_) {
        if (disabled_) shown = disabled_;
    } else if (selected_ && selected_img_) {
        shown = selected_img_;
    }
    if (normal_) normal_->setVisible(shown == normal_);
    if (selected_img_) selected_img_->setVisible(shown == selected_img_);
    if (disabled_) disabled_->setVisible(shown == disabled_);
}

// --- MenuItemImage ---------------------------------------------------------------------

namespace {
// An empty path means no picture, so the slot becomes null and updateImagesVisibility falls back
// to the normal one.
Node* spriteOrNull(const std::string& path) { return path.empty() ? nullptr : Sprite::create(path); }
}  // namespace

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     MenuCallback cb) {
    return create(normal, selected, "", std::move(cb));
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, MenuCallback cb) {
    auto* item = new MenuItemImage();
    item->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    item->setNormalImage(spriteOrNull(normal));
    item->setSelectedImage(spriteOrNull(selected));
    item->setDisabledImage(spriteOrNull(disabled));
    item->setCallback(std::move(cb));
    item->autorelease();
    return item;
}

void MenuItemImage::setNormalImageFile(const std::string& path) { setNormalImage(spriteOrNull(path)); }
void MenuItemImage::setSelectedImageFile(const std::string& path) { setSelectedImage(spriteOrNull(path)); }
void MenuItemImage::setDisabledImageFile(const std::string& path) { setDisabledImage(spriteOrNull(path)); }

// --- Menu --------------------------------------------------------------------------------------

Menu* Menu::create() { return createWithArray({}); }

Menu* Menu::create(std::initializer_list<MenuItem*> items) {
    return createWithArray(std::vector<MenuItem*>(items));
}

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    auto* m = new Menu();
    if (!m->init()) {
        delete m;
        return nullptr;
    }
    int z = 0;
    for (MenuItem* item : items) {
        // Null entries use up no z: {a, null, b} gives a 0 and b 1. Later items are drawn in front
        // and are also hit first.
        if (item) m->addChild(item, z++);
    }
    m->autorelease();
    return m;
}

bool Menu::init() {
    if (!Layer::init()) return false;
    // Like a layer, placed at the screen centre until moved.
    const Size win = Director::instance().getWinSize();
    // With the anchor ignored, the position places the menu's origin, not its middle. An item at
    // (0, 0) therefore appears at the screen centre.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(win);
    setPosition(win.width / 2.f, win.height / 2.f);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    // A repeated init keeps the first listener, so a touch is not handled twice.
    if (!listener_) {
        listener_ = new TouchListener();
        listener_->setSwallowTouches(true);
        listener_->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
        listener_->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
        listener_->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t); };
        listener_->onTouchCancelled = [this](Touch* t, Event*) { touchCancelled(t); };
        addTouchListener(listener_);
    }
    return true;
}

Menu::~Menu() {
    // Gives back the reference setSelected took on an item that is still pressed.
    if (selectedItem_) selectedItem_->release();
}

MenuItem* Menu::itemForTouch(const Vec2& worldPoint) const {
    // The search below runs from the last child to the first, so the list must be in drawing order
    // for the front item to win. Sorting changes only the cached order, hence the const_cast.
    const_cast<Menu*>(this)->sortAllChildren();
    for (size_t i = children_.size(); i > 0; --i) {
        auto* item = dynamic_cast<MenuItem*>(children_[i - 1]);
        if (!item || !item->isVisible() || !item->isEnabled() || !item->isRunning()) continue;
        // Testing in the item's own space keeps the hit area right for rotated and scaled items.
        const Vec2 local = item->convertToNodeSpace(worldPoint);
        const Size cs = item->getContentSize();
        if (Rect(0, 0, cs.width, cs.height).containsPoint(local)) return item;
    }
    return nullptr;
}

void Menu::setSelected(MenuItem* item) {
    if (item == selectedItem_) return;
    MenuItem* old = selectedItem_;
    // The field changes before selected and unselected run, so code they call already sees the new
    // item. The menu holds one reference to the item for as long as it is pressed.
    selectedItem_ = item;
    if (item) {
        item->retain();
        item->selected();
    }
    if (old) {
        old->unselected();
        old->release();
    }
}

bool Menu::touchBegan(Touch* t) {
    // One press at a time: while an item is held, a second finger is refused.
    if (!enabled_ || !isRunning() || !isVisibleInTree() || selectedItem_) return false;
    MenuItem* item = itemForTouch(t->getLocation());
    if (!item) return false;
    setSelected(item);
    return true;
}

void Menu::touchMoved(Touch* t) {
    if (!selectedItem_) return;
    // Sliding off an item releases it; sliding onto another presses that one.
    setSelected(itemForTouch(t->getLocation()));
}

void Menu::touchEnded(Touch* t) {
    MenuItem* item = selectedItem_;
    if (!item) return;
    // The menu's reference passes to the local pointer, and is released at the end. With the field
    // already null, an onExit caused by the callback finds nothing to unselect or release twice.
    selectedItem_ = nullptr;
    item->unselected();
    // A release away from the item lets it go, even with no move reported before it.
    const bool inside = itemForTouch(t->getLocation()) == item;
    // The callback may destroy this menu, so after it only the local item is used, no member.
    if (enabled_ && inside) item->activate();
    item->release();
}

void Menu::touchCancelled(Touch*) { setSelected(nullptr); }

void Menu::onExit() {
    // The press is dropped before the base class takes the children out, so no item comes back
    // still looking pressed.
    setSelected(nullptr);
    Layer::onExit();
}

}  // namespace engine
