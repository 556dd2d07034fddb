/*
 * Plays the game along fixed routes, such as the tutorial, the casino or an ending, and hands a
 * picture of the screen to onStop at each named stop. Between stops the game steps without the
 * offscreen renderer; stopWith installs it, draws one frame, reads the pixels and takes it back.
 * Routes move by tapping nodes and waiting on game state, with time limits so that a stuck screen
 * fails with a name. What a route saves must be written before start(), which builds the game from
 * the store. Waits and taps report failure through ASSERT, which leaves just the function it
 * stands in, so a route that must not go on wraps the call in ASSERT_NO_FATAL_FAILURE.
 */
#include "screens/ScreenTour.h"

#include <cstdio>
#include <ctime>

#include "battle/BossAI.h"
#include "battle/LayerManager.h"
#include "battle/MainLayer.h"
#include "battle/PopUpDialogForLayer.h"
#include "GameEngine/CommonDialog.h"
#include "dialogs/CrystalDialog.h"
#include "dialogs/EndingScene.h"
#include "dialogs/OpeningScene.h"
#include "dialogs/OptionDialog.h"
#include "dialogs/RecordDialog.h"
#include "dialogs/SplashScene.h"
#include "dialogs/TutorialDialog.h"
#include "dialogs/consinoDialog.h"
#include "engine/Sprite.h"
#include "engine/WebView.h"
#include "engine/Plugins.h"
#include "floors/JobFloor.h"
#include "scene/video_fixture.h"
#include "support/NoRoomOnDisk.h"
#include "support/SceneQuery.h"

// Identifies a button by its texture's name: a menu item by its normal image, a Button by its
// first sprite child that has a texture. Any other node, or a button without a texture, gives an
// empty string.
std::string ScreenTour::pictureOf(const engine::Node* n) {
    if (auto* item = dynamic_cast<const engine::MenuItemSprite*>(n)) {
        auto* normal = dynamic_cast<engine::Sprite*>(item->getNormalImage());
        return normal && normal->getTexture() ? normal->getTexture()->getName() : std::string();
    }
    if (dynamic_cast<const engine::Button*>(n)) {
        for (engine::Node* child : n->getChildren())
            if (auto* s = dynamic_cast<engine::Sprite*>(child); s && s->getTexture()) return s->getTexture()->getName();
    }
    return std::string();
}

// Lists the sprites that are touched through the title's own listener and not as menu items, each
// with whether it takes a touch at this moment. The entries hold raw node pointers, and the tests
// capture the base or floor pointer, so the list must be used while this scene lives and be built
// again after a change.
std::vector<ScreenTour::HandControl> ScreenTour::handControls() const {
    std::vector<HandControl> out;
    LayerManager* f = field();
    TitleScene* title = screen();
    // Before the battle has been built there is nothing to list, which is an empty result and not
    // a failure.
    if (!f || !title || !title->touchListener) return out;
    auto textureOf = [](const engine::Sprite* s) { return s->getTexture() ? s->getTexture()->getName() : std::string(); };
    if (MainLayer* base = f->mainLayer; base && base->openButton)
        out.push_back({"the tab " + textureOf(base->openButton) + " of the base", base->openButton, base->isPanelIdle,
                       [base] { return base->touchMode == 1; }, title->touchListener});
    JobFloor* floors[] = {f->level1, f->level2, f->level3, f->level4, f->level5,
                          f->level6, f->level7, f->level8, f->level9};
    for (JobFloor* floor : floors) {
        if (!floor || !floor->openButton) continue;
        const std::string of = " of floor " + std::to_string(floor->job());
        out.push_back({"the tab " + textureOf(floor->openButton) + of, floor->openButton, floor->touchEnabled,
                       [floor] { return floor->dragMode == 1; }, title->touchListener});
        // The banner counts as a control just while the floor's effect layer has children.
        if (floor->damagedBanner && !floor->effectLayer->getChildren().empty())
            out.push_back({"the banner " + textureOf(floor->damagedBanner) + of, floor->damagedBanner, true,
                           [floor] { return floor->bannerTouched; }, title->touchListener});
    }
    // A fireball is listed while it is in flight with a sprite. Once intercepted it stays in the
    // list but is marked as not taking touches, and it has no touched test.
    if (BossAI* b = f->boss)
        for (int i = 0; i < BossAI::kFireballSlots; ++i)
            if (b->fireballInFlight[i] && b->fireballSprites[i])
                out.push_back({"the fireball " + textureOf(b->fireballSprites[i]), b->fireballSprites[i],
                               !b->fireballIntercepted[i], nullptr, title->touchListener});
    return out;
}

