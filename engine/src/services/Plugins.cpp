/*
 * Imitates the games, review, social and ad services inside the process, with log lines instead of
 * real windows or network calls. Calls change one shared state at once, while the listener hears
 * of the outcome later through answer(), which posts to the main queue. A query right after a call
 * can therefore already show the new state before the callback has run. Nothing is written to
 * disk, so scores, achievements and cached ads last as long as the process or until the state is
 * reset.
 */
#include "engine/Plugins.h"

#include "engine/Log.h"
#include "engine/MainQueue.h"

#include <functional>
#include <map>
#include <set>

namespace engine {
namespace kit {

namespace {

// Gathers the state of the services in one struct, so that a single assignment can reset it. The
// listener pointers are not owned: whoever sets one must remove it before destroying the object.
struct State {
    GamesServiceListener* games = nullptr;
    StoreReviewListener* review = nullptr;
    SocialNetworkListener* social = nullptr;
    BannerAdsListener* banners = nullptr;
    InterstitialListener* interstitials = nullptr;

    bool gamesInited = false;
    bool signedIn = false;
    // Highest score per board, taken only from submissions made while signed in.
    std::map<std::string, long> bestScores;
    std::set<std::string> unlocked;
    std::map<std::string, int> steps;

    // The two sets are independent: showing a banner does not need it cached, and hiding it leaves
    // it cached.
    std::set<std::string> bannersCached, bannersShown;

