#include "TouchScript.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "engine/Director.h"

namespace host {
namespace {

bool finite(float v) { return std::isfinite(v); }

// Far beyond any run (over six months at 60 frames a second), and far enough below the
// top of `long` that a release frame after it cannot overflow.
constexpr long kLastFrame = 1000000000L;

// Hours of continuous dragging, and still a few tens of megabytes in memory.
constexpr size_t kMaxEvents = 1000000;

}  // namespace

bool TouchScript::parse(const std::string& text, std::string& error) {
    std::vector<TouchEvent> out;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    using Phase = TouchEvent::Phase;
    while (std::getline(in, line)) {
        ++lineNo;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream ls(line);
        long frame = 0;
        std::string cmd;
        if (!(ls >> frame)) {
            ls.clear();
            std::string rest;
            if (ls >> rest) {
                error = std::to_string(lineNo) + ": expected a frame number";
                return false;
            }
            continue;  // blank or comment
        }
        if (frame < 0 || !(ls >> cmd)) {
            error = std::to_string(lineNo) + ": expected a frame number and a command";
            return false;
        }
        if (frame > kLastFrame) {
            error = std::to_string(lineNo) + ": frame number above " + std::to_string(kLastFrame);
            return false;
        }
        auto bad = [&](const char* what) {
            error = std::to_string(lineNo) + ": " + what;
            return false;
        };
        float x1 = 0, y1 = 0;
        if (!(ls >> x1 >> y1) || !finite(x1) || !finite(y1)) return bad("expected X Y");
        auto room = [&](size_t events) { return events <= kMaxEvents - out.size(); };
        static const std::string tooMany = "more than " + std::to_string(kMaxEvents) + " touch events in the script";
        if (cmd == "tap") {
            if (!room(2)) return bad(tooMany.c_str());
            out.push_back({frame, Phase::Began, {x1, y1}});
            out.push_back({frame + 1, Phase::Ended, {x1, y1}});
        } else if (cmd == "drag") {
            float x2 = 0, y2 = 0;
            long n = 0;
            if (!(ls >> x2 >> y2 >> n) || !finite(x2) || !finite(y2)) return bad("expected X1 Y1 X2 Y2 FRAMES");
            if (n < 1 || n > 100000) return bad("FRAMES must be from 1 to 100000");
            if (!room(static_cast<size_t>(n) + 2)) return bad(tooMany.c_str());
            out.push_back({frame, Phase::Began, {x1, y1}});
            for (long k = 1; k <= n; ++k) {
                float t = static_cast<float>(k) / static_cast<float>(n);
                out.push_back({frame + k, Phase::Moved, {x1 + (x2 - x1) * t, y1 + (y2 - y1) * t}});
            }
            out.push_back({frame + n, Phase::Ended, {x2, y2}});
        } else if ((cmd == "down" || cmd == "move" || cmd == "up") && !room(1)) {
            return bad(tooMany.c_str());
        } else if (cmd == "down") {
            out.push_back({frame, Phase::Began, {x1, y1}});
        } else if (cmd == "move") {
            out.push_back({frame, Phase::Moved, {x1, y1}});
        } else if (cmd == "up") {
            out.push_back({frame, Phase::Ended, {x1, y1}});
        } else {
            return bad("unknown command (tap, drag, down, move, up)");
        }
        std::string extra;
        if (ls >> extra) return bad("unexpected text after the command");
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const TouchEvent& a, const TouchEvent& b) { return a.frame < b.frame; });
    events_ = std::move(out);
    next_ = 0;
    return true;
}

bool TouchScript::load(const std::string& path, std::string& error) {
    // A folder opens as a stream that reads nothing, and a pipe would be waited on.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = path + " is not a file";
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    if (f.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return parse(ss.str(), error);
}

void TouchScript::deliver(long frame) {
    auto& d = engine::Director::instance();
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const TouchEvent& e = events_[next_++];
        if (e.frame < frame) continue;  // a frame that was never stepped
        switch (e.phase) {
        case TouchEvent::Phase::Began: d.touchBegan(0, e.point); break;
        case TouchEvent::Phase::Moved: d.touchMoved(0, e.point); break;
        case TouchEvent::Phase::Ended: d.touchEnded(0, e.point); break;
        }
    }
}

}  // namespace host
