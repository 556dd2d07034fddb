/*
 * Draws a whole texture as one quad, tinted with the node's displayed colour and opacity. Creation
 * by path and by texture both end in setTexture(), which holds the reference and makes the content
 * size follow the texture. The quad is kept between draws and computed again only when the
 * transform or the texture's pixel size changes.
 */
#include <utility>

#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "render/Draw.h"

namespace engine {

Sprite* Sprite::create() { return makeAutoreleased<Sprite>(); }

Sprite* Sprite::create(const std::string& path) {
    auto* s = new Sprite();
    if (s->initWithFile(path)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    auto* s = new Sprite();
    if (s->initWithTexture(texture)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

bool Sprite::init() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

// Succeeds even for a picture that cannot be loaded, because the texture cache then supplies a
// placeholder.
bool Sprite::initWithFile(const std::string& path) {
    init();
    setTexture(path);
    return true;
}

bool Sprite::initWithTexture(Texture* texture) {
    init();
    setTexture(texture);
    return true;
}

Sprite::~Sprite() {
    if (texture_) texture_->release();
}

void Sprite::setTexture(const std::string& path) { setTexture(TextureCache::instance().addImage(path)); }

void Sprite::setTexture(Texture* texture) {
    if (texture != texture_) {
        // The new texture is retained before the old one is released, in case the old one held the
        // last other reference to it.
        if (texture) texture->retain();
        if (texture_) texture_->release();
        texture_ = texture;
    }
    // Runs for the same texture too, since its size may have changed through setPixels().
    setContentSize(texture_ ? texture_->getContentSize() : Size::ZERO);
}

void Sprite::setAliasTexParameters() {
    if (texture_) texture_->setAliasTexParameters();
}

void Sprite::draw(Renderer& renderer, const Affine& transform) {
    if (!texture_) return;
    // The displayed colour times white is the displayed colour.
    const Color4B tint = shownColor4B();
    if (tint.a == 0) return;
    const int pw = texture_->getPixelsWide(), ph = texture_->getPixelsHigh();
    // The kept size is always above zero, so only a new size needs the test.
    if (pw != quadW_ || ph != quadH_ || !sameBits(transform, quadFrom_)) {
        if (pw <= 0 || ph <= 0) return;
        quad_ = quadForSize(transform, static_cast<float>(pw), static_cast<float>(ph));
        // The result is kept with the quad, so a sprite that stands still is not tested again on
        // each draw.
        quadFinite_ = isFinite(quad_);
        quadFrom_ = transform;
        quadW_ = pw;
        quadH_ = ph;
    }
    if (!quadFinite_) {
        logOnce("a non-finite position, scale or rotation", "not drawing a sprite");
        return;
    }
    if (texture_->isPlaceholder()) {
        // Kept unmirrored so the name stays readable.
        renderer.drawPlaceholder(quad_, texture_->getName(), tint);
        return;
    }
    // Flips work on a copy, so the kept quad stays unmirrored and a changed flip needs no new one.
    // Swapping corners mirrors the picture while the source rectangle stays whole.
    Quad q = quad_;
    if (flippedX_) {
        std::swap(q.bl, q.br);
        std::swap(q.tl, q.tr);
    }
    if (flippedY_) {
        std::swap(q.bl, q.tl);
        std::swap(q.br, q.tr);
    }
    renderer.drawTexture(texture_, Rect(0, 0, static_cast<float>(pw), static_cast<float>(ph)), q, tint, additive_);
}

}  // namespace engine
