/*
 * Puts a timer around the hero and answers the battlefield's questions about it. createSpUnit
 * starts the clock and, for type 0, spawns the hero; spUnitProcess must then run each frame to
 * count down, order the final blow once when time runs out and step the hero's own states. The
 * query methods read the hero's fields directly and answer zero or false for other unit types.
 */
#include "battle/SpecialUnitManager.h"

#include "engine/Node.h"

SpecialUnitManager::SpecialUnitManager() = default;

SpecialUnitManager::~SpecialUnitManager() { delete hero; }

// A repeat call keeps the existing hero and its root node and only clears the timer.
void SpecialUnitManager::init(engine::Node* node) {
    if (!hero) {
        hero = new SuperHero();
        engine::Node* root = hero->init();
        if (node) node->addChild(root, 10500);
    }
    timerActive = false;
    timeLeft = 0.f;
}

void SpecialUnitManager::createSpUnit(int type, const engine::Vec2& bossPos, const engine::Vec2& bossSize, float delay) {
    timerActive = true;
    // The hero stays hidden for `delay` seconds, so that time is added to the ten seconds of play:
    // a delay of 3.8 gives 13.8.
    timeLeft = delay + 10.f;
    unitType = type;
    if (type == 0 && hero) {
        // Clears the sprites and hit count of an earlier summon first, because createSH overwrites
        // the sprite pointers without removing what they point to.
        hero->resetData();
        hero->createSH(bossPos, bossSize, delay);
    }
}

void SpecialUnitManager::spUnitProcess(float dt) {
    if (timerActive) {
        if (timeLeft > 0) timeLeft -= dt;
        if (timeLeft <= 0) {
            // Only a unit that came in has a final blow; another type only ran the timer.
            if (unitType == 0 && hero && hero->heroSprite && hero->state != SuperHero::StateIdle &&
                hero->state < SuperHero::StateLastHitMove)
                hero->lastHitForTimeUp();
            timerActive = false;
        }
    }
    if (hero) hero->process(dt);
}

bool SpecialUnitManager::ClickBoss() { return unitType == 0 && hero && hero->hitBoss(); }

int64_t SpecialUnitManager::getSpUnitAttackScore() { return unitType == 0 && hero ? hero->attackBossScore : 0; }

bool SpecialUnitManager::checkLastHitByUnit() { return unitType == 0 && hero && hero->lastHitDone; }

int SpecialUnitManager::getSpUnitCombo() { return unitType == 0 && hero ? hero->hitCount : 0; }

void SpecialUnitManager::moveUnitByBossAction(const engine::Vec2& bossPos) {
    if (hero) hero->moveNodeByBossAction(bossPos);
}

// Both parts are needed: the final blow goes on after the timer has stopped, and a type other than
// 0 has only the timer.
bool SpecialUnitManager::checkUsingSpUnit() {
    const bool heroBusy = hero && hero->state != SuperHero::StateIdle && hero->state != SuperHero::StateFinished;
    return heroBusy || timerActive;
}
