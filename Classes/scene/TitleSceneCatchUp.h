// The arithmetic of the time away, without scene nodes or storage, so that the battle
// screen's catch-up and its tests share one rule.
#pragma once

#include <cstdint>
#include <string>

namespace catchup {

constexpr int kMaxCharges = 20;
constexpr int kChargeSeconds = 3600;
// Longer absences pay as this long; every rule below has settled well before it.
constexpr int64_t kMaxAway = 10LL * 365 * 24 * 3600;

// Special-unit charges after `away` seconds with `timeLeft` seconds to the next charge.
struct Recharge {
    int charges;
    int timeLeft;
    bool gained;  // the charge count was recomputed
};
Recharge rechargeAfter(int charges, int timeLeft, int64_t away);

// Seconds for the morale to fall from `morale` to 50 while the app is closed.
int64_t moraleWindow(int morale);
// Morale at second k of the window, never below 50.
float windowMorale(int morale, int64_t k);
// Morale on return.
int moraleAfter(int morale, int64_t away);

// Gold earned (tenths) and the boss's HP after the first `seconds` seconds of the window.
// `regen` is the stored regeneration; the HP stays within 0 .. maxHp.
struct Window {
    int64_t gold;
    int64_t hp;
};
Window simulateWindow(int morale, int64_t power, int64_t hp, int64_t regen, int64_t maxHp, int64_t seconds);

// The boss's HP after `seconds` more seconds at morale 50. Long stretches are summed in
// closed form, so the cost does not grow with the time away.
int64_t simulateFloorMorale(int64_t hp, int64_t power, int64_t regen, int64_t maxHp, int64_t seconds);

// "mm:ss" of a number of seconds, two digits each ("60:00" for a full hour).
std::string timerText(int seconds);

}  // namespace catchup
