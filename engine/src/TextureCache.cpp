#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "render/Draw.h"

namespace engine {

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

TextureCache::~TextureCache() = default;

Texture* TextureCache::addImage(const std::string& path) {
    auto it = textures_.find(path);
    if (it != textures_.end()) return it->second.get();
    std::string full = path.empty() ? std::string() : FileUtils::instance().fullPathForFilename(path);
    Texture* t = nullptr;
    if (full.empty()) {
        logOnce(path.empty() ? std::string("(empty path)") : path, "cannot load picture");
        t = Texture::createPlaceholder(path);
    } else {
        // Named as the game asked, like a placeholder, so the game can tell what a sprite shows.
        t = Texture::createFromFile(full, path);
    }
    // Cache under the name the game used, so removeTextureForKey(path) finds it.
    textures_.emplace(path, RefPtr<Texture>(t));
    return t;
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second->getReferenceCount() <= 1)
            it = textures_.erase(it);
        else
            ++it;
    }
}

void TextureCache::removeTextureForKey(const std::string& path) { textures_.erase(path); }

size_t TextureCache::heldBytes() const {
    size_t n = 0;
    for (const auto& t : textures_) n += t.second->heldBytes();
    return n;
}

void TextureCache::removeAll() { textures_.clear(); }

}  // namespace engine
