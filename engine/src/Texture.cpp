#include <algorithm>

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
    std::vector<unsigned char>().swap(png_);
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
        if (!placeholder_ && !png_.empty()) decodePicture();
        if (placeholder_) fillPlaceholder();
    }
    return pixels_;
}

std::vector<uint32_t>& Texture::pixels() {
    static_cast<const Texture*>(this)->pixels();
    std::vector<unsigned char>().swap(png_);  // the caller may edit them: they are no longer the file's
    return pixels_;
}

void Texture::releaseReloadablePixels() {
    if (placeholder_ || !png_.empty()) std::vector<uint32_t>().swap(pixels_);
}

void Texture::decodePicture() const {
    if (decodePng(png_, PictureSize{width_, height_}, pixels_)) return;
    // Its bytes looked whole but do not decode (bad compressed data): the named box.
    logOnce(path_, "cannot load picture");
    std::vector<unsigned char>().swap(png_);
    placeholder_ = true;
}

Texture* Texture::createFromFile(const std::string& fullPath, const std::string& name) {
    const std::string shownName = name.empty() ? fullPath : name;
    std::vector<unsigned char> bytes;
    std::string why;
    PngCheck check;
    if (readPictureBytes(fullPath, bytes, why)) {
        check = checkPng(bytes.data(), bytes.size());
        why = check.damage;
    }
    const bool game = isGameFile(fullPath);
    if (why.empty()) why = game ? allocationRefusal(check.size) : outsideRefusal(check.size);
    if (why.empty()) {
        auto* t = new Texture();
        t->name_ = shownName;
        t->path_ = fullPath;
        t->width_ = check.size.width;
        t->height_ = check.size.height;
        if (game) {
            // Decoded when first drawn: pictures that screens hold but do not show (hidden
            // dialogs, effects not playing) cost only their file, and a renderer that keeps its
            // own copy lets the decoded pixels go again.
            t->png_ = std::move(bytes);
            return adopt(t);
        }
        if (decodePng(bytes, check.size, t->pixels_)) return adopt(t);
        delete t;
        why = "it does not decode";
    }
    logOnce((fullPath.empty() ? std::string("(empty path)") : fullPath) + " (" + why + ")", "cannot load picture");
    // The size its header claims keeps a screen's layout, when it is one a picture may have.
    const bool sized = check.size.width > 0 && allocationRefusal(check.size).empty() &&
                       (game || outsideRefusal(check.size).empty());
    return sized ? createPlaceholder(shownName, check.size.width, check.size.height) : createPlaceholder(shownName);
}

}  // namespace engine
