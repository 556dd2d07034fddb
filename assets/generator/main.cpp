// Draws the game's pictures, number sheets and sounds from the tables in assets/ and links
// the game's font names to installed fonts. The build runs it; nothing it writes is kept in git.
//
//   qv_assetgen --pictures pictures.tsv --sounds sounds.tsv --fonts fonts.tsv
//               --regular FONT --bold FONT --out DIR
//
// Every row of a table names one file, so a drawn picture can later be replaced by a real one
// of the same name and size.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Straight (not premultiplied) 8-bit colour. Alpha defaults to opaque, so code that sets just r, g
// and b gets a solid colour.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Accepts RRGGBB or RRGGBBAA with an optional leading '#'. The length alone decides between the
// two: eight digits put alpha in the lowest byte, and any other length is read as RGB with alpha
// left at 255. "#FF800040" gives r 255, g 128, b 0, a 64. An empty string or text without hex
// digits parses as 0, which is opaque black.
Rgba parseColour(const std::string& hex) {
    Rgba c;
    std::string h = hex[0] == '#' ? hex.substr(1) : hex;
    unsigned long v = std::strtoul(h.c_str(), nullptr, 16);
    if (h.size() == 8) {
        c.r = (v >> 24) & 255;
        c.g = (v >> 16) & 255;
        c.b = (v >> 8) & 255;
        c.a = v & 255;
    } else {
        c.r = (v >> 16) & 255;
        c.g = (v >> 8) & 255;
        c.b = v & 255;
    }
    return c;
}

// Scales brightness and leaves alpha alone. Below 1 the channel is multiplied; from 1 up it moves
// towards 255 by the part above 1, so bright colours wash out instead of overflowing. A channel of
// 100 becomes 50 at 0.5, 138 at 1.25 and 255 at 2.0, which makes 2.0 plain white whatever the
// input.
Rgba shade(Rgba c, float f) {
    auto s = [f](uint8_t v) {
        float x = f >= 1.f ? v + (255 - v) * (f - 1.f) : v * f;
        return static_cast<uint8_t>(std::clamp(x, 0.f, 255.f));
    };
    return Rgba{s(c.r), s(c.g), s(c.b), c.a};
}

Rgba withAlpha(Rgba c, uint8_t a) {
    c.a = a;
    return c;
}

