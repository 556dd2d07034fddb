// A process killed at any commit of a purchase comes back with what was paid and what it
// bought both in the store, or neither.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "battle/base_fixture.h"
#include "dialogs/consinoDialog.h"
#include "engine/Settings.h"

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// The test parameter is an index into kPurchases. The using lines make fixture members public
// because the lambdas in that table reach them from outside the class.
class PurchaseCommit : public BaseFixture, public ::testing::WithParamInterface<int> {
public:
    using BaseFixture::openPopup;
    using GameFixture::game;
    using GameFixture::screen;

    // One row of the table. prepare runs once in the parent process, while buy runs in a forked
    // child, once for each commit tried. Both keys must change their stored text when the purchase
    // completes.
    struct Purchase {
        const char* name;
        std::function<void(PurchaseCommit&)> prepare;  // on screen, before the tap
        std::function<void(PurchaseCommit&)> buy;
        const char* paidKey;
        const char* boughtKey;
    };

protected:

    // The stored (enciphered) texts of what is paid and what is bought, read from the file.
    std::pair<std::string, std::string> stored(const Purchase& p) {
        // The child writes from another process, so the parent reopens the settings before
        // reading. A missing key reads as "none", which still differs once the purchase creates
        // it.
        temp_->reopenSettings();
        engine::Settings& s = engine::Settings::instance();
        return {s.getString(p.paidKey, "none"), s.getString(p.boughtKey, "none")};
    }

    // Puts the database back to the given bytes. The instance is closed first so that no open
    // connection has the file replaced beneath it.
    void restore(const std::string& bytes) {
        engine::Settings::closeInstance();
        const std::string file = temp_->file("settings.sqlite");
        // A killed child can leave these side files behind, and SQLite could apply a leftover log
        // to the restored database.
        std::remove((file + "-wal").c_str());
        std::remove((file + "-shm").c_str());
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the caller forks.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    // Stops a child at its 1st, 2nd, ... commit from the tap on, until one finishes the purchase.
    void killAtEveryCommit(const Purchase& p) {
        SCOPED_TRACE(p.name);
        engine::Settings::closeInstance();  // all of it in the one file
        const std::string saved = bytesOf(temp_->file("settings.sqlite"));
        const auto before = stored(p);
        std::vector<std::pair<std::string, std::string>> seen;
        bool finished = false;
        // A purchase with two commits is stopped at n = 1 and n = 2 and finishes at n = 3, which
        // leaves three entries in seen. One with 40 commits or more fails the test.
        for (int n = 1; n <= 40 && !finished; ++n) {
            restore(saved);
            // restore() has just closed the settings, so the child opens its own connection; a
            // SQLite connection must not be carried across a fork. The fork also copies the game
            // in memory, so each child buys from the same state and the parent's game stays
            // unbought.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int commits = 0;
                engine::Settings::setBeforeCommitHook([&] {
                    // Exit code 0 means stopped just before commit n, and 1 below means the
                    // purchase ran to its end. _exit skips destructors and exit handlers, as a
                    // killed process would.
                    if (++commits == n) ::_exit(0);
                });
                p.buy(*this);
                engine::Settings::instance().flush();
                ::_exit(1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            // A child ended by a signal fails the test instead of passing for one stopped at a
            // commit.
            ASSERT_TRUE(WIFEXITED(status)) << status;
            finished = WEXITSTATUS(status) == 1;
            seen.push_back(stored(p));
        }
        ASSERT_TRUE(finished);
        // The loop ends on the finished run, so the last entry is the completed purchase. The two
        // checks below keep a purchase that did nothing from passing.
        const auto after = seen.back();
        ASSERT_NE(after.first, before.first) << "nothing was paid";
        ASSERT_NE(after.second, before.second) << "nothing was bought";
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_TRUE(seen[i] == before || seen[i] == after) << "stopped at commit " << i + 1
                                                               << ": paid without the purchase or the other way";
        restore(saved);
    }

public:
    void tapPurchase() {
        engine::Director& d = engine::Director::instance();
        d.touchBegan(1, worldOf(popup()->purchaseButton));
        d.touchEnded(1, worldOf(popup()->purchaseButton));
    }
    void saveEnciphered(const char* key, const std::string& text) {
        DataManager::getInstance()->saveData(key, text, true);
    }
};

namespace {

const PurchaseCommit::Purchase kPurchases[] = {
    {"hire", [](PurchaseCommit& t) { t.openPopup(1); }, [](PurchaseCommit& t) { t.tapPurchase(); },
     "DATA_SAVE_SCORE", "DATA_SAVE_USER_LATER_LEVEL_[1]"},
    {"weapon",
     [](PurchaseCommit& t) {
         t.game()->layerLevel[1] = 20;
         t.openPopup(1, 1, true, false);
     },
     [](PurchaseCommit& t) { t.tapPurchase(); }, "DATA_SAVE_SCORE", "DATA_UNLOCK_LIST_[1]_[0]"},
    {"cure",
     [](PurchaseCommit& t) {
         // The flag is set both in the running game and in the store, so the saved bytes hold a
         // "1" that the purchase has to change.
         t.game()->disableCategory[2] = true;
         t.game()->needPower[2] = 500;
         t.saveEnciphered("DATA_SAVE_USER_DISABLE_CATEGORY_[2]", "1");
         t.openPopup(2);
     },
     [](PurchaseCommit& t) { t.tapPurchase(); }, "DATA_SAVE_SCORE", "DATA_SAVE_USER_DISABLE_CATEGORY_[2]"},
    {"standby knight",
     [](PurchaseCommit& t) {
         t.game()->knightPageRequest = true;
         t.openPopup(0);
     },
     [](PurchaseCommit& t) { t.tapPurchase(); }, "DATA_SAVE_SCORE", "DEFENSE_LEVEL"},
    {"summon level", [](PurchaseCommit& t) { t.openPopup(0); }, [](PurchaseCommit& t) { t.tapPurchase(); },
     "DATA_SAVE_SCORE", "DATA_SAVE_USER_LATER_LEVEL_[0]"},
    {"casino prize", [](PurchaseCommit&) {},
     [](PurchaseCommit& t) { t.screen()->casinoDialog->storeResult(0); }, "CASINO_SHOW_COURT",
     "CASINO_SPECIAL_SUMMON_COURT"},
    {"login bonus",
     [](PurchaseCommit& t) { t.game()->dailyRewardStatus[0] = 1; },
     [](PurchaseCommit& t) { t.screen()->btnDailyReward(nullptr, 0); }, "KEY_DAILY_REWARDS", "KEY_STONE"},
};

TEST_P(PurchaseCommit, WhatIsPaidAndWhatIsBoughtAreStoredTogether) {
    const Purchase& p = kPurchases[GetParam()];
    SavedGame s = SavedGame::pastTutorial();
    s.gold = 100000000;
    s.heroes = {{2, 3}};
    s.enabledLayers = 3;
    start(s);
    skipLoading();
    game()->gold = 100000000;
    p.prepare(*this);
    stepSeconds(0.6);
    // Set again because preparing the purchase and running 0.6 s of frames may have changed the
    // gold.
    game()->gold = 100000000;
    killAtEveryCommit(p);
}

}  // namespace

// Range leaves out its end, so the seven rows give the indices 0 to 6.
INSTANTIATE_TEST_SUITE_P(EveryKind, PurchaseCommit,
                         ::testing::Range(0, static_cast<int>(sizeof kPurchases / sizeof kPurchases[0])),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // GoogleTest does not accept spaces in a test name: "summon level"
                             // becomes "summon_level".
                             std::string name = kPurchases[info.param].name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });
