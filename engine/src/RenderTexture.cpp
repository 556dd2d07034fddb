/*
 * Renders a node tree into a texture that a sprite of its own can show. The sprite is flipped
 * vertically from the start.
 */
#include "engine/RenderTexture.h"

#include "engine/Director.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "render/Draw.h"

namespace engine {

RenderTexture* RenderTexture::create(int w, int h) {
    auto* rt = new RenderTexture();
    if (w <= 0 || h <= 0) {
        // A bad size still yields a usable object, with a blank 0x0 texture, so create() does not
        // return null for it.
        logOnce("a render texture of size 0", "render texture");
        w = h = 0;
    }
    // Texture and sprite are retained here, so either can outlive this node.
    rt->texture_ = Texture::createBlank(w, h);
    rt->texture_->retain();
    rt->sprite_ = Sprite::createWithTexture(rt->texture_);
    rt->sprite_->setFlippedY(true);
    rt->sprite_->retain();
    rt->setContentSize(Size(static_cast<float>(w), static_cast<float>(h)));
    rt->setAnchorPoint(Vec2(0.5f, 0.5f));
    rt->autorelease();
    return rt;
}

RenderTexture::~RenderTexture() {
    if (sprite_) sprite_->release();
    if (texture_) texture_->release();
}

void RenderTexture::renderNode(Node* node, const Color4B& clear) {
    Renderer& r = Director::instance().getRenderer();
    r.beginTarget(texture_, clear);
    if (node) {
        // The parent's world transform puts the node in the texture where it stands in the world.
        // Opacity 255 and white keep the parent's fade and tint out of the picture.
        Affine parent = node->getParent() ? node->getParent()->getNodeToWorldTransform() : Affine::IDENTITY;
        node->visit(r, parent, 255, Color3B::WHITE);
    }
    r.endTarget();
}

}  // namespace engine
