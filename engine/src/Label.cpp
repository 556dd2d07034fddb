#include "engine/Label.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "render/Draw.h"
#include "render/Fonts.h"
#include "render/Utf8.h"

namespace engine {
namespace {

constexpr int kMaxRasterSide = 4096;

float sanitizeSize(float size) {
    if (!std::isfinite(size) || size <= 0.f) {
        logOnce("a font size that is not a positive number", "label");
        return 12.f;
    }
    return std::min(size, 512.f);
}

int pixelSize(float size) { return static_cast<int>(std::lround(size)); }

// Width of `text` in `font`, or an estimate when no font could be opened.
float measureUncached(TTF_Font* font, const std::string& text, float fontSize) {
    if (text.empty()) return 0.f;
    if (font) {
        int w = 0, h = 0;
        if (TTF_SizeUTF8(font, text.c_str(), &w, &h) == 0) return static_cast<float>(w);
    }
    float w = 0.f;
    for (size_t i = 0; i < text.size();) w += utf8::isWide(utf8::next(text, i)) ? fontSize : fontSize * 0.6f;
    return w;
}

// Widths already measured, per face, size and text: screens build the same labels again and
// wrapping asks for the same prefixes. Main thread only; bounded, dropped whole when full.
constexpr size_t kMeasureCacheEntries = 16384;
constexpr size_t kMeasureCacheTextBytes = 256;

float measure(fonts::FaceRef font, int px, const std::string& text, float fontSize) {
    if (!font || text.empty() || text.size() > kMeasureCacheTextBytes)
        return measureUncached(fonts::at(font, px), text, fontSize);
    static std::unordered_map<std::string, float> widths;
    static std::string key;
    key.assign(reinterpret_cast<const char*>(&font), sizeof font);
    key.append(reinterpret_cast<const char*>(&px), sizeof px);
    key += text;
    auto it = widths.find(key);
    if (it != widths.end()) return it->second;
    const float w = measureUncached(fonts::at(font, px), text, fontSize);
    if (widths.size() >= kMeasureCacheEntries) widths.clear();
    widths.emplace(key, w);
    return w;
}

// Splits one paragraph into lines no wider than maxWidth: at spaces inside Latin text,
// anywhere inside Japanese text, and inside a word only when it alone is too wide.
// A prefix never gets narrower as it grows, so the longest prefix that fits is searched
// for (galloping, then halving) rather than measured a character at a time.
void wrap(fonts::FaceRef font, int px, float fontSize, const std::string& para, float maxWidth,
          std::vector<std::string>& out) {
    // Byte offsets of the character boundaries.
    std::vector<size_t> at;
    at.reserve(para.size() + 1);
    for (size_t i = 0; i < para.size();) {
        at.push_back(i);
        utf8::next(para, i);
    }
    at.push_back(para.size());
    const size_t chars = at.size() - 1;
    std::string probe;
    auto fits = [&](size_t from, size_t to) {
        probe.assign(para, at[from], at[to] - at[from]);
        return measure(font, px, probe, fontSize) <= maxWidth;
    };
    size_t s = 0;  // first character of the line
    while (s < chars) {
        const size_t start = at[s];
        // The first character always goes on the line; `bad` is chars + 1 while no count is
        // known not to fit.
        size_t good = s + 1, bad = chars + 1;
        if (good < chars) {
            if (chars - s <= 64) {
                if (fits(s, chars))
                    good = chars;
                else
                    bad = chars;
            }
            for (size_t step = 1; good < chars;) {
                const size_t e = std::min(good + step, chars);
                if (e >= bad) break;
                if (!fits(s, e)) {
                    bad = e;
                    break;
                }
                good = e;
                step *= 2;
            }
            while (bad <= chars && bad - good > 1) {
                const size_t mid = good + (bad - good) / 2;
                if (fits(s, mid))
                    good = mid;
                else
                    bad = mid;
            }
        }
        const size_t fit = at[good];
        if (fit >= para.size()) {
            out.push_back(para.substr(start));
            return;
        }
        // Just past the last space on the line, if any.
        size_t lastSpace = std::string::npos;
        for (size_t k = fit; k > start; --k) {
            if (para[k - 1] == ' ') {
                lastSpace = k;
                break;
            }
        }
        size_t cut = fit;
        // Back up to the last space when the cut would split a Latin word.
        size_t probeAt = fit;
        char32_t nextCp = utf8::next(para, probeAt);
        if (lastSpace != std::string::npos && lastSpace > start && !utf8::isWide(nextCp) && nextCp != U' ')
            cut = lastSpace;
        if (cut <= start) cut = utf8::advance(para, start, 1);
        std::string line = para.substr(start, cut - start);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out.push_back(line);
        size_t next = cut;
        while (next < para.size() && para[next] == ' ') ++next;
        s = static_cast<size_t>(std::lower_bound(at.begin(), at.end(), next) - at.begin());
    }
}

// The shortest prefix of `line` at least `width` wide (the whole line when it is narrower).
std::string prefixReaching(fonts::FaceRef font, int px, float fontSize, const std::string& line, float width) {
    std::string probe;
    auto reaches = [&](size_t end) {
        probe.assign(line, 0, end);
        return measure(font, px, probe, fontSize) >= width;
    };
    size_t good = 0, bad = 0;  // byte ends of a narrower and of a reaching prefix
    for (size_t n = 16;; n *= 2) {
        const size_t end = utf8::advance(line, 0, n);
        if (reaches(end)) {
            bad = end;
            break;
        }
        if (end >= line.size()) return line;
        good = end;
    }
    while (true) {
        size_t n = 0;
        for (size_t i = good; i < bad; ++n) utf8::next(line, i);
        if (n <= 1) break;
        const size_t mid = utf8::advance(line, good, n / 2);
        if (reaches(mid))
            bad = mid;
        else
            good = mid;
    }
    return line.substr(0, bad);
}

Label* makeLabel(Label* l) {
    l->autorelease();
    return l;
}

}  // namespace

Label* Label::createText(bool system, const std::string& text, const std::string& font, float fontSize,
                         const Size& dimensions, TextHAlignment h, TextVAlignment v) {
    auto* l = new Label();
    l->system_ = system;
    l->fontFile_ = font;
    l->fontSize_ = sanitizeSize(fontSize);
    l->dimensions_ = dimensions;
    l->hAlign_ = h;
    l->vAlign_ = v;
    l->text_ = text;
    l->setAnchorPoint(Vec2(0.5f, 0.5f));
    l->relayout();
    return makeLabel(l);
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment h, TextVAlignment v) {
    return createText(false, text, fontFile, fontSize, dimensions, h, v);
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName,
                                   float fontSize, const Size& dimensions, TextHAlignment h,
                                   TextVAlignment v) {
    return createText(true, text, fontName, fontSize, dimensions, h, v);
}

Label* Label::createWithCharMap(const std::string& text, const std::string& sheetFile, int cellW,
                                int cellH, int startChar) {
    auto* l = new Label();
    l->charMap_ = true;
    l->fontFile_ = sheetFile;
    l->cellW_ = cellW;
    l->cellH_ = cellH;
    l->startChar_ = startChar;
    if (cellW <= 0 || cellH <= 0) logOnce(sheetFile, "char map with an empty cell size");
    l->sheet_ = TextureCache::instance().addImage(sheetFile);
    l->sheet_->retain();
    l->text_ = text;
    l->setAnchorPoint(Vec2(0.5f, 0.5f));
    l->relayout();
    return makeLabel(l);
}

Label::~Label() {
    if (sheet_) sheet_->release();
    if (raster_) raster_->release();
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setTextColor(const Color4B& c) { textColor_ = c; }

void Label::setDimensions(float w, float h) {
    Size d(std::isfinite(w) && w > 0 ? w : 0.f, std::isfinite(h) && h > 0 ? h : 0.f);
    if (d == dimensions_) return;
    dimensions_ = d;
    relayout();
}

void Label::setAlignment(TextHAlignment h) { setAlignment(h, vAlign_); }

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    if (h == hAlign_ && v == vAlign_) return;
    hAlign_ = h;
    vAlign_ = v;
    rasterStale_ = true;
}

void Label::setFontSize(float size) {
    size = sanitizeSize(size);
    if (size == fontSize_) return;
    fontSize_ = size;
    relayout();
}

void Label::relayout() {
    ++layoutCount_;
    rasterStale_ = true;
    if (charMap_) {
        layoutCharMap();
        return;
    }
    // The face is found now, so a missing font is reported when the label is made; the text
    // is measured when its size is first needed.
    fonts::find(fontFile_, system_);
    markContentPending();
}

void Label::settleContentSize() { layoutText(); }

void Label::visit(Renderer& renderer, const Affine& parentTransform, uint8_t parentOpacity,
                  const Color3B& parentColor) {
    // Measured before the transform that places it by its size.
    if (contentPending_ && visible_) settleContent();
    Node::visit(renderer, parentTransform, parentOpacity, parentColor);
}

void Label::layoutCharMap() {
    cells_.clear();
    if (cellW_ <= 0 || cellH_ <= 0) {
        setContentSize(Size::ZERO);
        return;
    }
    const bool missing = sheet_->isPlaceholder();
    const int cols = sheet_->getPixelsWide() / cellW_;
    const int count = cols * (sheet_->getPixelsHigh() / cellH_);
    for (size_t i = 0; i < text_.size();) {
        char32_t cp = utf8::next(text_, i);
        long index = static_cast<long>(cp) - startChar_;
        if (missing) {
            // The sheet's extent is unknown: show printable ASCII from its first character on.
            if (index >= 0 && cp >= 0x20 && cp < 0x7F) cells_.push_back(static_cast<int>(cp));
        } else if (index >= 0 && index < count) {
            cells_.push_back(static_cast<int>(index));
        }
    }
    setContentSize(Size(static_cast<float>(cells_.size()) * cellW_, static_cast<float>(cellH_)));
}

// How far the glyphs of `text` reach above and below the baseline; an estimate of a CJK
// face's ideographs when no font could be opened.
static fonts::Reach inkReach(fonts::FaceRef font, int px, const std::string& text) {
    fonts::Reach reach;
    if (!font) {
        reach.above = static_cast<int>(std::lround(px * 0.88f));
        reach.below = px - reach.above;
        return reach;
    }
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = utf8::next(text, i);
        if (cp == U'\n' || cp == U'\r' || cp == U' ') continue;
        const fonts::Reach r = fonts::glyphReach(font, px, cp);
        reach.above = std::max(reach.above, r.above);
        reach.below = std::max(reach.below, r.below);
    }
    return reach;
}

