// The JSON replies from outside: the ad server's login, the video ratio and the time server.
// The first byte picks the reply, the second its status; the rest is the body.
#include <string>

#include "FuzzTarget.h"
#include "GameEngine/AdsManager.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/HeartManager.h"
#include "GameEngine/VORNE.h"
#include "engine/Http.h"
#include "engine/MainQueue.h"

namespace {

class Clock : public CommonFunction {
public:
    int64_t getCurrentTime() override { return 1700000000; }
};

}  // namespace

QV_FUZZ_TARGET(replies) {
    qvfuzz::freshStore();
    static Clock clock;
    CommonFunction::setInstanceForTesting(&clock);
    qvfuzz::Input in(data, size);
    const uint8_t which = in.byte();
    engine::HttpResponse response;
    response.statusCode = (in.byte() & 1) ? 200 : 500;
    response.succeeded = response.statusCode == 200;
    const std::string body = in.rest();
    response.body.assign(body.begin(), body.end());

    switch (which % 3) {
        case 0:
            VORNE::resetForTesting();
            AdsManager::resetForTesting();
            VORNE::getInstance()->onHttpRequestCompleted(response);
            break;
        case 1:
            AdsManager::resetForTesting();
            AdsManager::getInstance()->onVideoRatioHttpRequestCompleted(response);
            break;
        case 2: {
            HeartManager m;
            m.canGetServerTime = true;
            m.hasDtRecord = which & 4;
            m.onHttpRequestCompleted(&response);
            m.getNewHeartsCount(1800);
            m.getNextHeartTime(1800);
            m.saveToCurrentTime();
            break;
        }
    }
    // Downloads a reply asked for fail at once (the proxy refuses); their answers run here.
    engine::HttpClient::instance().waitIdle();
    engine::MainQueue::instance().runPending();
    VORNE::resetForTesting();
    AdsManager::resetForTesting();
    CommonFunction::setInstanceForTesting(nullptr);
    return 0;
}
