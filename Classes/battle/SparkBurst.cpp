// Spark bursts over the battlefield: after a summon's hit, after the crystal dialog's strike
// and where a fireball was shot down. Gold sparks are only for show; each crystal spark pays
// one crystal when it is removed.
#include "battle/SparkBurst.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "GameEngine/DataManager.h"
#include "battle/BossAI.h"
#include "battle/LayerManager.h"
#include "core/Game.h"
#include "engine/Actions.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/Time.h"

using engine::Vec2;

namespace {

int unlockedFloors() { return std::clamp(Game::getInstance()->enabledLayers, 1, 10); }

// A point off the burst's centre: a radius, a whole-number angle (radians) and a side.
struct Scatter {
    int dx = 0, dy = 0;
};
Scatter scatter(int radius) {
    const int a = engine::rand() % 90;
    Scatter s;
    s.dx = static_cast<int>(static_cast<float>(radius) * std::sin(static_cast<float>(a)));
    s.dy = static_cast<int>(static_cast<float>(radius) * std::cos(static_cast<float>(a)));
    if (engine::rand() % 2 == 0) s.dx = -s.dx;
    if (s.dy < 0) s.dy = -s.dy;
    return s;
}

}  // namespace

// A transparent spark on the battlefield; its scale is drawn last.
static engine::Sprite* makeSpark(engine::Node* field, bool crystal, const Vec2& at) {
    engine::Sprite* s = engine::Sprite::create(crystal ? "UI/crystal_s.png" : "effects/g_effect.png");
    s->setTag(crystal ? spark::kCrystalTag : 0);
    s->setAnchorPoint(Vec2(0.5f, 0.5f));
    s->setPosition(at);
    s->setOpacity(0);
    field->addChild(s, spark::kSparkZOrder);
    return s;
}

static void drawScale(engine::Sprite* s) {
    s->setScale(static_cast<float>(engine::rand() % 30 + 85) / 100.f);
}

void LayerManager::createPTSeffect(bool, bool summon) {
    if (!sceneNode || !boss) return;
    if (summon) {
        burstAroundBoss(true, true, 0.6f);
        return;
    }

    const Vec2 p = boss->GetEnemyPoint();
    if (p.x == 0 && p.y == 0) return;
    const float cx = Game::SCREEN_CENTER.x;
    const float H = Game::SCREEN_SIZE.y;
    const float offsetY = scrollView ? scrollView->getContentOffset().y : 0.f;
    const int content = 250 * unlockedFloors() + 1155;
    for (int i = 0; i < spark::kFireballSparks; ++i) {
        engine::Sprite* s = makeSpark(sceneNode, false, p);
        const Scatter off = scatter(engine::rand() % 30 + 150);
        drawScale(s);
        const float h = s->getContentSize().height;
        const int top = static_cast<int>(H - offsetY + h / 2);
        const int far = content - top;
        // Close to the top the last leg is empty and the spark goes at once.
        const float t = static_cast<float>(far) / H;
        s->runAction(engine::Sequence::create(
            {engine::FadeIn::create(0.1f),
             engine::EaseExponentialOut(engine::MoveTo::create(
                 0.5f, Vec2(p.x - static_cast<float>(off.dx), p.y - static_cast<float>(off.dy)))),
             engine::EaseExponentialIn(engine::MoveTo::create(0.5f, Vec2(cx, static_cast<float>(top)))),
             engine::MoveTo::create(t, Vec2(cx, static_cast<float>(top + far) + h / 2)),
             engine::CallFunc::create([this](engine::Node* n) { removeSpriteCallBack(n); })}));
    }
}

void LayerManager::createPTSeffectFast(bool survived) {
    if (!sceneNode || !boss) return;
    // Crystals only for the strike that killed the boss.
    burstAroundBoss(!survived, false, 0.f);
}

void LayerManager::burstAroundBoss(bool withCrystals, bool delayed, float shake) {
    const float delay = static_cast<float>(unlockedFloors() - 1) * 0.05f + 1.4f;
    const int crystals = spark::crystalsInBurst(unlockedFloors(), engine::rand());
    const Vec2 b = boss->getPosition();
    const int half = static_cast<int>(boss->getBossSpSize().height / 2);
    for (int i = 0; i < spark::kBurstSparks; ++i) {
        engine::Sprite* s = makeSpark(sceneNode, withCrystals && i < crystals, b);
        const int radius = half + 20 + engine::rand() % 120;
        const Scatter off = scatter(radius);
        drawScale(s);
        std::vector<engine::FiniteTimeAction*> steps;
        if (delayed) steps.push_back(engine::DelayTime::create(delay + static_cast<float>(i) * 0.01f));
        steps.push_back(engine::FadeIn::create(0.1f));
        steps.push_back(engine::EaseExponentialOut(
            engine::MoveTo::create(0.5f, Vec2(b.x - static_cast<float>(off.dx), b.y - static_cast<float>(off.dy)))));
        steps.push_back(engine::CallFunc::create(
            [this, radius, shake](engine::Node* n) { ptsEffectCollitionCallback(n, radius, shake); }));
        s->runAction(engine::Sequence::create(steps));
    }
}

void LayerManager::ptsEffectCollitionCallback(engine::Node* s, int radius, float shake) {
    if (!s) return;
    // The second leg draws an angle and side that it does not use, as the first leg does.
    scatter(radius);
    const float H = Game::SCREEN_SIZE.y;
    const float minOffsetY = scrollView ? scrollView->minContainerOffset().y : 0.f;
    const int top = static_cast<int>(H - minOffsetY + s->getContentSize().height / 2);
    Game::getInstance()->shakeTime = shake;
    s->runAction(engine::Sequence::create(
        {engine::EaseExponentialIn(engine::MoveTo::create(0.5f, Vec2(Game::SCREEN_CENTER.x, static_cast<float>(top)))),
         engine::CallFunc::create([this](engine::Node* n) { removeSpriteCallBack(n); })}));
}

void LayerManager::removeSpriteCallBack(engine::Node* s) {
    if (!s) return;
    if (s->getTag() == spark::kCrystalTag) {
        Game* g = Game::getInstance();
        if (g->stone < INT_MAX) ++g->stone;
        // Saved at once, so that a crystal seen arriving is never lost.
        DataManager::getInstance()->saveData("KEY_STONE", g->stone, true);
    }
    s->removeFromParentAndCleanup(true);
}
