// The special unit: its timer and what the battlefield asks of it.
#pragma once

#include <cstdint>

#include "battle/SpecialUnitOpening.h"
#include "battle/SuperHero.h"
#include "engine/Types.h"

namespace engine {
class Node;
}

class SpecialUnitManager {
public:
    SpecialUnitManager();
    ~SpecialUnitManager();
    SpecialUnitManager(const SpecialUnitManager&) = delete;
    SpecialUnitManager& operator=(const SpecialUnitManager&) = delete;

    void init(engine::Node* node);
    void createSpUnit(int type, const engine::Vec2& bossPos, const engine::Vec2& bossSize, float delay);
    void spUnitProcess(float dt);
    bool ClickBoss();
    int64_t getSpUnitAttackScore();
    bool checkLastHitByUnit();
    int getSpUnitCombo();
    void moveUnitByBossAction(const engine::Vec2& bossPos);
    bool checkUsingSpUnit();

    // Owned: made by the first init and deleted in the destructor, hence no copying.
    SuperHero* hero = nullptr;
    bool timerActive = false;
    // Seconds until the final blow, including the start delay.
    float timeLeft = 0.f;
    // Only type 0 brings in the hero; another value still runs the timer and keeps
    // checkUsingSpUnit true until it ends.
    int unitType = 0;
};
