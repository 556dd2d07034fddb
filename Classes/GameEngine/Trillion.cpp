/*
 * Runs an idle game in which a score grows with time and taps and is spent on item levels, item
 * upgrades and tap upgrades. TrillionRes holds the rules read from XML, TrillionItem the player's
 * progress on one item, and Trillion combines both with the score and the timers. Trillion::init
 * has to come first, since without the table the score does not grow and nothing can be bought.
 * Progress is kept through DataManager: purchases are stored at once, while taps and elapsed time
 * wait for a periodic save. Sums go through saturating helpers, so large values stop at the limit
 * instead of wrapping.
 */
#include "GameEngine/Trillion.h"

#include "GameEngine/DataManager.h"
#include "battle/Saturating.h"
#include "engine/Log.h"
#include "engine/Time.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

using tinyxml2::XMLElement;

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

DataManager* store() { return DataManager::getInstance(); }

// A format with a single %d leaves b unused, which printf allows. Keys longer than 63 characters
// would be cut off.
std::string indexedKey(const char* format, int a, int b = 0) {
    char key[64];
    std::snprintf(key, sizeof key, format, a, b);
    return key;
}

void saveWide(const char* key, int64_t value) {
    store()->saveData(key, std::to_string(static_cast<long long>(value)), true);
}

// Decimal text; what does not read (or decipher) is 0, and values past the range stop at its ends.
int64_t loadWide(const char* key) {
    return std::strtoll(store()->loadData(key, "0", true).c_str(), nullptr, 10);
}

int64_t atLeast(int64_t floor, int64_t v) { return v < floor ? floor : v; }

int32_t clampLevel(int64_t level) {
    // Clamped while still 64-bit, so a huge value becomes the top level instead of wrapping in the
    // cast.
    return static_cast<int32_t>(std::clamp<int64_t>(level, 0, TRILLION_MAX_ITEM_LEVEL));
}

// Table values that are counts of seconds: never negative, saturated to the int32 field.
int32_t tableSeconds(int64_t value, int64_t unit) {
    return static_cast<int32_t>(std::clamp<int64_t>(sat::mul(value, unit), 0, INT32_MAX));
}

}  // namespace

// --- tables ------------------------------------------------------------------------------

int64_t TrillionItemInfo::getProduceRate(int level) const {
    // With an amount of 5, a bonus of 20 and level 25, the rate is 5 * 25 plus 20 * 2, so 165. The
    // division drops the remainder, so the bonus first counts at level 10.
    level = clampLevel(level);
    int64_t rate = sat::mul(atLeast(0, produceAmount), level);
    if (level >= 2) rate = sat::add(rate, sat::mul(atLeast(0, produceAmountLv10Bonus), level / 10));
    return rate;
}

// Here n is the level the price leads to. With a first limit of 50, level 50 still uses the first
// ratio and level 51 the second.
float TrillionItemInfo::getIncCostRatio(int n) const {
    if (incCostLevel[0] >= n) return incCostRatio[0];
    return incCostRatio[1];
}

TrillionRes::TrillionRes() {
    // The ten entries live as long as the table. Reading data refills them in place, so pointers
    // from getItemInfo stay valid.
    for (auto& info : itemInfos) info = new TrillionItemInfo();
}

TrillionRes::~TrillionRes() {
    for (auto* info : itemInfos) delete info;
}

TrillionItemInfo* TrillionRes::getItemInfo(int index) const {
    return index >= 0 && index < 10 ? itemInfos[index] : nullptr;
}