// A straight-alpha RGBA canvas with source-over painting.
class Canvas {
public:
    // The canvas starts fully transparent, so whatever a shape leaves unpainted stays see-through
    // in the saved picture.
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, 0) {}
    int w() const { return w_; }
    int h() const { return h_; }

    // The one place where pixels are written: the other drawing methods end up here and rely on
    // its bounds check, so they may be handed coordinates off the canvas. Fully transparent
    // colours are dropped, which means that painting with alpha 0 cannot erase.
    void blend(int x, int y, Rgba c) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || c.a == 0) return;
        uint32_t& d = px_[static_cast<size_t>(y) * w_ + x];
        // An opaque source, or an empty pixel under it, needs no mixing. Taking the source as it
        // is also keeps its exact colour and alpha when a translucent shape lands on bare canvas.
        if (c.a == 255 || (d >> 24) == 0) {
            d = (static_cast<uint32_t>(c.a) << 24) | (c.r << 16) | (c.g << 8) | c.b;
            return;
        }
        float sa = c.a / 255.f;
        float da = ((d >> 24) & 255) / 255.f;
        // Source-over for straight alpha: the colours are weighted by their alphas and then
        // divided by the resulting alpha, since the stored channels are not premultiplied. White
        // at alpha 128 over opaque black gives oa = 1 and a channel of 255 * 0.502 = 128.
        float oa = sa + da * (1 - sa);
        if (oa <= 0) return;
        auto mix = [&](int shift, uint8_t s) {
            float dv = ((d >> shift) & 255);
            return static_cast<uint32_t>(std::lround((s * sa + dv * da * (1 - sa)) / oa)) & 255;
        };
        uint32_t r = mix(16, c.r), g = mix(8, c.g), b = mix(0, c.b);
        d = (static_cast<uint32_t>(std::lround(oa * 255)) << 24) | (r << 16) | (g << 8) | b;
    }

    // Covers each pixel the box touches, without antialiasing: x from 2.3 to 4.1 fills columns 2,
    // 3 and 4. Two translucent boxes meeting at a fractional edge therefore both blend into the
    // shared column.
    void rect(float x0, float y0, float x1, float y1, Rgba c) {
        for (int y = std::max(0, (int)std::floor(y0)); y < std::min(h_, (int)std::ceil(y1)); ++y)
            for (int x = std::max(0, (int)std::floor(x0)); x < std::min(w_, (int)std::ceil(x1)); ++x) blend(x, y, c);
    }

    // Vertical gradient from `top` to `bottom`.
    void gradient(Rgba top, Rgba bottom) {
        for (int y = 0; y < h_; ++y) {
            // The last row reaches t = 1 exactly; a canvas one row high takes the top colour,
            // which avoids a division by zero.
            float t = h_ > 1 ? static_cast<float>(y) / (h_ - 1) : 0.f;
            Rgba c{static_cast<uint8_t>(top.r + (bottom.r - top.r) * t), static_cast<uint8_t>(top.g + (bottom.g - top.g) * t),
                   static_cast<uint8_t>(top.b + (bottom.b - top.b) * t), static_cast<uint8_t>(top.a + (bottom.a - top.a) * t)};
            for (int x = 0; x < w_; ++x) blend(x, y, c);
        }
    }

    void roundRect(float x0, float y0, float x1, float y1, float r, Rgba c) {
        // The radius may not exceed half the shorter side. Otherwise the lower bound passed to
        // clamp below would be above the upper one, which std::clamp does not allow.
        r = std::min({r, (x1 - x0) / 2, (y1 - y0) / 2});
        for (int y = std::max(0, (int)std::floor(y0)); y < std::min(h_, (int)std::ceil(y1)); ++y) {
            for (int x = std::max(0, (int)std::floor(x0)); x < std::min(w_, (int)std::ceil(x1)); ++x) {
                float px = x + 0.5f, py = y + 0.5f;
                // Moves the pixel's centre to the nearest point of the box shrunk by r and paints
                // when that point is within r. Along the sides this changes nothing; it cuts just
                // the corners. For a box from 0 to 10 with r 3, pixel (0, 0) is 2.5 away on both
                // axes, 12.5 > 9, so it is skipped, while (1, 0) gives 8.5 and is painted.
                float cx = std::clamp(px, x0 + r, x1 - r), cy = std::clamp(py, y0 + r, y1 - r);
                float dx = px - cx, dy = py - cy;
                if (dx * dx + dy * dy <= r * r) blend(x, y, c);
            }
        }
    }

    // A rounded box with an outline of `line` pixels.
    void framedBox(float x0, float y0, float x1, float y1, float r, float line, Rgba fill, Rgba outline) {
        roundRect(x0, y0, x1, y1, r, outline);
        roundRect(x0 + line, y0 + line, x1 - line, y1 - line, std::max(0.f, r - line), fill);
    }

    void ellipse(float cx, float cy, float rx, float ry, Rgba c) {
        // framedEllipse relies on this: when the outline is as thick as the radius, the inner
        // ellipse has nothing to paint, and the tests below would divide by zero or by a negative
        // radius.
        if (rx <= 0 || ry <= 0) return;
        for (int y = std::max(0, (int)std::floor(cy - ry)); y < std::min(h_, (int)std::ceil(cy + ry)); ++y) {
            for (int x = std::max(0, (int)std::floor(cx - rx)); x < std::min(w_, (int)std::ceil(cx + rx)); ++x) {
                float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
                if (dx * dx + dy * dy <= 1.f) blend(x, y, c);
            }
        }
    }

    void framedEllipse(float cx, float cy, float rx, float ry, float line, Rgba fill, Rgba outline) {
        ellipse(cx, cy, rx, ry, outline);
        ellipse(cx, cy, rx - line, ry - line, fill);
    }

    // Soft round glow: alpha falls from the centre to the rim.
    void glow(float cx, float cy, float rx, float ry, Rgba c) {
        for (int y = std::max(0, (int)std::floor(cy - ry)); y < std::min(h_, (int)std::ceil(cy + ry)); ++y) {
            for (int x = std::max(0, (int)std::floor(cx - rx)); x < std::min(w_, (int)std::ceil(cx + rx)); ++x) {
                float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
                float d = dx * dx + dy * dy;
                // Few alpha steps keep the files small.
                if (d < 1.f) blend(x, y, withAlpha(c, static_cast<uint8_t>(static_cast<int>(c.a * (1.f - d)) & 0xF0)));
            }
        }
    }

    // Even-odd scanline fill.
    void polygon(const std::vector<std::pair<float, float>>& pts, Rgba c) {
        if (pts.size() < 3) return;
        float minY = pts[0].second, maxY = pts[0].second;
        for (auto& p : pts) {
            minY = std::min(minY, p.second);
            maxY = std::max(maxY, p.second);
        }
        for (int y = std::max(0, (int)std::floor(minY)); y < std::min(h_, (int)std::ceil(maxY)); ++y) {
            float sy = y + 0.5f;
            std::vector<float> xs;
            for (size_t i = 0; i < pts.size(); ++i) {
                auto a = pts[i], b = pts[(i + 1) % pts.size()];
                // Counting a vertex that lies on the scanline as above it makes the two edges
                // sharing it agree, so the number of crossings stays even and the pairs match up.
                // Horizontal edges fail the test too, which keeps b.second - a.second from being
                // zero.
                if ((a.second <= sy) != (b.second <= sy)) xs.push_back(a.first + (sy - a.second) / (b.second - a.second) * (b.first - a.first));
            }
            std::sort(xs.begin(), xs.end());
            // Paints pixels whose centre lies from the left crossing up to, but not including, the
            // right one. Crossings at 2.2 and 5.6 fill columns 2 to 5. Shapes that share an edge
            // thus do not blend into the same pixel twice.
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = std::max(0, (int)std::ceil(xs[i] - 0.5f)); x < std::min(w_, (int)std::ceil(xs[i + 1] - 0.5f)); ++x) blend(x, y, c);
        }
    }

    // Builds 2 * points corners that alternate between the outer and inner radius. With sin for x
    // and -cos for y, the first outer corner points straight up at turn 0, and a positive turn, in
    // radians, rotates clockwise on screen.
    void star(float cx, float cy, float outer, float inner, int points, float turn, Rgba c) {
        std::vector<std::pair<float, float>> pts;
        for (int i = 0; i < points * 2; ++i) {
            float a = turn + static_cast<float>(M_PI) * i / points;
            float r = (i % 2) ? inner : outer;
            pts.push_back({cx + r * std::sin(a), cy - r * std::cos(a)});
        }
        polygon(pts, c);
    }

    void line(float x0, float y0, float x1, float y1, float width, Rgba c) {
        float dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
        if (len <= 0) return;
        // Half the width along the line's normal; adding and subtracting it at both ends gives the
        // four corners of a rectangle. The ends are cut flat at the given points, without caps.
        float nx = -dy / len * width / 2, ny = dx / len * width / 2;
        polygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, c);
    }

    // Paints an SDL surface (any format) at (x, y), tinted with the text colour it was made in.
    void paint(SDL_Surface* s, int x, int y) {
        // Converting first gives one known layout, 0xAARRGGBB in a uint32_t, whatever format the
        // text renderer returned. The copy is freed here; the caller still owns `s`.
        SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        if (!conv) return;
        SDL_LockSurface(conv);
        for (int sy = 0; sy < conv->h; ++sy) {
            // Rows are found through pitch, in bytes, because SDL may pad them beyond w * 4.
            const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + sy * conv->pitch);
            for (int sx = 0; sx < conv->w; ++sx) {
                uint32_t p = row[sx];
                blend(x + sx, y + sy, Rgba{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                                          static_cast<uint8_t>(p >> 24)});
            }
        }
        SDL_UnlockSurface(conv);
        SDL_FreeSurface(conv);
    }

    // Blends another canvas with its top-left corner at (x, y). Its transparent pixels leave the
    // target as it was, and parts that fall outside are cut off.
    void paintCanvas(const Canvas& o, int x, int y) {
        for (int sy = 0; sy < o.h_; ++sy)
            for (int sx = 0; sx < o.w_; ++sx) {
                const uint32_t v = o.px_[static_cast<size_t>(sy) * o.w_ + sx];
                blend(x + sx, y + sy, Rgba{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
                                           static_cast<uint8_t>(v >> 24)});
            }
    }

    bool save(const std::string& path) const {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return false;
        SDL_LockSurface(s);
        for (int y = 0; y < h_; ++y)
            std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, &px_[static_cast<size_t>(y) * w_], static_cast<size_t>(w_) * 4);
        SDL_UnlockSurface(s);
        int rc = IMG_SavePNG(s, path.c_str());
        SDL_FreeSurface(s);
        return rc == 0;
    }

private:
    int w_, h_;
    // Row by row from the top, each pixel as 0xAARRGGBB with straight alpha; blend, paintCanvas
    // and save depend on this layout.
    std::vector<uint32_t> px_;
};

// Opens font sizes on demand and keeps them until destruction. It owns the handles, so callers
// must not close what get returns, and the object should be passed by reference, because a copy
// would close the same handles again. It has to be destroyed before TTF_Quit.
class Fonts {
public:
    Fonts(std::string regular, std::string bold) : regular_(std::move(regular)), bold_(std::move(bold)) {}
    ~Fonts() {
        for (auto& [k, f] : open_)
            if (f) TTF_CloseFont(f);
    }
    TTF_Font* get(int px, bool bold) {
        px = std::clamp(px, 4, 400);
        // Size and weight share one integer key, with the weight in the lowest bit: 20 regular is
        // 40 and 20 bold is 41. The clamp comes first, so requests above 400 reuse the entry for
        // 400.
        int key = px * 2 + (bold ? 1 : 0);
        auto it = open_.find(key);
        if (it != open_.end()) return it->second;
        TTF_Font* f = TTF_OpenFont((bold ? bold_ : regular_).c_str(), px);
        // A failed open is stored as null as well, so later requests for that size get null at
        // once instead of trying the file again. Callers have to check for it.
        open_[key] = f;
        return f;
    }

private:
    std::string regular_, bold_;
    std::map<int, TTF_Font*> open_;
};

