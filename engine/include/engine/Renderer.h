// Drawing backends behind one interface: null (logic only) and SDL2 (window or offscreen).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Types.h"

namespace engine {

class Texture;

// Four corners in design coordinates: bottom-left, bottom-right, top-right, top-left.
struct Quad {
    Vec2 bl, br, tr, tl;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual const char* name() const = 0;

    // A frame: clear, draw calls in order, present.
    virtual void beginFrame(const Color4B& clear) = 0;
    virtual void endFrame() = 0;

    // Draws the sub-rectangle `src` (texture pixels, origin top-left) of the texture onto the quad.
    virtual void drawTexture(Texture* texture, const Rect& src, const Quad& dst, const Color4B& tint,
                             bool additive) = 0;
    virtual void drawSolid(const Quad& dst, const Color4B& color) = 0;
    // Placeholder box for a missing picture: filled, outlined, with its name.
    virtual void drawPlaceholder(const Quad& dst, const std::string& label, const Color4B& tint) = 0;

    // Clip rectangle in design coordinates; nested clips intersect.
    virtual void pushClip(const Rect& r) = 0;
    virtual void popClip() = 0;

    // Draws following calls into `target` until endTarget (render to texture). Inside a
    // target one design unit is one texel, origin at its bottom-left; endTarget stores the
    // pixels in the texture, bottom row first, so it keeps them whatever happens to the
    // renderer and a sprite of it draws upside down until flipped.
    virtual void beginTarget(Texture* target, const Color4B& clear) = 0;
    virtual void endTarget() = 0;

    // RGBA8 pixels of the last presented frame, top row first; false when there are none.
    virtual bool readPixels(int& w, int& h, std::vector<uint32_t>& rgba) = 0;
    // Call before endFrame when that frame will be read back (a window's buffer is not
    // readable after it is presented; offscreen renderers ignore this).
    virtual void keepNextFrame() {}

    // The design-to-pixels mapping: the design area, scaled uniformly to fit the output
    // and centred (the same mapping as Director::frameToDesign).
    virtual void setDesignSize(const Size& design, const Size& frame) = 0;

    // Window events: the mouse becomes touch 0 on the Director (press = began, motion while
    // pressed = moved, release = ended); false when the window was closed.
    virtual bool pollEvents() { return true; }
    virtual bool hasWindow() const { return false; }
    // Called with true when the window is minimised, false when it is restored.
    void setBackgroundHandler(std::function<void(bool background)> h) { onBackground_ = std::move(h); }

    // Frames drawn so far (benchmarks, tests).
    uint64_t framesDrawn() const { return frames_; }
    // Draw calls (textures, solids, placeholders) since start, and in the last frame.
    uint64_t drawCalls() const { return drawCalls_; }
    uint64_t drawCallsLastFrame() const { return drawCallsLastFrame_; }
    // Whether labels should rasterize their text (false for the null renderer).
    virtual bool rasterizesText() const { return true; }
    // Output size in pixels (window, offscreen surface, or the frame for the null renderer).
    virtual int pixelWidth() const { return 0; }
    virtual int pixelHeight() const { return 0; }

protected:
    uint64_t frames_ = 0;
    uint64_t drawCalls_ = 0;
    uint64_t drawCallsLastFrame_ = 0;
    uint64_t frameStartCalls_ = 0;
    std::function<void(bool)> onBackground_;
};

// Pixel words in readPixels, Texture::pixels and the PNG writer are 0xRRGGBBAA.
inline uint32_t packRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | uint32_t(a);
}
inline Color4B unpackRGBA(uint32_t p) {
    return Color4B(uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
}

// The fill of a missing picture's placeholder box: a stable colour per name.
Color4B placeholderColor(const std::string& name);
// The text shown in a placeholder box: the file's base name without extension.
std::string placeholderLabel(const std::string& name);

std::unique_ptr<Renderer> createNullRenderer();
// Offscreen when `window` is false or no display can be opened (then the result's
// hasWindow() is false). Null when SDL cannot start at all.
std::unique_ptr<Renderer> createSdlRenderer(int frameWidth, int frameHeight, bool window,
                                            const std::string& title);

}  // namespace engine
