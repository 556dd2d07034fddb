/*
 * Runs the heart counter against a device clock that the tests set by hand and a time server on
 * the local machine. Heart holds the count, and its HeartManager holds the time from which the
 * next heart is reckoned and, after a server reply, the offset between the two clocks; both are
 * saved through DataManager, so a new object picks up where an old one stopped. Requests are
 * asynchronous: a test sets the reply, starts the request and calls deliver, which waits for the
 * transfer and then runs the main queue, where the manager takes the result.
 */
#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "GameEngine/Heart.h"
#include "GameEngine/HeartManager.h"
#include "core/GameConfig.h"
#include "engine/Base64.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/MainQueue.h"
#include "engine/Settings.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Expected values are written as distances from this moment, so no result depends on the real
// time.
const int64_t kNow = 1700000000;

// The device clock as the bridge reports it.
class ClockBridge : public CommonFunction {
public:
    int64_t getCurrentTime() override { return now; }
    int64_t now = kNow;
};

// A time server on 127.0.0.1: answers every request with the reply the test set.
class TimeServer {
public:
    TimeServer() {
        // Started in the body, when every member that serve uses has been built.
        server_.start([this](int fd) { serve(fd); });
    }
    std::string address() const { return server_.address(); }
    // Applies to requests answered from now on, so call it before the request is started.
    void answer(const std::string& status, const std::string& body) {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = status;
        body_ = body;
    }
    std::string lastHead() {
        std::lock_guard<std::mutex> lock(mutex_);
        return head_;
    }
    int requests() const { return requests_; }

private:
    void serve(int fd) {
        LocalHttpServer::Request request;
        LocalHttpServer::readRequest(fd, request);
        std::string out;
        {
            // The lock covers the shared head and reply only. Sending happens outside it, so a
            // slow client cannot block a test that sets the next answer.
            std::lock_guard<std::mutex> lock(mutex_);
            head_ = request.head;
            out = LocalHttpServer::reply(status_, body_);
        }
        // Counted before the reply goes out, so a client that has its reply has also been counted.
        ++requests_;
        LocalHttpServer::sendAll(fd, out);
        ::close(fd);
    }
    std::mutex mutex_;
    std::string status_ = "200 OK";
    std::string body_;
    std::string head_;
    std::atomic<int> requests_{0};
    LocalHttpServer server_;  // last, so it stops before the reply it serves goes
};

std::string timeReply(int64_t seconds) {
    // The time is sent as a JSON string. The same value as a bare number is among the replies that
    // count as failed.
    return "{\"timeInString\":\"" + std::to_string(seconds) + "\"}";
}