// Writes `text` centred in the box, shrunk until it fits, with an outline for contrast.
void drawText(Canvas& c, Fonts& fonts, const std::string& text, float x0, float y0, float x1, float y1, Rgba colour,
              Rgba outline, bool bold = true) {
    if (text.empty() || x1 - x0 < 4 || y1 - y0 < 4) return;
    std::vector<std::string> lines;
    std::stringstream in(text);
    // '|' in a label starts a new line. Since the text is not empty, there is at least one line
    // here, and the division by lines.size() below is sound.
    std::string part;
    while (std::getline(in, part, '|')) lines.push_back(part);
    const float boxW = x1 - x0, boxH = y1 - y0;
    // Starts at 80% of a line's share of the height, at most 64. Two lines in a box 40 high start
    // at 16.
    int px = static_cast<int>(std::min(boxH / lines.size() * 0.8f, 64.f));
    int border = px >= 16 ? 2 : 1;
    // Shrinks by a tenth at a time, and by 1 below 20: 64, 58, 53, 48 and so on. The larger steps
    // keep down the number of font sizes that Fonts has to open.
    for (; px >= 6; px -= std::max(1, px / 10)) {
        TTF_Font* f = fonts.get(px, bold);
        if (!f) return;
        int widest = 0;
        for (auto& l : lines) {
            int w = 0, h = 0;
            TTF_SizeUTF8(f, l.c_str(), &w, &h);
            widest = std::max(widest, w);
        }
        if (widest + 2 * border <= boxW && TTF_FontLineSkip(f) * static_cast<int>(lines.size()) <= boxH) break;
    }
    // When nothing fitted, the loop leaves px below 6, and the text is drawn at 6 even though it
    // may run over the box.
    px = std::max(px, 6);
    border = px >= 16 ? 2 : 1;
    TTF_Font* f = fonts.get(px, bold);
    if (!f) return;
    const int skip = TTF_FontLineSkip(f);
    float y = y0 + (boxH - skip * static_cast<float>(lines.size())) / 2;
    for (auto& l : lines) {
        SDL_Color fg{colour.r, colour.g, colour.b, 255};
        SDL_Color bg{outline.r, outline.g, outline.b, 255};
        // The outline is a setting of the cached font itself, not of one call. It must be back at
        // 0 before the front is rendered, and also because a later label may get the same font and
        // measure its text with it.
        TTF_SetFontOutline(f, border);
        SDL_Surface* back = TTF_RenderUTF8_Blended(f, l.c_str(), bg);
        TTF_SetFontOutline(f, 0);
        SDL_Surface* front = TTF_RenderUTF8_Blended(f, l.c_str(), fg);
        if (back && front) {
            int x = static_cast<int>(x0 + (boxW - front->w) / 2);
            // The outlined rendering is larger by `border` on each side, so it starts that much
            // further up and left to sit evenly around the front. It goes first, as the front must
            // cover its middle. An outline colour with alpha 0 leaves it out.
            if (outline.a) c.paint(back, x - border, static_cast<int>(y) - border);
            c.paint(front, x, static_cast<int>(y));
        }
        if (back) SDL_FreeSurface(back);
        if (front) SDL_FreeSurface(front);
        // Advances even when a line could not be rendered, so the lines after it keep their
        // places.
        y += skip;
    }
}

// One row of the picture table after parsing. `label` is text for most shapes, but the hero reads
// it as a direction and digits as the first character of the sheet. `w` is the width of the
// picture, or of one cell for digits.
struct Picture {
    std::string path, shape, label;
    int w = 0, h = 0;
    Rgba colour;
    // Counted from 1, so "3/8" is the third of eight; frames = 1 means a still picture.
    int frame = 1, frames = 1;
    // Where the label goes ("x,y,w,h" from the top-left) when the layout puts something
    // else over the shape's own place for it; w 0 means the shape's place.
    float boxX = 0, boxY = 0, boxW = 0, boxH = 0;
};

// The label's box: the row's own when it gives one, else the shape's.
void labelBox(const Picture& p, float& x0, float& y0, float& x1, float& y1) {
    if (p.boxW <= 0 || p.boxH <= 0) return;
    x0 = p.boxX;
    y0 = p.boxY;
    x1 = p.boxX + p.boxW;
    y1 = p.boxY + p.boxH;
}

void drawLabel(Canvas& c, Fonts& fonts, const Picture& p, const std::string& text, float x0, float y0, float x1, float y1,
               Rgba colour, Rgba outline) {
    labelBox(p, x0, y0, x1, y1);
    drawText(c, fonts, text, x0, y0, x1, y1, colour, outline);
}

Rgba kInk{24, 20, 30, 255};
Rgba kWhite{255, 255, 255, 255};
// A boss's eye whites and horns, in colours nothing else is drawn in: a screen shows where its
// face and head are.
Rgba kEyeWhite{255, 250, 232, 255};
Rgba kHorn{240, 230, 200, 255};

// Frame f of n as a phase in [0, 1).
float phase(const Picture& p) { return p.frames > 1 ? static_cast<float>(p.frame - 1) / p.frames : 0.f; }

void drawHero(Canvas& c, const Picture& p) {
    const float w = c.w(), h = c.h(), ph = phase(p);
    const std::string& dir = p.label;  // front, back, left, right, birth
    const bool birth = dir == "birth";
    // Odd frames step one way and even frames the other; a still picture stands with its legs
    // level.
    const float step = p.frames > 1 ? (p.frame % 2 ? -1.f : 1.f) : 0.f;
    Rgba body = p.colour, dark = shade(p.colour, 0.55f);
    if (birth) {
        // Rising from a ring of light: the figure grows with the frame.
        float grow = 0.35f + 0.65f * (p.frame / static_cast<float>(p.frames));
        c.glow(w / 2, h * 0.8f, w * 0.5f, h * 0.2f, withAlpha(shade(body, 1.6f), 200));
        Canvas tmp(c.w(), c.h());
        float bh = h * 0.55f * grow, bw = w * 0.5f * grow;
        c.roundRect(w / 2 - bw / 2, h - bh - h * 0.08f, w / 2 + bw / 2, h - h * 0.08f, bw * 0.3f, withAlpha(body, 230));
        c.ellipse(w / 2, h - bh - h * 0.08f, bw * 0.4f, bw * 0.4f, withAlpha(shade(body, 1.3f), 230));
        return;
    }
    // Legs (alternating by frame), body, head.
    float legY = h * 0.72f;
    // The legs come first so that the body hides their upper ends; the head then overlaps the top
    // of the body, and the face goes on last.
    c.line(w * 0.42f, legY, w * 0.40f + step * w * 0.08f, h - 1, w * 0.14f, dark);
    c.line(w * 0.58f, legY, w * 0.60f - step * w * 0.08f, h - 1, w * 0.14f, dark);
    float headRy = h * 0.17f, headY = h * 0.24f, eyeY = h * 0.25f, bodyTop = h * 0.38f;
    float hairY = h * 0.2f, hairRy = h * 0.1f;
    // The head's height is capped at 1.3 times its width, which takes effect once the picture is
    // more than about 1.84 times as high as wide. At 40 by 80, 13.6 exceeds 12.48, so the head
    // shrinks to 12.48, its centre moves up from 19.2 to 18.1 and the body starts at 28.2 instead
    // of 30.4.
    if (headRy > w * 0.24f * 1.3f) {
        // A slim, tall figure keeps a round head from the same top; the body reaches up to it.
        headRy = w * 0.24f * 1.3f;
        headY = h * 0.07f + headRy;
        eyeY = headY + h * 0.01f;
        bodyTop = headY + headRy - h * 0.03f;
        hairY = headY - h * 0.04f;
        hairRy = headRy * 0.6f;
    }
    c.framedBox(w * 0.22f, bodyTop, w * 0.78f, h * 0.78f, w * 0.12f, 1.5f, body, kInk);
    c.framedEllipse(w / 2, headY, w * 0.24f, headRy, 1.5f, Rgba{250, 220, 190, 255}, kInk);
    // The face tells the direction.
    if (dir == "front") {
        c.ellipse(w * 0.42f, eyeY, 1.6f, 1.8f, kInk);
        c.ellipse(w * 0.58f, eyeY, 1.6f, 1.8f, kInk);
    } else if (dir == "left") {
        c.ellipse(w * 0.36f, eyeY, 1.6f, 1.8f, kInk);
    } else if (dir == "right") {
        c.ellipse(w * 0.64f, eyeY, 1.6f, 1.8f, kInk);
    } else if (dir == "back") {
        c.ellipse(w / 2, hairY, w * 0.22f, hairRy, dark);
    }
    // Weapon arm swings with the frame.
    float arm = ph * 2 * static_cast<float>(M_PI);
    float ax = dir == "left" ? w * 0.18f : w * 0.82f;
    c.line(ax, h * 0.45f, ax + std::sin(arm) * w * 0.1f, h * 0.2f, 2.f, Rgba{220, 220, 230, 255});
}

