// Headless screens outside the game's flow: the null renderer, a fresh data folder, every
// sound and log line recorded, and taps at design points.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GameEngine/AdsManager.h"
#include "GameEngine/AudioManager.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "support/GameFixture.h"

class UnopenedFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        AdsManager::resetForTesting();
        auto rec = std::make_unique<engine::RecordingAudioBackend>();
        audio = rec.get();
        engine::Audio::instance().setBackend(std::move(rec));
        engine::setLogSink([this](const std::string& line) { logs.push_back(line); });
        Game::getInstance();
    }

    void TearDown() override {
        engine::setLogSink(nullptr);
        GameFixture::TearDown();
        engine::Audio::instance().setBackend(engine::createSilentAudioBackend());
        AdsManager::resetForTesting();
    }

    bool logged(const std::string& line) const {
        return std::find(logs.begin(), logs.end(), line) != logs.end();
    }

    bool effectPlayed(const std::string& path) const {
        return std::any_of(audio->events.begin(), audio->events.end(), [&](const engine::AudioEvent& e) {
            return e.op == "playEffect" && e.path == path;
        });
    }

    // The picture a sprite shows, as the game named it.
    static bool shows(engine::Node* node, const std::string& path) {
        auto* sprite = dynamic_cast<engine::Sprite*>(node);
        if (!sprite || !sprite->getTexture()) return false;
        const std::string& name = sprite->getTexture()->getName();
        return name.size() >= path.size() && name.compare(name.size() - path.size(), path.size(), path) == 0;
    }

    // A tap on a node's centre, wherever it stands.
    void tapNode(engine::Node* node) {
        const engine::Size s = node->getContentSize();
        tap(node->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2)));
    }

    engine::RecordingAudioBackend* audio = nullptr;
    std::vector<std::string> logs;
};
