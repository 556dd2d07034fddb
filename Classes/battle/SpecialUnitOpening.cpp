/*
 * Plays a timed full-screen sequence by giving several sprites their own delayed actions at the
 * same moment. init must come first, since it makes the root that startOpening fills. Nothing
 * waits for anything else: the sprites share one time axis from the start, so changing one delay
 * means checking the others and the clearing at 3.3 seconds.
 */
#include "battle/SpecialUnitOpening.h"

#include <string>
#include <vector>

#include "GameEngine/AudioManager.h"
#include "core/Game.h"
#include "engine/Actions.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

// The root belongs to the scene graph once the main screen adds it.
SpecialUnitOpening::~SpecialUnitOpening() = default;

engine::Node* SpecialUnitOpening::init() {
    rootNode = engine::Node::create();
    return rootNode;
}

// Sprites start fully transparent, so each stays unseen until its own action reveals it. A higher
// depth draws in front.
static engine::Sprite* cutInSprite(engine::Node* root, const std::string& path, int depth, float scale) {
    engine::Sprite* s = engine::Sprite::create(path);
    s->setPosition(Game::SCREEN_CENTER);
    s->setScale(scale);
    s->setOpacity(0);
    root->addChild(s, depth);
    return s;
}

void SpecialUnitOpening::startOpening(int type) {
    if (type != 0 || !rootNode) return;
    // Stops a clearing still pending from an earlier opening, which would otherwise wipe the new
    // sprites midway.
    rootNode->stopAllActions();
    rootNode->removeAllChildrenWithCleanup(true);
    AudioManager::getInstance()->stopAll();

    engine::Sprite* blackout = cutInSprite(rootNode, "UI/bg_blackout.png", 0, 1.f);
    blackout->runAction(engine::FadeIn::create(0.5f));

    engine::Sprite* cutIn = cutInSprite(rootNode, "Super Hero/SH_cutin01.png", 1, 1.f);
    std::vector<std::string> frames;
    for (int i = 1; i <= 4; ++i) frames.push_back("Super Hero/SH_cutin0" + std::to_string(i) + ".png");
    // Shows at 0.5 s, plays four frames in 0.4 s, holds for 1.0 s and vanishes at 1.9 s, behind
    // the white-out that has been rising since 1.5 s.
    cutIn->runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.5f), engine::FadeTo::create(0.f, 255),
         engine::Animate::create(engine::Animation::create(frames, 0.1f)), engine::CallFunc::create([] {}),
         engine::DelayTime::create(1.0f), engine::FadeTo::create(0.f, 0)}));

    engine::Sprite* whiteOut = cutInSprite(rootNode, "UI/bg_white_out.png", 3, 1.f);
    whiteOut->runAction(engine::Sequence::create({engine::DelayTime::create(1.5f), engine::FadeIn::create(0.5f),
                                                  engine::DelayTime::create(0.2f), engine::FadeOut::create(0.5f)}));

    engine::Sprite* flash = cutInSprite(rootNode, "Super Hero/SH_hit_effect01.png", 4, 0.1f);
    // Starts at 1.8 s under a nearly full white-out but at a greater depth, so it grows in front
    // of it until 3.3 s.
    flash->runAction(engine::Sequence::create(
        {engine::DelayTime::create(1.8f), engine::FadeTo::create(0.f, 255),
         engine::EaseExponentialInOut(engine::ScaleTo::create(1.5f, 2.0f))}));

    engine::Sprite* title = cutInSprite(rootNode, "Super Hero/SH_cutin05.png", 5, 0.1f);
    title->runAction(engine::Sequence::create(
        {engine::DelayTime::create(1.8f), engine::FadeTo::create(0.f, 255),
         engine::CallFunc::create([] { AudioManager::getInstance()->stopBgm(); }),
         engine::EaseExponentialInOut(engine::ScaleTo::create(1.5f, 0.8f))}));

    // The clearing runs on the root, not on a child it removes.
    engine::Node* root = rootNode;
    // 3.3 s is the 1.8 s delay plus the 1.5 s growth of the flash and title, the longest actions
    // here.
    root->runAction(engine::Sequence::create({engine::DelayTime::create(3.3f), engine::CallFunc::create([root] {
                                                  AudioManager::getInstance()->stopBgm();
                                                  root->removeAllChildrenWithCleanup(true);
                                              })}));

    // Half a second longer than the sequence itself. Other types return early and leave the value
    // unchanged.
    openingUseTime = 3.8f;
}
