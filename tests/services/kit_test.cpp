#include "engine/Director.h"
#include "engine/MainQueue.h"
#include "support/EngineFixture.h"
#include "engine/Plugins.h"
#include "engine/Renderer.h"
#include "engine/WebView.h"
#include "support/StubRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kit = engine::kit;

namespace {

// Records every listener call of every stand-in as one line.
struct Recorder : kit::GamesServiceListener,
                  kit::StoreReviewListener,
                  kit::SocialNetworkListener,
                  kit::BannerAdsListener,
                  kit::InterstitialListener {
    // Holds the lines in the order of the calls. Tests compare them as whole texts, so a change of
    // wording in a method below also changes what the tests expect.
    std::vector<std::string> calls;
    // The answer given to onChartboostShouldDisplay(); false refuses the impression.
    bool allowDisplay = true;
    void add(const std::string& s) { calls.push_back(s); }

    void onConnectionStatusChanged(int status) override { add("status " + std::to_string(status)); }
    void onScoreSubmitted(const std::string& b, int s, bool a, bool w, bool d) override {
        // The " ?" is added unless both of the last two flags are set. In the test below, 50 gives
        // "score board 50 best" and the lower 40 gives "score board 40 ?".
        add("score " + b + " " + std::to_string(s) + (a ? " best" : "") + (w && d ? "" : " ?"));
    }
    void onMyScore(const std::string& b, int span, int coll, long s) override {
        add("my " + b + " " + std::to_string(span) + " " + std::to_string(coll) + " " + std::to_string(s));
    }
    void onIncrementalAchievementStep(const std::string& a, int step) override {
        add("step " + a + " " + std::to_string(step));
    }
    void onAchievementUnlocked(const std::string& a, bool newly) override {
        add("unlocked " + a + (newly ? " new" : " again"));
    }
    void onDisplayAlert() override { add("review alert"); }
    void onLogin(bool ok, const std::string&) override { add(ok ? "login ok" : "login no"); }
    void adViewDidReceiveAd(const std::string& n) override { add("banner " + n); }
    void onChartboostCached(const std::string& l) override { add("cached " + l); }
    bool onChartboostShouldDisplay(const std::string& l) override {
        add("should " + l);
        return allowDisplay;
    }
    void onChartboostDisplay(const std::string& l) override { add("display " + l); }
    void onChartboostDismiss(const std::string& l) override { add("dismiss " + l); }
    void onChartboostClose(const std::string& l) override { add("close " + l); }
    void onChartboostReward(const std::string& l, int r) override {
        add("reward " + l + " " + std::to_string(r));
    }
    void onChartboostFailedToLoad(const std::string& l, unsigned e) override {
        add("failed " + l + " " + std::to_string(e));
    }
};

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::MainQueue::instance().setMainThreadToCurrent();
        // Answers left over from an earlier test run here, before the recorder is set as a
        // listener, so they cannot show up in its lines.
        engine::MainQueue::instance().runPending();
        kit::resetForTests();
        // One recorder listens to all five services, so their answers end up in a single list that
        // keeps the order between them.
        kit::GamesService::setListener(&rec);
        kit::StoreReview::setListener(&rec);
        kit::SocialNetwork::setListener(&rec);
        kit::BannerAds::setListener(&rec);
        kit::InterstitialAds::setListener(&rec);
    }
    void TearDown() override {
        // `rec` is destroyed after this, so no answer may stay queued that could still reach it.
        kit::resetForTests();
        engine::MainQueue::instance().runPending();
    }
    // The answers queued so far, after the frame's callback step.
    std::vector<std::string> step() {
        // Lines recorded before the drain are thrown away, so the result holds only what this step
        // delivered. A test that wants to show that nothing ran inside a call has to look at
        // rec.calls before it calls step().
        rec.calls.clear();
        engine::MainQueue::instance().runPending();
        std::vector<std::string> out;
        // The swap also leaves rec.calls empty, which the later checks for "nothing yet" depend
        // on.
        out.swap(rec.calls);
        return out;
    }
    Recorder rec;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(KitTest, GamesServiceAnswersThroughItsListenerInTheNextStep) {
    kit::GamesService::init();
    kit::GamesService::submitScore("board", 5);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(step(), (Lines{"status 1002"})) << "a score while signed out reports an error";
    kit::GamesService::signin();
    // The state has already changed although the "status 1000" answer is still waiting in the
    // queue.
    EXPECT_TRUE(kit::GamesService::isSignedIn());
    EXPECT_TRUE(rec.calls.empty()) << "answers never run inside the call";
    // The lower second score does not replace the first, so getMyScore() reports 50. All answers
    // come out in the order of the calls.
    kit::GamesService::submitScore("board", 50);
    kit::GamesService::submitScore("board", 40);
    kit::GamesService::getMyScore("board", 2, 0);
    kit::GamesService::unlockAchievement("bh2_ach_001");
    kit::GamesService::unlockAchievement("bh2_ach_001");
    // Steps add up: 2 and then 3 are reported as 2 and 5.
    kit::GamesService::incrementAchievement("inc", 2);
    kit::GamesService::incrementAchievement("inc", 3);
    EXPECT_EQ(step(), (Lines{"status 1000", "score board 50 best", "score board 40 ?", "my board 2 0 50",
                             "unlocked bh2_ach_001 new", "unlocked bh2_ach_001 again", "step inc 2",
                             "step inc 5"}));
    kit::GamesService::signout();
    EXPECT_FALSE(kit::GamesService::isSignedIn());
    EXPECT_EQ(step(), (Lines{"status 1001"}));
}

