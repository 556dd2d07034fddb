// The base purchase popup: the one place where gold buys heroes, weapons, cures, standby
// knights and summon levels. Prices are in shown gold; a purchase is charged ten times the
// price against Game::gold, which is in tenths.
#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Node;
class Sprite;
class Label;
class Menu;
class MenuItemImage;
}  // namespace engine

class PopUpDialogForLayer {
public:
    // Purchase kinds (checkItemType).
    static constexpr int kWeapon = 0;
    static constexpr int kHire = 1;
    static constexpr int kCure = 2;
    static constexpr int kKnight = 3;
    static constexpr int kSummonLevel = 4;
    static constexpr int kKnightsFull = 5;

    // Pages (pageFor).
    enum class Page { SummonLevel, Knight, Weapon, LockedWeapon, Hire, Cure };

    static constexpr int kMaxKnights = 10;
    static constexpr int kMaxSummonLevel = 3;

    PopUpDialogForLayer();
    ~PopUpDialogForLayer();
    PopUpDialogForLayer(const PopUpDialogForLayer&) = delete;
    PopUpDialogForLayer& operator=(const PopUpDialogForLayer&) = delete;

    void init();
    void setContent();
    void update();
    void show(int base);
    void hide();
    bool isShown() const { return shown; }

    int64_t getPriceForUpgrade();
    int checkItemType();
    int changePriceColor();
    // The price of the purchase the button makes now; -1 when there is none (knights full).
    int64_t currentPrice();
    void ItemBtnCallback(engine::Node* sender);
    void cancelBtnCallback(engine::Node* sender);
    static std::string GetStringByScore(int64_t value);

    // Pure rules, shared with tests.
    // The price of the next hero of job 1..9 with `heroes` already hired (single-precision
    // growth, each step truncated, saturating at the int64 maximum).
    static int64_t hirePrice(int job, int heroes);
    static int64_t weaponPriceOf(int job, int weapon);  // weapon 1..3
    static int64_t knightPriceOf(int knights);           // -1 when full
    static int64_t summonLevelPriceOf(int level);
    static bool canPay(int64_t goldTenths, int64_t price);
    static Page pageFor(int base, bool knightRequest, int selectedItem, bool unlocked, bool destroyed);

    // --- members ------------------------------------------------------------------
    engine::Node* rootNode = nullptr;
    engine::Sprite* blackout = nullptr;
    engine::Node* panel = nullptr;
    engine::Sprite* window = nullptr;
    engine::Sprite* titleImage = nullptr;
    engine::Sprite* itemImage = nullptr;
    engine::Label* textLineA[6] = {};
    engine::Label* textLineB[6] = {};
    engine::Label* priceLabel = nullptr;
    engine::Label* unitLabel = nullptr;
    engine::Label* centerLine1 = nullptr;
    engine::Label* centerLine2 = nullptr;
    engine::MenuItemImage* purchaseButton = nullptr;
    engine::MenuItemImage* closeButtons[2] = {};
    engine::Menu* buttonMenu = nullptr;
    engine::Menu* closeOnlyMenu = nullptr;

    int currentBase = 1;
    bool purchaseLocked = false;
    int64_t firstHirePrice[10] = {};
    int64_t hirePriceBase[10] = {};
    int64_t summonLevelPrice[4] = {};
    int64_t knightPrice[10] = {};
    int64_t weaponPrice[11][3] = {};
    std::string jobName[11];
    std::string jobDescription[11][3];
    std::string weaponText[11][3][2];
    std::string spiritText[5][3];

    // Open from show until hide; closing: the 0.5 s scale-out is running.
    bool shown = false;
    bool closing = false;
    Page page = Page::Hire;

private:
    void layoutPage();
    void setPriceLine(int64_t price, bool withGap);
    void clearTexts();
    void startClosing(bool fromCloseButton);
    void shake();
    bool saveGold();

    // The touch lock was free when this opening took it; only then does the close free it.
    bool tookTouchLock_ = false;
};
