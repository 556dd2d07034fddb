// What the player sees of the popups and pages with the game's own pictures: every button lies
// on the screen and takes a tap at its centre, rows and captions stand apart, and nothing that
// must be read or tapped is covered by a neighbour the layout puts beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "GameEngine/CommonDialog.h"
#include "GameEngine/PagedScrollView.h"
#include "battle/MainLayer.h"
#include "core/GameTables.h"
#include "dialogs/CrystalDialog.h"
#include "dialogs/EndingScene.h"
#include "dialogs/KillBossScene.h"
#include "dialogs/OptionDialog.h"
#include "dialogs/TutorialDialog.h"
#include "dialogs/consinoDialog.h"
#include "dialogs/record_fixture.h"
#include "engine/Application.h"
#include "engine/Label.h"
#include "engine/render_support.h"
#include "floors/JobFloor.h"
#include "render/Png.h"
#include "support/SceneQuery.h"

namespace {

// A node's box on the screen.
engine::Rect screenRect(const engine::Node* n) {
    const engine::Rect b = n->getBoundingBox();
    engine::Vec2 lo(b.getMinX(), b.getMinY()), hi(b.getMaxX(), b.getMaxY());
    if (const engine::Node* p = n->getParent()) {
        const engine::Vec2 a = p->convertToWorldSpace(lo), c = p->convertToWorldSpace(hi);
        lo = engine::Vec2(std::min(a.x, c.x), std::min(a.y, c.y));
        hi = engine::Vec2(std::max(a.x, c.x), std::max(a.y, c.y));
    }
    return engine::Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

std::string str(const engine::Rect& r) {
    return "(" + std::to_string(r.getMinX()) + ", " + std::to_string(r.getMinY()) + ")-(" + std::to_string(r.getMaxX()) + ", " +
           std::to_string(r.getMaxY()) + ")";
}

bool onScreen(const engine::Rect& r) {
    return r.getMinX() >= 0 && r.getMinY() >= 0 && r.getMaxX() <= Game::SCREEN_SIZE.x && r.getMaxY() <= Game::SCREEN_SIZE.y;
}

// Apart, allowing a point of rounding where two boxes only touch.
bool apart(const engine::Rect& a, const engine::Rect& b) {
    return a.getMaxX() <= b.getMinX() + 1 || b.getMaxX() <= a.getMinX() + 1 || a.getMaxY() <= b.getMinY() + 1 ||
           b.getMaxY() <= a.getMinY() + 1;
}

bool inside(const engine::Rect& inner, const engine::Rect& outer) {
    return inner.getMinX() >= outer.getMinX() - 1 && inner.getMaxX() <= outer.getMaxX() + 1 &&
           inner.getMinY() >= outer.getMinY() - 1 && inner.getMaxY() <= outer.getMaxY() + 1;
}

// The first visible node below root showing `picture`.
engine::Node* withPicture(engine::Node* root, const std::string& picture) {
    if (!root) return nullptr;
    if (auto* s = dynamic_cast<engine::Sprite*>(root))
        if (s->getTexture() && s->getTexture()->getName() == picture && s->isVisibleInTree()) return s;
    if (engine::MenuItem* item = itemWithPicture(root, picture))
        if (item->isVisibleInTree()) return item;
    for (engine::Node* child : root->getChildren())
        if (engine::Node* found = withPicture(child, picture)) return found;
    return nullptr;
}

void labelsBelow(engine::Node* root, std::vector<engine::Label*>& out) {
    for (engine::Node* child : root->getChildren()) {
        if (auto* l = dynamic_cast<engine::Label*>(child)) out.push_back(l);
        labelsBelow(child, out);
    }
}

// The running scene as the player sees it: drawn once offscreen with the real renderer and
// font, which go again so that the frames around it stay cheap.
std::vector<uint32_t> drawnFrame() {
    engine::Director& d = engine::Director::instance();
    auto sdl = engine::createSdlRenderer(640, 960, false, "screen-fit");
    engine::Renderer* r = sdl.get();
    d.setRenderer(std::move(sdl));
    d.step(0);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    EXPECT_TRUE(r->readPixels(w, h, px));
    EXPECT_TRUE(w == 640 && h == 960);
    d.setRenderer(nullptr);
    engine::TextureCache::instance().removeAll();
    px.resize(640 * 960);
    return px;
}

// A game picture as its file holds it, top row first.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    engine::Color4B at(int x, int y) const { return engine::unpackRGBA(px[static_cast<size_t>(y) * w + x]); }
};

bool readPicture(const std::string& name, Picture& out) {
    return engine::readPng(engine::FileUtils::instance().fullPathForFilename(name), out.w, out.h, out.px);
}

// The scene drawn with `shown` visible or not.
std::vector<uint32_t> drawnWith(engine::Node* node, bool shown) {
    const bool was = node->isVisible();
    node->setVisible(shown);
    std::vector<uint32_t> px = drawnFrame();
    node->setVisible(was);
    return px;
}

// The pixels that `shown` changes against `bare` (the same scene drawn without it), and how
// many of them lie over anything but `fill`.
struct InkOver {
    int pixels = 0, offFill = 0;
};

InkOver inkOver(const std::vector<uint32_t>& bare, const std::vector<uint32_t>& shown, const engine::Color4B& fill) {
    InkOver ink;
    for (size_t i = 0; i < bare.size() && i < shown.size(); ++i) {
        if (shown[i] == bare[i]) continue;
        ++ink.pixels;
        if (!rendertest::near(engine::unpackRGBA(bare[i]), fill)) ++ink.offFill;
    }
    return ink;
}

engine::Color4B pixelAt(const std::vector<uint32_t>& px, const engine::Vec2& p) {
    return rendertest::at(px, 640, 960, static_cast<int>(p.x), static_cast<int>(p.y));
}

}  // namespace

