/*
 * Drives battlefield units by chains of sprite actions, where the last step of one chain calls the
 * method that builds the next. A unit gets its sprite from create(), is started by a move method,
 * climbs to the boss, and there rolls between charging and wandering until a charge ends in
 * DeadCallBack() and RemoveCallBack(). That last call clears the sprite and sets kFree, so the
 * same record can live again. Steps test for a missing sprite or a dead boss, since either can go
 * between two links of a chain.
 */
#include "battle/CharAI.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "battle/BossAI.h"
#include "battle/LayerManager.h"
#include "battle/Saturating.h"
#include "core/Game.h"
#include "engine/Actions.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Sprite.h"
#include "engine/Time.h"

using engine::Vec2;

namespace {

// Looks the manager up on each call and stores no pointer, so it can outlive a LayerManager. With
// none registered the cannon sizes are 0, which makes the cannon box in statusMoveCallBack()
// empty.
class LayerManagerField : public CharField {
public:
    BossAI* boss() override {
        LayerManager* lm = LayerManager::getInstance();
        return lm ? lm->boss : nullptr;
    }
    float cannonSizeW() override {
        LayerManager* lm = LayerManager::getInstance();
        return lm ? lm->GetCannonSizeW() : 0.f;
    }
    float cannonSizeH() override {
        LayerManager* lm = LayerManager::getInstance();
        return lm ? lm->GetCannonSizeH() : 0.f;
    }
    void removeChar(engine::Sprite* s) override {
        LayerManager* lm = LayerManager::getInstance();
        if (lm) lm->removeChar(s);
        else if (s) s->removeFromParentAndCleanup(true);
    }
};

LayerManagerField g_defaultField;
CharField* g_field = &g_defaultField;

Game* game() { return Game::getInstance(); }

std::string path2(const char* pattern, int a, int b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}
std::string pathDir(const char* pattern, int job, const std::string& dir, int frame) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, job, dir.c_str(), frame);
    return buf;
}
std::string stopFrame(int job, const std::string& dir) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Char/%d_%s_stop.png", job, dir.c_str());
    return buf;
}

// The walk cycles are shared by every unit of a job and direction; building them once
// keeps 900 units from making a fresh animation each 0.45 s.
std::map<std::pair<int, std::string>, engine::RefPtr<engine::Animation>>& walkCycles() {
    static std::map<std::pair<int, std::string>, engine::RefPtr<engine::Animation>> cycles;
    return cycles;
}

unsigned g_walkGeneration = 0;  // bumped when the shared cycles are forgotten

engine::Animation* walkCycle(int job, const std::string& dir) {
    auto& cache = walkCycles();
    auto key = std::make_pair(job, dir);
    auto it = cache.find(key);
    // The map's RefPtr holds the cycle between walks; callers get a plain pointer that does not
    // add to its count.
    if (it != cache.end()) return it->second.get();
    engine::Animation* anim = engine::Animation::create(
        {pathDir("Char/%d_%s_0%d.png", job, dir, 1), pathDir("Char/%d_%s_0%d.png", job, dir, 2), stopFrame(job, dir)},
        0.15f);
    cache.emplace(key, engine::RefPtr<engine::Animation>(anim));
    return anim;
}

// Walk frames toward `walkDir`, ending on the stop frame of `stopDir`.
engine::Animation* walkThenFace(int job, const std::string& walkDir, const std::string& stopDir) {
    // A walk that ends facing the way it went can share a cached cycle. A mixed pair, such as
    // walking left and ending on the right stop frame, is built afresh on each call.
    if (walkDir == stopDir) return walkCycle(job, walkDir);
    return engine::Animation::create({pathDir("Char/%d_%s_0%d.png", job, walkDir, 1),
                                      pathDir("Char/%d_%s_0%d.png", job, walkDir, 2), stopFrame(job, stopDir)},
                                     0.15f);
}

