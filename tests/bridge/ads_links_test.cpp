// Links that the maker's ad server supplies open only as web pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameEngine/AdsManager.h"
#include "GameEngine/CommonFunction.h"
#include "support/TempDir.h"

namespace {
class DialogSink : public CommonFunction {
public:
    void showDialogAds(const std::string&, const std::string& message, const std::string&,
                       const std::string&, const std::string& link) override {
        shown.push_back(message + " " + link);
    }
    void setAdsVideoCallback(Callback, Callback, Callback, Callback) override {}
    std::vector<std::string> shown;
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
    CommonFunction::setInstanceForTesting(&sink);
    AdsManager::resetForTesting();
    AdsManager* ads = AdsManager::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        sink.shown.clear();
        ads->setDialogAd("try it", c.link);
        ads->showDialogAdsNow();
        EXPECT_EQ(AdsManager::isOpenableLink(c.link), c.shown);
        EXPECT_EQ(sink.shown.size(), c.shown ? 1u : 0u);
    }
    AdsManager::resetForTesting();
    CommonFunction::setInstanceForTesting(nullptr);
}
