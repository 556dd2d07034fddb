#include "battle/SpecialUnitManager.h"

#include "engine/Node.h"

SpecialUnitManager::SpecialUnitManager() = default;

void SpecialUnitManager::init(engine::Node*) {
    timerActive = false;
    timeLeft = 0.f;
}

void SpecialUnitManager::createSpUnit(int type, const engine::Vec2&, const engine::Vec2&, float delay) {
    timerActive = true;
    timeLeft = delay + 10.f;
    unitType = type;
}

void SpecialUnitManager::spUnitProcess(float dt) {
    if (!timerActive) return;
    if (timeLeft > 0) timeLeft -= dt;
    if (timeLeft <= 0) timerActive = false;
}

bool SpecialUnitManager::ClickBoss() { return false; }
int64_t SpecialUnitManager::getSpUnitAttackScore() { return 0; }
bool SpecialUnitManager::checkLastHitByUnit() { return false; }
int SpecialUnitManager::getSpUnitCombo() { return 0; }
void SpecialUnitManager::moveUnitByBossAction(const engine::Vec2&) {}
bool SpecialUnitManager::checkUsingSpUnit() { return timerActive; }

engine::Node* SpecialUnitOpening::init() {
    rootNode = engine::Node::create();
    return rootNode;
}

void SpecialUnitOpening::startOpening(int type) {
    if (type == 0) openingUseTime = 3.8f;
}
