/*
 * Runs one boss from its creation to its kill: it restores type and HP from the store, draws and
 * moves the sprite, heals it on a timer, takes damage and pays gold. HP is held in tenths of a
 * shown point, while the recovery and summon tables are in shown points and are multiplied by 10
 * on use. init must come before create, which reads its tables, and the shadow and shield take
 * their place from what create sets. Timers and delayed steps are actions on scene nodes, so
 * stopping a node's actions also cancels what was waiting there. Results reach the caller through
 * request flags and through counters that are cleared when read.
 */
#include "battle/BossAI.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "GameEngine/AudioManager.h"
#include "GameEngine/DataManager.h"
#include "battle/LayerManager.h"
#include "battle/Saturating.h"
#include "core/AchManager.h"
#include "core/BattleRecManager.h"
#include "core/Game.h"
#include "core/GameTables.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "engine/Touch.h"
#include "scene/TitleScene.h"

using engine::Vec2;

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

// Shown points healed per tick, by level minus 1. levelRecover repeats the last entry as a number
// for level 10 and up, so the two must change together.
constexpr int64_t kRecoverByLevel[10] = {0, 25, 100, 1000, 7500, 40000, 200000, 750000, 5000000, 75000000};
constexpr int64_t kSummonPower[4] = {50, 5000, 500000, 50000000};

// This table and those below are indexed by boss type minus 1, not by level.
constexpr int kAttackArea[15] = {130, 80, 150, 80, 120, 110, 130, 60, 130, 100, 100, 180, 100, 100, 100};
constexpr float kAttackScaleY[15] = {2.5f, 2.55f, 3.2f, 3.5f, 3.53f, 3.2f, 4.01f, 4.02f,
                                     3.6f, 3.8f,  3.8f, 3.8f, 3.8f,  3.8f, 3.8f};
constexpr int kAddLayerY[15] = {122, 158, 142, 176, 152, 160, 143, 158, -87, 132, 132, 132, 132, 132, 132};
constexpr float kHitHeightFactor[15] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
constexpr int kWalkFrames[15] = {2, 4, 3, 4, 4, 4, 4, 3, 3, 4, 4, 4, 4, 4, 4};
constexpr int kIdleFrames[15] = {1, 1, 1, 1, 1, 1, 1, 3, 1, 4, 1, 1, 1, 1, 1};
constexpr float kAnchorY[15] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.3f, 0.2f, 0.3f, 0.25f, 0.2f};
constexpr int kFireballFrames[15] = {4, 4, 3, 2, 3, 6, 3, 4, 6, 3, 4, 4, 4, 4, 4};
constexpr bool kFireballShadow[15] = {true,  true,  true,  true,  false, false, false, true,
                                      false, true,  false, false, false, false, false};

// Above this many steps every growth has long saturated; keeps bad levels bounded.
constexpr int kGrowthStepsBound = 2000;

// A result longer than 95 characters is cut, which would yield a wrong key or picture path. The
// pattern must take exactly one int.
std::string fmt(const char* pattern, int a) {
    char buf[96];
    std::snprintf(buf, sizeof buf, pattern, a);
    return buf;
}
std::string fmt2(const char* pattern, int a, int b) {
    char buf[96];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}
std::string fmt3(const char* pattern, int a, int b, int c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, pattern, a, b, c);
    return buf;
}
std::string lld(int64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    return buf;
}

// A stored "%lld" text; `ok` is false when it does not hold a whole number.
int64_t parseInt64(const std::string& text, bool* ok) {
    *ok = false;
    if (text.empty()) return 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // Trailing characters fail the parse, so "12a" is refused. A number beyond 64 bits is pinned
    // to the limit by strtoll and still counts as whole; create then clamps it.
    if (end == text.c_str() || *end != '\0') return 0;
    *ok = true;
    return static_cast<int64_t>(v);
}

DataManager* store() { return DataManager::getInstance(); }
Game* game() { return Game::getInstance(); }

engine::Animation* framesAnimation(const std::vector<std::string>& paths, float delay, bool restore) {
    engine::Animation* anim = engine::Animation::create(paths, delay);
    anim->setRestoreOriginalFrame(restore);
    return anim;
}

}  // namespace

BossAI::BossAI() = default;
BossAI::~BossAI() = default;

void BossAI::update(float) {}

// --- numbers ------------------------------------------------------------------------

namespace {
// Applies the factor once per step, so 0 steps return the base itself. It stops at the int64
// maximum, where further growth could change nothing.
int64_t growFrom(int64_t base, float factor, int steps) {
    int64_t v = base;
    for (int i = 0; i < steps && i < kGrowthStepsBound; ++i) {
        v = sat::growByFloat(v, factor);
        if (v == kInt64Max) break;
    }
    return v;
}
}  // namespace

// In tenths. Levels 1 to 9 read the table directly; level 10 is the last entry with no growth, and
// level 12 is that entry grown twice by 5%.
int64_t BossAI::levelMaxHp(int lv) {
    if (lv < 1) lv = 1;
    if (lv <= 9) return MaxHpByLevel[lv - 1] * 10;
    return growFrom(MaxHpByLevel[9] * 10, 1.05f, lv - 10);
}

// In shown points, unlike levelMaxHp, so recoverHPCallback multiplies it by 10 before adding it to
// hp.
int64_t BossAI::levelRecover(int lv) {
    if (lv < 1) lv = 1;
    if (lv <= 9) return kRecoverByLevel[lv - 1];
    return growFrom(75000000, 1.2f, lv - 10);
}

int64_t BossAI::levelKillReward(int lv) {
    if (lv < 1) lv = 1;
    if (lv <= 9) return myKillReward[lv - 1];
    return growFrom(myKillReward[9], 1.2f, lv - 10);
}

