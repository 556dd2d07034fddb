/*
 * Builds the scrolling battlefield and drives it frame by frame. init stacks the background,
 * ground and floors into one container, hands that to a vertical scroll view and lets LayerManager
 * fill in the game objects. update runs LayerManager first, reacts to its bossKilled flag,
 * animates the warning strips and then settles the scroll offset, where the last write wins.
 * Offset 0 shows the bottom of the tower and minContainerOffset, a negative value, the top.
 * Touches are passed on to LayerManager together with the current offset. init must have succeeded
 * before update, show or the move methods run, since they use the scroll view unchecked.
 */
#include "scene/GameNode.h"

#include <algorithm>
#include <cmath>

#include "GameEngine/DataManager.h"
#include "GameEngine/PagedScrollView.h"
#include "battle/BossAI.h"
#include "battle/LayerManager.h"
#include "battle/SpecialUnitManager.h"
#include "core/Game.h"
#include "dialogs/KillBossScene.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "scene/TitleScene.h"

GameNode::GameNode() = default;

// The strip and ground lists hold plain pointers to scene-graph sprites, so clearing them releases
// nothing. Only layerManager is owned and deleted here.
GameNode::~GameNode() {
    leftStrips.clear();
    rightStrips.clear();
    groundLoops.clear();
    delete layerManager;
}

// The layer count is clamped to 1..10, so the height runs from 1405 for one layer to 3655 for ten;
// 0 or 12 layers give the same as 1 or 10.
float GameNode::contentHeight(int enabledLayers) {
    return 250.0f * static_cast<float>(std::clamp(enabledLayers, 1, 10)) + 1155.0f;
}

// Boss types 11 to 14 give kind 1, 15 and up kind 2, and the rest, negative values included, kind
// 0. ShowBG turns the kind into pictures.
int GameNode::backgroundKindFor(int bossType) {
    if (bossType >= 11 && bossType <= 14) return 1;
    if (bossType > 14) return 2;
    return 0;
}

// Answers false while the manager or its special unit part does not exist yet, so callers need no
// null checks of their own.
static bool spUnitInUse() {
    LayerManager* lm = LayerManager::getInstance();
    return lm && lm->spUnitManager && lm->spUnitManager->checkUsingSpUnit();
}

