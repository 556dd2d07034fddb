/*
 * Runs the battlefield: it builds the base, ten floors, the boss, hero units, special units and
 * popups into one scene node, then drives them with a per-frame step and with timed actions that
 * renew themselves. init creates the parts and must come before addLayerByScene, which places them
 * in the scene; update needs both. The frame step turns the output of the base and floors into
 * Game's battlePower, which the loops read for gold, boss damage and spawn speed. Hero units live
 * in two pools, and an attacker record is used again once its state is free. A kill sets
 * bossKilled, which halts spawning and sorting, while a new boss raises bossEpoch_ so that delayed
 * hits meant for the old one lapse.
 */
#include "battle/LayerManager.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "GameEngine/AdsManager.h"
#include "GameEngine/DataManager.h"
#include "battle/BossAI.h"
#include "battle/CharAI.h"
#include "battle/MainLayer.h"
#include "battle/PopUpDialogForLayer.h"
#include "battle/Saturating.h"
#include "battle/SpecialUnitManager.h"
#include "core/Game.h"
#include "engine/Actions.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "floors/JobFloor.h"
#include "floors/Level10.h"
#include "scene/TitleScene.h"

LayerManager* LayerManager::_instance = nullptr;

namespace {

// Unlocked floors as the battlefield uses them, whatever was stored.
int unlockedFloors() { return std::clamp(Game::getInstance()->enabledLayers, 1, 10); }

}  // namespace

LayerManager::LayerManager() = default;

// The manager owns the units and parts through raw pointers and frees them here. Its scheduled
// actions capture `this`, so the nodes that hold them must not run them after this point.
LayerManager::~LayerManager() {
    for (CharAI* c : attackerPool) delete c;
    for (CharAI* c : marcherPool) delete c;
    delete boss;
    delete spUnitManager;
    delete popupDialog;
    delete mainLayer;
    delete level1;
    delete level2;
    delete level3;
    delete level4;
    delete level5;
    delete level6;
    delete level7;
    delete level8;
    delete level9;
    delete level10;
    // Only the registered manager clears the pointer; destroying another one leaves the current
    // instance reachable.
    if (_instance == this) _instance = nullptr;
}

// Nothing is created on demand: the result is null until init has run, and null again after the
// registered manager is destroyed.
LayerManager* LayerManager::getInstance() { return _instance; }

// --- pure rules --------------------------------------------------------------------------

int64_t LayerManager::goldPerTick(int64_t power, int morale) {
    // Power or morale at zero or below earns nothing, so a bad stored value can never take gold
    // away.
    if (power <= 0 || morale <= 0) return 0;
    return sat::percentOf(power, morale);
}

int64_t LayerManager::bossDamagePerTick(int64_t power, int morale) {
    if (power <= 0 || morale <= 0) return 0;
    // The integer division drops morale to whole steps of ten before the factor is formed: morale
    // 95 gives 9 and then 0.9, morale 100 gives 1.0, and morale below 10 gives 0. Gold uses the
    // exact morale, so the two rates do not move in step.
    return std::max<int64_t>(0, sat::growByFloat(power, static_cast<float>(morale / 10) / 10.0f));
}

// Seconds until the main base sends its next unit. More power shortens the wait and each floor
// still locked adds 0.02 s: power 1000 with 5 floors gives 1 - 0.5 + 0.1 = 0.6 s. Power 2000 with
// all 10 floors gives 0, which the lower bound lifts to 0.08 s so the loop never runs without a
// pause.
float LayerManager::spawnInterval(int64_t power, int enabledLayers) {
    const float t = 1.0f - static_cast<float>(power) / 2000.0f +
                    static_cast<float>(10 - enabledLayers) * 0.02f;
    return std::max(0.08f, t);
}

namespace {
// The draw order at height y under the top `base` of the open floors.
inline int zOrderUnder(float base, float y) {
    // A unit lower on the screen gets a higher order and is drawn in front. With one floor open
    // the top is 1290, so y = 300 gives 1490 and y = 1000 gives 790.
    const float z = base - (y - 500.0f);
    // The test is negated so that NaN also lands here. Both bounds must come before the cast,
    // because converting a float outside the int range is undefined.
    if (!(z > static_cast<float>(INT_MIN / 2))) return INT_MIN / 2;
    if (z > static_cast<float>(INT_MAX / 2)) return INT_MAX / 2;
    return static_cast<int>(z);
}
// The top rises by 250 with each open floor, so units high on a taller tower keep a usable order.
// It is separate from zOrderUnder so that a pass over the pools computes it once.
float zOrderTop(int enabledLayers) { return static_cast<float>(250 * enabledLayers + 1040); }
}  // namespace

// The same rule for a single unit; changeCharPosZ calls the two helpers directly, so newcomers and
// sorted units agree.
int LayerManager::heroZOrder(float y, int enabledLayers) { return zOrderUnder(zOrderTop(enabledLayers), y); }

// Units per wave: one for every ten slots begun, at most 24. 1 to 10 slots give 24 - 23 = 1, 11
// slots give 24 - 22 = 2, and 240 or more give 24.
int LayerManager::floorWaveSize(int totalSlots) {
    if (totalSlots < 1) return 0;
    return 24 - (240 - std::min(totalSlots, 240)) / 10;
}

// --- creation and build ------------------------------------------------------------------

