// The boss's fireballs: the throw at a floor, the landing that destroys it, and the dragon
// knight that a tap sends up to shoot a fireball down for gold.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GameEngine/AudioManager.h"
#include "GameEngine/DataManager.h"
#include "battle/BossAI.h"
#include "battle/Saturating.h"
#include "core/AchManager.h"
#include "core/Game.h"
#include "engine/Actions.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Time.h"

using engine::Vec2;

namespace {

DataManager* store() { return DataManager::getInstance(); }
Game* game() { return Game::getInstance(); }

// Fireball pictures name the boss type by two digits, tens then units.
std::string typePicture(const char* pattern, int type) {
    // Type 7 gives the digits "07" and type 12 gives "12", so the pattern must hold exactly two %d
    // in that order. snprintf cuts a path that would not fit instead of writing past the buffer.
    char buf[96];
    std::snprintf(buf, sizeof buf, pattern, type / 10, type % 10);
    return buf;
}
// Only the frame's last digit varies, since the 0 before it is fixed: type 7, frame 2 gives
// "07_attack02.png".
std::string framePicture(int type, int frame) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "effects/Fireballs/%d%d_attack0%d.png", type / 10, type % 10, frame);
    return buf;
}

// Adds one to a "%lld" record; a damaged text counts from 0.
void addToRecord(const char* key) {
    const std::string text = store()->loadData(key, std::string("0"), true);
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // Text after the number also counts as damage: "12x" is read as 0 and the record becomes 1. A
    // number too large for long long comes back from strtoll as the largest value, which is why
    // the step up uses sat::add and not a plain +.
    if (end == text.c_str() || *end != '\0') v = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(sat::add(v, 1)));
    store()->saveData(key, std::string(buf), true);
}

// Tutorial steps compared with tutorialStatus. At 12 taps on fireballs are ignored and the landing
// moves on to 13; at 16 the fireball hangs still and shooting it down moves on to 17.
constexpr int kTutorialLanding = 12;
constexpr int kTutorialInterception = 16;

}  // namespace

// Throws a fireball in the lowest free slot. The throw ends in one of two ways: its action chain
// reaches disableAnCategoryCallBack, or a tap in EnemyTouch sends a knight whose arrival stops
// that chain. The slot stays taken until removeEnemy is called for it.
void BossAI::AttackEnemy(int floor) {
    if (floor < 1 || floor > 9 || !fireballLayer || !bossSprite) return;
    int slot = -1;
    for (int i = 0; i < kFireballSlots; ++i) {
        if (!fireballInFlight[i]) {
            slot = i;
            break;
        }
    }
    // With all slots in flight the throw is dropped before the siren, the record or
    // isBossAttacking change.
    if (slot < 0) return;

    Game* g = game();
    AudioManager::getInstance()->playSfx("sounds/SFX/factory_siren1.mp3", true);
    addToRecord("TOTAL_BOSS_ATTACK_COURT");
    g->isBossAttacking = true;

    // The x lies from 150 left of the screen centre to 149 right of it; the height is 700 for
    // floor 1 and 2700 for floor 9.
    const Vec2 target(Game::SCREEN_CENTER.x - 150 + static_cast<float>(engine::rand() % 300),
                      static_cast<float>(250 * floor + 450));
    fireballTargets[slot] = target;

    // Picture names count types from 1, the per-type arrays from 0, hence t - 1 below.
    const int t = typeIndex() + 1;
    const Vec2 from = bossSprite->getPosition();
    engine::Sprite* fireball = engine::Sprite::create(typePicture("effects/Fireballs/%d%d_attack01.png", t));
    fireball->setPosition(from);
    fireball->setOpacity(0);
    fireballLayer->addChild(fireball, 1);
    fireballSprites[slot] = fireball;
    const float height = fireball->getContentSize().height;
    const bool tutorial = g->tutorialStatus == kTutorialInterception;
    // Lower floors take longer: with enabledLayers 6, floor 5 takes 5 s and floor 2 takes (5 - 2)
    // * 3 + 5 = 14 s.
    const float flight = static_cast<float>((g->enabledLayers - 1) - floor) * 3.0f + 5.0f;

    // Clears the pointer of the slot's previous throw, because types without a shadow leave it
    // unset and the interception tests it for null.
    fireballShadows[slot] = nullptr;
    if (hasFireballShadow[t - 1]) {
        engine::Sprite* shadow =
            engine::Sprite::create(typePicture("effects/Fireballs/%d%d_attack_shadow.png", t));
        shadow->setPosition(from.x, from.y - 60);
        fireballLayer->addChild(shadow, 0);
        fireballShadows[slot] = shadow;
        if (tutorial) {
            shadow->runAction(engine::Sequence::create(
                {engine::DelayTime::create(0.3f), engine::MoveTo::create(1.f, Vec2(from.x, from.y - 230))}));
        } else {
            // The delay equals the fireball's fade-in, so both set off together and travel for the
            // same time. The shadow stops 30 lower, where the fireball drops in its last 0.1 s.
            shadow->runAction(engine::Sequence::create(
                {engine::DelayTime::create(0.3f),
                 engine::MoveTo::create(flight, Vec2(target.x, target.y + height / 2 - 30)),
                 engine::FadeOut::create(0.5f)}));
        }
    }

    std::vector<std::string> frames;
    for (int k = 1; k <= fireballFrameCount[t - 1]; ++k) frames.push_back(framePicture(t, k));
    engine::Animation* burning = engine::Animation::create(frames, 0.2f);
    burning->setRestoreOriginalFrame(false);
    // Runs beside the movement chain as a separate action, so the flames keep cycling however long
    // the flight lasts.
    fireball->runAction(engine::RepeatForever::create(engine::Animate::create(burning)));

    if (tutorial) {
        // The tutorial's fireball hangs below the boss until it is tapped.
        fireball->runAction(engine::Sequence::create(
            {engine::FadeIn::create(0.3f), engine::MoveTo::create(1.f, Vec2(from.x, from.y - 200))}));
    } else {
        // The landing is the last step of the sprite's own chain. Stopping the sprite's actions
        // therefore cancels it, which is how a fireball that was shot down spares its floor.
        fireball->runAction(engine::Sequence::create(
            {engine::FadeIn::create(0.3f), engine::MoveTo::create(flight, Vec2(target.x, target.y + height / 2)),
             engine::MoveTo::create(0.1f, Vec2(target.x, target.y + height / 2 - 30)),
             engine::CallFunc::create([this, floor, slot] { disableAnCategoryCallBack(floor, slot); })}));
    }

    fireballIntercepted[slot] = false;
    fireballInFlight[slot] = true;
    // Skips 0 when the counter wraps, since 0 marks a free slot.
    if (++lastFireballSerial_ == 0) ++lastFireballSerial_;
    fireballSerial[slot] = lastFireballSerial_;
}

