/*
 * Measures refill intervals from lastSaveTime to the device clock, less a correction learned from
 * a time server. The first usable reply records the normal offset between both clocks in diffTime;
 * later replies put any departure from it in cheatTime. The two query methods apply that
 * correction, and addLastSaveTime moves or restarts the clock and stores it. While a request is in
 * flight, no hearts are reported due.
 */
#include "GameEngine/HeartManager.h"

#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "engine/Base64.h"
#include "engine/Json.h"
#include "engine/Log.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

const char* const kLastSaveTimeKey = "HM_LAST_SAVE_TIME";
const char* const kHasDtRecordKey = "HM_HAS_DT_RECORD";
const char* const kDiffTimeKey = "HM_DIFF_TIME";

// Past the year 9999: no clock or offset of this module is larger, so sums of a few of them
// and of an int interval stay far inside int64.
constexpr int64_t kLatestSeconds = 253402300799LL;

int64_t clampSeconds(int64_t v) { return std::clamp<int64_t>(v, -kLatestSeconds, kLatestSeconds); }

// A whole decimal number of seconds within the module's range; anything else is refused.
bool parseSeconds(const std::string& text, int64_t* out) {
    if (text.empty()) return false;
    // strtoll sets errno only on failure, so an old value would make a good number look out of
    // range.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // The end test refuses trailing text such as "12x", which strtoll alone would read as 12.
    if (errno != 0 || end == text.c_str() || *end != '\0') return false;
    if (v < -kLatestSeconds || v > kLatestSeconds) return false;
    *out = v;
    return true;
}

// A missing key, an undecipherable value and a malformed number all come out as 0.
int64_t storedSeconds(const char* key) {
    int64_t v = 0;
    return parseSeconds(DataManager::getInstance()->loadData(key, "0", true), &v) ? v : 0;
}

int clampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

HeartManager::HeartManager() : alive_(std::make_shared<HeartManager*>(this)) { loadData(); }

HeartManager::~HeartManager() = default;

void HeartManager::setServerInform(const std::string& base, const std::string& script,
                                   const std::string& credential) {
    serverUrl = base;
    serverScript = script;
    serverAuth = credential;
    setServerAuth();
}

// Builds the request from the server fields, so it must run again after any of them changes.
void HeartManager::setServerAuth() {
    request = engine::HttpRequest();
    request.url = serverUrl + serverScript;
    request.method = engine::HttpRequest::Method::POST;
    request.headers.clear();
    request.headers.push_back(
        "Authorization: Basic " +
        engine::base64Encode(reinterpret_cast<const unsigned char*>(serverAuth.data()),
                             serverAuth.size()));
    std::weak_ptr<HeartManager*> weak = alive_;
    // A strong copy here would keep the raw pointer reachable after its object had died.
    request.callback = [weak](const engine::HttpResponse& response) {
        if (auto self = weak.lock()) (*self)->onHttpRequestCompleted(&response);
    };
}

void HeartManager::setCanGetServerTime(bool can) {
    canGetServerTime = can;
    updateServerTime();
}

void HeartManager::updateServerTime() {
    if (canGetServerTime) updateCurrentTimeFromServer();
}

void HeartManager::updateCurrentTimeFromServer() {
    if (isRequesting) return;
    // Set before sending: if the reply were handled inside send, setting it afterwards would leave
    // the flag stuck at true.
    isRequesting = true;
    engine::HttpClient::instance().send(request);
}

void HeartManager::updateCurrentTimeFromLocal() {
    currentTime = clampSeconds(CommonFunction::getInstance()->getCurrentTime());
}

int HeartManager::getStatus() const {
    if (isRequesting) return 2;
    // Zero in lastSaveTime stands for no record, not for a moment in 1970.
    return lastSaveTime == 0 ? 1 : 0;
}

int HeartManager::getNewHeartsCount(int perHeart) {
    if (getStatus() != 0 || perHeart < 1) return 0;
    updateCurrentTimeFromLocal();
    int64_t first = perHeart;
    if (correctionInForce()) first += cheatTime;
    // The first heart needs a full interval plus the correction. With 1800 seconds per heart, a
    // record at 1000 and the clock at 4700, run is 1900 and 1900 / 1800 + 1 = 2 are due; a
    // cheatTime of 600 lowers run to 1300 and leaves 1.
    int64_t run = currentTime - lastSaveTime - first;
    if (run < 0) return 0;
    int64_t due = run / perHeart + 1;
    return due > INT32_MAX ? INT32_MAX : static_cast<int>(due);
}

