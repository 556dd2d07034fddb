// The record book: battle records, monster book and achievements, over the main screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Types.h"

namespace engine {
class Node;
class Sprite;
class Menu;
class MenuItemImage;
class Label;
}  // namespace engine
class PagedScrollView;

class RecordDialog {
public:
    static constexpr int kRecordRows = 9;
    static constexpr int kBossTypes = 15;
    static constexpr int kMonsterRows = 3;
    static constexpr int kDescLines = 4;
    static constexpr int kAchRows = 12;
    static constexpr int kAchNameTag = 98;
    static constexpr int kAchButtonTag = 99;

    RecordDialog();
    // Takes the book off the screen with every action and button that would call back here.
    ~RecordDialog();
    RecordDialog(const RecordDialog&) = delete;
    RecordDialog& operator=(const RecordDialog&) = delete;

    // Builds the whole book under rootNode once, closed, record tab selected.
    void init();
    // Opens the book: touch lock, scale-in, monster book redrawn, achievement buttons refreshed.
    void show();
    // Closes at once.
    void hide();
    // Refreshes the record page (and the last achievement's name) each frame while visible.
    void update();
    // The boss type (1 to 15) of the monster page shown.
    int getShowingBossType() const { return showingBossType; }

    // Buttons; each gets the pressed button as its sender.
    void cancelBtnCallback(engine::Node* sender);
    void hideRecordDialogCallback();
    void recordBtnCallback(engine::Node* sender);
    void monsterBatchBtnCallback(engine::Node* sender);
    void achBatchBtnCallback(engine::Node* sender);
    void twitterBtnCallback(engine::Node* sender);
    // Swaps the record and monster pages; nothing is bound to it.
    void changeBatchBtnCallback(engine::Node* sender);

    // The record page.
    void initRecordPage();
    void setRecordContent();
    void updateRecordData();
    // Grouped digits; counts shown here are never negative, so a negative value reads 0.
    static std::string GetStringByComment(int64_t value);

    // The monster book.
    void initMonsterPage();
    void setMonsterContent();
    // Steps the boss shown (true: next, false: previous) and redraws the monster book.
    void nextBossBtnCallback(engine::Node* sender, bool next);
    // A portrait of the record page: shows the boss of the sender's tag in the monster book.
    void bossBtnBtnCallback(engine::Node* sender, int index);

    // The achievements.
    void initAchPage();
    engine::Node* createAchItem(int index);
    void btnAchCallBack(engine::Node* sender, int index);
    void UpdateAchButton(int index);

    // --- members -------------------------------------------------------------------
    engine::Node* rootNode = nullptr;  // visible while the book is open or closing
    engine::Menu* menu = nullptr;      // close, share and the three tabs
    engine::Sprite* newBadge = nullptr;
    engine::Node* popupNode = nullptr;  // the pages and the menu; scaled in and out
    engine::Node* recordPage = nullptr;
    engine::Node* monsterPage = nullptr;
    engine::Node* achPage = nullptr;
    engine::MenuItemImage* monsterTabButton = nullptr;
    engine::MenuItemImage* recordTabButton = nullptr;
    engine::MenuItemImage* achTabButton = nullptr;
    std::string recordCaptions[kRecordRows];
    std::string recordValues[kRecordRows];
    std::string monsterCaptions[kMonsterRows];
    std::string bossNames[kBossTypes];
    std::string bossDescriptions[kBossTypes][kDescLines];
    int32_t showingBossType = 1;  // 1..15
    engine::Label* recordValueLabels[kRecordRows] = {};
    engine::Label* bossDescLabels[kDescLines] = {};
    engine::Label* bossValueLabels[kMonsterRows] = {};
    engine::Label* bossNameLabel = nullptr;
    engine::Label* killDateLabels[kBossTypes] = {};
    engine::Label* killTimeLabels[kBossTypes] = {};
    engine::Sprite* recordBase = nullptr;
    engine::Sprite* monsterBase = nullptr;
    engine::Sprite* noRecordSprite = nullptr;
    engine::MenuItemImage* portraitButtons[kBossTypes] = {};
    engine::Vec2 bossViewOffsets[kBossTypes];
    int32_t monsterFontSize = 0;
    int32_t killDateFontSize = 0;
    int32_t recordFontSize = 0;
    std::vector<engine::Node*> achItems;
    engine::MenuItemImage* shareButton = nullptr;
    PagedScrollView* bossScrollView = nullptr;
    engine::Node* bossSpriteHolder = nullptr;
    float pageOffsetY = 0.f;

private:
    // Sets both pictures of the three tabs, exactly one of them "on".
    void selectTab(bool monsterOn, bool recordOn, bool achOn);
    void showPages(bool record, bool monster, bool ach);

    // The touch lock is ours to release only when the opening set it.
    bool tookTouchLock_ = false;
};
