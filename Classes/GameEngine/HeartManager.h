// The refill clock of the hearts module, guarded against a device clock set forward by
// comparing it, when the owner allows it, with the time server's clock.
#pragma once

#include "engine/Http.h"

#include <cstdint>
#include <memory>
#include <string>

class HeartManager {
public:
    HeartManager();
    ~HeartManager();
    HeartManager(const HeartManager&) = delete;
    HeartManager& operator=(const HeartManager&) = delete;

    void setServerInform(const std::string& base, const std::string& script,
                         const std::string& credential);
    void setServerAuth();
    void setCanGetServerTime(bool can);
    void updateServerTime();
    void updateCurrentTimeFromServer();
    void updateCurrentTimeFromLocal();

    // 2 while a request is in flight, 1 with no clock record, 0 when ready.
    int getStatus() const;
    int getNewHeartsCount(int perHeart);
    // Seconds to the next heart, never negative (a whole interval while the clock has no record).
    int getNextHeartTime(int perHeart);
    void addLastSaveTime(int n, int perHeart);
    void saveToCurrentTime() { addLastSaveTime(-1, -1); }
    void loadData();
    void saveData(bool onlyLastSaveTime);
    // Null: no response at all.
    void onHttpRequestCompleted(const engine::HttpResponse* response);

    bool canGetServerTime = false;
    bool hasDtRecord = false;
    // Seconds; times are since 1970.
    int64_t diffTime = 0;
    int64_t cheatTime = 0;
    int64_t lastSaveTime = 0;
    bool isRequesting = false;
    int64_t currentTime = 0;
    int64_t serverTime = 0;
    std::string serverUrl;
    std::string serverScript;
    std::string serverAuth;
    engine::HttpRequest request;

private:
    bool correctionInForce() const { return hasDtRecord && canGetServerTime && serverTime != 0; }
    // A reply may arrive after the manager is gone: the callback holds only a weak view of it.
    std::shared_ptr<HeartManager*> alive_;
};
