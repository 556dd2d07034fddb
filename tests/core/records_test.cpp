// Achievements, battle records and the global tables.
#include "CoreFixture.h"
#include "GameEngine/DataManager.h"
#include "core/GameTables.h"

using coretest::CoreTest;
using coretest::LogLines;

namespace {

// Achievements and battle records are checked against the exact text they are saved as, in both
// directions. A test changes a manager and reads the string through DataManager, or writes a
// string and builds a new manager that has to load it. Managers are singletons that load when
// created, so a saved string takes effect only after freshAch() or freshRecs(). The last test pins
// single values of the constant tables.
DataManager* dm() { return DataManager::getInstance(); }

// Dropping the old instance makes getInstance() load the saved lists again. Use the returned
// pointer from then on, not one taken earlier.
AchManager* freshAch() {
    AchManager::destroyInstance();
    return AchManager::getInstance();
}

BattleRecManager* freshRecs() {
    BattleRecManager::destroyInstance();
    return BattleRecManager::getInstance();
}

}  // namespace

using CoreAchTest = CoreTest;
using CoreRecTest = CoreTest;

TEST_F(CoreAchTest, FreshInstallAndTheNewBadge) {
    AchManager* ach = freshAch();
    for (int i = 0; i < 12; ++i) {
        EXPECT_FALSE(ach->isAchUnlock(i));
        EXPECT_FALSE(ach->isAchRewardGot(i));
        EXPECT_TRUE(ach->isNew[i]);
    }
    // All twelve are marked new, yet there is no badge: the mark counts only once its achievement
    // is unlocked.
    EXPECT_FALSE(ach->isAnyNewAch());

    ach->UnlockAch(3);
    ach->saveData();
    EXPECT_TRUE(ach->isAnyNewAch());
    ach->ClearUnlockedNew();
    EXPECT_FALSE(ach->isAnyNewAch());
    EXPECT_TRUE(ach->isNew[4]);  // locked ones keep their mark
    // The mark that index 4 kept while locked now raises the badge, which is why clearing must
    // leave locked ones alone.
    ach->UnlockAch(4);
    EXPECT_TRUE(ach->isAnyNewAch());
    // Out-of-range indices are refused.
    ach->UnlockAch(12);
    ach->UnlockAch(-1);
    EXPECT_FALSE(ach->isAchUnlock(12));
    EXPECT_FALSE(ach->isAchUnlock(-1));
}

TEST_F(CoreAchTest, ListStringsAsSaved) {
    AchManager* ach = freshAch();
    LogLines log;
    ach->UnlockAch(0);
    EXPECT_TRUE(log.contains("Unlock Ach: bh2_ach_001"));
    ach->UnlockAch(11);
    EXPECT_TRUE(log.contains("Unlock Ach: bh2_ach_012"));
    ach->setGotAchReward(0);
    ach->ClearUnlockedNew();  // saves
    // Each list has twelve entries in index order, so unlocking 0 and 11 sets the first and the
    // last. The ids count from 1, which makes index 11 "bh2_ach_012".
    EXPECT_EQ(dm()->loadData("KEY_ACH_MANAGER", "", true), "1,0,0,0,0,0,0,0,0,0,0,1");
    EXPECT_EQ(dm()->loadData("KEY_ACH_MANAGER_REWARD", "", true), "1,0,0,0,0,0,0,0,0,0,0,0");
    // The new list runs the other way: 0 for the two unlocked ones whose mark was cleared, 1 for
    // the rest.
    EXPECT_EQ(dm()->loadData("KEY_ACH_MANAGER_NEW", "", true), "0,1,1,1,1,1,1,1,1,1,1,0");

    AchManager* back = freshAch();
    EXPECT_TRUE(back->isAchUnlock(0));
    EXPECT_TRUE(back->isAchUnlock(11));
    EXPECT_TRUE(back->isAchRewardGot(0));
    EXPECT_FALSE(back->isNew[0]);
    EXPECT_TRUE(back->isNew[1]);
}

