/*
 * Runs the summoned hero as a state machine from spawn to final blow. createSH builds the sprites,
 * and process moves on to the dash and then to the wait for taps once the hero sprite has no
 * action left, so action lengths set the pace. A hit starts a half-second attack that falls back
 * to waiting. The final blow is started from outside, and its callbacks set lastHitDone, then
 * StateFinished, then reset everything. Positions are laid out around the boss position taken at
 * spawn; rootNode is shifted when the boss moves.
 */
#include "battle/SuperHero.h"

#include <string>

#include "GameEngine/AudioManager.h"
#include "GameEngine/CommonFunction.h"
#include "battle/Saturating.h"
#include "core/Game.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Time.h"

namespace {

std::string frame(const char* base, int n) { return std::string(base) + std::to_string(n) + ".png"; }

engine::Animate* oneFrame(const std::string& path, float seconds) {
    return engine::Animate::create(engine::Animation::create({path}, seconds));
}

// Eight frames of 0.15 s make 1.2 s, so the legs outlast the 1.0 s move in runDashTo.
engine::Animate* dashFrames() {
    std::vector<std::string> frames;
    for (int i = 0; i < 4; ++i) {
        frames.push_back("Super Hero/SH_dash01.png");
        frames.push_back("Super Hero/SH_dash02.png");
    }
    return engine::Animate::create(engine::Animation::create(frames, 0.15f));
}

void playSfx(const std::string& file) { AudioManager::getInstance()->playSfx(file, false); }

// Takes the pointer by reference so the caller's own field becomes null, which lets resetData run
// twice in a row.
void removeSprite(engine::Sprite*& s) {
    if (s) s->removeFromParentAndCleanup(true);
    s = nullptr;
}

}  // namespace

// The nodes belong to the battlefield's scene graph; nothing here outlives it.
SuperHero::SuperHero() = default;
SuperHero::~SuperHero() = default;

// The hit counter and the shade get their own node, so moveNodeByBossAction can hold them still
// while the rest follows the boss.
engine::Node* SuperHero::init() {
    rootNode = engine::Node::create();
    hudNode = engine::Node::create();
    rootNode->addChild(hudNode, 500);
    return rootNode;
}

float SuperHero::heroWidth() const { return heroSprite ? heroSprite->getContentSize().width : 0.f; }

// `side` true means the hero stands to the right of the boss, where the picture is used
// unmirrored; on the left it is flipped.
void SuperHero::faceBoss() {
    if (heroSprite) heroSprite->setScale(side ? 1.f : -1.f, 1.f);
}

// Leaves a gap of 50 between the boss position and the hero's near edge. With the boss at x 300
// and a hero 100 wide, the right side gives 400 and the left side 200.
engine::Vec2 SuperHero::beside(float dy) const {
    const float w = heroWidth();
    return side ? engine::Vec2(bossPos.x + 50 + w / 2, bossPos.y + dy) : engine::Vec2(bossPos.x - 50 - w / 2, bossPos.y + dy);
}

void SuperHero::runDashTo(const engine::Vec2& to) {
    heroSprite->runAction(engine::EaseInOut(
        engine::Spawn::create({dashFrames(), engine::MoveTo::create(1.0f, to)}), 2.f));
}

void SuperHero::keep(engine::Sprite* effect) { effects.push_back(effect); }

