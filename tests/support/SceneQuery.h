// Finding things on the running screen by what the player sees.
#pragma once

#include <string>

#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

// The first child of the running scene that is a T (the scene's own layer).
template <class T>
T* runningLayer() {
    engine::Scene* s = engine::Director::instance().getRunningScene();
    if (!s) return nullptr;
    for (engine::Node* child : s->getChildren())
        if (T* t = dynamic_cast<T*>(child)) return t;
    return nullptr;
}

// The first menu item under root whose normal picture is the given file.
inline engine::MenuItem* itemWithPicture(engine::Node* root, const std::string& picture) {
    if (auto* item = dynamic_cast<engine::MenuItemSprite*>(root)) {
        auto* normal = dynamic_cast<engine::Sprite*>(item->getNormalImage());
        if (normal && normal->getTexture() && normal->getTexture()->getName() == picture) return item;
    }
    for (engine::Node* child : root->getChildren())
        if (engine::MenuItem* found = itemWithPicture(child, picture)) return found;
    return nullptr;
}

// The centre of a node's bounding box on the screen, where a player taps it.
inline engine::Vec2 centreOnScreen(const engine::Node* n) {
    const engine::Rect r = n->getBoundingBox();
    const engine::Vec2 mid(r.getMidX(), r.getMidY());
    return n->getParent() ? n->getParent()->convertToWorldSpace(mid) : mid;
}
