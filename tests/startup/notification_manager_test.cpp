// The notification switch in front of the Java side.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameEngine/CommonFunction.h"
#include "GameEngine/NotificationManager.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "support/TempDir.h"

namespace {
// Stands in for the Java side: the two void calls are written to `calls` as text, in the order
// they arrive, so a test can compare arguments and order by string.
class Sink : public CommonFunction {
public:
    void scheduleNotification(const std::string& m, const std::string& t, int a, int d, bool f, int b) override {
        calls.push_back("schedule " + m + "|" + t + "|" + std::to_string(a) + "|" + std::to_string(d) + "|" +
                        (f ? "true" : "false") + "|" + std::to_string(b));
    }
    void cancelAllNotifications() override { calls.push_back("cancelAll"); }
    std::string getScheduledNotifications() override { return "two pending"; }
    std::vector<std::string> calls;
};

class Notifications : public ::testing::Test {
protected:
    void SetUp() override {
        // The bridge goes in before the old manager is dropped, so the manager the test body
        // creates with getInstance() starts with the sink already in place.
        CommonFunction::setInstanceForTesting(&sink);
        NotificationManager::destroyInstance();
        engine::setLogSink([this](const std::string& l) { logs.push_back(l); });
    }
    void TearDown() override {
        // The log callback holds `this` and the bridge points at the member `sink`, so both must
        // be unhooked before the fixture is destroyed.
        engine::setLogSink(nullptr);
        NotificationManager::destroyInstance();
        CommonFunction::setInstanceForTesting(nullptr);
    }
    TempDir temp;
    Sink sink;
    std::vector<std::string> logs;
};
}  // namespace

TEST_F(Notifications, OnByDefaultAndEveryArgumentPassesUnchanged) {
    NotificationManager* n = NotificationManager::getInstance();
    EXPECT_TRUE(n->getNotification());
    n->scheduleNotification("text", "second", 7, 600, true, -1);
    // Comparing the whole vector also proves that exactly one call arrived.
    EXPECT_EQ(sink.calls, std::vector<std::string>{"schedule text|second|7|600|true|-1"});
    EXPECT_EQ(n->getScheduledNotifications(), "two pending");
}

TEST_F(Notifications, SwitchedOffItPlansNothingButStillCancels) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing and reach their
        // state through singletons.
        void (*off)();
    };
    const Case cases[] = {
        {"stored switch", [] {
             engine::Settings::instance().setBool("KEY_NOTIF", false);
             NotificationManager::destroyInstance();
         }},
        {"switched at run time", [] { NotificationManager::getInstance()->setNotification(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stored case leaves KEY_NOTIF false; without this removal the run-time case would
        // begin already switched off.
        engine::Settings::instance().remove("KEY_NOTIF");
        NotificationManager::destroyInstance();
        sink.calls.clear();
        logs.clear();
        c.off();
        NotificationManager* n = NotificationManager::getInstance();
        n->scheduleNotification("text", "", 0, 5, false, 0);
        n->cancelAllNotifications();
        EXPECT_EQ(sink.calls.back(), "cancelAll");
        // rfind with position 0 can match only at the start of the string, so "cancelAll" gives
        // npos and a "schedule ..." entry gives 0.
        for (const std::string& call : sink.calls) EXPECT_EQ(call.rfind("schedule", 0), std::string::npos);
        EXPECT_EQ(n->getScheduledNotifications(), "NotificationManager is OFF.");
        EXPECT_NE(std::find(logs.begin(), logs.end(), "NotificationManager: Cancel all notifications."), logs.end());
    }
    // The logs are cleared at the start of each pass, so after the loop they hold only the
    // run-time case's lines.
    EXPECT_NE(std::find(logs.begin(), logs.end(), "NotificationManager: Set disable."), logs.end());
}
