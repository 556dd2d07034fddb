// The scrolling holder of the battlefield: background, warning strips, the tower's scroll view.
#pragma once

#include <vector>

#include "engine/ScrollView.h"

namespace engine {
class Node;
class Sprite;
class Touch;
struct Event;
class MenuItemImage;
}  // namespace engine

class LayerManager;
class PagedScrollView;

class GameNode : public engine::ScrollViewDelegate {
public:
    GameNode();
    ~GameNode() override;

    bool init();
    void update(float dt);
    void moveToTop();
    void moveToBottom();
    void movetoEmemy();
    float GetOffsetY();
    float GetMinOffsetY();
    void addWarningEffect();
    void setWarningEnable(bool on);
    void setTouchEnable(bool on);
    void show();
    void hide();
    void captureAndSdImg();
    void ShowBG(int kind);
    void consinoBtnCallback(engine::Node* sender);
    void isPressMoveBtnCallback();
    void refreshBackgroundCallback();
    void showVictoryCallback();
    void MoveToEnemyAction();

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    void onTouchCancelled(engine::Touch* touch, engine::Event* event);

    void scrollViewDidScroll(engine::ScrollView* view) override {}
    void scrollViewDidZoom(engine::ScrollView* view) override {}

    // Height of the tower's content for a count of unlocked floors.
    static float contentHeight(int enabledLayers);
    // Background kind for a boss type: 0 normal, 1 rare, 2 hidden.
    static int backgroundKindFor(int bossType);

    // --- members, in declared order ----------------------------------------------
    LayerManager* layerManager = nullptr;
    engine::Node* rootNode = nullptr;
    engine::MenuItemImage* casinoButton = nullptr;
    PagedScrollView* scrollView = nullptr;
    bool warningEnabled = false;
    bool isMoving = false;
    std::vector<engine::Sprite*> leftStrips;
    std::vector<engine::Sprite*> rightStrips;
    int moveDirection = 0;
    int moveSpeed = 0;
    engine::Node* container = nullptr;
    engine::Sprite* groundTop = nullptr;
    std::vector<engine::Sprite*> groundLoops;
    engine::Node* bgNode = nullptr;
    engine::Node* casinoHolder = nullptr;
    int bgKind = 0;

    // The fireball chase never runs faster than this many points a frame.
    static constexpr int kMaxChaseStep = 120;

private:
    // Whether the scroll view may take touches now: the battlefield's touch is on and
    // neither a tutorial lesson nor the special unit holds the view still.
    bool scrollTouchAllowed() const;

    // The battlefield touch last handed to the base and the floors, and the tutorial step it
    // was handed at (their rules depend on it); -1 before the first hand-over.
    int fieldTouch_ = -1;
    int fieldTouchStep_ = -1;
};