class ScreenFit : public RecordFixture {
protected:
    void expectTappable(const engine::Node* button, const char* what) {
        ASSERT_NE(button, nullptr) << what;
        const engine::Rect r = screenRect(button);
        EXPECT_TRUE(onScreen(r)) << what << " at " << str(r);
    }
};

// Each popup drawn in the shared 560-wide frame: its close button is whole on the screen and a
// tap at its centre closes the popup.
struct CloseCase {
    const char* name;
    std::function<void(ScreenFit&)> open;
    std::function<engine::Node*(ScreenFit&)> closeButton;
    std::function<bool(ScreenFit&)> isOpen;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class PopupClose : public ScreenFit, public ::testing::WithParamInterface<CloseCase> {
public:
    TitleScene* main() { return screen(); }
    LayerManager* battle() { return field(); }
    void wait(double s) { stepSeconds(s); }
};

TEST_P(PopupClose, TheCloseButtonIsOnTheScreenAndTakesATapAtItsCentre) {
    const CloseCase& c = GetParam();
    startBattle();
    c.open(*this);
    stepSeconds(1.0);
    ASSERT_TRUE(c.isOpen(*this));
    engine::Node* close = c.closeButton(*this);
    ASSERT_NO_FATAL_FAILURE(expectTappable(close, c.name));
    press(close);
    stepSeconds(1.0);
    EXPECT_FALSE(c.isOpen(*this)) << c.name << ": a tap at the close button's centre";
}

INSTANTIATE_TEST_SUITE_P(
    SharedFrame, PopupClose,
    ::testing::Values(
        CloseCase{"purchase",
                  [](ScreenFit&) {
                      Game::getInstance()->selectedItem = 0;
                      Game::getInstance()->popupRequest = 1;
                  },
                  [](ScreenFit&) { return withPicture(LayerManager::getInstance()->popupDialog->buttonMenu, "UI/btn_close.png"); },
                  [](ScreenFit&) { return LayerManager::getInstance()->popupDialog->isShown(); }},
        CloseCase{"login_bonus", [](ScreenFit&) { TitleScene::getInstance()->ShowDailyReward(); },
                  [](ScreenFit&) { return withPicture(TitleScene::getInstance()->dailyRewardNode, "UI/btn_close.png"); },
                  [](ScreenFit&) { return TitleScene::getInstance()->dailyRewardNode != nullptr; }},
        CloseCase{"crystal", [](ScreenFit&) { TitleScene::getInstance()->ShowCrystalDialog(); },
                  [](ScreenFit&) { return withPicture(TitleScene::getInstance()->crystalDialog->frameNode, "UI/btn_close.png"); },
                  [](ScreenFit&) { return TitleScene::getInstance()->crystalDialog->isShowing; }},
        CloseCase{"casino_bet",
                  [](ScreenFit& f) {
                      consinoDialog* casino = TitleScene::getInstance()->casinoDialog;
                      TitleScene::getInstance()->gameNode->consinoBtnCallback(TitleScene::getInstance()->gameNode->casinoButton);
                      static_cast<PopupClose&>(f).wait(2.7);
                      casino->popupBtnCallback(casino->playButton);
                  },
                  [](ScreenFit&) { return withPicture(TitleScene::getInstance()->casinoDialog->betPopup, "UI/btn_close.png"); },
                  [](ScreenFit&) { return TitleScene::getInstance()->casinoDialog->betPopup->isVisible(); }},
        CloseCase{"message", [](ScreenFit&) { TitleScene::getInstance()->ShowMsgBox("The game cannot save."); },
                  [](ScreenFit&) { return withPicture(TitleScene::getInstance()->msgDialog->frameNode, "UI/btn_close.png"); },
                  [](ScreenFit&) { return TitleScene::getInstance()->msgDialog->rootNode->isVisible(); }}),
    [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.name); });