// Landing of a fireball: the floor is disabled in memory and in the saved data, under a key ending
// in "_[3]" for floor 3, and then the slot is given up.
void BossAI::disableAnCategoryCallBack(int floor, int slot) {
    if (slot < 0 || slot >= kFireballSlots || floor < 1 || floor > 9) return;
    Game* g = game();
    AudioManager::getInstance()->stopSfx();
    g->disableCategory[floor] = true;
    baseHitFlag = true;
    if (g->tutorialStatus == kTutorialLanding) {
        g->tutorialStatus = 13;
        store()->saveData("DATA_SAVE_TUTORIAL_STATUS", 13, true);
    }
    char key[64];
    std::snprintf(key, sizeof key, "%s_[%d]", "DATA_SAVE_USER_DISABLE_CATEGORY", floor);
    store()->saveData(key, true, true);
    removeEnemy(slot);
}

void BossAI::EnemyTouch(Vec2 target, int slot) {
    if (slot < 0 || slot >= kFireballSlots || !fireballInFlight[slot] || !fireballSprites[slot]) return;
    Game* g = game();
    // One fireball gets one knight; further taps on it do nothing.
    if (fireballIntercepted[slot] || g->tutorialStatus == kTutorialLanding) return;
    if (g->tutorialStatus == kTutorialInterception && g->tutorialSubStep == 1) {
        g->tutorialSubStep = 7;
        g->tutorialFingerShown = false;
    }

    engine::Sprite* fireball = fireballSprites[slot];
    const Vec2 at = fireball->getPosition();
    // The knight aims ahead of the falling fireball, by one eighteenth of the way left to the
    // target. With 800 left to fall, dy is -44. The cast drops the fraction, so a tap counts only
    // from 126 above the target, where dy reaches -7.
    const int dx = static_cast<int>((target.x - at.x) * 0.5f / 9);
    const int dy = static_cast<int>((target.y - at.y) * 0.5f / 9);
    // Too close to its floor: the knight could not meet it in time.
    if (dy >= -6) return;

    AudioManager::getInstance()->playSfx("sounds/SFX/missile_lockon.mp3", false);
    addToRecord("TOTAL_KILL_ENEMY_COURT");

    const engine::Size fs = fireball->getContentSize();
    // The marks are children of the fireball and so fall with it; each starts 0.05 s after the one
    // before and shrinks onto it.
    for (int k = 0; k < 3; ++k) {
        char path[48];
        std::snprintf(path, sizeof path, "effects/lock_on_0%d.png", k + 1);
        engine::Sprite* mark = engine::Sprite::create(path);
        mark->setPosition(fs.width / 2, fs.height / 2);
        mark->setOpacity(0);
        mark->setScale(1.6f);
        fireball->addChild(mark, 500);
        mark->runAction(engine::Sequence::create(
            {engine::DelayTime::create(static_cast<float>(k) * 0.05f),
             engine::Spawn::create({engine::ScaleTo::create(0.15f, 1.f), engine::FadeIn::create(0.15f)})}));
    }

    fireballIntercepted[slot] = true;

    engine::Sprite* knight = engine::Sprite::create("effects/Fireballs/knight.png");
    const float kh = knight->getContentSize().height;
    const Vec2 start(Game::SCREEN_CENTER.x - 300 + static_cast<float>(engine::rand() % 600),
                     at.y - kh - Game::SCREEN_SIZE.y);
    knight->setPosition(start);
    // The knight carries the throw it was sent at.
    knight->setTag(static_cast<int>(fireballSerial[slot]));
    fireballLayer->addChild(knight, 500);

    // Tilt from the vertical towards the fireball, whose height above the start is the divisor.
    // For 100 sideways and 1000 up it is about 5.7 degrees, positive when the fireball is to the
    // right.
    float a = std::atan(std::fabs(start.x - at.x) / (kh + Game::SCREEN_SIZE.y));
    if (!(at.x > start.x)) a = -a;
    const float degrees = a * 57.29578f;
    engine::log("%f", static_cast<double>(degrees));
    knight->setRotation(degrees);
    knight->runAction(engine::Sequence::create(
        {engine::MoveTo::create(0.5f, Vec2(at.x + static_cast<float>(dx), at.y + static_cast<float>(dy) - kh / 2 + 10)),
         engine::CallFunc::create([this, slot](engine::Node* n) { RemoveEnemyBtnCallback(n, slot); })}));
}

