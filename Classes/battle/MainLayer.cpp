/*
 * Runs the player's footer base: taps charge a gauge, a full gauge starts a summon, and a side
 * panel slides in from the right to show the summon's level. init builds the nodes once, and the
 * other methods rely on them. A summon moves status through kSummoning, kAttacking and kEnding
 * back to kIdle, by timers run as actions on footerSprite, while cut-in pictures play under
 * cutInNode. Game::isTouchLocked and isPanelIdle keep taps and panel drags out meanwhile.
 * summonType, always clamped to 1 to 4 before it indexes a table, picks the power, pictures and
 * sounds.
 */
#include "battle/MainLayer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <vector>

#include "GameEngine/AudioManager.h"
#include "GameEngine/DataManager.h"
#include "GameEngine/ScrollMenu.h"
#include "core/AchManager.h"
#include "core/Game.h"
#include "core/StringFormat.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "engine/Touch.h"
#include "scene/TitleScene.h"

namespace {

void sfx(const char* path) { AudioManager::getInstance()->playSfx(path, false); }

// The timer lives on the node that runs it, so stopAllActions on that node also cancels the
// callback. The gauge decay depends on this: each tap stops the old timer and starts a new one.
engine::Sequence* after(float delay, std::function<void()> fn) {
    return engine::Sequence::create({engine::DelayTime::create(delay), engine::CallFunc::create(std::move(fn))});
}

// Both ends count: from 1 to 4 gives four pictures, formatted one by one into the pattern. With
// restore set, the sprite returns to the picture it had before the animation instead of staying on
// the last frame.
engine::Animation* frames(const char* pattern, int from, int to, float delay, bool restore) {
    std::vector<std::string> paths;
    for (int i = from; i <= to; ++i) paths.push_back(strFormat(pattern, i));
    engine::Animation* a = engine::Animation::create(paths, delay);
    a->setRestoreOriginalFrame(restore);
    return a;
}

engine::Size sizeOf(const engine::Node* n) { return n ? n->getContentSize() : engine::Size(); }

// Casting a float outside the int range, or a NaN, is undefined behaviour, so NaN becomes 0 and
// large values saturate. 2147483520 is the largest float below 2^31; anything from there up gives
// INT_MAX.
int truncInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.f) return INT_MAX;
    if (v <= -2147483648.f) return INT_MIN;
    return static_cast<int>(v);
}

// Clamped so that a bad stored floor count still gives a usable height for the cut-in.
int unlockedFloors() { return std::clamp(Game::getInstance()->enabledLayers, 1, 10); }

constexpr int kAchSummons20 = 6;
constexpr int kAchSummons200 = 7;
constexpr int kAchSummons2000 = 8;

}  // namespace

MainLayer::MainLayer() {
    for (auto& p : spawnPoints) p = engine::Vec2(0, 0);
    // 0 means no gesture is running, 1 a gesture that began on the open button, 2 one that began
    // on the panel itself.
    touchMode = 0;
    status = kIdle;
    touchStart = engine::Vec2(0, 0);
}

// --- pure rules --------------------------------------------------------------------------

int MainLayer::summonKind(int storedType, int casinoPending, bool specialSummon) {
    // Later tests override earlier ones, so a special summon beats a pending casino summon, which
    // beats the stored type. A stored 9 alone gives 4; with one casino summon pending it gives 5,
    // and with specialSummon set as well it gives 6.
    int kind = std::clamp(storedType, 1, 4);
    if (casinoPending > 0) kind = 5;
    if (specialSummon) kind = 6;
    return kind;
}

// Reads the saved type and the casino count afresh, so the result can be 5 or 6 while summonType
// stays within 1 to 4. Tables indexed by summonType must not be indexed by this value.
int MainLayer::currentSummonKind() {
    DataManager* store = DataManager::getInstance();
    return summonKind(store->loadData("DATA_SAVE_USER_CANNON_TYPE", 1, true),
                      store->loadData("CASINO_SPECIAL_SUMMON_COURT", 0, true), Game::getInstance()->isSpecialSummon);
}

float MainLayer::summonEndDelay(int enabledLayers, bool specialSummon) {
    if (specialSummon) return 6.5f;
    // Each floor above the first adds 0.05 s: one floor gives 3.0 s, ten floors 3.0 + 9 * 0.05 =
    // 3.45 s.
    return 3.0f + static_cast<float>(std::clamp(enabledLayers, 1, 10) - 1) * 0.05f;
}

// Returns the state the panel should end in, given how far the finger moved (dx, dy) and where the
// drag left the panel (panelX). hw and hh are the half sizes within which the movement still
// counts as a tap or a level swipe.
bool MainLayer::panelOpenAfter(int mode, float dx, float dy, int hw, int hh, float panelX, bool open) {
    const float fw = static_cast<float>(hw), fh = static_cast<float>(hh);
    if (-fh < dy && dy < fh) {
        if (mode == 1 && -fw < dx && dx < fw) return !open;  // a tap toggles
        // A gesture that began on the panel and did not move sideways also lands here; dx of 0
        // counts as open.
        return !(dx > 0);                                     // pushed right closes, else opens
    }
    // After a large vertical movement the sideways direction is ignored and the panel's position
    // decides. The panel rests at 0 when closed and at -kPanelSlide when open, so right of
    // kPanelSnapX means closed and left of it open. Exactly on the limit the old state stays.
    if ((panelX > kPanelSnapX && open) || (panelX < kPanelSnapX && !open)) return !open;
    return open;
}

// Centre and half sizes are cut to whole numbers first, and the edges themselves are outside. With
// a centre of 100.7 and a half width of 20.9, x must lie strictly between 80 and 120.
bool MainLayer::hitBox(const engine::Vec2& p, float cx, float cy, float hw, float hh) {
    const int x = truncInt(cx), y = truncInt(cy), w = truncInt(hw), h = truncInt(hh);
    return p.x > static_cast<float>(x - w) && p.x < static_cast<float>(x + w) && p.y > static_cast<float>(y - h) &&
           p.y < static_cast<float>(y + h);
}