// The victory popup after it has grown: the title beside the figure and the close button are on
// the screen, and the clear-bonus badge covers neither the share button's label nor the battle
// time.
TEST_F(ScreenFit, TheVictoryPopupShowsItsTitleCloseButtonShareLabelAndTime) {
    SavedGame s = SavedGame::pastTutorial();
    s.bossLevel = 3;
    start(s);
    skipLoading();
    field()->KilledBoss();
    ASSERT_TRUE(stepToPushedScene(3));
    stepSeconds(1.0);
    engine::Node* scene = engine::Director::instance().getRunningScene();
    engine::Node* title = withPicture(scene, "UI/ttl_victry.png");
    engine::Node* figure = withPicture(scene, "UI/victry_01.png");
    if (!figure) figure = withPicture(scene, "UI/victry_02.png");  // it cheers in two frames
    engine::Node* close = withPicture(scene, "UI/btn_close.png");
    engine::Node* share = withPicture(scene, "UI/btn_share_win.png");
    engine::Node* badge = withPicture(scene, "UI/btn_crear_bonus_jp.png");
    ASSERT_TRUE(title && figure && close && share && badge);
    // Captions and values are added row by row: caption j, then value j.
    std::vector<engine::Label*> rows;
    labelsBelow(scene, rows);
    ASSERT_GE(rows.size(), 10u);
    for (engine::Node* n : {title, figure, close, share, badge}) EXPECT_TRUE(onScreen(screenRect(n))) << str(screenRect(n));
    EXPECT_TRUE(apart(screenRect(title), screenRect(close))) << str(screenRect(title)) << " " << str(screenRect(close));
    EXPECT_TRUE(apart(screenRect(figure), screenRect(rows[0])));
    // The badge sits on the share button's right half; its label keeps to the left.
    const engine::Rect shareBox = screenRect(share);
    const engine::Rect labelPlace(shareBox.getMinX() + 10, shareBox.getMinY() + 8, 150, 64);
    EXPECT_TRUE(apart(screenRect(badge), labelPlace)) << str(screenRect(badge));
    EXPECT_TRUE(apart(screenRect(badge), screenRect(rows[9]))) << "the battle time";
    EXPECT_TRUE(apart(screenRect(badge), screenRect(rows[8])));
    press(close);
    step(2);
    EXPECT_EQ(engine::Director::instance().getSceneCount(), 1u);
}

// Ending A's closing popup, in both languages: every pixel of its text lies on the frame's
// fill, inside the border, and none is under the assistant standing beside it.
class ClosingPopup : public ScreenFit, public ::testing::WithParamInterface<const char*> {};

TEST_P(ClosingPopup, ItsTextStandsInsideTheFrameClearOfTheAssistant) {
    engine::Application::instance().setCurrentLanguageCode(GetParam());
    start(SavedGame::pastTutorial());
    engine::Director::instance().pushScene(EndingScene::scene());
    step(1);
    stepSeconds(50.0);  // past the four pages and the popup's scale-in
    EndingScene* ending = runningLayer<EndingScene>();
    ASSERT_TRUE(ending && ending->postGameDialog && ending->postGameDialog->frameNode);
    engine::Node* frame = ending->postGameDialog->frameNode;
    std::vector<engine::Label*> texts;
    labelsBelow(frame, texts);
    ASSERT_EQ(texts.size(), 1u);
    engine::Node* assistant = withPicture(frame, "UI/assistant/assistant03.png");
    ASSERT_NE(assistant, nullptr);

    assistant->setVisible(false);
    const std::vector<uint32_t> bare = drawnWith(texts[0], false), text = drawnWith(texts[0], true);
    assistant->setVisible(true);
    const std::vector<uint32_t> besideBare = drawnWith(texts[0], false), beside = drawnWith(texts[0], true);
    const engine::Rect box = screenRect(frame);
    const InkOver ink = inkOver(bare, text, pixelAt(bare, engine::Vec2(box.getMidX(), box.getMidY())));
    int covered = 0;
    for (size_t i = 0; i < bare.size(); ++i)
        if (text[i] != bare[i] && beside[i] == besideBare[i]) ++covered;
    EXPECT_GT(ink.pixels, 2000) << "the five lines are drawn";
    EXPECT_EQ(ink.offFill, 0) << "text pixels outside the frame's inner area, of " << ink.pixels;
    EXPECT_EQ(covered, 0) << "text pixels under the assistant, of " << ink.pixels;
}

