/*
 * Defines the shared constants of the basic geometry and colour types, and the inverse of an
 * affine transform.
 */
#include "engine/Types.h"

namespace engine {

const Vec2 Vec2::ZERO{0.f, 0.f};
const Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT{0.f, 0.f};
const Size Size::ZERO{0.f, 0.f};
const Rect Rect::ZERO{0.f, 0.f, 0.f, 0.f};

const Color3B Color3B::WHITE{255, 255, 255};
const Color3B Color3B::BLACK{0, 0, 0};
const Color3B Color3B::RED{255, 0, 0};
const Color3B Color3B::GREEN{0, 255, 0};
const Color3B Color3B::BLUE{0, 0, 255};
const Color3B Color3B::YELLOW{255, 255, 0};
const Color3B Color3B::ORANGE{255, 127, 0};
const Color3B Color3B::GRAY{166, 166, 166};

const Color4B Color4B::WHITE{255, 255, 255, 255};
const Color4B Color4B::BLACK{0, 0, 0, 255};
const Color4B Color4B::TRANSPARENT_BLACK{0, 0, 0, 0};

const Affine Affine::IDENTITY{};

Affine Affine::inverse() const {
    const float det = a * d - b * c;
    // The all-zero result sends every point to the origin, so callers get finite numbers instead
    // of a division by zero.
    if (det == 0.f || !std::isfinite(det)) {
        // A degenerate transform (scale 0) has no inverse; nothing maps back onto it.
        return Affine{0, 0, 0, 0, 0, 0};
    }
    const float inv = 1.f / det;
    Affine r;
    r.a = d * inv;
    r.b = -b * inv;
    r.c = -c * inv;
    r.d = a * inv;
    // The translation is undone through the inverted matrix: scale 2 with tx 10 gives scale 0.5
    // with tx -5, so 3 maps to 16 and back to 3.
    r.tx = (c * ty - d * tx) * inv;
    r.ty = (b * tx - a * ty) * inv;
    return r;
}

}  // namespace engine