std::string MainLayer::GetStringByScore(int64_t value) { return Game::GetStringByComment(value); }

// --- construction ------------------------------------------------------------------------

void MainLayer::init(engine::Node* node, int) {
    const float cx = Game::SCREEN_CENTER.x;
    parentNode = node;

    gaugeNode = engine::Node::create();
    cutInNode = engine::Node::create();
    baseNode = engine::Node::create();
    summonPower = 0;

    baseMenu = ScrollMenu::createWithArray({});
    baseMenu->setPosition(0, 0);

    detectItem = engine::MenuItemImage::create("BG/mother_base_detect.png", "BG/mother_base_detect.png",
                                               [this](engine::Node* s) { CannonbtnCallback(s); });
    detectItem->setPosition(cx, sizeOf(detectItem).height / 2 + 120);

    crystalButton = engine::Button::create("UI/Crystal/crystal_01.png", "UI/Crystal/crystal_01.png", "");
    crystalButton->setCallback([this](engine::Node* s) { btnCrystalCallBack(s); });
    crystalButton->setAnchorPoint(engine::Vec2(0.5f, 0.f));
    crystalButton->setPosition(165, 20);
    baseNode->addChild(crystalButton, 100);
    // The button itself is made transparent and only takes the tap; the picture is crystalSprite
    // on top of it, which update can animate without touching the button.
    crystalButton->setOpacity(0);
    crystalSprite = engine::Sprite::create("UI/Crystal/crystal_01.png");
    crystalSprite->setAnchorPoint(engine::Vec2(0, 0));
    crystalSprite->setPosition(0, 0);
    crystalButton->addChild(crystalSprite);

    baseMenu->addChild(detectItem, 1);
    baseNode->addChild(baseMenu, 510);

    footerSprite = engine::Sprite::create("BG/bg_footer.png");
    const float H = sizeOf(footerSprite).height;
    footerSprite->setPosition(cx + 20, H / 2);
    baseNode->addChild(footerSprite, 1);

    summonCircle = engine::Sprite::create("effects/summon_base.png");
    summonLight = engine::Sprite::create("effects/summon_light.png");
    for (engine::Sprite* s : {summonCircle, summonLight}) {
        s->setPosition(cx - 3, H - 93);
        s->setVisible(false);
        baseNode->addChild(s, 10);
    }

    priestSprite = engine::Sprite::create("UI/footer_priest_01.png");
    priestSprite->setPosition(cx, H - sizeOf(priestSprite).height + 20);
    baseNode->addChild(priestSprite, 2);

    const engine::Vec2 decorations[9] = {{cx - 140, H / 2 + 70}, {cx + 240, H / 2},      {cx - 200, H / 2 + 30},
                                         {cx - 237, H / 2 - 10}, {cx + 150, H / 2 + 80}, {cx - 226, H / 2 - 70},
                                         {cx + 178, H / 2 - 70}, {cx + 200, H / 2 + 40}, {cx, H / 2 - 100}};
    // Entry j stands for layer j + 1. All nine start hidden, and update shows each one once its
    // layer has a level above 0.
    for (int j = 0; j < 9; ++j) {
        jobBaseSprites[j] = engine::Sprite::create(strFormat("jobBase/job_base_0%d.png", j + 1));
        jobBaseSprites[j]->setPosition(decorations[j]);
        jobBaseSprites[j]->setVisible(false);
        baseNode->addChild(jobBaseSprites[j], 2);
    }
    engine::Sprite* aura = engine::Sprite::create("Char/9_ef1.png");
    const engine::Size d9 = sizeOf(jobBaseSprites[8]);
    aura->setPosition(d9.width / 2, d9.height / 2);
    // The negative z order draws the aura behind its own base picture, and as a child it is hidden
    // and shown together with it.
    jobBaseSprites[8]->addChild(aura, -1);
    aura->runAction(engine::RepeatForever::create(engine::Animate::create(frames("Char/9_ef%d.png", 1, 4, 0.2f, false))));

    gaugeFrame = engine::Sprite::create("UI/summon_power_frame.png");
    gaugeNode->addChild(gaugeFrame, 0);
    gaugeFullBar = engine::Sprite::create("UI/summon_power_bar_full.png");
    gaugeFullBar->setVisible(false);
    gaugeNode->addChild(gaugeFullBar, 1);
    engine::Sprite* barPicture = engine::Sprite::create("UI/summon_power_bar.png");
    gaugeBar = engine::ProgressBar::create(barPicture);
    // Together with the change rate below, this makes the bar grow along x only, starting from its
    // left edge.
    gaugeBar->setMidpoint(engine::Vec2(0, 0));
    gaugeBar->setBarChangeRate(engine::Vec2(1, 0));
    gaugeBar->setContentSize(sizeOf(barPicture));
    gaugeBar->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    gaugeBar->setPercentage(0);
    gaugeNode->addChild(gaugeBar, 2);
    placeGauge();
    gaugeNode->setVisible(false);

    if (parentNode) {
        // The gauge goes 10 above the base so that the footer does not cover it. Both stay below
        // the panel at 5155, the open button at 5200 and the cut-in at 100001, provided the footer
        // picture is no more than about 2400 high.
        const int z = truncInt(3940.f + H / 2);
        parentNode->addChild(baseNode, z);
        parentNode->addChild(gaugeNode, truncInt(static_cast<float>(z) + 10.f));
    }

    summonType = std::clamp(DataManager::getInstance()->loadData("DATA_SAVE_USER_CANNON_TYPE", 1, true), 1, 4);

    SetAIPos();
    Upgrade();
    isPanelOpen = false;

    // Entry i belongs to summon type i + 1, so every reader subtracts 1: type 2 has a hit power of
    // 5000 and 500 per second.
    const int64_t hit[4] = {50, 5000, 500000, 50000000};
    const int64_t perSecond[4] = {1, 500, 33333, 2500000};
    for (int i = 0; i < 4; ++i) {
        summonHitPower[i] = hit[i];
        summonAttackPerSecond[i] = perSecond[i];
    }
    powerLabel->setString(GetStringByScore(summonHitPower[summonType - 1]));

    if (parentNode) parentNode->addChild(cutInNode, 100001);
    // Last, because it writes to nearly everything built above. It also saves the clamped type,
    // which replaces a damaged stored value.
    ChangeCannon(summonType);
}

