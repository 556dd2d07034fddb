/*
 * Runs the Trillion game module from its XML table to its stored state. start writes a table as an
 * asset, builds a Trillion and calls init, which reads the table and the values kept through
 * DataManager; a second start in one test therefore acts as a new launch. Time comes from the
 * fixture's now and log lines go to logs, so offline credit and refused items can be checked
 * exactly. Later tests feed in damaged, huge and out-of-range values and expect them to be held to
 * their limits. The XmlRes helpers and the text formatting are tested without the fixture.
 */
#include "GameEngine/DataManager.h"
#include "GameEngine/Trillion.h"
#include "GameEngine/XmlRes.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fits a 32-bit int, which is needed where a test stores a time in the int form.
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
        // The clock reads now at every call, so a test moves time by assigning to it.
        engine::setClockForTesting([this] { return now; });
        engine::setLogSink([this](const std::string& line) { logs.push_back(line); });
    }
    // Both hooks hold a pointer to this fixture, so they are taken out before it is destroyed.
    void TearDown() override {
        engine::setLogSink(nullptr);
        engine::setClockForTesting(nullptr);
    }
    // The table must be in place before init reads it. Stored values are not cleared here, so a
    // later start picks up what an earlier one saved.
    std::unique_ptr<Trillion> start(const std::string& xml = table()) {
        dir.addAsset("Trillion/trillion.xml", xml);
        auto t = std::make_unique<Trillion>();
        t->init();
        return t;
    }
    // Counts the log lines that contain the text anywhere, not only those equal to it.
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
    // Dup has the same Id as the first Item, and the two Other elements carry bad ids: the
    // children of ItemArray are read whatever their name.
    auto t = start(table("<Dup><Id>1</Id><ProduceAmount>4</ProduceAmount><BaseCost>90</BaseCost></Dup>"));
    const TrillionRes& r = *t->res;
    EXPECT_EQ(r.itemUpgradeBonus[2], 5);
    EXPECT_EQ(r.tapScore[5], 32);
    EXPECT_EQ(r.tapCost[1], 50);
    EXPECT_EQ(r.tapUpgradeUnlockCount[1], 20);
    EXPECT_EQ(r.tapProduceAmount[5], 5);
    EXPECT_EQ(r.baseProduceAmount, 1);
    // The table gives hours, the resource keeps seconds.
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
    // The item lists only two levels, so the third stays at the root value 50.
    EXPECT_EQ(second->itemUpgradeUnlockLevel[2], 50);
    EXPECT_FLOAT_EQ(second->incCostRatio[0], 2.0f);
    EXPECT_FLOAT_EQ(second->incCostRatio[1], 1.2f);
    EXPECT_TRUE(second->hasCustomIncCost);
    EXPECT_EQ(second->customIncCost[19], 200);

    // Ids 0 and 11 are refused; untouched tables stay zero.
    EXPECT_EQ(logged("TrillionRes error: ID out range!"), 2);
    // getItemInfo counts from 0 while Id counts from 1, so indices 2 to 9 are the ids 3 to 10 that
    // the table lacks.
    for (int i = 2; i < 10; ++i) EXPECT_EQ(r.getItemInfo(i)->baseCost, 0) << i;
}

TEST_F(TrillionTest, MissingOrBrokenTableLeavesZerosAndNoCrash) {
    // No text at all, a tag that is not closed, and a wrong root element: each must act as a table
    // of zeros.
    for (const char* xml : {"", "<data><TapScore>1,2</data>", "<other><BaseProduceAmount>5</BaseProduceAmount></other>"}) {
        SCOPED_TRACE(xml);
        auto t = start(xml);
        EXPECT_EQ(t->getTotalProduceRate(), 0);
        t->process(1.0f);
        t->tap();
        EXPECT_EQ(t->score, 0);
        // Zeros in the table make nothing free.
        EXPECT_GE(t->getBuyItemCost(3), 1);
        // The lowest price of 1 is still more than a score of 0, so buyItem below changes nothing.
        EXPECT_FALSE(t->canBuyItem(3));
        t->buyItem(3);
        EXPECT_EQ(t->getItemLevel(3), 0);
    }
}