// n / d with a zero divisor mapped to a large ratio of the numerator's sign (0 for 0 / 0),
// so that no NaN reaches an integer conversion.
float safeRatio(float n, float d) {
    if (d != 0.f) return n / d;
    if (n > 0.f) return 1e9f;
    if (n < 0.f) return -1e9f;
    return 0.f;
}

// rand() % 10 / 10 as seconds: 0.0 to 0.9.
float tenthsWait() { return static_cast<float>(engine::rand() % 10) / 10.f; }

// A stroll step from p: each coordinate moves back, stays or moves on by 20 to 79 points
// (a, b, c, e drawn in this order).
Vec2 strollTarget(const Vec2& p) {
    const int a = engine::rand() % 3;
    const int b = engine::rand() % 3;
    const int c = engine::rand() % 60 + 20;
    const int e = engine::rand() % 60 + 20;
    return Vec2(p.x - c + a * c, p.y - e + b * e);
}

}  // namespace

void CharAI::setField(CharField* f) { g_field = f ? f : &g_defaultField; }

void CharAI::forgetWalkCycles() {
    walkCycles().clear();
    // Raised together with the clear, so a unit that kept its own chain looks its cycle up by name
    // again at its next walk step.
    ++g_walkGeneration;
}
CharField& CharAI::field() { return *g_field; }

namespace {
bool bossGone(BossAI* boss) { return !boss || boss->checkBossDead(); }
}  // namespace

// Gives the record a new life: job and sprite are replaced and isDead is cleared, but state is
// left for the caller to set, directly or through a move method. The sprite comes back without a
// parent, so the caller must add it to the scene.
engine::Sprite* CharAI::create(int j, const Vec2& position) {
    job = j;
    isDead = false;
    std::vector<std::string> birth;
    for (int i = 1; i <= 6; ++i) birth.push_back(path2("Char/%d_birth_0%d.png", j, i));
    engine::Animation* anim = engine::Animation::create(birth, 0.1f);
    anim->setRestoreOriginalFrame(false);

    sprite = engine::Sprite::create(path2("Char/%d_birth_0%d.png", j, 6));
    sprite->setPosition(position);
    sprite->runAction(engine::Animate::create(anim));

    if (j == 9) {
        engine::Sprite* aura = engine::Sprite::create("Char/9_ef1.png");
        const engine::Size s = sprite->getContentSize();
        aura->setPosition(s.width / 2, s.height / 2);
        sprite->addChild(aura, -1);
        aura->setOpacity(0);
        engine::Animation* glow = engine::Animation::create(
            {"Char/9_ef1.png", "Char/9_ef2.png", "Char/9_ef3.png", "Char/9_ef4.png"}, 0.1f);
        aura->runAction(engine::RepeatForever::create(
            engine::Sequence::create({engine::Animate::create(glow), engine::DelayTime::create(0.5f)})));
        // The aura stays unseen while the six birth pictures play (6 x 0.1 s = 0.6 s). The fade is
        // an action of its own, as nothing placed after a RepeatForever in a sequence would be
        // reached.
        aura->runAction(engine::Sequence::create({engine::DelayTime::create(0.6f), engine::FadeIn::create(0.1f)}));
    }
    return sprite;
}

void CharAI::MoveAction(int floor) {
    if (!sprite) return;
    sprite->setOpacity(0);
    // Leaves kFree at once, before the chain has run a frame, so that the spawn loops do not take
    // this record a second time.
    state = kLeave;
    const float cx = Game::SCREEN_CENTER.x;
    const Vec2 p = sprite->getPosition();
    // Covers part of the way to the centre line. Floor 0 with 63 points to go moves 63 / 630 * 470
    // = 47 points; floor 1 with 88 to go moves 88 / 880 * 720 = 72.
    const float dx = safeRatio(cx - p.x, 250.f * floor + 630.f) * (250.f * floor + 470.f);
    const std::string dir = dx > 0 ? "right" : "left";
    Vec2 target;
    float wait = 0.f;
    if (floor == 0) {
        target = Vec2(p.x + dx, 470.f);
    } else {
        target = Vec2(p.x + dx, static_cast<float>(sat::toInt(p.y)));
        wait = tenthsWait();
    }
    // Each move starts the walk with it: the walk's callback, which sets nothing the move reads,
    // then the move in the same frame with the whole time. One flat chain to step each frame.
    sprite->runAction(engine::Sequence::create(
        {engine::DelayTime::create(wait), engine::FadeIn::create(0.5f),
         engine::CallFunc::create([this, dir] { runMoveAnimationCallback(2.f, dir); }),
         engine::MoveTo::create(2.f, target), engine::CallFunc::create([this] { MoveFrontCallback(); })}));
}

