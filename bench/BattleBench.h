// Set-up shared by the battle-screen benchmarks: a fresh data folder, a saved game at a busy
// state, and the battle screen started on the null renderer at the phone's design size.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "GameEngine/DataManager.h"
#include "core/Game.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "scene/TitleScene.h"

namespace battlebench {

// A new folder /tmp/qv-bench-<name>-XXXXXX, with its trailing slash; empty when none could be made.
inline std::string makeDataFolder(const std::string& name) {
    std::string pattern = "/tmp/qv-bench-" + name + "-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (!::mkdtemp(path.data())) return std::string();
    return std::string(path.data()) + "/";
}

// The stored state the battle screen opens on: ten floors open, every job hired at one level.
struct BusyGame {
    int bossLevel = 10;
    int moraleSpeed = 150;
    std::string battlePower = "900000000";
    int heroLevel = 120;
    int cannonType = 0;  // 0 leaves the stored cannon alone
};

inline void saveBusyGame(const BusyGame& game) {
    DataManager* store = DataManager::getInstance();
    store->saveData("MY_FIRST_START_GAME_FLAG", false, true);
    store->saveData("DATA_SAVE_TUTORIAL_STATUS", 25, true);
    store->saveData("DATA_SAVE_USER_ENABLED_LATER", 10, true);
    store->saveData("DATA_SAVE_USER_AddBossLv", game.bossLevel, true);
    store->saveData("MY_MORALE_SPEED", game.moraleSpeed, true);
    store->saveData("DATA_SAVE_USER_BATTLE_POWER", game.battlePower, true);
    if (game.cannonType != 0) store->saveData("DATA_SAVE_USER_CANNON_TYPE", game.cannonType, true);
    for (int job = 1; job <= 9; ++job) {
        char key[64];
        std::snprintf(key, sizeof key, "DATA_SAVE_USER_LATER_LEVEL_[%d]", job);
        store->saveData(key, game.heroLevel, true);
    }
}

// Points storage at `folder`, saves `game` and runs the title scene (whose loading leads to
// the battle screen). `freshGame` drops a game left over from an earlier run first.
inline engine::Director& startBattleScreen(const std::string& folder, const BusyGame& game, uint32_t seed,
                                           bool freshGame = false) {
    engine::FileUtils::instance().setWritablePath(folder);
    engine::Settings::closeInstance();
    if (freshGame) Game::destroyInstance();
    engine::Director& d = engine::Director::instance();
    d.reset();
    d.setRenderer(nullptr);
    d.setFrameSize(engine::Size(640, 960));
    d.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
    saveBusyGame(game);
    Game::getInstance();
    engine::srand(seed);
    d.runWithScene(TitleScene::scene());
    return d;
}

// A new data folder holding `game` saved, for a program started on it; `more` stores what else
// the start needs. Empty when no folder could be made.
template <class More>
std::string savedBusyGame(const std::string& name, const BusyGame& game, More more) {
    const std::string dir = makeDataFolder(name);
    if (dir.empty()) return dir;
    engine::setLogSink([](const std::string&) {});
    engine::FileUtils::instance().setWritablePath(dir);
    engine::Settings::closeInstance();
    Game::destroyInstance();
    saveBusyGame(game);
    more();
    Game::destroyInstance();
    engine::Settings::closeInstance();
    engine::setLogSink(nullptr);
    return dir;
}
inline std::string savedBusyGame(const std::string& name, const BusyGame& game) {
    return savedBusyGame(name, game, [] {});
}

// Ends a battle screen started on `folder` and removes the folder.
inline void endBattleScreen(const std::string& folder) {
    engine::Director::instance().reset();
    Game::destroyInstance();
    engine::Settings::closeInstance();
    engine::setLogSink(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace battlebench
