/*
 * Gives fuzz targets a scratch folder of their own and an empty settings store. The folder is made
 * on first use and removed at exit, and g_folder being non-empty marks the setup as done. The
 * settings instance is closed before its files are deleted.
 */
#include "FuzzTarget.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/GameConfig.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Settings.h"

namespace qvfuzz {
namespace {

std::string g_folder;

void removeFolder() {
    engine::Settings::closeInstance();
    std::error_code ec;
    if (!g_folder.empty()) std::filesystem::remove_all(g_folder, ec);
}

}  // namespace

void useScratchFolder() {
    if (!g_folder.empty()) return;
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/qv-fuzz-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable buffer with its own
    // ending zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) std::abort();
    g_folder = std::string(name.data()) + "/";
    // Registered once g_folder exists, so the handler runs before that string is destroyed.
    std::atexit(removeFolder);
    engine::FileUtils::instance().setWritablePath(g_folder);
    std::filesystem::create_directories(g_folder + "assets/Trillion");
    engine::FileUtils::instance().addSearchPath(g_folder + "assets/", true);
    engine::Settings::closeInstance();
    GameConfig::instance().set(config::kSettingsKey, "Fz7kQ2mNp9Xr");
    // No transfer may leave the machine, and none may wait: port 1 refuses at once.
    ::setenv("http_proxy", "http://127.0.0.1:1", 1);
    ::setenv("https_proxy", "http://127.0.0.1:1", 1);
    ::setenv("HTTP_PROXY", "http://127.0.0.1:1", 1);
    ::setenv("HTTPS_PROXY", "http://127.0.0.1:1", 1);
    // Thousands of inputs a second: the log would drown the fuzzer's own output.
    engine::setLogSink([](const std::string&) {});
}

const std::string& scratchFolder() { return g_folder; }

void freshStore() {
    useScratchFolder();
    engine::Settings::closeInstance();
    std::error_code ec;
    // Matching by prefix also takes companion files such as settings.sqlite-journal, which must
    // not outlive the database they belong to.
    for (const auto& e : std::filesystem::directory_iterator(g_folder, ec))
        if (e.path().filename().string().rfind("settings.sqlite", 0) == 0) std::filesystem::remove(e.path(), ec);
}

#ifndef QV_FUZZ_REPLAY
bool addEntry(const char*, Entry) { return true; }
#endif

}  // namespace qvfuzz
