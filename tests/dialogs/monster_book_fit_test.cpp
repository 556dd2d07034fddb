// The bosses as the player sees them with the game's own pictures, drawn by the real renderer:
// in the monster book, whose window crops each picture at its own offset, and at the top of the
// tower. The boss pictures draw their eye whites and horns in colours of their own, so the
// screen's pixels tell where the face and the head went.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "GameEngine/DataManager.h"
#include "GameEngine/PagedScrollView.h"
#include "battle/BossAI.h"
#include "engine/render_support.h"
#include "record_fixture.h"
#include "scene/GameNode.h"

namespace {

struct Feature {
    const char* name;
    engine::Color4B colour;
};

const Feature kEyeWhites{"eye whites", engine::Color4B(255, 250, 232, 255)};
const Feature kHorns{"horns", engine::Color4B(240, 230, 200, 255)};

bool is(const Feature& f, const engine::Color4B& c) {
    auto d = [](int a, int b) { return a > b ? a - b : b - a; };
    return d(c.r, f.colour.r) <= 2 && d(c.g, f.colour.g) <= 2 && d(c.b, f.colour.b) <= 2 && c.a > 250;
}

// How many pixels of the boss's idle picture show the feature.
int inPicture(int type, const Feature& f) {
    char path[64];
    std::snprintf(path, sizeof path, "Boss/%02d/%02d_idle01.png", type, type);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!engine::readPng(engine::FileUtils::instance().fullPathForFilename(path), w, h, px)) return -1;
    return static_cast<int>(std::count_if(px.begin(), px.end(), [&](uint32_t p) { return is(f, engine::unpackRGBA(p)); }));
}

// How many screen pixels in [lo, hi) show the feature.
int onScreen(const std::vector<uint32_t>& px, int w, int h, const engine::Vec2& lo, const engine::Vec2& hi, const Feature& f) {
    int n = 0;
    for (int y = std::max(0, static_cast<int>(lo.y)); y < std::min(h, static_cast<int>(hi.y)); ++y)
        for (int x = std::max(0, static_cast<int>(lo.x)); x < std::min(w, static_cast<int>(hi.x)); ++x)
            if (is(f, rendertest::at(px, w, h, x, y))) ++n;
    return n;
}

}  // namespace

class BossPictureFit : public RecordFixture, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override {
        engine::Director::instance().reset();
        engine::TextureCache::instance().removeAll();
        RecordFixture::TearDown();
    }

    // The next frame as the real renderer draws it (installed only now: it is slow).
    void drawFrame(int& w, int& h, std::vector<uint32_t>& px) {
        auto sdl = engine::createSdlRenderer(640, 960, false, "boss pictures");
        ASSERT_NE(sdl, nullptr);
        engine::Renderer* renderer = sdl.get();
        engine::Director::instance().setRenderer(std::move(sdl));
        step(1);
        ASSERT_TRUE(renderer->readPixels(w, h, px));
    }

    engine::MenuItem* nextArrow() const {
        for (engine::Node* child : book()->monsterPage->getChildren())
            if (auto* m = dynamic_cast<engine::Menu*>(child)) return dynamic_cast<engine::MenuItem*>(m->getChildren().back());
        return nullptr;
    }
};

// Opened with the book's own arrows, each defeated boss shows all of its eye whites and horns
// inside the book's window: the window crops the picture where it likes, but not across the
// face or the head.
TEST_P(BossPictureFit, TheMonsterBookShowsTheBossesFaceAndHead) {
    const int type = GetParam();
    RecordDialog* b = startBattle();
    for (int t = 1; t <= RecordDialog::kBossTypes; ++t) defeat(t, kNow - 100 + t);
    openWithRecordButton();
    tapItem(b->monsterTabButton);
    ASSERT_TRUE(b->monsterPage->isVisible());
    engine::MenuItem* next = nextArrow();
    ASSERT_NE(next, nullptr);
    for (int t = 1; t < type; ++t) press(next);
    ASSERT_EQ(b->getShowingBossType(), type);

    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_NO_FATAL_FAILURE(drawFrame(w, h, px));
    // The window on the screen, where the view clips its content.
    const engine::Size view = b->bossScrollView->getViewSize();
    const engine::Vec2 lo = b->bossScrollView->convertToWorldSpace(engine::Vec2(0, 0));
    const engine::Vec2 hi = b->bossScrollView->convertToWorldSpace(engine::Vec2(view.width, view.height));
    for (const Feature& f : {kEyeWhites, kHorns}) {
        const int drawn = inPicture(type, f);
        ASSERT_GT(drawn, 0) << f.name << " in the picture";
        EXPECT_GE(onScreen(px, w, h, lo, hi, f), drawn * 97 / 100) << f.name << ": of " << drawn << " pixels";
    }
}

// At the top of the tower each boss shows its whole face in the battlefield's view, clear of the
// HP frame, the casino button and the button back to the base.
TEST_P(BossPictureFit, TheTopOfTheTowerShowsTheBossesFace) {
    const int type = GetParam();
    SavedGame s = SavedGame::pastTutorial();
    s.bossLevel = type;
    s.enabledLayers = std::min(type, 10);
    save(s);
    DataManager::getInstance()->saveData(("MY_BOSS_TYPE_[" + std::to_string(type) + "]").c_str(), type, true);
    DataManager::getInstance()->saveData(("MY_BOSS_Created_BY_LEVEL_[" + std::to_string(type) + "]").c_str(), false, true);
    start();
    skipLoading();
    ASSERT_EQ(game()->bossType, type);
    view()->moveToTop();
    stepSeconds(1.0);

    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_NO_FATAL_FAILURE(drawFrame(w, h, px));
    // Bosses drawn smaller show their face smaller; scaling blurs only its rim.
    const float scale = std::abs(boss()->bossSprite->getScaleY());
    const int drawn = inPicture(type, kEyeWhites);
    ASSERT_GT(drawn, 0);
    const int shown = onScreen(px, w, h, engine::Vec2(0, 0), engine::Vec2(static_cast<float>(w), static_cast<float>(h)), kEyeWhites);
    EXPECT_GE(shown, static_cast<int>(drawn * scale * scale * 0.8f)) << "of " << drawn << " pixels at scale " << scale;
}

INSTANTIATE_TEST_SUITE_P(Types, BossPictureFit, ::testing::Range(1, RecordDialog::kBossTypes + 1));
