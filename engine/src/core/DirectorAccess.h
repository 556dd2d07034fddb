// What nodes tell the director about themselves (internal).
#pragma once

namespace engine {

class TouchListener;

struct DirectorAccess {
    // A listener is going away: it leaves any touch it claimed; deleted now, or
    // after the dispatch that may be running its callback.
    static void listenerGone(TouchListener* l);
};

}  // namespace engine