int HeartManager::getNextHeartTime(int perHeart) {
    if (isRequesting) return 0;
    const int64_t interval = std::max(perHeart, 0);
    // Without a record the clock has not started: a whole interval is ahead.
    if (lastSaveTime == 0) return static_cast<int>(interval);
    updateCurrentTimeFromLocal();
    // A record at 1000, the clock at 2000 and an interval of 1800 leave 800 seconds.
    int64_t left = lastSaveTime - currentTime + interval;
    if (correctionInForce()) left += cheatTime;
    // A heart already due is due now.
    return clampToInt(std::max<int64_t>(left, 0));
}

void HeartManager::addLastSaveTime(int n, int perHeart) {
    updateCurrentTimeFromLocal();
    // Two negative arguments, as saveToCurrentTime passes, ask for a restart at the present;
    // otherwise the record moves by n whole intervals.
    if (lastSaveTime == 0 || (n < 0 && perHeart < 0)) {
        bool serverKnown = canGetServerTime && serverTime != 0;
        // The stored time leaves the correction out because the queries add it back. At 5000 with
        // a cheatTime of 600 the record is 4400, and the next heart is 4400 - 5000 + 1800 + 600 =
        // 1800 seconds away.
        lastSaveTime = clampSeconds(serverKnown ? currentTime - cheatTime : currentTime);
    } else {
        lastSaveTime = clampSeconds(lastSaveTime + static_cast<int64_t>(n) * perHeart);
    }
    saveData(true);
}

void HeartManager::loadData() {
    // A clock before 1970 is damaged: no record, so the clock starts again.
    lastSaveTime = std::max<int64_t>(storedSeconds(kLastSaveTimeKey), 0);
    hasDtRecord = DataManager::getInstance()->loadData(kHasDtRecordKey, false, true);
    diffTime = storedSeconds(kDiffTimeKey);
}

void HeartManager::saveData(bool onlyLastSaveTime) {
    DataManager* store = DataManager::getInstance();
    // Saved as text because seconds may outgrow the int overload of saveData.
    store->saveData(kLastSaveTimeKey, std::to_string(lastSaveTime), true);
    if (onlyLastSaveTime) return;
    store->saveData(kHasDtRecordKey, hasDtRecord, true);
    store->saveData(kDiffTimeKey, std::to_string(diffTime), true);
}

void HeartManager::onHttpRequestCompleted(const engine::HttpResponse* response) {
    // Cleared before any return, so that a failed request also lets hearts refill and a new
    // request start.
    isRequesting = false;
    if (!response) return;
    if (!response->succeeded) {
        engine::log("error buffer: %s", response->errorText.c_str());
        // Zero takes the correction out of force until a later reply succeeds; a null response
        // leaves the earlier server time standing.
        serverTime = 0;
        return;
    }
    // A reply without a usable time counts as a failed one: it must never become a clock.
    engine::JsonValue reply = engine::JsonValue::parse(response->bodyText());
    engine::JsonValue field = reply.getItem("timeInString");
    int64_t parsed = 0;
    if (!field.isString() || field.getString() == "NULL" ||
        !parseSeconds(field.getString(), &parsed) || parsed <= 0) {
        engine::log("HeartManager - no server time in the reply");
        serverTime = 0;
        return;
    }
    serverTime = parsed;
    updateCurrentTimeFromLocal();
    engine::log("current server time: %ld", static_cast<long>(serverTime));
    engine::log("current local time: %ld", static_cast<long>(currentTime));
    if (hasDtRecord) {
        // With a diffTime of 20 and a server time of 10000, a local 10020 gives 0, while a device
        // set an hour ahead shows 13620 and gives 3600.
        cheatTime = clampSeconds(currentTime - diffTime - serverTime);
        engine::log("HeartManager - cheat time: %ld", static_cast<long>(cheatTime));
    } else {
        hasDtRecord = true;
        // With nothing to compare against yet, the present difference becomes the normal one.
        diffTime = clampSeconds(currentTime - serverTime);
        cheatTime = 0;
    }
    // Stores the offset record too; cheatTime is not stored and is worked out again from the next
    // reply.
    saveData(false);
}