void LayerManager::init() {
    // Registered first, so getInstance already answers while the parts below are being
    // constructed.
    _instance = this;
    mainLayer = new MainLayer();
    popupDialog = new PopUpDialogForLayer();
    popupDialog->init();
    boss = new BossAI();
    boss->init();
    spUnitManager = new SpecialUnitManager();
    // The floors are only constructed here; their init needs the scene node and waits for
    // addLayerByScene.
    level1 = new Level1();
    level2 = new Level2();
    level3 = new Level3();
    level4 = new Level4();
    level5 = new Level5();
    level6 = new Level6();
    level7 = new Level7();
    level8 = new Level8();
    level9 = new Level9();
    level10 = new Level10();
    bossKilled = false;
}

void LayerManager::AddScrollViewForPos(engine::ScrollView* view) { scrollView = view; }

// A unit sent out enters unseen (it fades in) at the draw order its height gives it, the
// order the per-frame pass would give it in the next frame anyway: no far move in between.
static int newcomerZOrder(const engine::Node* sp, int floors) {
    return sp ? LayerManager::heroZOrder(sp->getPositionY(), floors) : 0;
}

static void addToField(engine::Node* field, engine::Node* child, int z) {
    // A missing field or sprite is passed over, so callers can hand in the result of a create call
    // without testing it.
    if (!field || !child) return;
    if (child->getParent() == field) {
        // A child already in the field only changes its order, one without a parent is added, and
        // one that hangs under some other node is left where it is.
        child->setLocalZOrder(z);
    } else if (!child->getParent()) {
        field->addChild(child, z);
    }
}

// Puts the built parts into the scene, once, after init. The base comes first because the cannon
// size is read from it further down, and the pools are filled before the loops start, since those
// walk the pools.
void LayerManager::addLayerByScene(engine::Node* node) {
    Game* g = Game::getInstance();
    sceneNode = node;
    mainLayer->init(node, 0);
    level1->init(node, 1);
    level2->init(node, 2);
    level3->init(node, 3);
    level4->init(node, 4);
    level5->init(node, 5);
    level6->init(node, 6);
    level7->init(node, 7);
    level8->init(node, 8);
    level9->init(node, 9);
    level10->init(node, 10);

    AddBossByLv(g->bossLevel);
    spUnitManager->init(sceneNode);

    const float cx = Game::SCREEN_CENTER.x;
    // This is the power as Game holds it now; getScore has not run yet for this build.
    const int64_t power = g->battlePower;

    attackerPool.reserve(kAttackerCount);
    for (int i = 0; i < kAttackerCount; ++i) {
        CharAI* unit = new CharAI();
        // The record joins the pool before any of the skips below, so the pool reaches its full
        // length even when no unit is placed on the field.
        attackerPool.push_back(unit);
        if (g->isFirstStart) continue;
        // One unit stands on the field at the start for each 50 power, up to 200: power 500 places
        // units 0 to 9.
        if (!(static_cast<int64_t>(i) < power / 50 && i <= 199)) continue;
        int k = 0;
        for (int j = 1; j <= 10; ++j)
            if (g->layerLevel[j] > 0) ++k;
        // With no floor built there is nowhere to place a unit, and the modulo below would divide
        // by zero.
        if (k == 0) continue;
        // r picks the height on the tower, from 0 up to one less than the number of built floors,
        // and also the job, where 0 and 1 both give job 0.
        const int r = engine::rand() % k;
        const int job = (r == 1) ? 0 : r;
        const float x = cx - 50 + static_cast<float>(engine::rand() % 100);
        // Each step of r is 250 high with up to 259 of scatter, so r = 2 gives a y from 780 to
        // 1039.
        const float y = static_cast<float>(250 * r + 280 + engine::rand() % 260);
        engine::Sprite* sp = unit->create(job, engine::Vec2(x, y));
        // The order by pool index is only a start value; the first frame step replaces it with the
        // order by height.
        addToField(sceneNode, sp, i + 500);
        unit->MoveFrontAction(r + 1);
    }

    const int tutorial = g->tutorialStatus;
    const float wb = GetCannonSizeW();
    const float hb = GetCannonSizeH();
    marcherPool.reserve(kMarcherCount);
    for (int j = 0; j < kMarcherCount; ++j) {
        CharAI* unit = new CharAI();
        marcherPool.push_back(unit);
        const int a = engine::rand() % 2 + 1;
        const int b = engine::rand() % 3;
        const int c = engine::rand() % 350;
        const int d = engine::rand() % 100;
        // The spread is c times 2 or 3 from a left edge of cx - 350: c = 100 with a = 2 gives cx -
        // 50. The height works the same way, with d times 1 to 3 above 200, so it stays between
        // 200 and 497.
        float x = cx - 350 + static_cast<float>(c + a * c);
        const float y = static_cast<float>(200 + d + b * d);
        // A marcher that would stand inside the cannon is moved 30 beyond its left or right edge,
        // picked at random; its height stays as drawn.
        if (y < hb / 2 + 100 && cx - wb / 2 < x && x < cx + wb / 2) {
            const int s = engine::rand() % 2;
            x = cx - wb / 2 - 30 + static_cast<float>(s) * (wb + 60);
        }
        engine::Sprite* sp = unit->create(0, engine::Vec2(x, y));
        addToField(sceneNode, sp, j + 500);
        unit->state = CharAI::kMarcher;
        // All marchers are created, but only some are shown: none until the tutorial has passed
        // step 9, then one for each 30 power, or at least the first 50 on a first start.
        // StatusCharMoveCallback reveals more as power grows.
        const bool visible = tutorial > 9 && (static_cast<int64_t>(j) < power / 30 ||
                                              (g->isFirstStart && j <= 49));
        if (sp) sp->setVisible(visible);
    }

    // A game reloaded at step 3 or later needs its loops at once. Earlier steps get them from
    // update or SetCreateCharLayer.
    if (tutorial > 2) startTimedLoops();
    if (tutorial > 24) {
        // The first fireball comes after 60 to 119 seconds.
        attackCountdown = static_cast<float>(engine::rand() % 60 + 60);
        attackArmed = true;
    }

    // These come last because they act on the floors and the boss set up above. The build passes
    // false for sound; the frame step passes true.
    EnableCatByLv();
    disableCategoryByLayer(false);
}

