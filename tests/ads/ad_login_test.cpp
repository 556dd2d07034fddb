// The login to the maker's ad server: the request it sends, the device id it keeps and the
// house ad and dialog ad it hands to the ads.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "GameEngine/AdsManager.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/VORNE.h"
#include "ads/local_ad_server.h"
#include "core/GameConfig.h"
#include "engine/Application.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "render/Png.h"
#include "support/TempDir.h"

namespace {

class DeviceBridge : public CommonFunction {
public:
    std::string getPackageName() override { return package; }
    std::string getPackageVersion() override { return "1.2"; }
    std::string getOSVersion() override { return "13"; }
    std::string getModelName() override { return "Pixel 7"; }
    bool isAppInstalled(const std::string& scheme) override { return installed.count(scheme) > 0; }
    void setAdsVideoCallback(Callback, Callback, Callback, Callback) override {}

    std::string package = "com.kestrovan.game";
    std::set<std::string> installed;
};

class AdLogin : public ::testing::Test {
protected:
    void SetUp() override {
        CommonFunction::setInstanceForTesting(&bridge);
        engine::setLogSink([this](const std::string& l) { logs.push_back(l); });
        GameConfig::instance().set(config::kAdLoginAddress, server.address());
        GameConfig::instance().set(config::kAdServerUser, "tester");
        GameConfig::instance().set(config::kAdServerPassword, "Zx9pQ2wE");
        AdsManager::resetForTesting();
        VORNE::resetForTesting();
    }
    void TearDown() override {
        VORNE::resetForTesting();
        AdsManager::resetForTesting();
        GameConfig::instance().set(config::kAdLoginAddress, "");
        engine::setLogSink(nullptr);
        engine::Application::instance().setCurrentLanguage(engine::LanguageType::ENGLISH);
        CommonFunction::setInstanceForTesting(nullptr);
    }

    // One login against the local server, which answers with `reply`.
    void logInWith(const std::string& reply, const std::string& status = "200 OK") {
        server.answer("/vorne/post/post_android.php", status, reply);
        VORNE::getInstance()->logIn();
        LocalAdServer::settle();
    }

    static engine::HttpResponse response(const std::string& body, long status = 200) {
        engine::HttpResponse r;
        r.statusCode = status;
        r.succeeded = status == 200;
        r.body.assign(body.begin(), body.end());
        r.tag = "VORNE";
        return r;
    }

    bool logged(const std::string& line) const {
        for (const std::string& l : logs)
            if (l == line) return true;
        return false;
    }

    TempDir temp;
    LocalAdServer server;
    DeviceBridge bridge;
    std::vector<std::string> logs;
};

}  // namespace

TEST_F(AdLogin, TheRequestCarriesTheSettingsCredentialsAndAnEscapedForm) {
    bridge.package = "com.kestrovan.game&id=1 x";
    engine::Application::instance().setCurrentLanguage(engine::LanguageType::JAPANESE);
    logInWith("{}");
    const std::vector<LocalAdServer::Request> got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].path, "/vorne/post/post_android.php");
    // "tester:Zx9pQ2wE" in Base64: the credentials come from the configuration.
    EXPECT_NE(got[0].head.find("Authorization: Basic dGVzdGVyOlp4OXBRMndF"), std::string::npos);
    EXPECT_EQ(got[0].body, "pn=com.kestrovan.game%26id%3D1%20x&pv=1.2&ov=13&lang=ja&model=Pixel%207&json=1")
        << "a value cannot add or change a field";
    for (const std::string& l : logs) {
        EXPECT_EQ(l.find("Zx9pQ2wE"), std::string::npos) << l;
        EXPECT_EQ(l.find("dGVzdGVyOlp4OXBRMndF"), std::string::npos) << l;
    }
}

TEST_F(AdLogin, TheAssignedIdIsKeptAndSentAtTheNextLaunch) {
    logInWith(R"({"USERID": 4711})");
    EXPECT_TRUE(VORNE::getInstance()->loggedIn());
    EXPECT_EQ(engine::Settings::instance().getInt("device_id", 0), 4711);
    EXPECT_TRUE(logged("VORNE login success!"));

    VORNE::resetForTesting();  // the next launch
    logInWith(R"({"USERID": "NULL"})");
    const std::vector<LocalAdServer::Request> got = server.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].body.substr(got[0].body.size() - 6), "json=1");
    EXPECT_EQ(got[1].body.substr(got[1].body.size() - 14), "json=1&id=4711");
    EXPECT_EQ(engine::Settings::instance().getInt("device_id", 0), 4711) << "a reply without an id keeps it";
}

