// The frame order, the scene stack and which nodes step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/MainQueue.h"
#include "engine/Node.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// One log shared by all recording scenes, so entries from different scenes keep their true order.
// It is global because a scene also writes to it from its destructor; tests clear it just before
// the frames they want to compare.
std::vector<std::string> g_events;

// A scene that records its entry hook, exit, update and draw.
class RecordingScene : public Scene {
public:
    // Returns an autoreleased scene: the caller does not own it, so it must be handed to the
    // director or held in a RefPtr before the pool lets it go.
    static RecordingScene* create(const std::string& name) {
        auto* s = new RecordingScene();
        s->name = name;
        s->init();
        s->autorelease();
        return s;
    }
    // Counts entries as well as logging them, since a scene that was covered and comes back enters
    // a second time.
    void onEnter() override {
        Scene::onEnter();
        ++enters;
        g_events.push_back(name + ".enter");
    }
    void onExit() override {
        Scene::onExit();
        g_events.push_back(name + ".exit");
    }
    // Logged only after scheduleUpdate has been called on the scene, which is why B never shows an
    // update in these tests.
    void update(float) override { g_events.push_back(name + ".update"); }
    void draw(Renderer&, const Affine&) override { g_events.push_back(name + ".draw"); }
    ~RecordingScene() override { g_events.push_back(name + ".destroyed"); }

    std::string name;
    int enters = 0;
};

// Counts frames of a never-ending action on `n`.
int* countFrames(Node* n) {
    // On the heap because the action outlives this function. The caller owns the counter and must
    // not step the node once it is freed.
    auto* counter = new int(0);
    // Each pass of the sequence takes one frame, so 30 frames count 30.
    n->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(0), CallFunc::create([counter] { ++*counter; })})));
    return counter;
}

class FrameTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Drops what scenes of an earlier test logged while they were torn down.
        g_events.clear();
    }
};

TEST_F(FrameTest, StepsRunInOrderActionsUpdateQueueSceneChangeDraw) {
    auto* a = RecordingScene::create("A");
    runScene(a);
    a->scheduleUpdate();
    RecordingScene* b = RecordingScene::create("B");
    // B reaches the director only from inside the action, so it is held here until then.
    RefPtr<RecordingScene> keepB(b);
    // The action asks for the scene change and posts to the queue in the first step of the frame,
    // yet both take effect later in that same frame, after A's update.
    a->runAction(CallFunc::create([b] {
        g_events.push_back("action");
        Director::instance().replaceScene(b);
        MainQueue::instance().post([] { g_events.push_back("queued"); });
    }));
    g_events.clear();
    stepFrames(1);
    // A is never drawn, as the change comes before the draw, and it is destroyed only after B has
    // entered.
    const std::vector<std::string> want = {"action", "A.update", "queued", "A.exit", "B.enter", "A.destroyed", "B.draw"};
    EXPECT_EQ(g_events, want);
}

TEST_F(FrameTest, NewSceneRunsAtStepFourAndRunningSceneIsTheNewOneAfter) {
    auto* a = RecordingScene::create("A");
    runScene(a);
    auto* b = RecordingScene::create("B");
    Director::instance().pushScene(b);
    EXPECT_EQ(b->enters, 0);  // built now, entered at the frame's scene-change step
    stepFrames(1);
    EXPECT_EQ(b->enters, 1);
    EXPECT_EQ(Director::instance().getRunningScene(), b);
    // A push keeps the covered scene on the stack, so A and B both count.
    EXPECT_EQ(Director::instance().getSceneCount(), 2u);
}

