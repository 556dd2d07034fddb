/*
 * Picks the program's language from the environment and hands web links to the desktop's browser.
 * Building the single instance reads the locale variables and passes the first usable one to the
 * language setter, which stores it as both a code string and an enum, so the two stay in step.
 * Opening a link runs the refusal checks first, then records the link, and after that looks for an
 * opener and a display before starting a detached process.
 */
#include "engine/Application.h"

#include "engine/Log.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace engine {

namespace {

// "ja_JP.UTF-8" -> "ja"; "" for the C and POSIX locales.
std::string languagePart(const std::string& locale) {
    std::string code;
    for (char c : locale) {
        if (c == '_' || c == '-' || c == '.' || c == '@' || c == ':') break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (code == "c" || code == "posix") return "";
    return code;
}

// Returns the first match in PATH order, or an empty string if there is none. An unset or empty
// PATH falls back to three standard directories. Empty entries are skipped, so they do not mean
// the current directory here.
std::string findInPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + program;
            struct stat st;
            // Directories can also pass the X_OK test, so the regular file test is needed as well.
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        // For the last entry, end equals dirs.size(), so start lands one past it and the loop
        // ends.
        start = end + 1;
    }
    return "";
}

bool hasScheme(const std::string& url, const char* scheme) {
    size_t n = std::strlen(scheme);
    if (url.size() <= n + 3) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return url.compare(n, 3, "://") == 0;
}

}  // namespace

Application& Application::instance() {
    static Application app;
    return app;
}

Application::Application() {
    // LANGUAGE may list several, colon-separated; the first one counts.
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (!value) continue;
        std::string code = languagePart(value);
        // A value that reduces to nothing does not end the search: LC_ALL=C with LANG=ja_JP.UTF-8
        // still gives "ja".
        if (!code.empty()) {
            setCurrentLanguageCode(code);
            return;
        }
    }
    setCurrentLanguageCode("en");
}

std::string Application::getCurrentLanguageCode() const { return code_; }

void Application::setCurrentLanguageCode(const std::string& code) {
    // Full locale names work too: "zh-Hant" is stored as "zh". A language without its own enum
    // value keeps its code, so "fr" is stored with OTHER.
    std::string c = languagePart(code);
    if (c.empty()) c = "en";
    code_ = c;
    if (c == "ja")
        language_ = LanguageType::JAPANESE;
    else if (c == "zh")
        language_ = LanguageType::CHINESE;
    else if (c == "en")
        language_ = LanguageType::ENGLISH;
    else
        language_ = LanguageType::OTHER;
}

bool Application::openURL(const std::string& url) {
    if (!hasScheme(url, "http") && !hasScheme(url, "https")) {
        log("Application: refusing to open \"%s\": only http and https links open", url.c_str());
        return false;
    }
    for (char c : url) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            log("Application: refusing to open a link with control characters");
            return false;
        }
    }
    // Recorded before the browser checks, so accepted links are kept even when nothing is
    // launched, while refused ones leave the previous value.
    lastUrl_ = url;
    if (!openEnabled_) {
        log("Application: open URL %s (browser off)", url.c_str());
        return true;
    }
    std::string opener = findInPath("xdg-open");
    if (opener.empty() || (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))) {
        log("Application: open URL %s (no browser here)", url.c_str());
        return true;
    }
    // Exec directly with the link as one argument: nothing in it reaches a shell.
    const char* argv[] = {opener.c_str(), url.c_str(), nullptr};
    pid_t child = ::fork();
    if (child < 0) {
        log("Application: cannot start %s: %s", opener.c_str(), std::strerror(errno));
        return false;
    }
    // Both forked processes leave through _exit, which skips the exit handlers and stdio buffers
    // copied from the parent.
    if (child == 0) {
        // Detach through a grandchild so no zombie is left behind.
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execv(argv[0], const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    // This waits just for the short-lived first child, not for the browser, and retries when a
    // signal interrupts it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    log("Application: open URL %s", url.c_str());
    return true;
}

}  // namespace engine