// The order of the tests matters: cleared rare bosses without the true ending force type 15 at any
// level. Otherwise levels 1 to 10 use their own number as the type, level 11 uses type 1, and from
// 12 on the type is drawn.
int BossAI::chooseBossType(int lv, bool rareBossesCleared, bool trueEnding,
                           const std::function<int()>& draw) {
    if (rareBossesCleared && !trueEnding) return 15;
    if (lv == 11) return 1;
    if (lv >= 12) {
        const int r = draw ? draw() : 0;
        if (trueEnding) return r % 15 + 1;
        // Before the true ending type 15 cannot be drawn, and a 10 is turned into 1. A draw of 23
        // gives 23 % 14 + 1 = 10 and so type 1; after the true ending it gives 23 % 15 + 1 = 9.
        const int t = r % 14 + 1;
        return t == 10 ? 1 : t;
    }
    if (lv < 1) return 1;
    return lv;
}

std::string BossAI::StrByHP(int64_t value) { return Game::GetStringByComment(value); }

// --- set-up -------------------------------------------------------------------------

void BossAI::init() {
    for (int i = 0; i < kTypeCount; ++i) {
        // One shadow picture per type, so with these counts PlayIdleAnimation starts no shadow
        // loop.
        shadowFrameCount[i] = 1;
        attackArea[i] = kAttackArea[i];
        attackScaleY[i] = kAttackScaleY[i];
        addLayerY[i] = kAddLayerY[i];
        hitHeightFactor[i] = kHitHeightFactor[i];
        anchorY[i] = kAnchorY[i];
        hasFireballShadow[i] = kFireballShadow[i];
        walkFrameCount[i] = kWalkFrames[i];
        idleFrameCount[i] = kIdleFrames[i];
        fireballFrameCount[i] = kFireballFrames[i];
    }
    for (int i = 0; i < 10; ++i) recoverByLevel[i] = kRecoverByLevel[i];
    for (int i = 0; i < 4; ++i) summonPower[i] = kSummonPower[i];
    for (int i = 0; i < kFireballSlots; ++i) {
        fireballIntercepted[i] = false;
        fireballInFlight[i] = false;
        fireballSprites[i] = nullptr;
        fireballShadows[i] = nullptr;
    }
}

// Clamps a type outside the range to the nearest end, so the table lookups that go through here
// stay inside their arrays.
int BossAI::typeIndex() const {
    if (type < 1) return 0;
    if (type > kTypeCount) return kTypeCount - 1;
    return type - 1;
}

engine::Sprite* BossAI::create(int lv) {
    if (lv < 1) lv = 1;
    level = lv;
    Game* g = game();

    const std::string typeKey = fmt("MY_BOSS_TYPE_[%d]", lv);
    // The default 0 is no valid type, so a missing entry and a damaged one both lead to a fresh
    // choice.
    type = store()->loadData(typeKey.c_str(), 0, true);
    if (type < 1 || type > kTypeCount) {
        const bool rare = BattleRecManager::getInstance()->isClearRareBoss();
        type = chooseBossType(lv, rare, g->isTrueEnding, [] { return engine::rand(); });
        if (type == 15 && rare && !g->isTrueEnding) {
            AchManager* ach = AchManager::getInstance();
            if (!ach->isAchUnlock(10)) {
                ach->UnlockAch(10);
                ach->saveData();
            }
        }
    }
    g->bossType = type;
    // Once stored, the type stays the same on later visits; without this a level from 12 on could
    // show a different boss each time.
    store()->saveData(typeKey.c_str(), type, true);

    const int t = type;
    engine::Sprite* sprite = engine::Sprite::create(fmt2("Boss/%02d/%02d_idle01.png", t, t));
    if (t >= 11) sprite->setAnchorPoint(Vec2(0.5f, anchorY[t - 1]));
    bossScale = (t == 10 || t == 15) ? 0.9f : 1.0f;
    sprite->setScale(bossScale);
    bossSprite = sprite;
    keepBoss_ = sprite;

    // Measured after setScale, because the bounding box includes the scale and types 10 and 15 are
    // drawn at 0.9.
    const float boxH = sprite->getBoundingBox().size.height;
    // More layers raise the boss and a taller picture lowers it. With 2 layers and a height of
    // 400, y is 500 + 1155 - 400 - 50 = 1205, before the shift by type.
    homePosition = Vec2(Game::SCREEN_CENTER.x, 250.f * g->enabledLayers + 1155.f - boxH - 50.f);
    if (t == 9) homePosition.y += 500;
    else if (t == 4) homePosition.y += 240;
    else if (t == 10) homePosition.y += 140;
    else if (t == 15) homePosition.y += 300;
    else if (t >= 11) homePosition.y += 240;

    const bool firstTime = store()->loadData(fmt("MY_BOSS_Created_BY_LEVEL_[%d]", lv).c_str(), true, true);
    // On the first showing the boss waits 1000 above its home, and moveToCreatePoint brings it
    // down; later it stands at home at once.
    sprite->setPosition(firstTime ? Vec2(homePosition.x, homePosition.y + 1000.f) : homePosition);

    maxHp = levelMaxHp(lv);
    const std::string hpKey = fmt("MY_BOSS_HP_BY_LEVEL_[%d]", lv);
    bool ok = false;
    // HP is stored as decimal text to hold 64 bits. A missing entry falls back to the full HP of
    // the level.
    int64_t stored = parseInt64(store()->loadData(hpKey.c_str(), lld(maxHp), true), &ok);
    // Damaged text is a fresh boss, not a free kill; the rest is clamped to the level's range.
    if (!ok) stored = maxHp;
    if (stored < 0) stored = 0;
    if (stored > maxHp) stored = maxHp;
    hp = stored;
    store()->saveData(hpKey.c_str(), lld(hp), true);

    isIdleAnimating = false;
    isDead = false;
    isDying = false;
    // Needs hp, maxHp, type, bossScale and bossSprite, so it comes after all of them are set.
    createHpBar(lv);
    isMoving = false;
    return sprite;
}

