// SDL2 renderer: a window when there is a display, otherwise an offscreen software
// surface, so captures always hold real pixels.
#include <SDL.h>
#include <SDL_syswm.h>
#include <SDL_ttf.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "engine/App.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "render/Draw.h"
#include "render/Fonts.h"

namespace engine {
namespace {

constexpr int kPlaceholderTextPx = 14;
// Every this many frames, textures not drawn since the last such sweep are let go.
constexpr uint64_t kIdleSweepFrames = 120;
constexpr double kPi = 3.14159265358979323846;

SDL_Color toSdl(const Color4B& c) { return SDL_Color{c.r, c.g, c.b, c.a}; }

// The window destroyed under the program (a window manager's "destroy"): Xlib's own error
// handler would end the process at the next drawing request, before the game saves. Ours
// notes it, and the host ends the way it does when the window is closed.
std::atomic<bool> g_windowLost{false};

int onXError(Display*, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable) {
        if (!g_windowLost.exchange(true)) log("renderer: the window was destroyed; ending");
    } else {
        log("renderer: X error %d on request %d; ignored", int(e->error_code), int(e->request_code));
    }
    return 0;
}

// SDL loads the X library itself; ours goes in only when it is there.
void* xFunction(const char* name) {
    void* x = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x) return nullptr;
    void* f = ::dlsym(x, name);
    ::dlclose(x);  // SDL still holds it
    return f;
}

void catchXErrors() {
    using Setter = XErrorHandler (*)(XErrorHandler);
    if (auto set = reinterpret_cast<Setter>(xFunction("XSetErrorHandler"))) set(onXError);
}

// The replies to what was asked of the X server arrive while our handler is still in place:
// SDL puts Xlib's own back when the video closes, and it would end the process on them.
void settleX(Display* display) {
    using Sync = int (*)(Display*, Bool);
    if (auto sync = reinterpret_cast<Sync>(xFunction("XSync")); sync && display) sync(display, False);
}

class SdlRenderer : public Renderer {
public:
    ~SdlRenderer() override {
        for (auto& t : uploaded_) {
            SDL_DestroyTexture(t.second.sdl);
            t.first->rendererHandle = nullptr;
            t.first->releaseHandle = nullptr;
        }
        for (auto& t : labels_)
            if (t.second.tex) SDL_DestroyTexture(t.second.tex);
        for (auto& t : targets_)
            if (t.sdl) SDL_DestroyTexture(t.sdl);
        if (r_) SDL_DestroyRenderer(r_);
        if (surface_) SDL_FreeSurface(surface_);
        if (window_) SDL_DestroyWindow(window_);
        settleX(xDisplay_);
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Tries the window first when one is wanted. A failed openWindow leaves window_ and r_ null,
    // so the offscreen path starts as if no window had been asked for. False means that not even
    // an offscreen surface or its renderer could be made.
    bool start(int w, int h, bool wantWindow, const std::string& title) {
        if (w <= 0 || h <= 0) {
            log("renderer: a view of size %dx%d; using 1x1", w, h);
            w = std::max(w, 1);
            h = std::max(h, 1);
        }
        frame_ = Size(static_cast<float>(w), static_cast<float>(h));
        design_ = frame_;
        if (wantWindow && openWindow(w, h, title)) return true;
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface_) {
            log("renderer: cannot make an offscreen surface: %s", SDL_GetError());
            return false;
        }
        r_ = SDL_CreateSoftwareRenderer(surface_);
        if (!r_) {
            log("renderer: cannot start the software renderer: %s", SDL_GetError());
            return false;
        }
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
        return true;
    }

    const char* name() const override { return window_ ? "sdl-window" : "sdl-offscreen"; }
    bool hasWindow() const override { return window_ != nullptr; }
    int pixelWidth() const override { return outW(); }
    int pixelHeight() const override { return outH(); }

