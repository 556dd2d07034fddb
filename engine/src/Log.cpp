/*
 * Formats a printf-style message into a single line and hands it to the installed sink, or to
 * stderr when none is set. Both functions share one mutex and one sink, made on first use and
 * never destroyed, so static destructors that log still find them.
 */
#include "engine/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {

std::mutex& sinkMutex() {
    static std::mutex* m = new std::mutex();
    return *m;
}

LogSink& sinkRef() {
    static LogSink* s = new LogSink();
    return *s;
}

}  // namespace

void log(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    std::string line;
    if (n < 0) {
        line = fmt;
    } else if (static_cast<size_t>(n) < sizeof buf) {
        line.assign(buf, static_cast<size_t>(n));
    } else {
        // n leaves out the terminator: 1023 fits buf, while 1024 comes here, needs 1025 bytes and
        // is cut back to 1024 below.
        line.resize(static_cast<size_t>(n) + 1);
        va_start(ap, fmt);
        std::vsnprintf(&line[0], line.size(), fmt, ap);
        va_end(ap);
        line.resize(static_cast<size_t>(n));
    }
    // One event, one line, whatever the text it quotes (server replies, file names).
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }

    std::lock_guard<std::mutex> lock(sinkMutex());
    LogSink& sink = sinkRef();
    if (sink) {
        // The mutex is held during this call, so a sink must not call log or setLogSink.
        sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sinkRef() = std::move(sink);
}

}  // namespace engine