// Call resetData first: this neither removes old sprites nor clears hitCount. The attack score is
// worked out once here, so later changes of power or morale do not affect this summon.
void SuperHero::createSH(const engine::Vec2& bossPosition, const engine::Vec2& bossSpSize, float delay) {
    if (!rootNode) return;
    Game* g = Game::getInstance();
    lastHitDone = false;
    bossPos = bossPosition;
    bossSize = bossSpSize;
    state = StateAppearing;
    side = engine::rand() % 2 == 1;

    // Truncating 64-bit division; a party at the 64-bit ceiling stays there instead of wrapping.
    attackBossScore = sat::add(sat::percentOf(g->battlePower, g->morale), 50);

    heroSprite = engine::Sprite::create("Super Hero/SH_appear01.png");
    heroSprite->setOpacity(0);
    // The hero starts on the opposite side from where it will fight: with `side` true it appears
    // 110 left of the screen centre and then dashes to the boss's right.
    heroSprite->setPosition(engine::Vec2(Game::SCREEN_CENTER.x + 110 - 220 * (side ? 1 : 0),
                                         g->enabledLayers * 250 + heroSprite->getContentSize().height / 2 + 332));
    if (side) heroSprite->setScale(-1.f, 1.f);
    rootNode->addChild(heroSprite, 500);
    // The hero becomes visible after `delay`, and the whole sequence takes delay + 0.6 s. process
    // reads its end as the signal to dash, so an endless action on this sprite would hold the hero
    // here.
    heroSprite->runAction(engine::Sequence::create(
        {engine::DelayTime::create(delay), engine::FadeTo::create(0.f, 255), engine::DelayTime::create(0.1f),
         oneFrame("Super Hero/SH_appear02.png", 0.25f), engine::DelayTime::create(0.25f)}));

    tapSprite = engine::Sprite::create("Super Hero/tap_to_attack.png");
    tapSprite->setPosition(bossPos);
    tapSprite->setOpacity(0);
    // Visibility follows the state (waitTap shows it, attack hides it), while opacity only handles
    // the start delay.
    tapSprite->setVisible(false);
    rootNode->addChild(tapSprite);
    tapSprite->runAction(engine::RepeatForever::create(
        engine::Sequence::create({engine::ScaleTo::create(0.5f, 1.2f), engine::ScaleTo::create(0.5f, 1.0f)})));
    tapSprite->runAction(engine::Sequence::create({engine::DelayTime::create(delay), engine::FadeTo::create(0.f, 255)}));

    createHitCourtFrame();
}

// Builds the counter transparent and just beyond the right screen edge; setHitCourtAnimation
// brings it in later.
void SuperHero::createHitCourtFrame() {
    Game* g = Game::getInstance();
    hitCountFrame = engine::Sprite::create("UI/SH_hit_count_frame.png");
    const engine::Size fs = hitCountFrame->getContentSize();
    // Follows the number of unlocked floors: 3 floors give 3 * 250 + 405 = 1155, or 1225 on a
    // tablet.
    float y = static_cast<float>(g->enabledLayers * 250 + 405);
    if (CommonFunction::getInstance()->isTablet()) y += 70;
    hitCountFrame->setPosition(engine::Vec2(Game::SCREEN_SIZE.x + fs.width / 2, y));
    hitCountFrame->setOpacity(0);
    hudNode->addChild(hitCountFrame, 500);

    hitCountLabel = engine::Label::createWithCharMap("0", "UI/numbers/num_text_white_l.png", 88, 137, ',');
    hitCountLabel->setPosition(engine::Vec2(150, 100));
    // Anchored at its right edge, so extra digits grow to the left.
    hitCountLabel->setAnchorPoint(engine::Vec2(1.f, 0.5f));
    hitCountFrame->addChild(hitCountLabel, 510);
}

// Call once per frame. The waiting state has no case here because only a tap or the time-up call
// ends it.
void SuperHero::process(float dt) {
    switch (state) {
    case StateAppearing:
        if (heroSprite && heroSprite->getNumberOfRunningActions() == 0) move();
        break;
    case StateMoving:
        if (heroSprite && heroSprite->getNumberOfRunningActions() == 0) waitTap();
        break;
    case StateAttacking:
        if (attackTimerActive) {
            // Tested before the subtraction, so waiting resumes one frame after the time has run
            // out.
            if (attackTimeLeft <= 0) {
                waitTap();
                attackTimerActive = false;
            } else {
                attackTimeLeft -= dt;
            }
        }
        break;
    case StateLastHitMove:
        if (heroSprite && heroSprite->getNumberOfRunningActions() == 0) lastHitAction();
        break;
    default:
        break;
    }
}

void SuperHero::move() {
    state = StateMoving;
    standPos = beside(0.f);
    runDashTo(standPos);
}