void MainLayer::placeGauge() {
    const float cx = Game::SCREEN_CENTER.x;
    gaugeFrame->setPosition(cx, sizeOf(gaugeFrame).height / 2 + 120);
    gaugeFullBar->setPosition(cx, gaugeFrame->getPositionY());
    gaugeBar->setPosition(gaugeFrame->getPositionX() + 20, gaugeFrame->getPositionY());
}

// Six points in a shallow arc, mirrored about the screen centre except for the inner pair at -55
// and +45. The four cannon heights are all 10, so GetCannonSizeH currently gives the same result
// for each cannon level.
void MainLayer::SetAIPos() {
    const float cx = Game::SCREEN_CENTER.x;
    const engine::Vec2 points[6] = {{cx - 225, 400}, {cx - 135, 350}, {cx - 55, 300},
                                    {cx + 45, 300},  {cx + 135, 350}, {cx + 225, 400}};
    for (int i = 0; i < 6; ++i) spawnPoints[i] = points[i];
    for (float& h : cannonHeights) h = 10.f;
}

// Any index is accepted, negative ones too: the second % turns the negative remainder of C++ into
// a valid one. 7 gives 1, and -1 gives (-1 + 6) % 6 = 5.
engine::Vec2 MainLayer::GetAIVec2(int i) { return spawnPoints[((i % 6) + 6) % 6]; }

float MainLayer::GetCannonSizeW() { return footerSprite ? footerSprite->getContentSize().width : 0.f; }

// Height of the footer less the margin of the current cannon level. Returns 0 before init has
// created the footer, as GetCannonSizeW does.
float MainLayer::GetCannonSizeH() {
    if (!footerSprite) return 0.f;
    const int level = std::clamp(Game::getInstance()->cannonLevel, 1, 4);
    return footerSprite->getContentSize().height - cannonHeights[level - 1];
}

int64_t MainLayer::getAttackBySecond() { return summonAttackPerSecond[std::clamp(summonType, 1, 4) - 1]; }

void MainLayer::ChangeCannon(int type) {
    // A damaged stored type must not index past the tables.
    type = std::clamp(type, 1, 4);
    DataManager::getInstance()->saveData("DATA_SAVE_USER_CANNON_TYPE", type, true);
    summonType = type;
    if (gaugeFrame) placeGauge();
    if (spiritTitleSprite) spiritTitleSprite->setTexture(strFormat("menu_summon/ttl_summon_0%d.png", type));
    // Runs after summonType is set, since the power text it writes is looked up by summonType and
    // not by its argument.
    ChangeCannonSp(type);
    // A new type starts with no charge. The gauge's actions are stopped as well, or a decay timer
    // from an earlier tap would still run on the hidden gauge.
    summonPower = 0;
    if (gaugeBar) gaugeBar->setPercentage(0);
    if (gaugeNode) {
        gaugeNode->stopAllActions();
        gaugeNode->setVisible(false);
    }
}

// --- the per-frame step and touch state ------------------------------------------------------

void MainLayer::update(float) {
    Game* g = Game::getInstance();
    if (knightCountLabel) knightCountLabel->setString(strFormat("%d", g->standbyKnights));
    // Only the hidden to visible change is made here, so a base that has appeared stays.
    // layerLevel is read from 1 to 9, while the sprites are stored from 0 to 8.
    for (int j = 1; j <= 9; ++j)
        if (g->layerLevel[j] > 0 && jobBaseSprites[j - 1] && !jobBaseSprites[j - 1]->isVisible())
            jobBaseSprites[j - 1]->setVisible(true);
    if (!crystalSprite) return;
    if (g->stone > 30) {
        PlayCrystalAnimation();
    } else if (crystalSprite->getNumberOfRunningActions() > 0) {
        // Stopping the animation leaves whichever frame was showing, so the first picture is put
        // back by hand.
        crystalSprite->stopAllActions();
        crystalSprite->setTexture("UI/Crystal/crystal_01.png");
    }
}

void MainLayer::PlayCrystalAnimation() {
    // update calls this in every frame while stone is above 30; without the check for a running
    // action each frame would add another endless animation.
    if (!crystalSprite || crystalSprite->getNumberOfRunningActions() > 0) return;
    crystalSprite->runAction(
        engine::RepeatForever::create(engine::Animate::create(frames("UI/Crystal/crystal_%02d.png", 1, 4, 0.1f, false))));
}

// Whether the panel may take touches, judged by the field lock and the tutorial alone. Callers add
// the check that no summon is running.
bool MainLayer::panelIdleFor(bool on) const {
    const int step = Game::getInstance()->tutorialStatus;
    return on && step != 7 && step != 9 && step != 14;
}

