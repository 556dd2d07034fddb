/*
 * Gives missing pictures a stable colour and a short name, and logs repeated problems once. The
 * colour and label come from the name alone, so a picture looks the same in every run.
 */
#include <unordered_set>

#include "engine/Log.h"
#include "render/Draw.h"

namespace engine {

Color4B placeholderColor(const std::string& name) {
    // FNV-1a picks a hue; fixed saturation and lightness keep white text readable.
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    float hue = static_cast<float>(h % 360u);
    const float s = 0.55f, l = 0.42f;
    // Converts HSL to RGB. Here c is 0.462 and m is 0.189, so channels run from 48 to 166; hue 0
    // gives (166, 48, 48).
    float c = (1.f - std::fabs(2.f * l - 1.f)) * s;
    float x = c * (1.f - std::fabs(std::fmod(hue / 60.f, 2.f) - 1.f));
    float m = l - c / 2.f;
    float r = 0, g = 0, b = 0;
    if (hue < 60) { r = c; g = x; }
    else if (hue < 120) { r = x; g = c; }
    else if (hue < 180) { g = c; b = x; }
    else if (hue < 240) { g = x; b = c; }
    else if (hue < 300) { r = x; b = c; }
    else { r = c; b = x; }
    auto to8 = [m](float v) { return static_cast<uint8_t>(std::lround((v + m) * 255.f)); };
    return Color4B(to8(r), to8(g), to8(b), 255);
}

// "ui/play.png" becomes "play". A leading dot is kept, so ".png" stays whole, and a name ending in
// a slash gives "?".
std::string placeholderLabel(const std::string& name) {
    std::string base = name;
    size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos) base = base.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
    return base.empty() ? std::string("?") : base;
}

namespace {
std::unordered_set<std::string>& loggedOnce() {
    static std::unordered_set<std::string> seen;
    return seen;
}
}  // namespace

void forgetLoggedOnce() { loggedOnce().clear(); }

bool logOnce(const std::string& key, const char* what) {
    // The message is part of the key, so two different problems with one name are both logged.
    std::string line = std::string(what) + ": " + key;
    if (!loggedOnce().insert(line).second) return false;
    log("%s", line.c_str());
    return true;
}

}  // namespace engine
