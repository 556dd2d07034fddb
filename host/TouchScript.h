// Timed touches for runs without a display.
//
// One command per line, '#' starts a comment, coordinates are design points
// (origin bottom-left), FRAME counts from 0 and the events of a frame are sent
// before that frame is stepped:
//   FRAME tap X Y                     press at FRAME, release at FRAME+1
//   FRAME drag X1 Y1 X2 Y2 FRAMES     press at FRAME, move evenly, release at FRAME+FRAMES
//   FRAME down X Y | move X Y | up X Y   single phases (holds, custom paths)
#pragma once

#include <string>
#include <vector>

#include "engine/Types.h"

namespace host {

struct TouchEvent {
    enum class Phase { Began, Moved, Ended };
    long frame = 0;
    Phase phase = Phase::Began;
    engine::Vec2 point;
};

class TouchScript {
public:
    // False with `error` ("LINE: what") on the first line that cannot be read, or the line
    // that takes the script past a million events.
    bool parse(const std::string& text, std::string& error);
    bool load(const std::string& path, std::string& error);
    // Events sorted by frame; events of one frame keep the script's order.
    const std::vector<TouchEvent>& events() const { return events_; }
    // Hands the events of `frame` to the director, in order.
    void deliver(long frame);
    long lastFrame() const { return events_.empty() ? -1 : events_.back().frame; }

private:
    std::vector<TouchEvent> events_;
    size_t next_ = 0;
};

}  // namespace host