    void beginFrame(const Color4B& clear) override {
        frameStartCalls_ = drawCalls_;
        // Anything left open by the last frame is closed before the target, clip and mapping are
        // set again.
        closeOpenState();
        SDL_SetRenderTarget(r_, nullptr);
        SDL_RenderSetClipRect(r_, nullptr);
        // Measured every frame, because the window can be resized between frames.
        updateMapping();
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r_, clear.r, clear.g, clear.b, clear.a);
        SDL_RenderClear(r_);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    }

    void endFrame() override {
        closeOpenState();
        // The frame must be read before it is presented, since the back buffer's contents are
        // undefined afterwards. Offscreen this is not needed: the surface keeps its pixels. The
        // request covers one frame only.
        if (window_ && keepNext_) {
            int w = 0, h = 0;
            kept_.clear();
            keptValid_ = readCurrent(w, h, kept_);
            keptW_ = w;
            keptH_ = h;
        }
        keepNext_ = false;
        SDL_RenderPresent(r_);
        drawCallsLastFrame_ = drawCalls_ - frameStartCalls_;
        ++frames_;
        // Runs after the count goes up, so the sweep falls at frames 120, 240 and so on.
        if (frames_ % kIdleSweepFrames == 0) dropIdleTextures();
    }

    void drawTexture(Texture* texture, const Rect& src, const Quad& dst, const Color4B& tint,
                     bool additive) override {
        ++drawCalls_;
        if (!texture || skipDrawing() || !isFinite(dst)) return;
        const int tw = texture->getPixelsWide(), th = texture->getPixelsHigh();
        if (tw <= 0 || th <= 0) return;
        Part part;
        if (partOnTarget(dst, part) == Fit::Off) return;
        bool clear = false;
        SDL_Texture* t = handleFor(texture, clear);
        if (!t) {
            // Its picture has just turned out not to decode: the named box from this frame on.
            if (texture->isPlaceholder()) placeholderBox(dst, texture->getName(), tint);
            return;
        }
        if (clear) return;  // blended or added, a picture with no opaque texel changes nothing
        if (additive) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_ADD);
        copyPart(t, src, dst, part, tint, tw, th);
        if (additive) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    }

    void drawSolid(const Quad& dst, const Color4B& color) override {
        ++drawCalls_;
        if (skipDrawing() || !isFinite(dst) || color.a == 0) return;
        fillQuad(dst, color);
    }

    // SDL clips an upright fill itself: only coordinates beyond what an int holds are brought
    // in. Any other fill is cut to the part on the target, the same all over.
    void fillQuad(const Quad& q, const Color4B& color) {
        Part part;
        const Fit fit = partOnTarget(q, part);
        if (fit == Fit::Off) return;
        Box b;
        if (asBox(q, b) && b.angle == 0.0 && !b.mirrored && !b.upsideDown) {
            SDL_SetRenderDrawColor(r_, color.r, color.g, color.b, color.a);
            const SDL_FRect r = withinReach(b.rect);
            SDL_RenderFillRectF(r_, &r);
            return;
        }
        geometry(nullptr, fit == Fit::Whole ? q : inset(q, float(part.u0), float(part.v0), float(part.u1), float(part.v1)),
                 color, 0, 0, 0, 0);
    }

    // A rectangle far beyond the target (past 2^24 pixels, where a float no longer holds
    // whole pixels) cut to a margin around it, so SDL's int conversion cannot overflow.
    SDL_FRect withinReach(const SDL_FRect& r) const {
        constexpr float kFar = 16777216.f;
        if (std::fabs(r.x) < kFar && std::fabs(r.y) < kFar && std::fabs(r.x + r.w) < kFar &&
            std::fabs(r.y + r.h) < kFar)
            return r;
        const Target* t = currentTarget();
        const float w = static_cast<float>(t ? t->w : outW()), h = static_cast<float>(t ? t->h : outH());
        const float x0 = std::max(r.x, -64.f), y0 = std::max(r.y, -64.f);
        const float x1 = std::min(r.x + r.w, w + 64.f), y1 = std::min(r.y + r.h, h + 64.f);
        return SDL_FRect{x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
    }

    void drawPlaceholder(const Quad& dst, const std::string& label, const Color4B& tint) override {
        ++drawCalls_;
        if (skipDrawing() || !isFinite(dst) || tint.a == 0) return;
        placeholderBox(dst, label, tint);
    }

    void placeholderBox(const Quad& dst, const std::string& label, const Color4B& tint) {
        Color4B fill = placeholderColor(label);
        Color4B body(uint8_t(fill.r * tint.r / 255), uint8_t(fill.g * tint.g / 255),
                     uint8_t(fill.b * tint.b / 255), tint.a);
        Color4B edge(body.r / 3, body.g / 3, body.b / 3, tint.a);
        SDL_FPoint a = map(dst.bl), b = map(dst.br), c = map(dst.tl);
        const float pw = std::hypot(b.x - a.x, b.y - a.y), ph = std::hypot(c.x - a.x, c.y - a.y);
        if (pw < 0.5f || ph < 0.5f) return;
        // A frame of two output pixels (less on tiny boxes), the fill, then the name.
        const float fx = std::min(2.f / pw, 0.25f), fy = std::min(2.f / ph, 0.25f);
        Box box;
        const bool upright = asBox(dst, box) && box.angle == 0.0;
        if (upright) {
            // Each pixel is filled once: software fills cost by the pixel.
            const SDL_FRect& o = box.rect;
            const float ex = fx * pw, ey = fy * ph;
            SDL_FRect inner{o.x + ex, o.y + ey, o.w - 2 * ex, o.h - 2 * ey};
            SDL_FRect frame[4] = {{o.x, o.y, o.w, ey},
                                  {o.x, o.y + o.h - ey, o.w, ey},
                                  {o.x, o.y + ey, ex, o.h - 2 * ey},
                                  {o.x + o.w - ex, o.y + ey, ex, o.h - 2 * ey}};
            for (SDL_FRect& r : frame) r = withinReach(r);
            inner = withinReach(inner);
            SDL_SetRenderDrawColor(r_, edge.r, edge.g, edge.b, edge.a);
            SDL_RenderFillRectsF(r_, frame, 4);
            SDL_SetRenderDrawColor(r_, body.r, body.g, body.b, body.a);
            SDL_RenderFillRectF(r_, &inner);
        } else {
            fillQuad(dst, edge);
            fillQuad(inset(dst, fx, fy, 1.f - fx, 1.f - fy), body);
        }
        drawName(dst, placeholderLabel(label), pw, ph, tint.a);
    }

    // Each entry is already cut to the one below it, so the top alone is the effective clip and
    // popClip only has to drop it. With (0,0,100,100) below, pushing (50,50,100,100) stores
    // (50,50,50,50). Clips that do not meet store an empty rectangle, which makes skipDrawing drop
    // the draws.
    void pushClip(const Rect& r) override {
        auto& stack = clipStack();
        SDL_Rect px = toPixels(r);
        if (!stack.empty()) {
            SDL_Rect out{0, 0, 0, 0};
            if (!SDL_IntersectRect(&px, &stack.back(), &out)) out = SDL_Rect{0, 0, 0, 0};
            px = out;
        }
        stack.push_back(px);
        applyClip();
    }

    void popClip() override {
        auto& stack = clipStack();
        if (!stack.empty()) stack.pop_back();
        applyClip();
    }

    // An entry is pushed even when no SDL texture could be made, so the matching endTarget still
    // finds its own entry. Draws into such a target are dropped by skipDrawing. The new entry
    // starts with no clips, so the clip outside does not cut what is drawn inside.
    void beginTarget(Texture* target, const Color4B& clear) override {
        Target t;
        t.texture = target;
        if (target && target->getPixelsWide() > 0 && target->getPixelsHigh() > 0) {
            t.w = target->getPixelsWide();
            t.h = target->getPixelsHigh();
            t.sdl = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, t.w, t.h);
            if (!t.sdl) logOnce(SDL_GetError(), "renderer: cannot make a render target");
        } else {
            logOnce("a render target of size 0", "renderer");
        }
        targets_.push_back(std::move(t));
        Target& cur = targets_.back();
        if (cur.sdl) {
            SDL_SetRenderTarget(r_, cur.sdl);
            SDL_RenderSetClipRect(r_, nullptr);
            SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(r_, clear.r, clear.g, clear.b, clear.a);
            SDL_RenderClear(r_);
            SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
        }
    }

    // Reads the pixels back into the Texture while the target is still bound, then destroys the
    // SDL texture and returns to the enclosing target. The Texture's new pixels are uploaded when
    // it is next drawn.
    void endTarget() override {
        if (targets_.empty()) {
            logOnce("endTarget without beginTarget", "renderer");
            return;
        }
        Target t = std::move(targets_.back());
        targets_.pop_back();
        if (t.sdl) {
            std::vector<uint32_t> px(static_cast<size_t>(t.w) * static_cast<size_t>(t.h));
            if (SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_RGBA8888, px.data(), t.w * 4) == 0) {
                // Kept bottom row first, as a phone's GL framebuffer holds them: the game flips
                // a sprite of a render texture to show it upright.
                for (int top = 0, bottom = t.h - 1; top < bottom; ++top, --bottom)
                    std::swap_ranges(px.begin() + static_cast<ptrdiff_t>(top) * t.w,
                                     px.begin() + static_cast<ptrdiff_t>(top + 1) * t.w,
                                     px.begin() + static_cast<ptrdiff_t>(bottom) * t.w);
                t.texture->setPixels(t.w, t.h, std::move(px));
            } else
                logOnce(SDL_GetError(), "renderer: cannot read a render target");
            SDL_DestroyTexture(t.sdl);
        }
        // Back to the enclosing target, or the screen.
        SDL_Texture* outer = nullptr;
        // An enclosing target without an SDL texture is passed over here; its draws are skipped
        // anyway.
        for (auto it = targets_.rbegin(); it != targets_.rend(); ++it)
            if (it->sdl) { outer = it->sdl; break; }
        SDL_SetRenderTarget(r_, outer);
        // The clip belongs to the stack that is current again, so it has to be set after the
        // target changes.
        applyClip();
    }

    // False before the first finished frame, as there is nothing to read. In a window the result
    // is the frame last kept through keepNextFrame, if that read succeeded; otherwise the output
    // is read directly.
    bool readPixels(int& w, int& h, std::vector<uint32_t>& rgba) override {
        w = h = 0;
        rgba.clear();
        if (frames_ == 0) return false;
        if (window_) {
            if (keptValid_) {
                w = keptW_;
                h = keptH_;
                rgba = kept_;
                return true;
            }
            // Best effort: not every driver keeps the presented buffer readable.
        }
        return readCurrent(w, h, rgba);
    }

    void keepNextFrame() override { keepNext_ = true; }

    void setDesignSize(const Size& design, const Size& frame) override {
        auto valid = [](const Size& s) {
            return std::isfinite(s.width) && std::isfinite(s.height) && s.width > 0 && s.height > 0;
        };
        // updateMapping divides by the design size, so a zero or non-finite size is refused and
        // the last good one stays in use.
        if (!valid(design) || !valid(frame)) {
            logOnce("a design or frame size that is zero or not a number", "renderer");
            return;
        }
        design_ = design;
        frame_ = frame;
        updateMapping();
    }

    bool pollEvents() override {
        SDL_Event e;
        bool open = !g_windowLost;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !minimized_) {
                    minimized_ = true;
                    if (onBackground_) onBackground_(true);
                } else if ((e.window.event == SDL_WINDOWEVENT_RESTORED ||
                            e.window.event == SDL_WINDOWEVENT_SHOWN ||
                            e.window.event == SDL_WINDOWEVENT_EXPOSED) && minimized_) {
                    minimized_ = false;
                    if (onBackground_) onBackground_(false);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && !mouseDown_) {
                    mouseDown_ = true;
                    Director::instance().touchBegan(0, windowToDesign(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (mouseDown_) Director::instance().touchMoved(0, windowToDesign(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                    mouseDown_ = false;
                    Director::instance().touchEnded(0, windowToDesign(e.button.x, e.button.y));
                }
                break;
            default:
                break;
            }
        }
        return open;
    }

private:
    // One entry of the target stack. `texture` is where endTarget puts the result, `sdl` is what
    // is drawn into, and a null `sdl` marks a target that could not be made.
    struct Target {
        Texture* texture = nullptr;
        SDL_Texture* sdl = nullptr;
        int w = 0, h = 0;
        std::vector<SDL_Rect> clips;
    };
    struct NameTexture {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
    };

    // The application's context attributes, for the OpenGL context an accelerated renderer makes
    // (they must be set before the window exists).
    static void requestContextAttrs() {
        const GLContextAttrs a = App::getGLContextAttrs();
        const std::pair<SDL_GLattr, int> wanted[] = {
            {SDL_GL_RED_SIZE, a.red},     {SDL_GL_GREEN_SIZE, a.green}, {SDL_GL_BLUE_SIZE, a.blue},
            {SDL_GL_ALPHA_SIZE, a.alpha}, {SDL_GL_DEPTH_SIZE, a.depth}, {SDL_GL_STENCIL_SIZE, a.stencil},
        };
        // Values of zero or less leave SDL's default in place. A refusal is logged and the window
        // is still tried.
        for (const auto& w : wanted)
            if (w.second > 0 && SDL_GL_SetAttribute(w.first, w.second) != 0)
                log("renderer: context attribute %d=%d refused: %s", int(w.first), w.second, SDL_GetError());
    }

    bool openWindow(int w, int h, const std::string& title) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            log("renderer: no display (%s); drawing offscreen", SDL_GetError());
            return false;
        }
        videoStarted_ = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
            log("renderer: video driver '%s' shows nothing; drawing offscreen", driver);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            videoStarted_ = false;
            return false;
        }
        // Fit a tall design frame on smaller screens, keeping its shape.
        int ww = w, wh = h;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            float k = std::min({1.f, usable.w * 0.95f / w, usable.h * 0.9f / h});
            ww = std::max(1, static_cast<int>(w * k));
            wh = std::max(1, static_cast<int>(h * k));
        }
        requestContextAttrs();
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                                   SDL_WINDOW_RESIZABLE);
        if (!window_) {
            log("renderer: cannot open a window (%s); drawing offscreen", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            videoStarted_ = false;
            return false;
        }
        r_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!r_) r_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!r_) {
            log("renderer: cannot draw into the window (%s); drawing offscreen", SDL_GetError());
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            videoStarted_ = false;
            return false;
        }
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
        const char* videoDriver = SDL_GetCurrentVideoDriver();
        if (videoDriver && std::strcmp(videoDriver, "x11") == 0) {
            catchXErrors();
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11)
                xDisplay_ = info.info.x11.display;
        }
        logContext();
        return true;
    }

    // What the window draws with; for an OpenGL renderer, the context it got.
    void logContext() const {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(r_, &info) != 0 || !info.name) return;
        // The six-letter prefix also matches "opengles2". Other drivers have no OpenGL attributes
        // to ask for.
        if (std::strncmp(info.name, "opengl", 6) != 0) {
            log("renderer: %s", info.name);
            return;
        }
        const SDL_GLattr attrs[] = {SDL_GL_RED_SIZE,   SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE,
                                    SDL_GL_ALPHA_SIZE, SDL_GL_DEPTH_SIZE, SDL_GL_STENCIL_SIZE};
        int v[6] = {0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 6; ++i) SDL_GL_GetAttribute(attrs[i], &v[i]);
        log("renderer: %s context red %d green %d blue %d alpha %d depth %d stencil %d", info.name, v[0], v[1], v[2],
            v[3], v[4], v[5]);
    }

    // The output's width in pixels: the surface offscreen, else what the renderer reports, which
    // can differ from the window size on a dense display. It is 0 while there is no renderer.
    int outW() const {
        if (surface_) return surface_->w;
        int w = 0, h = 0;
        if (r_) SDL_GetRendererOutputSize(r_, &w, &h);
        return w;
    }
    int outH() const {
        if (surface_) return surface_->h;
        int w = 0, h = 0;
        if (r_) SDL_GetRendererOutputSize(r_, &w, &h);
        return h;
    }

    // Design space, letterboxed and centred in the output.
    void updateMapping() {
        const float ow = static_cast<float>(outW()), oh = static_cast<float>(outH());
        // The smaller ratio fits the whole design into the output. For a 640 x 960 design in 800 x
        // 960 output the ratios are 1.25 and 1, so scale_ is 1, offX_ is 80 and offY_ is 0: a band
        // of 80 pixels on each side.
        scale_ = std::min(ow / design_.width, oh / design_.height);
        // An output of zero size would give scale 0, and windowToDesign divides by it.
        if (!std::isfinite(scale_) || scale_ <= 0.f) scale_ = 1.f;
        offX_ = (ow - design_.width * scale_) / 2.f;
        offY_ = (oh - design_.height * scale_) / 2.f;
        outHf_ = oh;
    }

    // The reverse of map for the screen: window units become output pixels, then the band is taken
    // off, y is turned upwards and the scale is undone. With the 800 x 960 output above, and a
    // window of that size, a click at (80, 960) gives (0, 0), the lower left corner of the design.
    // A point in a band falls outside the design and is passed on as it is.
    Vec2 windowToDesign(int x, int y) const {
        float px = static_cast<float>(x), py = static_cast<float>(y);
        int ww = 0, wh = 0;
        if (window_) SDL_GetWindowSize(window_, &ww, &wh);
        if (ww > 0 && wh > 0) {
            px *= static_cast<float>(outW()) / ww;
            py *= static_cast<float>(outH()) / wh;
        }
        return Vec2((px - offX_) / scale_, (outHf_ - py - offY_) / scale_);
    }

    // Design (or target) coordinates to output pixels, origin top-left.
    SDL_FPoint map(const Vec2& p) const {
        // Inside a target one unit is one pixel, with no band and no scale; only y is turned over.
        if (const Target* t = currentTarget())
            return SDL_FPoint{p.x, static_cast<float>(t->h) - p.y};
        return SDL_FPoint{offX_ + p.x * scale_, outHf_ - (offY_ + p.y * scale_)};
    }

    // The corners are sorted after mapping because y changes direction. Edges are rounded
    // outwards, so a pixel partly covered stays inside the clip: edges at 10.2 and 20.1 give x 10
    // and width 11. A rectangle that is not finite becomes empty.
    SDL_Rect toPixels(const Rect& r) const {
        if (!std::isfinite(r.origin.x) || !std::isfinite(r.origin.y) || !std::isfinite(r.size.width) ||
            !std::isfinite(r.size.height))
            return SDL_Rect{0, 0, 0, 0};
        SDL_FPoint a = map(Vec2(r.getMinX(), r.getMinY())), b = map(Vec2(r.getMaxX(), r.getMaxY()));
        // The limit keeps the conversion to int defined for very large rectangles.
        auto clampi = [](float v) { return static_cast<int>(std::max(-1e6f, std::min(1e6f, v))); };
        int x0 = clampi(std::floor(std::min(a.x, b.x))), x1 = clampi(std::ceil(std::max(a.x, b.x)));
        int y0 = clampi(std::floor(std::min(a.y, b.y))), y1 = clampi(std::ceil(std::max(a.y, b.y)));
        return SDL_Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }

    const Target* currentTarget() const { return targets_.empty() ? nullptr : &targets_.back(); }
    std::vector<SDL_Rect>& clipStack() { return targets_.empty() ? screenClips_ : targets_.back().clips; }

    // A target that could not be made swallows its draws.
    bool skipDrawing() {
        if (!targets_.empty() && !targets_.back().sdl) return true;
        const auto& stack = clipStack();
        return !stack.empty() && (stack.back().w <= 0 || stack.back().h <= 0);
    }

    void applyClip() {
        const auto& stack = clipStack();
        // An empty clip sets no SDL clip at all; skipDrawing keeps the draws out instead.
        if (stack.empty() || stack.back().w <= 0 || stack.back().h <= 0)
            SDL_RenderSetClipRect(r_, nullptr);
        else
            SDL_RenderSetClipRect(r_, &stack.back());
    }

    // Targets are closed through endTarget, so their pixels still reach their textures. The
    // screen's clips come after, since they are the current stack only when no target is left.
    void closeOpenState() {
        if (!targets_.empty()) {
            log("renderer: %zu render target(s) left open; closing", targets_.size());
            while (!targets_.empty()) endTarget();
        }
        if (!screenClips_.empty()) {
            log("renderer: %zu clip(s) left open; closing", screenClips_.size());
            screenClips_.clear();
            applyClip();
        }
    }

    // A quad that is a rectangle in output pixels (any rotation, maybe mirrored), as SDL's
    // copy wants it: centred rect, clockwise angle, mirror flags.
    struct Box {
        SDL_FRect rect;
        double angle = 0.0;
        bool mirrored = false;
        bool upsideDown = false;  // a half turn, taken as flips: exact, as no turn is
    };
    bool asBox(const Quad& q, Box& out) const {
        SDL_FPoint bl = map(q.bl), br = map(q.br), tr = map(q.tr), tl = map(q.tl);
        float ux = br.x - bl.x, uy = br.y - bl.y, vx = tl.x - bl.x, vy = tl.y - bl.y;
        const float w = std::hypot(ux, uy), h = std::hypot(vx, vy);
        if (!(w > 0.f) || !(h > 0.f)) return false;
        const float tol = 0.01f * (w + h);
        if (std::fabs(ux * vx + uy * vy) > tol * std::max(w, h)) return false;  // not square corners
        if (std::fabs(bl.x + ux + vx - tr.x) > tol || std::fabs(bl.y + uy + vy - tr.y) > tol) return false;
        // Upright on screen (y down) means u to the right and v up: a negative cross product.
        out.mirrored = ux * vy - uy * vx > 0;
        if (out.mirrored) {
            ux = -ux;
            uy = -uy;
        }
        double angle = std::atan2(uy, ux) * 180.0 / kPi;
        if (std::fabs(angle) < 1e-3) angle = 0.0;
        if (std::fabs(std::fabs(angle) - 180.0) < 1e-3) {
            angle = 0.0;
            out.mirrored = !out.mirrored;
            out.upsideDown = true;
        }
        out.angle = angle;
        const float cx = bl.x + (br.x - bl.x + vx) / 2.f, cy = bl.y + (br.y - bl.y + vy) / 2.f;
        out.rect = SDL_FRect{cx - w / 2.f, cy - h / 2.f, w, h};
        return true;
    }

    // The part [u0, u1] x [v0, v1] of a quad's own square (u from bl to br, v from bl to tl)
    // that covers all of it that falls on the render target. SDL's software renderer scales a
    // copy that runs off its surface into a surface the size of the whole destination first,
    // so a picture scaled far beyond the screen would cost that whole size at each draw.
    struct Part {
        double u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    };
    enum class Fit { Whole, Part, Off };
    Fit partOnTarget(const Quad& q, Part& part) const {
        const SDL_FPoint a = map(q.bl), b = map(q.br), c = map(q.tr), d = map(q.tl);
        const Target* t = currentTarget();
        const double w = t ? t->w : outW(), h = t ? t->h : outH();
        const double x0 = std::min({a.x, b.x, c.x, d.x}), x1 = std::max({a.x, b.x, c.x, d.x});
        const double y0 = std::min({a.y, b.y, c.y, d.y}), y1 = std::max({a.y, b.y, c.y, d.y});
        if (x0 >= 0 && y0 >= 0 && x1 <= w && y1 <= h) return Fit::Whole;
        if (x1 <= 0 || y1 <= 0 || x0 >= w || y0 >= h) return Fit::Off;
        // The quad is a parallelogram a + u (b - a) + v (d - a): the target's corners (one
        // pixel out, for filtering at its edges) carried back into u and v.
        const double ex = b.x - a.x, ey = b.y - a.y, fx = d.x - a.x, fy = d.y - a.y;
        const double det = ex * fy - ey * fx;
        if (!(std::fabs(det) > 1e-9)) return Fit::Whole;
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        for (const double cx : {-1.0, w + 1.0})
            for (const double cy : {-1.0, h + 1.0}) {
                const double px = cx - a.x, py = cy - a.y;
                const double uv[2] = {(px * fy - py * fx) / det, (ex * py - ey * px) / det};
                for (int k = 0; k < 2; ++k) {
                    lo[k] = std::min(lo[k], uv[k]);
                    hi[k] = std::max(hi[k], uv[k]);
                }
            }
        part.u0 = std::max(0.0, lo[0]);
        part.v0 = std::max(0.0, lo[1]);
        part.u1 = std::min(1.0, hi[0]);
        part.v1 = std::min(1.0, hi[1]);
        if (!(part.u0 < part.u1) || !(part.v0 < part.v1)) return Fit::Off;
        if (part.u0 <= 0 && part.v0 <= 0 && part.u1 >= 1 && part.v1 >= 1) return Fit::Whole;
        return Fit::Part;
    }

    // Widens a part to whole texels and one more on each side (what filtering at its edges
    // reads), so the part is scaled on the same texel grid as the whole. Along the axis the
    // texel at a is origin + a * extent.
    static void toTexels(double& a0, double& a1, double origin, double extent) {
        double t0 = origin + a0 * extent, t1 = origin + a1 * extent;
        if (t0 > t1) std::swap(t0, t1);
        const double lo = std::min(origin, origin + extent), hi = std::max(origin, origin + extent);
        t0 = std::max(lo, std::floor(t0) - 1.0);
        t1 = std::min(hi, std::ceil(t1) + 1.0);
        double b0 = (t0 - origin) / extent, b1 = (t1 - origin) / extent;
        if (b0 > b1) std::swap(b0, b1);
        a0 = std::max(0.0, b0);
        a1 = std::min(1.0, b1);
    }

    // Output pixels per texel above which the part drawn is cut at any point of a texel.
    static constexpr double kTexelCutScale = 16.0;

    // Draws the source rectangle onto the quad, or only the part of both on the target.
    void copyPart(SDL_Texture* t, const Rect& src, const Quad& dst, Part part, const Color4B& tint, int tw, int th) {
        const bool whole = part.u0 <= 0 && part.v0 <= 0 && part.u1 >= 1 && part.v1 >= 1;
        Rect s = src;
        Quad q = dst;
        if (!whole) {
            const SDL_FPoint a = map(dst.bl), b = map(dst.br), d = map(dst.tl);
            const double perTexelU = std::hypot(b.x - a.x, b.y - a.y) / std::max(1e-6f, std::fabs(src.size.width));
            const double perTexelV = std::hypot(d.x - a.x, d.y - a.y) / std::max(1e-6f, std::fabs(src.size.height));
            const bool cutInTexels = perTexelU > kTexelCutScale || perTexelV > kTexelCutScale;
            if (!cutInTexels) {
                // Texel rows run from the bottom of the source (v = 0) to its top (v = 1).
                toTexels(part.u0, part.u1, src.origin.x, src.size.width);
                toTexels(part.v0, part.v1, double(src.origin.y) + src.size.height, -double(src.size.height));
            }
            q = inset(dst, float(part.u0), float(part.v0), float(part.u1), float(part.v1));
            s = Rect(float(src.origin.x + part.u0 * src.size.width),
                     float(src.origin.y + (1.0 - part.v1) * src.size.height),
                     float((part.u1 - part.u0) * src.size.width), float((part.v1 - part.v0) * src.size.height));
            if (cutInTexels) {
                // A few texels fill the target: the part's texture coordinates need not be whole
                // texels, which only a geometry (a fan, which no renderer takes for a copy) carries.
                fan(t, q, tint, s.origin.x / tw, s.origin.y / th, (s.origin.x + s.size.width) / tw,
                    (s.origin.y + s.size.height) / th);
                return;
            }
        }
        if (!copyRect(t, s, q, tint)) {
            const float u0 = s.origin.x / tw, u1 = (s.origin.x + s.size.width) / tw;
            const float v0 = s.origin.y / th, v1 = (s.origin.y + s.size.height) / th;
            geometry(t, q, tint, u0, v0, u1, v1);
        }
    }

    // The fast path of drawTexture: SDL's (rotated) copy; false when the quad is skewed.
    bool copyRect(SDL_Texture* t, const Rect& src, const Quad& dst, const Color4B& tint) {
        Box box;
        if (!asBox(dst, box)) return false;
        float sx = src.origin.x, sy = src.origin.y, sw = src.size.width, sh = src.size.height;
        int flip = (box.mirrored ? SDL_FLIP_HORIZONTAL : 0) | (box.upsideDown ? SDL_FLIP_VERTICAL : 0);
        // A negative source extent reads the picture backwards.
        if (sw < 0) {
            sx += sw;
            sw = -sw;
            flip ^= SDL_FLIP_HORIZONTAL;
        }
        if (sh < 0) {
            sy += sh;
            sh = -sh;
            flip ^= SDL_FLIP_VERTICAL;
        }
        SDL_Rect s{static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy)),
                   static_cast<int>(std::lround(sw)), static_cast<int>(std::lround(sh))};
        if (s.w <= 0 || s.h <= 0) return true;
        SDL_SetTextureColorMod(t, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(t, tint.a);
        SDL_RenderCopyExF(r_, t, &s, &box.rect, box.angle, nullptr, static_cast<SDL_RendererFlip>(flip));
        return true;
    }

    // Points are blended along the bottom and top edges, then between the two, so the inner quad
    // follows any rotation or skew. With 0.02 and 0.98 it leaves 2 percent free on each side.
    static Quad inset(const Quad& q, float x0, float y0, float x1, float y1) {
        auto at = [&q](float u, float v) {
            Vec2 bottom = q.bl + (q.br - q.bl) * u;
            Vec2 top = q.tl + (q.tr - q.tl) * u;
            return bottom + (top - bottom) * v;
        };
        return Quad{at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)};
    }

    // The name, one cached texture per name, centred in the box (pw x ph output pixels),
    // shrunk to fit, kept upright and unmirrored so it stays readable.
    void drawName(const Quad& q, const std::string& text, float pw, float ph, uint8_t alpha) {
        auto it = labels_.find(text);
        if (it == labels_.end()) {
            NameTexture nt;
            if (TTF_Font* f = fonts::fallback(kPlaceholderTextPx)) {
                if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255})) {
                    nt.tex = SDL_CreateTextureFromSurface(r_, s);
                    nt.w = s->w;
                    nt.h = s->h;
                    SDL_FreeSurface(s);
                    if (nt.tex) SDL_SetTextureBlendMode(nt.tex, SDL_BLENDMODE_BLEND);
                }
            }
            it = labels_.emplace(text, nt).first;
        }
        const NameTexture& nt = it->second;
        if (!nt.tex || nt.w <= 0 || nt.h <= 0) return;
        const float natural = currentTarget() ? 1.f : scale_;
        const float k = std::min({natural, (pw - 6.f) / nt.w, (ph - 4.f) / nt.h});
        if (k * nt.h < 5.f) return;  // too small to read
        Box box;
        double angle = 0.0;
        if (asBox(q, box)) {
            angle = box.angle;
            if (box.mirrored && std::cos(angle * kPi / 180.0) < 0) angle += 180.0;
        }
        SDL_FPoint bl = map(q.bl), tr = map(q.tr);
        const float cx = (bl.x + tr.x) / 2.f, cy = (bl.y + tr.y) / 2.f;
        const float w = nt.w * k, h = nt.h * k;
        SDL_FRect rect{cx - w / 2.f, cy - h / 2.f, w, h};
        // The middle of a box far larger than the target may lie far off it.
        const Target* t = currentTarget();
        const float tw = static_cast<float>(t ? t->w : outW()), th = static_cast<float>(t ? t->h : outH());
        const float reach = w + h;
        if (!(cx > -reach && cy > -reach && cx < tw + reach && cy < th + reach)) return;
        SDL_SetTextureAlphaMod(nt.tex, alpha);
        SDL_RenderCopyExF(r_, nt.tex, nullptr, &rect, angle, nullptr, SDL_FLIP_NONE);
    }

    // As geometry, as four triangles around the centre.
    void fan(SDL_Texture* t, const Quad& q, const Color4B& c, float u0, float v0, float u1, float v1) {
        SDL_Color col = toSdl(c);
        const SDL_FPoint bl = map(q.bl), tr = map(q.tr), br = map(q.br), tl = map(q.tl);
        SDL_Vertex v[5] = {
            {bl, col, SDL_FPoint{u0, v1}},
            {br, col, SDL_FPoint{u1, v1}},
            {tr, col, SDL_FPoint{u1, v0}},
            {tl, col, SDL_FPoint{u0, v0}},
            {SDL_FPoint{(bl.x + tr.x) / 2, (bl.y + tr.y) / 2}, col, SDL_FPoint{(u0 + u1) / 2, (v0 + v1) / 2}},
        };
        static const int idx[12] = {4, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0};
        SDL_RenderGeometry(r_, t, v, 5, idx, 12);
    }

    // Two triangles that share the diagonal from bl to tr. v0 is the picture's top row, so it goes
    // to the upper corners. Without a texture the coordinates have no effect and the colour fills
    // the quad.
    void geometry(SDL_Texture* t, const Quad& q, const Color4B& c, float u0, float v0, float u1, float v1) {
        SDL_Color col = toSdl(c);
        SDL_Vertex v[4] = {
            {map(q.bl), col, SDL_FPoint{u0, v1}},
            {map(q.br), col, SDL_FPoint{u1, v1}},
            {map(q.tr), col, SDL_FPoint{u1, v0}},
            {map(q.tl), col, SDL_FPoint{u0, v0}},
        };
        static const int idx[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(r_, t, v, 4, idx, 6);
    }

    // Copies of textures no frame has drawn for a while: a screen left behind, a dialog closed,
    // an effect played. Drawn again, they are uploaded again (a game picture decoded again).
    void dropIdleTextures() {
        for (auto it = uploaded_.begin(); it != uploaded_.end();) {
            // At the sweep on frame 240 a texture last drawn in frame 120 stays and one from frame
            // 119 goes.
            if (frames_ - it->second.drawnIn <= kIdleSweepFrames) {
                ++it;
                continue;
            }
            Texture* tex = it->first;
            // Destroyed directly and not through releaseHandle, which would erase the entry from
            // the map being walked.
            SDL_DestroyTexture(it->second.sdl);
            tex->rendererHandle = nullptr;
            tex->releaseHandle = nullptr;
            tex->rendererRevision = 0;
            it = uploaded_.erase(it);
        }
    }

    // The renderer's copy of the texture, uploaded when new or changed; `clear` tells whether
    // every texel of it is transparent.
    SDL_Texture* handleFor(Texture* tex, bool& clear) {
        auto it = uploaded_.find(tex);
        SDL_Texture* t = nullptr;
        if (it != uploaded_.end()) {
            t = it->second.sdl;
            it->second.drawnIn = frames_;
        }
        const int w = tex->getPixelsWide(), h = tex->getPixelsHigh();
        if (t) {
            int qw = 0, qh = 0;
            SDL_QueryTexture(t, nullptr, nullptr, &qw, &qh);
            if (qw != w || qh != h) {
                SDL_DestroyTexture(t);
                uploaded_.erase(it);
                it = uploaded_.end();
                tex->rendererHandle = nullptr;
                t = nullptr;
            }
        }
        if (!t) {
            // A handle made by another renderer is let go first.
            if (tex->rendererHandle && tex->releaseHandle) tex->releaseHandle(tex->rendererHandle);
            t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STATIC, w, h);
            if (!t) {
                logOnce(tex->getName(), "renderer: cannot upload texture");
                return nullptr;
            }
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            it = uploaded_.insert_or_assign(tex, Uploaded{t, frames_}).first;
            tex->rendererHandle = t;
            tex->rendererRevision = 0;
            tex->releaseHandle = [this, tex](void* h) {
                SDL_DestroyTexture(static_cast<SDL_Texture*>(h));
                uploaded_.erase(tex);
                tex->rendererHandle = nullptr;
            };
        }
        Uploaded& entry = it->second;
        if (tex->rendererRevision != tex->getRevision()) {
            const Texture* reading = tex;
            const bool wasPlaceholder = tex->isPlaceholder();
            const std::vector<uint32_t>& px = reading->pixels();
            if (tex->isPlaceholder() != wasPlaceholder) {
                tex->releaseReloadablePixels();
                return nullptr;
            }
            SDL_UpdateTexture(t, nullptr, px.data(), w * 4);
            entry.clear = std::none_of(px.begin(), px.end(), [](uint32_t p) { return (p & 0xffu) != 0; });
            tex->rendererRevision = tex->getRevision();
            // The texture holds its own copy now; a game picture is decoded again if needed.
            tex->releaseReloadablePixels();
        }
        SDL_SetTextureScaleMode(t, tex->isNearest() ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        clear = entry.clear;
        return t;
    }

    // Reads the output itself in the packed 0xRRGGBBAA layout, top row first. A failed read leaves
    // an empty buffer and a size of 0 x 0.
    bool readCurrent(int& w, int& h, std::vector<uint32_t>& rgba) {
        w = outW();
        h = outH();
        if (w <= 0 || h <= 0) return false;
        rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        SDL_Texture* saved = SDL_GetRenderTarget(r_);
        if (saved) SDL_SetRenderTarget(r_, nullptr);
        int rc = SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_RGBA8888, rgba.data(), w * 4);
        if (saved) SDL_SetRenderTarget(r_, saved);
        if (rc != 0) {
            logOnce(SDL_GetError(), "renderer: cannot read the screen");
            rgba.clear();
            w = h = 0;
            return false;
        }
        return true;
    }

    SDL_Window* window_ = nullptr;
    Display* xDisplay_ = nullptr;  // the X connection of the window, when it is on X
    SDL_Renderer* r_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    bool videoStarted_ = false;
    Size design_{640, 960}, frame_{640, 960};
    float scale_ = 1.f, offX_ = 0.f, offY_ = 0.f, outHf_ = 960.f;
    std::vector<Target> targets_;
    std::vector<SDL_Rect> screenClips_;
    struct Uploaded {
        SDL_Texture* sdl = nullptr;
        uint64_t drawnIn = 0;  // the frame that last drew it
        bool clear = false;    // no texel with any opacity
    };
    // Keyed by Texture pointers that this renderer does not own; the SDL copies are its own.
    std::unordered_map<Texture*, Uploaded> uploaded_;
    std::unordered_map<std::string, NameTexture> labels_;
    // The last kept window frame, which readPixels copies out so it can be read more than once.
    std::vector<uint32_t> kept_;
    int keptW_ = 0, keptH_ = 0;
    bool keptValid_ = false, keepNext_ = false;
    bool mouseDown_ = false, minimized_ = false;
};

}  // namespace

std::unique_ptr<Renderer> createSdlRenderer(int frameWidth, int frameHeight, bool window,
                                            const std::string& title) {
    auto r = std::make_unique<SdlRenderer>();
    // A renderer that fails to start is destroyed on return, which releases whatever it had
    // already made.
    if (!r->start(frameWidth, frameHeight, window, title)) return nullptr;
    return r;
}

}  // namespace engine