void MainLayer::setTouchEnable(bool enable) {
    // Remembered because a panel slide may be under way: EnableMenuFinishCallback reads it when
    // the slide ends, half a second later.
    fieldTouchOn_ = enable;
    const int step = Game::getInstance()->tutorialStatus;
    // These steps override the argument for the base menu: at step 7 it stays on even when touch
    // is switched off, at 9 and 14 it stays off even when touch is switched on.
    if (step == 7) {
        if (baseMenu) baseMenu->setEnabled(true);
    } else if (step == 9 || step == 14) {
        if (baseMenu) baseMenu->setEnabled(false);
    } else {
        if (baseMenu) baseMenu->setEnabled(enable);
    }
    // Under the lock, or at the lessons that hold the view still, the panel takes no drag;
    // with touch back it is free again once no summon runs.
    const bool idle = panelIdleFor(enable);
    // Blocking takes effect at once, but freeing waits for kIdle. Otherwise touch coming back
    // during a summon would let the panel be dragged; IdleCannonCallback frees it when the summon
    // ends.
    if (!idle || status == kIdle) isPanelIdle = idle;
}

// --- the gauge and the summon ------------------------------------------------------------------

void MainLayer::CannonbtnCallback(engine::Node*) {
    Game* g = Game::getInstance();
    if (g->isTouchLocked || !detectItem || !detectItem->isEnabled() || status != kIdle) return;
    sfx("sounds/SFX/pyoro37_a.wav");
    if (!gaugeNode->isVisible()) gaugeNode->setVisible(true);

    // A tap in the middle of the last shake starts again from the origin, and both moves go to
    // absolute points, so quick tapping cannot make the base drift.
    baseNode->setPosition(0, 0);
    baseNode->stopAllActions();
    const float dx = static_cast<float>(engine::rand() % 10 - 4);
    const float dy = static_cast<float>(engine::rand() % 10 - 4);
    baseNode->runAction(engine::Sequence::create(
        {engine::MoveTo::create(0.05f, engine::Vec2(dx, dy)), engine::MoveTo::create(0.05f, engine::Vec2(0, 0))}));

    // Each tap cancels the pending decay and waits a full 3 s again, so the charge only falls
    // after a pause.
    gaugeNode->stopAllActions();
    gaugeNode->runAction(after(3.0f, [this]() { setLoopCannonCourtCallback(); }));

    priestSprite->stopAllActions();
    priestSprite->runAction(engine::Animate::create(frames("UI/footer_priest_0%d.png", 1, 2, 0.05f, true)));

    // From an empty gauge it takes 20 taps: the 19th leaves 95 and returns below, the 20th reaches
    // 100 and goes on to the summon.
    summonPower += 5;
    if (summonPower <= 99) gaugeBar->setPercentage(static_cast<float>(summonPower));
    if (summonPower < 100) return;

    sfx("sounds/SFX/power37.wav");
    // Off until AddCannonFire turns it on again half a second later; status and the touch lock
    // refuse taps for the rest of the summon.
    detectItem->setEnabled(false);
    gaugeBar->setPercentage(100);
    gaugeBar->setVisible(false);
    gaugeBar->setPercentage(0);
    gaugeFullBar->setVisible(true);
    // The decay timer of this last tap keeps running. SummonMonster sets summonPower to 0, so when
    // the timer fires after 3 s it finds no charge and just hides the gauge.
    SummonMonster(0);
}

// Takes off one point and arms itself again every 0.5 s. After a single tap, charge 5 drops to 4
// at 3 s, reaches 0 at 5 s, and the next call at 5.5 s hides the gauge.
void MainLayer::setLoopCannonCourtCallback() {
    if (summonPower > 0) {
        --summonPower;
        gaugeBar->setPercentage(static_cast<float>(summonPower));
        gaugeNode->runAction(after(0.5f, [this]() { setLoopCannonCourtCallback(); }));
    } else {
        gaugeNode->stopAllActions();
        gaugeNode->setVisible(false);
    }
}

// Mode 1 hands over to TitleScene's SummonDragon and ends straight after it; any other mode plays
// the cut-in and ends after summonEndDelay. Both wait 0.5 s first, while the circle and then the
// light fade in.
void MainLayer::SummonMonster(int mode) {
    Game* g = Game::getInstance();
    summonCircle->setOpacity(0);
    summonCircle->setVisible(true);
    summonCircle->runAction(engine::Sequence::create({engine::DelayTime::create(0.f), engine::FadeIn::create(0.3f)}));
    summonLight->setOpacity(0);
    summonLight->setVisible(true);
    summonLight->runAction(engine::Sequence::create({engine::DelayTime::create(0.3f), engine::FadeIn::create(0.3f)}));

    // Both locks are needed: isTouchLocked stops the buttons, while the panel's touch handlers
    // look at isPanelIdle. IdleCannonCallback releases the two together.
    isPanelIdle = false;
    g->isTouchLocked = true;
    gaugeBar->setVisible(true);
    summonPower = 0;
    status = kSummoning;

    // A negative count restarts from 0, and at INT64_MAX the count stays put, as adding one more
    // would overflow.
    if (g->cannonAttacksInBattle < 0) g->cannonAttacksInBattle = 0;
    if (g->cannonAttacksInBattle < INT64_MAX) g->cannonAttacksInBattle += 1;
    char text[32];
    // Saved as text, which holds the full 64-bit count.
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(g->cannonAttacksInBattle));
    DataManager::getInstance()->saveData("TOTAL_CANNON_ATTACK_IN_THIS_BATTLE", std::string(text), true);
    engine::log("cannon attacks in battle: %lli", static_cast<long long>(g->cannonAttacksInBattle));

    AchManager* ach = AchManager::getInstance();
    const int64_t n = g->cannonAttacksInBattle;
    // Tested with >= and not ==, so an achievement whose exact count was passed while it was still
    // locked is unlocked by the next summon.
    if (n >= 20 && !ach->isAchUnlock(kAchSummons20)) ach->UnlockAch(kAchSummons20);
    if (n >= 200 && !ach->isAchUnlock(kAchSummons200)) ach->UnlockAch(kAchSummons200);
    if (n >= 2000 && !ach->isAchUnlock(kAchSummons2000)) ach->UnlockAch(kAchSummons2000);
    ach->saveData();

    if (g->tutorialSubStep == 1) {
        g->tutorialSubStep = 7;
        g->tutorialFingerShown = false;
    }

    if (mode == 1) {
        footerSprite->runAction(after(0.5f, [this]() {
            if (TitleScene* screen = TitleScene::getInstance()) screen->SummonDragon();
            DisableCannonCallback();
        }));
    } else {
        g->scrollResetRequest = true;
        footerSprite->runAction(after(0.5f, [this]() { setFireCallback(false); }));
    }
}