// Everything is measured from the canvas, not from the picture's size or box. That lets
// drawPicture hand in a smaller canvas to fit the boss into a part of the picture.
void drawBoss(Canvas& c, const Picture& p) {
    const float w = c.w(), h = c.h(), ph = phase(p);
    const float bob = std::sin(ph * 2 * static_cast<float>(M_PI)) * h * 0.03f;
    const float stride = p.frames > 1 ? (p.frame % 2 ? -1.f : 1.f) : 0.f;
    Rgba body = p.colour, dark = shade(p.colour, 0.5f), light = shade(p.colour, 1.35f);
    // Feet.
    c.framedEllipse(w * 0.3f + stride * w * 0.05f, h * 0.92f, w * 0.13f, h * 0.07f, 3, dark, kInk);
    c.framedEllipse(w * 0.7f - stride * w * 0.05f, h * 0.92f, w * 0.13f, h * 0.07f, 3, dark, kInk);
    // Horns, body, belly.
    c.polygon({{w * 0.25f, h * 0.3f + bob}, {w * 0.12f, h * 0.04f}, {w * 0.38f, h * 0.2f + bob}}, kHorn);
    c.polygon({{w * 0.75f, h * 0.3f + bob}, {w * 0.88f, h * 0.04f}, {w * 0.62f, h * 0.2f + bob}}, kHorn);
    c.framedEllipse(w / 2, h * 0.52f + bob, w * 0.44f, h * 0.38f, 4, body, kInk);
    c.ellipse(w / 2, h * 0.62f + bob, w * 0.26f, h * 0.2f, light);
    // Arms swing by frame.
    float sw = std::sin(ph * 2 * static_cast<float>(M_PI)) * h * 0.08f;
    c.framedEllipse(w * 0.08f, h * 0.55f + sw, w * 0.08f, h * 0.16f, 3, dark, kInk);
    c.framedEllipse(w * 0.92f, h * 0.55f - sw, w * 0.08f, h * 0.16f, 3, dark, kInk);
    // Eyes and mouth.
    c.framedEllipse(w * 0.38f, h * 0.4f + bob, w * 0.07f, h * 0.06f, 2, kEyeWhite, kInk);
    c.framedEllipse(w * 0.62f, h * 0.4f + bob, w * 0.07f, h * 0.06f, 2, kEyeWhite, kInk);
    c.ellipse(w * 0.38f + stride * 3, h * 0.41f + bob, w * 0.03f, h * 0.03f, kInk);
    c.ellipse(w * 0.62f + stride * 3, h * 0.41f + bob, w * 0.03f, h * 0.03f, kInk);
    // The mouth opens on odd frames and half closes on even ones; the 2 pixels added below keep it
    // visible on small pictures.
    float open = 0.03f + 0.03f * (p.frame % 2);
    c.framedEllipse(w / 2, h * 0.56f + bob, w * 0.14f, h * open + 2, 2, Rgba{120, 20, 30, 255}, kInk);
}

// Bat wings rising from the shoulders of the figure in the picture's box to the picture's top,
// kept to the box's columns; they beat with the frame.
void drawWings(Canvas& c, const Picture& p) {
    const float bx = p.boxX, bw = p.boxW, by = p.boxY, bh = p.boxH;
    // The tips reach where a boss's horns would, under the HP frame's lower half.
    const float top = c.h() * 0.04f, root = by + bh * 0.28f;
    const float beat = std::sin(phase(p) * 2 * static_cast<float>(M_PI)) * bw * 0.03f;
    Rgba skin = shade(p.colour, 0.7f), bone = shade(p.colour, 0.4f);
    for (float side : {-1.f, 1.f}) {
        // x measured from the box's middle outwards, y down from the wing's top to its root.
        auto at = [&](float out, float down) {
            // `side` mirrors one set of points into both wings. With the box at x 10 and 100 wide,
            // out = 0.98 lands at 11 on the left and 109 on the right, so values up to 1 stay
            // within the box's columns.
            return std::make_pair(bx + bw / 2 + side * (bw / 2) * out, top + (root - top) * down);
        };
        const std::vector<std::pair<float, float>> wing = {
            at(0.3f, 1.f), at(0.5f + beat / bw, 0.f), at(0.98f, 0.3f), at(0.9f, 1.05f),
            at(0.75f, 0.9f), at(0.62f, 1.1f), at(0.48f, 0.95f)};
        c.polygon(wing, kInk);
        // The membrane, inset from the ink towards the wing's middle.
        float mx = 0, my = 0;
        for (auto& q : wing) {
            mx += q.first / static_cast<float>(wing.size());
            my += q.second / static_cast<float>(wing.size());
        }
        std::vector<std::pair<float, float>> inner;
        for (auto& q : wing) inner.push_back({mx + (q.first - mx) * 0.93f, my + (q.second - my) * 0.97f});
        c.polygon(inner, skin);
        // The arm to the tip and the fingers spreading from it.
        c.line(wing[0].first, wing[0].second, wing[1].first, wing[1].second, 5, bone);
        // Point 1 is the tip; points 2, 4 and 6 are outer corners of the lower edge and side,
        // where the fingers end. Changing the order of the points above means changing these
        // indices too.
        for (int i : {2, 4, 6}) c.line(wing[1].first, wing[1].second, wing[i].first, wing[i].second, 3, bone);
    }
}

