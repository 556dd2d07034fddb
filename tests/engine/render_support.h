// Shared helpers for the render tests: log capture, pictures on disk, offscreen drawing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "render/Png.h"
#include "support/TempDir.h"

namespace rendertest {

// Collects log lines while it lives.
class LogCapture {
public:
    LogCapture() {
        engine::setLogSink([this](const std::string& l) { lines.push_back(l); });
    }
    ~LogCapture() { engine::setLogSink(nullptr); }
    size_t count(const std::string& needle) const {
        size_t n = 0;
        for (const auto& l : lines)
            if (l.find(needle) != std::string::npos) ++n;
        return n;
    }
    std::vector<std::string> lines;
};

// A picture of `w` x `h` filled by fn(x, y) (y = 0 is the top row), as an asset found
// through the search paths.
template <class Fn>
void writePicture(const TempDir& dir, const std::string& name, int w, int h, Fn fn) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = fn(x, y);
    ASSERT_TRUE(dir.addAsset(name, ""));
    ASSERT_TRUE(engine::writePng(dir.path() + "assets/" + name, w, h, px));
}

inline uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return engine::packRGBA(r, g, b, 255); }

// The pixel at design point (x, y) (origin bottom-left) of a top-row-first buffer.
inline engine::Color4B at(const std::vector<uint32_t>& px, int w, int h, int x, int y) {
    return engine::unpackRGBA(px[static_cast<size_t>(h - 1 - y) * w + x]);
}

// Installs an offscreen SDL renderer (640x960 design = frame) for one test.
class RenderOffscreen : public ::testing::Test {
protected:
    void SetUp() override {
        auto& d = engine::Director::instance();
        d.reset();
        auto r = engine::createSdlRenderer(640, 960, false, "test");
        ASSERT_TRUE(r != nullptr);
        renderer = r.get();
        d.setRenderer(std::move(r));
        d.setFrameSize(engine::Size(640, 960));
        d.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
    }
    void TearDown() override {
        auto& d = engine::Director::instance();
        d.reset();
        engine::TextureCache::instance().removeAll();
        d.setRenderer(nullptr);
    }
    engine::Renderer* renderer = nullptr;
    TempDir dir;
};

// Equal within rounding of blending and scaling.
inline bool near(const engine::Color4B& a, const engine::Color4B& b) {
    const int tol = 2;
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(a.r, b.r) <= tol && d(a.g, b.g) <= tol && d(a.b, b.b) <= tol && d(a.a, b.a) <= tol;
}

inline std::string str(const engine::Color4B& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

}  // namespace rendertest