void BossAI::createHpBar(int) {
    Game* g = game();
    hpFrame = engine::Sprite::create("UI/monster_hp_frame.png");
    const engine::Size frameSize = hpFrame->getContentSize();

    engine::Sprite* barSprite = engine::Sprite::create("UI/monster_hp_bar.png");
    hpBar = engine::ProgressBar::create(barSprite);
    // The midpoint at the left edge and a change rate along x alone make the bar shrink towards
    // the left.
    hpBar->setMidpoint(Vec2(0.f, 0.5f));
    hpBar->setBarChangeRate(Vec2(1.f, 0.f));
    const engine::Size barSize = barSprite->getContentSize();
    hpBar->setPosition(frameSize.width / 2, frameSize.height - barSize.height - 5);
    // A starting value; refreshHpDisplay sets the real share further down.
    hpBar->setPercentage(100.f);

    const engine::Color4B colour(210, 248, 255, 255);
    hpCaptionLabel = engine::Label::createWithTTF("HP:", g->fontNameBold, 20);
    hpCaptionLabel->setTextColor(colour);
    hpCaptionLabel->setAnchorPoint(Vec2(1.f, 0.5f));
    hpValueLabel = engine::Label::createWithTTF(StrByHP(hp / 10), g->fontNameBold, 20);
    hpValueLabel->setTextColor(colour);
    hpValueLabel->setAnchorPoint(Vec2(0.f, 0.5f));

    const float captionY = frameSize.height - hpCaptionLabel->getContentSize().height - 10;
    hpCaptionLabel->setPosition(barSize.width / 2, captionY);
    const float valueW = hpValueLabel->getContentSize().width;
    // The value label is anchored at its left edge, so moving it back by half its width centres
    // it. With a bar 200 wide and a value 80 wide it spans 60 to 140, and the caption, anchored at
    // its right edge, ends at 20.
    hpValueLabel->setPosition(barSize.width / 2 - valueW / 2, captionY);
    hpCaptionLabel->setPositionX(hpValueLabel->getPositionX() - valueW / 2);
    hpFrame->addChild(hpBar);
    hpFrame->addChild(hpCaptionLabel);
    hpFrame->addChild(hpValueLabel);

    armRegeneration(5.f);

    hpCaptionLabel->setVisible(true);
    hpValueLabel->setVisible(true);
    refreshHpDisplay();

    const engine::Rect box = bossSprite->getBoundingBox();
    hpFrame->setPosition(box.size.width / 2, box.size.height - (type > 10 ? 100.f : 0.f));
    // The frame is a child of the boss and takes on its scale; the inverse cancels that, so the
    // frame keeps its size on a boss drawn at 0.9.
    hpFrame->setScale(1.f / bossScale);
    bossSprite->addChild(hpFrame, 100);
}

// Schedules a single tick, and recoverHPCallback arms the next one. The wait is an action of
// hpBar, so stopping the bar's actions cancels it. Arming without that while a tick is pending
// would start a second chain and heal twice as often.
void BossAI::armRegeneration(float delay) {
    if (!hpBar) return;
    hpBar->runAction(engine::Sequence::create(
        {engine::DelayTime::create(delay), engine::CallFunc::create([this] { recoverHPCallback(); })}));
}

// The frame follows the HP both ways: a regeneration out of the kill chance brings the
// number back even when no hit follows.
void BossAI::refreshHpDisplay() {
    const bool chance = isKillChance();
    if (hpFrame) {
        const char* picture = chance ? "UI/monster_kill_chance_frame_jp.png" : "UI/monster_hp_frame.png";
        // The picture is swapped only when it differs, as this runs after each hit and each tick.
        if (!hpFrame->getTexture() || hpFrame->getTexture()->getName() != picture) hpFrame->setTexture(picture);
    }
    if (hpCaptionLabel) hpCaptionLabel->setVisible(!chance);
    if (hpValueLabel) {
        hpValueLabel->setVisible(!chance);
        hpValueLabel->setString(StrByHP(hp / 10));
    }
    if (hpBar) hpBar->setPercentage(maxHp > 0 ? static_cast<float>(hp) / static_cast<float>(maxHp) * 100.f : 0.f);
}

// --- regeneration -------------------------------------------------------------------

void BossAI::recoverHPCallback() {
    Game* g = game();
    if (g->tutorialStatus < 4) {
        // During the early tutorial nothing heals, but the timer is armed again; without this,
        // regeneration would never start once the tutorial is past.
        armRegeneration(5.f);
        return;
    }
    const int64_t r = levelRecover(level);
    // Compared without forming hp + 10r, which can pass the int64 range.
    if (r <= maxHp / 10 - hp / 10 && sat::add(hp, sat::mul(10, r)) <= maxHp) {
        hp += 10 * r;
    } else {
        hp = maxHp;
    }
    // The tick saves the new HP, while getAttack and setBossHp change hp without writing it to the
    // store.
    store()->saveData(fmt("MY_BOSS_HP_BY_LEVEL_[%d]", level).c_str(), lld(hp), true);
    // Despite the key, the value stored is the amount of this tick in shown points, not a time.
    store()->saveData("MY_BOSS_HP_RECOVER_TIME", lld(r), true);

    refreshHpDisplay();

    if (hpFrame) {
        // The picture's cells follow character order from ',', so the '/' in front picks the
        // fourth cell, not a slash from a font.
        engine::Label* number = engine::Label::createWithCharMap("/" + StrByHP(r), "UI/numbers/num_text_yellow.png",
                                                                 20, 26, ',');
        number->setAnchorPoint(Vec2(0.f, 0.5f));
        const float x = hpFrame->getPositionX();
        number->setPosition(x, 60);
        hpFrame->addChild(number, 1);
        number->runAction(engine::Sequence::create(
            {engine::EaseInOut(engine::MoveTo::create(0.5f, Vec2(x, 100)), 0.8f), engine::FadeOut::create(0.5f),
             engine::CallFunc::create([this](engine::Node* n) { removeLabelCallBack(n); })}));
    }

    armRegeneration(5.f);
    // A positive value reports healing in shown points; recordGold uses negative values for gold.
    hpChange = r;

    if (regenEffect) {
        engine::Animation* sparkle = framesAnimation({"effects/regen01.png", "effects/regen02.png"}, 0.25f, false);
        regenEffect->runAction(engine::Sequence::create(
            {engine::Spawn::create({engine::Animate::create(sparkle), engine::FadeIn::create(0.25f)}),
             engine::FadeOut::create(0.1f)}));
    }
}

