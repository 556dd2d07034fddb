// The full save, and the save of going away: after the tutorial it adds the phone time and a
// forecast of the time away that plans the local notifications and stores the boss's attack
// times for the catch-up.
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "GameEngine/DataManager.h"
#include "GameEngine/NotificationManager.h"
#include "core/AchManager.h"
#include "core/BattleRecManager.h"
#include "core/Game.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "scene/TitleScene.h"

namespace {

const char* const kDay1Texts[3] = {
    "バニー姉「アンタ達が束になってもダークロード様には敵わないわよ！」",
    "バニー「パーティがピンチです！あなたの指揮が必要です！」",
    "勇者「きょうも元気に城攻め！みんな、頑張ろう！」",
};
const char* const kDay3Texts[3] = {
    "勇者「カジノのバニーちゃんかわいいなあ」",
    "バニー「ダークロードが優雅にワイン飲んでますよ」",
    "バニー「姉の暴走をとめられるのはあなただけ！」",
};
const char* const kMoraleText = "勇者様がサボってます！一発気合を入れて下さい！";
const char* const kBossText = "モンスターが弱ってます！精霊召喚でやっちゃいましょう！";
const char* const kFloorText = "基地が棺桶置き場になってます！白魔術師を派遣しますか？";
const char* const kLastKnightText = "竜騎士最後の一人が星になりました。補充をお願いします！";

struct Threshold {
    int64_t tenths;
    const char* text;
    bool Game::*shown;
};
const Threshold kThresholds[3] = {
    {10000000LL, "おめでとうございます！ゴールドが100万を超えました！", &Game::coinMillionShown},
    {10000000000LL, "おめでとうございます！ゴールドが10億を超えました！", &Game::coinBillionShown},
    {10000000000000LL, "おめでとうございます！ゴールドが1兆を超えました！", &Game::coinTrillionShown},
};

constexpr int kDay1Delay = 86400;
constexpr int kDay3Delay = 259200;
constexpr int64_t kMaxDelay = 2147483646;
constexpr int kMaxKnights = 10;

// A float that is NaN or outside int64 never reaches the integer conversion.
int64_t toInt64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2233720368547748e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2233720368547748e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

int64_t addSat(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

int64_t subSat(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

void notify(const char* text, int64_t delay) {
    // A negative delay would fire at once for something that has not happened.
    if (delay < 0 || delay > kMaxDelay) return;
    NotificationManager::getInstance()->scheduleNotification(text, "", 0, static_cast<int>(delay),
                                                             false, 0);
}

std::string keyf(const char* fmt, int index) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, index);
    return buf;
}

// The offline forecast. With writeKeys false the plan is made, but the stored time away
// and attack times are left for the catch-up that has not consumed them yet.
void forecastTimeAway(Game& g, bool writeKeys) {
    DataManager* dm = DataManager::getInstance();
    const int64_t now = engine::nowSeconds();
    if (writeKeys) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%" PRId64, now);
        dm->saveData("LOCAL_TIME_BY_PHONE", std::string(buf), true);
        dm->saveData("MY_SAVED_TIME_GAME_FLAG", false, true);
    }

    int m = dm->loadData("MY_MORALE_SPEED", 100, true);
    if (m < 50) m = 50;
    if (m > 150) m = 150;
    const int horizon = m > 100 ? (m - 100) * 180 + 18000 : (m - 50) * 360;

    NotificationManager::getInstance()->cancelAllNotifications();
    notify(kDay1Texts[engine::rand() % 3], kDay1Delay);
    notify(kDay3Texts[engine::rand() % 3], kDay3Delay);
    notify(kMoraleText, horizon);

    const int64_t savedGold = g.gold;
    int64_t boss = Game::toInt64(dm->loadData(keyf("MY_BOSS_HP_BY_LEVEL_[%d]", g.bossLevel).c_str(),
                                           std::string("0"), true));
    const int64_t regen = Game::toInt64(dm->loadData("MY_BOSS_HP_RECOVER_TIME", std::string("0"), true));
    const float power = static_cast<float>(g.battlePower);
    int64_t gold = savedGold;
    int64_t marker = 0;
    bool bossNotified = false;

    for (int t = 0; t < horizon; ++t) {
        float morale = static_cast<float>(m) - static_cast<float>(t) / 180.f;
        if (!(morale > 100.f)) morale = static_cast<float>(m) - static_cast<float>(t) / 360.f;

        gold = addSat(gold, toInt64(power * morale / 10.f));
        for (const Threshold& th : kThresholds) {
            if (gold > th.tenths && addSat(savedGold, marker) < th.tenths && !(g.*th.shown)) {
                marker = th.tenths;
                notify(th.text, t);
            }
        }
        if (boss != 0) {
            boss = subSat(boss, toInt64(power * morale / 100.f / 10.f));
            if (t % 5 == 0) boss = addSat(boss, regen / 30);
            if (boss < 1 && !bossNotified) {
                bossNotified = true;
                notify(kBossText, t);
            }
        }
    }

