#include "battle/MainLayer.h"

#include "GameEngine/DataManager.h"
#include "core/Game.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

MainLayer::MainLayer() {
    for (auto& p : spawnPoints) p = engine::Vec2(0, 0);
}

void MainLayer::init(engine::Node* node, int) {
    parentNode = node;
    summonHitPower[0] = 50;
    summonHitPower[1] = 5000;
    summonHitPower[2] = 500000;
    summonHitPower[3] = 50000000;
    summonAttackPerSecond[0] = 1;
    summonAttackPerSecond[1] = 500;
    summonAttackPerSecond[2] = 33333;
    summonAttackPerSecond[3] = 2500000;
    for (float& h : cannonHeights) h = 10.f;

    baseNode = engine::Node::create();
    footerSprite = engine::Sprite::create("BG/bg_footer.png");
    footerSprite->setAnchorPoint(engine::Vec2(0.5f, 0.f));
    footerSprite->setPosition(Game::SCREEN_CENTER.x, 0.f);
    baseNode->addChild(footerSprite, 1);
    if (node) node->addChild(baseNode, 1000);
    SetAIPos();

    int type = DataManager::getInstance()->loadData("DATA_SAVE_USER_CANNON_TYPE", 1, true);
    ChangeCannon(type);
}

void MainLayer::update(float) {}

int64_t MainLayer::getAttackBySecond() {
    if (summonType < 1 || summonType > 4) return 0;
    return summonAttackPerSecond[summonType - 1];
}

void MainLayer::SummonMonster(int) {}

void MainLayer::ChangeCannon(int type) {
    if (type < 1) type = 1;
    if (type > 4) type = 4;
    summonType = type;
}

void MainLayer::SetAIPos() {
    const float cx = Game::SCREEN_CENTER.x;
    const engine::Vec2 points[6] = {{cx - 225, 400}, {cx - 135, 350}, {cx - 55, 300},
                                    {cx + 45, 300},  {cx + 135, 350}, {cx + 225, 400}};
    for (int i = 0; i < 6; ++i) spawnPoints[i] = points[i];
    for (float& h : cannonHeights) h = 10.f;
}

engine::Vec2 MainLayer::GetAIVec2(int i) {
    if (i < 0 || i > 5) i = ((i % 6) + 6) % 6;
    return spawnPoints[i];
}

float MainLayer::GetCannonSizeW() { return footerSprite ? footerSprite->getContentSize().width : 0.f; }

float MainLayer::GetCannonSizeH() {
    if (!footerSprite) return 0.f;
    int level = Game::getInstance()->cannonLevel;
    if (level < 1 || level > 4) level = 1;
    return footerSprite->getContentSize().height - cannonHeights[level - 1];
}

void MainLayer::setTouchEnable(bool on) { isPanelIdle = on; }
void MainLayer::setEnableMenu(bool) {}

bool MainLayer::onTouchBegan(engine::Touch*, engine::Event*, float) { return false; }
void MainLayer::onTouchMoved(engine::Touch*, engine::Event*, float) {}
void MainLayer::onTouchEnded(engine::Touch*, engine::Event*, float) {}
void MainLayer::onTouchCancelled(engine::Touch*, engine::Event*, float) {}
