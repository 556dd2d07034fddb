// A fresh data folder, a known settings key string and no game singletons left over.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameEngine/DataManager.h"
#include "core/AchManager.h"
#include "core/BattleRecManager.h"
#include "core/Game.h"
#include "core/GameConfig.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "support/TempDir.h"

namespace coretest {

// Gives a core test a fixed settings key, a controlled clock and newly built singletons, and
// clears the clock hook and singletons afterwards. A test can call resetSingletons again to
// imitate another launch, because the saved entries stay in the store.
constexpr const char* kTestKey = "TestKey12345";

struct LogLines {
    std::vector<std::string> lines;
    LogLines() {
        // The sink keeps a pointer to this object, so it must stay in place until the destructor
        // clears the sink.
        engine::setLogSink([this](const std::string& l) { lines.push_back(l); });
    }
    ~LogLines() { engine::setLogSink(nullptr); }
    bool contains(const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameConfig::instance().set(config::kSettingsKey, kTestKey);
        resetSingletons();
        // Reads now at each call, so a test moves time by assigning it.
        engine::setClockForTesting([this] { return now; });
    }
    void TearDown() override {
        resetSingletons();
        engine::setClockForTesting(nullptr);
    }
    static void resetSingletons() {
        Game::destroyInstance();
        AchManager::destroyInstance();
        BattleRecManager::destroyInstance();
        DataManager::destroyInstance();
    }
    engine::Settings& store() { return engine::Settings::instance(); }

    // 2016-05-07 09:03:00 UTC.
    int64_t now = 1462611780;
    TempDir dir;
};

}  // namespace coretest
