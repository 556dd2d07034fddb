// The two summon sequences that the battle screen plays over the battlefield: the spirit's
// appearance after a gauge summon, and the crystal dialog's full-screen legendary summon.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "GameEngine/AudioManager.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "battle/LayerManager.h"
#include "battle/MainLayer.h"
#include "core/AchManager.h"
#include "core/Game.h"
#include "core/StringFormat.h"
#include "engine/Actions.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "scene/GameNode.h"
#include "scene/TitleScene.h"

namespace {

// Both ends of the range are included: kind 6 from 7 to 9 gives summon_06_07.png to
// summon_06_09.png. The zeros in the pattern are literal, so kind and frame number must each be a
// single digit.
engine::Animation* summonFrames(int kind, int from, int to, float delay) {
    std::vector<std::string> paths;
    for (int i = from; i <= to; ++i) paths.push_back(strFormat("summon/summon_0%d_0%d.png", kind, i));
    engine::Animation* a = engine::Animation::create(paths, delay);
    // Leaves the sprite on the last frame when the animation ends, instead of jumping back to the
    // picture it had before.
    a->setRestoreOriginalFrame(false);
    return a;
}

void sfx(const char* path) { AudioManager::getInstance()->playSfx(path, false); }

engine::CallFunc* call(std::function<void()> fn) { return engine::CallFunc::create(std::move(fn)); }
engine::DelayTime* wait(float s) { return engine::DelayTime::create(s); }

// These are the ids handed to AchManager, not the counts; the thresholds are tested at the end of
// SummonDragon.
constexpr int kAchSummons20 = 6;
constexpr int kAchSummons200 = 7;
constexpr int kAchSummons2000 = 8;

}  // namespace

void TitleScene::SetupAnimation() {
    // The three animations are built together, so testing the first covers them all. Without this
    // check a second call would retain a new set and lose the pointers to the old one.
    if (legendAppearAnimation) return;
    legendAppearAnimation = summonFrames(6, 1, 6, 0.15f);
    // The fields outlive this call and are used again by each SummonDragon, so each needs a
    // reference of its own. This method has to run before the first SummonDragon.
    legendAppearAnimation->retain();
    legendStrikeAnimation = summonFrames(6, 7, 9, 0.15f);
    legendStrikeAnimation->retain();
    std::vector<std::string> magic;
    char path[96];
    for (int i = 1; i <= 36; ++i) {
        std::snprintf(path, sizeof path, "effects/summoneffects/summon_06_magic_%02d.png", i);
        magic.push_back(path);
    }
    // 36 frames at 0.1 s make 3.6 s, a length that the delays in SummonDragon count on.
    legendMagicAnimation = engine::Animation::create(magic, 0.1f);
    legendMagicAnimation->setRestoreOriginalFrame(false);
    legendMagicAnimation->retain();
}

void TitleScene::createSummonSp() {
    // A request during a running appearance is dropped; the flag falls near the end of the
    // spirit's sequence.
    if (isSummonSpPlaying) return;
    isSummonSpPlaying = true;
    Game* g = Game::getInstance();
    const int kind = MainLayer::currentSummonKind();
    const float cx = Game::SCREEN_CENTER.x;

    engine::Sprite* spirit = engine::Sprite::create(strFormat("summon/summon_0%d_0%d.png", kind, 1));
    spirit->setPosition(cx, 407);
    addChild(spirit, 10);

    CommonFunction* platform = CommonFunction::getInstance();
    // Tablets get no rise. Other devices, and the case without a platform object, get 60 units,
    // which moves the spirit from 407 to 467.
    const float rise = (platform && platform->isTablet()) ? 0.f : 60.f;

    switch (kind) {
        case 1: sfx("sounds/SFX/Summon/voice031.wav"); break;
        case 2: sfx("sounds/SFX/Summon/monster-growl1.mp3"); break;
        case 3: sfx("sounds/SFX/Summon/eco01.wav"); break;
        case 4: sfx("sounds/SFX/Summon/wing1.mp3"); break;
        default: sfx("sounds/SFX/Summon/mecha11_a.wav"); break;
    }
    // The whole sequence takes 0.6 + 0.5 + 0.2 + hold + 0.3 s: 3.6 s normally and 2.1 s for a
    // special summon.
    const float hold = g->isSpecialSummon ? 0.5f : 2.0f;

    // The attack is requested 1.1 s in, after the appear frames and a pause, just before the rise.
    // The playing flag falls before the last step, because that step takes away the sprite on
    // which this sequence runs.
    spirit->runAction(engine::Sequence::create(
        {engine::Animate::create(summonFrames(kind, 1, 6, 0.1f)), wait(0.5f),
         call([]() { Game::getInstance()->summonAttackRequest = true; }),
         engine::MoveTo::create(0.2f, engine::Vec2(spirit->getPositionX(), spirit->getPositionY() + rise)),
         call([]() {
             // Asked again when the callback runs, 1.3 s in, so this sound follows the kind that
             // is current then.
             const int now = MainLayer::currentSummonKind();
             if (now == 2) sfx("sounds/SFX/Summon/magic-wind1.mp3");
             if (now == 4 || now == 6) sfx("sounds/SFX/Summon/magic-flame1.mp3");
         }),
         wait(hold), engine::Animate::create(summonFrames(kind, 7, 9, 0.1f)), engine::FadeOut::create(0.f),
         call([this]() { isSummonSpPlaying = false; }),
         engine::CallFunc::create([this, spirit]() { removeSpriteCallBack(this, spirit); })}));
}