void Label::layoutText() {
    lines_.clear();
    lineWidths_.clear();
    // The face is only set to this size when a width is not known yet.
    fonts::FaceRef font = fonts::find(fontFile_, system_);
    const int px = pixelSize(fontSize_);
    size_t start = 0;
    while (true) {
        size_t nl = text_.find('\n', start);
        std::string para = text_.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        if (dimensions_.width > 0 && !para.empty())
            wrap(font, px, fontSize_, para, dimensions_.width, lines_);
        else
            lines_.push_back(para);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    if (text_.empty()) lines_.clear();
    float widest = 0.f;
    for (const auto& line : lines_) {
        lineWidths_.push_back(measure(font, px, line, fontSize_));
        widest = std::max(widest, lineWidths_.back());
    }
    // Lines one em apart, the block as tall as the ink of its glyphs: a box about one em per
    // line shows every glyph whole, where the face's own line height (some 1.45 em for a
    // CJK face) would push the last rows out of it.
    const fonts::Reach reach = inkReach(font, px, text_);
    linePitch_ = static_cast<float>(px);
    inkAbove_ = static_cast<float>(reach.above);
    inkBelow_ = static_cast<float>(reach.below);
    textHeight_ = lines_.empty() ? 0.f
                                 : static_cast<float>(reach.above + reach.below) +
                                       linePitch_ * static_cast<float>(lines_.size() - 1);
    Size size(dimensions_.width > 0 ? dimensions_.width : widest,
              dimensions_.height > 0 ? dimensions_.height : textHeight_);
    setContentSize(size);
}

void Label::rasterize() {
    rasterStale_ = false;
    // Whatever returns early below (empty text, no font) must not show the text before.
    if (raster_) raster_->setPixels(0, 0, {});
    const Size& cs = getContentSize();
    int w = std::min(static_cast<int>(std::ceil(cs.width)), kMaxRasterSide);
    int h = std::min(static_cast<int>(std::ceil(cs.height)), kMaxRasterSide);
    if (w <= 0 || h <= 0) return;
    // White coverage only: the text colour is applied as a tint when drawing.
    std::vector<uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h), packRGBA(255, 255, 255, 0));
    auto blend = [&](SDL_Surface* glyphs, int ox, int oy) {
        if (!glyphs) return;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA8888, 0);
        SDL_FreeSurface(glyphs);
        if (!s) return;
        SDL_LockSurface(s);
        for (int y = 0; y < s->h; ++y) {
            int ty = oy + y;
            if (ty < 0 || ty >= h) continue;
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                                static_cast<size_t>(y) * s->pitch);
            for (int x = 0; x < s->w; ++x) {
                int tx = ox + x;
                if (tx < 0 || tx >= w) continue;
                uint32_t a = row[x] & 0xFFu;
                uint32_t& d = px[static_cast<size_t>(ty) * w + tx];
                if (a > (d & 0xFFu)) d = (d & 0xFFFFFF00u) | a;
            }
        }
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
    };
    const SDL_Color white{255, 255, 255, 255};
    if (charMap_) {
        TTF_Font* font = fonts::fallback(std::max(1, static_cast<int>(cellH_ * 0.9f)));
        if (!font) return;
        for (size_t i = 0; i < cells_.size(); ++i) {
            SDL_Surface* g = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(cells_[i]), white);
            if (!g) continue;
            int gw = g->w, gh = g->h;
            blend(g, static_cast<int>(i) * cellW_ + (cellW_ - gw) / 2, (cellH_ - gh) / 2);
        }
    } else {
        fonts::FaceRef face = fonts::find(fontFile_, system_);
        TTF_Font* font = fonts::at(face, pixelSize(fontSize_));
        if (!font) return;
        // Only what the raster can show is drawn: lines above or below it are skipped and a
        // line running past its right edge is cut a little beyond it (glyphs may overhang).
        // A text longer than its box is cut between lines: after the first, a line the box
        // cannot show whole is left out rather than shown in part.
        const float shownWidth = static_cast<float>(w);
        const int baseline = fonts::baselineRow(face, pixelSize(fontSize_));
        forEachLine(TTF_FontHeight(font), [&](size_t i, int ox, int oy) {
            if (oy >= h || ox >= w) return;
            const float inkTop = static_cast<float>(oy + baseline) - inkAbove_;
            if (i > 0 && (inkTop < 0.f || inkTop + inkAbove_ + inkBelow_ > static_cast<float>(h))) return;
            const std::string* text = &lines_[i];
            std::string cropped;
            const float shown = shownWidth - static_cast<float>(ox) + 2.f * fontSize_ + 8.f;
            if (lineWidths_[i] > shown) {
                cropped = prefixReaching(face, pixelSize(fontSize_), fontSize_, lines_[i], shown);
                text = &cropped;
            }
            blend(TTF_RenderUTF8_Blended(font, text->c_str(), white), ox, oy);
        });
    }
    if (!raster_) {
        raster_ = Texture::createBlank(0, 0);
        raster_->retain();
    }
    raster_->setPixels(w, h, std::move(px));
}

