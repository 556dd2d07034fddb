// Drives the engine headless for one test.
//
//   class MyTest : public EngineFixture {};
//   TEST_F(MyTest, X) {
//       auto* scene = runScene();          // a fresh scene, entered and running
//       scene->addChild(node);
//       stepFrames(6);                      // six frames of 1/60 s
//       tap({100, 200});                    // began + ended at a design point
//       drag({100, 200}, {100, 400}, 5);    // began, 5 moves, ended
//   }
//
// SetUp resets the director (scenes, actions, queued callbacks) and installs the null
// renderer; TearDown resets it again, so nothing leaks into the next test.
#pragma once

#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Types.h"

namespace enginetest {

constexpr float kFrame = 1.f / 60.f;

inline void stepFrames(int frames, float dt = kFrame) {
    for (int i = 0; i < frames; ++i) engine::Director::instance().step(dt);
}

// Runs `scene` (a new empty scene when null) and steps one frame of 0 s so it has entered.
inline engine::Scene* runScene(engine::Scene* scene = nullptr) {
    auto& d = engine::Director::instance();
    if (!scene) scene = engine::Scene::create();
    if (d.getSceneCount() == 0) {
        d.runWithScene(scene);
    } else {
        d.replaceScene(scene);
    }
    d.step(0.f);
    return scene;
}

inline void touchDown(const engine::Vec2& p, int id = 0) { engine::Director::instance().touchBegan(id, p); }
inline void touchMove(const engine::Vec2& p, int id = 0) { engine::Director::instance().touchMoved(id, p); }
inline void touchUp(const engine::Vec2& p, int id = 0) { engine::Director::instance().touchEnded(id, p); }
inline void touchCancel(const engine::Vec2& p, int id = 0) {
    engine::Director::instance().touchCancelled(id, p);
}

inline void tap(const engine::Vec2& p) {
    touchDown(p);
    touchUp(p);
}

// Began at `from`, `moves` evenly spaced moves ending at `to`, ended at `to`.
inline void drag(const engine::Vec2& from, const engine::Vec2& to, int moves = 5) {
    touchDown(from);
    for (int i = 1; i <= moves; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(moves);
        touchMove(from + (to - from) * t);
    }
    touchUp(to);
}

inline void resetEngine() {
    auto& d = engine::Director::instance();
    d.reset();
    d.setRenderer(engine::createNullRenderer());
}

}  // namespace enginetest

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override { enginetest::resetEngine(); }
    void TearDown() override { enginetest::resetEngine(); }

    static engine::Scene* runScene(engine::Scene* s = nullptr) { return enginetest::runScene(s); }
    static void stepFrames(int n, float dt = enginetest::kFrame) { enginetest::stepFrames(n, dt); }
    static void tap(const engine::Vec2& p) { enginetest::tap(p); }
    static void drag(const engine::Vec2& a, const engine::Vec2& b, int moves = 5) { enginetest::drag(a, b, moves); }
    static void touchDown(const engine::Vec2& p) { enginetest::touchDown(p); }
    static void touchMove(const engine::Vec2& p) { enginetest::touchMove(p); }
    static void touchUp(const engine::Vec2& p) { enginetest::touchUp(p); }
    static void touchCancel(const engine::Vec2& p) { enginetest::touchCancel(p); }
};