// An empty piece counts at the start and in the middle, but a delimiter at the very end opens no
// further piece, and an empty text has none.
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

// The arrays start out filled with 7, so a 7 in the result marks a slot that was not written.
// Values past the fourth are dropped, and an empty piece is written as 0.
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
        // Null for the w case, which the array helpers must take as nothing to read.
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
    // The price starts at the base cost and grows once per level: 100 x 1.1 x 1.1 x 1.1 is 133.1,
    // cut to 133.
    const int64_t ratioCosts[] = {100, 110, 121, 133};
    for (int level = 0; level < 4; ++level) {
        t->items[0]->level = level;
        EXPECT_EQ(t->getBuyItemCost(0), ratioCosts[level]) << level;
    }
    // Level 2 adds the first two increments, 1000 + 10 + 20 = 1030, and level 20 adds all twenty,
    // 2100 together. Beyond the list the last difference, 200 - 190 = 10, doubles each time: the
    // next increments are 200 + 20 = 220 and 220 + 40 = 260.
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
    // Each level gives 3 and each full ten levels another 10: level 25 makes 75 + 20 = 95, while
    // level 9 has no bonus yet.
    struct Case {
        int level;
        int64_t rate;
    } cases[] = {{0, 0}, {1, 3}, {9, 27}, {10, 40}, {25, 95}};
    for (const Case& c : cases) EXPECT_EQ(t->res->getItemInfo(0)->getProduceRate(c.level), c.rate) << c.level;

    t->items[0]->level = 25;
    t->items[0]->upgraded[0] = true;
    EXPECT_EQ(t->getItemProduceRate(0), 95 * 2);
    // With the first and third upgrades held the factor is 5, not 2 x 5: bonuses are not
    // multiplied together.
    t->items[0]->upgraded[2] = true;
    EXPECT_EQ(t->getItemProduceRate(0), 95 * 5);
    // The 1 is the base amount, produced without owning an item; the 0 is item 2 at level 0.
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
        // Set directly, so nothing saves it. The new launch below reads level 1 again, which shows
        // that upgradeItem stores the upgrade and the score but not the level.
        t->items[0]->level = 10;
        ASSERT_TRUE(t->canUpgradeItem(0, 0));
        t->upgradeItem(0, 0);
        // 900 less the first upgrade cost of 100. Spending does not lower maxScore, which keeps
        // the 1000 once reached.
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
        // Tap levels run from 1 to 6. Level 1 is already held and 7 does not exist, so both are
        // refused.
        EXPECT_FALSE(t->canUpgradeTap(1));
        EXPECT_FALSE(t->canUpgradeTap(7));
        // Enough for the cost of 50, so from here on only the tap count holds the upgrade back.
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
        // Twenty taps worth 1 and one worth 2. The 50 paid for the upgrade lowers the score but
        // not this total.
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
    // Rate 4 for 0.3 s makes 1.2: one point is credited and 0.2 is kept. If the remainder were
    // lost, the four calls would give 1 + 1 + 1 + 0 instead of 4.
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
    // Only the half second of fever that is left counts double: 4 for the whole second and 2 more
    // for the fever part.
    t->feverTime = 0.5f;
    t->process(1.0f);
    EXPECT_EQ(t->score, 20 + 4 + 2);
}