// --- timed loops ----------------------------------------------------------------------------

void LayerManager::scheduleOn(engine::Node* node, float delay, void (LayerManager::*fn)()) {
    // Runs fn once after the delay. The loops repeat by calling this again from inside fn, so
    // without a node the loop simply ends.
    if (!node) return;
    node->runAction(engine::Sequence::create(
        {engine::DelayTime::create(delay), engine::CallFunc::create([this, fn]() { (this->*fn)(); })}));
}

static engine::Node* loopHolder(engine::Node* fallback) {
    // Prefers the title scene's layer container and falls back to the given node. The marcher and
    // boss-hit loops run on this holder, while gold and base spawning run on the scene node, so
    // the two groups depend on different nodes.
    TitleScene* screen = TitleScene::getInstance();
    if (screen && screen->layerContainer) return screen->layerContainer;
    return fallback;
}

// The parity is fixed when the pass is scheduled and decides which half of the marchers will
// stroll in it.
void LayerManager::scheduleMarchers(float delay, int parity) {
    engine::Node* holder = loopHolder(sceneNode);
    if (!holder) return;
    holder->runAction(engine::Sequence::create(
        {engine::DelayTime::create(delay),
         engine::CallFunc::create([this, parity]() { StatusCharMoveCallback(parity); })}));
}

// A start of the boss-hit loop belongs to the boss that was current when it was asked
// for; it begins a chain only if the loops run and no chain hits that boss yet.
// A start asked for before the loops ran (the build during the tutorial's first steps) does
// nothing: the loops' own start, 5 s after they begin, brings the first hit.
void LayerManager::scheduleBossHitStart(float delay) {
    if (!sceneNode) return;
    const int epoch = bossEpoch_;
    const bool loopsRan = tutorialLoopsStarted;
    sceneNode->runAction(engine::Sequence::create(
        {engine::DelayTime::create(delay), engine::CallFunc::create([this, epoch, loopsRan]() {
             if (!loopsRan || epoch != bossEpoch_ || bossHitRunning_) return;
             bossHitRunning_ = true;
             bossHitStop = false;
             HitBossProcessCallBack();
         })}));
}

void LayerManager::startTimedLoops() {
    // update asks for the loops in every frame of tutorial step 3, so a second call must do
    // nothing; otherwise gold and spawning would run twice over.
    if (tutorialLoopsStarted) return;
    // Must be set before scheduleBossHitStart, which copies the flag: a start that copied false
    // never begins a chain.
    tutorialLoopsStarted = true;
    scheduleMarchers(0.f, engine::rand() % 10);
    scheduleBossHitStart(5.0f);
    scheduleOn(sceneNode, 0.f, &LayerManager::updatePowerProcessCallBack);
    scheduleOn(sceneNode, 0.f, &LayerManager::CreateMainLayerCharCallback);
}

void LayerManager::updatePowerProcessCallBack() {
    Game* g = Game::getInstance();
    const int64_t amount = goldPerTick(g->battlePower, g->morale);
    // Paid ten times a second. A zero amount adds nothing, but the loop goes on, so gold starts
    // again as soon as power or morale returns.
    if (amount > 0) g->addCoin(amount);
    scheduleOn(sceneNode, 0.1f, &LayerManager::updatePowerProcessCallBack);
}

// One tick of the chain that hits the current boss; a new boss ends the chain, and only
// the start scheduled for that boss begins the next one, so one chain hits at a time.
void LayerManager::HitBossProcessCallBack() {
    Game* g = Game::getInstance();
    boss->getAttack(bossDamagePerTick(g->battlePower, g->morale));
    engine::Node* holder = loopHolder(sceneNode);
    if (!holder) return;
    // The epoch is taken after the hit and compared again 0.1 s later. If AddBossByLv has run in
    // between, the numbers differ and the chain ends without touching the new boss.
    const int epoch = bossEpoch_;
    holder->runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.1f), engine::CallFunc::create([this, epoch]() {
             if (epoch != bossEpoch_) return;
             HitBossProcessCallBack();
         })}));
}

