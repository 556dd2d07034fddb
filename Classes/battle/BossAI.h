// The boss monster above the highest unlocked floor: its type, HP in tenths,
// regeneration, summon hits and kill, its looks and wander moves, and the
// minimal fireball slots that the battlefield and the view read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {
class Node;
class Sprite;
class ProgressBar;
class Label;
class Touch;
struct Event;
}  // namespace engine

class BossAI {
public:
    static constexpr int kTypeCount = 15;
    static constexpr int kFireballSlots = 3;

    BossAI();
    virtual ~BossAI();

    // Per-frame hook; the boss has nothing to do per frame.
    virtual void update(float dt);

    // --- set-up, called by LayerManager ----------------------------------------------
    void init();
    engine::Sprite* create(int level);
    engine::Sprite* createShadow(int level);
    engine::Sprite* createShield(int level);
    void PlayIdleAnimation();
    void moveToCreatePoint();
    // The wander move, asked for every 1.8 s.
    void MoveAction();
    engine::Node* SetUpEnemyAttackMenu();
    void AttackEnemy(int floor);

    // --- HP -------------------------------------------------------------------------
    // Damage in tenths.
    void getAttack(int64_t damage);
    // getAttack, giving the shown HP (whole points) that the hit took.
    int64_t takeHit(int64_t damage);
    // Main-base summon hit; false when this hit killed the boss.
    bool cannonAttack();
    // Crystal (legendary) summon hit; false when this hit killed the boss.
    bool crystalAttack();
    bool checkBossDead() const { return isDead; }
    int64_t NowBossHp() const { return hp; }
    int64_t NowBossMaxHp() const { return maxHp; }
    // Less than one shown point left: hits do nothing more and a summon kills.
    bool isKillChance() const { return hp < 10; }
    // The last HP change to float on screen (negative: gold paid in tenths since the last
    // reading; positive: regeneration); clears it.
    int64_t HpChangeByRecoveryOrCannon();
    // Shown HP that summon hits took since the last reading; clears it.
    int64_t HpTakenBySummon();
    // Offline catch-up: sets hp, clamped to 0 .. maxHp; no bar refresh, no save.
    void setBossHp(int64_t value);
    void PressShareAddRecoveryPoint();
    void PressRateNow();

    // --- special unit ----------------------------------------------------------------
    void getAttackByUnit(int64_t amount);
    bool onTouchBossForSpecialUnit(engine::Touch* touch, float offsetY);
    void getCoinByUnit(int64_t amount);

    // --- geometry for the hero units and the battlefield ------------------------------
    engine::Vec2 getPosition() const;
    engine::Size getBossSpSize() const;
    int AttackArea() const;
    float AttackScaleY() const;
    int AddLayerY() const;
    int getShieldY() const { return shieldY; }
    void ActionShield() {}

    // --- fireballs (slots only) -------------------------------------------------------
    bool onTouchBegan(engine::Touch* touch, engine::Event* event, float offsetY);
    void onTouchMoved(engine::Touch*, engine::Event*, float) {}
    void onTouchEnded(engine::Touch*, engine::Event*, float) {}
    void onTouchCancelled(engine::Touch*, engine::Event*, float) {}
    void EnemyTouch(engine::Vec2 target, int slot);
    bool isFireEnemy() const;
    engine::Vec2 myEnemyPoint() const;
    engine::Vec2 GetEnemyPoint();
    void removeEnemy(int slot);
    // Action callbacks of a fireball's landing, its knight's arrival and the explosion's end.
    void disableAnCategoryCallBack(int floor, int slot);
    void RemoveEnemyBtnCallback(engine::Node* knight, int slot);
    void removeRocketCallBack(engine::Node* knight, int slot);

