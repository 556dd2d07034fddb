// A running scene with a battlefield node, a fresh Game (without the start-up and its
// platform calls), a fresh data folder and recorded sound, for building floors headless.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Game.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Touch.h"
#include "floors/JobFloor.h"
#include "floors/Level10.h"
#include "support/TempDir.h"

class FloorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto& d = engine::Director::instance();
        d.reset();
        Game::destroyInstance();
        Game::_instance = new Game();
        auto rec = std::make_unique<engine::RecordingAudioBackend>();
        audio = rec.get();
        engine::Audio::instance().setBackend(std::move(rec));
        scene = engine::Scene::create();
        battlefield = engine::Node::create();
        scene->addChild(battlefield);
        d.runWithScene(scene);
        d.step(0.f);
    }

    void TearDown() override {
        engine::Director::instance().reset();
        Game::destroyInstance();
        engine::Audio::instance().setBackend(engine::createSilentAudioBackend());
    }

    Game& game() { return *Game::getInstance(); }

    // Simulated time at 60 frames a second.
    void run(float seconds) {
        const int frames = static_cast<int>(seconds * 60.f + 0.5f);
        for (int i = 0; i < frames; ++i) engine::Director::instance().step(1.f / 60.f);
    }

    // Effects played since the last clear, by the path the game gave.
    std::vector<std::string> effects() const {
        std::vector<std::string> out;
        for (const auto& e : audio->events) {
            if (e.op == "playEffect") out.push_back(e.path);
        }
        return out;
    }
    static bool endsWith(const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }
    bool played(const std::string& file) const {
        for (const auto& p : effects()) {
            if (endsWith(p, file)) return true;
        }
        return false;
    }

    // The screen point that hits a battlefield point at scroll offset 0.
    static engine::Vec2 screenOf(const engine::Vec2& p) { return {p.x, p.y + 100.f}; }

    TempDir tmp;
    engine::RecordingAudioBackend* audio = nullptr;
    engine::Scene* scene = nullptr;
    engine::Node* battlefield = nullptr;
};
