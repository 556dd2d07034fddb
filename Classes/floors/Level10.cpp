/*
 * Builds the two side walls of the top floor and slides them together once layerLevel[9] is above
 * zero. init creates the nodes parked off to the sides, or already closed if the hero count is
 * positive at that moment. Later BuildForward plays the same closing as an animation, and isOpened
 * keeps it from running twice. The battlefield node passed to init becomes the parent of the whole
 * tree.
 */
#include "floors/Level10.h"

#include "core/Game.h"
#include "engine/Actions.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

void Level10::init(engine::Node* battlefield, int n) {
    if (battlefield == nullptr || rootNode != nullptr) {
        engine::log("Level10: init skipped");
        return;
    }
    rootNode = engine::Node::create();
    rightWallLayer = engine::Node::create();
    leftWallLayer = engine::Node::create();
    contentLayer = engine::Node::create();

    leftWall = engine::Sprite::create("BG/wall09_left.png");
    const engine::Size lw = leftWall->getContentSize();
    // Each step of n raises the walls by 250: n = 10 gives 450 + 2250 = 2700, plus one and a half
    // wall heights for the centre.
    leftWall->setPosition(lw.width / 2.f - 75.f,
                          lw.height / 2.f + 450.f + static_cast<float>(250 * (n - 1)) + lw.height);
    leftWallLayer->addChild(leftWall, 0);
    rightWall = engine::Sprite::create("BG/wall09_right.png");
    rightWall->setPosition(Game::SCREEN_SIZE.x - rightWall->getContentSize().width / 2.f + 75.f,
                           leftWall->getPositionY());
    rightWallLayer->addChild(rightWall, 0);

    // The walls start half a screen out to either side.
    contentLayer->setScaleX(0.f);
    leftWallLayer->setPosition(-Game::SCREEN_CENTER.x, 0.f);
    rightWallLayer->setPosition(Game::SCREEN_CENTER.x, 0.f);

    rootNode->addChild(contentLayer, 0);
    rootNode->addChild(leftWallLayer, 0);
    rootNode->addChild(rightWallLayer, 0);
    isOpened = false;
    battlefield->addChild(rootNode, 1);

    // A relaunch with the legendary hero already hired: closed from the start.
    if (Game::getInstance()->layerLevel[9] > 0 && !isOpened) {
        leftWallLayer->setPosition(0.f, 0.f);
        rightWallLayer->setPosition(0.f, 0.f);
        contentLayer->setScale(1.f);
        isOpened = true;
    }
}

void Level10::setVisableByEnableLevel(int unlocked) {
    if (rootNode == nullptr) return;
    rootNode->setVisible(unlocked > 9);
}

void Level10::BuildForward() {
    if (rootNode == nullptr || isOpened || Game::getInstance()->layerLevel[9] <= 0) return;
    const engine::Vec2 home(0.f, 0.f);
    leftWallLayer->runAction(engine::EaseInOut(engine::MoveTo::create(1.0f, home), 3.f));
    rightWallLayer->runAction(engine::EaseInOut(engine::MoveTo::create(1.0f, home), 3.f));
    // Half a second of delay and half a second of scaling end together with the one-second wall
    // slide.
    contentLayer->runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.5f), engine::ScaleTo::create(0.5f, 1.0f)}));
    // Set at the start of the slide, not at its end, so a second call during that second returns
    // early.
    isOpened = true;
}