// The cut-in starts at once and a timer ends the attack. Counted from the full gauge, a normal
// summon with ten floors ends after 0.5 + 3.45 = 3.95 s.
void MainLayer::setFireCallback(bool) {
    status = kAttacking;
    AddCannonFire();
    Game* g = Game::getInstance();
    footerSprite->runAction(
        after(summonEndDelay(g->enabledLayers, g->isSpecialSummon), [this]() { DisableCannonCallback(); }));
}

void MainLayer::DisableCannonCallback() {
    // SummonMonster cleared the charge and taps are refused outside kIdle, so a normal summon
    // arrives here with 0 and goes on to kEnding.
    if (summonPower > 0) {
        status = kEndedWithCharge;
        return;
    }
    status = kEnding;
    footerSprite->runAction(engine::CallFunc::create([this]() { IdleCannonCallback(); }));
    cutInNode->removeAllChildrenWithCleanup(false);
    baseMenu->setEnabled(true);
}

// The only place that sets status back to kIdle after a summon, and with it hides the effects and
// opens both locks. Until it has run, CannonbtnCallback refuses every tap.
void MainLayer::IdleCannonCallback() {
    status = kIdle;
    summonCircle->setVisible(false);
    summonLight->setVisible(false);
    gaugeFullBar->setVisible(false);
    gaugeNode->setVisible(false);
    isPanelIdle = true;
    Game::getInstance()->isTouchLocked = false;
}

void MainLayer::btnCrystalCallBack(engine::Node*) {
    Game* g = Game::getInstance();
    if (g->isTouchLocked || g->isSpecialSummon) return;
    sfx("sounds/mp3/aura1.mp3");
    if (TitleScene* screen = TitleScene::getInstance()) screen->ShowCrystalDialog();
}

void MainLayer::RemoveSpriteCallback(engine::Node*, engine::Node* sprite) {
    // The parent check skips a sprite that has already left cutInNode, for instance when
    // DisableCannonCallback emptied it. The sprite object must still exist, as its parent is read.
    if (sprite && cutInNode && sprite->getParent() == cutInNode) cutInNode->removeChild(sprite, true);
}

// --- the summon menu panel -----------------------------------------------------------------------

float MainLayer::openButtonClosedX() const {
    return Game::SCREEN_SIZE.x - sizeOf(openButton).width / 2;
}