bool ScreenTour::isPopupFrame(const engine::Node* n) {
    auto* s = dynamic_cast<const engine::Sprite*>(n);
    if (!s || !s->getTexture()) return false;
    static const char* const kFrames[] = {"UI/dlg_common.png", "UI/menu_popup_window_L.png", "UI/menu_popup_window_warning_L.png",
                                          "UI/Review/dialog.png", "UI/review_dialog.png", "UI/assistant/assistant_dialog.png"};
    // The whole name is compared, so a popup drawn with a new frame picture has to be added to the
    // list above to be recognised.
    for (const char* f : kFrames)
        if (s->getTexture()->getName() == f) return true;
    return false;
}

namespace {

bool isButton(const engine::Node* n) {
    return dynamic_cast<const engine::MenuItem*>(n) || dynamic_cast<const engine::Button*>(n);
}

// Searches depth first and returns the first match in child order. A hidden node ends the search
// of its whole subtree, so a button inside a closed dialog is not found. The picture may be part
// of the texture's name; where two buttons share a picture, the caller has to narrow the root.
engine::Node* findButton(engine::Node* root, const std::string& picture) {
    if (!root || !root->isVisible()) return nullptr;
    if (isButton(root) && ScreenTour::pictureOf(root).find(picture) != std::string::npos) return root;
    for (engine::Node* child : root->getChildren())
        if (engine::Node* found = findButton(child, picture)) return found;
    return nullptr;
}

engine::Node* sceneRoot() { return engine::Director::instance().getRunningScene(); }

}  // namespace

void ScreenTour::stop(const std::string& name, engine::Node* root) {
    ScreenShot shot;
    shot.name = name;
    shot.root = root;
    stopWith(std::move(shot));
}

void ScreenTour::fingerStop(const std::string& name, const engine::Node* target, engine::Node* root) {
    engine::Sprite* finger = screen()->tapFinger;
    ASSERT_NE(finger, nullptr);
    // The finger must be visible through all its parents, not fully transparent and without a
    // running action. Otherwise the position read below could be one from the middle of a
    // movement.
    waitFor([&] { return finger->isVisibleInTree() && finger->getOpacity() > 0 && finger->getNumberOfRunningActions() == 0; },
            6.0, "the finger coming to rest for " + name);
    ScreenShot shot;
    shot.name = name;
    shot.root = root;
    shot.fingerTarget = target;
    // The fingertip: the picture's top middle, a tenth of its height in.
    const engine::Rect box = finger->getBoundingBox();
    // The bounding box is in the parent's coordinates, hence the parent does the conversion. With
    // y pointing up, a box from 400 to 500 puts the tip at 490.
    shot.finger = finger->getParent()->convertToWorldSpace(
        engine::Vec2(box.getMidX(), box.getMaxY() - box.size.height / 10.f));
    stopWith(std::move(shot));
}

// Makes the renderer on first use and lends it to the director. The returned pointer does not own
// it, and offscreen_ is empty until drawNowhere takes it back, so the two calls must come in
// pairs. If SDL gives no renderer the result is null and the director keeps what it had.
engine::Renderer* ScreenTour::drawOffscreen() {
    if (!offscreen_) offscreen_ = engine::createSdlRenderer(640, 960, false, "screens");
    engine::Renderer* r = offscreen_.get();
    if (r) engine::Director::instance().swapRenderer(std::move(offscreen_));
    return r;
}

void ScreenTour::drawNowhere() {
    std::unique_ptr<engine::Renderer> back = engine::Director::instance().swapRenderer(nullptr);
    // With no renderer installed there is nothing to take back, and the one already kept in
    // offscreen_ must not be overwritten by null.
    if (back) offscreen_ = std::move(back);
}

void ScreenTour::stopWith(ScreenShot shot) {
    engine::Renderer* r = drawOffscreen();
    ASSERT_NE(r, nullptr) << "SDL cannot draw offscreen here";
    // The step draws the frame to be read, and it also moves the game on by one frame, so a stop
    // is not free of effect on the route's timing.
    step(1);
    // Resolved after the step, since the step itself may change the running scene.
    if (!shot.root) shot.root = sceneRoot();
    const bool drawn = r->readPixels(shot.w, shot.h, shot.pixels);
    // Called while the renderer is still installed, so the receiver can call redraw.
    if (drawn && onStop) onStop(shot);
    // Taken back before the assertion, because a failing ASSERT returns at once and would leave
    // the renderer with the director.
    drawNowhere();
    ASSERT_TRUE(drawn) << shot.name;
}

