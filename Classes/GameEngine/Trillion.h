// An idle economy: a score that grows from a production rate, taps, ten producer items with
// three upgrades each, six tap levels, a timed fever and offline production.
#pragma once

#include "GameEngine/XmlRes.h"

#include <cstdint>
#include <string>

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
    int32_t level = 0;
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
    // Offline seconds to credit; the caller multiplies them by the production rate.
    int64_t loadLocalTime();
    void process(float dt);

    void addScore(int64_t amount, bool saveNow);
    void tap();
    int getTapLevel() const;
    int64_t getTotalProduceRate() const;
    int64_t getItemProduceRate(int index) const;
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
    int32_t localTime = 0;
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
};