bool GameNode::init() {
    layerManager = new LayerManager();
    layerManager->init();
    groundLoops.clear();

    const float cx = Game::SCREEN_CENTER.x;
    const float W = Game::SCREEN_SIZE.x;
    const float H = Game::SCREEN_SIZE.y;
    const int E = Game::getInstance()->enabledLayers;

    rootNode = engine::Node::create();
    bgNode = engine::Node::create();
    container = engine::Node::create();
    bgNode->setPosition(0, 0);
    container->addChild(bgNode, -1);

    engine::Sprite* bottom = engine::Sprite::create("BG/bg_bottom.png");
    bottom->setAnchorPoint(engine::Vec2(0.5f, 0.f));
    bottom->setPosition(cx, 0);
    container->addChild(bottom, 1);
    const float b = bottom->getContentSize().height;

    engine::Sprite* gate = engine::Sprite::create("BG/gate.png");
    gate->setAnchorPoint(engine::Vec2(0.5f, 0.f));
    gate->setPosition(cx + 2, b + 120 - 100);
    // The gate's draw order is its own y, the bottom picture's height plus 20, cut to an integer.
    // Moving the gate therefore also changes what it covers.
    container->addChild(gate, static_cast<int>(gate->getPositionY()));

    engine::Sprite* overGate = engine::Sprite::create("BG/bg_bottom_1.png");
    overGate->setAnchorPoint(engine::Vec2(0.5f, 1.f));
    overGate->setPosition(gate->getPositionX(), gate->getPositionY() + gate->getBoundingBox().size.height);
    container->addChild(overGate, 5055);

    engine::Sprite* glass = engine::Sprite::create("BG/ground_loop_glass.png");
    glass->setAnchorPoint(engine::Vec2(0.5f, 0.f));
    glass->setPosition(cx + 2, bottom->getBoundingBox().size.height);
    container->addChild(glass, 1);

    for (int i = 0; i < 31; ++i) {
        engine::Sprite* piece = engine::Sprite::create("BG/ground_loop.png");
        const float h = piece->getContentSize().height;
        // Pieces stack without gaps from y = 0: with a height of 100, piece 2 has its centre at 50
        // + 200 = 250.
        piece->setPosition(cx - 27, h / 2 + h * static_cast<float>(i));
        container->addChild(piece, -2);
        groundLoops.push_back(piece);
    }

    groundTop = engine::Sprite::create("BG/ground_top.png");
    // Half the picture's height is taken off so that its upper edge meets the top of the
    // scrollable content. showVictoryCallback repeats this sum when the tower grows.
    groundTop->setPosition(cx, contentHeight(E) - groundTop->getContentSize().height / 2);
    container->addChild(groundTop, 1);

    casinoHolder = engine::Node::create();
    // The holder copies size, anchor and position of groundTop, so the button's 70, 140 counts
    // from that picture's corner. Whoever moves groundTop must move the holder as well.
    casinoHolder->setContentSize(groundTop->getContentSize());
    casinoHolder->setAnchorPoint(groundTop->getAnchorPoint());
    casinoHolder->setPosition(groundTop->getPosition());
    container->addChild(casinoHolder, 2);
    casinoButton = engine::MenuItemImage::create("UI/btn_cosino.png", "UI/btn_cosino.png",
                                                 [this](engine::Node* s) { consinoBtnCallback(s); });
    casinoButton->setAnchorPoint(engine::Vec2(0.f, 0.f));
    casinoButton->setPosition(70, 140);
    engine::Menu* casinoMenu = engine::Menu::create({casinoButton});
    casinoMenu->setPosition(0, 0);
    casinoHolder->addChild(casinoMenu, 2);

    addWarningEffect();
    layerManager->addLayerByScene(container);
    // Has to follow the creation of bgNode, the ground pieces and groundTop, because ShowBG
    // changes all of them.
    ShowBG(backgroundKindFor(Game::getInstance()->bossType));

    // The view is 195 shorter than the screen and starts at y = 100, which leaves 100 free below
    // it and 95 above.
    scrollView = PagedScrollView::create(engine::Size(W, H - 100 + 5 - 100), nullptr);
    if (!scrollView) return false;
    scrollView->setAnchorPoint(engine::Vec2(0.5f, 0.f));
    scrollView->setDirection(engine::ScrollView::Direction::VERTICAL);
    scrollView->setContainer(container);
    scrollView->setContentSize(engine::Size(W, contentHeight(E)));
    scrollView->setPosition(0, 100);
    scrollView->setContentOffset(engine::Vec2(0, 0), false);
    scrollView->setBounceable(false);
    scrollView->setDelegate(this);
    scrollView->setSnapEnable(false);
    if (TitleScene* screen = TitleScene::getInstance()) scrollView->addTouchableLayer(screen);

    rootNode->addChild(scrollView, 0);
    layerManager->AddScrollViewForPos(scrollView);
    return true;
}