    bool interstitialsInited = false;
    bool autoCache = false;
    // Locations with an ad ready; show() uses an entry up.
    std::set<std::string> cachedLocations;
};

State& state() {
    static State s;
    return s;
}

// Answers run in the next frame's callback step, with the listener of that moment.
template <typename L>
void answer(L* State::*slot, std::function<void(L&)> fn) {
    // The closure carries the slot, not the listener's address, so a listener replaced or removed
    // before the answer runs is not called. With an empty slot the answer is dropped.
    MainQueue::instance().post([slot, fn = std::move(fn)]() {
        if (L* l = state().*slot) fn(*l);
    });
}

}  // namespace

// --- games service ---

void GamesService::init() {
    state().gamesInited = true;
    log("GamesService: init (desktop stand-in)");
}
void GamesService::setListener(GamesServiceListener* l) { state().games = l; }
void GamesService::removeListener() { state().games = nullptr; }
GamesServiceListener* GamesService::getListener() { return state().games; }

// isSignedIn() is true as soon as this returns, before the listener hears of it.
void GamesService::signin() {
    log("GamesService: sign in");
    state().signedIn = true;
    answer<GamesServiceListener>(&State::games,
                                 [](GamesServiceListener& l) { l.onConnectionStatusChanged(kSignedIn); });
}

void GamesService::signout() {
    log("GamesService: sign out");
    state().signedIn = false;
    answer<GamesServiceListener>(&State::games,
                                 [](GamesServiceListener& l) { l.onConnectionStatusChanged(kSignedOut); });
}

bool GamesService::isSignedIn() { return state().signedIn; }
std::string GamesService::getPlayerId() { return state().signedIn ? "desktop-player" : ""; }
// An unknown field gives an empty string, the same as being signed out.
std::string GamesService::getPlayerAccountField(const std::string& field) {
    if (!state().signedIn) return "";
    if (field == "name" || field == "display_name") return "Desktop Player";
    if (field == "player_id") return getPlayerId();
    return "";
}

void GamesService::submitScore(const std::string& board, long score) {
    log("GamesService: submit score %ld to %s", score, board.c_str());
    if (!state().signedIn) {
        // A score sent while signed out is not kept, and the reply is a connection status, not
        // onScoreSubmitted().
        answer<GamesServiceListener>(&State::games, [](GamesServiceListener& l) {
            l.onConnectionStatusChanged(kSignInError);
        });
        return;
    }
    auto it = state().bestScores.find(board);
    // The first score on a board counts as best, even a negative one. After that a tie does not:
    // with 50 stored, 50 gives false and 51 gives true.
    bool best = it == state().bestScores.end() || score > it->second;
    if (best) state().bestScores[board] = score;
    // `best` is captured now, because another submission may change the stored score before the
    // answer runs.
    answer<GamesServiceListener>(&State::games, [board, score, best](GamesServiceListener& l) {
        l.onScoreSubmitted(board, static_cast<int>(score), best, best, best);
    });
}

void GamesService::showLeaderboard(const std::string& board) {
    log("GamesService: show leaderboard %s", board.empty() ? "(all)" : board.c_str());
}
// The empty name stands for the list of boards.
void GamesService::showAllLeaderboards() { showLeaderboard(""); }

// The time span and collection are only passed back to the listener and do not filter anything. A
// board without a score reports 0.
void GamesService::getMyScore(const std::string& board, int timeSpan, int collectionType) {
    auto it = state().bestScores.find(board);
    long score = it == state().bestScores.end() ? 0 : it->second;
    answer<GamesServiceListener>(&State::games, [=](GamesServiceListener& l) {
        l.onMyScore(board, timeSpan, collectionType, score);
    });
}

void GamesService::unlockAchievement(const std::string& name) {
    log("GamesService: unlock achievement %s", name.c_str());
    // insert() reports true only for a name not yet in the set, so a repeated unlock is still
    // answered, but with newly = false.
    bool newly = state().unlocked.insert(name).second;
    answer<GamesServiceListener>(&State::games,
                                 [name, newly](GamesServiceListener& l) { l.onAchievementUnlocked(name, newly); });
}

void GamesService::incrementAchievement(const std::string& name, int steps) {
    log("GamesService: increment achievement %s by %d", name.c_str(), steps);
    // A new name starts at 0 and the listener gets the running total: steps of 3 and then 2 report
    // 3 and then 5.
    int total = state().steps[name] += steps;
    answer<GamesServiceListener>(&State::games, [name, total](GamesServiceListener& l) {
        l.onIncrementalAchievementStep(name, total);
    });
}

void GamesService::showAchievements() { log("GamesService: show achievements"); }

// --- store review ---

void StoreReview::init() { log("StoreReview: init (desktop stand-in)"); }
void StoreReview::setListener(StoreReviewListener* l) { state().review = l; }
void StoreReview::removeListener() { state().review = nullptr; }
StoreReviewListener* StoreReview::getListener() { return state().review; }
// `force` changes only the log line; the listener is answered either way.
void StoreReview::show(bool force) {
    log("StoreReview: would show the rating prompt%s", force ? " (forced)" : "");
    answer<StoreReviewListener>(&State::review, [](StoreReviewListener& l) { l.onDisplayAlert(); });
}
void StoreReview::userDidSignificantEvent(bool canPromptNow) {
    log("StoreReview: significant event (prompt now: %s)", canPromptNow ? "yes" : "no");
}

// --- social network ---

void SocialNetwork::init() { log("SocialNetwork: init (desktop stand-in)"); }
void SocialNetwork::setListener(SocialNetworkListener* l) { state().social = l; }
void SocialNetwork::removeListener() { state().social = nullptr; }
SocialNetworkListener* SocialNetwork::getListener() { return state().social; }
// Login is answered with a failure each time, in line with isLoggedIn(), which stays false.
void SocialNetwork::login() {
    log("SocialNetwork: login (not available on the desktop)");
    answer<SocialNetworkListener>(&State::social, [](SocialNetworkListener& l) {
        l.onLogin(false, "not available on the desktop");
    });
}
void SocialNetwork::logout() { log("SocialNetwork: logout"); }
bool SocialNetwork::isLoggedIn() { return false; }

// --- banner ads ---

void BannerAds::init() { log("BannerAds: init (desktop stand-in)"); }
void BannerAds::setListener(BannerAdsListener* l) { state().banners = l; }
void BannerAds::removeListener() { state().banners = nullptr; }
BannerAdsListener* BannerAds::getListener() { return state().banners; }

// The banner counts as available at once; the listener is told later, and again on a repeated
// call.
void BannerAds::cache(const std::string& name) {
    log("BannerAds: cache %s", name.c_str());
    state().bannersCached.insert(name);
    answer<BannerAdsListener>(&State::banners, [name](BannerAdsListener& l) { l.adViewDidReceiveAd(name); });
}
void BannerAds::show(const std::string& name) {
    log("BannerAds: show %s", name.c_str());
    state().bannersShown.insert(name);
}
void BannerAds::hide(const std::string& name) {
    log("BannerAds: hide %s", name.c_str());
    state().bannersShown.erase(name);
}
bool BannerAds::isAvailable(const std::string& name) { return state().bannersCached.count(name) > 0; }
bool BannerAds::isShown(const std::string& name) { return state().bannersShown.count(name) > 0; }

// --- interstitial and video network ---

void InterstitialAds::init() {
    state().interstitialsInited = true;
    log("InterstitialAds: init (desktop stand-in)");
}
bool InterstitialAds::isInitialized() { return state().interstitialsInited; }
void InterstitialAds::setListener(InterstitialListener* l) { state().interstitials = l; }
void InterstitialAds::removeListener() { state().interstitials = nullptr; }
InterstitialListener* InterstitialAds::getListener() { return state().interstitials; }
// Switching this on caches nothing by itself; show() reads the flag.
void InterstitialAds::setAutoCacheAds(bool on) { state().autoCache = on; }
bool InterstitialAds::getAutoCacheAds() { return state().autoCache; }

void InterstitialAds::cache(const std::string& location) {
    log("InterstitialAds: cache %s", location.c_str());
    state().cachedLocations.insert(location);
    answer<InterstitialListener>(&State::interstitials,
                                 [location](InterstitialListener& l) { l.onChartboostCached(location); });
}

bool InterstitialAds::isAvailable(const std::string& location) {
    return state().cachedLocations.count(location) > 0;
}

// Plays a whole ad in one answer: ask the listener, display, reward if due, dismiss, close.
// Without a cached ad the listener gets a load failure instead.
void InterstitialAds::show(const std::string& location) {
    log("InterstitialAds: show %s", location.c_str());
    if (!isAvailable(location)) {
        answer<InterstitialListener>(&State::interstitials, [location](InterstitialListener& l) {
            l.onChartboostFailedToLoad(location, kErrorNoAdFound);
        });
        // With auto caching a failed show fills the location, so the next show() finds an ad.
        if (state().autoCache) cache(location);
        return;
    }
    // The ad is used up now and not when the answer runs, so a second show() in the same frame
    // needs a fresh one. A listener that refuses the display does not bring it back.
    state().cachedLocations.erase(location);
    // A case-sensitive search anywhere in the name: "Level Rewarded" earns a reward, "rewarded"
    // does not.
    bool rewarded = location.find("Rewarded") != std::string::npos;
    answer<InterstitialListener>(&State::interstitials, [location, rewarded](InterstitialListener& l) {
        // A refusal ends the sequence, so neither reward nor close follows.
        if (!l.onChartboostShouldDisplay(location)) return;
        l.onChartboostDisplay(location);
        // The listener may go away inside any of these calls.
        if (rewarded && state().interstitials == &l) l.onChartboostReward(location, 1);
        // Comparing with &l, not just testing for null, also ends the sequence when another
        // listener has taken the slot.
        if (state().interstitials == &l) l.onChartboostDismiss(location);
        if (state().interstitials == &l) l.onChartboostClose(location);
    });
    // This refill comes after the erase above; done earlier, it would be erased with the ad just
    // shown.
    if (state().autoCache) cache(location);
}

bool InterstitialAds::isAnyViewVisible() { return false; }
void InterstitialAds::closeImpression() { log("InterstitialAds: close impression"); }

// Clears the listeners too, so answers still in the queue find an empty slot unless a new listener
// is set first.
void resetForTests() { state() = State(); }

}  // namespace kit
}  // namespace engine