void Label::forEachLine(int glyphHeight, const std::function<void(size_t, int, int)>& fn) {
    const Size& cs = getContentSize();
    float top = 0.f;
    if (vAlign_ == TextVAlignment::CENTER) top = (cs.height - textHeight_) / 2.f;
    if (vAlign_ == TextVAlignment::BOTTOM) top = cs.height - textHeight_;
    // A rendered line has its baseline this far below its top.
    const int baseline = fonts::baselineRow(fonts::find(fontFile_, system_), pixelSize(fontSize_));
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].empty()) continue;
        const float base = top + inkAbove_ + linePitch_ * static_cast<float>(i);
        const int oy = static_cast<int>(std::lround(base)) - baseline;
        if (oy + glyphHeight <= 0) continue;
        float left = 0.f;
        if (hAlign_ == TextHAlignment::CENTER) left = (cs.width - lineWidths_[i]) / 2.f;
        if (hAlign_ == TextHAlignment::RIGHT) left = cs.width - lineWidths_[i];
        fn(i, static_cast<int>(std::lround(left)), oy);
    }
}

Rect Label::measureInk() {
    if (charMap_) return Rect();
    if (contentPending_) settleContent();
    fonts::FaceRef face = fonts::find(fontFile_, system_);
    TTF_Font* font = fonts::at(face, pixelSize(fontSize_));
    if (!font) return Rect();
    const SDL_Color white{255, 255, 255, 255};
    // Rows run down from the top of the box, as in the raster.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    forEachLine(TTF_FontHeight(font), [&](size_t i, int ox, int oy) {
        SDL_Surface* g = TTF_RenderUTF8_Blended(font, lines_[i].c_str(), white);
        SDL_Surface* s = g ? SDL_ConvertSurfaceFormat(g, SDL_PIXELFORMAT_RGBA8888, 0) : nullptr;
        if (g) SDL_FreeSurface(g);
        if (!s) return;
        SDL_LockSurface(s);
        for (int y = 0; y < s->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                                static_cast<size_t>(y) * s->pitch);
            for (int x = 0; x < s->w; ++x) {
                // Faint edge pixels of the smoothing are no visible ink.
                if ((row[x] & 0xFFu) < fonts::kInkAlpha) continue;
                x0 = std::min(x0, ox + x);
                x1 = std::max(x1, ox + x + 1);
                y0 = std::min(y0, oy + y);
                y1 = std::max(y1, oy + y + 1);
            }
        }
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
    });
    if (x0 > x1) return Rect();
    const float top = getContentSize().height;
    return Rect(static_cast<float>(x0), top - static_cast<float>(y1), static_cast<float>(x1 - x0),
                static_cast<float>(y1 - y0));
}