// Reached after the opening dash and again whenever half a second passes without a hit.
void SuperHero::waitTap() {
    state = StateWaitingTap;
    if (tapSprite) tapSprite->setVisible(true);
    if (!heroSprite) return;
    heroSprite->stopAllActions();
    faceBoss();
    const float w = heroWidth();
    // Steps back half a hero width from standPos. It is computed from standPos, not from the
    // current x, so repeated waits do not drift; y stays as the last dash or attack left it.
    heroSprite->setPosition(engine::Vec2(side ? standPos.x + w / 2 : standPos.x - w / 2, heroSprite->getPosition().y));
    std::vector<std::string> frames;
    for (int i = 1; i <= 4; ++i) frames.push_back(frame("Super Hero/SH_ready0", i));
    heroSprite->runAction(engine::RepeatForever::create(engine::Animate::create(engine::Animation::create(frames, 0.25f))));
}

// Returns whether the tap counted. Taps while the hero appears, dashes in or delivers the final
// blow are refused and leave the count alone.
bool SuperHero::hitBoss() {
    if (state != StateWaitingTap && state != StateAttacking) return false;
    ++hitCount;
    attack();
    setHitCourtAnimation();
    setHitCourtText(hitCount);
    return true;
}

// A new hit during an attack restarts the half second, so fast tapping never drops back to the
// waiting pose.
void SuperHero::attack() {
    playSfx("sounds/SFX/hero_attack0" + std::to_string(engine::rand() % 5 + 1) + ".mp3");
    state = StateAttacking;
    attackTimerActive = true;
    attackTimeLeft = 0.5f;
    if (tapSprite) tapSprite->setVisible(false);
    if (!heroSprite) return;
    heroSprite->stopAllActions();

    // Collects the motions other than the last one, so none plays twice running. With lastMotion 3
    // the draw is among 1, 2, 4, 5, 6 and 7; while it is still 0, all seven are open.
    int motions[7];
    int n = 0;
    for (int m = 1; m <= 7; ++m)
        if (m != lastMotion) motions[n++] = m;
    const int motion = motions[engine::rand() % n];
    lastMotion = motion;
    faceBoss();
    if (motion == 7)
        attackDash();
    else
        attackAction(motion);
}

// Places the hero on the boss for this hit and swaps sides. standPos must be recomputed after the
// flip, because the next attack or waitTap starts from it.
void SuperHero::attackDash() {
    heroSprite->runAction(oneFrame("Super Hero/SH_attack_dash.png", 0.25f));
    heroSprite->setPosition(bossPos);
    side = !side;
    standPos = beside(0.f);
    createAttackEffect(true);
}

void SuperHero::attackAction(int motion) {
    heroSprite->runAction(oneFrame(frame("Super Hero/SH_attack0", motion), 0.25f));
    // Each axis picks a direction of -1, 0 or 1 and a distance of 0 to 19: sx 0 with dx 12 shifts
    // by -12. Offsets start from standPos, so they do not add up over many hits.
    const int sx = engine::rand() % 3;
    const int sy = engine::rand() % 3;
    const int dx = engine::rand() % 20;
    const int dy = engine::rand() % 20;
    heroSprite->setPosition(
        engine::Vec2(standPos.x + static_cast<float>(dx * (sx - 1)), standPos.y + static_cast<float>(dy * (sy - 1))));
    createAttackEffect(false);
}

void SuperHero::createAttackEffect(bool centred) {
    engine::Sprite* fx = engine::Sprite::create(frame("Super Hero/SH_hit_effect0", engine::rand() % 2 + 1));
    engine::Vec2 at = heroSprite->getPosition();
    // Moves the effect from the hero's centre to the edge facing the boss: a hero 100 wide at x
    // 400 on the right puts it at 350.
    if (!centred) at.x += side ? -heroWidth() / 2 : heroWidth() / 2;
    fx->setPosition(at);
    fx->setScale(0.6f);
    rootNode->addChild(fx, 0);
    fx->runAction(engine::Sequence::create({engine::ScaleTo::create(0.1f, 1.0f), engine::FadeOut::create(0.1f)}));
    keep(fx);
}

