// Typed loads over a store holding fuzzed values: the settings store's own typed reads, the
// enciphered typed reads, and the modules that load from them (idle economy and hearts).
#include <cmath>
#include <cstdlib>
#include <string>

#include "FuzzTarget.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataEncryptor.h"
#include "GameEngine/DataManager.h"
#include "GameEngine/Heart.h"
#include "GameEngine/HeartManager.h"
#include "GameEngine/Trillion.h"
#include "core/GameConfig.h"
#include "engine/Settings.h"
#include "engine/Time.h"

namespace {

const char* const kKeys[] = {
    "TRILLION_KEY_SCORE",          "TRILLION_KEY_MAX_SCORE",      "TRILLION_KEY_TAP_COUNT",
    "TRILLION_KEY_TAP_SCORE",      "TRILLION_KEY_TOTAL_TIME",     "TRILLION_KEY_LOCAL_TIME",
    "TRILLION_KEY_FEVER_TIME",     "TRILLION_KEY_ITEM_LEVEL[0]",  "TRILLION_KEY_ITEM_LEVEL[9]",
    "TRILLION_KEY_ITEM_UPGRADE[3][2]", "TRILLION_KEY_TAP_UPGRADE[6]", "HEART_COUNT",
    "HM_LAST_SAVE_TIME",           "HM_HAS_DT_RECORD",            "HM_DIFF_TIME",
};
constexpr int kKeyCount = sizeof kKeys / sizeof kKeys[0];

// The device clock the hearts read.
class Clock : public CommonFunction {
public:
    int64_t getCurrentTime() override { return now; }
    int64_t now = 1700000000;
};

}  // namespace

QV_FUZZ_TARGET(store_loads) {
    qvfuzz::freshStore();
    static Clock clock;
    CommonFunction::setInstanceForTesting(&clock);
    qvfuzz::Input in(data, size);
    engine::Settings& store = engine::Settings::instance();
    const std::string keyString = GameConfig::instance().get(config::kSettingsKey);

    // Each key: missing, a raw text, or a text enciphered as the game stores it.
    for (const char* key : kKeys) {
        const uint8_t how = in.byte() % 3;
        if (how == 0) {
            store.remove(key);
            continue;
        }
        const std::string value = in.text();
        store.setString(key, how == 1 ? value : DataEncryptor::getInstance()->encrypt(value, keyString));
    }
    clock.now = static_cast<int64_t>(in.u64());
    static int64_t wallClock = 0;
    wallClock = static_cast<int64_t>(in.u64());
    engine::setClockForTesting([] { return wallClock; });

    DataManager* dm = DataManager::getInstance();
    for (const char* key : kKeys) {
        store.getInt(key, 7);
        store.getFloat(key, 7.f);
        store.getDouble(key, 7.0);
        store.getBool(key, true);
        for (bool enc : {true, false}) {
            dm->loadData(key, 7, enc);
            dm->loadData(key, 7.f, enc);
            dm->loadData(key, 7.0, enc);
            dm->loadData(key, true, enc);
            dm->loadData(key, std::string("7"), enc);
        }
    }

    {
        // No table: every figure must still hold its range.
        Trillion t;
        t.init();
        for (int i = 0; i < 10; ++i)
            if (t.getItemLevel(i) < 0 || t.getBuyItemCost(i) < 1) std::abort();
        if (t.score < 0 || t.tapCount < 0 || t.totalTime < 0 || !(t.feverTime >= 0)) std::abort();
        if (t.loadLocalTime() < 0) std::abort();
        t.process(0.5f);
        t.tap();
        if (t.score < 0) std::abort();
    }
    {
        Heart heart;
        heart.init(5, 1800);
        if (heart.getHeartCount() < 0 || heart.getTimerCountToNextHeart() < 0) std::abort();
        clock.now += in.u32();
        heart.tick();
        heart.removeHeart(in.byte() % 7);
        heart.addHeart(in.byte() % 7, in.byte() & 1);
        if (heart.getHeartCount() < 0 || heart.getTimerCountToNextHeart() < 0) std::abort();
    }
    CommonFunction::setInstanceForTesting(nullptr);
    engine::setClockForTesting(nullptr);
    return 0;
}