TEST_F(AdLogin, AStoredIdOfZeroOrBelowSendsNoIdField) {
    for (int stored : {0, -5}) {
        SCOPED_TRACE(stored);
        VORNE::resetForTesting();
        engine::Settings::instance().setInt("device_id", stored);
        logInWith("{}");
        const std::string body = server.received().back().body;
        EXPECT_EQ(body.find("id="), std::string::npos) << body;
    }
}

TEST_F(AdLogin, FailedRepliesStoreNothingAndDoNotCountAsSuccess) {
    struct Case {
        const char* name;
        const char* status;
        const char* body;
        const char* line;
    };
    const Case cases[] = {
        {"server error", "500 Internal Server Error", R"({"USERID": 9})", "VORNE HTTP response failed, error buffer: "},
        {"not JSON", "200 OK", "<html>down</html>", "VORNE HTTP response JSON error <html>down</html>"},
        {"not an object", "200 OK", "[1, 2]", "VORNE HTTP response JSON error [1, 2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        logInWith(c.body, c.status);
        EXPECT_FALSE(VORNE::getInstance()->loggedIn());
        EXPECT_FALSE(VORNE::getInstance()->loggingIn()) << "the next login may go out";
        EXPECT_FALSE(logged("VORNE login success!"));
        bool failureLogged = false;
        for (const std::string& l : logs) failureLogged |= l.rfind(c.line, 0) == 0;
        EXPECT_TRUE(failureLogged);
        EXPECT_FALSE(engine::Settings::instance().hasKey("device_id"));
    }
}

TEST_F(AdLogin, OneRequestAtATimeAndOneAppliedReplyPerLaunch) {
    server.answer("/vorne/post/post_android.php", "200 OK", R"({"USERID": 3})");
    VORNE* vorne = VORNE::getInstance();
    vorne->logIn();
    vorne->logIn();  // while the first is under way
    LocalAdServer::settle();
    EXPECT_EQ(server.received().size(), 1u);
    EXPECT_EQ(vorne->loginRequests(), 1);

    vorne->onHttpRequestCompleted(response(R"({"USERID": 8, "DIALOGAD": {"URL_SCHEME": "x", "TEXT": "t",
        "LINK_URL": "https://a.example", "FREQUENCY": "5"}})"));
    EXPECT_EQ(engine::Settings::instance().getInt("device_id", 0), 3) << "a later reply is ignored";
    EXPECT_FALSE(AdsManager::getInstance()->getHasDialogAds());
}

TEST_F(AdLogin, WithoutAServerAddressNoLoginIsSent) {
    GameConfig::instance().set(config::kAdLoginAddress, "");
    VORNE::getInstance()->logIn();
    LocalAdServer::settle();
    EXPECT_TRUE(server.received().empty());
    EXPECT_FALSE(VORNE::getInstance()->loggingIn());
}