// Slides the counter in once per summon: after that its opacity is no longer 0, so later calls do
// nothing.
void SuperHero::setHitCourtAnimation() {
    if (!hitCountFrame || hitCountFrame->getOpacity() != 0 || hitCountFrame->getNumberOfRunningActions() != 0) return;
    hitCountFrame->setOpacity(255);
    hitCountFrame->runAction(engine::EaseInOut(
        engine::MoveTo::create(0.3f, engine::Vec2(Game::SCREEN_CENTER.x + 30, hitCountFrame->getPosition().y)), 0.6f));
}

void SuperHero::setHitCourtText(int n) {
    if (!hitCountLabel) return;
    hitCountLabel->setString(std::to_string(n));
    // Stops the previous pulse and restores the scale, or quick hits would overlap their scaling.
    hitCountLabel->stopAllActions();
    hitCountLabel->setScale(1.f);
    hitCountLabel->setOpacity(255);
    hitCountLabel->runAction(
        engine::Sequence::create({engine::ScaleTo::create(0.2f, 1.2f), engine::ScaleTo::create(0.2f, 1.0f)}));
}

// The final blow counts as a hit too. The label shows the new number only when the blow lands, in
// lastHitAction.
void SuperHero::lastHitForTimeUp() {
    lastHitMove();
    ++hitCount;
}

// Needs no tap: it cuts off whatever the hero is doing and dashes to a point above and beside the
// boss.
void SuperHero::lastHitMove() {
    state = StateLastHitMove;
    if (tapSprite) tapSprite->setVisible(false);

    Game* g = Game::getInstance();
    lastHitShade = engine::Sprite::create("UI/bg_blackout.png");
    lastHitShade->setPosition(engine::Vec2(Game::SCREEN_CENTER.x, static_cast<float>((g->enabledLayers + 1) * 250 + 405)));
    lastHitShade->setOpacity(0);
    hudNode->addChild(lastHitShade, 0);
    lastHitShade->runAction(engine::Sequence::create(
        {engine::FadeTo::create(0.5f, 127), engine::DelayTime::create(2.5f), engine::FadeOut::create(0.5f)}));

    if (!heroSprite) return;
    heroSprite->stopAllActions();
    faceBoss();
    const float w = heroWidth();
    standPos = side ? engine::Vec2(bossPos.x + 120 + w / 2, bossPos.y + 150)
                    : engine::Vec2(bossPos.x - 120 - w / 2, bossPos.y + 150);
    runDashTo(standPos);
    // Flipped only after facing and target were taken from the old side; lastHitAction and
    // createLastHitEffect rely on the new value.
    side = !side;
}

// Runs once, when process sees the last dash finished; the state changes at once so the next frame
// does not start it again.
void SuperHero::lastHitAction() {
    playSfx("sounds/SFX/hero_final_charge.mp3");
    state = StateLastHitAction;

    std::vector<std::string> charge{"Super Hero/SH_explode_start_effect.png"};
    for (int i = 0; i < 5; ++i) {
        charge.push_back("Super Hero/SH_explode_start01.png");
        charge.push_back("Super Hero/SH_explode_start02.png");
    }
    charge.push_back("Super Hero/SH_explode01.png");

    const float w = heroWidth();
    // The final dash flipped the side: the blow crosses the boss downwards.
    const engine::Vec2 away = !side ? engine::Vec2(bossPos.x - 120 - w / 2, bossPos.y - 150)
                                    : engine::Vec2(bossPos.x + 120 + w / 2, bossPos.y - 150);
    // The charge has 1 + 10 + 1 = 12 frames of 0.1 s, so lastHitDone is set after 1.2 s. resetData
    // comes last because it removes the very sprite that runs this sequence.
    heroSprite->runAction(engine::Sequence::create(
        {engine::Animate::create(engine::Animation::create(charge, 0.1f)), engine::CallFunc::create([this] {
             lastHitDone = true;
             if (hitCountLabel) setHitCourtText(hitCount);
         }),
         engine::EaseInOut(engine::Spawn::create({oneFrame("Super Hero/SH_explode02.png", 0.1f),
                                                  engine::MoveTo::create(0.3f, away), engine::FadeOut::create(1.0f),
                                                  engine::CallFunc::create([] { playSfx("sounds/SFX/hero_attack_final.mp3"); })}),
                           0.6f),
         engine::DelayTime::create(0.2f), engine::CallFunc::create([this] { resetData(); })}));

    createLastHitEffect();
    // Brings the counter in if the player never landed a tap.
    setHitCourtAnimation();
}