INSTANTIATE_TEST_SUITE_P(Languages, ClosingPopup, ::testing::Values("ja", "en"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// The tutorial's steps with text, each shown in turn and its text finished by a tap.
class TutorialSteps : public ScreenFit {
protected:
    // A new game past its loading screen, at the tutorial's first step.
    TutorialDialog* startTutorial() {
        SavedGame fresh;
        fresh.tutorialStatus = 0;
        start(fresh);
        skipLoading();
        EXPECT_TRUE(screen()->tutorialDialog->isShown);
        return screen()->tutorialDialog;
    }

    void forEachStep(const std::function<void(TutorialDialog&)>& look) {
        TutorialDialog* overlay = startTutorial();
        for (int s = 0; s < TutorialDialog::kSteps; ++s) {
            if (TutorialDialog::isWaitingStep(s)) continue;
            SCOPED_TRACE(s);
            overlay->ChangeTutorial(s);
            stepSeconds(0.2);
            tap(Game::SCREEN_CENTER);  // the text shows at once
            step(1);
            ASSERT_EQ(overlay->step, s);
            look(*overlay);
        }
    }
};

// Every step shows its assistant whole: on the screen and beside the dialog box, not behind it.
TEST_F(TutorialSteps, EachShowsItsAssistantWhole) {
    std::vector<std::string> looked;
    forEachStep([&](TutorialDialog& overlay) {
        const engine::Rect box = screenRect(overlay.assistant);
        EXPECT_TRUE(onScreen(box)) << str(box);
        const std::string picture = overlay.assistant->getTexture()->getName();
        if (std::find(looked.begin(), looked.end(), picture) != looked.end()) return;
        looked.push_back(picture);
        // Each solid pixel of the picture changes the screen where it is drawn.
        Picture texels;
        ASSERT_TRUE(readPicture(picture, texels));
        const int w = texels.w, h = texels.h;
        const std::vector<uint32_t> shown = drawnWith(overlay.assistant, true), hidden = drawnWith(overlay.assistant, false);
        int solid = 0, unseen = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (texels.at(x, y).a < 255) continue;
                ++solid;
                const engine::Vec2 at(box.getMinX() + x, box.getMaxY() - 1 - y);
                if (!onScreen(engine::Rect(at.x, at.y, 1, 1)) || pixelAt(shown, at) == pixelAt(hidden, at)) ++unseen;
            }
        EXPECT_GT(solid, w * h / 4) << picture;
        EXPECT_LE(unseen, solid / 100) << picture << ": solid pixels not seen, of " << solid;
    });
    EXPECT_EQ(looked.size(), 3u) << "the three pictures of the assistant";
}

// The dark panel under the assistant and the dialog box reaches both edges of the screen.
TEST_F(TutorialSteps, TheBottomPanelReachesBothScreenEdges) {
    TutorialDialog* overlay = startTutorial();
    engine::Node* panel = withPicture(overlay->rootNode, "UI/assistant/bg_assistant.png");
    ASSERT_NE(panel, nullptr);
    const engine::Rect box = screenRect(panel);
    EXPECT_LE(box.getMinX(), 0.f) << str(box);
    EXPECT_GE(box.getMaxX(), Game::SCREEN_SIZE.x) << str(box);
}

// Every step's four lines lie on the dialog box's fill: inside its border and clear of the
// highlight under its top edge.
TEST_F(TutorialSteps, EachShowsItsLinesOnTheDialogBox) {
    forEachStep([&](TutorialDialog& overlay) {
        auto showLines = [&](bool shown) {
            for (engine::Label* line : overlay.lineLabels) line->setVisible(shown);
        };
        showLines(false);
        const std::vector<uint32_t> bare = drawnFrame();
        showLines(true);
        const std::vector<uint32_t> lines = drawnFrame();
        const engine::Rect box = screenRect(overlay.dialogBox);
        const InkOver ink = inkOver(bare, lines, pixelAt(bare, engine::Vec2(box.getMidX(), box.getMinY() + 20)));
        EXPECT_GT(ink.pixels, 300) << "the lines are drawn";
        EXPECT_EQ(ink.offFill, 0) << "line pixels off the dialog box's fill, of " << ink.pixels;
    });
}

// The achievement rows, 120 apart, stand apart; each row holds its name and its receive button
// side by side, and a collectable reward takes a tap at the button's centre.
TEST_F(ScreenFit, AchievementRowsStandApartAndTheirReceiveButtonsTakeTaps) {
    startBattle();
    AchManager::getInstance()->UnlockAch(0);
    openWithRecordButton();
    tapItem(book()->achTabButton);
    stepSeconds(0.3);
    ASSERT_GE(book()->achItems.size(), 3u);
    for (size_t i = 0; i + 1 < book()->achItems.size(); ++i) {
        SCOPED_TRACE(i);
        engine::Node* row = book()->achItems[i];
        const engine::Rect frame = screenRect(row);
        EXPECT_TRUE(apart(frame, screenRect(book()->achItems[i + 1]))) << str(frame);
        engine::Node* name = row->getChildByTag(98);
        engine::Node* button = row->getChildByTag(99);
        ASSERT_TRUE(name && button);
        EXPECT_TRUE(inside(screenRect(name), frame)) << "name " << str(screenRect(name));
        EXPECT_TRUE(inside(screenRect(button), frame)) << "button " << str(screenRect(button));
        EXPECT_TRUE(apart(screenRect(name), screenRect(button)));
    }
    const int stone = game()->stone;
    press(book()->achItems[0]->getChildByTag(99));
    EXPECT_EQ(game()->stone, stone + ACH_REWARD[0]) << "the first row's reward";
}

// The login bonus: each day's caption stands above its button, and the claimed mark between
// the button's label and its count.
TEST_F(ScreenFit, LoginBonusCaptionsStandAboveTheirDays) {
    startBattle();
    screen()->ShowDailyReward();
    stepSeconds(1.0);
    engine::Node* window = screen()->dailyRewardNode->getChildByTag(999);
    ASSERT_NE(window, nullptr);
    std::vector<engine::Node*> captions;
    for (engine::Node* n : window->getChildren())
        if (dynamic_cast<engine::Label*>(n)) captions.push_back(n);
    ASSERT_EQ(captions.size(), 10u);
    engine::Node* title = withPicture(window, "UI/loguinbonusTitle.png");
    ASSERT_NE(title, nullptr);
    for (int d = 0; d < 10; ++d) {
        SCOPED_TRACE(d);
        engine::Node* day = window->getChildByTag(100 + d);
        ASSERT_NE(day, nullptr);
        EXPECT_TRUE(onScreen(screenRect(day)));
        EXPECT_TRUE(apart(screenRect(captions[static_cast<size_t>(d)]), screenRect(day))) << str(screenRect(day));
        EXPECT_TRUE(apart(screenRect(captions[static_cast<size_t>(d)]), screenRect(title)));
        engine::Node* mark = day->getChildByTag(99);
        ASSERT_NE(mark, nullptr);
        // The button's label fills its top 34 points.
        const engine::Rect b = screenRect(day);
        EXPECT_LE(screenRect(mark).getMaxY(), b.getMaxY() - 34) << "the mark over the label";
    }
}

// The summon panel, slid in, holds the dragon-knight row inside its background.
TEST_F(ScreenFit, TheSummonPanelHoldsTheDragonKnightRow) {
    startBattle();
    MainLayer* base = field()->mainLayer;
    base->setEnableMenu(false);
    stepSeconds(1.0);
    const engine::Rect panel = screenRect(base->panelBackground);
    int checked = 0;
    for (engine::Node* n : base->panelNode->getChildren()) {
        if (n == base->panelBackground || !n->isVisible()) continue;
        if (dynamic_cast<engine::Menu*>(n)) {
            for (engine::Node* item : n->getChildren()) {
                EXPECT_TRUE(inside(screenRect(item), panel)) << "button " << str(screenRect(item));
                ++checked;
            }
            continue;
        }
        if (!dynamic_cast<engine::Label*>(n)) continue;
        EXPECT_TRUE(inside(screenRect(n), panel)) << static_cast<engine::Label*>(n)->getString() << " " << str(screenRect(n));
        ++checked;
    }
    EXPECT_TRUE(inside(screenRect(base->knightCountLabel), panel));
    EXPECT_GT(checked, 0);
}

// The record page's ninth row ends above the monster bar; the tabs stand on the screen.
TEST_F(ScreenFit, TheRecordRowsEndAboveTheMonsterBar) {
    startBattle();
    openWithRecordButton();
    engine::Node* bar = withPicture(book()->recordBase, "UI/Record/menu_play_record_mid-title.png");
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < RecordDialog::kRecordRows; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(apart(screenRect(book()->recordValueLabels[i]), screenRect(bar))) << str(screenRect(book()->recordValueLabels[i]));
    }
    for (engine::Node* tab : {static_cast<engine::Node*>(book()->recordTabButton), static_cast<engine::Node*>(book()->monsterTabButton),
                              static_cast<engine::Node*>(book()->achTabButton)})
        EXPECT_TRUE(onScreen(screenRect(tab))) << str(screenRect(tab));
}