// Waits for the kill, then for the scene pushed after it. False means that one of the two did not
// come in time; the limit given covers the kill alone, and the push has three seconds of its own.
bool ScreenTour::stepToVictory(double seconds) {
    const int level = game()->bossLevel;
    const bool killed = stepUntil(
        [&] { return game()->bossLevel != level || engine::Director::instance().getSceneCount() >= 2; }, seconds);
    if (!killed) return false;
    // The scene change runs with the renderer installed. If none can be made the wait still runs,
    // and there is nothing to hand back afterwards.
    const bool drawing = drawOffscreen() != nullptr;
    const bool pushed = stepToPushedScene(3.0);
    if (drawing) drawNowhere();
    return pushed;
}

void ScreenTour::TearDown() {
    GameFixture::TearDown();
    // Whatever it still holds goes before the textures do.
    engine::TextureCache::instance().removeAll();
    // The renderer goes last, after the scenes and the cached textures that were used with it.
    offscreen_.reset();
}

// Draws the running scene again without stepping, so the pixels show the same moment of the game,
// with any change the caller made to the nodes. It needs an installed renderer, as there is during
// onStop. The web views are drawn after the scene and so lie on top of it.
bool ScreenTour::redraw(int& w, int& h, std::vector<uint32_t>& pixels) {
    engine::Director& d = engine::Director::instance();
    engine::Renderer& r = d.getRenderer();
    r.beginFrame(engine::Color4B::BLACK);
    if (engine::Scene* s = d.getRunningScene()) s->visit(r, engine::Affine::IDENTITY, 255, engine::Color3B::WHITE);
    engine::WebView::drawOverlays(r);
    r.endFrame();
    return r.readPixels(w, h, pixels);
}

void ScreenTour::tapThenStop(const engine::Node* tapped, double settle, const std::string& name, engine::Node* root) {
    tapNode(tapped);
    stepSeconds(settle);
    stop(name, root);
}

void ScreenTour::waitFor(const std::function<bool()>& done, double seconds, const std::string& what) {
    // A timeout returns from waitFor and not from the route, so code that depends on the awaited
    // state needs its own guard.
    ASSERT_TRUE(stepUntil(done, seconds)) << "never: " << what;
}

// Gives null both when no visible button shows the picture and when the match is a Button and not
// a MenuItem. tapButton accepts either kind.
engine::MenuItem* ScreenTour::button(const std::string& picture, engine::Node* root) {
    return dynamic_cast<engine::MenuItem*>(findButton(root ? root : sceneRoot(), picture));
}

void ScreenTour::tapButton(const std::string& picture, engine::Node* root) {
    engine::Node* b = findButton(root ? root : sceneRoot(), picture);
    ASSERT_NE(b, nullptr) << "no visible button showing " << picture;
    tapNode(b);
}

const std::vector<ScreenTour::RouteCase>& ScreenTour::routes() {
    // A route is found through this table, so a new one needs an entry here besides its method.
    // The table is built on the first call and shared afterwards.
    static const std::vector<RouteCase> all = {
        {"Opening", &ScreenTour::opening},
        {"Tutorial", &ScreenTour::tutorial},
        {"MainScreen", &ScreenTour::mainScreen},
        {"RecordBook", &ScreenTour::recordBook},
        {"MonsterBook", &ScreenTour::monsterBook},
        {"Casino", &ScreenTour::casino},
        {"LoginBonus", &ScreenTour::loginBonus},
        {"Popups", &ScreenTour::popups},
        {"VictoryAndReview", &ScreenTour::victoryAndReview},
        {"EndingA", &ScreenTour::endingA},
        {"EndingB", &ScreenTour::endingB},
        {"CannotSave", &ScreenTour::cannotSave},
        {"Options", &ScreenTour::options},
        {"VideoReward", &ScreenTour::videoReward},
    };
    return all;
}

// --- the routes ----------------------------------------------------------------------------------

namespace {
// A stop's name with its number, as "tutorial-07".
std::string numbered(const char* what, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s-%02d", what, n);
    return buf;
}
}  // namespace

// A first launch as the start-up makes it: the splash, the opening story's pages, and its skip
// button, which leads to the main scene's loading screen.
void ScreenTour::opening() {
    Game::getInstance();
    // Seeded once the game object exists and before the first scene runs, so the scenes' random
    // draws start from the same point in each run.
    engine::srand(kSeed);
    engine::Director::instance().runWithScene(SplashScene::scene());
    step(1);
    stop("splash");
    waitFor([] { return runningLayer<OpeningScene>() != nullptr; }, 5.0, "the opening story");
    for (int page = 0; page < OpeningScene::kPages; ++page) {
        // The first wait carries the route into page one and each later wait lasts one page, so
        // the stops fall at about the same point of their pages.
        stepSeconds(page == 0 ? 12.0 : OpeningScene::kPageSeconds);
        stop("opening-" + std::to_string(page + 1));
    }
    ASSERT_NO_FATAL_FAILURE(tapButton("UI/btn_skip.png"));
    waitFor([] { return runningLayer<TitleScene>() != nullptr; }, 3.0, "the main scene after the skip");
    stepSeconds(1.0);
    // The loading screen covers the battle until it has been built.
    ASSERT_NE(screen()->loadingBackground, nullptr);
    stop("loading", screen()->loadingBackground);
}