TEST_F(FrameTest, PopThenPushInOneCallbackLeavesPushedSceneOverTheOneBelow) {
    auto* a = RecordingScene::create("A");
    runScene(a);
    auto* b = RecordingScene::create("B");
    Director::instance().pushScene(b);
    // B has to be the running scene first, or its action below would not run.
    stepFrames(1);
    auto* c = RecordingScene::create("C");
    // Both requests fall in one frame and are applied together: B goes, C lands on A, and the
    // stack still holds two.
    b->runAction(CallFunc::create([c] {
        Director::instance().popScene();
        Director::instance().pushScene(c);
    }));
    g_events.clear();
    stepFrames(1);
    auto& d = Director::instance();
    EXPECT_EQ(d.getRunningScene(), c);
    EXPECT_EQ(d.getSceneCount(), 2u);
    // B left for good; A stayed covered and did not re-enter on the way.
    const std::vector<std::string> want = {"B.exit", "C.enter", "B.destroyed", "C.draw"};
    EXPECT_EQ(g_events, want);
    d.popScene();
    stepFrames(1);
    EXPECT_EQ(d.getRunningScene(), a);
    // The first entry was at the start and the second comes with this pop, which confirms that the
    // earlier pop did not enter A.
    EXPECT_EQ(a->enters, 2);
}

TEST_F(FrameTest, CoveredSceneIsFrozenAndResumesWhereItStoodWithItsEntryHookAgain) {
    auto* a = RecordingScene::create("A");
    runScene(a);
    a->scheduleUpdate();
    auto* child = Node::create();
    a->addChild(child);
    std::unique_ptr<int> frames(countFrames(child));
    // 60 units in one second is one unit per frame at the default 1/60 step, so positions below
    // can be read as frames run.
    auto* move = MoveBy::create(1.f, Vec2(60, 0));
    child->runAction(move);
    stepFrames(30);
    EXPECT_EQ(*frames, 30);
    EXPECT_NEAR(child->getPositionX(), 30.f, 1e-3);

    Director::instance().pushScene(RecordingScene::create("B"));
    stepFrames(1);  // the push applies at the end of this frame's steps
    // 31 by now: A still stepped in the frame that applied the push.
    const int before = *frames;
    g_events.clear();
    stepFrames(20);
    EXPECT_EQ(*frames, before);
    EXPECT_NEAR(child->getPositionX(), 31.f, 1e-3);
    for (const auto& e : g_events) EXPECT_NE(e, "A.update");

    Director::instance().popScene();
    // The pop takes effect after this frame's actions, so A enters again but the child does not
    // move yet.
    stepFrames(1);
    EXPECT_EQ(a->enters, 2);
    // 31 units done plus 29 frames makes 60: the 20 covered frames cost the move nothing.
    stepFrames(29);
    EXPECT_NEAR(child->getPositionX(), 60.f, 1e-3);
    EXPECT_EQ(child->getNumberOfRunningActions(), 1u);  // only the endless counter is left
}

TEST_F(FrameTest, ReplacedSceneIsCleanedUpAndReleased) {
    auto* a = RecordingScene::create("A");
    runScene(a);
    // An action that never ends must not keep its scene alive; A.destroyed below shows that it
    // does not.
    a->runAction(RepeatForever::create(DelayTime::create(1)));
    auto* b = RecordingScene::create("B");
    Director::instance().replaceScene(b);
    g_events.clear();
    stepFrames(1);
    const std::vector<std::string> want = {"A.exit", "B.enter", "A.destroyed", "B.draw"};
    EXPECT_EQ(g_events, want);
}

TEST_F(FrameTest, FadeKeepsOldSceneUntilMidpointThenShowsNew) {
    auto* a = RecordingScene::create("A");
    runScene(a);
    auto* b = RecordingScene::create("B");
    Director::instance().replaceSceneWithFade(b, 1.f);
    stepFrames(1);
    EXPECT_EQ(b->enters, 0);
    stepFrames(28);  // 0.483 s of fade
    EXPECT_EQ(b->enters, 0);
    // 31 frames in all, about 0.517 s, just past the half-second midpoint where the new scene
    // enters.
    stepFrames(2);
    EXPECT_EQ(b->enters, 1);
    EXPECT_EQ(Director::instance().getRunningScene(), b);
}

