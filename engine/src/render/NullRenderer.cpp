// Logic-only renderer: counts what would be drawn, keeps no pixels.
#include <vector>

#include "engine/Log.h"
#include "engine/Renderer.h"

namespace engine {
namespace {

// Follows the same call protocol as a drawing renderer, so frame counts, draw counts and
// unbalanced clips or targets can be checked without a display.
class NullRenderer : public Renderer {
public:
    const char* name() const override { return "null"; }

    // Remembers the running total, so endFrame can take the difference: 250 calls at the start and
    // 262 at the end give 12 for the frame.
    void beginFrame(const Color4B&) override { frameStartCalls_ = drawCalls_; }
    void endFrame() override {
        drawCallsLastFrame_ = drawCalls_ - frameStartCalls_;
        ++frames_;
        // Leftovers are logged and dropped, so one unbalanced frame does not carry into the next.
        if (!clips_.empty()) {
            log("renderer: %zu clip(s) left open at the end of a frame", clips_.size());
            clips_.clear();
        }
        if (targets_ != 0) {
            log("renderer: %d render target(s) left open at the end of a frame", targets_);
            targets_ = 0;
        }
    }
    // Counts the call whatever its arguments, even for a null texture.
    void drawTexture(Texture*, const Rect&, const Quad&, const Color4B&, bool) override { ++drawCalls_; }
    void drawSolid(const Quad&, const Color4B&) override { ++drawCalls_; }
    void drawPlaceholder(const Quad&, const std::string&, const Color4B&) override { ++drawCalls_; }
    void pushClip(const Rect& r) override { clips_.push_back(r); }
    void popClip() override {
        if (!clips_.empty()) clips_.pop_back();
    }
    void beginTarget(Texture*, const Color4B&) override { ++targets_; }
    // A surplus call is ignored, so the count never goes below zero.
    void endTarget() override {
        if (targets_ > 0) --targets_;
    }
    // There are no pixels to give: the outputs are emptied and the result is false.
    bool readPixels(int& w, int& h, std::vector<uint32_t>& rgba) override {
        w = h = 0;
        rgba.clear();
        return false;
    }
    void setDesignSize(const Size& design, const Size& frame) override {
        design_ = design;
        frame_ = frame;
    }
    bool rasterizesText() const override { return false; }
    // The frame size stands in for an output size.
    int pixelWidth() const override { return static_cast<int>(frame_.width); }
    int pixelHeight() const override { return static_cast<int>(frame_.height); }

private:
    std::vector<Rect> clips_;
    int targets_ = 0;
    Size design_{640, 960};
    Size frame_{640, 960};
};

}  // namespace

std::unique_ptr<Renderer> createNullRenderer() { return std::make_unique<NullRenderer>(); }

}  // namespace engine
