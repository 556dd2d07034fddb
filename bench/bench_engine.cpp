// One whole frame of the engine (actions, update, z re-order, draw) for a battlefield-sized
// scene: 1,100 sprites, each on a re-arming delay-and-callback loop, re-ordered every frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"

namespace {

using namespace engine;

constexpr int kSprites = 1100;

// The callback calls this function again, so each expiry starts a new sequence rather than
// repeating the old one. The nested call only queues the next delay and returns, so the stack does
// not grow. The callback holds the node as a raw pointer, so the node must still be alive when it
// fires.
void armLoop(Node* n, float interval) {
    n->runAction(Sequence::create({DelayTime::create(interval), CallFunc::create([n, interval] {
                                       n->setPositionY(n->getPositionY() + 1.f);
                                       armLoop(n, interval);
                                   })}));
}

class Battlefield : public Scene {
public:
    static Battlefield* create() {
        auto* s = new Battlefield();
        s->init();
        s->autorelease();
        return s;
    }
    void update(float) override {
        // Re-sort by height, as marching units do.
        ++frame;
        for (size_t i = 0; i < sprites.size(); ++i) {
            // The stride of 7 shares no factor with 960, so sprites 0 to 959 get distinct orders
            // and the last 140 repeat those of sprites 0 to 139. In frame 1, sprite 0 gets 13 and
            // sprite 137 gets 972 % 960 = 12, so their order flips by wrapping.
            sprites[i]->setLocalZOrder(static_cast<int>((i * 7 + static_cast<size_t>(frame) * 13) % 960));
        }
    }
    // Plain pointers to sprites that are also added as children; an entry must not outlive its
    // sprite.
    std::vector<Sprite*> sprites;
    int frame = 0;
};

void runFrames(benchmark::State& state, std::unique_ptr<Renderer> renderer) {
    auto& d = Director::instance();
    d.reset();
    d.setRenderer(std::move(renderer));
    RefPtr<Texture> tex(Texture::createBlank(32, 32));
    auto* scene = Battlefield::create();
    for (int i = 0; i < kSprites; ++i) {
        Sprite* s = Sprite::createWithTexture(tex.get());
        s->setPosition(Vec2(static_cast<float>((i * 37) % 640), static_cast<float>((i * 53) % 960)));
        scene->addChild(s);
        scene->sprites.push_back(s);
        // Loops of 0.1 s to 1.8 s, started at different times.
        armLoop(s, 0.1f + static_cast<float>(i % 18) * 0.1f);
    }
    scene->scheduleUpdate();
    d.runWithScene(scene);
    // A zero-length step before timing keeps the scene's first-step work out of the measured
    // frames without advancing the delays.
    d.step(0.f);
    for (auto _ : state) d.step(1.f / 60.f);
    state.counters["sprites"] = kSprites;
    // The Director is shared by the whole process, so the scene is dropped and a null renderer put
    // back before the next benchmark.
    d.reset();
    d.setRenderer(createNullRenderer());
}

void BM_EngineFrameNullRenderer(benchmark::State& state) { runFrames(state, createNullRenderer()); }
BENCHMARK(BM_EngineFrameNullRenderer)->Unit(benchmark::kMicrosecond);

void BM_EngineFrameSdlOffscreen(benchmark::State& state) {
    auto r = createSdlRenderer(640, 960, false, "bench");
    if (!r) {
        state.SkipWithError("SDL cannot start");
        return;
    }
    runFrames(state, std::move(r));
}
BENCHMARK(BM_EngineFrameSdlOffscreen)->Unit(benchmark::kMicrosecond);

// A frame in which every child of a crowded scene removes itself from its own action
// callback (a wave of units leaving at once).
void BM_SelfRemovalsInOneFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto& d = Director::instance();
    d.reset();
    d.setRenderer(createNullRenderer());
    RefPtr<Texture> tex(Texture::createBlank(8, 8));
    for (auto _ : state) {
        state.PauseTiming();
        Scene* scene = Scene::create();
        for (int i = 0; i < count; ++i) {
            Sprite* s = Sprite::createWithTexture(tex.get());
            scene->addChild(s, i % 7);
            s->runAction(CallFunc::create([s] { s->removeFromParent(); }));
        }
        d.runWithScene(scene);
        d.step(0.f);
        state.ResumeTiming();
        d.step(1.f / 60.f);
        state.PauseTiming();
        // Checked before the reset, while the running scene can still be read through its plain
        // pointer.
        if (scene->getChildrenCount() != 0) state.SkipWithError("children left");
        d.reset();
        state.ResumeTiming();
    }
    state.counters["removals"] = count;
}
// The second count is eight times the first, so a time growing far beyond eightfold shows removal
// cost rising faster than the number of children.
BENCHMARK(BM_SelfRemovalsInOneFrame)->Arg(1100)->Arg(8800)->Unit(benchmark::kMicrosecond);

}  // namespace