class Hearts : public ::testing::Test {
protected:
    void SetUp() override {
        CommonFunction::setInstanceForTesting(&clock);
        engine::setLogSink([this](const std::string& line) { logs.push_back(line); });
        GameConfig& config = GameConfig::instance();
        // The settings are shared by the whole process, so the old values are kept for TearDown to
        // put back.
        savedAddress = config.get("time_server_address");
        savedPassword = config.get("time_server_password");
        config.set("time_server_address", server.address());
        config.set("time_server_password", "Zp0fP0jD4zK9kN6u");
    }
    void TearDown() override {
        // A request may still be in flight. It has to finish, and its callback has to run, while
        // the clock and the log sink are still installed.
        engine::HttpClient::instance().waitIdle();
        engine::MainQueue::instance().runPending();
        GameConfig::instance().set("time_server_address", savedAddress);
        GameConfig::instance().set("time_server_password", savedPassword);
        engine::setLogSink(nullptr);
        CommonFunction::setInstanceForTesting(nullptr);
    }
    DataManager* store() { return DataManager::getInstance(); }
    // Writes what an earlier session would have left behind. It only has an effect on a Heart
    // whose init comes later.
    void storeClock(int64_t lastSave, int count) {
        store()->saveData("HM_LAST_SAVE_TIME", std::to_string(lastSave), true);
        store()->saveData("HEART_COUNT", count, true);
    }
    // Lets the reply in flight reach the manager.
    void deliver() {
        // The order matters: the callback is in the main queue only once the transfer is over.
        engine::HttpClient::instance().waitIdle();
        engine::MainQueue::instance().runPending();
    }
    bool logged(const std::string& part) const {
        for (const std::string& l : logs)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    TempDir dir;
    ClockBridge clock;
    TimeServer server;
    std::vector<std::string> logs;
    std::string savedAddress, savedPassword;
};

TEST_F(Hearts, FirstLoadFillsUpAndStartsTheClockNow) {
    Heart heart;
    // With nothing stored, the count starts at the maximum of 5 and a heart takes 1800 s.
    heart.init(5, 1800);
    EXPECT_EQ(heart.getHeartCount(), 5);
    EXPECT_EQ(heart.getManager()->lastSaveTime, kNow);
    EXPECT_EQ(store()->loadData("HM_LAST_SAVE_TIME", "0", true), std::to_string(kNow));
    EXPECT_EQ(store()->loadData("HEART_COUNT", -1, true), 5);
    EXPECT_EQ(heart.getTimerCountToNextHeart(), 1800);
}

TEST_F(Hearts, LoadGivesTheHeartsDueAndKeepsTheRunPartOfAnInterval) {
    struct Case {
        int stored;
        int64_t ago;
        int count;
        int64_t lastSave;
    } cases[] = {
        {1, 4000, 3, kNow - 400},   // two due: the clock moves on by 3600 s
        {3, 4000, 5, kNow},         // would pass the maximum: full, clock restarts now
        {4, 100, 4, kNow - 100},    // nothing due
        {5, 4000, 5, kNow - 4000},  // already full
        {0, 1799, 0, kNow - 1799},  // one second short
        {0, 1800, 1, kNow},         // exactly one interval
    };
    // For the first row, 4000 s hold two intervals of 1800 s with 400 s over, so 1 heart becomes 3
    // and the clock moves to kNow - 400. In the second, 3 and 2 reach the maximum, so the 400 s
    // are dropped and the clock starts at kNow.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored * 100000 + c.ago);
        storeClock(kNow - c.ago, c.stored);
        Heart heart;
        heart.init(5, 1800);
        EXPECT_EQ(heart.getHeartCount(), c.count);
        EXPECT_EQ(heart.getManager()->lastSaveTime, c.lastSave);
        // The store must agree with memory straight after init, or the next launch would give the
        // same hearts again.
        EXPECT_EQ(store()->loadData("HEART_COUNT", -1, true), c.count);
        EXPECT_EQ(store()->loadData("HM_LAST_SAVE_TIME", "0", true), std::to_string(c.lastSave));
    }
}

TEST_F(Hearts, TickGivesOneHeartAtMostAndAdvancesTheClock) {
    Heart heart;
    heart.init(5, 1800);
    ASSERT_TRUE(heart.removeHeart(4));
    // The two -1 arguments leave the clock at kNow, as the times below show.
    heart.getManager()->addLastSaveTime(-1, -1);
    // Two intervals and 400 s have run. The first two ticks give one heart each and move the clock
    // on by 1800 s each time. The third finds only 400 s and gives nothing, which leaves 1400 s to
    // wait.
    clock.now = kNow + 4000;
    heart.tick();
    EXPECT_EQ(heart.getHeartCount(), 2);
    EXPECT_EQ(heart.getManager()->lastSaveTime, kNow + 1800);
    heart.tick();
    EXPECT_EQ(heart.getHeartCount(), 3);
    heart.tick();
    EXPECT_EQ(heart.getHeartCount(), 3);
    EXPECT_EQ(heart.getTimerCountToNextHeart(), 1400);
}