// At the boss's end of the tower the casino button stands clear of the boss and of the left
// column of buttons.
TEST_F(ScreenFit, TheCasinoButtonStandsClearOfTheBossAndTheLeftButtons) {
    startBattle();
    view()->moveToTop();
    stepSeconds(1.0);
    engine::Node* casino = view()->casinoButton;
    ASSERT_TRUE(casino && casino->isVisibleInTree());
    EXPECT_TRUE(apart(screenRect(casino), screenRect(boss()->bossSprite))) << str(screenRect(casino));
    for (engine::Node* b : {static_cast<engine::Node*>(screen()->recordButton), withPicture(screen(), "UI/btn_screenshot.png"),
                            withPicture(screen(), "UI/btn_sound_on.png")}) {
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(apart(screenRect(casino), screenRect(b))) << str(screenRect(b));
    }
}

// On Japanese devices the web-view ad stays on the screen over the message box and the option
// dialog: their close buttons are not under it.
TEST_F(ScreenFit, CloseButtonsShownWithTheWebViewAdAreClearOfIt) {
    startBattle();
    const auto& ads = AdsManager::getInstance()->webViewAds();
    ASSERT_FALSE(ads.empty()) << "a Japanese device has the web-view ad";
    auto expectClear = [&](engine::Node* close, const char* what) {
        ASSERT_NE(close, nullptr) << what;
        for (const auto& ad : ads) {
            const engine::Rect box(ad.position.x - ad.size.width / 2, ad.position.y - ad.size.height / 2, ad.size.width,
                                   ad.size.height);
            EXPECT_TRUE(apart(screenRect(close), box)) << what << " " << str(screenRect(close)) << " under " << str(box);
        }
        EXPECT_TRUE(onScreen(screenRect(close))) << what;
    };
    screen()->ShowMsgBox("The game cannot save.");
    stepSeconds(0.5);
    expectClear(withPicture(screen()->msgDialog->frameNode, "UI/btn_close.png"), "message");

    OptionDialog options;
    options.init();
    screen()->addChild(options.rootNode, 1500);
    options.show();
    stepSeconds(0.6);
    expectClear(withPicture(options.rootNode, "UI/btn_close.png"), "options");
    options.rootNode->removeFromParent();
}

// A destroyed floor's six DAMAGED texts, seen with the main base in view, stay on the screen
// and below the top bar.
TEST_F(ScreenFit, ADestroyedFloorsTextsStayOnTheScreenBelowTheTopBar) {
    SavedGame s = SavedGame::pastTutorial();
    s.enabledLayers = 3;
    s.heroes = {{1, 5}, {2, 3}};
    start(s);
    skipLoading();
    JobFloor* floor = field()->level1;
    boss()->AttackEnemy(1);
    ASSERT_TRUE(stepUntil([&] { return game()->disableCategory[1]; }, 12.0)) << "the fireball never lands";
    stepSeconds(0.5);
    // The battlefield view ends where the top bar begins.
    const engine::Rect viewBox = screenRect(view()->scrollView);
    int texts = 0;
    for (engine::Node* n : floor->effectLayer->getChildren()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(n);
        if (!sprite || !sprite->getTexture() || sprite->getTexture()->getName().find("txt_dameged") == std::string::npos) continue;
        ++texts;
        const engine::Rect r = screenRect(sprite);
        EXPECT_TRUE(onScreen(r)) << str(r);
        EXPECT_LE(r.getMaxY(), viewBox.getMaxY() + 1) << str(r);
    }
    EXPECT_EQ(texts, 6);
}