// --- damage -------------------------------------------------------------------------

void BossAI::getAttack(int64_t damage) {
    // Damage is in tenths. At the kill chance further damage is ignored: the kill itself comes
    // from a later summon that finds the boss in this state, not from the hit that emptied the
    // bar.
    if (hp < 10 || isDying) return;
    // A negative amount would otherwise heal the boss.
    if (damage <= 0) return;
    hp -= damage;
    // Less than one shown point left counts as none: 125 tenths hit by 120 leaves 5, which becomes
    // 0. The pending tick is cancelled first, so the 30 s wait replaces the usual 5 s instead of
    // running beside it.
    if (hp < 10) {
        hp = 0;
        if (hpBar) hpBar->stopAllActions();
        armRegeneration(30.f);
    }
    refreshHpDisplay();
}

// Reports what the boss really lost in shown points, not the strength of the blow: 125 tenths hit
// by 500 gives 12. A hit that getAttack ignores gives 0.
int64_t BossAI::takeHit(int64_t damage) {
    const int64_t before = hp / 10;
    getAttack(damage);
    return before - hp / 10;
}

// --- summons ------------------------------------------------------------------------

int BossAI::summonKind() const {
    // Later tests override earlier ones: the special summon flag beats the casino count, which
    // beats the saved type. A saved type outside 1 to 4 counts as 1.
    int kind = store()->loadData("DATA_SAVE_USER_CANNON_TYPE", 1, true);
    if (kind < 1 || kind > 4) kind = 1;
    if (store()->loadData("CASINO_SPECIAL_SUMMON_COURT", 0, true) > 0) kind = 5;
    if (game()->isSpecialSummon) kind = 6;
    return kind;
}

// Waits 0.85 s before the first flash. One flash lasts 0.15 s, so nine of them end 2.2 s after the
// call, while kind 5 flashes once.
void BossAI::startFlashing(int kind) {
    if (!bossSprite) return;
    engine::FiniteTimeAction* flash = engine::Sequence::create(
        {engine::TintTo::create(0.05f, 0, 0, 0), engine::DelayTime::create(0.09f),
         engine::TintTo::create(0.01f, 255, 255, 255)});
    bossSprite->runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.85f), engine::Repeat::create(flash, kind == 5 ? 1u : 9u)}));
}

namespace {
void stopAllOn(engine::Node* n) {
    if (n) n->stopAllActions();
}
}  // namespace

// The big explosion of a kill: it grows over the boss after `wait`, and the boss is
// removed as it starts to fade.
void BossAI::startKillExplosion(float wait) {
    engine::Sprite* boom = engine::Sprite::create(fmt("effects/Cannoneffects/explosion0%d.png", engine::rand() % 2 + 1));
    const engine::Size bs = bossSprite->getContentSize();
    boom->setPosition(bs.width / 2, bs.height / 2);
    boom->setScale(0.f);
    bossSprite->addChild(boom);
    std::vector<engine::FiniteTimeAction*> steps;
    // The steps run on the explosion, not on the boss, so the boss's own actions do not delay
    // them. The removal follows the growth, 0.5 s after the wait ends.
    if (wait > 0.f) steps.push_back(engine::DelayTime::create(wait));
    steps.push_back(engine::EaseInOut(engine::ScaleTo::create(0.5f, 2.f), 3.f));
    steps.push_back(engine::CallFunc::create(
        [] { AudioManager::getInstance()->playSfx("sounds/SFX/explosion_big.mp3", false); }));
    steps.push_back(engine::CallFunc::create([this] { removeAllCallBack(); }));
    steps.push_back(engine::FadeOut::create(0.5f));
    boom->runAction(engine::Sequence::create(steps));
}

// A killing summon has landed: the boss takes no more damage and stands still, and the
// main screen locks the touch until the victory.
void BossAI::beginDying() {
    isDying = true;
    stopAllOn(hpFrame);
    stopAllOn(shadowSprite);
    stopAllOn(bossSprite);
    pauseRequest = true;
}

// The main base's summon level, element 0 of the stored levels, within the table.
int BossAI::summonLevel() const { return std::clamp(game()->layerLevel[0], 0, 3); }

// Returns false when this summon kills the boss and true otherwise, also when there is no boss
// sprite. A hit that brings the HP to zero still returns true; the next summon makes the kill.
bool BossAI::cannonAttack() {
    moveToTopRequest = true;
    const int kind = summonKind();
    if (!bossSprite) return true;

    // Below one whole point the boss is at its kill chance, also at 1-9 tenths.
    if (isKillChance()) {
        // Comes before the flash, because it stops all actions on the boss sprite and would cancel
        // a flash already started.
        beginDying();
        startFlashing(kind);
        payLater(summonPay(false));
        // Each layer beyond the first adds 0.05 s: with 3 layers the wait is 0.1 + 0.5 + 1.4 = 2
        // s.
        startKillExplosion(static_cast<float>(game()->enabledLayers - 1) * 0.05f + 0.5f + 1.4f);
        return false;
    }

    startFlashing(kind);
    int64_t damage;
    const int64_t levelMax = levelMaxHp(level);
    if (store()->loadData("CASINO_SPECIAL_SUMMON_COURT", 0, true) > 0) {
        damage = sat::growByFloat(levelMax, 0.3f);
    } else if (game()->isSpecialSummon) {
        damage = sat::growByFloat(levelMax, 0.5f);
    } else {
        // The table is in shown points, so level 1 deals 5000 points, or 50000 tenths.
        damage = sat::mul(10, summonPower[summonLevel()]);
    }
    SummonPay pay = summonPay(true);
    // hpTaken is capped by the HP that was left, but the gold in pay is not: a strong summon on a
    // weak boss pays in full.
    pay.hpTaken = takeHit(damage);
    payLater(pay);
    return true;
}

