// One line per event, printf-style, through one function.
#pragma once

#include <functional>
#include <string>

namespace engine {

void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Tests capture lines; the default sink writes to stderr. Pass nullptr to restore it.
using LogSink = std::function<void(const std::string& line)>;
void setLogSink(LogSink sink);

}  // namespace engine