void TitleScene::SummonDragon() {
    Game* g = Game::getInstance();
    const float cx = Game::SCREEN_CENTER.x, cy = Game::SCREEN_CENTER.y;
    // Clamped so that the rise time stays between 0 s for one layer and 9 * 0.05 = 0.45 s for ten.
    const int floors = std::clamp(g->enabledLayers, 1, 10);
    const float M = static_cast<float>(floors - 1) * 0.05f;
    // When the magic effect begins. The 2.3 is the spirit's 6 * 0.15 s appear animation plus its
    // 1.4 s wait, so changing either means changing this too. One layer gives 2.75 s and ten give
    // 3.2 s.
    const float A = 2.3f + M + 0.45f;

    if (summonLayer) {
        // The layer is reused. Cleaning up its children also cancels the actions running on them,
        // so leftovers of an earlier summon can't fire into this one.
        summonLayer->removeAllChildrenWithCleanup(true);
    } else {
        summonLayer = engine::Node::create();
        summonLayer->setPosition(0, 0);
        addChild(summonLayer, 100);
    }
    // Held for the whole show and released by EndSummon, which the magic sprite's main sequence
    // calls.
    g->isTouchLocked = true;

    // The backdrop is a button without a handler: it takes the taps that land on it.
    engine::Button* backdrop = engine::Button::create("BG/summon_06_magic_BG.png", "", "");
    backdrop->setSwallowTouches(true);
    backdrop->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    backdrop->setPosition(cx, cy);
    backdrop->setOpacity(0);
    summonLayer->addChild(backdrop, 1);
    // The backdrop is opaque after 0.3 s and from 0.5 s fades to about half, so the battlefield
    // shows through by 2.8 s.
    backdrop->runAction(engine::Sequence::create(
        {engine::FadeIn::create(0.3f), wait(0.2f), engine::FadeTo::create(2.3f, 128)}));

    engine::Sprite* spirit = engine::Sprite::create(strFormat("summon/summon_0%d_0%d.png", 6, 1));
    spirit->setAnchorPoint(engine::Vec2(0.5f, 0.f));
    spirit->setPosition(cx, -100);
    summonLayer->addChild(spirit, 5);

    engine::Sprite* magic = engine::Sprite::create("effects/summoneffects/summon_06_magic_11.png");
    magic->setPosition(cx, cy);
    magic->setOpacity(0);
    summonLayer->addChild(magic, 2);

    engine::Sprite* ready = engine::Sprite::create("effects/ready_summom_main.png");
    ready->setPosition(cx, 800);
    summonLayer->addChild(ready, 10);
    // This fade runs from 1.0 to 1.5 s, exactly while readyKind fades in, so one caption dissolves
    // into the other.
    ready->runAction(engine::Sequence::create({wait(1.f), engine::FadeOut::create(0.5f)}));

    char path[64];
    std::snprintf(path, sizeof path, "effects/ready_summon_%02d.png", 6);
    engine::Sprite* readyKind = engine::Sprite::create(path);
    readyKind->setPosition(cx, 800);
    readyKind->setOpacity(0);
    summonLayer->addChild(readyKind, 10);
    readyKind->runAction(engine::Sequence::create(
        {wait(1.f), engine::FadeIn::create(0.5f), wait(0.5f), engine::FadeOut::create(0.3f)}));

    sfx("sounds/mp3/MN-S062-1100.mp3");

    // The spirit starts 100 units below the screen's bottom edge and is lifted to it in M seconds,
    // beginning at 2.3 s. The strike frames start half a second after it arrives.
    spirit->runAction(engine::Sequence::create(
        {engine::Animate::create(legendAppearAnimation), wait(1.4f), engine::MoveTo::create(M, engine::Vec2(cx, 0)),
         wait(0.5f), engine::Animate::create(legendStrikeAnimation), engine::FadeOut::create(0.1f)}));

    // Fires as the spirit begins to rise. It runs on the scene and not on a child of summonLayer,
    // so clearing that layer doesn't cancel it.
    runAction(engine::Sequence::create({wait(2.3f), call([this]() {
                                            if (gameNode) gameNode->moveToTop();
                                        })}));

    // This ends at A + 0.2 + 0.5 + 3.6 = A + 4.3 s. EndSummon must be the last step, because it
    // removes this very sprite.
    magic->runAction(engine::Sequence::create({wait(A), engine::FadeIn::create(0.2f), wait(0.5f),
                                               engine::Animate::create(legendMagicAnimation),
                                               call([this]() { EndSummon(); })}));

    const char* ice = "sounds/mp3/magic-ice3.mp3";
    // Counted from A, the sound plays at 0.7 and 0.9 s, twice at once at 1.2 s, then at 1.5 and
    // 1.8 s. The loop below adds eleven more, from 2.1 to 3.1 s.
    std::vector<engine::FiniteTimeAction*> sounds = {
        wait(A + 0.7f), call([ice]() { sfx(ice); }), wait(0.2f), call([ice]() { sfx(ice); }), wait(0.3f),
        call([ice]() {
            sfx(ice);
            sfx(ice);
        }),
        wait(0.3f), call([ice]() { sfx(ice); }), wait(0.3f), call([ice]() { sfx(ice); }), wait(0.3f)};
    for (int i = 0; i < 11; ++i) {
        sounds.push_back(call([ice]() { sfx(ice); }));
        sounds.push_back(wait(0.1f));
    }
    magic->runAction(engine::Sequence::create(sounds));
    // stopSfx has to come before the new sound, or it would stop that one along with the ice
    // sounds.
    magic->runAction(engine::Sequence::create({wait(A + 3.3f), call([]() {
                                                   AudioManager::getInstance()->stopSfx();
                                                   sfx("sounds/mp3/magic-electron2.mp3");
                                               })}));
    // Starts during the magic animation and ends at A + 4.3 s, just when EndSummon clears the
    // layer.
    magic->runAction(engine::Sequence::create({wait(A + 3.4f), engine::FadeOut::create(0.9f)}));
    // The damage falls 0.9 s before EndSummon. The step sits on the magic sprite, so a delay
    // beyond A + 4.3 s would be lost when that sprite is removed.
    magic->runAction(engine::Sequence::create({wait(A + 3.4f), call([this]() { DeulSummonDamage(); })}));

    // A negative count restarts from 0, and the increment stops at the largest 64-bit value
    // instead of overflowing.
    if (g->cannonAttacksInBattle < 0) g->cannonAttacksInBattle = 0;
    if (g->cannonAttacksInBattle < INT64_MAX) g->cannonAttacksInBattle += 1;
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(g->cannonAttacksInBattle));
    DataManager::getInstance()->saveData("TOTAL_CANNON_ATTACK_IN_THIS_BATTLE", std::string(text), true);
    AchManager* ach = AchManager::getInstance();
    const int64_t n = g->cannonAttacksInBattle;
    // The count already includes this summon, so the unlocks come at 21, 201 and 2001. The tests
    // are independent, so a high count can unlock several in one call.
    if (n >= 21 && !ach->isAchUnlock(kAchSummons20)) ach->UnlockAch(kAchSummons20);
    if (n >= 201 && !ach->isAchUnlock(kAchSummons200)) ach->UnlockAch(kAchSummons200);
    if (n >= 2001 && !ach->isAchUnlock(kAchSummons2000)) ach->UnlockAch(kAchSummons2000);
    ach->saveData();
}

void TitleScene::EndSummon() {
    // Only the children go; the empty layer stays for the next summon.
    if (summonLayer) summonLayer->removeAllChildrenWithCleanup(true);
    if (LayerManager* lm = LayerManager::getInstance()) lm->resetSummonCreateFlag();
    Game::getInstance()->isTouchLocked = false;
}

void TitleScene::DeulSummonDamage() {
    // This sequence calls the hit directly, whereas createSummonSp sets summonAttackRequest on
    // Game.
    if (LayerManager* lm = LayerManager::getInstance()) lm->BossGetAttack();
}