void LayerManager::StatusCharMoveCallback(int parity) {
    const int64_t power = Game::getInstance()->battlePower;
    for (size_t j = 0; j < marcherPool.size(); ++j) {
        // After a kill the marchers stay frozen, yet the pass still schedules the next one, so
        // strolling comes back by itself once bossKilled is cleared.
        if (bossKilled) break;
        CharAI* unit = marcherPool[j];
        if (static_cast<int>(j % 2) == parity) unit->statusMoveAction(false);
        // This only ever shows marchers; a drop in power does not hide those already seen.
        if (static_cast<int64_t>(j) < power / 30 && unit->GetSprite()) unit->GetSprite()->setVisible(true);
    }
    boss->MoveAction();
    scheduleMarchers(1.8f, engine::rand() % 2);
}

// Sends at most one unit from the main base per call and then sets its own timer anew from the
// current power. With no free record nothing is sent, but the timer goes on.
void LayerManager::CreateMainLayerCharCallback() {
    const int e = unlockedFloors();
    // The share of the pool in use grows with the tower: 420 records with one floor open, 600 with
    // ten, never more than the pool holds.
    const int limit = std::min<int>(20 * e + 400, static_cast<int>(attackerPool.size()));
    for (int i = 0; i < limit; ++i) {
        if (bossKilled) break;
        CharAI* unit = attackerPool[i];
        if (unit->state != CharAI::kFree) continue;
        engine::Sprite* sp = unit->create(0, mainLayer->GetAIVec2(engine::rand() % 6));
        addToField(sceneNode, sp, newcomerZOrder(sp, e));
        unit->MoveAction(0);
        break;
    }
    scheduleOn(sceneNode, spawnInterval(Game::getInstance()->battlePower, e),
               &LayerManager::CreateMainLayerCharCallback);
}

// Starts the loops if they are not running yet and arms the random fireballs; a repeated call only
// draws a new wait for the fireball.
void LayerManager::SetCreateCharLayer() {
    startTimedLoops();
    attackCountdown = static_cast<float>(engine::rand() % 60 + 60);
    attackArmed = true;
}

// --- floor spawning ------------------------------------------------------------------------

int LayerManager::GetTotalForwardAdded() {
    // Floors 1 to 9 count; the tenth sends no units.
    return level1->GetEnableForward() + level2->GetEnableForward() + level3->GetEnableForward() +
           level4->GetEnableForward() + level5->GetEnableForward() + level6->GetEnableForward() +
           level7->GetEnableForward() + level8->GetEnableForward() + level9->GetEnableForward();
}

// Turns a draw from 1 to the total into a floor number, weighted by how many units each floor
// provides. With counts 3, 0, 5 the draws 1 to 3 give floor 1 and 4 to 8 give floor 3; the empty
// second floor is never met.
int LayerManager::GetCategory(int n) {
    if (n < 1) return 0;
    const JobFloor* floors[9] = {level1, level2, level3, level4, level5, level6, level7, level8, level9};
    int sum = 0;
    for (int k = 0; k < 8; ++k) {
        sum += floors[k]->GetEnableForward();
        if (n <= sum) return k + 1;
    }
    // The ninth floor takes whatever the first eight did not cover without being counted itself,
    // so a caller must keep n within GetTotalForwardAdded.
    return 9;
}

engine::Vec2 LayerManager::GetLayerPoint(int job) {
    switch (job) {
        case 1: return level1->GetCharCreatePoint();
        case 2: return level2->GetCharCreatePoint();
        case 3: return level3->GetCharCreatePoint();
        case 4: return level4->GetCharCreatePoint();
        case 5: return level5->GetCharCreatePoint();
        case 6: return level6->GetCharCreatePoint();
        case 7: return level7->GetCharCreatePoint();
        case 8: return level8->GetCharCreatePoint();
        case 9: return level9->GetCharCreatePoint();
        // Job 0, which GetCategory gives for a draw below 1, starts at the main base.
        default: return mainLayer->GetAIVec2(0);
    }
}

void LayerManager::CreateLayerCharByUpdate(float dt) {
    spawnCountdown -= dt;
    if (spawnCountdown > 0) return;
    // The wait restarts at a full second and the overshoot is not carried over, so one long frame
    // brings one wave and not several.
    spawnCountdown = 1.0f;
    const int total = GetTotalForwardAdded();
    // This return also keeps the modulo by total below from dividing by zero.
    if (total < 1) return;
    const int passes = floorWaveSize(total);
    const int limit = std::min<int>(20 * unlockedFloors() + 400, static_cast<int>(attackerPool.size()));
    // The search goes on from the last record found instead of from the start, so a wave walks the
    // pool at most about once.
    int from = 0;
    for (int pass = 0; pass < passes; ++pass) {
        int found = -1;
        for (int i = from; i < limit; ++i) {
            if (bossKilled) break;
            if (attackerPool[i]->state == CharAI::kFree) {
                found = i;
                break;
            }
        }
        // Either the usable part of the pool is full or the boss has been killed; more passes
        // would find nothing either.
        if (found < 0) break;
        CharAI* unit = attackerPool[found];
        const int r = engine::rand() % total;
        const int job = GetCategory(r + 1);
        engine::Sprite* sp = unit->create(job, GetLayerPoint(job));
        addToField(sceneNode, sp, newcomerZOrder(sp, unlockedFloors()));
        unit->MoveAction(job);
        // A record that stayed free (no sprite made) must not be taken twice in one wave.
        from = (unit->state == CharAI::kFree) ? found + 1 : found;
    }
}

// --- per-frame step --------------------------------------------------------------------------

