// The battlefield: owns the bases, the boss, the hero pools, and drives the timed loops.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Types.h"

namespace engine {
class Node;
class Touch;
struct Event;
class ScrollView;
}  // namespace engine

class BossAI;
class CharAI;
class MainLayer;
class PopUpDialogForLayer;
class SpecialUnitManager;
class Level1;
class Level2;
class Level3;
class Level4;
class Level5;
class Level6;
class Level7;
class Level8;
class Level9;
class Level10;

class LayerManager {
public:
    static constexpr int kAttackerCount = 600;
    static constexpr int kMarcherCount = 300;

    LayerManager();
    ~LayerManager();

    static LayerManager* getInstance();

    void init();
    void addLayerByScene(engine::Node* node);
    void AddScrollViewForPos(engine::ScrollView* view);
    void update(float dt);
    void AddBossByLv(int level);
    void EnableCatByLv();
    void resumeAllCharAI();
    void setTouchEnable(bool on);
    bool getSummonCreateFlag();
    void resetSummonCreateFlag();
    void SummonSPAttack();
    void updateLayerInfo();
    void changeCannonByLevel(int level);
    float GetCannonSizeW();
    float GetCannonSizeH();
    void ExplosionCharacters();
    void removeChar(engine::Node* sprite);
    void addSpUnit(int type, float delay);
    void setLayerMenuEnabled(bool on);
    void SetCreateCharLayer();
    // The crystal dialog's legendary strike and its spark burst.
    void BossGetAttack();

    bool onTouchBegan(engine::Touch* touch, engine::Event* event, float offsetY);
    void onTouchMoved(engine::Touch* touch, engine::Event* event, float offsetY);
    void onTouchEnded(engine::Touch* touch, engine::Event* event, float offsetY);
    void onTouchCancelled(engine::Touch* touch, engine::Event* event, float offsetY);

    // Inside the battlefield.
    void KilledBoss();
    void randBossAttackOrShield();
    void getScore();
    void changeCharPosZ();
    void CreateLayerCharByUpdate(float dt);
    int GetTotalForwardAdded();
    int GetCategory(int n);
    engine::Vec2 GetLayerPoint(int job);
    void disableCategoryByLayer(bool sound);
    // Spark bursts: a summon's after its hit (`summon`), else one where a fireball was shot
    // down since the last frame; the crystal strike's, whose crystals need a kill.
    void createPTSeffect(bool summonResult = false, bool summon = false);
    void createPTSeffectFast(bool survived);
    void ptsEffectCollitionCallback(engine::Node* spark, int radius, float shake);
    void removeSpriteCallBack(engine::Node* spark);

    // The four timed loops (each re-arms itself).
    void updatePowerProcessCallBack();
    void HitBossProcessCallBack();
    void StatusCharMoveCallback(int parity);
    void CreateMainLayerCharCallback();
    // Starts the four loops once per battlefield, whoever asks first.
    void startTimedLoops();

    // Pure rules, shared with tests.
    static int64_t goldPerTick(int64_t power, int morale);
    static int64_t bossDamagePerTick(int64_t power, int morale);
    static float spawnInterval(int64_t power, int enabledLayers);
    static int heroZOrder(float y, int enabledLayers);
    // Floor heroes sent per wave for a total of visible unit slots.
    static int floorWaveSize(int totalSlots);

    // --- members, in declared order ----------------------------------------------
    BossAI* boss = nullptr;
    SpecialUnitManager* spUnitManager = nullptr;
    std::vector<CharAI*> attackerPool;
    std::vector<CharAI*> marcherPool;
    PopUpDialogForLayer* popupDialog = nullptr;
    bool tutorialAttackArmed = false;
    bool bossKilled = false;
    engine::ScrollView* scrollView = nullptr;
    MainLayer* mainLayer = nullptr;
    Level1* level1 = nullptr;
    Level2* level2 = nullptr;
    Level3* level3 = nullptr;
    Level4* level4 = nullptr;
    Level5* level5 = nullptr;
    Level6* level6 = nullptr;
    Level7* level7 = nullptr;
    Level8* level8 = nullptr;
    Level9* level9 = nullptr;
    Level10* level10 = nullptr;
    engine::Node* sceneNode = nullptr;
    // Set when a boss is created until its boss-hit chain begins.
    bool bossHitStop = false;
    float spawnCountdown = 0.f;
    float attackCountdown = 0.f;
    bool attackArmed = false;
    // The one guard of the timed loops: set by the build or by tutorial step 3.
    bool tutorialLoopsStarted = false;
    bool tutorialEndDone = false;
    // The furthest tutorial status seen on this battlefield: a return from the background
    // reloads the last stored one, which can lie behind it.
    int tutorialStatusReached = 0;

    static LayerManager* _instance;

private:
    void scheduleOn(engine::Node* node, float delay, void (LayerManager::*fn)());
    void scheduleMarchers(float delay, int parity);
    void scheduleBossHitStart(float delay);
    // Counts the bosses created; a boss-hit chain or start of an earlier boss does nothing.
    int bossEpoch_ = 0;
    bool bossHitRunning_ = false;
    void burstAroundBoss(bool withCrystals, bool delayed, float shake);
};