// Builds the side panel; it upgrades nothing. Everything except the open button hangs under
// panelNode, so moving that one node slides the whole panel. The open button is a child of
// parentNode and has to be moved separately by the same distance.
void MainLayer::Upgrade() {
    Game* g = Game::getInstance();
    const float SW = Game::SCREEN_SIZE.x;

    panelNode = engine::Node::create();

    panelBackground = engine::Sprite::create("UI/menu_summon.png");
    const engine::Size P = sizeOf(panelBackground);
    // The left edge lies exactly on the right screen edge, so the panel is out of sight while
    // panelNode is at x 0.
    panelBackground->setPosition(SW + P.width / 2, 350);
    panelNode->addChild(panelBackground, 0);
    const float px = panelBackground->getPositionX(), py = panelBackground->getPositionY();

    spiritSprite = engine::Sprite::create("menu_summon/menu_summon_01.png");
    const engine::Size S = sizeOf(spiritSprite);
    spiritSprite->setPosition(px - P.width / 2 + 130, 370);
    panelNode->addChild(spiritSprite, 0);
    const float sx = spiritSprite->getPositionX(), sy = spiritSprite->getPositionY();

    rockSprite = engine::Sprite::create("menu_summon/menu_summon_rock_02.png");
    rockSprite->setPosition(sx + P.width / 2 + sizeOf(rockSprite).width / 2 - 40, 370);
    panelNode->addChild(rockSprite, 0);
    // Kept so that ChangeCannonSp can measure its shift from fixed places.
    spiritBaseX = sx;
    rockBaseX = rockSprite->getPositionX();

    levelUpSign = engine::Sprite::create("UI/summon_levelup.png");
    levelUpSign->setPosition(sx + S.width / 2 + 66 + sizeOf(levelUpSign).width / 2, 384);
    panelNode->addChild(levelUpSign, 0);

    spiritTitleSprite = engine::Sprite::create("menu_summon/ttl_summon_01.png");
    spiritTitleSprite->setAnchorPoint(engine::Vec2(0, 0.5f));
    spiritTitleSprite->setPosition(sx - S.width / 2 - 10, py + 140);
    panelNode->addChild(spiritTitleSprite, 1);
    const float tx = spiritTitleSprite->getPositionX();

    powerSign = engine::Sprite::create("UI/numbers/num_text_power.png");
    powerSign->setAnchorPoint(engine::Vec2(1, 0.5f));
    powerSign->setPosition(px + 270 - 18, py + P.height / 2 - 26);
    panelNode->addChild(powerSign, 1);

    powerLabel = engine::Label::createWithCharMap("0", "UI/numbers/num_text_white.png", 18, 22, ',');
    powerLabel->setAnchorPoint(engine::Vec2(1, 0.5f));
    powerLabel->setPosition(px + 270, powerSign->getPositionY());
    panelNode->addChild(powerLabel, 1);

    addButton = engine::MenuItemImage::create("UI/btn_add.png", "UI/btn_add_press.png",
                                              [this](engine::Node* s) { AutoDefenseBtnCallback(s); });
    const engine::Size A = sizeOf(addButton);
    addButton->setPosition(px + P.width / 2 - A.width + 10, sy - 182);
    const float ax = addButton->getPositionX(), ay = addButton->getPositionY();

    const engine::Color4B white(255, 255, 255, 255);
    engine::Label* ofTen = engine::Label::createWithTTF("/10", g->fontNameBold, 26);
    ofTen->setAnchorPoint(engine::Vec2(1, 0.5f));
    ofTen->setTextColor(white);
    ofTen->setPosition(ax - A.width / 2 - 16, ay - 8);
    panelNode->addChild(ofTen, 1);

    engine::Label* title = engine::Label::createWithTTF("竜騎士を待機", g->fontNameBold, 20);
    title->setAnchorPoint(engine::Vec2(1, 0.5f));
    title->setTextColor(white);
    title->setPosition(tx + 60 + sizeOf(title).width, ay + 28);
    panelNode->addChild(title, 1);

    engine::Label* line1 = engine::Label::createWithTTF("モンスターからの攻撃を察知し、", g->fontName, 18);
    line1->setAnchorPoint(engine::Vec2(0, 0.5f));
    line1->setTextColor(white);
    line1->setPosition(tx + 60, title->getPositionY() - 20);
    panelNode->addChild(line1, 1);
    engine::Label* line2 = engine::Label::createWithTTF("各基地への破壊を防ぎます。", g->fontName, 18);
    line2->setAnchorPoint(engine::Vec2(0, 0.5f));
    line2->setTextColor(white);
    line2->setPosition(line1->getPositionX(), line1->getPositionY() - 24);
    panelNode->addChild(line2, 1);

    knightCountLabel = engine::Label::createWithTTF("0", g->fontNameBold, 40);
    knightCountLabel->setAnchorPoint(engine::Vec2(1, 0.5f));
    knightCountLabel->setTextColor(white);
    knightCountLabel->setPosition(ofTen->getPositionX() - 52, ay);
    panelNode->addChild(knightCountLabel, 1);

    const std::string lvUp = Game::changeImageByLanguage("UI/btn_base_lv_up");
    levelUpButton = engine::MenuItemImage::create(lvUp, lvUp, [this](engine::Node* s) { UpgradeBtnCallback(s); });
    levelUpButton->setPosition(px - sizeOf(levelUpButton).width + 160, sy - 30);

    engine::Menu* menu = engine::Menu::create({addButton, levelUpButton});
    menu->setPosition(0, 0);
    panelNode->addChild(menu, 0);

    if (parentNode) parentNode->addChild(panelNode, 5155);

    openButton = engine::Sprite::create("UI/btn_open.png");
    openButton->setPosition(SW - sizeOf(openButton).width / 2, 350);
    // The panel ignores touches until setTouchEnable or the end of a summon frees it.
    isPanelIdle = false;
    if (parentNode) parentNode->addChild(openButton, 5200);
}

void MainLayer::ChangeCannonSp(int type) {
    if (!spiritSprite || !rockSprite) return;
    type = std::clamp(type, 1, 4);
    // The shift at the last spirit is from the places the panel was built with, so a
    // repeated change cannot walk the pictures off the panel.
    const float spiritX = spiritBaseX, rockX = rockBaseX;
    spiritSprite->setTexture(strFormat("menu_summon/menu_summon_0%d.png", type));
    // Type 4 is the last, so the level-up button and sign go away and the rock picture becomes the
    // max title. The two pictures move 50 towards each other.
    if (type == 4) {
        levelUpButton->setVisible(false);
        levelUpSign->setVisible(false);
        rockSprite->setTexture("UI/ttl_summon_max.png");
        rockSprite->setPositionX(rockX - 50);
        spiritSprite->setPositionX(spiritX + 50);
    } else {
        // Shows the rock of the next type, so type 1 shows picture 02 and type 3 picture 04.
        rockSprite->setTexture(strFormat("menu_summon/menu_summon_rock_0%d.png", type + 1));
    }
    const std::string text = GetStringByScore(summonHitPower[std::clamp(summonType, 1, 4) - 1]);
    powerLabel->setString(text);
    // The number is anchored at its right end and each character is 18 wide, so the sign has to
    // move left as the text grows: two characters put it 36 left of the label's right end.
    powerSign->setPositionX(powerLabel->getPositionX() - 18.f * static_cast<float>(text.size()));
}

// enable refers to the base menu, not the panel: true closes the panel and gives the base its taps
// back, false opens the panel and turns the base menu off.
void MainLayer::setEnableMenu(bool enable) {
    isPanelIdle = false;
    const float y = openButton->getPositionY();
    // Stopping the old slide also drops its finish callback, which would otherwise free the panel
    // in the middle of the new slide.
    panelNode->stopAllActions();
    openButton->stopAllActions();
    const float x = enable ? 0.f : -kPanelSlide;
    // A sound is played only if the state really changes; sliding back to the present state is
    // silent, which onTouchCancelled uses.
    if (enable ? isPanelOpen : !isPanelOpen) sfx(enable ? "sounds/SFX/cursor20.wav" : "sounds/SFX/cursor18.wav");
    panelNode->runAction(engine::Sequence::create(
        {engine::EaseInOut(engine::MoveTo::create(0.5f, engine::Vec2(x, 0)), 3.f),
         engine::CallFunc::create([this]() { EnableMenuFinishCallback(); })}));
    baseMenu->setEnabled(enable);
    isPanelOpen = !enable;
    openButton->runAction(engine::EaseInOut(engine::MoveTo::create(0.5f, engine::Vec2(openButtonClosedX() + x, y)), 3.f));
    openButton->setTexture(enable ? "UI/btn_open.png" : "UI/btn_return.png");
}