void LayerManager::getScore() {
    const int64_t parts[10] = {
        mainLayer->getAttackBySecond(), level1->getAttackBySecond(), level2->getAttackBySecond(),
        level3->getAttackBySecond(),    level4->getAttackBySecond(), level5->getAttackBySecond(),
        level6->getAttackBySecond(),    level7->getAttackBySecond(), level8->getAttackBySecond(),
        level9->getAttackBySecond()};
    int64_t sum = 0;
    for (int64_t p : parts) {
        // A part at zero or below is left out, so it cannot lower the power of the others.
        if (p <= 0) continue;
        sum = sat::add(sum, p);
    }
    // A sum of 0 keeps the old power, so a stored value is not wiped while no part reports any
    // output.
    if (sum != 0) Game::getInstance()->battlePower = sum;
}

void LayerManager::changeCharPosZ() {
    // While the battlefield is frozen after a kill nothing moves, so the present order stays
    // valid.
    if (bossKilled) return;
    const float top = zOrderTop(unlockedFloors());
    auto reorder = [top](CharAI* unit) {
        if (unit->state == CharAI::kFree) return;
        engine::Sprite* sp = unit->GetSprite();
        if (!sp) return;
        const int z = zOrderUnder(top, sp->getPositionY());
        // Most units keep their order from one frame to the next; writing only changed values
        // spares the scene needless updates.
        if (sp->getLocalZOrder() != z) sp->setLocalZOrder(z);
    };
    for (CharAI* unit : attackerPool) reorder(unit);
    for (CharAI* unit : marcherPool) reorder(unit);
    level1->ChangeForwardByZ();
    level2->ChangeForwardByZ();
    level3->ChangeForwardByZ();
    level4->ChangeForwardByZ();
    level5->ChangeForwardByZ();
    level6->ChangeForwardByZ();
    level7->ChangeForwardByZ();
    level8->ChangeForwardByZ();
    level9->ChangeForwardByZ();
}

// One frame of the battlefield. Power is summed after the base has been updated, and units are
// sorted before new ones spawn, since newcomers enter at their own right order. The dead check
// comes after the boss's step, and requests made by others are answered after it.
void LayerManager::update(float dt) {
    Game* g = Game::getInstance();
    mainLayer->update(dt);
    getScore();
    changeCharPosZ();
    CreateLayerCharByUpdate(dt);
    boss->update(dt);
    popupDialog->update();
    if (boss->checkBossDead()) {
        // While the boss is dead this runs in each frame: it keeps fireballs off, and KilledBoss
        // itself acts only the first time.
        attackArmed = false;
        KilledBoss();
    }
    createPTSeffect();
    disableCategoryByLayer(true);
    if (g->popupRequest >= 0) {
        // A request that finds the lock taken since it was made (a summon started by a tap
        // of the same frame) is dropped: no popup opens under another's lock. The tutorial's
        // lessons ask under their own lock on purpose.
        if (!g->isTouchLocked || popupDialog->isShown() || g->tutorialStatus <= 24)
            popupDialog->show(g->popupRequest);
        else
            g->knightPageRequest = false;
        // A request is used up in the frame that sees it, whether shown or dropped; -1 means none
        // is waiting.
        g->popupRequest = -1;
    }
    if (g->summonAttackRequest) {
        // The attack runs first and its result, false for a kill, goes on to the effect. As the
        // dead check above has already passed, such a kill reaches KilledBoss in the next frame at
        // the earliest.
        createPTSeffect(boss->cannonAttack(), true);
        g->summonAttackRequest = false;
    }
    if (attackArmed) {
        // The attack comes in the frame after the one that brings the countdown to 0 or below.
        if (attackCountdown > 0)
            attackCountdown -= dt;
        else
            randBossAttackOrShield();
    }

    // Keeps the highest step seen in this session, which the fireball lesson below compares with
    // the current one.
    tutorialStatusReached = std::max(tutorialStatusReached, g->tutorialStatus);
    switch (g->tutorialStatus) {
        case 3:
            startTimedLoops();
            // The boss's kill chance, also when a damaged save left it a few tenths.
            if (boss->isKillChance()) {
                DataManager::getInstance()->saveData("DATA_SAVE_TUTORIAL_STATUS", 4, true);
                g->tutorialStatus = 4;
            }
            break;
        case 12:
        case 16:
            // The lesson's fireball comes 3 s after the step, and again whenever it is gone
            // without the step having moved on (a kill cleared it), so the step always ends.
            // Once the lesson is done here, a reloaded status does not bring it back.
            if (tutorialStatusReached > g->tutorialStatus) break;
            // The first test arms the first lesson. The flag then stays set, so step 16 is armed
            // through the second test, which waits until no attack is pending, no fireball is in
            // flight and the boss is alive.
            if (!tutorialAttackArmed || (!attackArmed && !boss->isFireEnemy() && !bossKilled)) {
                tutorialAttackArmed = true;
                attackCountdown = 3.0f;
                attackArmed = true;
            }
            break;
        case 14:
            // The cure lesson needs a destroyed first floor; without one there is nothing to
            // cure and the tutorial goes on.
            if (!g->disableCategory[1] && !popupDialog->isShown()) {
                DataManager::getInstance()->saveData("DATA_SAVE_TUTORIAL_STATUS", 15, true);
                g->tutorialStatus = 15;
                g->tutorialSubStep = 7;
                g->tutorialFingerShown = false;
            }
            break;
        case 24:
            // Ends the tutorial once: touch is unlocked, the random fireballs start and step 25 is
            // stored, so the next build takes the branch for finished tutorials.
            if (!tutorialEndDone) {
                tutorialEndDone = true;
                attackCountdown = static_cast<float>(engine::rand() % 60 + 60);
                attackArmed = true;
                g->isTouchLocked = false;
                DataManager::getInstance()->saveData("DATA_SAVE_TUTORIAL_STATUS", 25, true);
                g->tutorialStatus = 25;
                AdsManager* ads = AdsManager::getInstance();
                if (Game::getLanguage() == "ja")
                    ads->showBanner("0");
                else
                    ads->showBanner();
                if (TitleScene* screen = TitleScene::getInstance()) ads->showWebViewAds(screen);
                if (sceneNode)
                    sceneNode->runAction(engine::Sequence::create(
                        {engine::DelayTime::create(5.0f), engine::CallFunc::create([]() {
                             // The scene is looked up again after the 5 seconds, because the one
                             // present now may be gone by then.
                             if (TitleScene* screen = TitleScene::getInstance()) {
                                 screen->CheckDailyReward();
                                 screen->PrepareDialogAds();
                             }
                         })}));
            }
            break;
        default:
            break;
    }
}