// Follows the same kill and hit paths as cannonAttack, but pays at once, and its hit takes half of
// the level's maximum whatever the summon kind. The return value means the same.
bool BossAI::crystalAttack() {
    moveToTopRequest = true;
    if (!bossSprite) return true;
    Game* g = game();
    if (isKillChance()) {
        beginDying();
        paySummon(summonPay(false));
        bossSprite->runAction(engine::EaseSineOut(engine::FadeOut::create(2.f)));
        g->shakeTime = 0.6f;

        startKillExplosion(0.f);
        // The layer manager may be absent, in which case the kill goes on without this effect.
        if (LayerManager* lm = LayerManager::getInstance()) lm->ExplosionCharacters();
        return false;
    }
    g->shakeTime = 0.3f;
    SummonPay pay = summonPay(true);
    bossSprite->runAction(engine::Sequence::create({engine::TintTo::create(0.05f, 0, 0, 0),
                                                    engine::DelayTime::create(0.09f),
                                                    engine::TintTo::create(0.01f, 255, 255, 255)}));
    pay.hpTaken = takeHit(sat::growByFloat(levelMaxHp(level), 0.5f));
    paySummon(pay);
    return true;
}

void BossAI::CannonAddCoinCallBack(bool hit) { paySummon(summonPay(hit)); }

// What a summon pays, fixed when it lands: a later kill or a new boss level cannot change it.
// The casino count or the legendary flag it uses is spent when it pays.
BossAI::SummonPay BossAI::summonPay(bool hit) const {
    const Game* g = game();
    const bool casino = store()->loadData("CASINO_SPECIAL_SUMMON_COURT", 0, true) > 0;
    SummonPay pay;
    pay.hit = hit;
    pay.spends = g->isSpecialSummon ? SummonPay::kLegendary : casino ? SummonPay::kCasino : SummonPay::kNothing;
    const int64_t levelMax = levelMaxHp(level);
    switch (pay.spends) {
        case SummonPay::kLegendary: pay.gold = sat::growByFloat(levelMax, 0.5f); break;
        case SummonPay::kCasino: pay.gold = sat::growByFloat(levelMax, 0.3f); break;
        default: pay.gold = hit ? summonPower[summonLevel()] : levelKillReward(level); break;
    }
    // A special summon's kill pays ten times its hit; a normal one pays in shown gold.
    if (!hit || pay.spends == SummonPay::kNothing) pay.gold = sat::mul(10, pay.gold);
    return pay;
}

// The pay of a main-base summon comes 1 s after its hit. It waits on the field, which
// lives on, not on the boss, whose actions a kill stops.
void BossAI::payLater(const SummonPay& pay) {
    engine::Node* holder = bossSprite && bossSprite->getParent() ? bossSprite->getParent() : bossSprite;
    if (!holder) return;
    // The callback holds its own copy of the payment, since the caller's is gone by the time it
    // runs. This object must still exist then.
    holder->runAction(engine::Sequence::create(
        {engine::DelayTime::create(1.f), engine::CallFunc::create([this, pay] { paySummon(pay); })}));
}

void BossAI::paySummon(const SummonPay& pay) {
    Game* g = game();
    if (pay.spends == SummonPay::kLegendary) {
        g->isSpecialSummon = false;
    } else if (pay.spends == SummonPay::kCasino) {
        // Read again at payment time, as the count may have changed during the wait; the test
        // keeps it from going below zero.
        const int count = store()->loadData("CASINO_SPECIAL_SUMMON_COURT", 0, true);
        if (count > 0) store()->saveData("CASINO_SPECIAL_SUMMON_COURT", count - 1, true);
    }
    bool ok = false;
    // A missing or damaged total counts as 0, so ok needs no test here.
    int64_t total = parseInt64(store()->loadData("TOTAL_CANNON_ATTACK_ADD_COIN", std::string("0"), true), &ok);
    recordGold(pay.gold);
    g->addCoin(pay.gold);
    total = sat::add(total, pay.gold);
    // A kill pays gold but shows no red number and adds nothing to hpTaken.
    if (pay.hit) {
        hpTaken = sat::add(hpTaken, pay.hpTaken);
        floatHpTaken(pay.hpTaken, -0.5f * (bossSprite ? bossSprite->getBoundingBox().size.height : 0.f), true);
    }
    store()->saveData("TOTAL_CANNON_ATTACK_ADD_COIN", lld(total), true);
}

// The red number under the HP frame: the shown HP that the hit took.
void BossAI::floatHpTaken(int64_t taken, float y, bool grow) {
    if (!hpFrame) return;
    engine::Label* number =
        engine::Label::createWithCharMap("-" + StrByHP(taken), "UI/numbers/num_text_red.png", 20, 26, ',');
    number->setAnchorPoint(Vec2(0.5f, 0.5f));
    hpFrame->addChild(number, 1);
    if (grow) {
        number->setPosition(hpFrame->getBoundingBox().size.width / 2, y);
        // Two actions run side by side on the same label. Growing and fading take 1 + 0.5 s, the
        // same as the 1.5 s move, whose last step removes the label once it has faded out.
        number->setScale(0.f);
        number->runAction(engine::Sequence::create(
            {engine::EaseInOut(engine::ScaleTo::create(1.f, 1.2f), 0.8f), engine::FadeOut::create(0.5f)}));
        number->runAction(engine::Sequence::create(
            {engine::EaseInOut(engine::MoveBy::create(1.5f, Vec2(0, 200)), 0.8f),
             engine::CallFunc::create([this](engine::Node* n) { removeLabelCallBack(n); })}));
    } else {
        const float w = hpFrame->getContentSize().width;
        number->setPosition(w / 2, y);
        number->runAction(engine::Sequence::create(
            {engine::EaseInOut(engine::MoveTo::create(0.5f, Vec2(w / 2, y - 40)), 0.8f), engine::FadeOut::create(0.5f),
             engine::CallFunc::create([this](engine::Node* n) { removeLabelCallBack(n); })}));
    }
}