TEST_F(KitTest, AnswersGoToTheListenerOfTheMomentTheyRun) {
    kit::GamesService::signin();
    kit::StoreReview::show(false);
    kit::BannerAds::cache("Banner");
    // Removed after the answers were queued but before they run, so only the banner line is left.
    kit::GamesService::removeListener();
    kit::StoreReview::removeListener();
    EXPECT_EQ(step(), (Lines{"banner Banner"}));
    Recorder other;
    kit::SocialNetwork::login();
    kit::SocialNetwork::setListener(&other);
    engine::MainQueue::instance().runPending();
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(other.calls, (Lines{"login no"}));
    // `other` is a local of this test, so it has to be unregistered here. The reset in TearDown()
    // runs only after it is gone.
    kit::SocialNetwork::removeListener();
}

TEST_F(KitTest, BannersAreCachedShownAndHiddenByName) {
    EXPECT_FALSE(kit::BannerAds::isAvailable("Banner"));
    kit::BannerAds::cache("Banner");
    // The banner is available at once, although the line that announces it comes only with the
    // step at the end.
    EXPECT_TRUE(kit::BannerAds::isAvailable("Banner"));
    kit::BannerAds::show("Banner");
    EXPECT_TRUE(kit::BannerAds::isShown("Banner"));
    EXPECT_FALSE(kit::BannerAds::isShown("Other"));
    kit::BannerAds::hide("Banner");
    EXPECT_FALSE(kit::BannerAds::isShown("Banner"));
    EXPECT_EQ(step(), (Lines{"banner Banner"}));
}

TEST_F(KitTest, InterstitialImpressionsFollowCacheShouldDisplayAndAutoCache) {
    kit::InterstitialAds::init();
    kit::InterstitialAds::show("Static-Interstitial");
    EXPECT_EQ(step(), (Lines{"failed Static-Interstitial 6"})) << "nothing cached, no auto-cache";

    kit::InterstitialAds::setAutoCacheAds(true);
    kit::InterstitialAds::cache("Rewarded-Video");
    EXPECT_TRUE(kit::InterstitialAds::isAvailable("Rewarded-Video"));
    kit::InterstitialAds::show("Rewarded-Video");
    // The first "cached" answers cache() and the last one comes from the automatic refill after
    // the impression has closed. Between them, the reward arrives before dismiss and close.
    EXPECT_EQ(step(), (Lines{"cached Rewarded-Video", "should Rewarded-Video", "display Rewarded-Video",
                             "reward Rewarded-Video 1", "dismiss Rewarded-Video", "close Rewarded-Video",
                             "cached Rewarded-Video"}));
    EXPECT_TRUE(kit::InterstitialAds::isAvailable("Rewarded-Video")) << "auto-cache refilled it";

    kit::InterstitialAds::setAutoCacheAds(false);
    kit::InterstitialAds::cache("Static-Interstitial");
    // A refusal ends the chain right after the question. The ad is used up all the same, and with
    // auto-cache off nothing replaces it.
    rec.allowDisplay = false;
    kit::InterstitialAds::show("Static-Interstitial");
    EXPECT_EQ(step(), (Lines{"cached Static-Interstitial", "should Static-Interstitial"}));
    EXPECT_FALSE(kit::InterstitialAds::isAvailable("Static-Interstitial"));
}

