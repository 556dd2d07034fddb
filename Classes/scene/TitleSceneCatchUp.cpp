// The battle screen's catch-up of the time away and the special unit's charges.
#include "scene/TitleSceneCatchUp.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "GameEngine/DataManager.h"
#include "battle/BossAI.h"
#include "battle/LayerManager.h"
#include "battle/Saturating.h"
#include "battle/SpecialUnitManager.h"
#include "core/Game.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "scene/GameNode.h"
#include "scene/TitleScene.h"

namespace catchup {

// Turns a stored charge count and timer into their values after the absence. With away equal to
// timeLeft it returns 0 seconds and no gain; the next tick of unitTimeCourtCallback then hands out
// that charge.
Recharge rechargeAfter(int charges, int timeLeft, int64_t away) {
    charges = std::clamp(charges, 0, kMaxCharges);
    timeLeft = std::max(timeLeft, 0);
    if (away <= timeLeft) return {charges, static_cast<int>(timeLeft - away), false};
    // The first charge came after timeLeft seconds, then one every hour; the timer counts
    // down to the next one.
    const int64_t since = away - timeLeft;
    // With 3 charges, 600 seconds left and 8000 away, since is 7400, which is two full hours plus
    // the first charge: 3 gained, 6 in total.
    const int64_t gained = since / kChargeSeconds + 1;
    const int64_t total = std::min<int64_t>(kMaxCharges, charges + std::min<int64_t>(gained, kMaxCharges));
    // The remainder runs from 0 to 3599, so the timer lands between 1 and 3600. In the example,
    // 7400 % 3600 = 200 leaves 3400 seconds.
    const int left = kChargeSeconds - static_cast<int>(since % kChargeSeconds);
    return {static_cast<int>(total), left, true};
}

// A point above 100 lasts 180 seconds and a point below it 360, so morale 50 gives 0, 100 gives
// 18000 and 150 gives 27000 seconds. The clamp keeps a damaged morale from producing a negative or
// endless window.
int64_t moraleWindow(int morale) {
    const int m = std::clamp(morale, 50, 150);
    return m <= 100 ? (m - 50) * 360 : (m - 100) * 180 + 18000;
}

float windowMorale(int morale, int64_t k) {
    const float m = static_cast<float>(std::clamp(morale, 50, 150));
    const float s = static_cast<float>(k);
    const float v = (s / 180.f <= 50.f) ? m - s / 180.f : m - (s - 50.f) / 360.f;
    return std::max(v, 50.f);
}

// Finds the morale directly from the elapsed time instead of stepping through it, with the same
// two rates as moraleWindow.
int moraleAfter(int morale, int64_t away) {
    const int m = std::clamp(morale, 50, 150);
    const float d = static_cast<float>(away);
    // Seconds until the morale is down to 100. It is zero or negative for a start at or below 100,
    // so the faster rate is not taken there.
    const float above = static_cast<float>((m - 100) * 180);
    float v;
    // 27000 seconds is the whole fall from 150, so beyond it any start has reached 50.
    if (d > 27000.f) {
        v = 50.f;
    } else if (d < above) {
        v = static_cast<float>(m) - d / 180.f;
    } else if (m <= 100) {
        v = static_cast<float>(m) - d / 360.f;
    } else {
        // From 120, above is 3600; after 3960 seconds the remaining 360 cost one more point,
        // leaving 99.
        v = 100.f - (d - above) / 360.f;
    }
    const int result = sat::toInt(v);
    // A low start can run past the floor: 60 after 7200 seconds computes to 40 and comes back as
    // 50.
    return result <= 49 ? 50 : std::min(result, 150);
}

// Steps second by second because damage and gold follow a changing morale. The clamp of seconds to
// the morale window bounds the loop at 27000 rounds.
Window simulateWindow(int morale, int64_t power, int64_t hp, int64_t regen, int64_t maxHp, int64_t seconds) {
    const float p = static_cast<float>(std::max<int64_t>(power, 0));
    const int64_t top = std::max<int64_t>(maxHp, 0);
    // A thirtieth of the stored regeneration is one portion, given every fifth second.
    const int64_t gain = std::max<int64_t>(regen, 0) / 30;
    hp = std::clamp<int64_t>(hp, 0, top);
    seconds = std::clamp<int64_t>(seconds, 0, moraleWindow(morale));
    int64_t gold = 0;
    for (int64_t k = 0; k < seconds; ++k) {
        const float share = windowMorale(morale, k) / 100.f;
        // At power 1000 and full share 1.0 a second pays 200 and hits for 100. Gold keeps coming
        // after the boss is at 0.
        gold = sat::add(gold, sat::toInt64(p * share / 5.f));
        if (hp > 0) hp = sat::sub(hp, sat::toInt64(p * share / 10.f));
        if (hp < 0) hp = 0;
        // Regeneration follows the hit, starting with second 0, and skips a boss at 0, so a kill
        // is final. With 500 HP, a hit of 100 and a gain of 30, second 0 ends at 430.
        if (k % 5 == 0 && hp > 0) hp = std::min(sat::add(hp, gain), top);
    }
    return {gold, hp};
}

int64_t simulateFloorMorale(int64_t hp, int64_t power, int64_t regen, int64_t maxHp, int64_t seconds) {
    const int64_t top = std::max<int64_t>(maxHp, 0);
    const int64_t gain = std::max<int64_t>(regen, 0) / 30;
    // Morale is fixed at 50 here, so a hit is a twentieth of the power: 1000 gives 50000, then
    // 500, then 50.
    const float product = static_cast<float>(sat::mul(std::max<int64_t>(power, 0), 50));
    const int64_t damage = sat::toInt64(product / 100.f / 10.f);
    // Over one five-second cycle: one regeneration, five hits.
    const int64_t net = sat::sub(gain, sat::mul(damage, 5));
    // At a cycle's start, after a whole cycle, the HP is at most this.
    const int64_t cap = sat::sub(top, sat::mul(damage, 4));
    hp = std::clamp<int64_t>(hp, 0, top);

    int64_t j = 0;
    while (j < seconds && hp > 0) {
        // The first cycle is stepped singly because the HP may start above cap; after it the HP
        // obeys that bound. Jumps begin on a multiple of five and cover whole cycles, which keeps
        // the regeneration second in step.
        if (j >= 5 && j % 5 == 0 && seconds - j >= 5) {
            // From here each whole cycle ends at min(cap, hp + net) and survives while that
            // stays above 0.
            const int64_t cycles = (seconds - j) / 5;
            // A boss that regenerates at least what it loses cannot die from here, so all
            // remaining whole cycles are taken at once and at most four seconds are left to step.
            if (net >= 0) {
                hp = std::min(cap, sat::add(hp, sat::mul(cycles, net)));
                j += cycles * 5;
                continue;
            }
            // Subtracting 1 leaves at least 1 HP after the jump. With 101 HP and net -50, two
            // cycles pass and 1 HP remains; a third would end below zero.
            const int64_t survived = std::min((hp - 1) / -net, cycles);
            if (survived > 0) {
                hp += survived * net;
                j += survived * 5;
                continue;
            }
        }
        // Reached for the first cycle, the leftover seconds and the cycle that kills the boss.
        // Once the HP is 0 the loop ends, so nothing revives it.
        hp = sat::sub(hp, damage);
        // The gain is added before the clamp, as the cycle formula assumes: 30 HP with a hit of 50
        // and a gain of 200 goes on with 180.
        if (j % 5 == 0) hp = sat::add(hp, gain);
        hp = std::clamp<int64_t>(hp, 0, top);
        ++j;
    }
    return hp;
}

std::string timerText(int seconds) {
    seconds = std::max(seconds, 0);
    const int minutes = seconds / 60;
    const int rest = seconds - 60 * minutes;
    char text[32];
    std::snprintf(text, sizeof text, "%d%d:%d%d", minutes / 10, minutes % 10, rest / 10, rest % 10);
    return text;
}

}  // namespace catchup