void GameNode::update(float dt) {
    Game* g = Game::getInstance();
    layerManager->update(dt);

    if (layerManager->bossKilled) {
        // The content grows at once, while groundTop and the casino holder follow a second later
        // in showVictoryCallback.
        scrollView->setContentSize(engine::Size(Game::SCREEN_SIZE.x, contentHeight(g->enabledLayers)));
        layerManager->EnableCatByLv();
        // Cleared in the same frame, so one kill queues the background change and the victory
        // scene only once.
        layerManager->bossKilled = false;
        g->isBossAttacking = false;
        layerManager->AddBossByLv(g->bossLevel);
        container->runAction(engine::Sequence::create(
            {engine::DelayTime::create(1.0f), engine::CallFunc::create([this]() { refreshBackgroundCallback(); })}));
        scrollView->runAction(engine::Sequence::create(
            {engine::DelayTime::create(1.0f), engine::CallFunc::create([this]() { showVictoryCallback(); })}));
    }

    if (warningEnabled && !leftStrips.empty()) {
        const float h = leftStrips.front()->getContentSize().height;
        const float count = static_cast<float>(leftStrips.size());
        for (engine::Sprite* s : leftStrips) {
            s->setPositionY(s->getPositionY() + 3);
            // A strip that has left the top re-enters one full loop lower. With height 48 and 5
            // strips, y = 219 puts the lower edge at 195, above 192, and the strip goes to -21,
            // exactly 240 down. The added 3 is this frame's step and keeps the spacing even.
            if (s->getPositionY() - h / 2 > h * (count - 1)) s->setPositionY(-h / 2 + 3);
        }
        const float rh = rightStrips.empty() ? h : rightStrips.front()->getContentSize().height;
        const float rc = static_cast<float>(rightStrips.size());
        for (engine::Sprite* s : rightStrips) {
            s->setPositionY(s->getPositionY() - 3);
            // Mirror case for the strips moving down: with the same numbers, y = -27 wraps to 24 +
            // 192 - 3 = 213, again 240 away.
            if (s->getPositionY() - rh / 2 < -rh) s->setPositionY(rh / 2 + rh * (rc - 1) - 3);
        }
    }

    MoveToEnemyAction();

    // These writes come after the chase step and override it. If a special unit is in use and a
    // reset is requested in the same frame, the view ends at 0 and is pinned to the top again in
    // the next one.
    if (spUnitInUse()) scrollView->setContentOffset(scrollView->minContainerOffset(), false);
    if (g->scrollResetRequest) {
        scrollView->setContentOffset(engine::Vec2(0, 0), false);
        g->scrollResetRequest = false;
    }
    const int t = g->tutorialStatus;
    if (t == 16) scrollView->setContentOffset(scrollView->minContainerOffset(), false);
    if (t == 9) scrollView->setContentOffset(engine::Vec2(0, -120), false);
    // Asked anew each frame because the tutorial step and the special unit can change without a
    // call to setTouchEnable.
    scrollView->setTouchEnabled(scrollTouchAllowed());
}

bool GameNode::scrollTouchAllowed() const {
    const int t = Game::getInstance()->tutorialStatus;
    const bool lesson = t == 7 || t == 9 || t == 14 || t == 16;
    return fieldTouch_ == 1 && !lesson && !spUnitInUse();
}

// isMoving blocks further move requests for the half second until isPressMoveBtnCallback clears
// it. A request made meanwhile is dropped, not queued.
void GameNode::moveToTop() {
    if (isMoving || spUnitInUse()) return;
    isMoving = true;
    scrollView->setContentOffset(scrollView->minContainerOffset(), true);
    scrollView->runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.5f), engine::CallFunc::create([this]() { isPressMoveBtnCallback(); })}));
}

void GameNode::moveToBottom() {
    if (isMoving || spUnitInUse() || Game::getInstance()->isSpecialSummon) return;
    isMoving = true;
    scrollView->setContentOffset(engine::Vec2(0, 0), true);
    scrollView->runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.5f), engine::CallFunc::create([this]() { isPressMoveBtnCallback(); })}));
}

void GameNode::isPressMoveBtnCallback() { isMoving = false; }

void GameNode::movetoEmemy() {
    if (spUnitInUse()) return;
    BossAI* boss = layerManager->boss;
    if (!boss || !boss->isFireEnemy()) return;
    const float o = GetOffsetY();
    const float f = boss->myEnemyPoint().y;
    // Content height f lies at the view's lower edge when the offset is -f. With f = 800 and an
    // offset of -300, -300 > -800 picks direction 1, which lowers the offset and moves the view
    // up.
    moveDirection = (o > -f) ? 1 : 2;
    moveSpeed = 6;
}