void Label::drawCharMap(Renderer& renderer, const Affine& transform) {
    Color4B tint = modulate(getDisplayedColor(), getDisplayedOpacity(), textColor_);
    if (tint.a == 0 || cells_.empty()) return;
    const int cols = cellW_ > 0 ? sheet_->getPixelsWide() / cellW_ : 0;
    if (cols <= 0) return;
    for (size_t i = 0; i < cells_.size(); ++i) {
        float x0 = static_cast<float>(i) * cellW_;
        Quad q = quadFor(transform, x0, 0, x0 + cellW_, static_cast<float>(cellH_));
        if (!isFinite(q)) {
            logOnce("a non-finite position, scale or rotation", "not drawing a label");
            return;
        }
        Rect src(static_cast<float>((cells_[i] % cols) * cellW_), static_cast<float>((cells_[i] / cols) * cellH_),
                 static_cast<float>(cellW_), static_cast<float>(cellH_));
        renderer.drawTexture(sheet_, src, q, tint, false);
    }
}

void Label::draw(Renderer& renderer, const Affine& transform) {
    if (charMap_ && !sheet_->isPlaceholder()) {
        drawCharMap(renderer, transform);
        return;
    }
    if (!renderer.rasterizesText()) return;
    Color4B tint = modulate(getDisplayedColor(), getDisplayedOpacity(), textColor_);
    if (tint.a == 0) return;
    if (rasterStale_) rasterize();
    if (!raster_ || raster_->getPixelsWide() == 0 || raster_->getPixelsHigh() == 0) return;
    const float w = static_cast<float>(raster_->getPixelsWide());
    const float h = static_cast<float>(raster_->getPixelsHigh());
    // Raster rows run top-down; the box's top edge sits at the content height.
    const float top = std::min(getContentSize().height, h);
    Quad q = quadFor(transform, 0, top - h, w, top);
    if (!isFinite(q)) {
        logOnce("a non-finite position, scale or rotation", "not drawing a label");
        return;
    }
    renderer.drawTexture(raster_, Rect(0, 0, w, h), q, tint, false);
}

}  // namespace engine