// The monster book's previous arrow is the next arrow drawn mirrored, so its picture carries
// nothing that reads one way only: flipped top to bottom it is the same picture.
TEST_F(ScreenFit, TheArrowPictureReadsTheSameMirrored) {
    Picture arrow;
    ASSERT_TRUE(readPicture("UI/slide_left.png", arrow));
    const int w = arrow.w, h = arrow.h;
    auto inkAt = [&](int x, int y) { return arrow.at(x, y).a > 128; };
    int differing = 0, inked = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (inkAt(x, y)) ++inked;
            if (inkAt(x, y) != inkAt(x, h - 1 - y)) ++differing;
        }
    EXPECT_GT(inked, w * h / 10) << "an arrow is drawn";
    EXPECT_LE(differing, w * 2) << "of " << inked << " inked pixels";
}

// The number sheets' glyphs fill their cells: the digits of a sum on the top bar stand as
// close as the letters of a word, not a cell's width apart.
class NumberSheets : public rendertest::RenderOffscreen,
                     public ::testing::WithParamInterface<std::tuple<const char*, int, int, char>> {};

TEST_P(NumberSheets, DigitsStandClose) {
    const auto& [sheet, cellW, cellH, first] = GetParam();
    engine::FileUtils::instance().addSearchPath(QV_GENERATED_DIR);
    auto& d = engine::Director::instance();
    engine::Scene* scene = engine::Scene::create();
    engine::Label* number = engine::Label::createWithCharMap("2048", sheet, cellW, cellH, first);
    ASSERT_NE(number, nullptr);
    number->setAnchorPoint(engine::Vec2(0, 0));
    number->setPosition(100, 400);
    scene->addChild(number);
    d.runWithScene(scene);
    d.step(1.f / 60);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(renderer->readPixels(w, h, px));
    // Columns with ink (glyph or outline, over the black screen) across the label's row; the
    // widest run of empty columns between digits.
    std::vector<bool> inked(static_cast<size_t>(w), false);
    for (int x = 0; x < w; ++x)
        for (int y = 400; y < 400 + cellH; ++y)
            if (const engine::Color4B c = rendertest::at(px, w, h, x, y); c.r + c.g + c.b > 40) inked[static_cast<size_t>(x)] = true;
    int firstInk = -1, lastInk = -1;
    for (int x = 0; x < w; ++x)
        if (inked[static_cast<size_t>(x)]) {
            if (firstInk < 0) firstInk = x;
            lastInk = x;
        }
    ASSERT_GE(firstInk, 0) << "nothing drawn";
    int widestGap = 0, gap = 0;
    for (int x = firstInk; x <= lastInk; ++x) {
        gap = inked[static_cast<size_t>(x)] ? 0 : gap + 1;
        widestGap = std::max(widestGap, gap);
    }
    EXPECT_LE(widestGap, cellW / 4) << sheet << ": digits " << widestGap << " apart in cells of " << cellW;
}

INSTANTIATE_TEST_SUITE_P(TopBar, NumberSheets,
                         ::testing::Values(std::make_tuple("UI/numbers/num_text_orange.png", 28, 32, ','),
                                           std::make_tuple("UI/numbers/num_text_white.png", 18, 22, ','),
                                           std::make_tuple("UI/num_loginbonus.png", 22, 30, '/')));

// The login bonus writes its counts "/ %i" on sheets whose first cell is "/": that cell is the
// sign a count of crystals reads with, a times sign, not a slash ("×1", not "/1"). A times
// sign's ink is the same mirrored left to right; a slash's is not.
TEST_F(ScreenFit, TheLoginBonusSheetsFirstCellIsATimesSign) {
    for (const char* sheet : {"UI/num_loginbonus.png", "UI/num_loginbonus_notpress.png", "UI/num_loginbonus_up.png",
                              "UI/num_loginbonus_up_notpress.png"}) {
        SCOPED_TRACE(sheet);
        Picture cells;
        ASSERT_TRUE(readPicture(sheet, cells));
        const int cell = 22;
        ASSERT_GE(cells.w, cell);
        auto ink = [&](int x, int y) { return cells.at(x, y).a > 128; };
        int inked = 0, mirrored = 0;
        for (int y = 0; y < cells.h; ++y)
            for (int x = 0; x < cell; ++x)
                if (ink(x, y)) {
                    ++inked;
                    if (ink(cell - 1 - x, y)) ++mirrored;
                }
        ASSERT_GT(inked, 0) << "an empty cell";
        EXPECT_GT(mirrored * 10, inked * 8) << mirrored << " of " << inked << " ink pixels have a mirror image";
    }
}