float CharAI::climbTime(float y, int enabledLayers) {
    // Each row of 250 points already climbed saves 1.5 s, and 1 s remains at the goal. With 3
    // floors the climb takes 5.5 s from 450, 4 s from 700 and 1 s from the goal height of 1200.
    const float row = (y - 450.f) / 250.f;
    return 1.f + 1.5f * static_cast<float>(enabledLayers) - 1.5f * row;
}

void CharAI::climbFrom() {
    if (!sprite) return;
    // Read when the climb starts, so the goal fits the floors open at that moment. The walk runs
    // beside the move as a separate action of the same length d.
    const int e = game()->enabledLayers;
    const Vec2 p = sprite->getPosition();
    const float d = climbTime(p.y, e);
    sprite->runAction(engine::Sequence::create(
        {engine::CallFunc::create([this, d] { runMoveAnimationCallback(d, "back"); }),
         engine::MoveTo::create(d, Vec2(p.x, 250.f * e + 450.f)),
         engine::CallFunc::create([this] { randomActionCallBack(0); })}));
}

void CharAI::MoveFrontCallback() {
    state = kClimb;
    climbFrom();
}

void CharAI::MoveFrontAction(int) {
    if (!sprite) return;
    sprite->setOpacity(255);
    state = kClimb;
    climbFrom();
}

void CharAI::ResumeMoveAction(int) {
    if (!sprite) return;
    // The old climb was aimed at an earlier floor count; left running, it would pull the sprite
    // against the new one. The argument is not read, as climbFrom() asks the game.
    sprite->stopAllActions();
    climbFrom();
}

CharAI::~CharAI() {
    if (walkChain_) walkChain_->release();
}

void CharAI::runMoveAnimationCallback(float time, const std::string& direction) {
    // A cycle lasts 3 x 0.15 s, and each pass hands on 0.45 s less. A 2 s walk plays at 2, 1.55,
    // 1.1 and 0.65 and stops at 0.2: four cycles, with the last stretch on the stop frame.
    if (!sprite || time < 0.45f) return;
    // The chain's own cycle while the shared cycles stand: no lookup by name each step.
    const bool sameCycle = walkChain_ && walkChainJob_ == job && walkChainGeneration_ == g_walkGeneration &&
                           walkDir_ == direction;
    engine::Animation* cycle = sameCycle ? walkChainCycle_ : walkCycle(job, direction);
    // A walk still going elsewhere keeps its chain: this one then runs beside it, built afresh.
    const engine::Node* busy = walkChain_ ? walkChain_->getTarget() : nullptr;
    // inWalkStep_ marks a call from the kept chain's own last step, when the chain still has its
    // target but may be run again on that sprite. In other calls a target means the chain is in
    // use, and restarting it would cut off the walk it plays.
    if (busy && !(inWalkStep_ && busy == sprite)) {
        sprite->runAction(engine::Sequence::create(
            {engine::Animate::create(cycle),
             engine::CallFunc::create([this, time, direction] { runMoveAnimationCallback(time - 0.45f, direction); })}));
        return;
    }
    if (walkChainCycle_ != cycle) {
        if (walkChain_) walkChain_->release();
        walkChain_ = engine::Sequence::create({engine::Animate::create(cycle), engine::CallFunc::create([this] { continueWalk(); })});
        // This reference keeps the chain alive after the sprite has finished with it; the
        // destructor, or a change of cycle, gives it back.
        walkChain_->retain();
        walkChainCycle_ = cycle;
        walkChainJob_ = job;
        walkChainGeneration_ = g_walkGeneration;
    }
    walkTime_ = time;
    walkDir_ = direction;
    sprite->runAction(walkChain_);
}

