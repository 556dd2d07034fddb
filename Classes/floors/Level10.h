// The top floor: two walls that close the tower once the legendary hero has joined.
#pragma once

#include <cstdint>

namespace engine {
class Node;
class Sprite;
}  // namespace engine

class Level10 {
public:
    Level10() = default;
    Level10(const Level10&) = delete;
    Level10& operator=(const Level10&) = delete;

    void init(engine::Node* battlefield, int n);
    void setVisableByEnableLevel(int unlocked);
    // Closes the walls (animated) at the first purchase after job 9's first hero.
    void BuildForward();
    void setTouchEnable(bool) {}

    // Kept for the battlefield's uniform calls; they have nothing to do here.
    void setAIPos() {}
    void EnableBtnByLv() {}
    void LayerUpLevelbtnCallback(engine::Node*) {}
    void updatebtnCallback(engine::Node*) {}
    void createCharByLevel() {}
    void CharUpdate(float) {}
    void update(float) {}
    int64_t GetScoreBySecond() const { return 0; }

    engine::Node* rightWallLayer = nullptr;
    engine::Node* leftWallLayer = nullptr;
    engine::Node* contentLayer = nullptr;
    bool isOpened = false;
    engine::Node* rootNode = nullptr;
    engine::Sprite* leftWall = nullptr;
    engine::Sprite* rightWall = nullptr;
};