TEST_F(TrillionTest, OfflineSecondsAreCappedAndSlowedAfterTheFirstPeriod) {
    // At most 8 hours count, the first 2 in full and the rest divided by 4. 6 hours give 2 + 4 / 4
    // = 3; 10 hours are cut to 8 and give 2 + 6 / 4 = 3.5. A clock that went backwards gives 0.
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

TEST_F(TrillionTest, SaveTimesPast2038AndThoseOfTheIntFormReadBack) {
    auto t = start();
    // Written by the int form of earlier versions: the same enciphered decimal text.
    store()->saveData("TRILLION_KEY_LOCAL_TIME", static_cast<int>(kNow - 3600), true);
    EXPECT_EQ(t->loadLocalTime(), 3600);
    EXPECT_EQ(t->localTime, kNow - 3600);

    // Above 2147483647, the largest 32-bit int, so a time kept in 32 bits would not survive the
    // round trip.
    const int64_t later = 2208988800;  // 2040-01-01
    now = later;
    t->saveLocalTime();
    now = later + 6 * 3600;
    EXPECT_EQ(t->loadLocalTime(), 3 * 3600);
    EXPECT_EQ(t->localTime, later);
}

TEST_F(TrillionTest, OfflineWithoutFirstPeriodOrRatio) {
    std::string noFirst = table();
    // The 17 characters are the opening tag and its digit; the rest of the table stays as it is.
    noFirst.replace(noFirst.find("<SleepFirstHour>2"), 17, "<SleepFirstHour>0");
    auto t = start(noFirst);
    t->saveLocalTime();
    now = kNow + 4 * 3600;
    // With no full-rate period all 4 hours are divided by 4.
    EXPECT_EQ(t->loadLocalTime(), 3600);

    std::string noRatio = table();
    noRatio.replace(noRatio.find("<SleepRatio>4"), 13, "<SleepRatio>0");
    auto u = start(noRatio);
    // The clock was moved on for the first half of the test and has to go back before the new
    // save.
    now = kNow;
    u->saveLocalTime();
    now = kNow + 4 * 3600;
    // A ratio of 0 leaves the hours after the first period undivided, so all 4 count.
    EXPECT_EQ(u->loadLocalTime(), 2 * 3600 + 2 * 3600);
}

TEST_F(TrillionTest, ALaunchGoesOnWithTheAutosavedRunningAndFeverTime) {
    {
        auto t = start();
        t->enableFever();
        for (int i = 0; i < 7; ++i) t->process(1.0f);  // the autosave runs after 1 s and after 7 s
    }
    auto again = start();
    // The last pass was also a saving one, so nothing is lost when t goes away: 7 s of running
    // time, and 30 - 7 = 23 s of fever.
    EXPECT_EQ(again->totalTime, 7);
    EXPECT_FLOAT_EQ(again->feverTime, 23.0f);
    // The fever goes on multiplying after the launch: rate 1, doubled.
    const int64_t before = again->score;
    again->process(1.0f);
    EXPECT_EQ(again->score - before, 2);
}

TEST_F(TrillionTest, PricesNeverFallNeverWrapAndNothingIsFree) {
    const int64_t kMaxPrice = std::numeric_limits<int64_t>::max();
    // Increments of 0 or less add nothing: in the last row 100 down to 10 sum to 550, and the
    // other ten leave the price at 560. A ratio below 1 counts as no growth, and a price below 1
    // is raised to 1.
    struct Case {
        const char* what;
        // Id 3 is index 2, a slot the basic table leaves empty.
        std::string item;
        int64_t lastPrice;  // at the highest level
    } cases[] = {
        {"ratio 1.1 passes the int64 range at level 430",
         "<Id>3</Id><BaseCost>100</BaseCost><IncCostRatio>1.1,1.1</IncCostRatio>", kMaxPrice},
        {"a ratio below 1 keeps the price",
         "<Id>3</Id><BaseCost>100</BaseCost><IncCostRatio>0.5,0.9</IncCostRatio>", 100},
        {"a negative base cost and no ratio",
         "<Id>3</Id><BaseCost>-500</BaseCost><IncCostRatio>0,0</IncCostRatio>", 1},
        {"negative and huge custom increments",
         "<Id>3</Id><BaseCost>10</BaseCost><IncCostRatio>3,3</IncCostRatio>"
         "<CustomIncCost>-100,5,9223372036854775807,-9223372036854775808</CustomIncCost>", kMaxPrice},
        {"custom increments that turn negative",
         "<Id>3</Id><BaseCost>10</BaseCost><IncCostRatio>1,1</IncCostRatio>"
         "<CustomIncCost>100,90,80,70,60,50,40,30,20,10,0,-10,-20,-30,-40,-50,-60,-70,-80,-90</CustomIncCost>",
         10 + 550},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = start(table("<Item>" + c.item + "</Item>"));
        int64_t previous = 0;
        for (int level = 0; level <= 1000; ++level) {
            t->items[2]->level = level;
            const int64_t price = t->getBuyItemCost(2);
            // previous starts at 0, so for the first level it is the 1 that sets the bound.
            ASSERT_GE(price, std::max<int64_t>(previous, 1)) << level;
            previous = price;
        }
        t->items[2]->level = TRILLION_MAX_ITEM_LEVEL;
        EXPECT_EQ(t->getBuyItemCost(2), c.lastPrice);

        // A player with nothing buys nothing; one who can pay pays the whole price.
        t->items[2]->level = 500;
        t->score = 0;
        EXPECT_FALSE(t->canBuyItem(2));
        t->buyItem(2);
        EXPECT_EQ(t->getItemLevel(2), 500);
        EXPECT_EQ(t->score, 0);
        // Covers even a price at the top of the range, in which case the score ends at exactly 0.
        t->score = kMaxPrice;
        const int64_t price = t->getBuyItemCost(2);
        t->buyItem(2);
        EXPECT_EQ(t->getItemLevel(2), 501);
        EXPECT_EQ(t->score, kMaxPrice - price);
    }
}

TEST_F(TrillionTest, DamagedStoredValuesAreHeldToTheirRanges) {
    // The bad values are stored before start, because init is what reads them and brings them into
    // range.
    engine::Settings& raw = engine::Settings::instance();
    // Not a cipher text at all: the typed loads read -1 (and garbage as 0).
    raw.setString("TRILLION_KEY_ITEM_LEVEL[0]", "%%damaged%%");
    store()->saveData("TRILLION_KEY_ITEM_LEVEL[1]", 2000000000, true);
    store()->saveData("TRILLION_KEY_SCORE", "-5000", true);
    store()->saveData("TRILLION_KEY_MAX_SCORE", "-7", true);
    store()->saveData("TRILLION_KEY_TAP_COUNT", "-9223372036854775808", true);
    store()->saveData("TRILLION_KEY_TAP_SCORE", "-1", true);
    store()->saveData("TRILLION_KEY_TOTAL_TIME", "-100", true);
    store()->saveData("TRILLION_KEY_FEVER_TIME", 1.0e30f, true);
    store()->saveData("TRILLION_KEY_LOCAL_TIME", "-2000000000", true);

    auto t = start();
    EXPECT_EQ(t->getItemLevel(0), 0);
    EXPECT_EQ(t->getItemLevel(1), TRILLION_MAX_ITEM_LEVEL);
    EXPECT_EQ(t->score, 0);
    EXPECT_EQ(t->maxScore, 0);
    EXPECT_EQ(t->tapCount, 0);
    EXPECT_EQ(t->tapScoreTotal, 0);
    EXPECT_EQ(t->totalTime, 0);
    EXPECT_FLOAT_EQ(t->feverTime, 30.0f);  // no more than a whole fever
    EXPECT_GE(t->getTotalProduceRate(), 0);

    // The highest level prices like any other and buys nothing more.
    EXPECT_GT(t->getBuyItemCost(1), 0);
    EXPECT_FALSE(t->canBuyItem(1));

    // The score only grows.
    int64_t before = t->score;
    for (int i = 0; i < 20; ++i) {
        t->process(0.5f);
        EXPECT_GE(t->score, before);
        before = t->score;
    }
    // A clock before 1970 is no record: nothing to credit.
    store()->saveData("TRILLION_KEY_LOCAL_TIME", "-2000000000", true);
    EXPECT_EQ(t->loadLocalTime(), 0);
}

TEST_F(TrillionTest, HugeTableNumbersSaturate) {
    // Holds numbers at the ends of int64 or beyond int32 and float, so that a plain sum or product
    // of them would overflow.
    const std::string huge = R"(<?xml version="1.0"?>
<data>
  <ItemUpgradeBonus>2147483647,99999999999,-3</ItemUpgradeBonus>
  <IncCostRatio>1e300,1e300</IncCostRatio>
  <TapScore>9223372036854775807,-5</TapScore>
  <TapProduceAmount>9223372036854775807</TapProduceAmount>
  <BaseProduceAmount>9223372036854775807</BaseProduceAmount>
  <MaxSleepHour>9223372036854775807</MaxSleepHour>
  <SleepFirstHour>-9223372036854775808</SleepFirstHour>
  <SleepRatio>99999999999999</SleepRatio>
  <FeverSecond>99999999999999</FeverSecond>
  <FeverRatio>1e300</FeverRatio>
  <ItemArray>
    <Item><Id>1</Id><ProduceAmount>9223372036854775807</ProduceAmount>
      <ProduceAmountLv10Bonus>9223372036854775807</ProduceAmountLv10Bonus><BaseCost>9223372036854775807</BaseCost></Item>
    <Item><Id>2</Id><ProduceAmount>-9223372036854775808</ProduceAmount><BaseCost>1</BaseCost></Item>
  </ItemArray>
</data>
)";
    const int64_t kMaxValue = std::numeric_limits<int64_t>::max();
    auto t = start(huge);
    // The hours times 3600 do not fit, so the seconds stop at the int32 limit; the negative first
    // period becomes 0.
    EXPECT_EQ(t->res->maxSleepSeconds, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(t->res->sleepFirstSeconds, 0);
    EXPECT_EQ(t->res->itemUpgradeBonus[1], std::numeric_limits<int32_t>::max());
    EXPECT_EQ(t->res->getItemInfo(0)->incCostRatio[0], std::numeric_limits<float>::max());

    t->items[0]->level = 25;
    t->items[0]->upgraded[0] = true;
    t->items[1]->level = 25;
    EXPECT_EQ(t->getItemProduceRate(0), kMaxValue);
    EXPECT_EQ(t->getItemProduceRate(1), 0);  // never negative
    EXPECT_EQ(t->getTotalProduceRate(), kMaxValue);
    EXPECT_EQ(t->getBuyItemCost(0), kMaxValue);
    t->items[1]->level = 3;
    // The base cost is only 1, but the ratio is held at the largest float, so three levels are
    // enough to pass int64.
    EXPECT_EQ(t->getBuyItemCost(1), kMaxValue);

    t->enableFever();
    EXPECT_EQ(t->getTotalProduceRateDisplay(), "9,223,372,036,854,775,807");
    for (float dt : {1.0f, 1.0e30f, std::numeric_limits<float>::max(), -1.0f,
                     std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        t->process(dt);
    EXPECT_EQ(t->score, kMaxValue);
    EXPECT_EQ(t->maxScore, kMaxValue);
    EXPECT_GE(t->totalTime, 0);
    t->addScore(kMaxValue, true);
    t->tap();
    EXPECT_EQ(t->score, kMaxValue);
    EXPECT_EQ(t->tapScoreTotal, kMaxValue);
    // The highest int64 plus the lowest is -1, which is held at 0.
    t->addScore(std::numeric_limits<int64_t>::min(), true);
    EXPECT_EQ(t->score, 0);

    t->saveLocalTime();
    // 400 years away: the cap is the saturated int32, the ratio too.
    now = kNow + 400LL * 365 * 86400;
    // The absence is cut to 2147483647 s, none of it at the full rate, and divided by a ratio of
    // 2147483647, which leaves 1.
    EXPECT_EQ(t->loadLocalTime(), 1);
}

TEST_F(TrillionTest, IndexArgumentsOutsideTheirRangeDoNothing) {
    auto t = start();
    // Plenty of score and taps, so that a refusal comes from the index and not from the price.
    t->score = 1000000;
    t->tapCount = 1000;
    for (int index : {-1, 10, 1 << 30, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(t->getItemProduceRate(index), 0);
        EXPECT_EQ(t->getBuyItemCost(index), 0);
        EXPECT_FALSE(t->canBuyItem(index));
        t->buyItem(index);
        EXPECT_EQ(t->getItemLevel(index), 0);
        EXPECT_FALSE(t->canUpgradeTap(index));
        t->upgradeTap(index);
        EXPECT_EQ(t->getTapScoreDisplay(index), "0");
        for (int u : {-1, 0, 3}) {
            EXPECT_FALSE(t->canUpgradeItem(index, u));
            t->upgradeItem(index, u);
        }
        EXPECT_EQ(t->res->getItemInfo(index), nullptr);
    }
    // Past the last unlock level of 50, so here only the upgrade index stands in the way.
    t->items[0]->level = 60;
    for (int u : {-1, 3, 1000}) {
        EXPECT_FALSE(t->canUpgradeItem(0, u));
        t->upgradeItem(0, u);
    }
    // A purchase that slipped through would have taken its cost from the score.
    EXPECT_EQ(t->score, 1000000);
    EXPECT_EQ(t->getTapLevel(), 1);
}

TEST_F(TrillionTest, TheShippedTableRunsTheModule) {
    auto& files = engine::FileUtils::instance();
    // start is not called in this test, so no table is written and init has to find one through
    // this extra path.
    files.addSearchPath(QV_ARTWORKS_DIR);
    Trillion t;
    t.init();
    auto paths = files.getSearchPaths();
    // FileUtils is shared by the whole process, so the path is taken out again once init has read
    // the table; later tests could otherwise find files there.
    paths.erase(std::remove(paths.begin(), paths.end(), std::string(QV_ARTWORKS_DIR)), paths.end());
    files.setSearchPaths(paths);

    EXPECT_EQ(logged("TrillionRes error"), 0);
    EXPECT_GT(t.getTotalProduceRate(), 0);
    EXPECT_GT(t.res->maxSleepSeconds, 0);
    EXPECT_GT(t.res->feverSecond, 0);
    EXPECT_GT(t.res->feverRatio, 1.0f);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const TrillionItemInfo* info = t.res->getItemInfo(i);
        EXPECT_GT(info->produceAmount, 0);
        // Base costs must rise from item to item; the first is compared with 0.
        EXPECT_GT(info->baseCost, i == 0 ? 0 : t.res->getItemInfo(i - 1)->baseCost);
        t.items[i]->level = 30;
        const int64_t at30 = t.getBuyItemCost(i);
        t.items[i]->level = 31;
        EXPECT_GT(t.getBuyItemCost(i), at30);
        // Put back so that the purchase at the end starts from level 0.
        t.items[i]->level = 0;
    }
    // Tapping pays for the first item.
    for (int i = 0; i < 15; ++i) t.tap();
    ASSERT_TRUE(t.canBuyItem(0));
    t.buyItem(0);
    EXPECT_EQ(t.getItemLevel(0), 1);
}

TEST(TrillionText, NumbersAndTimes) {
    struct Num {
        int64_t value;
        const char* text;
    } nums[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"},
                {9223372036854775807LL, "9,223,372,036,854,775,807"}};
    // Digits are grouped in threes from the right and the sign is not counted: -1234 gives -1,234.
    for (const Num& n : nums) EXPECT_EQ(Trillion::getNumStringWithSymbol(n.value, ","), n.text);
    struct Time {
        int64_t seconds;
        const char* text;
    } times[] = {{3725, "1:02:05"}, {0, "0:00:00"}, {360000, "100:00:00"}, {59, "0:00:59"},
                     {-3725, "0:00:00"}, {std::numeric_limits<int64_t>::min(), "0:00:00"}};
    // 3725 s are 1 h, 2 min and 5 s. Hours run on past 24 instead of turning into days, and a
    // negative time shows as zero, even the lowest int64, which has no positive counterpart.
    for (const Time& t : times) EXPECT_EQ(Trillion::getTimeString(t.seconds), t.text);
}

}  // namespace