// --- bosses ------------------------------------------------------------------------------------

void LayerManager::AddBossByLv(int level) {
    if (level < 1) level = 1;
    bossHitStop = true;
    // A pending start or running chain still holds the old number and stops at its next check.
    // This must come before scheduleBossHitStart below, which copies the new one.
    ++bossEpoch_;
    bossHitRunning_ = false;
    engine::Sprite* bossSprite = boss->create(level);
    const float h = bossSprite ? bossSprite->getContentSize().height : 0.f;
    // The order grows with half the boss's height, and the shield lies 100 above the boss: a
    // height of 200 with no extra gives 745 and 845. The shadow lies below both at 500.
    addToField(sceneNode, bossSprite, static_cast<int>(645 + h / 2 + static_cast<float>(boss->AddLayerY())));
    addToField(sceneNode, boss->createShadow(level), 500);
    addToField(sceneNode, boss->createShield(level),
               static_cast<int>(745 + h / 2 + static_cast<float>(boss->AddLayerY())));
    boss->PlayIdleAnimation();
    addToField(sceneNode, boss->SetUpEnemyAttackMenu(), 5155);
    scheduleBossHitStart(5.0f);

    char key[64];
    std::snprintf(key, sizeof key, "MY_BOSS_Created_BY_LEVEL_[%d]", level);
    DataManager* store = DataManager::getInstance();
    // The entrance belongs to a boss's first appearance: it runs while the flag of this level
    // loads as true, and false is stored right after, so a reload at the same level leaves it out.
    if (store->loadData(key, true, true)) boss->moveToCreatePoint();
    store->saveData(key, false, true);

    // The random fireballs belong to the game after the tutorial; its steps arm their own.
    if (Game::getInstance()->tutorialStatus > 24) attackArmed = true;
}

void LayerManager::KilledBoss() {
    // update calls this in each frame while the boss is dead; without the guard floors and levels
    // would rise every frame.
    if (bossKilled) return;
    bossKilled = true;
    for (CharAI* unit : attackerPool) {
        // Units at the boss blow up with it, and the others on the field are held in place until
        // resumeAllCharAI.
        if (unit->state == CharAI::kCharge || unit->state == CharAI::kAroundBoss)
            unit->explosionCharAI();
        else if (unit->state != CharAI::kFree)
            unit->stopanimation(true);
    }
    for (CharAI* unit : marcherPool)
        if (unit->state != CharAI::kFree) unit->stopanimation(true);

    Game* g = Game::getInstance();
    // A damaged value is lifted to 1 before the step up, so 0 becomes 2, 3 becomes 4 and 10 stays
    // 10.
    if (g->enabledLayers < 1) g->enabledLayers = 1;
    if (g->enabledLayers <= 9) g->enabledLayers += 1;
    if (g->enabledLayers > 10) g->enabledLayers = 10;
    if (g->bossLevel < 1) g->bossLevel = 1;
    // The level stops at the largest int, as adding to it would overflow.
    if (g->bossLevel < INT32_MAX) g->bossLevel += 1;
    engine::log("addBossLv = %d", g->bossLevel);
    // The kill's gold is stored with the new level: the victory screen stops the autosave,
    // and a process ended under it must not keep the level without the reward.
    g->SaveProcess();
    DataManager* store = DataManager::getInstance();
    store->saveData("DATA_SAVE_USER_ENABLED_LATER", g->enabledLayers, true);
    store->saveData("DATA_SAVE_USER_AddBossLv", g->bossLevel, true);
}

void LayerManager::resumeAllCharAI() {
    const int e = unlockedFloors();
    for (CharAI* unit : attackerPool) {
        if (unit->state == CharAI::kClimb) {
            unit->stopanimation(false);
            // KilledBoss has opened another floor, so a climber needs a new path from where it
            // stands; the other units only continue.
            unit->ResumeMoveAction(e);
        } else if (unit->state != CharAI::kFree) {
            unit->stopanimation(false);
        }
    }
    for (CharAI* unit : marcherPool)
        if (unit->state != CharAI::kFree) unit->stopanimation(false);
}

