// Drawing cost of the renderers: a frame of many sprites and the label fast path.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>
#include <vector>

#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"

namespace {

using namespace engine;

// 1,100 sprites over the screen, a tenth of them rotated; pictures are placeholders or a
// real texture, as the game draws both.
void drawSprites(benchmark::State& state, Renderer& r, bool placeholders) {
    RefPtr<Node> root(Node::create());
    RefPtr<Texture> tex(Texture::createBlank(48, 48));
    for (int i = 0; i < 1100; ++i) {
        Sprite* s = placeholders ? Sprite::create("Char/bench_" + std::to_string(i % 40) + ".png")
                                 : Sprite::createWithTexture(tex.get());
        s->setPosition(Vec2(static_cast<float>((i * 37) % 640), static_cast<float>((i * 53) % 960)));
        if (i % 10 == 0) s->setRotation(30.f);
        if (i % 3 == 0) s->setScaleX(-1.f);
        root->addChild(s);
    }
    r.setDesignSize(Size(640, 960), Size(640, 960));
    for (auto _ : state) {
        r.beginFrame(Color4B::BLACK);
        root->visit(r, Affine::IDENTITY, 255, Color3B::WHITE);
        r.endFrame();
    }
    state.counters["draws/frame"] = static_cast<double>(r.drawCallsLastFrame());
    AutoreleasePool::instance().drain();
}

void BM_NullRenderer1100Sprites(benchmark::State& state) {
    auto r = createNullRenderer();
    drawSprites(state, *r, true);
}
BENCHMARK(BM_NullRenderer1100Sprites)->Unit(benchmark::kMicrosecond);

void BM_OffscreenSdl1100Placeholders(benchmark::State& state) {
    auto r = createSdlRenderer(640, 960, false, "bench");
    if (!r) return state.SkipWithError("no SDL renderer");
    drawSprites(state, *r, true);
}
BENCHMARK(BM_OffscreenSdl1100Placeholders)->Unit(benchmark::kMillisecond);

void BM_OffscreenSdl1100Textured(benchmark::State& state) {
    auto r = createSdlRenderer(640, 960, false, "bench");
    if (!r) return state.SkipWithError("no SDL renderer");
    drawSprites(state, *r, false);
}
BENCHMARK(BM_OffscreenSdl1100Textured)->Unit(benchmark::kMillisecond);

// Labels are set every frame; the same text must cost next to nothing.
void BM_LabelSetSameText(benchmark::State& state) {
    RefPtr<Label> l(Label::createWithTTF("1,234,567", "", 24));
    std::string text = "1,234,567";
    for (auto _ : state) l->setString(text);
    AutoreleasePool::instance().drain();
}
BENCHMARK(BM_LabelSetSameText);

void BM_LabelSetNewText(benchmark::State& state) {
    RefPtr<Label> l(Label::createWithTTF("0", "", 24));
    long n = 0;
    for (auto _ : state) l->setString(std::to_string(++n));
    AutoreleasePool::instance().drain();
}
BENCHMARK(BM_LabelSetNewText);

// A very long text drawn by the offscreen renderer: one line, and the same text wrapped
// in a box. Only what the label can show should cost anything.
void drawLongText(benchmark::State& state, bool boxed) {
    auto r = createSdlRenderer(640, 960, false, "bench");
    if (!r) return state.SkipWithError("no SDL renderer");
    r->setDesignSize(Size(640, 960), Size(640, 960));
    const size_t chars = static_cast<size_t>(state.range(0));
    std::string text;
    text.reserve(chars);
    for (size_t i = 0; i < chars; ++i) text.push_back(i % 9 == 8 ? ' ' : static_cast<char>('a' + i % 26));
    const Size box = boxed ? Size(600, 400) : Size::ZERO;
    // Growth of the process's peak resident size (meaningful when this benchmark runs alone).
    struct rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        RefPtr<Label> l(Label::createWithTTF(text, "", 24, box));
        l->setPosition(Vec2(320, 480));
        r->beginFrame(Color4B::BLACK);
        l->visit(*r, Affine::IDENTITY, 255, Color3B::WHITE);
        r->endFrame();
    }
    struct rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    state.counters["chars"] = static_cast<double>(chars);
    state.counters["peak_growth_MiB"] = static_cast<double>(after.ru_maxrss - before.ru_maxrss) / 1024.0;
    AutoreleasePool::instance().drain();
}

void BM_LongTextOneLine(benchmark::State& state) { drawLongText(state, false); }
BENCHMARK(BM_LongTextOneLine)->Arg(400000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LongTextInABox(benchmark::State& state) { drawLongText(state, true); }
BENCHMARK(BM_LongTextInABox)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
