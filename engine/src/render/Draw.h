// Small helpers shared by the drawable nodes and the renderers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/Renderer.h"
#include "engine/Types.h"

namespace engine {

// The node-space rectangle (0,0)-(w,h) carried to design space: the same sums as
// quadFor, with the products by zero left out.
inline Quad quadForSize(const Affine& t, float w, float h) {
    const float aw = t.a * w, bw = t.b * w, ch = t.c * h, dh = t.d * h;
    return Quad{Vec2(t.tx, t.ty), Vec2(aw + t.tx, bw + t.ty), Vec2(aw + ch + t.tx, bw + dh + t.ty),
                Vec2(ch + t.tx, dh + t.ty)};
}

// The node-space rectangle (x0,y0)-(x1,y1) carried to design space.
inline Quad quadFor(const Affine& t, float x0, float y0, float x1, float y1) {
    return Quad{t.apply(Vec2(x0, y0)), t.apply(Vec2(x1, y0)), t.apply(Vec2(x1, y1)),
                t.apply(Vec2(x0, y1))};
}

// The axis-aligned box around the node-space rectangle (0,0)-(w,h) carried by t.
inline Rect boundsOf(const Affine& t, float w, float h) {
    const Vec2 p[4] = {t.apply(Vec2(0, 0)), t.apply(Vec2(w, 0)), t.apply(Vec2(0, h)), t.apply(Vec2(w, h))};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// x - x is 0 for a finite x and NaN for an infinity or a NaN, so one sum tests all eight.
inline bool isFinite(const Quad& q) {
    const float s = ((q.bl.x - q.bl.x) + (q.bl.y - q.bl.y)) + ((q.br.x - q.br.x) + (q.br.y - q.br.y)) +
                    ((q.tr.x - q.tr.x) + (q.tr.y - q.tr.y)) + ((q.tl.x - q.tl.x) + (q.tl.y - q.tl.y));
    return s == 0.f;
}

// Bit for bit: the same inputs give the same sums, so a result computed from them can be kept.
inline bool sameBits(const Affine& a, const Affine& b) { return std::memcmp(&a, &b, sizeof(Affine)) == 0; }

// Text colour or node colour times the displayed colour and opacity of a node.
inline Color4B modulate(const Color3B& c, uint8_t opacity, const Color4B& base = Color4B::WHITE) {
    return Color4B(uint8_t(c.r * base.r / 255), uint8_t(c.g * base.g / 255),
                   uint8_t(c.b * base.b / 255), uint8_t(opacity * base.a / 255));
}

// Logs `what` once per key for the whole run (missing pictures, fonts, bad geometry).
bool logOnce(const std::string& key, const char* what);
// Forgets what logOnce has said, so it says it again (a fresh start, e.g. for each test).
void forgetLoggedOnce();

}  // namespace engine