// Throws a fireball at a random floor, if one can be hit, and sets the next wait. Called by update
// when the countdown has run out.
void LayerManager::randBossAttackOrShield() {
    if (boss->checkBossDead()) return;
    // Disarmed before anything else. During the tutorial it stays so, and update arms it again
    // when the lesson needs it.
    attackArmed = false;
    Game* g = Game::getInstance();
    // The tutorial's fireball is its lesson: it comes whatever the boss's HP, and at the
    // first floor when no floor is a target.
    const bool lesson = g->tutorialStatus == 12 || g->tutorialStatus == 16;
    // While a special unit is in use no fireball is thrown, but after the tutorial the next wait
    // is still set below.
    if (!spUnitManager->checkUsingSpUnit()) {
        const JobFloor* floors[9] = {level1, level2, level3, level4, level5, level6, level7, level8, level9};
        int targets[9];
        int count = 0;
        // Targets are floors that are built and not already out of action; floor j sits at index j
        // - 1 of the array.
        for (int j = 1; j <= 9; ++j)
            if (g->layerLevel[j] > 0 && !floors[j - 1]->isDisableCategory()) targets[count++] = j;
        if (count > 0) {
            const int idx = engine::rand() % count;
            if (boss->NowBossHp() >= 1 || lesson) boss->AttackEnemy(targets[idx]);
        } else if (lesson) {
            boss->AttackEnemy(1);
        }
    }
    // After the tutorial the attack repeats every 60 to 119 seconds, also when this turn found no
    // target.
    if (g->tutorialStatus > 24) {
        attackArmed = true;
        attackCountdown = static_cast<float>(engine::rand() % 60 + 60);
    }
}

void LayerManager::EnableCatByLv() {
    const int e = Game::getInstance()->enabledLayers;
    // A count above 10 changes nothing, while one below 1 is shown as one open floor.
    if (e > 10) return;
    const int shown = std::max(e, 1);
    level1->setVisableByEnableLevel(shown);
    level2->setVisableByEnableLevel(shown);
    level3->setVisableByEnableLevel(shown);
    level4->setVisableByEnableLevel(shown);
    level5->setVisableByEnableLevel(shown);
    level6->setVisableByEnableLevel(shown);
    level7->setVisableByEnableLevel(shown);
    level8->setVisableByEnableLevel(shown);
    level9->setVisableByEnableLevel(shown);
    level10->setVisableByEnableLevel(shown);
}

void LayerManager::disableCategoryByLayer(bool sound) {
    Game* g = Game::getInstance();
    // Closes an open popup when a hit on the base finds a floor out of action. The flag must be
    // read before it is cleared, and clearing it makes the popup close once per hit instead of in
    // each frame while the floor stays down.
    if (boss->baseHitFlag) {
        bool any = false;
        for (int i = 0; i <= 10; ++i) any = any || g->disableCategory[i];
        if (any) popupDialog->hide();
    }
    boss->baseHitFlag = false;
    // Floors 1 to 9 only; the tenth cannot be put out of action.
    level1->disableCategory(sound);
    level2->disableCategory(sound);
    level3->disableCategory(sound);
    level4->disableCategory(sound);
    level5->disableCategory(sound);
    level6->disableCategory(sound);
    level7->disableCategory(sound);
    level8->disableCategory(sound);
    level9->disableCategory(sound);
}

// --- services to the rest of the game ------------------------------------------------------

void LayerManager::setTouchEnable(bool on) {
    mainLayer->setTouchEnable(on);
    level1->setTouchEnable(on);
    level2->setTouchEnable(on);
    level3->setTouchEnable(on);
    level4->setTouchEnable(on);
    level5->setTouchEnable(on);
    level6->setTouchEnable(on);
    level7->setTouchEnable(on);
    level8->setTouchEnable(on);
    level9->setTouchEnable(on);
    level10->setTouchEnable(on);
}

bool LayerManager::getSummonCreateFlag() { return mainLayer->getStatus() == 2; }
void LayerManager::resetSummonCreateFlag() { mainLayer->resetStatus(); }
void LayerManager::SummonSPAttack() { mainLayer->SummonMonster(1); }

void LayerManager::updateLayerInfo() {
    // The results are not used: the calls are made for what they do to the floors. They finish for
    // all nine before the first BuildForward.
    level1->isBuild();
    level2->isBuild();
    level3->isBuild();
    level4->isBuild();
    level5->isBuild();
    level6->isBuild();
    level7->isBuild();
    level8->isBuild();
    level9->isBuild();
    level1->BuildForward();
    level2->BuildForward();
    level3->BuildForward();
    level4->BuildForward();
    level5->BuildForward();
    level6->BuildForward();
    level7->BuildForward();
    level8->BuildForward();
    level9->BuildForward();
    level10->BuildForward();
}

void LayerManager::changeCannonByLevel(int level) { mainLayer->ChangeCannon(level); }
float LayerManager::GetCannonSizeW() { return mainLayer->GetCannonSizeW(); }
float LayerManager::GetCannonSizeH() { return mainLayer->GetCannonSizeH(); }

