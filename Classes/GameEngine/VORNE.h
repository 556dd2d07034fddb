// Client of the maker's ad server: logs in and hands its settings to the ads.
#pragma once

class VORNE {
public:
    static VORNE* getInstance();
    // Sends the login request; the answer arrives later.
    void logIn();
    int loginRequests() const { return loginRequests_; }

private:
    VORNE() = default;
    static VORNE* instance_;
    int loginRequests_ = 0;
};