TEST_F(KitTest, ListenerRemovedDuringAnImpressionHearsNoMore) {
    // Unregisters itself in the middle of an impression. The listener therefore has to be looked
    // up again before each further call; one kept from the start would still get the reward,
    // dismiss and close lines.
    struct Leaver : Recorder {
        void onChartboostDisplay(const std::string& l) override {
            add("display " + l);
            kit::InterstitialAds::removeListener();
        }
    } leaver;
    kit::InterstitialAds::setListener(&leaver);
    kit::InterstitialAds::cache("Rewarded-Video");
    kit::InterstitialAds::show("Rewarded-Video");
    // step() returns the lines of the fixture's recorder, which is not the listener here, so the
    // queue is run directly.
    engine::MainQueue::instance().runPending();
    EXPECT_EQ(leaver.calls, (Lines{"cached Rewarded-Video", "should Rewarded-Video", "display Rewarded-Video"}));
}

// --- web view ---

namespace {

// Remembers placeholders, the only draw call a web view makes.
class PlaceholderRenderer : public testsupport::StubRenderer {
public:
    const char* name() const override { return "probe"; }
    // Only the labels start afresh with each frame. `quads` keeps growing, so quads[0] is the
    // first placeholder of the whole test.
    void beginFrame(const engine::Color4B&) override { labels.clear(); }
    // Goes into the same list as the placeholders, so the list shows which of the two was drawn
    // first.
    void drawSolid(const engine::Quad&, const engine::Color4B&) override { labels.push_back("solid"); }
    void drawPlaceholder(const engine::Quad& q, const std::string& label, const engine::Color4B&) override {
        labels.push_back(label);
        quads.push_back(q);
    }
    std::vector<std::string> labels;
    std::vector<engine::Quad> quads;
};

}  // namespace

TEST(WebView, LoadAsksShouldStartThenFinishesOnTheMainQueue) {
    engine::MainQueue::instance().setMainThreadToCurrent();
    engine::RefPtr<engine::WebView> view(engine::WebView::create());
    std::vector<std::string> events;
    bool allow = true;
    view->setOnShouldStartLoading([&](engine::WebView* w, const std::string& url) {
        EXPECT_EQ(w, view.get());
        events.push_back("should " + url);
        return allow;
    });
    view->setOnDidFinishLoading([&](engine::WebView*, const std::string& url) {
        events.push_back("finish " + url);
        // Runs a script from inside the callback; the count of 1 below shows that the view
        // accepted it at that point.
        view->evaluateJS("javascript:(function(){})()");
    });
    view->setOnDidFailLoading([&](engine::WebView*, const std::string& url) { events.push_back("fail " + url); });
    // This only marks the view as loading and queues the rest, so neither the question nor the
    // finish may come before the queue runs.
    view->loadURL("https://ads.example/a");
    EXPECT_TRUE(view->isLoading());
    EXPECT_TRUE(events.empty());
    engine::MainQueue::instance().runPending();
    EXPECT_EQ(events, (std::vector<std::string>{"should https://ads.example/a", "finish https://ads.example/a"}));
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->getEvaluatedScripts().size(), 1u);

    // A refused load never finishes; a newer load replaces an older one still queued.
    events.clear();
    allow = false;
    view->loadURL("https://elsewhere.example/");
    engine::MainQueue::instance().runPending();
    EXPECT_EQ(events, (std::vector<std::string>{"should https://elsewhere.example/"}));
    events.clear();
    allow = true;
    view->loadURL("https://one.example/");
    view->loadURL("https://two.example/");
    // Two loads and a reload end in a single pair of events. The reload repeats the newest
    // address, and the requests it overtakes stay silent.
    view->reload();
    engine::MainQueue::instance().runPending();
    EXPECT_EQ(events, (std::vector<std::string>{"should https://two.example/", "finish https://two.example/"}));

    // Tests drive the callbacks directly.
    events.clear();
    // These calls run the callbacks at once, without the queue. The second one passes on the
    // callback's answer, which is true because `allow` was set again above.
    view->deliverDidFailLoading("https://x.example/");
    EXPECT_TRUE(view->deliverShouldStartLoading("https://y.example/"));
    EXPECT_EQ(events, (std::vector<std::string>{"fail https://x.example/", "should https://y.example/"}));
}

TEST(WebView, ReleasedWhileALoadIsQueuedIsKeptUntilItRuns) {
    engine::MainQueue::instance().setMainThreadToCurrent();
    engine::WebView* raw = engine::WebView::create();
    raw->retain();
    bool finished = false;
    raw->setOnDidFinishLoading([&](engine::WebView* w, const std::string&) {
        // Reading the address uses the view itself, so the flag shows more than that the callback
        // ran.
        finished = w->getURL() == "https://a.example/";
    });
    raw->loadURL("https://a.example/");
    raw->release();  // the game let go; the queued answer still holds it
    engine::MainQueue::instance().runPending();
    // `raw` is not touched after the drain, because the last hold on the view may have ended with
    // the queued answer.
    EXPECT_TRUE(finished);
}

