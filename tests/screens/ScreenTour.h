// The screens a player reads and taps, reached by taps from a started game. Each route walks
// one road (the tutorial, the record book, the casino...) and calls `stop` on every screen
// along it; what a stop does is the caller's: the screen check looks at the frame, the gallery
// (QV_SCREENS_DIR set, see `make screens`) writes it as a PNG.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Menu.h"
#include "engine/Renderer.h"
#include "support/GameFixture.h"

// One screen as it was drawn.
struct ScreenShot {
    std::string name;
    engine::Node* root = nullptr;  // what the player reads and taps on it (a popup, the scene)
    // On a tutorial step that shows where to tap: what the player must tap, and the point the
    // finger shows.
    const engine::Node* fingerTarget = nullptr;
    engine::Vec2 finger;
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;  // top row first
};

class RecordDialog;

class ScreenTour : public GameFixture {
public:
    using Route = void (ScreenTour::*)();
    struct RouteCase {
        const char* name;
        Route walk;
    };
    static const std::vector<RouteCase>& routes();

    // Called at each screen with the frame drawn by the offscreen SDL renderer, which is
    // still installed (see redraw).
    std::function<void(const ScreenShot&)> onStop;
    // The picture a button shows when idle ("" for a button without one).
    static std::string pictureOf(const engine::Node* n);

    // A control the game hit-tests by hand rather than through a button: a floor's or the
    // base's open tab, a ruined floor's banner, a boss's fireball.
    struct HandControl {
        std::string what;
        engine::Node* node = nullptr;
        bool live = false;  // the game takes a tap on it now
        // Where a press can be taken back: whether the touch under way has reached it. Null
        // where a touch acts at once; then only whether the touch gets to `listener` is asked.
        std::function<bool()> pressed;
        engine::TouchListener* listener = nullptr;  // the one whose hit test finds it
    };
    // Those of the battle that is on the stage (none elsewhere).
    std::vector<HandControl> handControls() const;
    // The frames of popups: a text laid on one keeps its ink on it.
    static bool isPopupFrame(const engine::Node* n);
    // Draws the screen again as it stands, without stepping the game (inside onStop).
    static bool redraw(int& w, int& h, std::vector<uint32_t>& pixels);

    // The routes.
    void opening();
    void tutorial();
    void mainScreen();
    void recordBook();
    void monsterBook();
    void casino();
    void loginBonus();
    void popups();
    void victoryAndReview();
    void endingA();
    void endingB();
    void cannotSave();
    void options();
    void videoReward();

protected:
    void TearDown() override;
    // Draws the current frame offscreen (one frame of game time) and hands it to onStop.
    void stopWith(ScreenShot shot);
    // Puts the offscreen renderer in the director's hands, and takes it back.
    engine::Renderer* drawOffscreen();
    void drawNowhere();
    void stop(const std::string& name, engine::Node* root = nullptr);
    // A stop once the tutorial's finger has come to rest, pointing at `target`.
    void fingerStop(const std::string& name, const engine::Node* target, engine::Node* root = nullptr);

    // Steps frames until `done` holds; a failure names `what`.
    void waitFor(const std::function<bool()>& done, double seconds, const std::string& what);
    // The visible button under root (the running scene by default) whose normal picture's
    // path contains `picture`; null if none.
    static engine::MenuItem* button(const std::string& picture, engine::Node* root = nullptr);
    // Taps the centre of that button as a player does; fails when there is none.
    void tapButton(const std::string& picture, engine::Node* root = nullptr);
    void tapNode(const engine::Node* n) { tap(centreOf(n)); }
    // Taps a node, lets what it opens settle for `settle` seconds and stops there.
    void tapThenStop(const engine::Node* tapped, double settle, const std::string& name, engine::Node* root = nullptr);
    // Taps the main base's priest until the summon starts, then waits for the victory screen.
    void summonToVictory();
    // Steps until the victory screen is pushed. The screen shows the battle as captured a
    // second after the kill, so from the kill on the frames are drawn by the real renderer.
    bool stepToVictory(double seconds);
    // The summon's victory, stopped at as `name` (not when empty), then closed.
    void victoryThenClose(const std::string& name);
    // A player at the fourth boss who has beaten the bosses of `kills` (type, seconds ago),
    // so that the book reads dates a player would see.
    void saveBookPlayer(const std::vector<std::pair<int, long long>>& kills);
    // Starts that game and opens the record book from its button.
    RecordDialog* openBook();
    // A game at the base with the boss of `level` at its last tenth of HP.
    static SavedGame bossAlmostDown(int level);

private:
    // The offscreen renderer between stops, with what it has uploaded: the route runs on the
    // null renderer, and each stop swaps this one in.
    std::unique_ptr<engine::Renderer> offscreen_;
    // The phone's side and wall clock for the rewarded video.
    std::unique_ptr<CommonFunction> bridge_;
    int64_t now_ = 0;
};