// Gold paid since the main screen last looked, in tenths (it floats one number a frame).
void BossAI::recordGold(int64_t paid) {
    if (paid <= 0) return;
    // Payments add up as a negative number: -300 and a payment of 200 make -500. A healing value
    // that has not been read is replaced, not mixed in, since its sign and unit differ.
    hpChange = hpChange < 0 ? -sat::add(-hpChange, paid) : -paid;
}

// Hands over the sum and clears it, so each hit is reported once; a second reader would get 0.
int64_t BossAI::HpTakenBySummon() {
    const int64_t t = hpTaken;
    hpTaken = 0;
    return t;
}

// --- the kill -----------------------------------------------------------------------

void BossAI::removeAllCallBack() {
    // bossSprite keeps its value after the sprite leaves the scene, so MoveAction relies on this
    // flag to stay still.
    isDead = true;
    BattleRecManager* rec = BattleRecManager::getInstance();
    rec->AddRec(type, engine::nowSeconds());
    rec->saveData();

    // The HP frame and its labels leave the scene with the boss sprite; the sparkle goes
    // too, so that kills do not pile up invisible sparkles.
    if (shadowSprite) shadowSprite->removeFromParentAndCleanup(false);
    if (bossSprite) bossSprite->removeFromParentAndCleanup(false);
    if (regenEffect) regenEffect->removeFromParentAndCleanup(false);
    // Clears each fireball before its layer goes, so that the touch and attack checks find no slot
    // in flight after the kill.
    for (int i = 0; i < kFireballSlots; ++i) {
        if (fireballInFlight[i]) removeEnemy(i);
        fireballIntercepted[i] = false;
        fireballInFlight[i] = false;
    }
    if (fireballLayer) fireballLayer->removeFromParentAndCleanup(false);
    game()->isBossAttacking = false;
}

void BossAI::removeLabelCallBack(engine::Node* label) {
    if (label) label->removeFromParentAndCleanup(true);
}

void BossAI::removeSpriteCallBack(engine::Node* sprite) {
    if (sprite) sprite->removeFromParentAndCleanup(true);
}

// Clears the value on reading. Positive is healing in shown points and negative is gold in tenths,
// so the caller must look at the sign before using the amount.
int64_t BossAI::HpChangeByRecoveryOrCannon() {
    const int64_t c = hpChange;
    hpChange = 0;
    return c;
}

// Takes tenths and clamps them to 0 to maxHp. It does not redraw the bar or the labels;
// refreshHpDisplay does that.
void BossAI::setBossHp(int64_t value) {
    if (value < 0) value = 0;
    if (value > maxHp) value = maxHp;
    hp = value;
}

void BossAI::PressShareAddRecoveryPoint() {
    Game* g = game();
    const int64_t amount = TitleScene::shareBonus(g->battlePower, g->morale);
    recordGold(amount);
    // recordGold drops amounts of zero or less by itself, but addCoin is called directly and so
    // has its own test.
    if (amount > 0) g->addCoin(amount);
    store()->saveData("DATA_SAVE_SCORE", lld(g->gold), true);
    store()->saveData("DATA_SAVE_TOTAL_SCORE", lld(g->totalGold), true);
}

void BossAI::PressRateNow() {
    Game* g = game();
    // In tenths, so the reward is 20000 in shown gold.
    recordGold(200000);
    g->addCoin(200000);
    store()->saveData("DATA_SAVE_SCORE", lld(g->gold), true);
    store()->saveData("DATA_SAVE_TOTAL_SCORE", lld(g->totalGold), true);
}

// --- special unit -------------------------------------------------------------------

bool BossAI::onTouchBossForSpecialUnit(engine::Touch* touch, float offsetY) {
    if (!touch || !bossSprite) return false;
    const Vec2 p = touch->getLocation();
    const Vec2 b = bossSprite->getPosition();
    // The touch area reaches half a screen to each side of the boss: on a screen 720 wide with the
    // boss at 360, it spans the whole width. offsetY shifts the boss's box, not the touch point.
    const int w = static_cast<int>(Game::SCREEN_SIZE.x / 2);
    const int h = static_cast<int>(bossSprite->getContentSize().height / 2 + 100);
    const int bx = static_cast<int>(b.x);
    const int by = static_cast<int>(b.y + offsetY);
    return bx - w < p.x && p.x < bx + w && by - h < p.y && p.y < by + h;
}

void BossAI::getAttackByUnit(int64_t amount) {
    // The amount comes in shown points. The number that floats up is what the boss lost, which can
    // be less.
    const int64_t taken = takeHit(sat::mul(10, amount));
    floatHpTaken(taken, 0.f, false);
}

void BossAI::getCoinByUnit(int64_t amount) {
    const int64_t paid = sat::mul(10, amount);
    recordGold(paid);
    engine::log("%lld", static_cast<long long>(amount));
    game()->addCoin(paid);
}

// --- appearance ---------------------------------------------------------------------

engine::Sprite* BossAI::createShadow(int) {
    const int t = typeIndex() + 1;
    engine::Sprite* s = engine::Sprite::create(fmt2("Boss/%02d/%02d_shadow.png", t, t));
    if (bossSprite) {
        s->setPosition(bossSprite->getPosition());
        s->setScale(bossSprite->getScaleX(), bossSprite->getScaleY());
        s->setAnchorPoint(bossSprite->getAnchorPoint());
    }
    shadowSprite = s;
    keepShadow_ = s;
    return s;
}

engine::Sprite* BossAI::createShield(int lv) {
    engine::Sprite* s = engine::Sprite::create("effects/regen01.png");
    // Depends on homePosition, so create has to run first for the same level.
    s->setPosition(Game::SCREEN_CENTER.x, homePosition.y + 60);
    shieldY = static_cast<int>(s->getPositionY() - s->getContentSize().height / 2);
    if (bossSprite) s->setAnchorPoint(bossSprite->getAnchorPoint());
    // Stays invisible until a regeneration tick fades it in and out again.
    s->setOpacity(0);
    game()->bossShieldEnabled =
        store()->loadData(fmt("MY_BOSS_SHIELD_ENABLED_BY_LEVEL_[%d]", lv).c_str(), false, true);
    regenEffect = s;
    keepShield_ = s;
    return s;
}