void BossAI::RemoveEnemyBtnCallback(engine::Node* knight, int slot) {
    if (!knight) return;
    // The serial check matters when the slot was freed and reused during the knight's 0.5 s climb:
    // the slot is in flight again, but with another throw.
    const bool ours = slot >= 0 && slot < kFireballSlots && fireballInFlight[slot] && fireballSprites[slot] &&
                      static_cast<uint32_t>(knight->getTag()) == fireballSerial[slot];
    if (!ours) {
        // Its fireball landed (or the boss fell) first: nothing to shoot down, nothing paid.
        knight->stopAllActions();
        knight->runAction(engine::Sequence::create(
            {engine::FadeOut::create(0.5f), engine::RemoveSelf::create(true)}));
        return;
    }
    Game* g = game();
    AudioManager::getInstance()->stopSfx();
    engine::Sprite* fireball = fireballSprites[slot];
    engine::Sprite* shadow = fireballShadows[slot];
    knight->stopAllActions();
    // Must come before the fade, as it also removes the pending landing. The slot stays in flight
    // during the explosion, so no new throw can take it yet.
    fireball->stopAllActions();
    knight->runAction(engine::FadeOut::create(0.5f));
    fireball->runAction(engine::FadeOut::create(0.5f));
    if (shadow) {
        shadow->stopAllActions();
        shadow->runAction(engine::FadeOut::create(0.5f));
    }

    char path[64];
    std::snprintf(path, sizeof path, "effects/Cannoneffects/explosion0%d.png", engine::rand() % 2 + 1);
    engine::Sprite* explosion = engine::Sprite::create(path);
    explosion->setPosition(knight->getContentSize().width / 2, knight->getContentSize().height);
    explosion->setScale(0.f);
    knight->addChild(explosion);
    explosion->runAction(engine::Sequence::create(
        {engine::ScaleTo::create(0.3f, 1.f),
         engine::CallFunc::create(
             [] { AudioManager::getInstance()->playSfx("sounds/SFX/explosion_small.mp3", false); }),
         engine::FadeOut::create(0.5f), engine::CallFunc::create([this, knight, slot] {
             removeRocketCallBack(knight, slot);
         })}));

    // The reward is the regeneration of the boss's level, nothing at level 1.
    const int64_t paid = sat::mul(100, levelRecover(level));
    // A regeneration of 5 pays 500.
    recordGold(paid);
    g->addCoin(paid);
    lastInterceptPoint = fireball->getPosition();
    if (g->tutorialStatus == kTutorialInterception) g->tutorialStatus = 17;
}

void BossAI::removeRocketCallBack(engine::Node* knight, int slot) {
    const int c = store()->loadData("CLICK_ENEMY_TOUCH_TIME_COURT", 0, true);
    // c is the count before this interception, so the ad comes on the 4th, 7th, 10th and so on; c
    // > 0 keeps it off the first.
    if (c > 0 && c % 3 == 0) game()->ShowInterstitial();
    // A negative saved count restarts at 1, and the largest int stays put instead of overflowing.
    const int done = c < 0 ? 1 : (c == INT32_MAX ? c : c + 1);
    store()->saveData("CLICK_ENEMY_TOUCH_TIME_COURT", done, true);

    AchManager* ach = AchManager::getInstance();
    // The 11th interception is the first to pass. The three tests are independent, so a high count
    // also unlocks lower ones still missing.
    if (done > 10 && !ach->isAchUnlock(3)) ach->UnlockAch(3);
    if (done > 100 && !ach->isAchUnlock(4)) ach->UnlockAch(4);
    if (done > 1000 && !ach->isAchUnlock(5)) ach->UnlockAch(5);
    ach->saveData();

    // The slot may have been freed by the boss's fall in the meantime; a newer throw stays.
    const bool ours = knight && slot >= 0 && slot < kFireballSlots &&
                      static_cast<uint32_t>(knight->getTag()) == fireballSerial[slot];
    // The tag was read above because removal may destroy the knight. The explosion is its child
    // and leaves with it.
    if (knight) knight->removeFromParentAndCleanup(true);
    if (ours) removeEnemy(slot);
}