namespace {

// A whole decimal number, or false for empty or damaged text.
bool parseWhole(const std::string& text, int64_t* value) {
    if (text.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // Refuses text without digits, text with anything after the number, and values beyond the
    // 64-bit range. The output is left untouched in these cases.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE) return false;
    *value = static_cast<int64_t>(v);
    return true;
}

// The 64-bit amounts are stored as decimal text, the form parseWhole reads back.
std::string lld(int64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
    return text;
}

// The format must hold one int conversion; the result is used as a storage key.
std::string keyf(const char* format, int index) {
    char key[96];
    std::snprintf(key, sizeof key, format, index);
    return key;
}

}  // namespace

// --- offline catch-up ------------------------------------------------------------------------

void TitleScene::checkSaveProcress() {
    // Pays the absence once per offlineCatchUpDone, in a fixed order: charges, gold and boss HP,
    // morale, cooldowns, knights, floors. The gold and HP steps need the morale from before the
    // absence, so g->morale is replaced after them.
    Game* g = Game::getInstance();
    if (tutorialStep <= 24 || g->offlineCatchUpDone) return;
    DataManager* store = DataManager::getInstance();

    const int64_t now = engine::nowSeconds();
    int64_t saved = 0;
    if (!parseWhole(store->loadData("LOCAL_TIME_BY_PHONE", std::string(""), true), &saved) ||
        saved != Game::storedTime(saved)) {
        // Nothing (or only damage) says when the game was left: nothing to pay, the save stays.
        engine::log("TitleScene: no saved time, no catch-up");
        g->offlineCatchUpDone = true;
        return;
    }
    // A clock set back before the save: wait until it passes the saved time again.
    if (now < saved) return;
    // A very long absence is cut to kMaxAway, and each calculation below uses that cut value.
    const int64_t away = std::min(sat::sub(now, saved), catchup::kMaxAway);

    // Done before anything is paid: a crash from here on cannot pay this time away again.
    g->offlineCatchUpDone = true;
    store->saveData("MY_SAVED_TIME_GAME_FLAG", true, true);
    engine::log("TitleScene: catch-up of %lld s since %lld", static_cast<long long>(away), static_cast<long long>(saved));

    // Special-unit charges.
    const catchup::Recharge charge = catchup::rechargeAfter(g->spUnitCharges, g->spUnitRechargeTime, away);
    g->spUnitRechargeTime = charge.timeLeft;
    // The timer is stored in any case, the count just when a charge was gained.
    if (charge.gained) {
        g->spUnitCharges = charge.charges;
        store->saveData("TOTAL_CAN_USE_UNIT", g->spUnitCharges, true);
    }
    store->saveData("IAP_COURT_TIME", g->spUnitRechargeTime, true);
    // The labels are made by spUnitInit and may not exist yet, hence the checks here and in the
    // other charge methods.
    if (spUnitChargeLabel) spUnitChargeLabel->setString(std::to_string(g->spUnitCharges));
    if (spUnitTimerLabel) spUnitTimerLabel->setString(catchup::timerText(g->spUnitRechargeTime));

    // Gold and boss HP while the morale falls, then the boss alone at morale 50.
    const int morale = std::clamp(g->morale, 50, 150);
    // Splits the absence in two. Morale 120 and 30000 seconds away give a window of 21600 with
    // falling morale and 8400 more seconds at 50.
    const int64_t window = std::min(away, catchup::moraleWindow(morale));
    // The battle nodes may be missing; the catch-up then works from stored values alone.
    BossAI* boss = (gameNode && gameNode->layerManager) ? gameNode->layerManager->boss : nullptr;
    // The live boss is asked for its maximum just when it is of the current level; otherwise the
    // level's own maximum is used.
    const int64_t maxHp =
        (boss && boss->level == g->bossLevel) ? boss->NowBossMaxHp() : BossAI::levelMaxHp(g->bossLevel);
    const std::string hpKey = keyf("MY_BOSS_HP_BY_LEVEL_[%d]", g->bossLevel);
    int64_t hp = maxHp;
    // Undecipherable or damaged HP is a fresh boss, not a free kill.
    if (!parseWhole(store->loadData(hpKey.c_str(), std::string(""), true), &hp)) hp = maxHp;
    int64_t regen = 0;
    if (!parseWhole(store->loadData("MY_BOSS_HP_RECOVER_TIME", std::string(""), true), &regen)) regen = 0;

    const catchup::Window paid = catchup::simulateWindow(morale, g->battlePower, hp, regen, maxHp, window);
    // The coins go in before the two totals are stored, so the stored totals include them.
    if (paid.gold > 0) g->addCoin(paid.gold);
    store->saveData("DATA_SAVE_SCORE", lld(g->gold), true);
    store->saveData("DATA_SAVE_TOTAL_SCORE", lld(g->totalGold), true);
    hp = paid.hp;
    // Continues from the HP the first part ended with, so a boss beaten in the window stays at 0.
    if (away > window) hp = catchup::simulateFloorMorale(hp, g->battlePower, regen, maxHp, away - window);
    store->saveData(hpKey.c_str(), lld(hp), true);
    if (boss) boss->setBossHp(hp);
    // Gold is kept in tenths, and the label shows whole units.
    if (goldLabel) goldLabel->setString(GetStringByScore(g->gold / 10));

    g->morale = catchup::moraleAfter(morale, away);
    store->saveData("MY_MORALE_SPEED", g->morale, true);

    const float awayF = static_cast<float>(away);
    // May go below zero; a value at or below zero is no longer reduced.
    if (screenshotCooldown > 0) screenshotCooldown -= awayF;
    store->saveData("SCREEN_CAPTURE_COURT", screenshotCooldown, true);
    if (g->casinoCooldown > 0) g->casinoCooldown -= awayF;
    store->saveData("CASINO_SHOW_COURT", g->casinoCooldown, true);
    if (moraleBadge) moraleBadge->setTexture(moraleBadgePicture(g->morale));

    // Floors are numbered from 1. Just those with a level and not already disabled are collected,
    // so a destroyed floor is not hit again.
    std::vector<int> floors;
    for (int i = 1; i <= 10; ++i)
        if (g->layerLevel[i] >= 1 && !g->disableCategory[i]) floors.push_back(i);

    // Standby knights the boss's attacks used up; each planned time is used once.
    const int knights = std::clamp(g->standbyKnights, 0, 10);
    int lost = 0;
    for (int k = 0; k < knights; ++k) {
        const std::string key = keyf("MY_SAVED_DEFENSE_ATTACK[%d]", k);
        const int t = store->loadData(key.c_str(), 0, true);
        // The planned times are seconds counted from the moment of leaving, since they are
        // compared with away. One that falls at or after the return does not count.
        if (t > 0 && t < away) ++lost;
        // Cleared whether it struck or not, so the next absence cannot apply it again.
        if (t != 0) store->saveData(key.c_str(), 0, true);
    }
    int64_t totalLost = 0;
    if (!parseWhole(store->loadData("TOTAL_AUTO_DEFEMSE_MISSILES_COURT", std::string("0"), true), &totalLost))
        totalLost = 0;
    store->saveData("TOTAL_AUTO_DEFEMSE_MISSILES_COURT", lld(sat::add(totalLost, lost)), true);
    // At most one knight is lost per planned time, so the result stays between 0 and 10.
    g->standbyKnights = knights - lost;
    store->saveData("DEFENSE_LEVEL", g->standbyKnights, true);

    // Floors the boss's attacks destroyed; the floor prices its cure on the next frame.
    for (int i : floors) {
        const std::string key = keyf("MY_SAVED_BOSS_ATTACK_RANDOM[%d]_ATTACK_TIME", i);
        int64_t t = 0;
        if (!parseWhole(store->loadData(key.c_str(), std::string("0"), true), &t)) t = 0;
        // Same rule as for the knights: the attack must lie strictly inside the absence. The floor
        // is disabled in memory and in storage together.
        if (t > 0 && t < away) {
            g->disableCategory[i] = true;
            store->saveData(keyf("DATA_SAVE_USER_DISABLE_CATEGORY_[%d]", i).c_str(), true, true);
        }
        store->saveData(key.c_str(), std::string("0"), true);
    }

    g->offlineCatchUpDone = true;
}

// --- special unit's charges ----------------------------------------------------------------------

void TitleScene::spUnitInit() {
    Game* g = Game::getInstance();
    const engine::Color4B colour(46, 54, 57, 255);
    spUnitNode = engine::Node::create();

    spUnitChargeLabel = engine::Label::createWithTTF(std::to_string(g->spUnitCharges), g->fontNameBold, 26);
    spUnitChargeLabel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    spUnitChargeLabel->setTextColor(colour);
    spUnitNode->addChild(spUnitChargeLabel, 503);

    spUnitTimerLabel = engine::Label::createWithTTF("00:00", g->fontNameBold, 26);
    spUnitTimerLabel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    spUnitTimerLabel->setTextColor(colour);
    spUnitNode->addChild(spUnitTimerLabel, 503);
    // Replaces the starting text with the time actually left.
    spUnitTimerLabel->setString(catchup::timerText(g->spUnitRechargeTime));

    // Runs after the labels exist, because it sets the timer's visibility.
    spUnitprocess();

    // Nothing in the game shows the unit's counter.
    addChild(spUnitNode, 503);
    spUnitNode->setVisible(false);
}

void TitleScene::spUnitprocess() {
    // One loop at a time: a second one would take two seconds off the timer per second.
    if (isRechargeLoopRunning) return;
    if (Game::getInstance()->spUnitCharges < catchup::kMaxCharges) {
        if (spUnitTimerLabel) spUnitTimerLabel->setVisible(true);
        // Set before the first wait, so a call during that second already finds the loop running.
        isRechargeLoopRunning = true;
        runAction(engine::Sequence::create({engine::DelayTime::create(1.0f), engine::CallFunc::create([this]() {
                                                unitTimeCourtCallback(this);
                                            })}));
    } else if (spUnitTimerLabel) {
        spUnitTimerLabel->setVisible(false);
    }
}

void TitleScene::unitTimeCourtCallback(engine::Node*) {
    Game* g = Game::getInstance();
    DataManager* store = DataManager::getInstance();
    // The decrement and the grant share a tick: a timer at 1 drops to 0 here and yields its charge
    // just below.
    if (g->spUnitRechargeTime >= 1 && g->spUnitCharges < catchup::kMaxCharges) --g->spUnitRechargeTime;
    if (g->spUnitRechargeTime <= 0 && g->spUnitCharges < catchup::kMaxCharges) {
        g->spUnitRechargeTime = 0;
        ++g->spUnitCharges;
        store->saveData("TOTAL_CAN_USE_UNIT", g->spUnitCharges, true);
        if (spUnitChargeLabel) spUnitChargeLabel->setString(std::to_string(g->spUnitCharges));
        // The step from 19 to 20 leaves the timer at 0, and the label is hidden below; any earlier
        // charge starts the next hour.
        if (g->spUnitCharges != catchup::kMaxCharges) {
            g->spUnitRechargeTime = catchup::kChargeSeconds;
            store->saveData("IAP_COURT_TIME", g->spUnitRechargeTime, true);
        }
    }
    if (spUnitTimerLabel) {
        spUnitTimerLabel->setString(catchup::timerText(g->spUnitRechargeTime));
        spUnitTimerLabel->setVisible(g->spUnitCharges != catchup::kMaxCharges);
    }
    // Schedules itself again even at full charges, so the loop goes on without another call to
    // spUnitprocess.
    runAction(engine::Sequence::create({engine::DelayTime::create(1.0f), engine::CallFunc::create([this]() {
                                            unitTimeCourtCallback(this);
                                        })}));
}

void TitleScene::spUnitBtnCallBack(engine::Node*) {
    Game* g = Game::getInstance();
    LayerManager* lm = gameNode ? gameNode->layerManager : nullptr;
    // A unit already in use or a touch lock refuses the tap before a charge is spent.
    if (!lm || (lm->spUnitManager && lm->spUnitManager->checkUsingSpUnit()) || g->isTouchLocked) return;
    if (g->spUnitCharges <= 0) return;
    --g->spUnitCharges;
    // The reduced count is stored before the unit appears, so leaving the game during the opening
    // does not bring the charge back.
    DataManager::getInstance()->saveData("TOTAL_CAN_USE_UNIT", g->spUnitCharges, true);
    if (spUnitChargeLabel) spUnitChargeLabel->setString(std::to_string(g->spUnitCharges));
    float delay = 0.f;
    if (spUnitOpening) {
        spUnitOpening->startOpening(0);
        // The unit is held back for the length of the opening; without one it comes at once.
        delay = spUnitOpening->getOpeningUseTime();
    }
    lm->addSpUnit(0, delay);
}