void TrillionRes::readData(XMLElement* data) {
    getXMLintArray(data->FirstChildElement("ItemUpgradeBonus"), itemUpgradeBonus, 3);
    // Values shared by all items are gathered first and copied into each one below. The item's own
    // elements are read after that, so they can replace them.
    int32_t unlockLevel[3] = {};
    int32_t incLevel[2] = {};
    float incRatio[2] = {};
    getXMLintArray(data->FirstChildElement("ItemUpgradeUnlockLevel"), unlockLevel, 3);
    getXMLintArray(data->FirstChildElement("IncCostLevel"), incLevel, 2);
    getXMLfloatArray(data->FirstChildElement("IncCostRatio"), incRatio, 2);

    getXMLlonglongArray(data->FirstChildElement("TapScore"), tapScore, 6);
    getXMLlonglongArray(data->FirstChildElement("TapCost"), tapCost, 6);
    getXMLlonglongArray(data->FirstChildElement("TapUpgradeUnlockCount"), tapUpgradeUnlockCount, 6);
    getXMLlonglongArray(data->FirstChildElement("TapProduceAmount"), tapProduceAmount, 6);
    baseProduceAmount = getXMLLongLongValue(data, "BaseProduceAmount");
    // Hours in the table become seconds: 8 gives 28800.
    maxSleepSeconds = tableSeconds(getXMLLongLongValue(data, "MaxSleepHour"), 3600);
    sleepFirstSeconds = tableSeconds(getXMLLongLongValue(data, "SleepFirstHour"), 3600);
    // This is a divisor, not a time; the unit of 1 makes the helper only clamp it to the range 0
    // to INT32_MAX.
    sleepRatio = tableSeconds(getXMLLongLongValue(data, "SleepRatio"), 1);
    feverSecond = tableSeconds(getXMLLongLongValue(data, "FeverSecond"), 1);
    feverRatio = getXMLfloatValue(data, "FeverRatio");

    // Items absent from this data must not keep values from an earlier read, such as the custom
    // cost flag.
    for (auto* info : itemInfos) *info = TrillionItemInfo();
    XMLElement* array = data->FirstChildElement("ItemArray");
    for (XMLElement* e = array ? array->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        long long id = getXMLLongLongValue(e, "Id");
        // Ids count from 1 and slots from 0, so the check also guards the array access below. A
        // bad entry is skipped and the rest are still read.
        if (id < 1 || id > 10) {
            engine::log("TrillionRes error: ID out range!");
            continue;
        }
        TrillionItemInfo* info = itemInfos[id - 1];
        std::copy(unlockLevel, unlockLevel + 3, info->itemUpgradeUnlockLevel);
        std::copy(incLevel, incLevel + 2, info->incCostLevel);
        std::copy(incRatio, incRatio + 2, info->incCostRatio);
        info->produceAmount = getXMLLongLongValue(e, "ProduceAmount");
        info->produceAmountLv10Bonus = getXMLLongLongValue(e, "ProduceAmountLv10Bonus");
        info->baseCost = getXMLLongLongValue(e, "BaseCost");
        getXMLintArray(e->FirstChildElement("ItemUpgradeCost"), info->itemUpgradeCost, 3);
        getXMLintArray(e->FirstChildElement("ItemUpgradeUnlockLevel"), info->itemUpgradeUnlockLevel, 3);
        getXMLintArray(e->FirstChildElement("IncCostLevel"), info->incCostLevel, 2);
        getXMLfloatArray(e->FirstChildElement("IncCostRatio"), info->incCostRatio, 2);
        if (XMLElement* custom = e->FirstChildElement("CustomIncCost")) {
            // Makes getBuyItemCost use these 20 price increments before it turns to the ratios.
            info->hasCustomIncCost = true;
            getXMLlonglongArray(custom, info->customIncCost, 20);
        }
    }
}

// --- player items --------------------------------------------------------------------------

void TrillionItem::init(int itemId) {
    // This id counts from 0 and becomes part of the save keys, so changing the numbering would
    // lose stored progress.
    id = itemId;
    for (bool& u : upgraded) u = false;
}

void TrillionItem::load() {
    // A level that does not decipher reads as -1.
    level = clampLevel(store()->loadData(indexedKey("TRILLION_KEY_ITEM_LEVEL[%d]", id).c_str(), 0, true));
    for (int u = 0; u < 3; ++u)
        upgraded[u] = store()->loadData(indexedKey("TRILLION_KEY_ITEM_UPGRADE[%d][%d]", id, u).c_str(), false, true);
}

// Takes no payment and does not check the price; Trillion::buyItem does both before calling it.
void TrillionItem::buy() {
    if (level >= TRILLION_MAX_ITEM_LEVEL) return;
    ++level;
    store()->saveData(indexedKey("TRILLION_KEY_ITEM_LEVEL[%d]", id).c_str(), static_cast<int>(level), true);
}

void TrillionItem::upgrade(int u) {
    if (u < 0 || u > 2) return;
    upgraded[u] = true;
    store()->saveData(indexedKey("TRILLION_KEY_ITEM_UPGRADE[%d][%d]", id, u).c_str(), true, true);
}

// --- the module ------------------------------------------------------------------------------

Trillion::~Trillion() {
    delete res;
    for (auto* item : items) delete item;
}

// Can be called again, as it frees what an earlier call made. The table is created before the
// final load, because the saved fever time is limited by the table's fever length and would become
// 0 without it.
void Trillion::init() {
    delete res;
    res = new TrillionRes();
    res->init();
    for (int i = 0; i < 10; ++i) {
        delete items[i];
        items[i] = new TrillionItem();
        items[i]->init(i);
        items[i]->load();
    }
    // The first tap level is always owned. It is never stored, and load reads only levels 2 to 6.
    tapUpgraded[0] = true;
    load();
}

