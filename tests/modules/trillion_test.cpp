#include "GameEngine/DataManager.h"
#include "GameEngine/Trillion.h"
#include "GameEngine/XmlRes.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const int64_t kNow = 1700000000;

// A table with two items: item 1 takes the root defaults, item 2 its own increments.
std::string table(const std::string& extraItems = "") {
    return R"(<?xml version="1.0"?>
<data>
  <ItemUpgradeBonus>2,3,5</ItemUpgradeBonus>
  <ItemUpgradeUnlockLevel>10,25,50</ItemUpgradeUnlockLevel>
  <IncCostLevel>1000,2000</IncCostLevel>
  <IncCostRatio>1.1,1.2</IncCostRatio>
  <TapScore>1,2,4,8,16,32</TapScore>
  <TapCost>0,50,500,5000,50000,500000</TapCost>
  <TapUpgradeUnlockCount>0,20,40,60,80,100</TapUpgradeUnlockCount>
  <TapProduceAmount>0,1,2,3,4,5</TapProduceAmount>
  <BaseProduceAmount>1</BaseProduceAmount>
  <MaxSleepHour>8</MaxSleepHour>
  <SleepFirstHour>2</SleepFirstHour>
  <SleepRatio>4</SleepRatio>
  <FeverSecond>30</FeverSecond>
  <FeverRatio>2.0</FeverRatio>
  <ItemArray>
    <Item><Id>1</Id><ProduceAmount>3</ProduceAmount><ProduceAmountLv10Bonus>10</ProduceAmountLv10Bonus>
      <BaseCost>100</BaseCost><ItemUpgradeCost>100,1000,10000</ItemUpgradeCost></Item>
    <Item><Id>2</Id><ProduceAmount>7</ProduceAmount><BaseCost>1000</BaseCost>
      <ItemUpgradeUnlockLevel>1,2</ItemUpgradeUnlockLevel><IncCostRatio>2.0</IncCostRatio>
      <CustomIncCost>10,20,30,40,50,60,70,80,90,100,110,120,130,140,150,160,170,180,190,200</CustomIncCost></Item>
    <Other><Id>0</Id><BaseCost>5</BaseCost></Other>
    <Other><Id>11</Id><BaseCost>5</BaseCost></Other>
)" + extraItems + R"(
  </ItemArray>
</data>
)";
}

class TrillionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setClockForTesting([this] { return now; });
        engine::setLogSink([this](const std::string& line) { logs.push_back(line); });
    }
    void TearDown() override {
        engine::setLogSink(nullptr);
        engine::setClockForTesting(nullptr);
    }
    std::unique_ptr<Trillion> start(const std::string& xml = table()) {
        dir.addAsset("Trillion/trillion.xml", xml);
        auto t = std::make_unique<Trillion>();
        t->init();
        return t;
    }
    int logged(const std::string& line) const {
        int n = 0;
        for (const std::string& l : logs) n += l.find(line) != std::string::npos;
        return n;
    }
    DataManager* store() { return DataManager::getInstance(); }

    TempDir dir;
    int64_t now = kNow;
    std::vector<std::string> logs;
};

TEST_F(TrillionTest, TableReadsRootValuesItemsAndDefaults) {
    auto t = start(table("<Dup><Id>1</Id><ProduceAmount>4</ProduceAmount><BaseCost>90</BaseCost></Dup>"));
    const TrillionRes& r = *t->res;
    EXPECT_EQ(r.itemUpgradeBonus[2], 5);
    EXPECT_EQ(r.tapScore[5], 32);
    EXPECT_EQ(r.tapCost[1], 50);
    EXPECT_EQ(r.tapUpgradeUnlockCount[1], 20);
    EXPECT_EQ(r.tapProduceAmount[5], 5);
    EXPECT_EQ(r.baseProduceAmount, 1);
    EXPECT_EQ(r.maxSleepSeconds, 8 * 3600);
    EXPECT_EQ(r.sleepFirstSeconds, 2 * 3600);
    EXPECT_EQ(r.sleepRatio, 4);
    EXPECT_EQ(r.feverSecond, 30);
    EXPECT_FLOAT_EQ(r.feverRatio, 2.0f);

    // A later element with the same Id replaces the earlier one.
    const TrillionItemInfo* first = r.getItemInfo(0);
    EXPECT_EQ(first->produceAmount, 4);
    EXPECT_EQ(first->baseCost, 90);
    EXPECT_EQ(first->itemUpgradeUnlockLevel[1], 25);
    EXPECT_EQ(first->incCostLevel[1], 2000);
    EXPECT_FALSE(first->hasCustomIncCost);

    // Own lists replace the defaults only where present.
    const TrillionItemInfo* second = r.getItemInfo(1);
    EXPECT_EQ(second->itemUpgradeUnlockLevel[0], 1);
    EXPECT_EQ(second->itemUpgradeUnlockLevel[1], 2);
    EXPECT_EQ(second->itemUpgradeUnlockLevel[2], 50);
    EXPECT_FLOAT_EQ(second->incCostRatio[0], 2.0f);
    EXPECT_FLOAT_EQ(second->incCostRatio[1], 1.2f);
    EXPECT_TRUE(second->hasCustomIncCost);
    EXPECT_EQ(second->customIncCost[19], 200);

    // Ids 0 and 11 are refused; untouched tables stay zero.
    EXPECT_EQ(logged("TrillionRes error: ID out range!"), 2);
    for (int i = 2; i < 10; ++i) EXPECT_EQ(r.getItemInfo(i)->baseCost, 0) << i;
}

