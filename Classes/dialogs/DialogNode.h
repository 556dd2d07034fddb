// The nodes that dialogs and story scenes keep or hand to the screen.
#pragma once

#include <new>

#include "engine/Node.h"

namespace dialog {

// A node kept by the dialog until it goes: created once, retained, hidden until shown.
inline engine::Node* keepNode(bool visible = false) {
    engine::Node* n = engine::Node::create();
    n->retain();
    n->setVisible(visible);
    return n;
}

// The dialog is going away: its node leaves the screen with every action and button that
// would call back into the dialog, and the dialog's hold on it ends.
inline void dropNode(engine::Node*& node) {
    if (!node) return;
    if (node->getParent()) {
        node->removeFromParentAndCleanup(true);
    } else {
        node->cleanup();
    }
    node->release();
    node = nullptr;
}

// A new scene holding the layer of a story scene (an empty scene when the layer could not
// be made).
inline engine::Scene* sceneHolding(engine::Node* layer) {
    engine::Scene* s = engine::Scene::create();
    if (layer) s->addChild(layer);
    return s;
}

// The create() of a story scene: null when the allocation or init() fails (the object is
// then deleted), else the object handed to the frame's autorelease.
template <class T>
T* createLayer() {
    T* layer = new (std::nothrow) T();
    if (!layer) return nullptr;
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

}  // namespace dialog
