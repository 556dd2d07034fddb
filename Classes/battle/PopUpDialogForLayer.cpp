#include "battle/PopUpDialogForLayer.h"

#include "core/Game.h"
#include "engine/Node.h"

PopUpDialogForLayer::PopUpDialogForLayer() = default;

PopUpDialogForLayer::~PopUpDialogForLayer() {
    if (rootNode) rootNode->release();
}

void PopUpDialogForLayer::init() {
    rootNode = engine::Node::create();
    rootNode->retain();  // parented by the main screen later; kept for the process
    rootNode->setVisible(false);
}

void PopUpDialogForLayer::update() {}

void PopUpDialogForLayer::show(int base) {
    currentBase = base;
    shown = true;
    if (rootNode) rootNode->setVisible(true);
}

void PopUpDialogForLayer::hide() {
    shown = false;
    if (rootNode) rootNode->setVisible(false);
}

std::string PopUpDialogForLayer::GetStringByScore(int64_t value) { return Game::GetStringByComment(value); }