// Follows the lowest falling fireball until it is in view, the view cannot move on,
// or no fireball is left.
void GameNode::MoveToEnemyAction() {
    if (moveDirection == 0) return;
    BossAI* boss = layerManager->boss;
    if (!boss || !boss->isFireEnemy()) {
        moveDirection = 0;
        return;
    }
    // Read again each frame since the target keeps falling. For f = 800, an offset of -780 and a
    // step of 30, the view lands at -810, which is past -800, and the chase ends.
    const float f = boss->myEnemyPoint().y;
    const float o = GetOffsetY();
    const float step = static_cast<float>(std::min(5 * moveSpeed, kMaxChaseStep));
    if (moveDirection == 1) {
        scrollView->setContentOffset(engine::Vec2(0, o - step), false);
        const float now = GetOffsetY();
        if (now <= -f || now == o) moveDirection = 0;
    } else {
        scrollView->setContentOffset(engine::Vec2(0, o + step), false);
        const float now = GetOffsetY();
        if (now > -f || now == o) moveDirection = 0;
    }
    // The step grows by 5 a frame, from 30 at moveSpeed 6, until it reaches kMaxChaseStep.
    if (5 * moveSpeed < kMaxChaseStep) ++moveSpeed;
}

float GameNode::GetOffsetY() { return scrollView ? scrollView->getContentOffset().y : 0.f; }
float GameNode::GetMinOffsetY() { return scrollView ? scrollView->minContainerOffset().y : 0.f; }

void GameNode::addWarningEffect() {
    for (engine::Sprite* s : leftStrips) s->removeFromParentAndCleanup(true);
    for (engine::Sprite* s : rightStrips) s->removeFromParentAndCleanup(true);
    leftStrips.clear();
    rightStrips.clear();
    const float W = Game::SCREEN_SIZE.x;
    const float H = Game::SCREEN_SIZE.y;
    // The number of strips follows the screen height: 960 gives a limit of 19.02, so i runs from 0
    // to 19 and each side gets 20. The first pair starts just below the screen edge.
    for (int i = 0; static_cast<float>(i) < (H - 100 + 5) / 48 + 1; ++i) {
        engine::Sprite* left = engine::Sprite::create("effects/warning_loop_left.png");
        engine::Sprite* right = engine::Sprite::create("effects/warning_loop_right.png");
        const float lw = left->getContentSize().width, lh = left->getContentSize().height;
        const float rw = right->getContentSize().width, rh = right->getContentSize().height;
        // The strips in leftStrips stand along the right screen edge, those in rightStrips along
        // the left one.
        left->setPosition(W - lw / 2, -lh / 2 + lh * static_cast<float>(i));
        right->setPosition(rw / 2, -rh / 2 + rh * static_cast<float>(i));
        rootNode->addChild(left, 500);
        rootNode->addChild(right, 500);
        left->setVisible(false);
        right->setVisible(false);
        leftStrips.push_back(left);
        rightStrips.push_back(right);
    }
    warningEnabled = false;
}

void GameNode::setWarningEnable(bool on) {
    // Relies on warningEnabled matching the strips' visibility, which is why addWarningEffect
    // hides new strips and resets the flag together.
    if (on == warningEnabled) return;
    for (engine::Sprite* s : leftStrips) {
        s->setVisible(on);
        s->stopAllActions();
    }
    for (engine::Sprite* s : rightStrips) {
        s->setVisible(on);
        s->stopAllActions();
    }
    warningEnabled = on;
}

// Called every frame with the touch lock: the base and the floors hear of a change only, so
// a floor's own touch-off during a panel slide is not undone mid-slide.
void GameNode::setTouchEnable(bool on) {
    if (!scrollView) return;
    const int step = Game::getInstance()->tutorialStatus;
    // The tutorial step is part of the comparison, so a new step passes the same touch state on
    // once more.
    if (fieldTouch_ == (on ? 1 : 0) && fieldTouchStep_ == step) return;
    fieldTouch_ = on ? 1 : 0;
    fieldTouchStep_ = step;
    scrollView->setTouchEnabled(scrollTouchAllowed());
    layerManager->setTouchEnable(on);
}

void GameNode::show() {
    // Cancels a hide() still waiting out its 4.2 seconds, which would otherwise make the node
    // vanish after it was shown again.
    rootNode->stopAllActions();
    scrollView->setContentOffset(engine::Vec2(0, 0), false);
    rootNode->setVisible(true);
}

void GameNode::hide() {
    rootNode->runAction(engine::Sequence::create({engine::DelayTime::create(4.2f), engine::Hide::create()}));
}