// A lock taken during the slide (a summon, the casino) still holds when it ends.
void MainLayer::EnableMenuFinishCallback() { isPanelIdle = status == kIdle && panelIdleFor(fieldTouchOn_); }

void MainLayer::EnableMenubtnCallback(engine::Node*) {
    if (Game::getInstance()->isTouchLocked) return;
    // Passing the present state toggles it: an open panel passes true, which closes it.
    setEnableMenu(isPanelOpen);
}

void MainLayer::AutoDefenseBtnCallback(engine::Node*) {
    Game* g = Game::getInstance();
    if (g->isTouchLocked) return;
    // Only leaves a request on Game; nothing is opened from here.
    g->knightPageRequest = true;
    g->popupRequest = 0;
}

void MainLayer::UpgradeBtnCallback(engine::Node*) {
    Game* g = Game::getInstance();
    if (g->isTouchLocked) return;
    g->popupRequest = 0;
}

bool MainLayer::onTouchBegan(engine::Touch* touch, engine::Event*, float offsetY) {
    if (!touch || !openButton) return false;
    // isPanelIdle also covers the summon and the touch lock at the lessons, and the check for
    // running actions keeps a finger off the button during its slide.
    if (!openButton->isVisible() || !isPanelIdle || openButton->getNumberOfRunningActions() > 0) return false;
    const engine::Vec2 p = touch->getLocation();
    const engine::Size ob = sizeOf(openButton);
    if (hitBox(p, openButton->getPositionX(), openButton->getPositionY() + offsetY + 100, ob.width / 2 + 10,
               ob.height / 2 + 10)) {
        touchMode = 1;
        touchStart = p;
    }
    const engine::Size P = sizeOf(panelBackground);
    // The button is tested first and wins where the two areas overlap. The panel's area adds
    // panelNode's position because the background's own x stays fixed while its parent slides; the
    // button moves itself and needs no such term.
    if (touchMode == 0 &&
        hitBox(p, panelBackground->getPositionX() + panelNode->getPositionX(),
               panelBackground->getPositionY() + offsetY + 100, P.width / 2 + 10, P.height / 2 + 10)) {
        touchMode = 2;
        touchStart = p;
    }
    return touchMode != 0;
}

void MainLayer::onTouchMoved(engine::Touch* touch, engine::Event*, float) {
    if (!touch || touchMode == 0) return;
    const float d = touch->getLocation().x - touchStart.x;
    // A pull to the right by more than the full slide is ignored, and the panel stays where the
    // last accepted move put it.
    if (d > kPanelSlide) return;
    // The drag counts from the rest position of the present state. Moving 60 to the left puts a
    // closed panel at -60; moving 60 to the right puts an open one at 60 - kPanelSlide.
    const float x = isPanelOpen ? d - kPanelSlide : d;
    panelNode->setPositionX(x);
    openButton->setPositionX(openButtonClosedX() + x);
}

void MainLayer::onTouchEnded(engine::Touch* touch, engine::Event*, float) {
    if (!touch || touchMode == 0) return;
    const engine::Vec2 p = touch->getLocation();
    const engine::Size ob = sizeOf(openButton);
    // The same 10 margin as in onTouchBegan, so a finger that stays within the button's size
    // counts as a tap.
    const int hh = truncInt(ob.height / 2 + 10), hw = truncInt(ob.width / 2 + 10);
    const bool open = panelOpenAfter(touchMode, p.x - touchStart.x, p.y - touchStart.y, hw, hh,
                                     panelNode->getPositionX(), isPanelOpen);
    // Inverted because setEnableMenu takes the state of the base menu, which is on when the panel
    // is closed.
    setEnableMenu(!open);
    touchMode = 0;
}

void MainLayer::onTouchCancelled(engine::Touch*, engine::Event*, float) {
    // A cancelled gesture ends like a released one that went nowhere: the drag state is
    // cleared and a half-dragged panel goes back to the state it was in.
    if (touchMode == 0) return;
    touchMode = 0;
    const float rest = isPanelOpen ? -kPanelSlide : 0.f;
    // A panel that did not move is left alone, as a slide would block it for half a second for
    // nothing. The argument repeats the present state, so the panel only slides home.
    if (panelNode->getPositionX() != rest || openButton->getPositionX() != openButtonClosedX() + rest)
        setEnableMenu(!isPanelOpen);
}

// --- the cut-in ----------------------------------------------------------------------------------

