#include "GameEngine/VORNE.h"

#include <cstdlib>
#include <vector>

#include "GameEngine/AdsManager.h"
#include "GameEngine/CommonFunction.h"
#include "core/GameConfig.h"
#include "engine/Application.h"
#include "engine/Base64.h"
#include "engine/Http.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Settings.h"

namespace {

constexpr const char* kDeviceIdKey = "device_id";
// The reply is a small JSON text; a longer one is not read (nor parsed, nor logged).
constexpr size_t kMaxReplyBytes = 64u * 1024u;

// Percent-encoding of a form value: only unreserved characters stay as they are.
std::string formEscape(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A string member of a candidate; empty when it is missing, not a string, or "NULL".
std::string member(const engine::JsonValue& ad, const char* name) {
    const engine::JsonValue v = ad.getItem(name);
    if (!v.isString()) return std::string();
    std::string s = v.getString();
    return s == "NULL" ? std::string() : s;
}

constexpr int kMaxMinutes = 1000000;

// The leading decimal number of a text; 0 when there is none.
int leadingMinutes(const std::string& text) {
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < 0) return 0;
    if (value > kMaxMinutes) return kMaxMinutes;
    return static_cast<int>(value);
}

// "FREQUENCY": decimal text, or a server that sends the minutes as a JSON number; a number
// is its whole minutes, held to the same range as the text.
int frequencyMinutes(const engine::JsonValue& ad) {
    const engine::JsonValue v = ad.getItem("FREQUENCY");
    if (!v.isNumber()) return leadingMinutes(member(ad, "FREQUENCY"));
    const double minutes = v.getDouble();
    if (!(minutes > 0)) return 0;  // also NaN
    return minutes >= static_cast<double>(kMaxMinutes) ? kMaxMinutes : static_cast<int>(minutes);
}

}  // namespace

VORNE* VORNE::_instance = nullptr;

VORNE* VORNE::getInstance() {
    if (!_instance) _instance = new VORNE();
    return _instance;
}

VORNE::~VORNE() {
    if (_instance == this) _instance = nullptr;
}

void VORNE::resetForTesting() {
    if (_instance) _instance->release();
    _instance = nullptr;
}

std::string VORNE::loginForm(const std::string& pn, const std::string& pv, const std::string& ov,
                             const std::string& lang, const std::string& model, int id) {
    std::string body = "pn=" + formEscape(pn) + "&pv=" + formEscape(pv) + "&ov=" + formEscape(ov) +
                       "&lang=" + formEscape(lang) + "&model=" + formEscape(model) + "&json=1";
    if (id > 0) body += "&id=" + std::to_string(id);
    return body;
}

void VORNE::logIn() {
    if (isLoggingIn) return;
    const GameConfig& config = GameConfig::instance();
    const std::string address = config.get(config::kAdLoginAddress);
    // A build without the maker's server (the desktop one) has no login to make.
    if (!AdsManager::isOpenableLink(address)) {
        engine::log("VORNE: no ad server set up, no login");
        return;
    }
    isLoggingIn = true;
    ++loginRequests_;

    engine::HttpRequest request;
    request.method = engine::HttpRequest::Method::POST;
    request.tag = "VORNE";
    request.maxBodyBytes = kMaxReplyBytes;
    request.url = address + "/vorne/post/post_android.php";
    const std::string credentials =
        config.get(config::kAdServerUser) + ":" + config.get(config::kAdServerPassword);
    request.headers.push_back(
        "Authorization: Basic " +
        engine::base64Encode(reinterpret_cast<const unsigned char*>(credentials.data()), credentials.size()));

    const int id = engine::Settings::instance().getInt(kDeviceIdKey, 0);
    CommonFunction* java = CommonFunction::getInstance();
    const bool japanese =
        engine::Application::instance().getCurrentLanguage() == engine::LanguageType::JAPANESE;
    const std::string body = loginForm(java->getPackageName(), java->getPackageVersion(),
                                       java->getOSVersion(), japanese ? "ja" : "en",
                                       java->getModelName(), id);
    engine::log("%s", body.c_str());
    request.body.assign(body.begin(), body.end());
    request.callback = [](const engine::HttpResponse& response) {
        // The client lives for the whole process; tests may have replaced it.
        if (_instance) _instance->onHttpRequestCompleted(response);
    };
    engine::HttpClient::instance().send(std::move(request));
}

void VORNE::onHttpRequestCompleted(const engine::HttpResponse& response) {
    isLoggingIn = false;
    // One answer per launch is applied; later ones are ignored.
    if (isLoggedIn) return;

    engine::log("VORNE HTTP Status Code: %ld, tag = %s", response.statusCode, response.tag.c_str());
    if (response.statusCode != 200) {
        engine::log("VORNE HTTP response failed, error buffer: %s", response.errorText.c_str());
        return;
    }
    const std::string text = response.bodyText();
    engine::log("VORNE json: %s", text.c_str());
    const engine::JsonValue json = engine::JsonValue::parse(text);
    if (!json.isObject()) {
        engine::log("VORNE HTTP response JSON error %s", text.c_str());
        return;
    }
    engine::log("VORNE login success!");

    engine::Settings& settings = engine::Settings::instance();
    const engine::JsonValue userId = json.getItem("USERID");
    if (userId.isNumber()) {
        const long long id = userId.getInt(0);
        // Ids that do not fit the stored int are not kept.
        if (id > 0 && id <= 0x7fffffff) settings.setInt(kDeviceIdKey, static_cast<int>(id));
    }

    bool accepted = false;
    for (const char* name : {"HOUSEAD", "HOUSEAD2", "HOUSEAD3"}) {
        if (accepted) break;
        if (json.hasItem(name)) accepted = getHouseAds(json.getItem(name));
    }

    if (json.hasItem("DIALOGAD")) AdsManager::getInstance()->setHasDialogAds(true);
    accepted = false;
    for (const char* name : {"DIALOGAD", "DIALOGAD2", "DIALOGAD3"}) {
        if (accepted) break;
        if (json.hasItem(name)) accepted = getDialogAds(json.getItem(name));
    }

    settings.flush();
    isLoggedIn = true;
}

bool VORNE::getHouseAds(const engine::JsonValue& ad) {
    const std::string scheme = member(ad, "URL_SCHEME");
    if (scheme.empty()) return false;
    if (CommonFunction::getInstance()->isAppInstalled(scheme)) return false;
    const std::string image = member(ad, "IMG_URL");
    const std::string link = member(ad, "LINK_URL");
    // Without a picture or a link there is nothing to show.
    if (image.empty() || link.empty()) return false;
    AdsManager::getInstance()->setHouseAds(image, link, frequencyMinutes(ad));
    return true;
}

bool VORNE::getDialogAds(const engine::JsonValue& ad) {
    const std::string scheme = member(ad, "URL_SCHEME");
    if (scheme.empty()) return false;
    if (CommonFunction::getInstance()->isAppInstalled(scheme)) return false;
    const std::string text = member(ad, "TEXT");
    const std::string link = member(ad, "LINK_URL");
    // The dialog opens its link as it stands: a missing or non-web link is no ad.
    if (text.empty() || !AdsManager::isOpenableLink(link)) return false;
    AdsManager::getInstance()->setDialogAds(text, link, frequencyMinutes(ad));
    return true;
}
