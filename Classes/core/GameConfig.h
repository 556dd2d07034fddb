// Settings of the build that must not be literals in the code (keys, account ids,
// server addresses and credentials), read once from "game.conf" ("name = value" lines,
// "#" comments). Values are never logged.
#pragma once

#include <map>
#include <string>

class GameConfig {
public:
    static GameConfig& instance();

    // The value of a setting, or `def` when the file does not give it.
    std::string get(const std::string& name, const std::string& def = "") const;
    bool has(const std::string& name) const;

    // Reads the file (through the resource search path, then the artworks folder of the
    // build); false when it cannot be found. Replaces what was read before.
    bool load(const std::string& file = "game.conf");
    // Whether load() found its file, that file, and the name it was asked for.
    bool found() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    const std::string& fileName() const { return fileName_; }
    // Parses the text of a configuration file (tests).
    void loadFromText(const std::string& text);
    // Overrides one value (tests).
    void set(const std::string& name, const std::string& value);

private:
    GameConfig();
    std::map<std::string, std::string> values_;
    bool loaded_ = false;
    std::string path_, fileName_ = "game.conf";
};

// The names of the settings in game.conf.
namespace config {
constexpr const char* kSettingsKey = "settings_key";            // 12 printable characters
constexpr const char* kLeaderboardId = "leaderboard_id";
constexpr const char* kShareLink = "share_link";
constexpr const char* kStoreAppPage = "store_app_page";
constexpr const char* kAdServerAddress = "ad_server_address";
constexpr const char* kAdLoginAddress = "ad_login_address";   // scheme and host of the login
constexpr const char* kAdServerUser = "ad_server_user";
constexpr const char* kAdServerPassword = "ad_server_password";
constexpr const char* kBannerSpotId = "adgen_banner_spot_id";
constexpr const char* kRectangleSpotId = "adgen_rectangle_spot_id";
constexpr const char* kImobilePublisherId = "imobile_publisher_id";
constexpr const char* kImobileMediaId = "imobile_media_id";
constexpr const char* kImobileSpotId = "imobile_spot_id";
constexpr const char* kImobileAdHost = "imobile_ad_host";     // pages the web-view ad may load
constexpr const char* kVideoAppId = "adfurikun_app_id";
constexpr const char* kTimeServerAddress = "time_server_address";
constexpr const char* kTimeServerUser = "time_server_user";
constexpr const char* kTimeServerPassword = "time_server_password";
}  // namespace config
