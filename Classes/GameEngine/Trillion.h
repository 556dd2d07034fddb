// An idle economy: a score that grows from a production rate, taps, ten producer items with
// three upgrades each, six tap levels, a timed fever and offline production.
#pragma once

#include "GameEngine/XmlRes.h"

#include <cstdint>
#include <string>

// Purchases of one item are bounded so that a price query stays short whatever is stored.
constexpr int32_t TRILLION_MAX_ITEM_LEVEL = 10000;

struct TrillionItemInfo {
    int64_t produceAmount = 0;
    int64_t produceAmountLv10Bonus = 0;
    int64_t baseCost = 0;
    bool hasCustomIncCost = false;
    int64_t customIncCost[20] = {};
    int32_t incCostLevel[2] = {};
    float incCostRatio[2] = {};
    int32_t itemUpgradeUnlockLevel[3] = {};
    int32_t itemUpgradeCost[3] = {};

    // Never negative; saturates at the int64 maximum.
    int64_t getProduceRate(int level) const;
    float getIncCostRatio(int n) const;
};

class TrillionRes : public XmlRes {
public:
    TrillionRes();
    ~TrillionRes() override;
    TrillionRes(const TrillionRes&) = delete;
    TrillionRes& operator=(const TrillionRes&) = delete;

    void init() { XmlRes::init("Trillion/trillion.xml"); }
    void readData(tinyxml2::XMLElement* data) override;
    // Null for an index outside 0 to 9.
    TrillionItemInfo* getItemInfo(int index) const;

    // Allocated at construction, so a missing table reads as zeros rather than nothing.
    TrillionItemInfo* itemInfos[10] = {};
    int64_t baseProduceAmount = 0;
    int32_t itemUpgradeBonus[3] = {};
    int64_t tapScore[6] = {};
    int64_t tapCost[6] = {};
    int64_t tapUpgradeUnlockCount[6] = {};
    int64_t tapProduceAmount[6] = {};
    int32_t maxSleepSeconds = 0;
    int32_t sleepFirstSeconds = 0;
    int32_t sleepRatio = 0;
    int32_t feverSecond = 0;
    float feverRatio = 0;
};

struct TrillionItem {
    int32_t id = 0;
    int32_t level = 0;  // 0 to TRILLION_MAX_ITEM_LEVEL
    bool upgraded[3] = {};

    void init(int itemId);
    void load();
    void buy();
    void upgrade(int u);
};

class Trillion {
public:
    Trillion() = default;
    ~Trillion();
    Trillion(const Trillion&) = delete;
    Trillion& operator=(const Trillion&) = delete;

    void init();
    void load();
    void save();
    void saveLocalTime();
    // Offline seconds to credit (never negative); the caller multiplies them by the
    // production rate.
    int64_t loadLocalTime();
    void process(float dt);

    // The score stays within 0 and the int64 maximum.
    void addScore(int64_t amount, bool saveNow);
    void tap();
    int getTapLevel() const;
    int64_t getTotalProduceRate() const;
    int64_t getItemProduceRate(int index) const;
    // At least 1, never below the price of the level before, at most the int64 maximum;
    // 0 for an index outside 0 to 9. Purchases and upgrades that cannot be paid do nothing.
    int64_t getBuyItemCost(int index) const;
    bool canBuyItem(int index) const;
    void buyItem(int index);
    bool canUpgradeItem(int index, int u) const;
    void upgradeItem(int index, int u);
    bool canUpgradeTap(int n) const;
    void upgradeTap(int n);
    void enableFever();
    int getItemLevel(int index) const;

    std::string getScoreDisplay() const;
    std::string getProduceRateDisplay(int64_t value) const;
    std::string getTotalProduceRateDisplay() const;
    std::string getTapScoreDisplay(int n) const;
    static std::string getNumStringWithSymbol(int64_t value, const std::string& separator);
    static std::string getTimeString(int64_t seconds);

    TrillionItem* items[10] = {};
    double produceRemainder = 0;
    bool tapUpgraded[6] = {};
    float saveTimer = 0;
    int64_t localTime = 0;
    float timeRemainder = 0;
    TrillionRes* res = nullptr;
    int64_t tapCount = 0;
    int64_t tapScoreTotal = 0;
    int64_t score = 0;
    int64_t maxScore = 0;
    int64_t totalTime = 0;
    float feverTime = 0;

private:
    void saveScore();
    void loadRunningTimes();
    bool feverActive() const;
    // The item's table, or null for an index outside 0 to 9 or before init.
    const TrillionItemInfo* infoOf(int index) const;
    int64_t itemUpgradeCost(int index, int u) const;
};