void CharAI::continueWalk() {
    inWalkStep_ = true;
    runMoveAnimationCallback(walkTime_ - 0.45f, walkDir_);
    inWalkStep_ = false;
}

void CharAI::stopanimation(bool pause) {
    if (!sprite) return;
    if (pause) sprite->pause();
    else sprite->resume();
}

void CharAI::setCharDead(bool fade) {
    // Counts a death once per life, as isDead blocks further calls until create() clears it. With
    // `fade` the sprite is removed after 1 s; without it the sprite just fades, and the caller has
    // to bring about the removal, for example by explosionCharAI().
    if (isDead || !sprite) return;
    sprite->stopAllActions();
    sprite->removeAllChildrenWithCleanup(true);
    isDead = true;
    sprite->setTexture(engine::rand() % 2 + 1 == 1 ? "effects/soldier_explode01.png" : "effects/soldier_explode02.png");
    if (fade) {
        sprite->runAction(engine::Sequence::create(
            {engine::FadeOut::create(1.f), engine::CallFunc::create([this](engine::Node* n) {
                 // Another node here means that the record has moved on, and its present sprite
                 // must stay.
                 if (n == sprite) RemoveCallBack();
             })}));
    } else {
        sprite->runAction(engine::FadeOut::create(0.5f));
    }
    Game* g = game();
    if (g->casualtiesInBattle < INT64_MAX) ++g->casualtiesInBattle;
}

void CharAI::DeadCallBack() {
    setCharDead(true);
    if (sprite) sprite->setPositionY(sprite->getPositionY() + static_cast<float>(engine::rand() % 10));
}

void CharAI::RemoveCallBack() {
    if (!sprite) return;
    engine::Sprite* s = sprite;
    // The record is cleared before the sprite is handed over, so it keeps no pointer to a sprite
    // that the removal may destroy.
    state = kFree;
    sprite = nullptr;
    field().removeChar(s);
}

void CharAI::explosionCharAI() {
    if (!sprite) return;
    const int e = game()->enabledLayers;
    const float cx = Game::SCREEN_CENTER.x;
    const float w = Game::SCREEN_SIZE.x;
    const float h = Game::SCREEN_SIZE.y;
    const Vec2 p = sprite->getPosition();
    // The angle runs from -100 to 100 and is taken as radians, many turns, so the sign of the sine
    // says nothing about the unit's side. The check on dx sets it: a unit at cx + 40 with a size
    // of 300 gets dx = -300 and lands at cx + 300, out on its own side.
    const float a = std::tanh(safeRatio(cx - p.x, 250.f * e + 805.f - p.y)) * 100.f;
    int dx = sat::toInt(w * std::sin(a));
    int dy = std::abs(sat::toInt(h * std::cos(a)));
    if ((p.x > cx && dx > 0) || (p.x <= cx && dx < 0)) dx = -dx;
    // The flight replaces whatever the unit was doing: a charge left running would pull it
    // back to the boss and end in a second, counted death. A dying unit keeps fading.
    sprite->stopAllActions();
    if (isDead) sprite->runAction(engine::FadeOut::create(0.5f));
    sprite->runAction(engine::Sequence::create(
        {engine::EaseOut(engine::MoveTo::create(1.f, Vec2(cx - dx, p.y - dy)), 1.5f),
         engine::CallFunc::create([this](engine::Node* n) {
             if (n == sprite) RemoveCallBack();
         })}));
}

