// Sprites that run off the render target: the part on it looks as the whole sprite would,
// and a sprite scaled far beyond the screen still draws, frame after frame.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "render_support.h"

using namespace engine;
using namespace rendertest;

namespace {

// A picture whose every texel differs from its neighbours.
RefPtr<Texture> texels(int w, int h, uint32_t (*colour)(int x, int y)) {
    RefPtr<Texture> t(Texture::createBlank(w, h));
    std::vector<uint32_t>& px = t->pixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = colour(x, y);
    t->touchRevision();
    return t;
}

uint32_t patterned(int x, int y) {
    return rgb(uint8_t(x * 16), uint8_t(y * 30), uint8_t(255 - (x + y) * 10));
}

// The frame of a renderer of w x h (design = frame) drawing `node` alone.
std::vector<uint32_t> drawn(Renderer& r, int w, int h, Node* node) {
    r.setDesignSize(Size(float(w), float(h)), Size(float(w), float(h)));
    r.beginFrame(Color4B(0, 0, 0, 255));
    node->visit(r, Affine::IDENTITY, 255, Color3B::WHITE);
    r.endFrame();
    int rw = 0, rh = 0;
    std::vector<uint32_t> px;
    EXPECT_TRUE(r.readPixels(rw, rh, px));
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    return px;
}

}  // namespace

TEST(RenderOffTarget, ThePartOfASpriteOnTheTargetLooksAsTheWholeSpriteDrawn) {
    // The window is 200 x 120; the reference draws the same sprite 300 right and 200 up in
    // a target where it lies whole.
    constexpr int kW = 200, kH = 120, kRefW = 800, kRefH = 520, kDx = 300, kDy = 200;
    auto small = createSdlRenderer(kW, kH, false, "part");
    auto big = createSdlRenderer(kRefW, kRefH, false, "whole");
    ASSERT_NE(small, nullptr);
    ASSERT_NE(big, nullptr);
    const struct {
        Vec2 at;
        float sx, sy, rotation;
        bool nearest;
        const char* what;
    } cases[] = {
        {{10, 60}, 3, 3, 0, true, "over the left edge"},
        {{195, 60}, 3, 3, 0, false, "over the right edge, smooth"},
        {{100, 5}, -3, 2, 0, false, "mirrored, over the bottom edge"},
        {{100, 118}, 5, -4, 0, true, "upside down, over the top edge"},
        {{0, 0}, 12, 12, 0, false, "over a corner, far magnified"},
        {{60, 110}, 1, 1, 0, true, "unscaled"},
        {{5, 60}, 3, 3, 90, true, "turned a quarter"},
    };
    RefPtr<Texture> tex = texels(16, 8, patterned);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.nearest)
            tex->setAliasTexParameters();
        else
            tex->setAntiAliasTexParameters();
        RefPtr<Sprite> s(Sprite::createWithTexture(tex.get()));
        s->setScaleX(c.sx);
        s->setScaleY(c.sy);
        s->setRotation(c.rotation);
        s->setPosition(c.at);
        const std::vector<uint32_t> part = drawn(*small, kW, kH, s.get());
        s->setPosition(c.at + Vec2(kDx, kDy));
        const std::vector<uint32_t> whole = drawn(*big, kRefW, kRefH, s.get());
        ASSERT_EQ(part.size(), size_t(kW) * kH);
        int differ = 0, lit = 0;
        std::string first;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Color4B p = at(part, kW, kH, x, y), w = at(whole, kRefW, kRefH, x + kDx, y + kDy);
                lit += p.r + p.g + p.b > 0;
                if (near(p, w)) continue;
                if (differ++ == 0) first = std::to_string(x) + "," + std::to_string(y) + ": " + str(p) + " not " + str(w);
            }
        EXPECT_EQ(differ, 0) << first;
        EXPECT_GT(lit, 0) << "the sprite is on the window";
    }
    AutoreleasePool::instance().drain();
}

// Scaled so that it is a million points across, a sprite costs what the screen shows of it:
// it is drawn, in the colour of the texels under the screen, and the next frames come.
TEST(RenderOffTarget, ASpriteAMillionPointsAcrossIsDrawnAndTheNextFramesCome) {
    constexpr int kW = 640, kH = 960;
    auto r = createSdlRenderer(kW, kH, false, "huge");
    ASSERT_NE(r, nullptr);
    const uint32_t red = rgb(220, 20, 20), blue = rgb(20, 20, 220);
    // A strip of 1 x 2048 within the bound of outside pictures: red above, blue below.
    RefPtr<Texture> strip = texels(1, 2048, [](int, int y) { return y < 1024 ? rgb(220, 20, 20) : rgb(20, 20, 220); });
    RefPtr<Texture> quads = texels(4, 4, patterned);
    RefPtr<Texture> green = texels(4, 4, [](int, int) { return rgb(30, 200, 40); });
    RefPtr<Texture> box(Texture::createPlaceholder("Char/huge_box.png"));
    const Color4B boxFill = placeholderColor("Char/huge_box.png");
    const uint32_t boxColour = packRGBA(boxFill.r, boxFill.g, boxFill.b, 255);
    const float strip518 = 518.f;  // 518 wide: 1,060,864 tall
    const struct {
        Texture* texture;
        float sx, sy, rotation;
        Vec2 at;
        uint32_t shown;  // at the middle of the screen
        const char* what;
    } cases[] = {
        {strip.get(), strip518, strip518, 0, {320, 480 - 518 * 10}, red, "a tall strip, its red part shown"},
        {strip.get(), strip518, strip518, 0, {320, 480 + 518 * 10}, blue, "a tall strip, its blue part shown"},
        {quads.get(), 1e6f, 1e6f, 0, {320 - 5e5f, 480 - 5e5f}, patterned(2, 1), "one texel a million wide"},
        {quads.get(), -1e6f, 1e6f, 0, {320 + 5e5f, 480 - 5e5f}, patterned(2, 1), "mirrored"},
        {quads.get(), 1e6f, 3, 0, {320 - 5e5f, 480}, 0, "wide and flat"},
        {green.get(), 1e6f, 1e6f, 30, {320, 480}, rgb(30, 200, 40), "turned"},
        {box.get(), 1e6f, 1e6f, 30, {320, 480}, boxColour, "a missing picture's box, turned"},
        {box.get(), 1e9f, 1e9f, 0, {320 - 1e10f, 480}, boxColour, "a missing picture's box past what an int holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<Sprite> s(Sprite::createWithTexture(c.texture));
        s->setScaleX(c.sx);
        s->setScaleY(c.sy);
        s->setRotation(c.rotation);
        s->setPosition(c.at);
        for (int frame = 0; frame < 3; ++frame) {
            const std::vector<uint32_t> px = drawn(*r, kW, kH, s.get());
            ASSERT_EQ(px.size(), size_t(kW) * kH);
            const Color4B mid = at(px, kW, kH, 320, 480);
            if (c.shown != 0)
                EXPECT_PRED2(near, mid, unpackRGBA(c.shown));
            else
                EXPECT_GT(mid.r + mid.g + mid.b, 0) << "drawn";
        }
    }
    EXPECT_EQ(r->framesDrawn(), 3u * (sizeof cases / sizeof cases[0]));
    AutoreleasePool::instance().drain();
}
