// Application services: device language, opening links, platform facts.
#pragma once

#include <string>

namespace engine {

enum class LanguageType { ENGLISH, JAPANESE, CHINESE, OTHER };

class Application {
public:
    static Application& instance();

    // From --lang or the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
    LanguageType getCurrentLanguage() const { return language_; }
    std::string getCurrentLanguageCode() const;  // "ja", "zh", "en", ...
    void setCurrentLanguage(LanguageType l) { language_ = l; }
    void setCurrentLanguageCode(const std::string& code);

    // Only http and https; on the desktop through xdg-open when present, else logged.
    bool openURL(const std::string& url);
    // The last URL opened (tests).
    const std::string& lastOpenedURL() const { return lastUrl_; }
    void setOpenURLEnabled(bool on) { openEnabled_ = on; }  // tests switch the browser off

    std::string getTargetPlatform() const { return "linux"; }
    std::string getVersion() const { return "1.0.0"; }

private:
    Application();
    LanguageType language_ = LanguageType::ENGLISH;
    std::string code_ = "en";
    std::string lastUrl_;
    bool openEnabled_ = true;
};

}  // namespace engine
