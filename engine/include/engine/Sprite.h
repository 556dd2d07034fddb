// Textures, the texture cache and sprites.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Node.h"
#include "engine/Renderer.h"

namespace engine {

// A picture in memory. Pixels are RGBA8 rows, bottom row last (as loaded).
// A placeholder texture stands for a picture that could not be loaded.
class Texture : public Ref {
public:
    // Placeholder on failure. `name` is the name the game asked for (the full path if empty).
    static Texture* createFromFile(const std::string& fullPath, const std::string& name = std::string());
    static Texture* createPlaceholder(const std::string& name, int w = 64, int h = 64);
    static Texture* createBlank(int w, int h);  // transparent, e.g. render targets
    // Side of a placeholder when the picture's size is unknown.
    static constexpr int kPlaceholderSize = 64;
    // A picture from outside the game's own files (anything not found through a search path:
    // downloads, the writable folder) is decoded only when its header names a PNG within these
    // bounds, twice a 640 x 960 screen each way; otherwise it is a placeholder, logged once.
    static constexpr int kMaxOutsideSide = 2048;
    static constexpr int64_t kMaxOutsidePixels = 1280 * 1920;
    // Empty when bytes from outside would be taken as a picture, else why not. Reads only the
    // header: nothing is decoded.
    static std::string outsidePictureRefusal(const unsigned char* data, size_t size);
    bool init() { return true; }
    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const { return Size(static_cast<float>(width_), static_cast<float>(height_)); }
    const std::string& getName() const { return name_; }
    bool isPlaceholder() const { return placeholder_; }
    // 0xRRGGBBAA words (see packRGBA in Renderer.h). Call touchRevision() after editing.
    // Made when first asked for: a game picture is decoded then, a placeholder's box drawn.
    // Readers use the const one; the other is for editing.
    std::vector<uint32_t>& pixels();
    const std::vector<uint32_t>& pixels() const;
    // Lets go of pixels that can be made again (an unedited game picture, decoded again from
    // the bytes it was made from; a placeholder's box): for a renderer that has its own copy.
    void releaseReloadablePixels();
    // Replaces size and pixels (render targets, rasterized text); bumps the revision.
    void setPixels(int w, int h, std::vector<uint32_t> rgba);
    // Bytes held in memory now: pixels (a placeholder holds none until asked for them) and
    // the picture's file.
    size_t heldBytes() const { return pixels_.size() * sizeof(uint32_t) + png_.size(); }
    // Nearest-neighbour (alias) or smooth filtering when scaled.
    void setAliasTexParameters() { nearest_ = true; }
    void setAntiAliasTexParameters() { nearest_ = false; }
    bool isNearest() const { return nearest_; }
    // Bumped whenever pixels change, so renderers re-upload.
    uint64_t getRevision() const { return revision_; }
    void touchRevision() { ++revision_; }
    // Renderer-owned handle (e.g. SDL_Texture), released with the texture.
    void* rendererHandle = nullptr;
    uint64_t rendererRevision = 0;
    std::function<void(void*)> releaseHandle;
    ~Texture() override;

private:
    Texture() = default;
    void fillPlaceholder() const;
    void decodePicture() const;
    int width_ = 0, height_ = 0;
    std::string name_;
    mutable bool placeholder_ = false;  // also once its picture turns out not to decode
    bool nearest_ = false;
    std::string path_;  // of the picture's file, for the log
    // The file of a game picture as it was when the texture was made, while its pixels are
    // not edited: decoded when first drawn and again whenever needed, whatever the file on
    // disk becomes.
    mutable std::vector<unsigned char> png_;
    mutable std::vector<uint32_t> pixels_;
    uint64_t revision_ = 1;
};

class TextureCache {
public:
    static TextureCache& instance();
    ~TextureCache();
    // Resolves the path through the search paths; never null (placeholder, logged once).
    Texture* addImage(const std::string& path);
    void removeUnusedTextures();
    void removeTextureForKey(const std::string& path);
    void removeAll();
    size_t size() const { return textures_.size(); }
    // Bytes of pixels the cached textures hold.
    size_t heldBytes() const;

private:
    std::unordered_map<std::string, RefPtr<Texture>> textures_;
};

class Sprite : public Node {
public:
    static Sprite* create();
    static Sprite* create(const std::string& path);
    static Sprite* createWithTexture(Texture* texture);
    bool init() override;
    bool initWithFile(const std::string& path);
    bool initWithTexture(Texture* texture);
    ~Sprite() override;
    Sprite* asSprite() override { return this; }

    // Swaps the picture at run time; the content size follows.
    void setTexture(const std::string& path);
    void setTexture(Texture* texture);
    Texture* getTexture() const { return texture_; }
    // Nearest-neighbour filtering for this sprite's texture.
    void setAliasTexParameters();
    void setFlippedX(bool f) { flippedX_ = f; }
    void setFlippedY(bool f) { flippedY_ = f; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }
    // Additive blending (glows, flashes).
    void setAdditive(bool on) { additive_ = on; }
    bool isAdditive() const { return additive_; }

    void draw(Renderer& renderer, const Affine& transform) override;

protected:
    Texture* texture_ = nullptr;  // retained
    bool flippedX_ = false, flippedY_ = false, additive_ = false;

private:
    // The corners of the last draw and what they came from: most sprites keep their
    // transform and picture size from one frame to the next.
    Affine quadFrom_;
    int quadW_ = 0, quadH_ = 0;
    bool quadFinite_ = false;
    Quad quad_;
};

}  // namespace engine