// A new player's road: every page of the overlay, the fingers that show a tap, the victory.
void ScreenTour::tutorial() {
    start();
    skipLoading();
    TutorialDialog* t = screen()->tutorialDialog;
    PopUpDialogForLayer* popup = field()->popupDialog;
    auto pageOpen = [&](int page) {
        // Asks for the overlay to be open as well as for the step, since the step alone does not
        // show that the page can be seen.
        waitFor([&] { return t->isShown && t->step == page; }, 120.0, "tutorial page " + std::to_string(page));
    };
    // From the opening of page `first`, reads each page (a tap finishes the text, the next
    // moves on) and stops on it, up to page `last`, which is left open.
    auto readPages = [&](int first, int last) {
        pageOpen(first);
        // pageOpen cannot end this lambda when it times out. Without the check the loop would take
        // pictures of whatever page is there.
        while (!HasFatalFailure()) {
            const int at = t->step;
            stepSeconds(1.5);  // the text has run out
            stop(numbered("tutorial", at), t->rootNode);
            if (at >= last) return;
            // Ends as soon as the step changes, so no spare tap reaches the next page. Four taps
            // without a change count as a stuck page.
            for (int taps = 0; taps < 4 && t->step == at; ++taps) {
                tap(Game::SCREEN_CENTER);
                stepSeconds(0.5);
            }
            ASSERT_NE(t->step, at) << "page " << at << " does not move on";
        }
    };
    auto fingerShown = [&] {
        // The overlay must be closed too, because a tap made while a page is open goes to the page
        // and not to the control under the finger.
        waitFor([&] { return game()->tutorialFingerShown && !t->isShown; }, 5.0, "the finger");
    };
    ASSERT_NO_FATAL_FAILURE(readPages(0, 3));
    // Page 3 was left open by the call before and is not tapped again; this call waits until page
    // 4 has opened.
    ASSERT_NO_FATAL_FAILURE(readPages(4, 7));
    // The summon page closes without a tap, and touches stay locked for a while. The taps on the
    // priest have to wait for both.
    waitFor([&] { return !t->isShown && !game()->isTouchLocked; }, 3.0, "the summon page closing");
    MainLayer* base = field()->mainLayer;
    fingerStop("tutorial-07-finger", base->detectItem);
    // Taps stop once the summoning has begun, and the limit of 40 keeps a priest that does not
    // react from hanging the route.
    for (int taps = 0; taps < 40 && base->getStatus() != MainLayer::kSummoning; ++taps) tapNode(base->detectItem);
    ASSERT_TRUE(stepToVictory(10.0)) << "the summon does not kill the boss";
    stepSeconds(1.5);
    stop("victory-tutorial");
    ASSERT_NO_FATAL_FAILURE(tapButton("UI/btn_close.png"));
    step(2);
    ASSERT_NO_FATAL_FAILURE(readPages(8, 8));
    stepSeconds(10);
    // readPages left page 8 open, and fingerShown below passes only with the overlay closed.
    tap(Game::SCREEN_CENTER);
    ASSERT_NO_FATAL_FAILURE(fingerShown());
    JobFloor* floor1 = field()->level1;
    fingerStop("tutorial-09-finger", floor1->openButton);
    tapNode(floor1->openButton);
    // The sub-step tells that the game has accepted the tap on the tab; the wait after it gives
    // the panel time to slide in.
    waitFor([&] { return game()->tutorialSubStep == 4; }, 3.0, "the floor's panel");
    stepSeconds(0.6);
    fingerStop("tutorial-09-panel", button("UI/btn_add.png", floor1->introPanel));
    ASSERT_NO_FATAL_FAILURE(tapButton("UI/btn_add.png", floor1->introPanel));
    waitFor([&] { return popup->isShown(); }, 2.0, "the hire popup");
    stepSeconds(0.6);
    fingerStop("tutorial-09-hire", popup->purchaseButton, popup->rootNode);
    tapNode(popup->purchaseButton);
    ASSERT_NO_FATAL_FAILURE(readPages(10, 12));
    ASSERT_NO_FATAL_FAILURE(readPages(13, 14));
    ASSERT_NO_FATAL_FAILURE(fingerShown());
    ASSERT_TRUE(floor1->damagedBanner && floor1->damagedBanner->isVisibleInTree());
    fingerStop("tutorial-14-finger", floor1->damagedBanner);
    tapNode(floor1->damagedBanner);
    waitFor([&] { return popup->isShown(); }, 2.0, "the cure popup");
    stepSeconds(0.6);
    fingerStop("tutorial-14-cure", popup->purchaseButton, popup->rootNode);
    tapNode(popup->purchaseButton);
    ASSERT_NO_FATAL_FAILURE(readPages(15, 16));
    BossAI* b = boss();
    // Holds the slot of the awaited fireball for the stop and the tap below. With several in
    // flight, the highest index is taken.
    int slot = -1;
    waitFor(
        [&] {
            for (int i = 0; i < BossAI::kFireballSlots; ++i)
                if (b->fireballInFlight[i] && b->fireballSprites[i]) slot = i;
            // A fireball alone is not enough: the finger has to be shown as well, since the next
            // stop pictures it pointing at this sprite.
            return slot >= 0 && game()->tutorialFingerShown;
        },
        8.0, "the second fireball");
    fingerStop("tutorial-16-fireball", b->fireballSprites[slot]);
    tapNode(b->fireballSprites[slot]);
    // The next pages begin at 17, so the route waits for the game to register the hit before it
    // reads on.
    waitFor([&] { return game()->tutorialStatus == 17; }, 8.0, "the tapped fireball stopping");
    ASSERT_NO_FATAL_FAILURE(readPages(17, 24));
}