// The purchase popup's big picture stands inside the frame, beside the page's first texts.
TEST_F(ScreenFit, ThePurchasePicturesStandInsideTheFrameBesideTheirTexts) {
    startBattle();
    PopUpDialogForLayer* popup = field()->popupDialog;
    struct Page {
        const char* name;
        int base, item;
        bool knights;
    };
    for (const Page& p : {Page{"hire", 1, 0, false}, Page{"knight", 0, 0, true}, Page{"summon", 0, 0, false}}) {
        SCOPED_TRACE(p.name);
        game()->knightPageRequest = p.knights;
        game()->selectedItem = p.item;
        game()->popupRequest = p.base;
        stepSeconds(1.0);
        ASSERT_TRUE(popup->isShown());
        const engine::Rect picture = screenRect(popup->itemImage);
        EXPECT_TRUE(inside(picture, screenRect(popup->window))) << str(picture);
        for (engine::Label* line : popup->textLineA)
            if (!line->getString().empty()) {
                EXPECT_TRUE(apart(picture, screenRect(line))) << line->getString() << " " << str(screenRect(line));
            }
        press(withPicture(popup->buttonMenu, "UI/btn_close.png"));
        stepSeconds(1.0);
        ASSERT_FALSE(popup->isShown());
    }
}

// The purchase popup's big picture says what is bought: a plain card there reads as a picture
// that failed to load. The cure page's picture is the white mage it sends.
TEST_F(ScreenFit, EveryPurchasePagePictureShowsWhatItSells) {
    for (const char* picture : {"UI/menu_job/job_img_01.png", "UI/job_img_knight.png", "UI/menu_summon/popup_img_02.png",
                                "UI/menu_item/item_01_01.png", "UI/job_img_white.png"}) {
        SCOPED_TRACE(picture);
        Picture card;
        ASSERT_TRUE(readPicture(picture, card));
        const int w = card.w, h = card.h;
        // Inside the border: how much differs from the card's own colour.
        const engine::Color4B fill = card.at(w / 8, h / 8);
        int marked = 0, all = 0;
        for (int y = h / 8; y < h - h / 8; ++y)
            for (int x = w / 8; x < w - w / 8; ++x, ++all) {
                const engine::Color4B c = card.at(x, y);
                if (std::abs(c.r - fill.r) + std::abs(c.g - fill.g) + std::abs(c.b - fill.b) > 48) ++marked;
            }
        EXPECT_GT(marked * 20, all) << marked << " of " << all << " pixels drawn on the card";
    }
}

// The review and video dialogs hang their picture from 20 below the panel's top, where a
// panel's own title would be: the panel draws nothing there that the picture hides or that
// peeks out around it.
TEST_F(ScreenFit, TheReviewPanelLeavesItsTopToThePicture) {
    Picture panel;
    ASSERT_TRUE(readPicture("UI/Review/dialog.png", panel));
    const int w = panel.w;
    ASSERT_GT(panel.h, 60);
    // Below the border and its highlight, across the middle where a centred title would stand.
    const engine::Color4B fill = panel.at(w / 2, 30);
    int marked = 0;
    for (int y = 16; y < 44; ++y)
        for (int x = w / 2 - 80; x < w / 2 + 80; ++x) {
            const engine::Color4B c = panel.at(x, y);
            if (std::abs(c.r - fill.r) + std::abs(c.g - fill.g) + std::abs(c.b - fill.b) > 24) ++marked;
        }
    EXPECT_EQ(marked, 0) << "pixels drawn over the panel's fill under its picture";
}

// Every boss, seen at its end of the tower and in the monster book. The boss pictures draw their
// eye whites and horns in colours of their own, so the screen's pixels tell where the face and
// the head went.
class BossInView : public ScreenFit, public ::testing::WithParamInterface<int> {
protected:
    struct Feature {
        const char* name;
        engine::Color4B colour;
    };
    static inline const Feature kEyeWhites{"eye whites", engine::Color4B(255, 250, 232, 255)};
    static inline const Feature kHorns{"horns", engine::Color4B(240, 230, 200, 255)};

    void TearDown() override {
        engine::Director::instance().reset();
        engine::TextureCache::instance().removeAll();
        ScreenFit::TearDown();
    }

    // The battle with this boss, seen at the top of the tower.
    void standAtTheTop(int type) {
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
    }

    // The frame as the real renderer draws it.
    void drawFrame() {
        px = drawnFrame();
        w = 640;
        h = 960;
    }

    static bool is(const Feature& f, const engine::Color4B& c) {
        auto d = [](int a, int b) { return std::abs(a - b); };
        return d(c.r, f.colour.r) <= 2 && d(c.g, f.colour.g) <= 2 && d(c.b, f.colour.b) <= 2 && c.a > 250;
    }

    // How many pixels of the boss's idle picture show the feature.
    static int inPicture(int type, const Feature& f) {
        char path[64];
        std::snprintf(path, sizeof path, "Boss/%02d/%02d_idle01.png", type, type);
        Picture picture;
        if (!readPicture(path, picture)) return -1;
        return static_cast<int>(
            std::count_if(picture.px.begin(), picture.px.end(), [&](uint32_t p) { return is(f, engine::unpackRGBA(p)); }));
    }

    // How many pixels of the drawn frame in [lo, hi) show the feature.
    int onScreen(const Feature& f, const engine::Vec2& lo, const engine::Vec2& hi) const {
        int n = 0;
        for (int y = std::max(0, static_cast<int>(lo.y)); y < std::min(h, static_cast<int>(hi.y)); ++y)
            for (int x = std::max(0, static_cast<int>(lo.x)); x < std::min(w, static_cast<int>(hi.x)); ++x)
                if (is(f, rendertest::at(px, w, h, x, y))) ++n;
        return n;
    }

