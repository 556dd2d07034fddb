// A renderer that draws nothing and keeps nothing: a test recorder overrides only the calls
// it looks at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Renderer.h"

namespace testsupport {

// Gives each drawing, clipping and target call an empty body, so a derived recorder reacts only to
// what it overrides. The end of a frame is the exception: it adds one to the inherited frames_,
// and an override of endFrame that does not call this one stops that count. Reading pixels back
// reports false and leaves its output arguments untouched.
class StubRenderer : public engine::Renderer {
public:
    const char* name() const override { return "stub"; }
    void beginFrame(const engine::Color4B&) override {}
    void endFrame() override { ++frames_; }
    void drawTexture(engine::Texture*, const engine::Rect&, const engine::Quad&, const engine::Color4B&,
                     bool) override {}
    void drawSolid(const engine::Quad&, const engine::Color4B&) override {}
    void drawPlaceholder(const engine::Quad&, const std::string&, const engine::Color4B&) override {}
    void pushClip(const engine::Rect&) override {}
    void popClip() override {}
    void beginTarget(engine::Texture*, const engine::Color4B&) override {}
    void endTarget() override {}
    bool readPixels(int&, int&, std::vector<uint32_t>&) override { return false; }
    void setDesignSize(const engine::Size&, const engine::Size&) override {}
};

}  // namespace testsupport