void drawEffect(Canvas& c, const Picture& p) {
    const float w = c.w(), h = c.h(), ph = phase(p);
    // Grows to full size on the last frame: frame 1 of 4 gives 0.66, frame 4 gives 1.
    const float grow = p.frames > 1 ? 0.55f + 0.45f * p.frame / p.frames : 1.f;
    c.glow(w / 2, h / 2, w / 2 * grow, h / 2 * grow, withAlpha(p.colour, 200));
    float r = std::min(w, h) / 2 * grow;
    // An eight-pointed star looks the same after turning 45 degrees, which is pi / 4. One loop
    // turns it by just that much, so the last frame leads into the first without a jump.
    c.star(w / 2, h / 2, r * 0.9f, r * 0.4f, 8, ph * static_cast<float>(M_PI) / 4, withAlpha(shade(p.colour, 1.4f), 220));
    c.ellipse(w / 2, h / 2, r * 0.25f, r * 0.25f, withAlpha(kWhite, 230));
}

void drawWall(Canvas& c, const Picture& p, bool left) {
    const float w = c.w(), h = c.h();
    Rgba stone = p.colour, mortar = shade(p.colour, 0.6f);
    // The whole wall is filled with mortar and the stones are laid over it, each inset by 2
    // pixels, which leaves joints 4 pixels wide.
    c.rect(0, 0, w, h, mortar);
    const float bh = 24, bw = 56;
    int row = 0;
    for (float y = 0; y < h; y += bh, ++row) {
        // Odd rows start half a stone to the left of the edge, so the vertical joints do not line
        // up from row to row; the canvas cuts off the part outside.
        float off = (row % 2) ? bw / 2 : 0;
        for (float x = -off; x < w; x += bw) c.rect(x + 2, y + 2, x + bw - 2, y + bh - 2, shade(stone, 0.9f + 0.1f * ((row + (int)(x / bw)) % 3)));
    }
    // A dark edge along the bottom and a banner in the floor's colour toward the outer side.
    c.rect(0, h - std::max(4.f, h * 0.12f), w, h, shade(stone, 0.45f));
    // Both banners are 40 wide and stand 80 pixels from their outer edge: on a wall 400 wide the
    // right one spans 280 to 320.
    float bx = left ? 80 : w - 120;
    c.framedBox(bx, 0, bx + 40, h * 0.8f, 4, 2, shade(stone, 1.4f), kInk);
}

// The rows and columns of a rendered glyph that hold ink: [x0, x1) and [y0, y1).
struct Ink {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

Ink inkOf(SDL_Surface* s) {
    // Starts inside out, with the minimum at the far edge and the maximum at 0, so the first inked
    // pixel sets all four sides. A glyph without ink leaves x1 at 0 and is returned as an empty
    // box.
    Ink k{s->w, s->h, 0, 0};
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!conv) return Ink{};
    SDL_LockSurface(conv);
    for (int y = 0; y < conv->h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch);
        for (int x = 0; x < conv->w; ++x) {
            // Faint antialiased edge pixels do not count, as they would make the box wider than
            // the glyph looks.
            if ((row[x] >> 24) < 32) continue;
            k.x0 = std::min(k.x0, x);
            k.y0 = std::min(k.y0, y);
            k.x1 = std::max(k.x1, x + 1);
            k.y1 = std::max(k.y1, y + 1);
        }
    }
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
    if (k.x1 <= k.x0) return Ink{};
    return k;
}

// A number label steps by whole cells, so each glyph fills its cell: the font is the largest
// whose widest digit fits the cell, and every glyph stands on the digits' common baseline.
void drawDigits(Canvas& c, Fonts& fonts, const Picture& p) {
    // The label is the first character, then what its cell shows when that differs; cells run
    // up to '9'.
    const unsigned char first = p.label.empty() ? ',' : static_cast<unsigned char>(p.label[0]);
    // The rest of the label replaces the glyph in cell 0 while the cell keeps its position. A
    // label of one character shows that character itself.
    const std::string firstShows = p.label.size() > 1 ? p.label.substr(1) : std::string();
    const int cell = p.w, cellH = c.h();
    const int border = cellH >= 24 ? 2 : 1;
    const SDL_Color fg{p.colour.r, p.colour.g, p.colour.b, 255};
    const SDL_Color bg{kInk.r, kInk.g, kInk.b, 255};
    int px = cellH * 2;
    Ink zero;
    TTF_Font* f = nullptr;
    // Measures the ink of "0", not the font's line height, so the glyphs fill the cell without the
    // blank space a font keeps around them. Sizes above 400 come back as 400 from Fonts, so those
    // first rounds repeat the same test.
    for (; px >= 6; --px) {
        f = fonts.get(px, true);
        if (!f) return;
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, "0", fg);
        if (!s) return;
        zero = inkOf(s);
        SDL_FreeSurface(s);
        // Leaves room for the outline on both sides and one spare pixel. For a cell of 20 by 30
        // the border is 2, so the ink may be at most 15 wide and 25 high.
        if (zero.x1 - zero.x0 + 2 * border <= cell - 1 && zero.y1 - zero.y0 + 2 * border <= cellH - 1) break;
    }
    if (!f) return;
    // Centres the ink of "0" and uses the same offset for the other glyphs, which keeps them on
    // one baseline; centring each by its own ink would lift a comma to the middle. With a cell
    // height of 40 and ink from 10 to 36, top is -3 and the zero covers rows 7 to 32.
    const int top = (cellH - (zero.y1 - zero.y0)) / 2 - zero.y0;
    int n = 0;
    for (unsigned ch = first; ch <= '9'; ++ch, ++n) {
        const std::string text = n == 0 && !firstShows.empty() ? firstShows : std::string(1, static_cast<char>(ch));
        TTF_SetFontOutline(f, border);
        SDL_Surface* back = TTF_RenderUTF8_Blended(f, text.c_str(), bg);
        TTF_SetFontOutline(f, 0);
        SDL_Surface* front = TTF_RenderUTF8_Blended(f, text.c_str(), fg);
        if (back && front) {
            const Ink k = inkOf(front);
            // Centres each glyph's own ink across its cell, whatever its side bearings. In cell 3
            // of width 20, ink from 2 to 12 gives 60 + 5 - 2 = 63, so the ink covers 65 to 74
            // within the cell's 60 to 79.
            const int x = n * cell + (cell - (k.x1 - k.x0)) / 2 - k.x0;
            // Outside its cell a glyph would show in the next one.
            Canvas glyph(cell, cellH);
            glyph.paint(back, x - n * cell - border, top - border);
            glyph.paint(front, x - n * cell, top);
            c.paintCanvas(glyph, n * cell, 0);
        }
        if (back) SDL_FreeSurface(back);
        if (front) SDL_FreeSurface(front);
    }
}

