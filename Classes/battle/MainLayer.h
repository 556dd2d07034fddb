// The main base at the foot of the tower: spawn points, summon status, its share of power.
#pragma once

#include <cstdint>

#include "engine/Types.h"

namespace engine {
class Node;
class Sprite;
class Touch;
struct Event;
}  // namespace engine

class MainLayer {
public:
    MainLayer();

    void init(engine::Node* node, int unused);
    void update(float dt);
    int64_t getAttackBySecond();
    int getStatus() const { return status; }
    void resetStatus() { status = 0; }
    void SummonMonster(int mode);
    void ChangeCannon(int type);
    void SetAIPos();
    engine::Vec2 GetAIVec2(int i);
    float GetCannonSizeW();
    float GetCannonSizeH();
    void setTouchEnable(bool on);
    void setEnableMenu(bool on);

    bool onTouchBegan(engine::Touch* touch, engine::Event* event, float offsetY);
    void onTouchMoved(engine::Touch* touch, engine::Event* event, float offsetY);
    void onTouchEnded(engine::Touch* touch, engine::Event* event, float offsetY);
    void onTouchCancelled(engine::Touch* touch, engine::Event* event, float offsetY);

    int summonPower = 0;
    engine::Node* parentNode = nullptr;
    engine::Node* baseNode = nullptr;
    engine::Sprite* footerSprite = nullptr;
    engine::Vec2 spawnPoints[6];
    float cannonHeights[4] = {0, 0, 0, 0};
    bool isPanelIdle = true;
    int status = 0;
    int summonType = 1;
    int64_t summonHitPower[4] = {0, 0, 0, 0};
    int64_t summonAttackPerSecond[4] = {0, 0, 0, 0};
};
