// Links that the maker's ad server supplies open only as web pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameEngine/AdsManager.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/LocalizedString.h"
#include "engine/Application.h"
#include "support/TempDir.h"

namespace {
// Drives the dialog ad of AdsManager against this recording bridge: a case arms the ad with
// setHasDialogAds and setDialogAds, triggers it with showDialogAdsNow, then looks at what arrived
// in showDialogAds. One test varies the link, the other the localized text file. Both install a
// stack object as the process-wide CommonFunction instance, so that pointer goes back to null
// before the object leaves scope.
class DialogSink : public CommonFunction {
public:
    void showDialogAds(const std::string& title, const std::string& message,
                       const std::string& cancel, const std::string& install,
                       const std::string& link) override {
        shown.push_back(message + " " + link);
        buttons = title + "|" + cancel + "|" + install;
    }
    // AdsManager registers its video callbacks while it is being built, so the sink has to take
    // that call too.
    void setAdsVideoCallback(Callback, Callback, Callback, Callback) override {}
    std::vector<std::string> shown;
    std::string buttons;
};
}  // namespace

TEST(AdServerLinks, OnlyHttpAndHttpsLinksAreShown) {
    struct Case {
        const char* link;
        bool shown;
    };
    const Case cases[] = {
        {"https://ads.example/app", true}, {"http://ads.example/app", true},
        {"HTTPS://ads.example/app", true}, {"javascript:alert(1)", false},
        {"intent://scan/#Intent;end", false}, {"file:///data/secret", false},
        {"market://details?id=x", false}, {"https://", false}, {"", false},
        {" https://ads.example", false},
    };
    TempDir temp;
    DialogSink sink;
    // The sink must be in place before getInstance builds a manager, because construction already
    // calls the bridge.
    CommonFunction::setInstanceForTesting(&sink);
    AdsManager::resetForTesting();
    AdsManager* ads = AdsManager::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        sink.shown.clear();
        ads->setHasDialogAds(true);
        ads->setDialogAds("try it", c.link, 30);
        ads->showDialogAdsNow();
        EXPECT_EQ(AdsManager::isOpenableLink(c.link), c.shown);
        EXPECT_EQ(sink.shown.size(), c.shown ? 1u : 0u);
    }
    AdsManager::resetForTesting();
    CommonFunction::setInstanceForTesting(nullptr);
}

// The dialog's title and buttons come from the text file; each key has its own fallback.
TEST(AdServerLinks, TheDialogTextsFallBackKeyByKey) {
    struct Case {
        const char* file;
        const char* buttons;
    };
    const Case cases[] = {
        {R"({"NOTICE_TEXT": "Notice", "CANCEL_TEXT": "No", "INSTALL_TEXT": "Get"})", "Notice|No|Get"},
        {"{}", "ERROR|Cancel|Install"},
    };
    TempDir temp;
    DialogSink sink;
    CommonFunction::setInstanceForTesting(&sink);
    AdsManager::resetForTesting();
    engine::Application::instance().setCurrentLanguage(engine::LanguageType::ENGLISH);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        temp.addAsset("localized_en.json", c.file);
        // The reset comes after the new file is written, so that the next lookup starts from this
        // case's texts and not the previous ones.
        LocalizedStringReset();
        AdsManager::getInstance()->setHasDialogAds(true);
        AdsManager::getInstance()->setDialogAds("try it", "https://ads.example/app", 30);
        AdsManager::getInstance()->showDialogAdsNow();
        EXPECT_EQ(sink.buttons, c.buttons);
    }
    LocalizedStringReset();
    AdsManager::resetForTesting();
    CommonFunction::setInstanceForTesting(nullptr);
}