// Chooses the drawing by the shape's name and scales it to the canvas. A name that is not listed
// ends in the last branch as a plain labelled box, so a misspelt shape still yields a picture and
// no error.
void drawPicture(Canvas& c, Fonts& fonts, const Picture& p) {
    const float w = c.w(), h = c.h();
    // Corner radius and line width follow the shorter side: at 64 by 64 they are 11.5 and 2.7, and
    // the line does not go below 1.
    const float r = std::min(w, h) * 0.18f;
    const float line = std::max(1.f, std::min(w, h) / 24.f);
    const Rgba col = p.colour;
    const std::string& s = p.shape;
    const std::string pip = p.frames > 1 ? std::to_string(p.frame) : "";
    if (s == "backdrop") {
        c.gradient(shade(col, 1.25f), shade(col, 0.45f));
        for (int i = 0; i < 6; ++i) c.rect(0, h * (0.55f + 0.07f * i), w, h * (0.55f + 0.07f * i) + 3, withAlpha(shade(col, 0.7f), 120));
        drawLabel(c, fonts, p, p.label, w * 0.1f, h * 0.4f, w * 0.9f, h * 0.52f, kWhite, kInk);
    } else if (s == "scene") {
        // A story picture: a frame, a horizon and a sun whose place moves with the page.
        c.gradient(shade(col, 1.3f), shade(col, 0.5f));
        c.ellipse(w * (0.2f + 0.6f * phase(p)), h * 0.3f, w * 0.12f, w * 0.12f, Rgba{255, 230, 150, 230});
        c.rect(0, h * 0.65f, w, h, shade(col, 0.35f));
        drawLabel(c, fonts, p, p.label, w * 0.1f, h * 0.05f, w * 0.9f, h * 0.15f, kWhite, kInk);
    } else if (s == "fill") {
        c.rect(0, 0, w, h, col);
    } else if (s == "panel") {
        // Pages lay their texts from 20 inside a frame's edge: the border stays thinner.
        const float edge = std::clamp(line, 3.f, 10.f);
        c.framedBox(0, 0, w, h, std::min(r, 24.f), edge, col, shade(col, 2.0f));
        // A highlight just inside the border, clear of the rows that pages lay from near the top.
        c.rect(edge + 8, edge + 2, w - edge - 8, edge + 4, withAlpha(kWhite, 60));
        drawLabel(c, fonts, p, p.label, w * 0.1f, 6, w * 0.9f, std::min(h * 0.2f, 40.f), kWhite, kInk);
    } else if (s == "button" || s == "pressed") {
        const bool down = s == "pressed";
        Rgba face = down ? shade(col, 0.75f) : col;
        c.framedBox(0, 0, w, h, r, line + 1, face, kInk);
        if (!down) c.roundRect(line * 2, line * 2, w - line * 2, h * 0.45f, r * 0.6f, withAlpha(kWhite, 70));
        // A pressed button has a darker face, no highlight and a label 2 pixels lower; the outer
        // shape stays the same, so the two pictures can be swapped in place.
        float dy = down ? 2.f : 0.f;
        drawLabel(c, fonts, p, p.label, line * 2 + 2, line * 2 + dy, w - line * 2 - 2, h - line * 2 + dy, kWhite, kInk);
    } else if (s == "round") {
        c.framedEllipse(w / 2, h / 2, w / 2, h / 2, line + 1, col, kInk);
        c.ellipse(w / 2, h * 0.35f, w * 0.3f, h * 0.15f, withAlpha(kWhite, 70));
        drawLabel(c, fonts, p, p.label, w * 0.15f, h * 0.15f, w * 0.85f, h * 0.85f, kWhite, kInk);
    } else if (s == "icon") {
        c.framedBox(0, 0, w, h, r, line, col, kInk);
        // The frame number goes on a line of its own below the label, through drawText's '|':
        // "Axe" as frame 2 is drawn from "Axe|2".
        drawLabel(c, fonts, p, p.label + (pip.empty() ? "" : "|" + pip), line, line, w - line, h - line, kWhite, kInk);
    } else if (s == "arrow") {
        // An arrow pointing left and no text, so a copy drawn mirrored reads as well.
        c.polygon({{w * 0.04f, h / 2}, {w * 0.4f, h * 0.06f}, {w * 0.4f, h * 0.3f}, {w * 0.96f, h * 0.3f},
                   {w * 0.96f, h * 0.7f}, {w * 0.4f, h * 0.7f}, {w * 0.4f, h * 0.94f}},
                  kInk);
        c.polygon({{w * 0.1f, h / 2}, {w * 0.37f, h * 0.15f}, {w * 0.37f, h * 0.36f}, {w * 0.92f, h * 0.36f},
                   {w * 0.92f, h * 0.64f}, {w * 0.37f, h * 0.64f}, {w * 0.37f, h * 0.85f}},
                  col);
    } else if (s == "title") {
        drawLabel(c, fonts, p, p.label, 0, 0, w, h, col, kInk);
    } else if (s == "frame") {
        c.framedBox(0, 0, w, h, r, std::max(2.f, line), Rgba{0, 0, 0, 0}, col);
        c.roundRect(line + 2, line + 2, w - line - 2, h - line - 2, r, withAlpha(shade(col, 0.3f), 110));
    } else if (s == "bar") {
        c.framedBox(0, 0, w, h, h / 2, 1, col, shade(col, 0.5f));
        c.rect(h / 2, h * 0.2f, w - h / 2, h * 0.4f, withAlpha(kWhite, 80));
    } else if (s == "hero") {
        drawHero(c, p);
    } else if (s == "boss" || s == "winged") {
        // The box, when given, is where the body goes: the layout puts the boss's HP frame or
        // the casino button over the rest, or the monster book crops it. A winged boss's wings
        // fill its columns above the body.
        if (p.boxW > 0 && p.boxH > 0) {
            if (s == "winged") drawWings(c, p);
            // Drawing on a canvas of the box's size scales the boss to the box and also clips it
            // there. The wings are already on the picture by then, so the body lies in front of
            // them.
            Canvas body(static_cast<int>(p.boxW), static_cast<int>(p.boxH));
            drawBoss(body, p);
            c.paintCanvas(body, static_cast<int>(p.boxX), static_cast<int>(p.boxY));
        } else {
            drawBoss(c, p);
        }
    } else if (s == "shadow") {
        // The colour supplies nothing but the alpha; the shadow itself is black. It narrows by 8%
        // of its full width per frame, so frame 4 is 76% as wide as frame 1.
        c.ellipse(w / 2, h / 2, w / 2 * (1.f - 0.08f * (p.frame - 1)), h / 2, withAlpha(Rgba{0, 0, 0, 255}, col.a));
    } else if (s == "disc") {
        c.framedEllipse(w / 2, h / 2, w / 2, h / 2, std::max(1.f, h / 10), shade(col, 0.8f), kInk);
        c.ellipse(w / 2, h * 0.4f, w * 0.35f, h * 0.25f, withAlpha(shade(col, 1.3f), 200));
    } else if (s == "effect") {
        drawEffect(c, p);
    } else if (s == "glow") {
        c.glow(w / 2, h / 2, w / 2, h / 2, col);
    } else if (s == "spirit") {
        // A summoned spirit: a big winged figure whose wings beat with the frame.
        float beat = std::sin(phase(p) * 2 * static_cast<float>(M_PI));
        c.glow(w / 2, h / 2, w / 2, h / 2, withAlpha(shade(col, 1.5f), 120));
        c.polygon({{w / 2, h * 0.4f}, {w * 0.05f, h * (0.2f + 0.1f * beat)}, {w * 0.2f, h * 0.6f}}, shade(col, 1.2f));
        c.polygon({{w / 2, h * 0.4f}, {w * 0.95f, h * (0.2f + 0.1f * beat)}, {w * 0.8f, h * 0.6f}}, shade(col, 1.2f));
        c.framedEllipse(w / 2, h * 0.55f, w * 0.18f, h * 0.3f, 3, col, kInk);
        c.framedEllipse(w / 2, h * 0.22f, w * 0.1f, h * 0.09f, 3, shade(col, 1.4f), kInk);
        drawLabel(c, fonts, p, p.label, w * 0.3f, h * 0.82f, w * 0.7f, h * 0.97f, kWhite, kInk);
    } else if (s == "fireball") {
        // The two cores pulse between 0.7 and 1 of their size, while the glow behind them stays
        // constant.
        float flick = 0.85f + 0.15f * std::sin(phase(p) * 2 * static_cast<float>(M_PI));
        c.glow(w / 2, h / 2, w / 2, h / 2, withAlpha(col, 220));
        c.ellipse(w / 2, h * 0.55f, w * 0.3f * flick, h * 0.3f * flick, shade(col, 1.3f));
        c.ellipse(w / 2, h * 0.58f, w * 0.14f * flick, h * 0.14f * flick, Rgba{255, 250, 200, 255});
    } else if (s == "wall_left") {
        drawWall(c, p, true);
    } else if (s == "wall_right") {
        drawWall(c, p, false);
    } else if (s == "digits") {
        drawDigits(c, fonts, p);
    } else if (s == "base") {
        // The main base: a keep with a gate, its banner in the role colour.
        c.framedBox(w * 0.1f, h * 0.25f, w * 0.9f, h, 6, 4, shade(col, 0.8f), kInk);
        // Five battlements, each a tenth of the width and starting 0.17 apart, so the last ends at
        // 0.88. They reach down to 0.27 and overlap the keep's top edge at 0.25, which leaves no
        // gap.
        for (int i = 0; i < 5; ++i) c.rect(w * (0.1f + 0.17f * i), h * 0.15f, w * (0.1f + 0.17f * i) + w * 0.1f, h * 0.27f, shade(col, 0.8f));
        c.framedBox(w * 0.4f, h * 0.6f, w * 0.6f, h, w * 0.1f, 3, Rgba{60, 40, 30, 255}, kInk);
        drawLabel(c, fonts, p, p.label, w * 0.15f, h * 0.3f, w * 0.85f, h * 0.55f, kWhite, kInk);
    } else {
        c.framedBox(0, 0, w, h, r, line, col, kInk);
        drawLabel(c, fonts, p, p.label, line, line, w - line, h - line, kWhite, kInk);
    }
}