    int w = 0, h = 0;
    std::vector<uint32_t> px;
};

// Its HP frame shows inside the battlefield view, clear of the casino button, and the boss
// itself in view.
TEST_P(BossInView, ItsHpFrameShowsInsideTheViewClearOfTheCasinoButton) {
    ASSERT_NO_FATAL_FAILURE(standAtTheTop(GetParam()));
    const engine::Rect viewBox = screenRect(view()->scrollView);
    const engine::Rect frame = screenRect(boss()->hpFrame);
    EXPECT_TRUE(inside(frame, viewBox)) << "HP frame " << str(frame) << " in the view " << str(viewBox);
    EXPECT_TRUE(apart(frame, screenRect(view()->casinoButton))) << str(frame);
    const engine::Rect body = screenRect(boss()->bossSprite);
    EXPECT_TRUE(body.intersectsRect(viewBox)) << str(body);
}

// Its whole face shows on the screen, clear of the HP frame, the casino button and the button
// back to the base.
TEST_P(BossInView, ItsFaceShowsAtTheTopOfTheTower) {
    const int type = GetParam();
    ASSERT_NO_FATAL_FAILURE(standAtTheTop(type));
    ASSERT_NO_FATAL_FAILURE(drawFrame());
    // Bosses drawn smaller show their face smaller; scaling blurs only its rim.
    const float scale = std::abs(boss()->bossSprite->getScaleY());
    const int drawn = inPicture(type, kEyeWhites);
    ASSERT_GT(drawn, 0);
    const int shown = onScreen(kEyeWhites, engine::Vec2(0, 0), engine::Vec2(static_cast<float>(w), static_cast<float>(h)));
    EXPECT_GE(shown, static_cast<int>(drawn * scale * scale * 0.8f)) << "of " << drawn << " pixels at scale " << scale;
}

// Defeated and opened with the monster book's own arrows, it shows all of its eye whites and
// horns inside the book's window: the window crops the picture where it likes, but not across
// the face or the head.
TEST_P(BossInView, TheMonsterBookShowsItsFaceAndHead) {
    const int type = GetParam();
    RecordDialog* b = startBattle();
    for (int t = 1; t <= RecordDialog::kBossTypes; ++t) defeat(t, kNow - 100 + t);
    openWithRecordButton();
    tapItem(b->monsterTabButton);
    ASSERT_TRUE(b->monsterPage->isVisible());
    engine::MenuItem* next = nullptr;
    for (engine::Node* child : b->monsterPage->getChildren())
        if (auto* arrows = dynamic_cast<engine::Menu*>(child)) next = dynamic_cast<engine::MenuItem*>(arrows->getChildren().back());
    ASSERT_NE(next, nullptr);
    for (int t = 1; t < type; ++t) press(next);
    ASSERT_EQ(b->getShowingBossType(), type);

    ASSERT_NO_FATAL_FAILURE(drawFrame());
    // The window on the screen, where the view clips its content.
    const engine::Size window = b->bossScrollView->getViewSize();
    const engine::Vec2 lo = b->bossScrollView->convertToWorldSpace(engine::Vec2(0, 0));
    const engine::Vec2 hi = b->bossScrollView->convertToWorldSpace(engine::Vec2(window.width, window.height));
    for (const Feature& f : {kEyeWhites, kHorns}) {
        const int drawn = inPicture(type, f);
        ASSERT_GT(drawn, 0) << f.name << " in the picture";
        EXPECT_GE(onScreen(f, lo, hi), drawn * 97 / 100) << f.name << ": of " << drawn << " pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(Types, BossInView, ::testing::Range(1, 16));

// The casino's result dialog: its picture stands under the three result lines, for a win and
// for a loss.
TEST_F(ScreenFit, TheCasinoResultPictureStandsUnderItsLines) {
    startBattle();
    consinoDialog* casino = screen()->casinoDialog;
    for (int result : {0, 1}) {
        SCOPED_TRACE(result);
        casino->resultCallback(nullptr, result);
        stepSeconds(1.0);  // it has grown in
        const engine::Rect picture = screenRect(casino->resultPicture);
        for (engine::Label* line : casino->resultLabels) {
            if (line->getString().empty()) continue;
            EXPECT_TRUE(apart(picture, screenRect(line))) << line->getString() << " over " << str(picture);
        }
        EXPECT_TRUE(inside(picture, screenRect(casino->resultFrame))) << str(picture);
    }
}

// The video offer hangs its picture from 20 below its panel's top, over its own lines of text
// 40 lower: every line shows beside the picture, none under it.
TEST_F(ScreenFit, TheVideoOfferPictureLeavesItsLinesShowing) {
    startBattle();
    screen()->SetupVideoDialog();
    stepSeconds(1.0);  // it has grown in
    engine::Node* picture = withPicture(screen()->videoDialogWindow, "UI/Review/video_img.png");
    ASSERT_NE(picture, nullptr);
    std::vector<engine::Label*> lines;
    labelsBelow(screen()->videoDialogWindow, lines);
    int read = 0;
    for (engine::Label* line : lines) {
        if (line->getString().empty()) continue;
        ++read;
        EXPECT_TRUE(apart(screenRect(picture), screenRect(line)))
            << line->getString() << " at " << str(screenRect(line)) << " under " << str(screenRect(picture));
    }
    EXPECT_GE(read, 4);
}