void BossAI::PlayIdleAnimation() {
    if (!bossSprite) return;
    // This stops whatever the boss is doing, including an entry walk or a flash, so it belongs at
    // a moment when neither is running.
    bossSprite->stopAllActions();
    stopAllOn(shadowSprite);
    const int t = typeIndex() + 1;
    const int n = idleFrameCount[t - 1];
    if (n > 1) {
        // In the tables only types 8 and 10 have more than one idle picture. Once this is set,
        // MoveAction leaves them standing, and create is what clears it.
        isIdleAnimating = true;
        std::vector<std::string> frames;
        for (int i = 1; i <= n; ++i) frames.push_back(fmt3("Boss/%02d/%02d_idle%02d.png", t, t, i));
        // The first picture also closes the loop, so type 8 plays 1, 2, 3, 1 in one second and
        // holds picture 1 for two frames where the loop restarts.
        frames.push_back(fmt2("Boss/%02d/%02d_idle01.png", t, t));
        bossSprite->runAction(
            engine::RepeatForever::create(engine::Animate::create(framesAnimation(frames, 0.25f, true))));
    }
    const int sn = shadowFrameCount[t - 1];
    if (sn > 1 && shadowSprite) {
        std::vector<std::string> frames;
        for (int i = 1; i <= sn; ++i) frames.push_back(fmt3("Boss/%02d/%02d_shadow%02d.png", t, t, i));
        frames.push_back(fmt2("Boss/%02d/%02d_shadow01.png", t, t));
        shadowSprite->runAction(
            engine::RepeatForever::create(engine::Animate::create(framesAnimation(frames, 0.25f, true))));
    }
}

void BossAI::moveToCreatePoint() {
    if (!bossSprite) return;
    const int t = typeIndex() + 1;
    std::vector<std::string> frames;
    for (int i = 1; i <= walkFrameCount[t - 1]; ++i) frames.push_back(fmt3("Boss/%02d/%02d_walk0%d.png", t, t, i));
    engine::Animation* walk = framesAnimation(frames, 0.25f, true);
    // Boss and shadow both wait 1 s and then move for 1 s, so they arrive together; a change to
    // one timing needs the same change in the other.
    bossSprite->runAction(engine::Sequence::create(
        {engine::DelayTime::create(1.f),
         engine::Spawn::create({engine::Animate::create(walk), engine::MoveTo::create(1.f, homePosition)})}));
    if (shadowSprite) {
        // The callback hangs on the shadow and comes 4 s after the start, 2 s after the arrival.
        // Without a shadow sprite it is not called.
        shadowSprite->runAction(engine::Sequence::create(
            {engine::DelayTime::create(1.f), engine::MoveTo::create(1.f, homePosition), engine::DelayTime::create(2.f),
             engine::CallFunc::create([this] { NendForNowBossCallBack(); })}));
    }
}

void BossAI::NendForNowBossCallBack() {
    if (level >= 4) game()->ShowInterstitial();
}

void BossAI::MoveAction() {
    if (!bossSprite || isDead) return;
    // Any running action on the boss, such as a flash or the entry walk, blocks a new walk, so
    // repeated calls do not pile walks up.
    if (isMoving || bossSprite->getNumberOfRunningActions() > 0 || isDying || isIdleAnimating) return;
    bossSprite->stopAllActions();
    stopAllOn(shadowSprite);
    // Stops the frame's own flips. The regeneration timer is an action of hpBar and goes on.
    stopAllOn(hpFrame);

    const int t = typeIndex() + 1;
    std::vector<std::string> frames;
    for (int i = 1; i <= walkFrameCount[t - 1]; ++i) {
        // Types from 11 on glide with their idle pictures, because their walk pictures serve for
        // the stomp below.
        frames.push_back(t <= 10 ? fmt3("Boss/%02d/%02d_walk0%d.png", t, t, i)
                                 : fmt3("Boss/%02d/%02d_idle%02d.png", t, t, i));
    }
    engine::Animation* moving = framesAnimation(frames, 0.25f, true);

    const int a = engine::rand() % 3;
    const int b = engine::rand() % 3;
    const int dx = engine::rand() % 60;
    const int dy = engine::rand() % 60;
    const Vec2 from = bossSprite->getPosition();
    // Each axis moves by -d, 0 or +d: with dx = 40, a value of a = 0 gives -40, 1 gives 0 and 2
    // gives +40. Types 10 and 15 ignore this and head for home.
    Vec2 target(from.x - dx + dx * a, from.y - dy + dy * b);
    if (t == 10 || t == 15) target = homePosition;

    const float s = bossScale;
    // A negative x scale mirrors the boss for moves to the right. The HP frame is its child and
    // would be mirrored too, so it gets the inverse with the same sign: -1/s times -s is 1, and
    // the text stays readable.
    Vec2 outScale(s, s), backScale(-s, s), frameOut(1 / s, 1 / s), frameBack(-1 / s, 1 / s);
    if (from.x < target.x) {
        outScale = Vec2(-s, s);
        backScale = Vec2(s, s);
        frameOut = Vec2(-1 / s, 1 / s);
        frameBack = Vec2(1 / s, 1 / s);
    }
    isMoving = true;

    auto face = [](const Vec2& sc) {
        return engine::CallFunc::create([sc](engine::Node* n) { n->setScale(sc.x, sc.y); });
    };
    std::vector<engine::FiniteTimeAction*> steps = {
        face(outScale),
        engine::Spawn::create({engine::Animate::create(moving), engine::MoveTo::create(1.f, target)})};
    if (t >= 11) {
        std::vector<std::string> stomp;
        for (int i = 1; i <= 4; ++i) stomp.push_back(fmt3("Boss/%02d/%02d_walk0%d.png", t, t, i));
        // The four stomp pictures take 0.8 s and the delay after them 0.2 s, the same 1 s that
        // other types stand still. The fixed timings of shadow and HP frame depend on this sum.
        steps.push_back(engine::Animate::create(framesAnimation(stomp, 0.2f, false)));
        steps.push_back(engine::CallFunc::create([] {
            if (LayerManager* lm = LayerManager::getInstance()) lm->ExplosionCharacters();
        }));
        steps.push_back(engine::DelayTime::create(0.2f));
    } else {
        steps.push_back(engine::DelayTime::create(1.f));
    }
    steps.push_back(face(backScale));
    steps.push_back(engine::Spawn::create({engine::Animate::create(moving), engine::MoveTo::create(1.f, homePosition)}));
    // Runs 3 s after the start, as the last step of the walk, and lets the next one begin.
    steps.push_back(engine::CallFunc::create([this] { isMoving = false; }));
    bossSprite->runAction(engine::Sequence::create(steps));

    if (shadowSprite) {
        // The shadow goes back to where it started, while the boss goes to homePosition.
        const Vec2 shadowFrom = shadowSprite->getPosition();
        shadowSprite->runAction(engine::Sequence::create(
            {face(outScale), engine::MoveTo::create(1.f, target), engine::DelayTime::create(1.f), face(backScale),
             engine::MoveTo::create(1.f, shadowFrom)}));
    }
    if (hpFrame) {
        // Turns back after 2 s, at the moment the boss does.
        hpFrame->runAction(engine::Sequence::create(
            {face(frameOut), engine::DelayTime::create(2.f), face(frameBack), engine::DelayTime::create(1.f)}));
    }
}