void MainLayer::AddCannonFire() {
    Game* g = Game::getInstance();
    const float cx = Game::SCREEN_CENTER.x, cy = Game::SCREEN_CENTER.y;
    const float H = sizeOf(footerSprite).height;
    // Upper edge of the effect, 250 higher for each unlocked floor: 1405 with one floor, 3655 with
    // ten.
    const float Y0 = static_cast<float>(unlockedFloors()) * 250.f + 1155.f;

    detectItem->setEnabled(true);
    // Fixed once for all the pictures, so they match even if the stored values change during the
    // cut-in.
    const int kind = currentSummonKind();

    engine::Sprite* blackout = engine::Sprite::create("UI/bg_blackout.png");
    blackout->setPosition(cx, cy);
    blackout->setOpacity(0);
    cutInNode->addChild(blackout, -1);
    blackout->runAction(engine::Sequence::create(
        {engine::FadeIn::create(0.2f), engine::DelayTime::create(0.5f), engine::FadeOut::create(0.2f)}));

    priestSprite->stopAllActions();
    priestSprite->setTexture("UI/footer_priest_01.png");

    engine::Sprite* ready = engine::Sprite::create("effects/ready_summom_main.png");
    ready->setPosition(cx, footerSprite->getPositionY() + H - sizeOf(ready).height + 20);
    cutInNode->addChild(ready, 0);
    ready->runAction(engine::Sequence::create({engine::DelayTime::create(0.3f), engine::FadeOut::create(0.1f)}));

    engine::Sprite* readyKind = engine::Sprite::create(strFormat("effects/ready_summon_0%d.png", kind));
    readyKind->setPosition(ready->getPosition());
    readyKind->setOpacity(0);
    cutInNode->addChild(readyKind, 0);
    readyKind->runAction(engine::Sequence::create({engine::DelayTime::create(0.5f), engine::FadeIn::create(0.1f)}));

    // Same as kind being 6. It replaces the numbered background with a picture of its own, which
    // also appears later, after 3.0 s instead of 1.8 s.
    const bool special = g->isSpecialSummon;
    engine::Sprite* magic = engine::Sprite::create(special ? std::string("effects/summoneffects/summon_06_magic_05.png")
                                                           : strFormat("effects/summoneffects/summon_0%d_magic_bg.png", kind));
    const float gh = sizeOf(magic).height;
    magic->setPosition(cx, Y0 - gh / 2);
    magic->setOpacity(0);
    cutInNode->addChild(magic, 1);
    magic->runAction(engine::Sequence::create(
        {engine::DelayTime::create(special ? 3.0f : 1.8f), engine::FadeTo::create(special ? 0.4f : 0.2f, 100)}));

    if (kind >= 5) {
        engine::Sprite* bomb = engine::Sprite::create("effects/summoneffects/summon_05_magic_bomb.png");
        sfx("sounds/SFX/Summon/highspeed-movement1.mp3");
        const engine::Size K = sizeOf(bomb);
        // Anchored at its top right corner, the picture grows from there down and to the left. The
        // position is offset by half its size, so at full scale it is centred on cx.
        bomb->setAnchorPoint(engine::Vec2(1, 1));
        bomb->setPosition(cx + K.width / 2, Y0 - gh / 2 + K.height / 2 + 50);
        bomb->setScale(0);
        cutInNode->addChild(bomb, 500);
        bomb->runAction(engine::Sequence::create(
            {engine::DelayTime::create(1.5f), engine::EaseInOut(engine::ScaleTo::create(0.5f, 1.f), 1.5f),
             engine::CallFunc::create([]() { sfx("sounds/SFX/Summon/sword-gesture1.mp3"); }),
             engine::FadeOut::create(0.5f)}));

        engine::Sprite* blood = engine::Sprite::create("effects/summoneffects/summon_05_blood01.png");
        blood->setPosition(cx, bomb->getPositionY() - 50);
        blood->setOpacity(0);
        cutInNode->addChild(blood, 501);
        // Timed to follow the bomb, which waits 1.5 s, grows for 0.5 s and fades for 0.5 s: at 2.5
        // s the blood turns visible in one step and plays its six frames.
        blood->runAction(engine::Sequence::create(
            {engine::DelayTime::create(2.5f), engine::CallFunc::create([]() { sfx("sounds/SFX/Summon/iainuki1.mp3"); }),
             engine::FadeTo::create(0.f, 255),
             engine::Animate::create(frames("effects/summoneffects/summon_05_blood0%d.png", 1, 6, 0.1f, false)),
             engine::CallFunc::create([]() { sfx("sounds/SFX/Summon/sword-slash1.mp3"); })}));
        // Kinds 5 and 6 have only this single strike; the ten bursts below are for kinds 1 to 4.
        return;
    }

    for (int i = 0; i < 10; ++i) {
        std::string picture;
        switch (kind) {
            case 1: picture = strFormat("effects/summoneffects/summon_01_magic_bomb_0%d.png", engine::rand() % 2 + 1); break;
            case 2: picture = "effects/summoneffects/summon_02_magic_bomb.png"; break;
            case 3: picture = "effects/summoneffects/summon_03_magic_bomb.png"; break;
            default: picture = strFormat("effects/summoneffects/summon_04_magic_bomb_0%d.png", engine::rand() % 2 + 1); break;
        }
        engine::Sprite* burst = engine::Sprite::create(picture);
        // Steps of 50 from cx - 100 to cx + 150; the height varies in the same way from 50 below
        // to 200 above the centre of the magic picture.
        const float x = cx - 100 + static_cast<float>(engine::rand() % 6) * 50;
        const float y = Y0 - gh / 2 - 50 + static_cast<float>(engine::rand() % 6) * 50;
        burst->setPosition(x, y);
        burst->setScale(0);
        cutInNode->addChild(burst, 500);
        const float scale = static_cast<float>(engine::rand() % 5) / 10.f + 0.8f;
        // The bursts overlap: the first starts at 2.0 s and each next one 0.15 s later, so the
        // tenth is due at 3.35 s.
        burst->runAction(engine::Sequence::create(
            {engine::DelayTime::create(2.f + 0.15f * static_cast<float>(i)), engine::CallFunc::create([this]() {
                 AudioManager* audio = AudioManager::getInstance();
                 // Cuts off the sound of the burst before, which would otherwise still be playing
                 // 0.15 s later. It comes before the casino check, so a pending casino summon
                 // stops the old sound and starts none.
                 audio->stopSfx();
                 DataManager* store = DataManager::getInstance();
                 if (store->loadData("CASINO_SPECIAL_SUMMON_COURT", 0, true) > 0) return;
                 static const char* const sounds[4] = {
                     "sounds/SFX/Summon/magic-electron2.mp3", "sounds/SFX/Summon/sword-slash4.mp3",
                     "sounds/SFX/Summon/magic-ice2.mp3", "sounds/SFX/Summon/sword-slash5.mp3"};
                 audio->playSfx(sounds[std::clamp(summonType, 1, 4) - 1], false);
             }),
             engine::EaseInOut(engine::ScaleTo::create(0.15f, scale), 1.f), engine::FadeOut::create(0.5f)}));
    }
}