TEST_F(FrameTest, DetachedNodeRunsNoActionsAndCleanupDecidesWhetherTheyComeBack) {
    auto* scene = runScene();
    struct Case {
        bool cleanup;
        size_t actionsAfterReAdd;
        bool resumes;
    };
    for (const Case& c : {Case{false, 1u, true}, Case{true, 0u, false}}) {
        // Held across the removal, which would otherwise drop the last reference before the node
        // is added again.
        RefPtr<Node> n(Node::create());
        scene->addChild(n.get());
        auto* grandchild = Node::create();
        n->addChild(grandchild);
        std::unique_ptr<int> frames(countFrames(n.get()));
        std::unique_ptr<int> deep(countFrames(grandchild));
        // Adds to the same counter as the action, so each frame counts two and three frames give
        // 6. That way one number covers both actions and schedules.
        n->schedule([&](float) { ++*frames; }, "tick");
        stepFrames(3);
        EXPECT_EQ(*frames, 6);
        n->removeFromParentAndCleanup(c.cleanup);
        stepFrames(5);
        EXPECT_EQ(*frames, 6) << "cleanup " << c.cleanup;
        EXPECT_EQ(*deep, 3) << "cleanup " << c.cleanup;
        // Without clean-up, two more frames add four to frames (10) and two to deep (5). With
        // clean-up the schedule is gone as well as the actions, in the grandchild too, so the
        // counts stay at 6 and 3.
        scene->addChild(n.get());
        stepFrames(2);
        EXPECT_EQ(n->getNumberOfRunningActions(), c.actionsAfterReAdd);
        EXPECT_EQ(grandchild->getNumberOfRunningActions(), c.actionsAfterReAdd);
        EXPECT_EQ(*frames, c.resumes ? 10 : 6) << "cleanup " << c.cleanup;
        EXPECT_EQ(*deep, c.resumes ? 5 : 3) << "cleanup " << c.cleanup;
        // Out of the scene before the counters are freed at the end of the pass, since the tick
        // and the actions still point at them.
        n->removeFromParent();
    }
}

TEST_F(FrameTest, PausedNodeKeepsActionsAddedWhilePausedUntilResumed) {
    auto* scene = runScene();
    auto* n = Node::create();
    scene->addChild(n);
    n->pause();
    n->runAction(MoveBy::create(1.f, Vec2(60, 0)));
    stepFrames(10);
    EXPECT_EQ(n->getPositionX(), 0.f);
    n->resume();
    stepFrames(10);
    // Ten units for the ten frames since resume: the time spent paused is not caught up.
    EXPECT_NEAR(n->getPositionX(), 10.f, 1e-3);
}

TEST_F(FrameTest, FirstDeltaAfterRestartIsZeroAndStoppedLoopDoesNothing) {
    auto* scene = runScene();
    auto* n = Node::create();
    scene->addChild(n);
    n->runAction(MoveBy::create(1.f, Vec2(60, 0)));
    auto& d = Director::instance();
    d.stopAnimation();
    stepFrames(10);
    EXPECT_EQ(n->getPositionX(), 0.f);
    d.startAnimation();
    stepFrames(1);
    // stepFrames passed the usual step, but the director replaces the first one after a restart
    // with 0, so the pause cannot show up as a jump.
    EXPECT_EQ(d.getDeltaTime(), 0.f);
    EXPECT_EQ(n->getPositionX(), 0.f);
    stepFrames(1);
    EXPECT_NEAR(n->getPositionX(), 1.f, 1e-3);
}

TEST_F(FrameTest, BadFrameTimeIsLoggedAndTheFrameGoesOn) {
    auto* scene = runScene();
    auto* n = Node::create();
    scene->addChild(n);
    n->runAction(MoveBy::create(1.f, Vec2(60, 0)));
    n->setPosition(Vec2(std::nanf(""), 3));
    // The whole position is refused, the valid y of 3 included, not just the bad x.
    EXPECT_EQ(n->getPosition(), Vec2(0, 0));
    const uint64_t frames = Director::instance().getTotalFrames();
    stepFrames(1, std::nanf(""));
    stepFrames(1, -1.f);
    // Both frames are counted although their times are unusable; they run with no time passing, so
    // the move stays at 0.
    EXPECT_EQ(Director::instance().getTotalFrames(), frames + 2);
    EXPECT_EQ(n->getPositionX(), 0.f);
}

}  // namespace
