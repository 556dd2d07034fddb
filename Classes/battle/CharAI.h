// One hero unit on the battlefield: a sprite with a small state machine that walks
// it from its base up the tower to the boss, where it charges and dies, or strolls
// about the lower field for ever (marchers).
#pragma once

#include <cstdint>
#include <string>

#include "engine/Types.h"

namespace engine {
class Action;
class Animation;
class Node;
class Sprite;
}  // namespace engine

class BossAI;

// What a unit needs of the battlefield. By default it is reached through
// LayerManager; tests put in their own.
class CharField {
public:
    virtual ~CharField() = default;
    virtual BossAI* boss() = 0;
    virtual float cannonSizeW() = 0;
    virtual float cannonSizeH() = 0;
    virtual void removeChar(engine::Sprite* sprite) = 0;
};

class CharAI {
public:
    enum State : int32_t {
        kFree = 0,
        kLeave = 1,
        kClimb = 2,
        kAroundBoss = 3,
        kCharge = 5,
        kMarcher = 6,
    };

    CharAI() = default;
    ~CharAI();
    CharAI(const CharAI&) = delete;
    CharAI& operator=(const CharAI&) = delete;

    // Members, in the order the battlefield knows them.
    int32_t state = kFree;
    bool isDead = false;
    engine::Sprite* sprite = nullptr;
    int32_t job = 0;

    engine::Sprite* create(int job, const engine::Vec2& position);
    engine::Sprite* GetSprite() const { return sprite; }
    // Leaves the main base (floor 0) or a job floor.
    void MoveAction(int floor);
    // Starts the climb at once, fully visible; `row` has no effect.
    void MoveFrontAction(int row);
    // Restarts the climb from where the unit stands (after a boss kill).
    void ResumeMoveAction(int enabledLayers);
    // One marcher stroll.
    void statusMoveAction(bool unused = false);
    void stopanimation(bool pause);
    void explosionCharAI();
    void setCharDead(bool fade);
    // "back", "front", "left" or "right" for a move from the sprite to (tx, ty).
    std::string checkAnimType(float tx, float ty) const;

    // Action-chain steps.
    void runMoveAnimationCallback(float time, const std::string& direction);
    void MoveFrontCallback();
    void randomActionCallBack(int mode);
    void attackCallBack();
    void aroundBossCallBack();
    void StatusMoveActionCallBack();
    void statusMoveCallBack();
    void DeadCallBack();
    void RemoveCallBack();

    // Seconds a climb from height y takes with E floors unlocked.
    static float climbTime(float y, int enabledLayers);
    // Direction rule on plain numbers (from (x, y) to (tx, ty)).
    static std::string directionFor(float x, float y, float tx, float ty);

    // The battlefield the units use; null restores the LayerManager one.
    static void setField(CharField* field);
    static CharField& field();
    // Drops the shared walk cycles, so a fresh game builds them from the pictures found then.
    static void forgetWalkCycles();

private:
    void climbFrom();
    void continueWalk();

    // The walk step chain, kept and run again: a walk re-arms it every 0.45 s.
    engine::Action* walkChain_ = nullptr;
    engine::Animation* walkChainCycle_ = nullptr;
    int32_t walkChainJob_ = 0;
    unsigned walkChainGeneration_ = 0;
    float walkTime_ = 0.f;
    std::string walkDir_;
    bool inWalkStep_ = false;
};