TEST_F(Hearts, DroppingBelowTheMaximumStartsTheClockOnlyOnce) {
    // With full hearts the saved time means nothing and may be very old.
    storeClock(kNow - 50000, 5);
    Heart heart;
    heart.init(5, 1800);
    ASSERT_EQ(heart.getManager()->lastSaveTime, kNow - 50000);
    clock.now = kNow + 10;
    EXPECT_TRUE(heart.removeHeart(1));
    // The clock has to restart here: counted from the stored time, 50010 s would make 27 hearts
    // due at once.
    EXPECT_EQ(heart.getManager()->lastSaveTime, kNow + 10);
    clock.now = kNow + 500;
    EXPECT_TRUE(heart.removeHeart(1));
    EXPECT_EQ(heart.getHeartCount(), 3);
    // The second removal must not restart the clock, or each heart spent would throw away the
    // waiting time already run.
    EXPECT_EQ(heart.getManager()->lastSaveTime, kNow + 10);

    // Zero, a negative number and more hearts than the 3 in hand are refused and change nothing.
    for (int n : {0, -2, 4}) {
        EXPECT_FALSE(heart.removeHeart(n)) << n;
        EXPECT_EQ(heart.getHeartCount(), 3);
    }
    EXPECT_EQ(store()->loadData("HEART_COUNT", -1, true), 3);
}

TEST_F(Hearts, GoodReplyRecordsTheOffsetAndSendsTheCredentialFromSettings) {
    Heart heart;
    heart.init(5, 1800);
    server.answer("200 OK", timeReply(kNow - 30));
    heart.setCanGetServerTime(true);
    // Permission alone sends the request at once, and status 2 means it is in flight.
    EXPECT_EQ(heart.getManager()->getStatus(), 2);
    deliver();

    const std::string head = server.lastHead();
    // rfind with position 0 tests whether the head begins with this text.
    EXPECT_EQ(head.rfind("POST /quiverfinch/getCurrentTime.php ", 0), 0u) << head;
    const std::string credential = "quiverfinch:Zp0fP0jD4zK9kN6u";
    const std::string auth = "Authorization: Basic " +
        engine::base64Encode(reinterpret_cast<const unsigned char*>(credential.data()), credential.size());
    EXPECT_NE(head.find(auth), std::string::npos) << head;

    HeartManager* m = heart.getManager();
    EXPECT_EQ(m->getStatus(), 0);
    EXPECT_EQ(m->serverTime, kNow - 30);
    EXPECT_TRUE(m->hasDtRecord);
    // The offset is device time minus server time: kNow - (kNow - 30) = 30. The first reply
    // defines what is normal, so cheatTime is 0.
    EXPECT_EQ(m->diffTime, 30);
    EXPECT_EQ(m->cheatTime, 0);
    EXPECT_TRUE(store()->loadData("HM_HAS_DT_RECORD", false, true));
    EXPECT_EQ(store()->loadData("HM_DIFF_TIME", "0", true), "30");
    EXPECT_TRUE(logged("current server time: " + std::to_string(kNow - 30)));
    // The password travels in the request but must not appear in any captured log line.
    for (const std::string& l : logs) EXPECT_EQ(l.find("Zp0fP0jD4zK9kN6u"), std::string::npos) << l;

    // The record survives a new launch.
    HeartManager again;
    // The constructor alone reads the record back, with no init and no request.
    EXPECT_TRUE(again.hasDtRecord);
    EXPECT_EQ(again.diffTime, 30);
}

TEST_F(Hearts, ClockSetForwardAfterTheRecordGivesNoHearts) {
    Heart heart;
    heart.init(5, 1800);
    ASSERT_TRUE(heart.removeHeart(1));
    server.answer("200 OK", timeReply(kNow));
    heart.setCanGetServerTime(true);
    deliver();
    ASSERT_EQ(heart.getManager()->diffTime, 0);

    // The server sees 60 s pass while the device clock jumps 10800 s further. With a recorded
    // offset of 0, cheatTime is device minus server time, 10800.
    clock.now = kNow + 60 + 10800;
    server.answer("200 OK", timeReply(kNow + 60));
    heart.updateServerTime();
    deliver();
    EXPECT_EQ(heart.getManager()->cheatTime, 10800);
    EXPECT_TRUE(logged("HeartManager - cheat time: 10800"));
    // Of the 10860 s the device shows, 10800 are taken off. The remaining 60 s are less than an
    // interval, and 1740 s are left to wait.
    EXPECT_EQ(heart.getManager()->getNewHeartsCount(1800), 0);
    EXPECT_EQ(heart.getTimerCountToNextHeart(), 1800 + 10800 - 10860);
    heart.tick();
    EXPECT_EQ(heart.getHeartCount(), 4);

    // Once real time has run an interval, the heart comes.
    clock.now = kNow + 1800 + 10800;
    // 12600 s on the device less 10800 make exactly one interval.
    heart.tick();
    EXPECT_EQ(heart.getHeartCount(), 5);
}