void SuperHero::createLastHitEffect() {
    engine::Sprite* big = engine::Sprite::create("Super Hero/SH_explode_hit_effect.png");
    big->setPosition(bossPos);
    big->setScale(side ? 0.6f : -0.6f, 0.6f);
    big->setOpacity(0);
    rootNode->addChild(big, 0);
    const float sx = side ? 1.f : -1.f;
    // The 1.2 s delay matches the charge in lastHitAction, so the burst appears with the blow;
    // change both together. StateFinished follows at 2.2 s and frees the unit shortly before the
    // reset.
    big->runAction(engine::Sequence::create(
        {engine::DelayTime::create(1.2f), engine::FadeTo::create(0.f, 255),
         engine::EaseInOut(engine::ScaleTo::create(0.5f, sx, 1.0f), 1.f), engine::FadeOut::create(0.5f),
         engine::CallFunc::create([this] {
             playSfx("sounds/SFX/explosion_big.mp3");
             state = StateFinished;
         })}));
    keep(big);

    // Three small explosions start at 1.7, 1.8 and 1.9 s, scattered from -50 to 50 across and from
    // -150 to 100 in height around the boss, each growing to a scale between 0.8 and 1.2.
    for (int i = 0; i < 3; ++i) {
        engine::Sprite* small = engine::Sprite::create(frame("effects/Cannoneffects/explosion0", engine::rand() % 2 + 1));
        const int px = engine::rand() % 3;
        const int py = engine::rand() % 6;
        small->setPosition(engine::Vec2(bossPos.x - 50 + 50 * px, bossPos.y - 150 + 50 * py));
        small->setScale(0.f);
        rootNode->addChild(small);
        const float to = 0.8f + static_cast<float>(engine::rand() % 5) / 10.f;
        small->runAction(engine::Sequence::create(
            {engine::DelayTime::create(1.7f + 0.1f * static_cast<float>(i)),
             engine::EaseInOut(engine::ScaleTo::create(0.15f, to), 1.f),
             engine::CallFunc::create([] { playSfx("sounds/SFX/explosion_small.mp3"); }), engine::FadeOut::create(0.5f)}));
        keep(small);
    }
}

void SuperHero::moveNodeByBossAction(const engine::Vec2& bossNow) {
    if (!rootNode) return;
    if (state == StateAppearing) {
        rootNode->setPosition(engine::Vec2(0, 0));
        return;
    }
    // Boss at (300, 800) on spawn and (320, 790) now: the root moves by (20, -10) and the HUD
    // inside it by (-20, 10), which cancel out. bossPos itself must stay at its spawn value.
    rootNode->setPosition(bossNow - bossPos);
    if (hudNode) hudNode->setPosition(bossPos - bossNow);
}

// Returns to idle but keeps the root and HUD nodes for the next summon. lastHitDone and
// attackBossScore are kept as well, so they can still be read until createSH sets them anew.
void SuperHero::resetData() {
    hitCount = 0;
    attackTimeLeft = 0.f;
    attackTimerActive = false;
    state = StateIdle;
    removeSprite(heroSprite);
    removeSprite(tapSprite);
    removeSprite(hitCountFrame);
    hitCountLabel = nullptr;  // went with its frame
    removeSprite(lastHitShade);
    for (engine::Sprite*& fx : effects) removeSprite(fx);
    effects.clear();
    if (hudNode) hudNode->stopAllActions();
    if (rootNode) rootNode->stopAllActions();
}
