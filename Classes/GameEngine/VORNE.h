// Client of the maker's ad server: logs in once per launch and hands the house ad and the
// dialog ad of its answer to the ads.
#pragma once

#include <string>

#include "engine/Ref.h"

namespace engine {
struct HttpResponse;
class JsonValue;
}  // namespace engine

class VORNE : public engine::Ref {
public:
    static VORNE* getInstance();
    ~VORNE() override;

    // Sends the login request unless one is under way; the answer arrives later.
    void logIn();
    void onHttpRequestCompleted(const engine::HttpResponse& response);
    // True when the candidate was accepted and handed to the ads.
    bool getHouseAds(const engine::JsonValue& ad);
    bool getDialogAds(const engine::JsonValue& ad);

    bool loggingIn() const { return isLoggingIn; }
    bool loggedIn() const { return isLoggedIn; }
    int loginRequests() const { return loginRequests_; }

    // The form body of the login for these values (each one escaped).
    static std::string loginForm(const std::string& pn, const std::string& pv,
                                 const std::string& ov, const std::string& lang,
                                 const std::string& model, int id);

    // Tests: forget the singleton.
    static void resetForTesting();

private:
    VORNE() = default;
    static VORNE* _instance;
    bool isLoggingIn = false;
    bool isLoggedIn = false;
    int loginRequests_ = 0;
};