    for (const Threshold& th : kThresholds) {
        if (gold < th.tenths && !(g.*th.shown)) {
            const float missing = static_cast<float>(static_cast<double>(th.tenths) - static_cast<double>(gold));
            const double d = static_cast<double>(missing / (power * 0.5f));
            if (std::isfinite(d) && d >= 1 && d <= static_cast<double>(kMaxDelay)) notify(th.text, toInt64(d));
        }
    }

    const float r = power * 0.5f / 10.f;
    const float s = static_cast<float>(regen / 150);
    if (r > s && boss >= 0) {
        double d = static_cast<double>(static_cast<float>(boss) / (r - s) + static_cast<float>(m - 50));
        if (std::isfinite(d) && d >= 1 && d <= static_cast<double>(kMaxDelay)) notify(kBossText, toInt64(d));
    }

    if (!writeKeys) return;

    std::vector<int> floors;
    for (int i = 1; i <= 10; ++i)
        if (g.layerLevel[i] > 0 && !g.disableCategory[i]) floors.push_back(i);

    int knights = g.standbyKnights;
    if (knights < 0) knights = 0;
    if (knights > kMaxKnights) knights = kMaxKnights;
    int written = 0;
    if (!floors.empty()) {
        for (int k = 0; k < knights; ++k) {
            const int value = k * 3600 + engine::rand() % 3600;
            dm->saveData(keyf("MY_SAVED_DEFENSE_ATTACK[%d]", k).c_str(), value, true);
            if (k == knights - 1) notify(kLastKnightText, value);
        }
        written = knights;
    }
    // Times of an earlier forecast must not be applied by a later catch-up.
    for (int k = written; k < kMaxKnights; ++k) {
        const std::string key = keyf("MY_SAVED_DEFENSE_ATTACK[%d]", k);
        if (dm->loadData(key.c_str(), 0, true) != 0) dm->saveData(key.c_str(), 0, true);
    }
    if (floors.empty()) return;

    int enabled = g.enabledLayers;
    if (enabled < 1) enabled = 1;
    if (enabled > 10) enabled = 10;
    const size_t half = floors.size() / 2;
    for (size_t j = 0; j < half; ++j) {
        const int rnd = engine::rand() % 3600;
        const float x = static_cast<float>((enabled - floors[j] - 1) * 3 + 5);
        const float when = static_cast<float>((knights + static_cast<int>(j)) * 3600) + x +
                           static_cast<float>(rnd);
        const int attack = static_cast<int>(when);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", attack);
        dm->saveData(keyf("MY_SAVED_BOSS_ATTACK_RANDOM[%d]_ATTACK_TIME", floors[j]).c_str(),
                     std::string(buf), true);
        if (j == 0) notify(kFloorText, attack);
    }
}

}  // namespace

namespace {

// The stored phone time of a trip away that no catch-up has consumed yet: the catch-up is
// due, the store still has it armed, and the time is a real one (not in the future).
bool timeAwayPending(const Game& g) {
    if (g.offlineCatchUpDone) return false;
    DataManager* dm = DataManager::getInstance();
    if (dm->loadData("MY_SAVED_TIME_GAME_FLAG", true, true)) return false;
    const std::string saved = dm->loadData("LOCAL_TIME_BY_PHONE", std::string(""), true);
    char* end = nullptr;
    errno = 0;
    const long long t = std::strtoll(saved.c_str(), &end, 10);
    if (saved.empty() || *end != '\0' || errno == ERANGE) return false;
    return t >= 0 && t <= engine::nowSeconds();
}

}  // namespace

void Game::saveData() {
    DataManager::Batch saved(true);
    SaveProcess();
    if (BattleRecManager* rec = BattleRecManager::getInstance()) rec->saveData();
    if (AchManager* ach = AchManager::getInstance()) ach->saveData();
    DataManager::getInstance()->saveData("KEY_STONE", stone, true);
    // The catch-up starts from the stored HP: without this a return would undo the damage
    // done since the last autosave.
    if (TitleScene* screen = TitleScene::getInstance()) screen->SaveBossHpProcess();
}

void Game::saveDataAndLeave() {
    saveData();
    if (tutorialStatus <= 24) return;
    // A time away that has not been paid yet (a launch still on the splash, a return with no
    // frame run yet) stays the one to pay: re-stamping it would lose that time.
    const bool pending = timeAwayPending(*this);
    if (pending) engine::log("Game: the time away of the catch-up to come is kept");
    forecastTimeAway(*this, !pending);
}