// The common guard: a result that is not null also proves that items[index] exists, which callers
// rely on when they use it unchecked.
const TrillionItemInfo* Trillion::infoOf(int index) const {
    return res && index >= 0 && index < 10 && items[index] ? res->getItemInfo(index) : nullptr;
}

void Trillion::load() {
    score = atLeast(0, loadWide("TRILLION_KEY_SCORE"));
    // Read after the score, which is its lower limit: a score of 500 with no stored maximum gives
    // 500.
    maxScore = atLeast(score, loadWide("TRILLION_KEY_MAX_SCORE"));
    tapCount = atLeast(0, loadWide("TRILLION_KEY_TAP_COUNT"));
    tapScoreTotal = atLeast(0, loadWide("TRILLION_KEY_TAP_SCORE"));
    for (int n = 2; n <= 6; ++n)
        tapUpgraded[n - 1] = store()->loadData(indexedKey("TRILLION_KEY_TAP_UPGRADE[%d]", n).c_str(), false, true);
    // The autosave writes these too: a launch goes on from them.
    loadRunningTimes();
}

void Trillion::loadRunningTimes() {
    totalTime = atLeast(0, loadWide("TRILLION_KEY_TOTAL_TIME"));
    const float fever = store()->loadData("TRILLION_KEY_FEVER_TIME", 0.0f, true);
    const float longest = res ? static_cast<float>(res->feverSecond) : 0.f;
    // NaN would pass through the clamp unchanged, so it is ruled out first.
    feverTime = std::isfinite(fever) ? std::clamp(fever, 0.f, longest) : 0.f;
}

void Trillion::saveScore() {
    saveWide("TRILLION_KEY_SCORE", score);
    saveWide("TRILLION_KEY_MAX_SCORE", maxScore);
}

void Trillion::save() {
    saveWide("TRILLION_KEY_TAP_COUNT", tapCount);
    saveWide("TRILLION_KEY_TAP_SCORE", tapScoreTotal);
    saveScore();
    saveLocalTime();
}

void Trillion::saveLocalTime() {
    // The same decimal text the int form wrote, so earlier saves read back, but 64-bit.
    saveWide("TRILLION_KEY_LOCAL_TIME", engine::nowSeconds());
    store()->saveData("TRILLION_KEY_FEVER_TIME", feverTime, true);
    saveWide("TRILLION_KEY_TOTAL_TIME", totalTime);
}

// Gives the seconds of absence to be credited, without adding any score. The first stretch counts
// in full and the rest is divided by the ratio. With a limit of 28800, a first stretch of 3600 and
// a ratio of 2, an absence of 10000 gives 3600 + 6400 / 2 = 6800. Total and fever time are also
// set back to their saved values.
int64_t Trillion::loadLocalTime() {
    localTime = atLeast(0, loadWide("TRILLION_KEY_LOCAL_TIME"));
    loadRunningTimes();
    // With no saved time there is nothing to measure from.
    if (localTime == 0) return 0;
    int64_t elapsed = sat::sub(engine::nowSeconds(), localTime);
    // A clock that was set back gives a negative difference, which counts as no absence.
    elapsed = std::max<int64_t>(0, std::min<int64_t>(elapsed, res ? res->maxSleepSeconds : 0));
    // A missing ratio in the table must not divide by zero: it reads as no slow-down.
    int64_t ratio = res && res->sleepRatio > 0 ? res->sleepRatio : 1;
    int64_t first = res ? res->sleepFirstSeconds : 0;
    if (first == 0) return elapsed / ratio;
    if (elapsed > first) return first + (elapsed - first) / ratio;
    return elapsed;
}

bool Trillion::feverActive() const {
    // The last step of a fever can take feverTime below zero, which counts as over.
    return res && res->feverRatio > 1 && res->feverSecond > 0 && feverTime > 0;
}