std::string CharAI::directionFor(float x, float y, float tx, float ty) {
    // The longer axis decides and a tie goes sideways: a move by (10, 20) is "back", by (10, 10)
    // "right". No move at all gives "left", since tx equal to x falls to the second half.
    if (tx > x) {
        if (ty > y) return ty - y > tx - x ? "back" : "right";
        return y - ty > tx - x ? "front" : "right";
    }
    if (ty > y) return x - tx < ty - y ? "back" : "left";
    return y - ty > x - tx ? "front" : "left";
}

std::string CharAI::checkAnimType(float tx, float ty) const {
    if (!sprite) return "back";
    return directionFor(sprite->getPositionX(), sprite->getPositionY(), tx, ty);
}

void CharAI::statusMoveAction(bool) {
    if (!sprite) return;
    sprite->runAction(engine::CallFunc::create([this] { statusMoveCallBack(); }));
}

void CharAI::statusMoveCallBack() {
    if (!sprite) return;
    const Vec2 p = sprite->getPosition();
    const Vec2 t = strollTarget(p);
    float tx = t.x;
    float ty = t.y;
    const float cx = Game::SCREEN_CENTER.x;
    const float w = Game::SCREEN_SIZE.x;
    if (ty > 514.f || ty < sprite->getContentSize().height / 2) ty = p.y;
    if (tx < -50.f || tx > w + 50.f) tx = p.x;
    const float wb = field().cannonSizeW();
    const float hb = field().cannonSizeH();
    if (ty < hb / 2 + 100.f && cx - wb / 2 < tx && tx < cx + wb / 2) {
        // Goes 30 points past the nearer edge: cx = 320, width 200 and tx = 300 give 320 - 100 -
        // 30 = 190. A tx right at the centre goes to 450.
        tx = cx > tx ? cx - wb / 2 - 30.f : cx + wb / 2 + 30.f;
    }
    engine::Animation* anim = walkCycle(job, checkAnimType(tx, ty));
    sprite->runAction(engine::Sequence::create(
        {engine::DelayTime::create(tenthsWait()),
         engine::Spawn::create({engine::Repeat::create(engine::Animate::create(anim), 2),
                                engine::MoveTo::create(1.f, Vec2(tx, ty))})}));
}

void CharAI::randomActionCallBack(int mode) {
    if (!sprite) return;
    if (game()->tutorialStatus <= 4) {
        sprite->runAction(engine::CallFunc::create([this] { attackCallBack(); }));
        return;
    }
    const int r = engine::rand() % 100;
    // The chance of a charge in percent. Otherwise mode 0, the roll after the climb, leads to a
    // place around the boss, and later rolls with mode 1 to short strolls, each of which ends in
    // another roll.
    const int threshold = job == 0 ? 30 : 70;
    if (r < threshold) {
        sprite->runAction(engine::CallFunc::create([this] { attackCallBack(); }));
    } else if (mode == 0) {
        sprite->runAction(engine::CallFunc::create([this] { aroundBossCallBack(); }));
    } else {
        sprite->runAction(engine::CallFunc::create([this] { StatusMoveActionCallBack(); }));
    }
}

void CharAI::aroundBossCallBack() {
    state = kAroundBoss;
    BossAI* boss = field().boss();
    if (bossGone(boss) || !sprite) return;
    sprite->stopAllActions();
    const int r = engine::rand() % 50 + 200;
    int v = engine::rand() % r;
    // (h, v) lies on a circle of radius r, 200 to 249: r = 200 and v = 120 give h = 160. Halving v
    // to 60 flattens the circle into an ellipse.
    int h = static_cast<int>(std::sqrt(static_cast<double>(r * r - v * v)));
    if (engine::rand() % 2 == 0) h = -h;
    v = v / 2;
    const Vec2 bp = boss->getPosition();
    const engine::Size bs = boss->getBossSpSize();
    const Vec2 target(bp.x + h, bp.y - bs.height / 2 + 50 - v);
    const std::string dir = target.x > Game::SCREEN_CENTER.x ? "right" : "left";
    sprite->setTexture(stopFrame(job, dir));
    sprite->runAction(engine::Sequence::create(
        {engine::Spawn::create({engine::Animate::create(walkCycle(job, dir)), engine::MoveTo::create(0.45f, target)}),
         engine::DelayTime::create(1.f), engine::CallFunc::create([this] { randomActionCallBack(1); })}));
}