// The battle at the base (where a game resumes) and at the top, and the base's crystal dialog.
void ScreenTour::mainScreen() {
    start(SavedGame::pastTutorial());
    skipLoading();
    stop("main-base");
    ASSERT_NO_FATAL_FAILURE(tapButton("", field()->mainLayer->crystalButton));
    stepSeconds(0.6);
    stop("crystal", screen()->crystalDialog->rootNode);
    ASSERT_NO_FATAL_FAILURE(tapButton("UI/btn_close.png", screen()->crystalDialog->rootNode));
    stepSeconds(0.6);
    tapThenStop(screen()->moveToTopButton, 2.0, "main-top");
}

// Saves a player whose battle record holds the given kills as pairs of boss type and seconds ago.
// The entries are type:time:1 joined by commas: with the clock at 1000, {1, 200} and {2, 100}
// become "1:800:1,2:900:1".
void ScreenTour::saveBookPlayer(const std::vector<std::pair<int, long long>>& kills) {
    SavedGame s = SavedGame::pastTutorial();
    s.bossLevel = 4;
    s.enabledLayers = 4;
    save(s);
    // The real clock is used, so the ages in the book stay the same from run to run while the
    // stored times differ.
    const long long now = static_cast<long long>(std::time(nullptr));
    std::string records;
    for (const auto& [type, ago] : kills)
        records += (records.empty() ? "" : ",") + std::to_string(type) + ":" + std::to_string(now - ago) + ":1";
    DataManager::getInstance()->saveData("KEY_BATTLE_REC", records, true);
}

RecordDialog* ScreenTour::openBook() {
    // Started without a saved game of its own, so it picks up what the caller has put in the
    // store. Anything written later would miss the loading.
    start();
    skipLoading();
    tapNode(screen()->recordButton);
    stepSeconds(0.6);
    return screen()->recordDialog;
}

// The book's three tabs, from its button on the battle screen, for a player who has met
// three bosses and unlocked three achievements (the first reward taken).
void ScreenTour::recordBook() {
    const long long day = 86400;
    // Oldest first: three days, two days less an hour, and one day less two hours ago.
    ASSERT_NO_FATAL_FAILURE(saveBookPlayer({{1, 3 * day}, {2, 2 * day - 3600}, {3, day - 7200}}));
    DataManager* store = DataManager::getInstance();
    store->saveData("KEY_ACH_MANAGER", std::string("1,1,1,0,0,0,0,0,0,0,0,0"), true);
    store->saveData("KEY_ACH_MANAGER_REWARD", std::string("1,0,0,0,0,0,0,0,0,0,0,0"), true);
    RecordDialog* book = openBook();
    stop("record-battles", book->rootNode);
    tapThenStop(book->monsterTabButton, 0.3, "record-monsters", book->rootNode);
    ASSERT_NO_FATAL_FAILURE(tapButton("UI/slide_left.png", book->monsterPage));
    stepSeconds(0.3);
    stop("record-monsters-next", book->rootNode);
    tapThenStop(book->achTabButton, 0.3, "record-achievements", book->rootNode);
}