TEST_F(CoreAchTest, ShortAndLongLists) {
    // Entries missing from a short list read as locked.
    dm()->saveData("KEY_ACH_MANAGER", std::string("1,1"), true);
    AchManager* ach = freshAch();
    EXPECT_TRUE(ach->isAchUnlock(0));
    EXPECT_TRUE(ach->isAchUnlock(1));
    for (int i = 2; i < 12; ++i) EXPECT_FALSE(ach->isAchUnlock(i));

    // Fifteen entries: the twelfth belongs to index 11, and the three after it are ignored.
    dm()->saveData("KEY_ACH_MANAGER", std::string("0,0,0,0,0,0,0,0,0,0,0,1,1,1,1"), true);
    ach = freshAch();
    EXPECT_TRUE(ach->isAchUnlock(11));
    EXPECT_FALSE(ach->isAchUnlock(0));
}

// Taken rewards must stay taken whatever list is damaged.
TEST_F(CoreAchTest, DamagedListsNeverReopenTakenRewards) {
    struct Case {
        const char* name;
        bool damageUnlocked, damageReward, damageNew;
    } cases[] = {
        {"unlocked list", true, false, false},
        {"reward list", false, true, false},
        {"new list", false, false, true},
        {"all lists", true, true, true},
    };
    for (const Case& c : cases) {
        dm()->saveData("KEY_ACH_MANAGER", std::string("1,1,1,0,0,0,0,0,0,0,0,0"), true);
        dm()->saveData("KEY_ACH_MANAGER_REWARD", std::string("1,1,0,0,0,0,0,0,0,0,0,0"), true);
        dm()->saveData("KEY_ACH_MANAGER_NEW", std::string("0,0,0,1,1,1,1,1,1,1,1,1"), true);
        // The damaged text is written straight to the store, past DataManager, so the load meets
        // something saveData() didn't write.
        if (c.damageUnlocked) store().setString("KEY_ACH_MANAGER", "damaged==");
        if (c.damageReward) store().setString("KEY_ACH_MANAGER_REWARD", "q83vEjRWeJCrze8SNFZ4kA==");
        if (c.damageNew) store().setString("KEY_ACH_MANAGER_NEW", "AAAAAA==");
        AchManager* ach = freshAch();
        // Every reward that was taken, or cannot be told apart from one, reads as taken
        // once its achievement is unlocked.
        for (int i = 0; i < 12; ++i) {
            const bool collectable = ach->isAchUnlock(i) && !ach->isAchRewardGot(i);
            // Only index 2 is unlocked with its reward still open. A damaged unlocked list leaves
            // nothing unlocked, and a damaged reward list counts as taken, so in both cases
            // nothing can be collected. Damage to the new list alone changes nothing here.
            EXPECT_EQ(collectable, i == 2 && !c.damageUnlocked && !c.damageReward) << c.name << " " << i;
        }
        if (!c.damageReward) {
            EXPECT_TRUE(ach->isAchRewardGot(0)) << c.name;
            EXPECT_TRUE(ach->isAchRewardGot(1)) << c.name;
        }
    }
    // A piece that cannot be read counts as taken for an unlocked achievement.
    dm()->saveData("KEY_ACH_MANAGER", std::string("1,1,1,1"), true);
    // The "x" and the empty piece can't be read and count as taken; the readable 0 at index 3
    // leaves that reward open.
    dm()->saveData("KEY_ACH_MANAGER_REWARD", std::string("1,x,,0"), true);
    AchManager* ach = freshAch();
    EXPECT_TRUE(ach->isAchRewardGot(0));
    EXPECT_TRUE(ach->isAchRewardGot(1));
    EXPECT_TRUE(ach->isAchRewardGot(2));
    EXPECT_FALSE(ach->isAchRewardGot(3));
}