// Splits a tab-separated file into rows, skipping blank lines and lines that start with '#'. A
// file that cannot be opened gives no rows.
std::vector<std::vector<std::string>> readTable(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Tables saved with Windows line ends would otherwise carry '\r' in their last column.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t')) cols.push_back(col);
        rows.push_back(cols);
    }
    return rows;
}

bool makeParent(const fs::path& file) {
    std::error_code ec;
    // The return value says whether a directory was created, not whether one is there. The error
    // code is the right test, because a directory that already exists is no failure.
    fs::create_directories(file.parent_path(), ec);
    return !ec;
}

// --- sounds -------------------------------------------------------------------------------

constexpr int kRate = 11025;

// Writes a plain 44-byte WAV header and the samples: 8 bits, mono, unsigned, with silence at 128.
// The lambdas write integers in the host's byte order, which is what RIFF needs on a little-endian
// machine.
bool writeWav(const std::string& path, const std::vector<uint8_t>& samples) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(samples.size());
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus the samples.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    // Bytes per second. It equals the sample rate because a frame is one byte; another sample
    // width or channel count would change this and the two fields after it.
    u32(kRate);
    u16(1);
    u16(8);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
    return static_cast<bool>(out);
}

// Kinds: beep (a tone that fades), rise and fall (sweeps), noise (a burst), roll (a drum
// roll), chime (two notes), music (a looping four-bar tune on the given root).
std::vector<uint8_t> synth(const std::string& kind, float seconds, float freq, uint32_t seed) {
    const int n = std::max(1, static_cast<int>(seconds * kRate));
    std::vector<uint8_t> out(static_cast<size_t>(n));
    // The generator below consists of shifts and XORs, so a state of 0 would stay 0 for good;
    // setting the lowest bit rules that out. The same seed gives the same noise.
    uint32_t rng = seed | 1;
    auto noise = [&rng]() {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        return (rng & 0xFFFF) / 32768.f - 1.f;
    };
    // Phases are summed sample by sample instead of computed from t, so the wave stays continuous
    // when the frequency changes within a sweep or between notes.
    double ph = 0, ph2 = 0;
    float lowpass = 0;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate, u = static_cast<float>(i) / n;
        float v = 0;
        // The first 5 ms and the last 10 ms are ramped from and to silence, since a wave that
        // starts or stops away from zero makes a click.
        const float fadeIn = std::min(1.f, t / 0.005f), fadeOut = std::min(1.f, (seconds - t) / 0.01f);
        if (kind == "beep") {
            ph += 2 * M_PI * freq / kRate;
            v = static_cast<float>(std::sin(ph)) * (1 - u);
        } else if (kind == "rise" || kind == "fall") {
            // Sweeps between freq and three times freq: at 200 the rise goes from 200 to 600 and
            // the fall from 600 to 200.
            float f = kind == "rise" ? freq * (1 + 2 * u) : freq * (3 - 2 * u);
            ph += 2 * M_PI * f / kRate;
            v = static_cast<float>(std::sin(ph)) * (1 - u * 0.7f);
        } else if (kind == "noise") {
            // A one-pole low-pass: the higher freq is, the closer the output follows the raw
            // noise. A freq of 1000 gives a factor of 0.54, and from about 1838 on the noise
            // passes unfiltered.
            lowpass += (noise() - lowpass) * std::clamp(freq / kRate * 6.f, 0.01f, 1.f);
            v = lowpass * 2.f * (1 - u) * (1 - u);
        } else if (kind == "roll") {
            // Eighteen strokes a second, each fading from full to nothing; this kind does not use
            // freq.
            float hit = std::fmod(t * 18.f, 1.f);
            lowpass += (noise() - lowpass) * 0.2f;
            v = lowpass * 2.f * (1 - hit) * 0.8f;
        } else if (kind == "chime") {
            // The second note starts at 40% of the length and is a fifth higher; both fade over
            // their own span.
            float f = u < 0.4f ? freq : freq * 1.5f;
            ph += 2 * M_PI * f / kRate;
            float local = u < 0.4f ? u / 0.4f : (u - 0.4f) / 0.6f;
            v = static_cast<float>(std::sin(ph)) * (1 - local);
        } else if (kind == "music") {
            // Eight notes a bar over a bass, chosen so the end joins the start.
            static const int steps[16] = {0, 4, 7, 12, 7, 4, 0, 4, 5, 9, 12, 9, 7, 11, 14, 11};
            const float beat = seconds / 16.f;
            // Divides the length into 16 equal steps. The cap at 15 keeps rounding near the end
            // from reading past the table.
            const int k = std::min(15, static_cast<int>(t / beat));
            const float local = std::fmod(t, beat) / beat;
            const float f = freq * std::pow(2.f, steps[k] / 12.f);
            ph += 2 * M_PI * f / kRate;
            // The bass lies an octave below the root and holds the first note of each group of
            // four, so its offsets are 0, 7, 5 and 7 semitones. A semitone is a factor of
            // 2^(1/12), so a step of 12 doubles the frequency.
            ph2 += 2 * M_PI * (freq / 2) * std::pow(2.f, steps[(k / 4) * 4] / 12.f) / kRate;
            v = 0.5f * static_cast<float>(std::sin(ph) > 0 ? 1 : -1) * 0.3f * (1 - local * 0.8f) + 0.45f * static_cast<float>(std::sin(ph2));
        } else {
            // A kind that is not listed gives a steady tone.
            ph += 2 * M_PI * freq / kRate;
            v = static_cast<float>(std::sin(ph));
        }
        v *= fadeIn * fadeOut * 0.6f;
        // Maps -1..1 to 2..254 around the midpoint 128. The clamp matters for noise, where the
        // doubled amplitude can still exceed 1 after the factor of 0.6.
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(128 + std::lround(std::clamp(v, -1.f, 1.f) * 126));
    }
    return out;
}

