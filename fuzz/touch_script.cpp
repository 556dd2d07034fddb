// The desktop program's touch scripts.
#include <cstdlib>
#include <string>

#include "FuzzTarget.h"
#include "TouchScript.h"

QV_FUZZ_TARGET(touch_script) {
    host::TouchScript script;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!script.parse(text, error)) {
        // A refusal names its line.
        if (error.empty() || error[0] < '1' || error[0] > '9') std::abort();
        return 0;
    }
    long previous = 0;
    for (const host::TouchEvent& e : script.events()) {
        if (e.frame < previous) std::abort();
        previous = e.frame;
    }
    if (script.events().size() > 1000000) std::abort();
    return 0;
}