// Which candidate reaches the ads, and with what.
TEST_F(AdLogin, TheFirstAcceptableCandidatesAreHandedOn) {
    bridge.installed = {"owned"};
    struct Case {
        const char* name;
        const char* reply;
        const char* house;   // "image|link|minutes", or "" for none
        const char* dialog;  // "on|text|link|minutes", or "" for none
    };
    const Case cases[] = {
        {"installed app skipped, third not looked at",
         R"({"HOUSEAD": {"URL_SCHEME": "owned", "IMG_URL": "a/1", "LINK_URL": "l/1", "FREQUENCY": "10"},
             "HOUSEAD2": {"URL_SCHEME": "new", "IMG_URL": "a/2", "LINK_URL": "l/2", "FREQUENCY": "30"},
             "HOUSEAD3": {"URL_SCHEME": "new", "IMG_URL": "a/3", "LINK_URL": "l/3", "FREQUENCY": "60"}})",
         "a/2|l/2|30", ""},
        {"missing or NULL scheme rejects",
         R"({"HOUSEAD": {"IMG_URL": "a/1", "LINK_URL": "l/1", "FREQUENCY": "10"},
             "HOUSEAD2": {"URL_SCHEME": "NULL", "IMG_URL": "a/2", "LINK_URL": "l/2", "FREQUENCY": "10"},
             "HOUSEAD3": {"URL_SCHEME": "new", "IMG_URL": "a/3", "LINK_URL": "l/3"}})",
         "a/3|l/3|0", ""},
        {"NULL frequency is zero minutes, missing link rejects",
         R"({"HOUSEAD": {"URL_SCHEME": "new", "IMG_URL": "a/1", "LINK_URL": "NULL", "FREQUENCY": "10"},
             "HOUSEAD2": {"URL_SCHEME": "new", "IMG_URL": "a/2", "LINK_URL": "l/2", "FREQUENCY": "NULL"}})",
         "a/2|l/2|0", ""},
        {"first dialog ad turns dialog ads on",
         R"({"DIALOGAD": {"URL_SCHEME": "new", "TEXT": "Try", "LINK_URL": "https://s.example/a", "FREQUENCY": "15min"}})",
         "", "1|Try|https://s.example/a|15"},
        {"a later dialog ad alone leaves them off",
         R"({"DIALOGAD2": {"URL_SCHEME": "new", "TEXT": "Two", "LINK_URL": "http://s.example/b", "FREQUENCY": "5"}})",
         "", "0|Two|http://s.example/b|5"},
        {"a dialog link that is not a web link is no ad",
         R"({"DIALOGAD": {"URL_SCHEME": "new", "TEXT": "Bad", "LINK_URL": "intent://x", "FREQUENCY": "5"},
             "DIALOGAD2": {"URL_SCHEME": "new", "TEXT": "NULL", "LINK_URL": "https://s.example/c", "FREQUENCY": "5"},
             "DIALOGAD3": {"URL_SCHEME": "new", "TEXT": "Ok", "LINK_URL": "https://s.example/d", "FREQUENCY": "5"}})",
         "", "1|Ok|https://s.example/d|5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsManager::resetForTesting();
        VORNE::resetForTesting();
        VORNE::getInstance()->onHttpRequestCompleted(response(c.reply));
        ASSERT_TRUE(VORNE::getInstance()->loggedIn());
        const AdsManager* ads = AdsManager::getInstance();
        const std::string house = ads->getHouseAdsImage().empty()
                                      ? ""
                                      : ads->getHouseAdsImage() + "|" + ads->getHouseAdsLink() + "|" +
                                            std::to_string(ads->getHouseAdsFrequency());
        EXPECT_EQ(house, c.house);
        const std::string dialog = ads->getDialogAdsText().empty()
                                       ? ""
                                       : std::string(ads->getHasDialogAds() ? "1" : "0") + "|" +
                                             ads->getDialogAdsText() + "|" + ads->getDialogAdsLink() + "|" +
                                             std::to_string(ads->getDialogAdsFrequency());
        EXPECT_EQ(dialog, c.dialog);
    }
}

// A server that sends the house ad's minutes as a JSON number instead of text: the house ad
// still waits that long between showings (the text form and odd numbers alike).
TEST_F(AdLogin, AHouseAdFrequencySentAsANumberKeepsItsInterval) {
    int64_t now = 1800000000;
    engine::setClockForTesting([&now] { return now; });
    const std::string made = temp.file("made.png");
    ASSERT_TRUE(engine::writePng(made, 518, 300, std::vector<uint32_t>(518 * 300, 0xff00ff00u)));
    server.answer("/pic.png", "200 OK", engine::FileUtils::instance().getStringFromFile(made));
    const std::string picture = server.address().substr(std::string("http://").size()) + "/pic.png";
    engine::Director& d = engine::Director::instance();
    engine::Scene* scene = engine::Scene::create();
    d.runWithScene(scene);
    d.step(1.0f / 60.0f);

    const struct {
        const char* frequency;
        int64_t wait;  // seconds between showings
    } cases[] = {
        {"\"60\"", 3600}, {"60", 3600}, {"60.9", 3600}, {"6e1", 3600},
        {"90", 5400},     {"0", 0},     {"-5", 0},      {"1e300", 1000000LL * 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        AdsManager::resetForTesting();
        VORNE::resetForTesting();
        engine::Settings::instance().remove("HOUSE_ADS_LAST_TIME");
        logInWith(std::string(R"({"HOUSEAD": {"URL_SCHEME": "new", "IMG_URL": ")") + picture +
                  R"(", "LINK_URL": "shop.example.test/x", "FREQUENCY": )" + c.frequency + "}}");
        LocalAdServer::settle();  // the picture
        AdsManager* ads = AdsManager::getInstance();
        ads->showHouseAds(true);
        auto shown = [&] {
            ads->update(1.0f / 60.0f, scene);
            return ads->isHouseAdsShowing();
        };
        ASSERT_TRUE(shown()) << "the first showing";
        EXPECT_EQ(engine::Settings::instance().getInt64("HOUSE_ADS_LAST_TIME", 0), now);
        ads->houseAdsCloseClicked();
        const int64_t shownAt = now;
        if (c.wait > 0) {
            now = shownAt + c.wait - 1;
            EXPECT_FALSE(shown()) << "a second early";
        }
        now = shownAt + c.wait;
        EXPECT_TRUE(shown()) << "when due";
        ads->houseAdsCloseClicked();
    }
    engine::setClockForTesting(nullptr);
}