void CharAI::StatusMoveActionCallBack() {
    BossAI* boss = field().boss();
    if (bossGone(boss) || !sprite) return;
    const int e = game()->enabledLayers;
    const Vec2 p = sprite->getPosition();
    const Vec2 t = strollTarget(p);
    float tx = t.x;
    float ty = t.y;
    const Vec2 bp = boss->getPosition();
    if (ty > bp.y + sprite->getContentSize().height / 2 || ty < 250.f * e + 540.f) ty = p.y;
    if (tx < 0.f || tx > Game::SCREEN_SIZE.x) tx = p.x;
    // The step ends on a frame that looks toward the centre line, whichever way it went.
    const std::string face = p.x > Game::SCREEN_CENTER.x ? "left" : "right";
    engine::Animation* anim = walkThenFace(job, checkAnimType(tx, ty), face);
    sprite->runAction(engine::Sequence::create(
        {engine::Spawn::create({engine::Animate::create(anim), engine::MoveTo::create(0.45f, Vec2(tx, ty))}),
         engine::DelayTime::create(1.f), engine::CallFunc::create([this] { randomActionCallBack(1); })}));
}

void CharAI::attackCallBack() {
    state = kCharge;
    BossAI* boss = field().boss();
    if (bossGone(boss) || !sprite) return;
    const int area = boss->AttackArea();
    float scaleY = boss->AttackScaleY();
    // The negated test also catches NaN. scaleY is a divisor twice below.
    if (!(scaleY > 0.f) || !std::isfinite(scaleY)) scaleY = 1.f;
    const Vec2 p = sprite->getPosition();
    const Vec2 bp = boss->getPosition();
    const float bh = boss->getBossSpSize().height;

    // As in explosionCharAI(), the angle spans many turns, so the checks below give dx and dy the
    // signs of the gaps to the boss. At a = 100 the sine is about -0.51: an area of 100 gives dx =
    // -50, turned to 50 for a unit left of the boss, which then ends 50 points to its left.
    const float a = std::tanh(safeRatio(bp.x - p.x, bp.y - p.y)) * 100.f;
    int dx = sat::toInt(area * std::sin(a));
    int dy = sat::toInt(area * std::cos(a));
    const float g = bp.y - bh / 2 - p.y;
    if ((g > 0 && dy < 0) || (g < 0 && dy > 0)) dy = -dy;
    const float gx = bp.x - p.x;
    if ((gx > 0 && dx < 0) || (gx < 0 && dx > 0)) dx = -dx;
    dy = sat::toInt(static_cast<float>(dy) / scaleY);
    // Area 100, scaleY 2 and dy 86 give dy = 43 after the division, so the goal lies -43 + 50 = 7
    // points above the boss's lower edge, taken as half its height under its position.
    const Vec2 target(bp.x - dx, bp.y - bh / 2 - dy + static_cast<float>(area) / scaleY);

    std::string dir;
    if (std::fabs(target.y - p.y) > std::fabs(target.x - p.x)) dir = target.y > p.y ? "back" : "front";
    else dir = dx < 1 ? "left" : "right";

    // The charge ends in a death unless explosionCharAI() stops this chain first.
    sprite->runAction(engine::Sequence::create(
        {engine::CallFunc::create([this, dir] { runMoveAnimationCallback(1.f, dir); }),
         engine::MoveTo::create(1.f, target), engine::CallFunc::create([this] { DeadCallBack(); })}));
}
