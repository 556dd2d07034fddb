// The special unit: its timer and what the battlefield asks of it, and its cut-in.
#pragma once

#include <cstdint>

#include "engine/Types.h"

namespace engine {
class Node;
}

class SuperHero;

class SpecialUnitManager {
public:
    SpecialUnitManager();

    void init(engine::Node* node);
    void createSpUnit(int type, const engine::Vec2& bossPos, const engine::Vec2& bossSize, float delay);
    void spUnitProcess(float dt);
    bool ClickBoss();
    int64_t getSpUnitAttackScore();
    bool checkLastHitByUnit();
    int getSpUnitCombo();
    void moveUnitByBossAction(const engine::Vec2& bossPos);
    bool checkUsingSpUnit();

    SuperHero* hero = nullptr;
    bool timerActive = false;
    float timeLeft = 0.f;
    int unitType = 0;
};

// The full-screen cut-in that precedes the unit.
class SpecialUnitOpening {
public:
    engine::Node* init();
    void startOpening(int type);
    float getOpeningUseTime() const { return openingUseTime; }

    engine::Node* rootNode = nullptr;
    float openingUseTime = 0.f;
};