Vec2 BossAI::getPosition() const { return bossSprite ? bossSprite->getPosition() : homePosition; }

engine::Size BossAI::getBossSpSize() const {
    if (!bossSprite) return engine::Size();
    const engine::Size c = bossSprite->getContentSize();
    // The content size leaves out the scale, so bossScale is applied here. Types from 11 on count
    // a tenth of their height: a picture 600 high gives 60.
    return engine::Size(c.width * bossScale, c.height * bossScale * hitHeightFactor[typeIndex()]);
}

int BossAI::AttackArea() const { return attackArea[typeIndex()]; }
float BossAI::AttackScaleY() const { return attackScaleY[typeIndex()]; }
int BossAI::AddLayerY() const { return addLayerY[typeIndex()]; }

// --- fireball slots -----------------------------------------------------------------

engine::Node* BossAI::SetUpEnemyAttackMenu() {
    // The layer starts empty and unattached; the caller has to add it to the scene.
    fireballLayer = engine::Node::create();
    keepLayer_ = fireballLayer;
    return fireballLayer;
}

bool BossAI::onTouchBegan(engine::Touch* touch, engine::Event*, float offsetY) {
    if (!touch) return false;
    const Vec2 p = touch->getLocation();
    for (int i = 0; i < kFireballSlots; ++i) {
        engine::Sprite* f = fireballSprites[i];
        // A slot counts only when it is in flight and has a sprite, so its other values may be
        // stale.
        if (!fireballInFlight[i] || !f) continue;
        const int fx = static_cast<int>(f->getPositionX());
        const int w = static_cast<int>(f->getContentSize().width / 2 + 10);
        const int fy = static_cast<int>(f->getPositionY() + offsetY + 100);
        const int h = static_cast<int>(f->getContentSize().height / 2 + 10);
        // The box is the fireball's half size plus 10, moved up by offsetY + 100. The lowest slot
        // number wins where boxes overlap, and one touch takes at most one fireball.
        if (fx - w < p.x && p.x < fx + w && fy - h < p.y && p.y < fy + h) {
            EnemyTouch(fireballTargets[i], i);
            return true;
        }
    }
    return false;
}

bool BossAI::isFireEnemy() const {
    for (bool f : fireballInFlight)
        if (f) return true;
    return false;
}

Vec2 BossAI::myEnemyPoint() const {
    // The lowest fireball, compared by its own height, then made relative to the screen centre.
    bool any = false;
    float lowest = 0;
    for (int i = 0; i < kFireballSlots; ++i) {
        if (!fireballInFlight[i] || !fireballSprites[i]) continue;
        const float y = fireballSprites[i]->getPositionY();
        // The first fireball is taken whatever its height. Without the flag, the starting 0 would
        // beat every fireball above it.
        if (!any || y < lowest) {
            lowest = y;
            any = true;
            engine::log("myEnemy Fire Y = %f", static_cast<double>(y));
        }
    }
    // x is always 0. With fireballs at 900 and 400 and the centre at 640, y is 400 - 640 = -240;
    // with none in flight the result is a default Vec2.
    return any ? Vec2(0, lowest - Game::SCREEN_CENTER.y) : Vec2();
}

// Gives each intercept point once, then resets it to a default Vec2, which stands for no new
// intercept.
Vec2 BossAI::GetEnemyPoint() {
    const Vec2 p = lastInterceptPoint;
    lastInterceptPoint = Vec2();
    return p;
}

void BossAI::removeEnemy(int slot) {
    if (slot < 0 || slot >= kFireballSlots) return;
    if (fireballSprites[slot]) fireballSprites[slot]->removeFromParentAndCleanup(true);
    if (fireballShadows[slot]) fireballShadows[slot]->removeFromParentAndCleanup(true);
    // The pointers are cleared because the removed sprites may be freed; a second call for the
    // same slot then finds nothing to remove.
    fireballSprites[slot] = nullptr;
    fireballShadows[slot] = nullptr;
    fireballIntercepted[slot] = false;
    fireballInFlight[slot] = false;
    fireballSerial[slot] = 0;
    // Has to follow the clearing above, or isFireEnemy would still count this slot and the attack
    // would seem to go on after its last fireball.
    game()->isBossAttacking = isFireEnemy();
}