TEST_F(TrillionTest, MissingOrBrokenTableLeavesZerosAndNoCrash) {
    for (const char* xml : {"", "<data><TapScore>1,2</data>", "<other><BaseProduceAmount>5</BaseProduceAmount></other>"}) {
        SCOPED_TRACE(xml);
        auto t = start(xml);
        EXPECT_EQ(t->getTotalProduceRate(), 0);
        EXPECT_EQ(t->getBuyItemCost(3), 0);
        t->process(1.0f);
        t->tap();
        EXPECT_EQ(t->score, 0);
    }
}

TEST(XmlResSplit, PiecesBetweenDelimiters) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,b,,c", {"a", "b", "", "c"}},
        {"a,b,", {"a", "b"}},
        {"", {}},
        {"abc", {"abc"}},
        {",x", {"", "x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(XmlRes::split(c.text, ','), c.pieces) << c.text;
}

TEST(XmlResArrays, FillOnlyTheItemsGivenUpToTheMaximum) {
    struct Case {
        const char* xml;
        std::vector<long long> values;
    } cases[] = {
        {"<v>1,2</v>", {1, 2, 7, 7}},
        {"<v>1,2,3,4,5,6</v>", {1, 2, 3, 4}},
        {"<v></v>", {7, 7, 7, 7}},
        {"<w>1</w>", {7, 7, 7, 7}},
        {"<v>-5,,9000000000</v>", {-5, 0, 9000000000LL, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        tinyxml2::XMLDocument doc;
        ASSERT_EQ(doc.Parse(c.xml), tinyxml2::XML_SUCCESS);
        tinyxml2::XMLElement* v = doc.FirstChildElement("v");
        int64_t wide[4] = {7, 7, 7, 7};
        XmlRes::getXMLlonglongArray(v, wide, 4);
        EXPECT_EQ(std::vector<long long>(wide, wide + 4), c.values);
        float floats[4] = {7, 7, 7, 7};
        XmlRes::getXMLfloatArray(v, floats, 4);
        EXPECT_FLOAT_EQ(floats[0], static_cast<float>(c.values[0]));
        EXPECT_FLOAT_EQ(floats[3], static_cast<float>(c.values[3]));
    }
}

TEST_F(TrillionTest, PurchasePricesGrowByRatioOrByCustomIncrements) {
    auto t = start();
    const int64_t ratioCosts[] = {100, 110, 121, 133};
    for (int level = 0; level < 4; ++level) {
        t->items[0]->level = level;
        EXPECT_EQ(t->getBuyItemCost(0), ratioCosts[level]) << level;
    }
    struct Case {
        int level;
        int64_t cost;
    } custom[] = {
        {0, 1000},
        {2, 1030},
        {20, 1000 + 2100},
        {21, 1000 + 2100 + 220},        // the last difference 10, doubled
        {22, 1000 + 2100 + 220 + 260},  // and doubled again
    };
    for (const Case& c : custom) {
        t->items[1]->level = c.level;
        EXPECT_EQ(t->getBuyItemCost(1), c.cost) << c.level;
    }
}

TEST_F(TrillionTest, ProductionRatesAndUpgrades) {
    auto t = start();
    struct Case {
        int level;
        int64_t rate;
    } cases[] = {{0, 0}, {1, 3}, {9, 27}, {10, 40}, {25, 95}};
    for (const Case& c : cases) EXPECT_EQ(t->res->getItemInfo(0)->getProduceRate(c.level), c.rate) << c.level;

    t->items[0]->level = 25;
    t->items[0]->upgraded[0] = true;
    EXPECT_EQ(t->getItemProduceRate(0), 95 * 2);
    t->items[0]->upgraded[2] = true;
    EXPECT_EQ(t->getItemProduceRate(0), 95 * 5);
    EXPECT_EQ(t->getTotalProduceRate(), 1 + 0 + 95 * 5);
}

TEST_F(TrillionTest, BuyingAndUpgradingPayAndPersist) {
    {
        auto t = start();
        t->addScore(1000, true);
        ASSERT_TRUE(t->canBuyItem(0));
        t->buyItem(0);
        EXPECT_EQ(t->score, 900);
        EXPECT_EQ(t->getItemLevel(0), 1);
        EXPECT_FALSE(t->canUpgradeItem(0, 0));  // level 10 needed
        t->items[0]->level = 10;
        ASSERT_TRUE(t->canUpgradeItem(0, 0));
        t->upgradeItem(0, 0);
        EXPECT_EQ(t->score, 800);
        EXPECT_FALSE(t->canUpgradeItem(0, 0));
        EXPECT_EQ(t->maxScore, 1000);
    }
    auto again = start();
    EXPECT_EQ(again->score, 800);
    EXPECT_EQ(again->maxScore, 1000);
    EXPECT_EQ(again->getItemLevel(0), 1);
    EXPECT_TRUE(again->items[0]->upgraded[0]);
}

TEST_F(TrillionTest, TapLevelsAndTaps) {
    {
        auto t = start();
        EXPECT_EQ(t->getTapLevel(), 1);
        EXPECT_FALSE(t->canUpgradeTap(1));
        EXPECT_FALSE(t->canUpgradeTap(7));
        t->addScore(100, false);
        EXPECT_FALSE(t->canUpgradeTap(2));  // 20 taps needed
        for (int i = 0; i < 19; ++i) t->tap();
        EXPECT_FALSE(t->canUpgradeTap(2));
        t->tap();
        ASSERT_TRUE(t->canUpgradeTap(2));
        t->upgradeTap(2);
        EXPECT_EQ(t->getTapLevel(), 2);
        EXPECT_EQ(t->score, 100 + 20 - 50);
        t->tap();
        EXPECT_EQ(t->tapScoreTotal, 22);
        EXPECT_EQ(t->getTapScoreDisplay(6), "32");
    }
    auto again = start();
    EXPECT_EQ(again->getTapLevel(), 2);
    EXPECT_EQ(again->tapCount, 20);  // the 21st tap was not yet saved
    EXPECT_EQ(again->tapScoreTotal, 20);
}

TEST_F(TrillionTest, ProcessCreditsWholeScoreFeverAndAutosaves) {
    auto t = start();
    t->items[0]->level = 1;  // rate 1 + 3 = 4
    t->process(0.3f);        // saves at once (the timer starts at 0)
    EXPECT_EQ(store()->loadData("TRILLION_KEY_SCORE", "0", true), "1");
    t->process(0.3f);
    t->process(0.3f);
    t->process(0.1f);
    EXPECT_EQ(t->score, 4);
    EXPECT_EQ(t->totalTime, 1);

    t->enableFever();
    EXPECT_FLOAT_EQ(t->feverTime, 30.0f);
    EXPECT_EQ(t->getTotalProduceRateDisplay(), "8");
    t->process(2.0f);
    EXPECT_EQ(t->score, 4 + 16);
    t->feverTime = 0.5f;
    t->process(1.0f);
    EXPECT_EQ(t->score, 20 + 4 + 2);
}

TEST_F(TrillionTest, OfflineSecondsAreCappedAndSlowedAfterTheFirstPeriod) {
    struct Case {
        int64_t away;
        int64_t credited;
    } cases[] = {
        {6 * 3600, 3 * 3600},
        {10 * 3600, 2 * 3600 + 6 * 3600 / 4},
        {3600, 3600},
        {-500, 0},
    };
    auto t = start();
    EXPECT_EQ(t->loadLocalTime(), 0);  // never saved
    for (const Case& c : cases) {
        now = kNow;
        t->saveLocalTime();
        now = kNow + c.away;
        EXPECT_EQ(t->loadLocalTime(), c.credited) << c.away;
    }
}

TEST_F(TrillionTest, OfflineWithoutFirstPeriodOrRatio) {
    std::string noFirst = table();
    noFirst.replace(noFirst.find("<SleepFirstHour>2"), 17, "<SleepFirstHour>0");
    auto t = start(noFirst);
    t->saveLocalTime();
    now = kNow + 4 * 3600;
    EXPECT_EQ(t->loadLocalTime(), 3600);

    std::string noRatio = table();
    noRatio.replace(noRatio.find("<SleepRatio>4"), 13, "<SleepRatio>0");
    auto u = start(noRatio);
    now = kNow;
    u->saveLocalTime();
    now = kNow + 4 * 3600;
    EXPECT_EQ(u->loadLocalTime(), 2 * 3600 + 2 * 3600);
}

TEST(TrillionText, NumbersAndTimes) {
    struct Num {
        int64_t value;
        const char* text;
    } nums[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"},
                {9223372036854775807LL, "9,223,372,036,854,775,807"}};
    for (const Num& n : nums) EXPECT_EQ(Trillion::getNumStringWithSymbol(n.value, ","), n.text);
    struct Time {
        int64_t seconds;
        const char* text;
    } times[] = {{3725, "1:02:05"}, {0, "0:00:00"}, {360000, "100:00:00"}, {59, "0:00:59"}};
    for (const Time& t : times) EXPECT_EQ(Trillion::getTimeString(t.seconds), t.text);
}

}  // namespace