// Draws every `workers`-th row starting at `first`; the exit code counts the failures.
int drawPictures(const std::vector<std::vector<std::string>>& rows, int first, int workers, const std::string& regular,
                 const std::string& bold, const fs::path& out) {
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "assetgen: no font library: %s\n", TTF_GetError());
        return 1;
    }
    int failures = 0;
    {
        // The inner block makes Fonts close its handles before TTF_Quit runs below; closing a font
        // after the library has shut down is not allowed.
        Fonts fonts(regular, bold);
        // Tries both faces once at the start, so a wrong font path stops the worker with one
        // message instead of yielding pictures without text.
        if (!fonts.get(20, false) || !fonts.get(20, true)) {
            std::fprintf(stderr, "assetgen: cannot open %s or %s\n", regular.c_str(), bold.c_str());
            return 1;
        }
        for (size_t i = static_cast<size_t>(first); i < rows.size(); i += static_cast<size_t>(workers)) {
            const auto& row = rows[i];
            // path, width, height, colour, shape, label, frame (i/n)
            if (row.size() < 5) {
                std::fprintf(stderr, "assetgen: short row for %s\n", row.empty() ? "?" : row[0].c_str());
                ++failures;
                continue;
            }
            Picture p;
            p.path = row[0];
            p.w = std::atoi(row[1].c_str());
            p.h = std::atoi(row[2].c_str());
            p.colour = parseColour(row[3]);
            p.shape = row[4];
            p.label = row.size() > 5 ? row[5] : "";
            // Both numbers are reset on a mismatch because sscanf may already have stored the
            // first one: "3" alone would leave frame at 3.
            if (row.size() > 6 && std::sscanf(row[6].c_str(), "%d/%d", &p.frame, &p.frames) != 2) p.frame = p.frames = 1;
            // Column 7 is the label box; column 8 says why the size is what it is.
            if (row.size() > 7 && !row[7].empty() &&
                std::sscanf(row[7].c_str(), "%f,%f,%f,%f", &p.boxX, &p.boxY, &p.boxW, &p.boxH) != 4) {
                std::fprintf(stderr, "assetgen: bad label box for %s\n", p.path.c_str());
                ++failures;
                continue;
            }
            if (p.w <= 0 || p.h <= 0 || p.w > 4096 || p.h > 4096) {
                std::fprintf(stderr, "assetgen: bad size for %s\n", p.path.c_str());
                ++failures;
                continue;
            }
            // A number sheet's width is one cell; the sheet holds the cells up to '9'.
            int width = p.w;
            if (p.shape == "digits") {
                unsigned firstChar = p.label.empty() ? ',' : static_cast<unsigned char>(p.label[0]);
                // One cell for each character from the first to '9': a label of "0" gives 10
                // cells, and no label gives 14.
                width = p.w * static_cast<int>('9' - firstChar + 1);
            }
            Canvas c(width, p.h);
            drawPicture(c, fonts, p);
            const fs::path file = out / p.path;
            if (!makeParent(file) || !c.save(file.string())) {
                std::fprintf(stderr, "assetgen: cannot write %s\n", file.string().c_str());
                ++failures;
            }
        }
    }
    TTF_Quit();
    // A process's exit status keeps just 8 bits, so 256 failures would arrive as 0 and look like
    // success.
    return std::min(failures, 100);
}

int arg(int argc, char** argv, const char* name, std::string& out) {
    // Stops one short of the end, so an option without a value after it counts as missing. The
    // first match wins, and `out` is left alone when there is none.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) {
            out = argv[i + 1];
            return 1;
        }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string pictures, sounds, fontsTable, regular, bold, outDir;
    if (!arg(argc, argv, "--pictures", pictures) || !arg(argc, argv, "--sounds", sounds) ||
        !arg(argc, argv, "--fonts", fontsTable) || !arg(argc, argv, "--regular", regular) || !arg(argc, argv, "--bold", bold) ||
        !arg(argc, argv, "--out", outDir)) {
        std::fprintf(stderr,
                     "usage: %s --pictures T --sounds T --fonts T --regular FONT --bold FONT --out DIR\n", argv[0]);
        return 2;
    }
    int failures = 0;
    const fs::path out(outDir);
    const auto rows = readTable(pictures);
    // Pictures are drawn by a few worker processes, each with its own font library; most of
    // the time goes into compressing PNGs.
    const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    std::vector<pid_t> children;
    for (int k = 0; k < workers; ++k) {
        pid_t pid = fork();
        if (pid < 0) {
            std::perror("assetgen: fork");
            return 1;
        }
        // The child inherits the rows read above. _exit ends it right here, so it neither goes on
        // to the sounds nor runs the parent's exit handlers and stdio buffers a second time.
        if (pid == 0) _exit(drawPictures(rows, k, workers, regular, bold, out));
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        // A worker that was killed by a signal counts as failed too. This adds one per worker, not
        // per picture; the messages on stderr name the pictures.
        if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
    std::printf("assetgen: %zu pictures\n", rows.size());

    int soundCount = 0;
    uint32_t seed = 1;
    for (const auto& row : readTable(sounds)) {
        // path, seconds, kind, frequency
        if (row.size() < 4) {
            ++failures;
            continue;
        }
        const fs::path file = out / row[0];
        // The seed depends on the row's position among the complete rows, so repeated builds give
        // identical noise, while inserting a row changes the noise of those after it.
        auto samples = synth(row[2], std::strtof(row[1].c_str(), nullptr), std::strtof(row[3].c_str(), nullptr), seed++ * 2654435761u);
        if (!makeParent(file) || !writeWav(file.string(), samples)) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", file.string().c_str());
            ++failures;
        }
        ++soundCount;
    }
    std::printf("assetgen: %d sounds\n", soundCount);

    for (const auto& row : readTable(fontsTable)) {
        // name, regular|bold: a link to the installed face, so no font is copied.
        if (row.size() < 2) {
            ++failures;
            continue;
        }
        const fs::path file = out / row[0];
        std::error_code ec;
        makeParent(file);
        // create_symlink fails when the name is already taken, so a link from an earlier run has
        // to go first. remove deletes the link and not the font it points to, and a missing file
        // is no error.
        fs::remove(file, ec);
        // Any word other than "bold" selects the regular face. The path is stored in the link as
        // given, and a relative one would be resolved from the link's own directory, so the font
        // options should be absolute paths.
        fs::create_symlink(row[1] == "bold" ? bold : regular, file, ec);
        if (ec) {
            std::fprintf(stderr, "assetgen: cannot link %s: %s\n", file.string().c_str(), ec.message().c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