void Trillion::process(float dt) {
    if (!res) return;
    // A step that is not a finite, positive time changes nothing.
    if (!(dt > 0) || !std::isfinite(dt)) dt = 0;
    double rate = static_cast<double>(getTotalProduceRate());
    double amount = dt * rate;
    if (feverActive()) {
        // The normal amount is already in, so only the extra part is added, and only for the time
        // the fever still lasts. With 0.2 seconds left, a step of 0.5, a rate of 100 and a ratio
        // of 3, the step gives 50 + 40 = 90.
        amount += std::min(feverTime, dt) * rate * (static_cast<double>(res->feverRatio) - 1);
        feverTime -= dt;
    }
    // Whole points are paid now and fractions are carried over, or a low rate would never score.
    // At rate 3 and steps of 0.5 the amount is 1.5: the first step pays 1 and keeps 0.5, the
    // second pays 1 plus the completed 1.
    double whole = std::trunc(amount);
    produceRemainder += amount - whole;
    double extra = std::trunc(produceRemainder);
    produceRemainder -= extra;
    // An infinite amount makes the subtraction give NaN, which would spoil every later step.
    if (!std::isfinite(produceRemainder)) produceRemainder = 0;
    addScore(sat::add(sat::doubleToInt64(whole), sat::doubleToInt64(extra)), false);

    // Play time carries its fraction in the same way, as totalTime holds whole seconds.
    timeRemainder += dt;
    float seconds = std::trunc(timeRemainder);
    totalTime = sat::add(totalTime, sat::toInt64(seconds));
    timeRemainder -= seconds;
    if (!std::isfinite(timeRemainder)) timeRemainder = 0;

    saveTimer -= dt;
    if (saveTimer < 0) {
        save();
        // Set outright, so one very long step causes one save and not a series.
        saveTimer = 5;
    }
}

void Trillion::addScore(int64_t amount, bool saveNow) {
    score = atLeast(0, sat::add(score, amount));
    // Spending does not lower this, so it is a sum of gains and not the highest balance. Gaining
    // 100, spending 60 and gaining 50 leaves a score of 90 and a maximum of 150.
    if (amount > 0) maxScore = sat::add(maxScore, amount);
    if (saveNow) saveScore();
}

void Trillion::tap() {
    if (!res) return;
    int64_t gained = atLeast(0, res->tapScore[getTapLevel() - 1]);
    addScore(gained, false);
    tapCount = sat::add(tapCount, 1);
    tapScoreTotal = sat::add(tapScoreTotal, gained);
    // Every tenth tap saves everything; the taps between wait for that or for the timer in
    // process.
    if (tapCount % 10 == 0) save();
}

// The highest owned level counts even if lower ones are missing. The result is 1 to 6, so callers
// can index the tap tables with it minus one.
int Trillion::getTapLevel() const {
    for (int n = 6; n >= 1; --n)
        if (tapUpgraded[n - 1]) return n;
    return 1;
}

// Fever is left out; process and the rate display add it themselves.
int64_t Trillion::getTotalProduceRate() const {
    if (!res) return 0;
    int64_t rate = sat::add(atLeast(0, res->baseProduceAmount), atLeast(0, res->tapProduceAmount[getTapLevel() - 1]));
    for (int i = 0; i < 10; ++i) rate = sat::add(rate, getItemProduceRate(i));
    return rate;
}

int64_t Trillion::getItemProduceRate(int index) const {
    const TrillionItemInfo* info = infoOf(index);
    if (!info) return 0;
    const TrillionItem* item = items[index];
    int64_t rate = info->getProduceRate(item->level);
    // Only the highest owned upgrade applies, and bonuses are not multiplied together. With
    // bonuses 2, 4 and 8 and the first and third owned, the rate is multiplied by 8.
    for (int u = 2; u >= 0; --u)
        if (item->upgraded[u]) return sat::mul(rate, atLeast(0, res->itemUpgradeBonus[u]));
    return rate;
}

int64_t Trillion::getBuyItemCost(int index) const {
    const TrillionItemInfo* info = infoOf(index);
    if (!info) return 0;
    // Nothing is free, and no step lowers the price: a ratio below 1, a negative increment or
    // a damaged table keeps the price where it was.
    int64_t cost = atLeast(1, info->baseCost);
    int64_t increment = 0;
    double step = 0;
    const int level = clampLevel(items[index]->level);
    // The price is rebuilt from the base cost, one step for each level owned, and the loop ends
    // early once it can grow no further.
    for (int i = 0; i < level && cost < kMax; ++i) {
        int64_t next = cost;
        if (!info->hasCustomIncCost) {
            next = sat::growByFloat(cost, info->getIncCostRatio(i + 2));
        } else if (i < 20) {
            int64_t previous = increment;
            increment = info->customIncCost[i];
            next = sat::add(cost, increment);
            // Remembers how much the increment itself last grew, as the start for levels past the
            // custom list.
            step = static_cast<double>(sat::sub(increment, previous));
        } else {
            // From here the growth of the increment is scaled. If the last two custom increments
            // are 90 and 100 and the ratio is 2, the step goes from 10 to 20 and then 40, and the
            // increments are 120 and then 160.
            step = step * info->getIncCostRatio(i + 2);
            increment = sat::doubleToInt64(static_cast<double>(increment) + step);
            next = sat::add(cost, increment);
        }
        cost = std::max(cost, next);
    }
    return cost;
}

