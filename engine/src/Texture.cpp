#include <algorithm>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/FileUtils.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "render/Draw.h"
#include "render/Png.h"

namespace engine {
namespace {

Texture* adopt(Texture* t) {
    t->autorelease();
    return t;
}

// The game's own pictures are found through a search path; any other file came from outside.
bool isGameFile(const std::string& path) {
    if (path.rfind("../", 0) == 0 || path.find("/../") != std::string::npos) return false;
    for (const std::string& dir : FileUtils::instance().getSearchPaths())
        if (!dir.empty() && path.compare(0, dir.size(), dir) == 0) return true;
    return false;
}

}  // namespace

std::string Texture::outsidePictureRefusal(const unsigned char* data, size_t size) {
    return outsideRefusal(pngSizeOf(data, size));
}

Texture::~Texture() {
    if (releaseHandle && rendererHandle) releaseHandle(rendererHandle);
}

void Texture::setPixels(int w, int h, std::vector<uint32_t> rgba) {
    if (w < 0 || h < 0 || rgba.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
        logOnce("bad pixel buffer for " + name_, "texture");
        return;
    }
    file_.clear();
    width_ = w;
    height_ = h;
    pixels_ = std::move(rgba);
    touchRevision();
}

Texture* Texture::createBlank(int w, int h) {
    auto* t = new Texture();
    t->width_ = w > 0 ? w : 0;
    t->height_ = h > 0 ? h : 0;
    t->pixels_.assign(static_cast<size_t>(t->width_) * static_cast<size_t>(t->height_), 0u);
    return adopt(t);
}

Texture* Texture::createPlaceholder(const std::string& name, int w, int h) {
    auto* t = new Texture();
    t->name_ = name;
    t->placeholder_ = true;
    t->width_ = w > 0 ? w : kPlaceholderSize;
    t->height_ = h > 0 ? h : kPlaceholderSize;
    // Sprites draw a placeholder as a box of their own: a screen of missing pictures makes
    // hundreds of these, and most never need pixels.
    return adopt(t);
}

void Texture::fillPlaceholder() const {
    // A filled box with a darker frame; renderers that can write text add the name on top.
    Color4B fill = placeholderColor(name_);
    uint32_t inner = packRGBA(fill.r, fill.g, fill.b, 255);
    uint32_t edge = packRGBA(fill.r / 3, fill.g / 3, fill.b / 3, 255);
    const size_t wide = static_cast<size_t>(width_);
    pixels_.assign(wide * static_cast<size_t>(height_), edge);
    if (width_ > 4)
        for (int y = 2; y < height_ - 2; ++y) {
            auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * wide);
            std::fill(row + 2, row + static_cast<std::ptrdiff_t>(wide) - 2, inner);
        }
}

const std::vector<uint32_t>& Texture::pixels() const {
    if (pixels_.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_)) {
        if (placeholder_)
            fillPlaceholder();
        else if (!file_.empty())
            decodeFile();
    }
    return pixels_;
}

std::vector<uint32_t>& Texture::pixels() {
    static_cast<const Texture*>(this)->pixels();
    file_.clear();  // the caller may edit them: they are no longer the file's
    return pixels_;
}

void Texture::releaseReloadablePixels() {
    if (!file_.empty()) std::vector<uint32_t>().swap(pixels_);
}

void Texture::decodeFile() const {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (takeSurfacePixels(IMG_Load(file_.c_str()), w, h, px) && w == width_ && h == height_) {
        pixels_ = std::move(px);
        return;
    }
    // Its header promised a picture the rest of the file does not hold: the box stays.
    logOnce(file_, "cannot load picture");
    file_.clear();
    fillPlaceholder();
}

Texture* Texture::createFromFile(const std::string& fullPath, const std::string& name) {
    if (!fullPath.empty() && isGameFile(fullPath)) {
        // Sized from its header and decoded when first drawn: pictures that screens hold but
        // do not show (hidden dialogs, effects not playing) cost no memory, and a renderer
        // that keeps its own copy lets the decoded pixels go again.
        const PictureSize declared = pngSizeOfFile(fullPath);
        if (declared.width > 0 && declared.height > 0) {
            auto* t = new Texture();
            t->name_ = name.empty() ? fullPath : name;
            t->width_ = declared.width;
            t->height_ = declared.height;
            t->file_ = fullPath;
            return adopt(t);
        }
    }
    SDL_Surface* loaded = nullptr;
    if (!fullPath.empty() && !isGameFile(fullPath)) {
        // Sized from its header before any decoding: a small file may declare a huge picture.
        const PictureSize declared = pngSizeOfFile(fullPath);
        const std::string why = outsideRefusal(declared);
        if (!why.empty()) {
            logOnce(fullPath + " (" + why + ")", "picture refused");
            return createPlaceholder(fullPath);
        }
        SDL_RWops* file = SDL_RWFromFile(fullPath.c_str(), "rb");
        loaded = file ? IMG_LoadTyped_RW(file, 1, "PNG") : nullptr;
        if (loaded && (loaded->w != declared.width || loaded->h != declared.height)) {
            SDL_FreeSurface(loaded);
            loaded = nullptr;
        }
    } else if (!fullPath.empty()) {
        loaded = IMG_Load(fullPath.c_str());
    }
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!takeSurfacePixels(loaded, w, h, px)) {
        logOnce(fullPath.empty() ? std::string("(empty path)") : fullPath, "cannot load picture");
        return createPlaceholder(fullPath);
    }
    auto* t = new Texture();
    t->name_ = name.empty() ? fullPath : name;
    t->width_ = w;
    t->height_ = h;
    t->pixels_ = std::move(px);
    return adopt(t);
}

}  // namespace engine