// Every boss in the monster book, for a player who has beaten them all, stepped through by
// the book's next arrow (the one on the right).
void ScreenTour::monsterBook() {
    std::vector<std::pair<int, long long>> kills;
    // Type 1 fell 15 hours ago and type 15 one hour ago, so the record runs from the oldest kill
    // to the newest.
    for (int type = 1; type <= 15; ++type) kills.push_back({type, (16 - type) * 3600LL});
    ASSERT_NO_FATAL_FAILURE(saveBookPlayer(kills));
    RecordDialog* book = openBook();
    tapThenStop(book->monsterTabButton, 0.3, numbered("monster", 1), book->rootNode);
    engine::Node* next = nullptr;
    // The arrows cannot be told apart by picture, so the walk keeps the match that lies farthest
    // to the right on the screen. It is a std::function because a lambda has to be able to call
    // itself.
    std::function<void(engine::Node*)> findNext = [&](engine::Node* n) {
        if (auto* item = dynamic_cast<engine::MenuItem*>(n); item && pictureOf(item) == "UI/slide_left.png")
            if (!next || centreOf(item).x > centreOf(next).x) next = item;
        for (engine::Node* child : n->getChildren()) findNext(child);
    };
    findNext(book->monsterPage);
    ASSERT_NE(next, nullptr) << "no next arrow";
    // The tab opened on the first boss, so 14 taps reach types 2 to 15. The arrow found once is
    // reused, which relies on the page keeping the same node.
    for (int type = 2; type <= 15; ++type) tapThenStop(next, 0.3, numbered("monster", type), book->rootNode);
}

namespace {
// The bet popup's red button: the second item of its menu.
engine::Node* redOf(engine::Node* betPopup) {
    // Menus with a single item are passed over, and the result depends on the order in which the
    // items were added to the menu.
    for (engine::Node* n : betPopup->getChildren())
        if (auto* menu = dynamic_cast<engine::Menu*>(n); menu && menu->getChildren().size() > 1) return menu->getChildren().at(1);
    return nullptr;
}
}  // namespace

// The casino from its button, its bet popup and a result.
void ScreenTour::casino() {
    start(SavedGame::pastTutorial());
    skipLoading();
    tapNode(view()->casinoButton);
    stepSeconds(2.7);
    consinoDialog* c = screen()->casinoDialog;
    stop("casino", c->rootNode);
    tapThenStop(c->playButton, 0.55, "casino-bet", c->betPopup);
    engine::Node* red = redOf(c->betPopup);
    ASSERT_NE(red, nullptr);
    tapNode(red);
    // Waits for the result itself and not for a set time, as the play takes as long as its
    // animation needs.
    waitFor([&] { return c->resultDialog->isVisibleInTree(); }, 20.0, "the casino's result");
    stepSeconds(1.0);
    stop("casino-result", c->resultDialog);
}

void ScreenTour::loginBonus() {
    SavedGame s = SavedGame::pastTutorial();
    s.dailyBonusDue = true;
    start(s);
    skipLoading();
    stepSeconds(1.0);
    stop("login-bonus", screen()->dailyRewardNode);
    ASSERT_NO_FATAL_FAILURE(tapButton("UI/btn_loginbonus.png", screen()->dailyRewardNode));
    stepSeconds(1.0);
    stop("login-bonus-taken", screen()->dailyRewardNode);
}

SavedGame ScreenTour::bossAlmostDown(int level) {
    SavedGame s = SavedGame::pastTutorial();
    s.bossLevel = level;
    // There are nine floors, so the last boss at level 10 still gets 9, while level 2 gets 2.
    s.enabledLayers = std::min(level, 9);
    s.bossHp = 1;
    s.morale = 100;
    s.battlePower = 20000;
    s.heroes = {{1, 50}, {2, 20}};
    return s;
}

void ScreenTour::summonToVictory() {
    MainLayer* base = field()->mainLayer;
    // The heroes' long fight, which a late boss regenerates faster than a saved game's heroes
    // can hit: its HP is taken in one blow, then the priest is tapped as a player does.
    boss()->getAttack(boss()->NowBossHp());
    for (int taps = 0; taps < 60 && base->getStatus() != MainLayer::kSummoning; ++taps) {
        tapNode(base->detectItem);
        // A few frames between taps let the priest's status change before it is read again.
        step(5);
    }
    // Checked apart from the kill, so the failure tells whether the summon did not start or did
    // not finish the boss.
    ASSERT_EQ(base->getStatus(), MainLayer::kSummoning) << "the priest does not summon";
    ASSERT_TRUE(stepToVictory(15.0)) << "the summon does not kill the boss: level " << game()->bossLevel
                                          << ", HP " << boss()->NowBossHp();
    stepSeconds(1.5);
}