TEST_F(CoreRecTest, RecordStringAndRules) {
    BattleRecManager* recs = freshRecs();
    // The size is asserted, so the test stops here rather than use records that don't exist.
    ASSERT_EQ(recs->records.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        // Despite its name, getRecByID() takes an index from 0, while AddRec() takes an id from 1:
        // AddRec(1, ...) fills index 0.
        EXPECT_EQ(recs->getRecByID(i)->id, i + 1);
        EXPECT_FALSE(recs->getRecByID(i)->cleared);
    }
    EXPECT_EQ(recs->getRecByID(15), nullptr);
    EXPECT_EQ(recs->getRecByID(-1), nullptr);

    recs->AddRec(1, 1462611780);
    recs->AddRec(16, 5);  // ignored
    recs->AddRec(0, 5);   // ignored
    recs->saveData();
    const std::string saved = dm()->loadData("KEY_BATTLE_REC", "", true);
    // An item is id:time:cleared, joined by commas, and records not cleared are written too, as
    // "2:0:0".
    EXPECT_EQ(saved.rfind("1:1462611780:1,2:0:0,3:0:0,", 0), 0u) << saved;
    EXPECT_EQ(Game::split(saved, ",").size(), 15u);
    EXPECT_EQ(Game::split(saved, ",").back(), "15:0:0");
    EXPECT_EQ(recs->getNumRec(), 1);

    // Ids 11 to 14 are all needed for the rare bosses. 15 and 2 to 10 are still open when the
    // answer turns true, so they don't count.
    for (int id = 11; id <= 13; ++id) recs->AddRec(id, 100);
    EXPECT_FALSE(recs->isClearRareBoss());
    recs->AddRec(14, 100);
    EXPECT_TRUE(recs->isClearRareBoss());
}

TEST_F(CoreRecTest, LoadSkipsMalformedItems) {
    dm()->saveData("KEY_BATTLE_REC",
                   std::string("1:100:1,2:200:0,16:100:1,0:5:1,x,3:,4:400,5:-9:1,,6:99999999999:1,7:700:1,"
                               "4294967304:800:1"),
                   true);
    BattleRecManager* recs = freshRecs();
    // Item 2 isn't cleared, so its time 200 is dropped. Ids 16 and 0 are out of range, and "3:"
    // and "4:400" lack pieces. Item 5 stays cleared with its negative time raised to 0, and item 6
    // is cut to INT32_MAX. The last id is 2^32 + 8, which would hit record 8, index 7, if it were
    // narrowed to 32 bits.
    struct Case {
        int index;
        bool cleared;
        int32_t time;
    } cases[] = {
        {0, true, 100}, {1, false, 0}, {2, false, 0},        {3, false, 0},
        {4, true, 0},   {5, true, INT32_MAX}, {6, true, 700}, {7, false, 0}, {14, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recs->getRecByID(c.index)->cleared, c.cleared) << c.index;
        EXPECT_EQ(recs->getRecByID(c.index)->time, c.time) << c.index;
        EXPECT_EQ(recs->getRecByID(c.index)->id, c.index + 1) << c.index;
    }
}

// Many of these values exceed 32 bits, such as 228000000000, so the tables need 64-bit elements.
// Index 14 is the last of fifteen battle records, and index 11 the last of twelve achievements.
TEST(CoreTables, EndsAndSizes) {
    EXPECT_EQ(MaxHpByLevel[0], 3);
    EXPECT_EQ(MaxHpByLevel[9], 228000000000LL);
    EXPECT_EQ(MaxHpByLevel[14], 66666666666666LL);
    EXPECT_EQ(myKillReward[6], 150552053LL);
    EXPECT_EQ(myKillReward[14], 77777777777777LL);
    EXPECT_EQ(myRecoverHPTime[11], 30000000000LL);
    EXPECT_EQ(ACH_REWARD[11], 100);
    ASSERT_EQ(DAILYREWARD.size(), 10u);
    EXPECT_EQ(DAILYREWARD[4], 3);
    EXPECT_EQ(DAILYREWARD[9], 5);
    EXPECT_EQ(myBossNameStr[0], "サイクロプス");
    EXPECT_EQ(myBossNameStr[14], "最後のダークロード");
    EXPECT_EQ(ACH_NAME[11], "最後のダークロードを倒した");
    EXPECT_EQ(SOUND_BGM.size(), 4u);
}
