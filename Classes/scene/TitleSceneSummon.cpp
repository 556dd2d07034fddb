// The summon sequences on the main screen. Kept minimal: the spirit's hit reaches the
// boss 1.1 s after the summon, and the legendary summon strikes at once.
#include "battle/LayerManager.h"
#include "core/Game.h"
#include "engine/Actions.h"
#include "scene/TitleScene.h"

void TitleScene::SetupAnimation() {}

void TitleScene::createSummonSp() {
    if (isSummonSpPlaying) return;
    isSummonSpPlaying = true;
    runAction(engine::Sequence::create({engine::DelayTime::create(1.1f), engine::CallFunc::create([this]() {
                                            Game::getInstance()->summonAttackRequest = true;
                                            isSummonSpPlaying = false;
                                        })}));
}

void TitleScene::SummonDragon() {
    DeulSummonDamage();
    EndSummon();
}

void TitleScene::EndSummon() {
    if (LayerManager* lm = LayerManager::getInstance()) lm->resetSummonCreateFlag();
}

void TitleScene::DeulSummonDamage() {
    if (LayerManager* lm = LayerManager::getInstance()) lm->BossGetAttack();
}