bool Trillion::canBuyItem(int index) const {
    if (!infoOf(index) || items[index]->level >= TRILLION_MAX_ITEM_LEVEL) return false;
    return score >= getBuyItemCost(index);
}

void Trillion::buyItem(int index) {
    if (!canBuyItem(index)) return;
    // The price depends on the level, so it is taken before buy raises the level.
    addScore(-getBuyItemCost(index), true);
    items[index]->buy();
}

// Does no checks of its own: the caller must already know that the item exists and that u is 0 to
// 2.
int64_t Trillion::itemUpgradeCost(int index, int u) const {
    return atLeast(1, infoOf(index)->itemUpgradeCost[u]);
}

bool Trillion::canUpgradeItem(int index, int u) const {
    const TrillionItemInfo* info = infoOf(index);
    if (!info || u < 0 || u > 2) return false;
    // Each upgrade has its own level limit and does not require the ones before it.
    if (items[index]->level < info->itemUpgradeUnlockLevel[u] || items[index]->upgraded[u]) return false;
    return score >= itemUpgradeCost(index, u);
}

void Trillion::upgradeItem(int index, int u) {
    if (!canUpgradeItem(index, u)) return;
    addScore(-itemUpgradeCost(index, u), true);
    items[index]->upgrade(u);
}

bool Trillion::canUpgradeTap(int n) const {
    // Here n counts from 1. The unlock condition is the total number of taps, which buying does
    // not use up.
    if (!res || n < 1 || n > 6 || tapUpgraded[n - 1] || tapCount < res->tapUpgradeUnlockCount[n - 1]) return false;
    return score >= atLeast(1, res->tapCost[n - 1]);
}

void Trillion::upgradeTap(int n) {
    if (!canUpgradeTap(n)) return;
    addScore(-atLeast(1, res->tapCost[n - 1]), true);
    tapUpgraded[n - 1] = true;
    store()->saveData(indexedKey("TRILLION_KEY_TAP_UPGRADE[%d]", n).c_str(), true, true);
}

void Trillion::enableFever() {
    if (!res) return;
    // Set to the full length and not added, so a call during a fever restarts it.
    feverTime = static_cast<float>(res->feverSecond);
    save();
}

int Trillion::getItemLevel(int index) const { return infoOf(index) ? items[index]->level : 0; }

std::string Trillion::getScoreDisplay() const { return getNumStringWithSymbol(score, ","); }

std::string Trillion::getProduceRateDisplay(int64_t value) const { return getNumStringWithSymbol(value, ","); }

std::string Trillion::getTotalProduceRateDisplay() const {
    int64_t rate = getTotalProduceRate();
    // The same fever the score step applies.
    if (feverActive()) rate = sat::growByFloat(rate, res->feverRatio);
    return getNumStringWithSymbol(rate, ",");
}

std::string Trillion::getTapScoreDisplay(int n) const {
    if (!res || n < 1 || n > 6) return getNumStringWithSymbol(0, ",");
    return getNumStringWithSymbol(res->tapScore[n - 1], ",");
}

std::string Trillion::getNumStringWithSymbol(int64_t value, const std::string& separator) {
    // The battle screen's labels take one of these every frame: digits written once, no reformatting.
    uint64_t u = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Enough for any 64-bit value. The sign is removed in unsigned arithmetic above, so even the
    // lowest int64 has a correct magnitude.
    char digits[20];
    int n = 0;
    // The test comes last so that 0 still yields one digit.
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    std::string text;
    text.reserve(static_cast<size_t>(n) + 1 + static_cast<size_t>((n - 1) / 3) * separator.size());
    if (value < 0) text += '-';
    for (int i = n - 1; i >= 0; --i) {
        text += digits[i];
        // Digits are stored lowest first, so i is the number of digits still to come. For 1234567
        // a separator follows at i = 6 and i = 3, giving 1,234,567 with a comma.
        if (i > 0 && i % 3 == 0) text += separator;
    }
    return text;
}

std::string Trillion::getTimeString(int64_t seconds) {
    seconds = atLeast(0, seconds);
    char text[48];
    // Hours are not wrapped into days: 90061 seconds reads 25:01:01.
    std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}