void LayerManager::ExplosionCharacters() {
    for (CharAI* unit : attackerPool) {
        // Units already dead are passed over, so a second call does not blow up the same unit
        // twice.
        if ((unit->state == CharAI::kAroundBoss || unit->state == CharAI::kCharge) && !unit->isDead) {
            unit->setCharDead(false);
            unit->explosionCharAI();
        }
    }
}

void LayerManager::removeChar(engine::Node* sprite) {
    if (sprite) sprite->removeFromParentAndCleanup(true);
}

void LayerManager::addSpUnit(int type, float delay) {
    const engine::Size s = boss->getBossSpSize();
    spUnitManager->createSpUnit(type, boss->getPosition(), engine::Vec2(s.width, s.height), delay);
}

void LayerManager::setLayerMenuEnabled(bool on) {
    // Unlike setTouchEnable, this leaves out the tenth floor.
    mainLayer->setEnableMenu(on);
    level1->setEnableMenu(on);
    level2->setEnableMenu(on);
    level3->setEnableMenu(on);
    level4->setEnableMenu(on);
    level5->setEnableMenu(on);
    level6->setEnableMenu(on);
    level7->setEnableMenu(on);
    level8->setEnableMenu(on);
    level9->setEnableMenu(on);
}

void LayerManager::BossGetAttack() {
    // The hit lands at once and its effect follows a second later with the result kept from now,
    // since the boss may have changed by then. Without a scene the hit still counts and only the
    // effect is missing.
    const bool survived = boss->crystalAttack();
    if (!sceneNode) return;
    sceneNode->runAction(engine::Sequence::create(
        {engine::DelayTime::create(1.0f), engine::CallFunc::create([this, survived] { createPTSeffectFast(survived); })}));
}

// --- touch routing -------------------------------------------------------------------------

bool LayerManager::onTouchBegan(engine::Touch* touch, engine::Event* event, float offsetY) {
    // A tap on the boss during a special unit's turn adds that unit's damage but does not use up
    // the touch. ClickBoss is asked only when the touch is on the boss.
    if (boss->onTouchBossForSpecialUnit(touch, offsetY) && spUnitManager->ClickBoss())
        boss->getAttackByUnit(spUnitManager->getSpUnitAttackScore());
    // A touch taken by the boss's fireballs stops here, so the floor behind does not react as
    // well.
    if (boss->onTouchBegan(touch, event, offsetY)) return true;
    mainLayer->onTouchBegan(touch, event, offsetY);
    level1->onTouchBegan(touch, event, offsetY);
    level2->onTouchBegan(touch, event, offsetY);
    level3->onTouchBegan(touch, event, offsetY);
    level4->onTouchBegan(touch, event, offsetY);
    level5->onTouchBegan(touch, event, offsetY);
    level6->onTouchBegan(touch, event, offsetY);
    level7->onTouchBegan(touch, event, offsetY);
    level8->onTouchBegan(touch, event, offsetY);
    level9->onTouchBegan(touch, event, offsetY);
    return true;
}

// Moves, ends and cancels go to all receivers, even when the boss took the beginning of the touch.
// A floor can therefore be given the end of a touch whose start it never saw; the tenth floor
// receives none of them.
void LayerManager::onTouchMoved(engine::Touch* touch, engine::Event* event, float offsetY) {
    boss->onTouchMoved(touch, event, offsetY);
    mainLayer->onTouchMoved(touch, event, offsetY);
    level1->onTouchMoved(touch, event, offsetY);
    level2->onTouchMoved(touch, event, offsetY);
    level3->onTouchMoved(touch, event, offsetY);
    level4->onTouchMoved(touch, event, offsetY);
    level5->onTouchMoved(touch, event, offsetY);
    level6->onTouchMoved(touch, event, offsetY);
    level7->onTouchMoved(touch, event, offsetY);
    level8->onTouchMoved(touch, event, offsetY);
    level9->onTouchMoved(touch, event, offsetY);
}

void LayerManager::onTouchEnded(engine::Touch* touch, engine::Event* event, float offsetY) {
    boss->onTouchEnded(touch, event, offsetY);
    mainLayer->onTouchEnded(touch, event, offsetY);
    level1->onTouchEnded(touch, event, offsetY);
    level2->onTouchEnded(touch, event, offsetY);
    level3->onTouchEnded(touch, event, offsetY);
    level4->onTouchEnded(touch, event, offsetY);
    level5->onTouchEnded(touch, event, offsetY);
    level6->onTouchEnded(touch, event, offsetY);
    level7->onTouchEnded(touch, event, offsetY);
    level8->onTouchEnded(touch, event, offsetY);
    level9->onTouchEnded(touch, event, offsetY);
}

void LayerManager::onTouchCancelled(engine::Touch* touch, engine::Event* event, float offsetY) {
    boss->onTouchCancelled(touch, event, offsetY);
    mainLayer->onTouchCancelled(touch, event, offsetY);
    level1->onTouchCancelled(touch, event, offsetY);
    level2->onTouchCancelled(touch, event, offsetY);
    level3->onTouchCancelled(touch, event, offsetY);
    level4->onTouchCancelled(touch, event, offsetY);
    level5->onTouchCancelled(touch, event, offsetY);
    level6->onTouchCancelled(touch, event, offsetY);
    level7->onTouchCancelled(touch, event, offsetY);
    level8->onTouchCancelled(touch, event, offsetY);
    level9->onTouchCancelled(touch, event, offsetY);
}
