// The main base at the foot of the tower: the priest and the summon gauge, the summon
// status machine and its cut-in, the summon menu panel, the crystal button, the six points
// where new heroes appear, and the base's share of the battle power.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Types.h"

namespace engine {
class Node;
class Sprite;
class Label;
class Menu;
class MenuItemImage;
class ProgressBar;
class Button;
class Touch;
struct Event;
}  // namespace engine

class MainLayer {
public:
    // Summon status.
    static constexpr int kIdle = 0;
    static constexpr int kSummoning = 1;
    static constexpr int kAttacking = 2;
    static constexpr int kEnding = 3;
    static constexpr int kEndedWithCharge = 4;

    // Panel travel and the point past which a released drag changes the panel's state.
    static constexpr float kPanelSlide = 580.f;
    static constexpr float kPanelSnapX = -290.f;

    MainLayer();

    void init(engine::Node* node, int unused);
    void update(float dt);
    int64_t getAttackBySecond();
    int getStatus() const { return status; }
    void resetStatus() { status = kIdle; }
    void ChangeCannon(int type);
    void SummonMonster(int mode);
    void SetAIPos();
    engine::Vec2 GetAIVec2(int i);
    float GetCannonSizeW();
    float GetCannonSizeH();
    void setTouchEnable(bool enable);

    // Tap and timer handlers.
    void CannonbtnCallback(engine::Node* sender);
    void setLoopCannonCourtCallback();
    void setFireCallback(bool unused);
    void DisableCannonCallback();
    void IdleCannonCallback();
    void btnCrystalCallBack(engine::Node* sender);
    void PlayCrystalAnimation();
    void RemoveSpriteCallback(engine::Node* sender, engine::Node* sprite);

    // The summon menu panel and the cut-in.
    void Upgrade();
    void ChangeCannonSp(int type);
    void setEnableMenu(bool enable);
    void EnableMenuFinishCallback();
    void EnableMenubtnCallback(engine::Node* sender);
    void AutoDefenseBtnCallback(engine::Node* sender);
    void UpgradeBtnCallback(engine::Node* sender);
    void AddCannonFire();
    static std::string GetStringByScore(int64_t value);

    bool onTouchBegan(engine::Touch* touch, engine::Event* event, float offsetY);
    void onTouchMoved(engine::Touch* touch, engine::Event* event, float offsetY);
    void onTouchEnded(engine::Touch* touch, engine::Event* event, float offsetY);
    void onTouchCancelled(engine::Touch* touch, engine::Event* event, float offsetY);

    // Pure rules, shared with tests.
    // The summon kind now: the stored type (1..4), 5 while a casino-won summon is pending,
    // 6 during the legendary summon.
    static int summonKind(int storedType, int casinoPending, bool specialSummon);
    // summonKind from the settings store and the game state.
    static int currentSummonKind();
    // Seconds from the start of the cut-in to the end of the base's part of a summon.
    static float summonEndDelay(int enabledLayers, bool specialSummon);
    // Whether the panel stands open after a released gesture: touchMode 1 (began on the open
    // button) or 2 (on the panel), the finger's travel, the open button's half box, the panel
    // node's x and whether the panel was open.
    static bool panelOpenAfter(int touchMode, float dx, float dy, int hw, int hh, float panelX, bool panelOpen);
    // Whether a point lies strictly inside a box (all four numbers truncated to integers).
    static bool hitBox(const engine::Vec2& p, float cx, float cy, float hw, float hh);

    // --- members, in declared order ------------------------------------------------
    int summonPower = 0;
    engine::Node* parentNode = nullptr;
    engine::Sprite* rockSprite = nullptr;
    engine::Sprite* spiritSprite = nullptr;
    engine::Sprite* levelUpSign = nullptr;
    engine::Sprite* gaugeFullBar = nullptr;
    engine::Sprite* spiritTitleSprite = nullptr;
    engine::Sprite* priestSprite = nullptr;
    engine::Sprite* jobBaseSprites[9] = {};
    engine::Sprite* summonCircle = nullptr;
    engine::Sprite* summonLight = nullptr;
    engine::ProgressBar* gaugeBar = nullptr;
    engine::Sprite* crystalSprite = nullptr;
    engine::Vec2 spawnPoints[6];
    float cannonHeights[4] = {0, 0, 0, 0};
    bool isPanelOpen = false;
    engine::Node* panelNode = nullptr;
    engine::Node* gaugeNode = nullptr;
    engine::Node* cutInNode = nullptr;
    engine::Node* baseNode = nullptr;
    int touchMode = 0;
    engine::Menu* baseMenu = nullptr;
    engine::MenuItemImage* detectItem = nullptr;
    engine::Sprite* gaugeFrame = nullptr;
    engine::Sprite* footerSprite = nullptr;
    engine::MenuItemImage* levelUpButton = nullptr;
    bool isPanelIdle = true;
    engine::Sprite* openButton = nullptr;
    engine::Sprite* panelBackground = nullptr;
    engine::Vec2 touchStart;
    int status = kIdle;
    int summonType = 1;
    int64_t summonHitPower[4] = {0, 0, 0, 0};
    int64_t summonAttackPerSecond[4] = {0, 0, 0, 0};
    engine::Sprite* powerSign = nullptr;
    engine::Label* powerLabel = nullptr;
    engine::Label* knightCountLabel = nullptr;
    // Not in the picture list above: the crystal button and the panel's add button.
    engine::Button* crystalButton = nullptr;
    engine::MenuItemImage* addButton = nullptr;

private:
    float spiritBaseX = 0.f, rockBaseX = 0.f;
    bool fieldTouchOn_ = true;  // the battlefield's touch as last passed on (on until it first speaks)
    // Whether the panel may be dragged with the battlefield's touch `on`.
    bool panelIdleFor(bool on) const;
    void placeGauge();
    float openButtonClosedX() const;
};
