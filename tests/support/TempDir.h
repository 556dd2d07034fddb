// A fresh temporary folder for one test: the writable folder points at it while it lives,
// and the settings store is closed so the next use opens the store inside it.
#pragma once

#include "engine/FileUtils.h"
#include "engine/Settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qv-test-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data())) path_ = std::string(name.data()) + "/";
        engine::FileUtils::instance().setWritablePath(path_);
        engine::Settings::closeInstance();
    }

    ~TempDir() {
        engine::Settings::closeInstance();
        auto& fu = engine::FileUtils::instance();
        std::vector<std::string> kept;
        for (const std::string& p : fu.getSearchPaths())
            if (p != assetsPath()) kept.push_back(p);
        fu.setSearchPaths(kept);
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }

    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, ending in '/'.
    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + relative; }

    // Writes a file below the folder, creating sub-folders.
    bool write(const std::string& relative, const std::string& content) const {
        std::filesystem::path full(path_ + relative);
        std::error_code ec;
        std::filesystem::create_directories(full.parent_path(), ec);
        std::ofstream out(full, std::ios::binary);
        out << content;
        return static_cast<bool>(out);
    }

    // An asset file found through the search paths (this folder's "assets/" goes first).
    bool addAsset(const std::string& relative, const std::string& content = "x") const {
        engine::FileUtils::instance().addSearchPath(assetsPath(), true);
        return write("assets/" + relative, content);
    }

    // Closes the store; the next Settings::instance() reads it back from disk.
    void reopenSettings() const { engine::Settings::closeInstance(); }

private:
    std::string assetsPath() const { return path_ + "assets/"; }
    std::string path_;
};