TEST_F(Hearts, RepliesWithoutAUsableTimeCountAsFailed) {
    struct Case {
        const char* status;
        const char* body;
    } cases[] = {
        {"500 Internal Server Error", "oops"},
        {"200 OK", "not json"},
        {"200 OK", "{\"other\":\"1700000000\"}"},
        {"200 OK", "{\"timeInString\":\"NULL\"}"},
        {"200 OK", "{\"timeInString\":1700000000}"},
        {"200 OK", "{\"timeInString\":\"17000abc\"}"},
        {"200 OK", "{\"timeInString\":\"\"}"},
        {"200 OK", "{\"timeInString\":\"999999999999\"}"},  // past the year 9999
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        logs.clear();
        HeartManager m;
        m.setServerInform(server.address() + "/quiverfinch/", "getCurrentTime.php", "quiverfinch:x");
        // A value that differs from 0, so that the check below proves the failed reply cleared it.
        m.serverTime = 123;
        server.answer(c.status, c.body);
        m.setCanGetServerTime(true);
        deliver();
        // If this stayed set, the manager would count as busy and could send no later request.
        EXPECT_FALSE(m.isRequesting);
        EXPECT_EQ(m.serverTime, 0);
        EXPECT_FALSE(m.hasDtRecord);
        // A failed reply must not leave a saved record either, or the next launch would trust an
        // offset that was never measured.
        EXPECT_FALSE(store()->loadData("HM_HAS_DT_RECORD", false, true));
        EXPECT_FALSE(logged("current server time"));
    }
}

TEST_F(Hearts, FailedTransferLogsTheErrorText) {
    HeartManager m;
    m.setServerInform(server.address() + "/quiverfinch/", "getCurrentTime.php", "quiverfinch:x");
    server.answer("503 Service Unavailable", "");
    m.setCanGetServerTime(true);
    deliver();
    // Only the label is checked, since the text after it depends on the transfer.
    EXPECT_TRUE(logged("error buffer: "));
    EXPECT_EQ(m.serverTime, 0);
}

TEST_F(Hearts, WhileARequestIsInFlightNothingMoreIsSentAndNoHeartsAreGiven) {
    storeClock(kNow - 4000, 1);
    Heart heart;
    heart.init(5, 1800);
    ASSERT_EQ(heart.getHeartCount(), 3);
    // The load left the clock at kNow - 400, so 5400 s have run and three hearts are due. They are
    // held back until the reply is in.
    clock.now = kNow + 5000;
    server.answer("200 OK", timeReply(kNow + 5000));
    heart.setCanGetServerTime(true);
    // These two calls come while the first request is open, so the server may see just one.
    heart.updateServerTime();
    heart.updateServerTime();
    EXPECT_EQ(heart.getManager()->getStatus(), 2);
    EXPECT_EQ(heart.getTimerCountToNextHeart(), 0);
    heart.tick();
    EXPECT_EQ(heart.getHeartCount(), 3);
    deliver();
    EXPECT_EQ(server.requests(), 1);
    heart.tick();
    // One heart per tick, although three are due.
    EXPECT_EQ(heart.getHeartCount(), 4);
}

TEST_F(Hearts, ReplyAfterTheManagerIsGoneIsDropped) {
    server.answer("200 OK", timeReply(kNow));
    {
        // The inner scope deletes the manager while its request is in flight. The reply then
        // arrives for an object that is gone and must neither touch it nor save a record.
        auto m = std::make_unique<HeartManager>();
        m->setServerInform(server.address() + "/quiverfinch/", "getCurrentTime.php", "quiverfinch:x");
        m->setCanGetServerTime(true);
    }
    deliver();
    EXPECT_FALSE(store()->loadData("HM_HAS_DT_RECORD", false, true));
}

