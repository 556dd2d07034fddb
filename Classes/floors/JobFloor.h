// The nine job floors of the tower. One class holds the behaviour; what differs
// between the jobs lives in a table, and Level1 ... Level9 only pick their row.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {
class Node;
class Sprite;
class Label;
class MenuItemImage;
class Touch;
struct Event;
}  // namespace engine

// One row of the job table.
struct JobRow {
    int job;                  // 1..9, also the floor number and the Game array index
    int64_t heroPower;        // power per second of one hero
    float cureFactor;         // share of the shown gold that a cure costs at most
    int slotZBase;            // draw-order base of the unit slots
    float spawnDrop;          // a new hero stands this far below its slot
    const char* description;  // intro panel text
    const char* jobPicture;
    const char* titlePicture;
    const char* slotPicture;
};

// The row of job j; out-of-range jobs get the nearest row.
const JobRow& jobRow(int job);

// Weapon i unlocks at this many heroes; multiplier by the highest weapon bought (0 = none).
constexpr std::array<int, 3> kWeaponUnlockHeroes = {20, 50, 100};
constexpr std::array<int64_t, 4> kWeaponMultiplier = {1, 2, 20, 200};
constexpr int kFloorSlots = 24;
constexpr float kPanelSlide = 580.f;  // how far the panels move in when open

// The floor's power per second from its state, without any scene nodes.
int64_t jobFloorPower(int job, int heroes, const bool bought[3]);
// Cure price: the smaller of a share of the shown gold (single precision, truncated)
// and a hundred seconds of the floor's power (saturating).
int64_t jobFloorCurePrice(int job, int64_t goldTenths, int64_t powerPerSecond);

class JobFloor {
public:
    explicit JobFloor(int job);
    virtual ~JobFloor();
    JobFloor(const JobFloor&) = delete;
    JobFloor& operator=(const JobFloor&) = delete;

    const JobRow& row() const { return *row_; }
    int job() const { return row_->job; }

    // --- building and the battlefield's per-frame calls ---
    void init(engine::Node* battlefield, int n);
    int64_t getAttackBySecond();
    std::string GetStringByScore(int64_t value) const;
    void ChangeForwardByZ();
    int GetEnableForward() const;
    engine::Vec2 GetCharCreatePoint() const;
    void disableCategory(bool withSound);
    void updateDamage();
    bool isDisableCategory() const { return isDestroyed; }
    void setVisableByEnableLevel(int unlocked);
    void EnableBtnByLv(int unlocked);
    void isBuild();
    void BuildForward();
    // The battlefield's touch, off while the screen's touch lock is held. A running panel
    // slide keeps the floor's touch off until its end, which then follows the battlefield.
    void setTouchEnable(bool on);

    // --- panels and touch ---
    void setEnableMenu(bool close);
    void EnableMenuFinishCallback(engine::Node* sender);
    void EnableMenubtnCallback(engine::Node* sender);
    bool onTouchBegan(engine::Touch* touch, engine::Event* event, float offsetY);
    void onTouchMoved(engine::Touch* touch, engine::Event* event, float offsetY);
    void onTouchEnded(engine::Touch* touch, engine::Event* event, float offsetY);
    void onTouchCancelled(engine::Touch* touch, engine::Event* event, float offsetY);

    // --- purchase requests ---
    void updatebtnCallback(engine::Node* sender);
    void ItemBtnCallback(engine::Node* sender, int weapon);
    void LayerUpLevelbtnCallback(engine::Node*) {}

    // Whether a screen point hits a node of this floor (battlefield coordinates + scroll).
    static bool hitTest(const engine::Vec2& p, const engine::Vec2& centre, const engine::Size& size,
                        float offsetY);

    // Members the battlefield, the tutorial and tests look at. Pointers are scene-graph
    // nodes owned by the battlefield node; the floor never releases them.
    int floorNumber = 0;
    engine::Node* rootNode = nullptr;
    engine::Node* rightWallLayer = nullptr;
    engine::Node* leftWallLayer = nullptr;
    engine::Node* contentLayer = nullptr;
    engine::Node* introPanel = nullptr;
    engine::Node* statusPanel = nullptr;
    bool isMenuOpen = false;
    bool isOpened = false;
    std::array<engine::MenuItemImage*, 3> itemButtons{};
    bool touchEnabled = false;
    engine::Sprite* openButton = nullptr;
    engine::Sprite* introBase = nullptr;
    engine::Node* effectLayer = nullptr;
    std::array<engine::Sprite*, kFloorSlots> slotSprites{};
    std::array<engine::Vec2, kFloorSlots> slotPoints{};
    bool bannerTouched = false;
    engine::Vec2 touchStart;
    int dragMode = 0;  // 0 nothing, 1 the open button, 2 a panel
    engine::Sprite* damagedBanner = nullptr;
    std::array<engine::Sprite*, 3> boughtMarks{};
    std::array<engine::Sprite*, 3> lockMarks{};
    engine::Sprite* leftWall = nullptr;
    engine::Sprite* rightWall = nullptr;
    engine::Node* sceneNode = nullptr;
    engine::Sprite* powerIcon = nullptr;
    engine::Label* powerLabel = nullptr;
    engine::Label* unitCountLabel = nullptr;
    bool isDestroyed = false;

private:
    bool isFirstFloor() const { return row_->job == 1; }
    int heroes() const;  // the job's hero count, never negative
    void runFloorOpening();
    void showSlots(bool fade);
    void movePanelsTo(float x, float buttonX);
    float openButtonClosedX() const;

    const JobRow* row_;
    bool fieldTouchOn_ = true;  // the battlefield's touch as last passed on (on until it first speaks)
    // Nodes whose call-backs point back at this floor: held so that a floor deleted before
    // the scene graph can cut them loose.
    engine::RefPtr<engine::Node> slidingPanel_;
    std::array<engine::RefPtr<engine::MenuItemImage>, 5> buttons_;
};

class Level1 : public JobFloor { public: Level1() : JobFloor(1) {} };
class Level2 : public JobFloor { public: Level2() : JobFloor(2) {} };
class Level3 : public JobFloor { public: Level3() : JobFloor(3) {} };
class Level4 : public JobFloor { public: Level4() : JobFloor(4) {} };
class Level5 : public JobFloor { public: Level5() : JobFloor(5) {} };
class Level6 : public JobFloor { public: Level6() : JobFloor(6) {} };
class Level7 : public JobFloor { public: Level7() : JobFloor(7) {} };
class Level8 : public JobFloor { public: Level8() : JobFloor(8) {} };
class Level9 : public JobFloor { public: Level9() : JobFloor(9) {} };