// Returns right after the tap on the close button. What follows, such as the review prompt or an
// ending, is for the caller to step to.
void ScreenTour::victoryThenClose(const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(summonToVictory());
    if (!name.empty()) stop(name);
    ASSERT_NO_FATAL_FAILURE(tapButton("UI/btn_close.png"));
}

// Every page of the purchase popup a player opens: the summon level and the knight from the
// base's panel, an unlocked and a locked weapon from the first floor's panel.
void ScreenTour::popups() {
    SavedGame s = SavedGame::pastTutorial();
    s.gold = 100000000000LL;
    s.enabledLayers = 2;
    s.heroes = {{1, 25}};  // the first weapon unlocked, the other two not
    start(s);
    skipLoading();
    PopUpDialogForLayer* popup = field()->popupDialog;
    MainLayer* base = field()->mainLayer;
    // Waits until the popup reports itself closed, since the next wait for isShown would otherwise
    // pass on the popup that is still leaving.
    auto closePopup = [&] {
        ASSERT_NO_FATAL_FAILURE(tapButton("UI/btn_close.png", popup->rootNode));
        waitFor([&] { return !popup->isShown(); }, 2.0, "the popup closing");
        stepSeconds(0.3);
    };
    tapThenStop(base->openButton, 0.8, "base-panel");
    tapNode(base->levelUpButton);
    waitFor([&] { return popup->isShown(); }, 2.0, "the summon level popup");
    stepSeconds(0.6);
    stop("popup-summon-level", popup->rootNode);
    ASSERT_NO_FATAL_FAILURE(closePopup());
    tapNode(base->addButton);
    waitFor([&] { return popup->isShown(); }, 2.0, "the knight popup");
    stepSeconds(0.6);
    stop("popup-knight", popup->rootNode);
    ASSERT_NO_FATAL_FAILURE(closePopup());
    tapNode(base->openButton);
    stepSeconds(0.8);
    // At the base view the first floor stands at the top of the battlefield, its panel under
    // the HUD and the ad box: a player drags the view down until the floor stands clear.
    JobFloor* floor1 = field()->level1;
    // Each round moves the finger from 600 down to 500 in ten steps of 10, and the loop ends once
    // the tab's centre is at 450 or lower. Ten rounds are the limit.
    for (int drags = 0; drags < 10 && centreOf(floor1->openButton).y > 450; ++drags) {
        engine::Director& d = engine::Director::instance();
        d.touchBegan(1, engine::Vec2(320, 600));
        for (int k = 1; k <= 10; ++k) {
            d.touchMoved(1, engine::Vec2(320, 600 - 10 * k));
            step(1);
        }
        step(10);  // held still, so the view does not glide on
        d.touchEnded(1, engine::Vec2(320, 500));
        stepSeconds(0.5);
    }
    ASSERT_LE(centreOf(floor1->openButton).y, 450.f) << "the view does not bring the first floor down";
    tapThenStop(floor1->openButton, 0.8, "floor-panel");
    // The popup's own page decides the name, so the pictures tell what was really shown. With the
    // first weapon unlocked and two locked, the names are popup-weapon-1, popup-locked-weapon-2
    // and popup-locked-weapon-3.
    for (size_t w = 0; w < floor1->itemButtons.size(); ++w) {
        tapNode(floor1->itemButtons[w]);
        waitFor([&] { return popup->isShown(); }, 2.0, "the weapon popup");
        stepSeconds(0.6);
        stop(popup->page == PopUpDialogForLayer::Page::Weapon ? "popup-weapon-" + std::to_string(w + 1)
                                                              : "popup-locked-weapon-" + std::to_string(w + 1),
             popup->rootNode);
        ASSERT_NO_FATAL_FAILURE(closePopup());
    }
}

// A boss kill at the level after which the review prompt comes; its store button thanks.
void ScreenTour::victoryAndReview() {
    start(bossAlmostDown(2));
    skipLoading();
    ASSERT_NO_FATAL_FAILURE(victoryThenClose("victory"));
    stepSeconds(0.6);
    ASSERT_NE(screen()->reviewDialogNode, nullptr) << "no review prompt";
    stop("review", screen()->reviewDialogNode);
    ASSERT_NO_FATAL_FAILURE(tapButton("UI/Review/btn_review_off.png", screen()->reviewDialogNode));
    stepSeconds(0.6);
    ASSERT_NE(screen()->msgDialog, nullptr);
    stop("message-review-thanks", screen()->msgDialog->rootNode);
}