void GameNode::captureAndSdImg() {
    engine::TextureCache::instance().removeUnusedTextures();
    engine::Director& director = engine::Director::instance();
    engine::Scene* running = director.getRunningScene();
    engine::RenderTexture* target = engine::RenderTexture::create(static_cast<int>(Game::SCREEN_SIZE.x),
                                                                  static_cast<int>(Game::SCREEN_SIZE.y));
    if (target && running) target->renderNode(running, engine::Color4B::TRANSPARENT_BLACK);
    // Pushed last, so the running scene drawn above is the battlefield's and not the victory
    // scene. Without a render target the victory scene gets a null texture.
    if (engine::Scene* victory = KillBossScene::scene(target ? target->getTexture() : nullptr))
        director.pushScene(victory);
}

void GameNode::showVictoryCallback() {
    Game* g = Game::getInstance();
    captureAndSdImg();
    const float top = contentHeight(g->enabledLayers) - groundTop->getContentSize().height / 2;
    groundTop->setPosition(Game::SCREEN_CENTER.x, top);
    casinoHolder->setPosition(Game::SCREEN_CENTER.x, top);
    moveToTop();
    if (g->tutorialStatus == 7) {
        // Step 7 is one of those that block scrolling in scrollTouchAllowed, so moving on to 8
        // lifts that block at the next update.
        g->tutorialStatus = 8;
        DataManager::getInstance()->saveData("DATA_SAVE_TUTORIAL_STATUS", 8, true);
    }
    layerManager->resumeAllCharAI();
    g->isTouchLocked = false;
}

void GameNode::refreshBackgroundCallback() { ShowBG(backgroundKindFor(Game::getInstance()->bossType)); }

void GameNode::ShowBG(int kind) {
    // Only a repeated kind 0 is skipped; kinds 1 and 2 are applied afresh on each call.
    if (kind == 0 && bgKind == 0) return;
    bgKind = kind;
    bgNode->removeAllChildren();
    const char* loop = nullptr;
    const char* top = nullptr;
    if (kind == 0) {
        loop = "BG/ground_loop.png";
        top = "BG/ground_top.png";
    } else if (kind == 1) {
        loop = "BG/bg_rareboss_loop.png";
        top = "BG/bg_rareboss_top.png";
    }
    if (loop) {
        for (engine::Sprite* s : groundLoops) {
            s->setTexture(std::string(loop));
            // Needed when coming back from kind 2, which hides the ground pieces and groundTop.
            s->setVisible(true);
        }
        groundTop->setTexture(std::string(top));
        groundTop->setVisible(true);
        return;
    }
    // Reached for kinds other than 0 and 1: four copies stacked upwards fade in from zero opacity
    // over a second, while the ordinary ground disappears at once.
    for (int i = 0; i < 4; ++i) {
        engine::Sprite* bg = engine::Sprite::create("BG/bg_hidden_boss.png");
        bg->setAnchorPoint(engine::Vec2(0.5f, 0.f));
        bg->setPosition(Game::SCREEN_CENTER.x, static_cast<float>(i) * bg->getBoundingBox().size.height);
        bg->setOpacity(0);
        bgNode->addChild(bg, 1);
        bg->runAction(engine::FadeIn::create(1.0f));
    }
    for (engine::Sprite* s : groundLoops) s->setVisible(false);
    groundTop->setVisible(false);
}

void GameNode::consinoBtnCallback(engine::Node*) {
    Game* g = Game::getInstance();
    // Only raises a request flag, and a press during the touch lock is lost.
    if (!g->isTouchLocked) g->casinoToggleRequest = true;
}

bool GameNode::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    // The offset lets the receiver match a screen point with scrolled content. True is returned
    // whatever the manager did with the touch.
    layerManager->onTouchBegan(touch, event, GetOffsetY());
    return true;
}

void GameNode::onTouchMoved(engine::Touch* touch, engine::Event* event) {
    layerManager->onTouchMoved(touch, event, GetOffsetY());
}

void GameNode::onTouchEnded(engine::Touch* touch, engine::Event* event) {
    layerManager->onTouchEnded(touch, event, GetOffsetY());
}

void GameNode::onTouchCancelled(engine::Touch* touch, engine::Event* event) {
    layerManager->onTouchCancelled(touch, event, GetOffsetY());
}