    // --- the numbers, as pure functions (int64 tenths / shown units) -----------------
    // Maximum HP of a level, in tenths.
    static int64_t levelMaxHp(int level);
    // Regeneration per tick of a level, in shown HP.
    static int64_t levelRecover(int level);
    // Kill reward of a level, in shown gold.
    static int64_t levelKillReward(int level);
    // The type a level's new boss gets. `draw` gives one value of rand(); it is called
    // only from level 12 on, when the last boss is not due.
    static int chooseBossType(int level, bool rareBossesCleared, bool trueEnding,
                              const std::function<int()>& draw);
    // Decimal digits with "," between groups of three.
    static std::string StrByHP(int64_t value);

    // --- members read and written by the battlefield and the main scene ---------------
    bool baseHitFlag = false;
    bool pauseRequest = false;
    bool moveToTopRequest = false;
    int64_t hp = 0;
    engine::Vec2 homePosition;
    engine::Sprite* bossSprite = nullptr;
    engine::Sprite* shadowSprite = nullptr;
    engine::Sprite* hpFrame = nullptr;
    engine::Sprite* regenEffect = nullptr;
    engine::ProgressBar* hpBar = nullptr;
    float bossScale = 1.f;
    int level = 1;
    int type = 1;
    int64_t maxHp = 0;
    int64_t hpChange = 0;
    int64_t hpTaken = 0;
    bool isIdleAnimating = false;
    bool isDead = false;
    int shadowFrameCount[kTypeCount] = {};
    int attackArea[kTypeCount] = {};
    float attackScaleY[kTypeCount] = {};
    int addLayerY[kTypeCount] = {};
    int64_t recoverByLevel[10] = {};
    float hitHeightFactor[kTypeCount] = {};
    float anchorY[kTypeCount] = {};
    bool hasFireballShadow[kTypeCount] = {};
    int64_t summonPower[4] = {};
    engine::Vec2 lastInterceptPoint;
    bool isDying = false;
    engine::Label* hpValueLabel = nullptr;
    engine::Label* hpCaptionLabel = nullptr;
    engine::Node* fireballLayer = nullptr;
    engine::Sprite* fireballSprites[kFireballSlots] = {};
    engine::Vec2 fireballTargets[kFireballSlots];
    bool fireballIntercepted[kFireballSlots] = {};
    bool fireballInFlight[kFireballSlots] = {};
    engine::Sprite* fireballShadows[kFireballSlots] = {};
    // Which throw a slot holds (0 when free): a knight or an explosion that outlives its
    // fireball must not touch the next fireball of the same slot.
    uint32_t fireballSerial[kFireballSlots] = {};
    bool isMoving = false;
    int walkFrameCount[kTypeCount] = {};
    int idleFrameCount[kTypeCount] = {};
    int fireballFrameCount[kTypeCount] = {};
    int shieldY = 0;

    // --- internal steps, public for the action chains and tests ----------------------
    void createHpBar(int level);
    void recoverHPCallback();
    void CannonAddCoinCallBack(bool hit);
    void removeAllCallBack();
    void removeLabelCallBack(engine::Node* label);
    void removeSpriteCallBack(engine::Node* sprite);
    void NendForNowBossCallBack();

private:
    struct SummonPay {
        enum Spends { kNothing, kCasino, kLegendary };
        int64_t gold = 0;     // tenths
        int64_t hpTaken = 0;  // shown HP the hit took
        bool hit = false;     // false: the kill
        Spends spends = kNothing;
    };
    SummonPay summonPay(bool hit) const;
    void payLater(const SummonPay& pay);
    void paySummon(const SummonPay& pay);
    void floatHpTaken(int64_t taken, float y, bool grow);
    void recordGold(int64_t paid);
    // Index 0..14 of the current type, whatever is stored.
    int typeIndex() const;
    void refreshHpDisplay();
    void armRegeneration(float delay);
    void startFlashing(int kind);
    void startKillExplosion(float wait);
    void beginDying();
    int summonLevel() const;
    int summonKind() const;

    // Keeps the sprites of the current boss alive while they are out of the scene.
    engine::RefPtr<engine::Node> keepBoss_, keepShadow_, keepShield_, keepLayer_;
    uint32_t lastFireballSerial_ = 0;
};