TEST_F(Hearts, DamagedStoredValuesGiveASoundCountAndClock) {
    struct Case {
        const char* what;
        std::string count;      // the stored form of HEART_COUNT
        std::string lastSave;   // decimal text of HM_LAST_SAVE_TIME
        int hearts;
        int nextHeart;
    } cases[] = {
        // An undecipherable count reads as -1: no hearts, and the clock still runs.
        {"damaged count", "%%damaged%%", std::to_string(kNow - 600), 0, 1200},
        {"count past the int range", "", std::to_string(kNow - 600), 0, 1200},
        // A clock before 1970 or past every year is no record: full hearts, clock from now.
        {"negative clock", "", "-5", 5, 1800},
        {"clock past the range", "", "99999999999999999", 5, 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store()->saveData("HM_LAST_SAVE_TIME", c.lastSave, true);
        // Rows without a count of their own save the lowest int in the regular way. The damaged
        // text is put into the settings directly, past DataManager, so that loading meets
        // something it never wrote.
        if (c.count.empty())
            store()->saveData("HEART_COUNT", "-2147483648", true);
        else
            engine::Settings::instance().setString("HEART_COUNT", c.count);
        Heart heart;
        heart.init(5, 1800);
        EXPECT_EQ(heart.getHeartCount(), c.hearts);
        EXPECT_EQ(store()->loadData("HEART_COUNT", -1, true), c.hearts);
        EXPECT_EQ(heart.getTimerCountToNextHeart(), c.nextHeart);
        // More than any row holds, so it is refused.
        EXPECT_FALSE(heart.removeHeart(6));
        // The count may pass the maximum of 5 here. From 5 the sum would overflow an int, so it
        // has to stop at 2147483647.
        heart.addHeart(2147483647, false);
        EXPECT_EQ(heart.getHeartCount(), 2147483647);
    }
}

TEST_F(Hearts, NextHeartTimeWithoutAnyRecordIsAWholeInterval) {
    HeartManager m;
    // Status 1 is a manager that has no server time yet and no request in flight.
    ASSERT_EQ(m.getStatus(), 1);
    EXPECT_EQ(m.getNextHeartTime(1800), 1800);
    // An interval already run out is due now, not a negative time.
    m.lastSaveTime = kNow - 5000;
    EXPECT_EQ(m.getNextHeartTime(1800), 0);
}

TEST_F(Hearts, ClocksPast2038KeepTheirSeconds) {
    // Above 2147483647, so any step that kept seconds in a signed 32-bit number would lose the
    // value.
    const int64_t later = 2208988800;  // 2040-01-01
    clock.now = later;
    {
        Heart heart;
        heart.init(5, 1800);
        ASSERT_TRUE(heart.removeHeart(3));
        EXPECT_EQ(store()->loadData("HM_LAST_SAVE_TIME", "0", true), std::to_string(later));
    }
    // The first Heart is gone, so the second knows only what was saved: 2 hearts and the time
    // later. 4000 s add two hearts, move the clock on by 3600 s and leave 1400 s to wait.
    clock.now = later + 4000;
    Heart heart;
    heart.init(5, 1800);
    EXPECT_EQ(heart.getHeartCount(), 4);
    EXPECT_EQ(heart.getManager()->lastSaveTime, later + 3600);
    EXPECT_EQ(heart.getTimerCountToNextHeart(), 1400);

    // A record whose offset and server time add up past 32 bits.
    store()->saveData("HM_HAS_DT_RECORD", true, true);
    // Saved before the manager is built, because its constructor reads the record.
    store()->saveData("HM_DIFF_TIME", "2147483647", true);
    HeartManager m;
    m.setServerInform(server.address() + "/quiverfinch/", "getCurrentTime.php", "quiverfinch:x");
    clock.now = kNow;
    server.answer("200 OK", timeReply(1));
    m.setCanGetServerTime(true);
    deliver();
    // Device time less the offset and the server time. It is negative here, as the device clock is
    // behind what the record leads one to expect.
    EXPECT_EQ(m.cheatTime, kNow - 2147483647 - 1);
    m.saveToCurrentTime();
    // The time saved is device time less cheatTime, which is offset plus server time: 2147483647 +
    // 1.
    EXPECT_EQ(store()->loadData("HM_LAST_SAVE_TIME", "0", true), "2147483648");
}

}  // namespace