TEST(WebView, DrawsAsAnOverlayAboveTheSceneWhateverItsZ) {
    PlaceholderRenderer r;
    engine::RefPtr<engine::Node> root(engine::Node::create());
    engine::WebView* view = engine::WebView::create();
    view->setContentSize(engine::Size(100, 50));
    view->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    view->setPosition(engine::Vec2(200, 300));
    view->loadURL("https://ads.example/page");
    view->setVisible(true);
    // If z decided, -100 would put the view behind the rest of the scene.
    root->addChild(view, -100);
    r.beginFrame(engine::Color4B(0, 0, 0, 255));
    // The visit registers the view and draws nothing. drawOverlays() paints it later in the same
    // frame, before endFrame().
    root->visit(r, engine::Affine::IDENTITY, 255, engine::Color3B(255, 255, 255));
    EXPECT_TRUE(r.labels.empty()) << "nothing drawn at its place in the scene";
    EXPECT_EQ(engine::WebView::overlaysPending(), 1u);
    r.drawSolid(engine::Quad{}, engine::Color4B(0, 0, 0, 255));  // something the scene drew last
    engine::WebView::drawOverlays(r);
    r.endFrame();
    ASSERT_EQ(r.labels, (std::vector<std::string>{"solid", "https://ads.example/page"}));
    // With an anchor of 0.5 the position (200, 300) is the middle of the 100 by 50 view: left is
    // 200 - 50 = 150, bottom is 300 - 25 = 275, right is 250 and top is 325.
    EXPECT_FLOAT_EQ(r.quads[0].bl.x, 150.f);
    EXPECT_FLOAT_EQ(r.quads[0].bl.y, 275.f);
    EXPECT_FLOAT_EQ(r.quads[0].tr.x, 250.f);
    EXPECT_FLOAT_EQ(r.quads[0].tr.y, 325.f);

    // Hidden: nothing; and a frame without the director's overlay step leaves nothing behind.
    view->setVisible(false);
    r.beginFrame(engine::Color4B(0, 0, 0, 255));
    root->visit(r, engine::Affine::IDENTITY, 255, engine::Color3B(255, 255, 255));
    engine::WebView::drawOverlays(r);
    r.endFrame();
    EXPECT_TRUE(r.labels.empty());
    view->setVisible(true);
    // Three frames visit the view but never paint the overlays. The pending count has to stay at 1
    // and not climb to 3, or views skipped in one frame would pile up in the next.
    for (int i = 0; i < 3; ++i) {
        r.beginFrame(engine::Color4B(0, 0, 0, 255));
        root->visit(r, engine::Affine::IDENTITY, 255, engine::Color3B(255, 255, 255));
        r.endFrame();
    }
    EXPECT_EQ(engine::WebView::overlaysPending(), 1u);
    // The load started by loadURL() is still queued; it runs here so that it does not carry over
    // into the next test.
    engine::MainQueue::instance().runPending();
}

class WebViewFrame : public EngineFixture {};

TEST_F(WebViewFrame, TheDirectorDrawsItAfterTheSceneAndAnswersInTheCallbackStep) {
    auto probe = std::make_unique<PlaceholderRenderer>();
    // Taken before the move, because the director owns the renderer from then on. The pointer is
    // good only while that renderer stays set.
    PlaceholderRenderer* r = probe.get();
    engine::Director::instance().setRenderer(std::move(probe));
    engine::Scene* scene = runScene();
    engine::WebView* view = engine::WebView::create();
    view->setContentSize(engine::Size(114, 114));
    bool finished = false;
    view->setOnDidFinishLoading([&](engine::WebView*, const std::string&) { finished = true; });
    view->loadURL("https://ads.example/native");
    // The opaque layer added next has the higher z, 10 against -5, so in plain scene order it
    // would be drawn after the view and the last label would be "solid".
    scene->addChild(view, -5);
    scene->addChild(engine::LayerColor::create(engine::Color4B(10, 20, 30, 255)), 10);
    stepFrames(1);
    // No runPending() is called here: the frame has to run the queue itself.
    EXPECT_TRUE(finished);
    // Created hidden: loaded, but nothing on screen until the game shows it.
    EXPECT_EQ(std::find(r->labels.begin(), r->labels.end(), "https://ads.example/native"), r->labels.end());
    view->setVisible(true);
    stepFrames(1);
    // back() needs at least one label, so the test stops here if nothing was drawn.
    ASSERT_FALSE(r->labels.empty());
    EXPECT_EQ(r->labels.back(), "https://ads.example/native");
    // Shows that the layer was drawn too; without it, being last in the list would prove nothing
    // about the order.
    EXPECT_NE(std::find(r->labels.begin(), r->labels.end(), "solid"), r->labels.end());
}
