// Drawing the running scene into a texture that can outlive the target. The texture holds its
// picture bottom row first, as render textures on the phone do: a sprite made from it draws
// upside down until it is flipped (scale y -1).
#pragma once

#include "engine/Node.h"

namespace engine {

class Texture;
class Sprite;

class RenderTexture : public Node {
public:
    static RenderTexture* create(int w, int h);
    ~RenderTexture() override;
    // Clears to `clear`, then draws the node tree (usually the running scene) into the texture.
    void renderNode(Node* node, const Color4B& clear = Color4B::TRANSPARENT_BLACK);
    Texture* getTexture() const { return texture_; }
    // A sprite showing the texture upright (already flipped).
    Sprite* getSprite() const { return sprite_; }

private:
    Texture* texture_ = nullptr;
    Sprite* sprite_ = nullptr;
};

}  // namespace engine