// The last boss falls: ending A's pages and its closing popup.
void ScreenTour::endingA() {
    start(bossAlmostDown(10));
    skipLoading();
    ASSERT_NO_FATAL_FAILURE(victoryThenClose("victory-last-boss"));
    step(2);
    EndingScene* e = runningLayer<EndingScene>();
    ASSERT_NE(e, nullptr) << "no ending";
    for (int page = 1; page <= 4; ++page) {
        // The waits add up from the start of the ending: the stops fall near 10.7, 23.0, 35.3 and
        // 47.6 seconds.
        stepSeconds(page == 1 ? 10.7 : 12.3);
        stop("ending-a-" + std::to_string(page));
    }
    waitFor([&] { return e->postGameDialog != nullptr; }, 3.0, "ending A's popup");
    stepSeconds(0.7);
    stop("ending-a-popup", e->postGameDialog->rootNode);
}

// A kill once the last dark lord's record is cleared: ending B's three stages.
void ScreenTour::endingB() {
    // The record is written after the general save and before start(), so the game loads with boss
    // 15 already beaten.
    save(bossAlmostDown(5));
    DataManager::getInstance()->saveData("KEY_BATTLE_REC", std::string("15:100:1"), true);
    start();
    skipLoading();
    ASSERT_NO_FATAL_FAILURE(victoryThenClose(""));
    step(2);
    ASSERT_NE(runningLayer<EndingScene>(), nullptr) << "no ending";
    // These are times from the start of the ending, while stepSeconds takes the difference to the
    // stop before: 7.7, then 9.1, then 5.4 seconds. The names are rounded to ending-b-8,
    // ending-b-17 and ending-b-22.
    for (double at : {7.7, 16.8, 22.2}) {
        stepSeconds(at - (at > 8 ? (at > 17 ? 16.8 : 7.7) : 0));
        char name[32];
        std::snprintf(name, sizeof name, "ending-b-%.0f", at);
        stop(name);
    }
}

// The message of a store that cannot save (a full disk).
void ScreenTour::cannotSave() {
    start(SavedGame::pastTutorial());
    skipLoading();
    {
        // The disk is full just until the message appears. No tap is needed, as the game tries to
        // save while it plays.
        NoRoomOnDisk full;
        waitFor([&] { return screen()->msgDialog != nullptr; }, 15.0, "the cannot-save message");
    }
    stepSeconds(0.6);
    stop("message-cannot-save", screen()->msgDialog->rootNode);
}

// The option dialog: no button of the game opens it, so it is shown over the battle.
void ScreenTour::options() {
    start(SavedGame::pastTutorial());
    skipLoading();
    OptionDialog dialog;
    dialog.init();
    screen()->addChild(dialog.rootNode, 1500);
    dialog.show();
    stepSeconds(0.6);
    stop("options", dialog.rootNode);
    // The dialog is a local object, so its node leaves the scene before the dialog is destroyed at
    // the end of this method.
    dialog.rootNode->removeFromParent();
}

// The rewarded video from the battle screen's video button: its offer, and the reward message
// once the phone has played it.
void ScreenTour::videoReward() {
    auto* phone = new ScreenBridge();
    phone->videoReady = true;
    // bridge_ takes ownership, and useBridge gets the same object as a plain pointer.
    bridge_.reset(phone);
    useBridge(phone);
    now_ = 1800000000;
    // The clock is passed by address, so each later change of now_ moves the game's time at once.
    useClock(&now_);
    AdsManager::getInstance()->initVideoAdfurikun("screens");
    engine::kit::resetForTests();
    start(SavedGame::pastTutorial());
    skipLoading();
    AdsManager::getInstance()->lastMovieTime = now_;
    // The video button depends on the time since the last movie, and 421 seconds are enough for it
    // to appear.
    now_ += 421;
    waitFor([&] { return screen()->videoButton->isVisibleInTree(); }, 3.0, "the video button");
    tapNode(screen()->videoButton);
    stepSeconds(0.4);
    ASSERT_NE(screen()->videoDialogNode, nullptr) << "the video button opens no offer";
    stop("video-offer", screen()->videoDialogNode);
    ASSERT_NO_FATAL_FAILURE(tapButton("UI/btn_moviewatch_off.png", screen()->videoDialogNode));
    stepSeconds(0.4);
    ASSERT_FALSE(screen()->isVideoDialogShown) << "the offer's play button does not play";
    // What the phone reports of the video it played (a network of its own or the kit's).
    screen()->onAdsVideoStarted();
    screen()->onAdsVideoReward();
    now_ += 30;
    screen()->onAdsVideoClosed();
    stepSeconds(0.5);
    ASSERT_NE(screen()->rewardDialog, nullptr);
    stop("message-video-reward", screen()->rewardDialog->rootNode);
}
