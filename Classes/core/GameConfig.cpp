/*
 * Parses "name = value" text into a map and answers lookups from it. The first get, has or set
 * loads the default file, so callers need no set-up call. Loading replaces the whole map, which
 * means values given through set last only until the next load.
 */
#include "core/GameConfig.h"

#include <sstream>

#include "engine/FileUtils.h"
#include "engine/Log.h"

namespace {

std::string trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

}  // namespace

GameConfig& GameConfig::instance() {
    static GameConfig config;
    return config;
}

GameConfig::GameConfig() = default;

std::string GameConfig::get(const std::string& name, const std::string& def) const {
    if (!loaded_) const_cast<GameConfig*>(this)->load();
    auto it = values_.find(name);
    return it == values_.end() ? def : it->second;
}

bool GameConfig::has(const std::string& name) const {
    if (!loaded_) const_cast<GameConfig*>(this)->load();
    return values_.count(name) != 0;
}

bool GameConfig::load(const std::string& file) {
    // Set before the search, so a missing file is looked for once and later lookups simply return
    // their defaults.
    loaded_ = true;
    fileName_ = file;
    path_.clear();
    auto& files = engine::FileUtils::instance();
    // The start-up reads settings before the resource folder joins the search path.
    std::string path = files.fullPathForFilename(file);
    if (path.empty()) path = files.fullPathForFilename("artworks/" + file);
#ifdef QV_ARTWORKS_DIR
    if (path.empty()) {
        const std::string built = std::string(QV_ARTWORKS_DIR) + "/" + file;
        if (files.isFileExist(built)) path = built;
    }
#endif
    if (path.empty()) {
        engine::log("GameConfig: %s not found", file.c_str());
        values_.clear();
        return false;
    }
    loadFromText(files.getStringFromFile(path));
    path_ = path;
    return true;
}

void GameConfig::loadFromText(const std::string& text) {
    loaded_ = true;
    values_.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        // Only the first "=" splits the line: "a = b=c" gives the name "a" and the value "b=c".
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        std::string name = trim(t.substr(0, eq));
        // A repeated name keeps its last value. An empty value is stored too, so has is true and
        // get returns it instead of def.
        if (!name.empty()) values_[name] = trim(t.substr(eq + 1));
    }
}

void GameConfig::set(const std::string& name, const std::string& value) {
    if (!loaded_) load();
    values_[name] = value;
}
