// The special unit's hero: its sprites, its taps on the boss and its final blow.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Types.h"

namespace engine {
class Node;
class Sprite;
class Label;
}  // namespace engine

class SuperHero {
public:
    // The order matters: SpecialUnitManager compares with `<` to allow the final blow only before
    // StateLastHitMove.
    enum State {
        StateIdle = 0,
        StateAppearing = 1,
        StateMoving = 2,
        StateWaitingTap = 3,
        StateAttacking = 4,
        StateLastHitMove = 5,
        StateLastHitAction = 6,
        StateFinished = 7,
    };

    SuperHero();
    ~SuperHero();
    SuperHero(const SuperHero&) = delete;
    SuperHero& operator=(const SuperHero&) = delete;

    engine::Node* init();
    void createSH(const engine::Vec2& bossPosition, const engine::Vec2& bossSpSize, float delay);
    void process(float dt);
    bool hitBoss();
    void lastHitForTimeUp();
    void moveNodeByBossAction(const engine::Vec2& bossNow);
    void resetData();

    void move();
    void waitTap();
    void attack();
    void attackDash();
    void attackAction(int motion);
    void lastHitMove();
    void lastHitAction();
    void createAttackEffect(bool centred);
    void createLastHitEffect();
    void createHitCourtFrame();
    void setHitCourtAnimation();
    void setHitCourtText(int n);

    engine::Node* rootNode = nullptr;
    // The boss at spawn time; later boss movement shifts rootNode instead of changing this.
    engine::Vec2 bossPos;
    engine::Vec2 bossSize;
    // The base point for attacks and waiting, recomputed whenever the hero changes sides.
    engine::Vec2 standPos;
    engine::Sprite* heroSprite = nullptr;
    engine::Sprite* tapSprite = nullptr;
    engine::Sprite* lastHitShade = nullptr;
    engine::Sprite* hitCountFrame = nullptr;
    // Effects fade out but stay listed and attached until resetData removes them.
    std::vector<engine::Sprite*> effects;
    engine::Label* hitCountLabel = nullptr;
    float attackTimeLeft = 0.f;
    int32_t hitCount = 0;
    // 1 to 7, or 0 before the first attack; survives resetData.
    int32_t lastMotion = 0;
    // Set by createSH from the party's power and morale, not summed over hits.
    int64_t attackBossScore = 0;
    // True when the hero fights from the boss's right; during the final blow it already names the
    // side being crossed to.
    bool side = false;
    bool attackTimerActive = false;
    // Set when the final blow lands and cleared only by the next createSH.
    bool lastHitDone = false;
    int32_t state = StateIdle;
    // A child of rootNode, shifted against it to stay in place on the screen.
    engine::Node* hudNode = nullptr;

private:
    float heroWidth() const;
    void faceBoss();
    engine::Vec2 beside(float dy) const;  // stand point next to the boss on the current side
    void runDashTo(const engine::Vec2& to);
    void keep(engine::Sprite* effect);
};
