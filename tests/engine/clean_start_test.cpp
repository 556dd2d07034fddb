// What a test leaves behind is gone when the next one starts in the same process: pictures
// found through a search path it added, font names it resolved, lines it logged once, the
// texts it read, the servers it pointed the build's settings at.
#include "GameEngine/LocalizedString.h"
#include "core/GameConfig.h"
#include "engine/Label.h"
#include "render_support.h"
#include "support/CleanEngine.h"

using namespace engine;
using namespace rendertest;

TEST(CleanStart, TheNextTestSeesNothingThisOneLeft) {
    TempDir dir;
    writePicture(dir, "left_behind.png", 8, 4, [](int, int) { return 0xff0000ffu; });
    ASSERT_TRUE(dir.addAsset("localized_en.json", R"({"APP_NAME": "Left Behind"})"));
    ASSERT_TRUE(dir.addAsset("localized_ja.json", R"({"APP_NAME": "Left Behind"})"));
    {
        LogCapture logs;
        RefPtr<Sprite> s(Sprite::create("left_behind.png"));
        EXPECT_EQ(s->getContentSize(), Size(8, 4));
        RefPtr<Label> l(Label::createWithTTF("x", "fonts/left_behind.otf", 20));
        EXPECT_EQ(logs.count("left_behind.otf"), 1u);
        EXPECT_EQ(LocalizedString("APP_NAME", "?"), "Left Behind");
        GameConfig::instance().set(config::kAdLoginAddress, "http://127.0.0.1:9");
    }

    testsupport::resetEngine();  // as between two tests
    LogCapture logs;
    RefPtr<Sprite> s(Sprite::create("left_behind.png"));
    EXPECT_EQ(s->getContentSize(), Size(Texture::kPlaceholderSize, Texture::kPlaceholderSize));
    RefPtr<Label> l(Label::createWithTTF("x", "fonts/left_behind.otf", 20));
    EXPECT_EQ(logs.count("left_behind.otf"), 1u) << "a missing font is reported in every test";
    EXPECT_EQ(logs.count("left_behind.png"), 1u) << "so is a missing picture";
    EXPECT_NE(LocalizedString("APP_NAME", "?"), "Left Behind");
    EXPECT_EQ(GameConfig::instance().get(config::kAdLoginAddress), "") << "the next test would log in there";
    AutoreleasePool::instance().drain();
}
