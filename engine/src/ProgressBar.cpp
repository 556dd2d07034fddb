/*
 * Draws part of a sprite's texture as a bar whose length follows a percentage. The sprite is
 * retained but is not made a child here. Each draw reads its texture, flips, colour, opacity and
 * blend mode afresh, while placement comes from the bar's own transform.
 */
#include <algorithm>
#include <cmath>

#include "engine/Menu.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "render/Draw.h"

namespace engine {
namespace {

// Infinity gives 0 just as NaN does, not 1.
float clamp01(float v) { return std::isfinite(v) ? std::min(1.f, std::max(0.f, v)) : 0.f; }

}  // namespace

ProgressBar* ProgressBar::create(Sprite* sprite) {
    auto* bar = new ProgressBar();
    if (sprite) {
        sprite->retain();
        bar->sprite_ = sprite;
        bar->setContentSize(sprite->getContentSize());
    }
    bar->setAnchorPoint(Vec2(0.5f, 0.5f));
    bar->autorelease();
    return bar;
}

ProgressBar::~ProgressBar() {
    if (sprite_) sprite_->release();
}

void ProgressBar::setPercentage(float p) {
    if (!std::isfinite(p)) {
        logOnce("a percentage that is not a number", "progress bar");
        p = 0.f;
    }
    percentage_ = std::min(100.f, std::max(0.f, p));
}

void ProgressBar::draw(Renderer& renderer, const Affine& transform) {
    Texture* tex = sprite_ ? sprite_->getTexture() : nullptr;
    if (!tex) return;
    const float W = static_cast<float>(tex->getPixelsWide()), H = static_cast<float>(tex->getPixelsHigh());
    if (W <= 0 || H <= 0) return;
    // The shown part along each axis: the full length where the rate is 0, the
    // percentage where it is 1; it grows out from the midpoint.
    const float p = percentage_ / 100.f;
    const float rx = clamp01(rate_.x), ry = clamp01(rate_.y);
    // A rate between 0 and 1 blends the two cases: rate 0.5 at 40 percent shows 0.5 * 0.4 + 0.5 =
    // 0.7 of the length.
    const float fx = rx * p + (1.f - rx), fy = ry * p + (1.f - ry);
    if (fx <= 0.f || fy <= 0.f) return;
    // The midpoint splits the hidden part between both ends: midpoint 0.5 with fx 0.4 shows 0.3 to
    // 0.7, and midpoint 0 shows 0 to 0.4.
    const float x0 = clamp01(midpoint_.x) * (1.f - fx), x1 = x0 + fx;
    const float y0 = clamp01(midpoint_.y) * (1.f - fy), y1 = y0 + fy;
    Quad q = quadFor(transform, x0 * W, y0 * H, x1 * W, y1 * H);
    if (!isFinite(q)) {
        logOnce("a non-finite position, scale or rotation", "not drawing a progress bar");
        return;
    }
    // Texture rows run top-down.
    float sx0 = x0 * W, sx1 = x1 * W;
    // y0 and y1 count from the bottom, so they swap: 0 to 0.25 of 100 rows reads rows 75 to 100.
    float sy0 = (1.f - y1) * H, sy1 = (1.f - y0) * H;
    // A flipped sprite reads its columns (rows) backwards: a negative source extent.
    if (sprite_->isFlippedX()) {
        sx0 = W - sx0;
        sx1 = W - sx1;
    }
    if (sprite_->isFlippedY()) {
        sy0 = H - sy0;
        sy1 = H - sy1;
    }
    const Color3B& own = getDisplayedColor();
    const Color3B& sc = sprite_->getColor();
    Color3B c(uint8_t(own.r * sc.r / 255), uint8_t(own.g * sc.g / 255), uint8_t(own.b * sc.b / 255));
    Color4B tint = modulate(c, uint8_t(getDisplayedOpacity() * sprite_->getOpacity() / 255));
    if (tint.a == 0) return;
    renderer.drawTexture(tex, Rect(sx0, sy0, sx1 - sx0, sy1 - sy0), q, tint, sprite_->isAdditive());
}

}  // namespace engine
