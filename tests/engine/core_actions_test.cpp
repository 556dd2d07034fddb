// Action timing, chains, easing and stepping while callbacks change the graph.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "support/EngineFixture.h"
#include "support/StubRenderer.h"

using namespace engine;

namespace {

// The tests put nodes into a running scene and advance them with stepFrames, whose frame is 1/60 s
// long unless a length is passed. Durations are therefore checked as frame counts: 0.1 s is 6
// frames, 0.05 s is 3.
class ActionsTest : public EngineFixture {};

// A loop that re-arms itself from its own last callback, as the game's timed loops do.
void armLoop(Node* n, float interval, int* fires) {
    // Each run builds a new chain from within the last step of the old one. The new chain takes
    // its first step in the next frame, so a run of k frames is followed directly by another k
    // frames, with no frame lost or counted twice.
    n->runAction(Sequence::create({DelayTime::create(interval), CallFunc::create([n, interval, fires] {
                                       ++*fires;
                                       armLoop(n, interval, fires);
                                   })}));
}

TEST_F(ActionsTest, ReArmedLoopsFireExactlyOncePerIntervalWithoutDrift) {
    struct Case {
        float interval;
        int expected;  // fires in 60 simulated seconds at 60 frames a second
    };
    // The counts are 3600 frames divided by the frames of one interval. 0.1 s is 6 frames and
    // gives 600, and 1.8 s is 108 frames and gives 33 with a part run left over. One frame lost at
    // each re-arming would turn the 600 into 514.
    const Case cases[] = {{0.1f, 600}, {1.8f, 33}, {0.5f, 120}, {1.f / 60.f, 3600}, {5.f, 12}};
    for (const Case& c : cases) {
        auto* scene = runScene();
        auto* n = Node::create();
        scene->addChild(n);
        int fires = 0;
        armLoop(n, c.interval, &fires);
        stepFrames(3600);
        EXPECT_EQ(fires, c.expected) << "interval " << c.interval;
        // The loop still pending holds a pointer to this round's fires, so its node has to leave
        // the scene before that variable goes out of scope and the next case steps.
        n->removeFromParent();
    }
}

TEST_F(ActionsTest, SixFramesOfOneSixtiethCompleteATenthOfASecond) {
    auto* scene = runScene();
    auto* n = Node::create();
    scene->addChild(n);
    int fired = 0;
    // Six additions of 1/60 in float need not reach 0.1f exactly. The delay still has to end in
    // the sixth frame, because slipping to the seventh would make every 0.1 s loop run late.
    n->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { ++fired; })}));
    stepFrames(5);
    EXPECT_EQ(fired, 0);
    stepFrames(1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

// Instant actions must not cost a frame each: the whole chain, including three rounds of Repeat,
// finishes in one step. A negative duration behaves like zero, with its end value still applied,
// so the opacity arrives at 10.
TEST_F(ActionsTest, ZeroAndNegativeDurationsCompleteWithinOneStep) {
    auto* scene = runScene();
    auto* n = Node::create();
    scene->addChild(n);
    std::vector<std::string> lines;
    setLogSink([&](const std::string& l) { lines.push_back(l); });
    std::vector<int> order;
    n->runAction(Sequence::create({
        DelayTime::create(0),
        CallFunc::create([&] { order.push_back(1); }),
        MoveTo::create(0, Vec2(50, 60)),
        DelayTime::create(-1),
        Repeat::create(CallFunc::create([&] { order.push_back(2); }), 3),
        FadeTo::create(-0.5f, 10),
        CallFunc::create([&] { order.push_back(3); }),
    }));
    // The sink writes into a local vector, so it is taken out before the test goes on. No frame
    // has been stepped yet, so both reports, for -1 and -0.5, come from building or starting the
    // chain.
    setLogSink(nullptr);
    EXPECT_EQ(lines.size(), 2u);  // one line per bad duration
    stepFrames(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2, 2, 3}));
    EXPECT_EQ(n->getPosition(), Vec2(50, 60));
    EXPECT_EQ(n->getOpacity(), 10);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, ChainedTimeCarriesOverBetweenActions) {
    auto* scene = runScene();
    auto* n = Node::create();
    scene->addChild(n);
    std::vector<uint64_t> frames;
    auto mark = [&] { frames.push_back(Director::instance().getTotalFrames()); };
    const uint64_t start = Director::instance().getTotalFrames();
    n->runAction(Sequence::create({DelayTime::create(0.05f), CallFunc::create(mark), DelayTime::create(0.05f),
                                   CallFunc::create(mark), MoveBy::create(0.1f, Vec2(10, 0)), CallFunc::create(mark)}));
    n->runAction(Repeat::create(Sequence::create({DelayTime::create(0.1f), CallFunc::create(mark)}), 2));
    stepFrames(30);
    ASSERT_EQ(frames.size(), 5u);
    std::vector<uint64_t> rel;
    for (auto f : frames) rel.push_back(f - start);
    // The first chain marks after 3, 3 and 6 frames, which gives 3, 6 and 12. The repeated one
    // marks after 6 and again after 6, which gives 6 and 12. A callback takes no time of its own,
    // and the frame counter already includes the frame being stepped when it runs.
    EXPECT_EQ(rel, (std::vector<uint64_t>{3, 6, 6, 12, 12}));
    EXPECT_NEAR(n->getPositionX(), 10.f, 1e-4);
}

TEST_F(ActionsTest, EasingCurvesHitTheirEndsAndAcceptRatesBelowOne) {
    const EaseKind all[] = {EaseKind::In,           EaseKind::Out,           EaseKind::InOut,
                            EaseKind::SineIn,       EaseKind::SineOut,       EaseKind::SineInOut,
                            EaseKind::ExponentialIn, EaseKind::ExponentialOut, EaseKind::ExponentialInOut};
    for (EaseKind k : all) {
        for (float rate : {0.3f, 0.5f, 2.f, 3.f}) {
            // The ends are compared exactly, not nearly, because an eased action must start and
            // finish precisely on its values. A plain power of two in the exponential kinds would
            // miss zero slightly at the start, as 2^-10 is about 0.001.
            EXPECT_EQ(ease(k, 0.f, rate), 0.f);
            EXPECT_EQ(ease(k, 1.f, rate), 1.f);
            EXPECT_TRUE(std::isfinite(ease(k, 0.37f, rate)));
        }
    }
    struct Case {
        EaseKind kind;
        float rate, t, expected;
    };
    // The last two rows do not use the rate: sin(90° * 1/3) is 0.5, and 1 - 2^(-10 * 0.1) is 0.5.
    // For the power curves, Out raises t to 1/rate where In raises it to rate, so 0.25 at rate 2
    // gives 0.5.
    const Case cases[] = {
        {EaseKind::In, 0.5f, 0.25f, 0.5f},        // sqrt: fast start when the rate is below 1
        {EaseKind::Out, 0.5f, 0.5f, 0.25f},       // t^(1/rate)
        {EaseKind::In, 2.f, 0.5f, 0.25f},
        {EaseKind::Out, 2.f, 0.25f, 0.5f},
        {EaseKind::InOut, 0.5f, 0.125f, 0.25f},   // 0.5 * (2t)^rate
        {EaseKind::InOut, 2.f, 0.75f, 0.875f},    // 1 - 0.5 * (2 - 2t)^rate
        {EaseKind::SineOut, 2.f, 1.f / 3.f, 0.5f},
        {EaseKind::ExponentialOut, 2.f, 0.1f, 0.5f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ease(c.kind, c.t, c.rate), c.expected, 1e-5)
            << "kind " << static_cast<int>(c.kind) << " rate " << c.rate << " t " << c.t;
    }
}

TEST_F(ActionsTest, EasedMoveFollowsTheCurveAndEndsExactly) {
    auto* scene = runScene();
    auto* n = Node::create();
    scene->addChild(n);
    // With rate 0.5 the curve is the square root of t, so a quarter of the time covers half of the
    // way: sqrt(0.25) * 100 = 50, where an uneased move would stand at 25.
    n->runAction(EaseIn(MoveBy::create(1.f, Vec2(100, 0)), 0.5f));
    stepFrames(15);  // t = 0.25
    EXPECT_NEAR(n->getPositionX(), 50.f, 1e-3);
    stepFrames(45);
    EXPECT_FLOAT_EQ(n->getPositionX(), 100.f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

// Children that record every step they take, by name.
struct Stepper {
    // The pointer does not own the node. Once its parent lets go of it, it may be read only if the
    // test holds a reference of its own.
    Node* node;
    int steps = 0;
};

TEST_F(ActionsTest, CallbackRemovingItselfSiblingsAndAddingNodesStepsEveryoneExactlyOnce) {
    auto* scene = runScene();
    auto* parent = Node::create();
    scene->addChild(parent);
    std::vector<std::unique_ptr<Stepper>> kids;
    for (int i = 0; i < 8; ++i) {
        auto s = std::make_unique<Stepper>();
        s->node = Node::create();
        s->node->setTag(i);
        parent->addChild(s->node);
        kids.push_back(std::move(s));
    }
    // Every child counts its frames; child 3 also tears things down in its first frame.
    for (auto& k : kids) {
        Stepper* s = k.get();
        s->node->runAction(RepeatForever::create(CallFunc::create([s] { ++s->steps; })));
    }
    int addedSteps = 0;
    // This action is added after the child's counter and so runs after it in the same frame. It
    // changes the child list and the action lists while both are being walked, which covers
    // children before, at and after the current position.
    kids[3]->node->runAction(CallFunc::create([&] {
        Node* me = kids[3]->node;
        me->retain();  // observed after its removal
        parent->removeChild(kids[1]->node, true);  // already stepped this frame
        parent->removeChild(kids[5]->node, true);  // not yet stepped
        parent->removeChild(kids[6]->node, false); // frozen, not stopped
        me->removeFromParent();
        auto* fresh = Node::create();
        parent->addChild(fresh);
        fresh->runAction(RepeatForever::create(CallFunc::create([&] { ++addedSteps; })));
        kids[4]->node->stopAllActions();
        kids[7]->node->runAction(RepeatForever::create(CallFunc::create([&] { ++addedSteps; })));
    }));
    // Removal takes away the parent's reference, and this node is still asked for its actions at
    // the end of the test, so it needs another owner.
    RefPtr<Node> keep6(kids[6]->node);
    stepFrames(1);
    std::vector<int> steps;
    for (auto& k : kids) steps.push_back(k->steps);
    // 3 stepped its counter before the tearing action; 4's counter was stopped before its turn;
    // 7 got a second action, which waits for the next frame.
    EXPECT_EQ(steps, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 1}));
    // Two things were added during the pass: the fresh node's counter and the second counter on
    // child 7. Neither runs in this frame and each runs once in the next, which is why the sum
    // goes from 0 to 2.
    EXPECT_EQ(addedSteps, 0);  // added during the pass: first step next frame
    stepFrames(1);
    EXPECT_EQ(kids[0]->steps, 2);
    EXPECT_EQ(kids[3]->steps, 1);
    EXPECT_EQ(addedSteps, 2);
    // Removal with false leaves the actions in place but unstepped: child 6 still has its counter
    // running, although its step count stayed at 0.
    EXPECT_EQ(kids[6]->node->getNumberOfRunningActions(), 1u);
    // Balances the retain in the tearing callback, which kept the node alive after it removed
    // itself. Without this the node would leak.
    kids[3]->node->release();
}

TEST_F(ActionsTest, ParentChildrenClearedFromAChildCallbackIsSafe) {
    auto* scene = runScene();
    auto* parent = Node::create();
    scene->addChild(parent);
    int steps = 0;
    for (int i = 0; i < 20; ++i) {
        auto* c = Node::create();
        parent->addChild(c);
        c->runAction(RepeatForever::create(CallFunc::create([&] { ++steps; })));
        if (i == 4) {
            // The counter was added to child 4 first, so it still counts in the third frame before
            // this chain empties the parent. Children 0 to 4 have stepped by then and 5 to 19 have
            // not, giving 40 + 5 = 45.
            c->runAction(Sequence::create({DelayTime::create(0.05f), CallFunc::create([parent] {
                                               parent->removeAllChildren();
                                           })}));
        }
    }
    stepFrames(3);
    EXPECT_EQ(steps, 20 * 2 + 5);  // the third frame stops after child 4's callback
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    stepFrames(2);
    EXPECT_EQ(steps, 45);
}

TEST_F(ActionsTest, StoppingFromInsideTheRunningChainEndsIt) {
    auto* scene = runScene();
    auto* n = Node::create();
    scene->addChild(n);
    int after = 0;
    // Both callbacks are instant and would normally run in the same step. The chain therefore has
    // to notice the stop between two of its parts, not just at the next frame.
    Action* seq = Sequence::create({CallFunc::create([n] { n->stopAllActions(); }), CallFunc::create([&] { ++after; })});
    n->runAction(seq);
    stepFrames(2);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

// The chain is its own last owner: it must outlive the step that stops it.
TEST_F(ActionsTest, AChainStoppedByItsOwnCallbackEndsThere) {
    // Each entry gets the node and the running chain and ends the chain by another route. In all
    // three cases the node drops its reference while the chain is still on the call stack.
    const std::vector<std::pair<const char*, std::function<void(Node*, Action*)>>> stops = {
        {"by itself", [](Node* n, Action* a) { n->stopAction(a); }},
        {"by tag", [](Node* n, Action*) { n->stopActionByTag(7); }},
        {"with all", [](Node* n, Action*) { n->stopAllActions(); }},
    };
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.first);
        auto* scene = runScene();
        auto* n = Node::create();
        scene->addChild(n);
        int before = 0, after = 0;
        // Declared before the chain is built because the callback captures it by reference and
        // reads it only when it runs. Captured by value, it would still be null.
        Action* seq = nullptr;
        // The 0.02 s delay ends within the second frame, and the following callback would be due
        // in that same step. The remaining frames show that nothing resumes later either.
        seq = Sequence::create({DelayTime::create(0.02f), CallFunc::create([&] {
                                    ++before;
                                    stop.second(n, seq);
                                }),
                                CallFunc::create([&] { ++after; })});
        seq->setTag(7);
        n->runAction(seq);
        stepFrames(4);
        EXPECT_EQ(before, 1);
        EXPECT_EQ(after, 0);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionsTest, SchedulesFireOnTheirIntervalDelayAndRepeat) {
    auto* scene = runScene();
    auto* n = Node::create();
    scene->addChild(n);
    std::vector<uint64_t> every, once, limited;
    const uint64_t start = Director::instance().getTotalFrames();
    auto at = [start] { return Director::instance().getTotalFrames() - start; };
    n->schedule([&](float) { every.push_back(at()); }, "every", 0.1f);
    n->scheduleOnce([&](float) { once.push_back(at()); }, 0.05f, "once");
    // The repeat count is the number of runs after the first, so 2 gives three runs. With an
    // interval of 0 they come one per frame, at frames 1, 2 and 3.
    n->schedule([&](float) { limited.push_back(at()); }, "limited", 0.f, 2, 0.f);
    stepFrames(30);
    EXPECT_EQ(every, (std::vector<uint64_t>{6, 12, 18, 24, 30}));
    EXPECT_EQ(once, (std::vector<uint64_t>{3}));
    EXPECT_EQ(limited, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_FALSE(n->isScheduled("once"));
    EXPECT_TRUE(n->isScheduled("every"));
    n->schedule(
        [&](float) {
            // The callback goes on to use its captured list after unscheduling itself, so the
            // schedule must keep it alive until it returns. With no interval it would otherwise
            // run in each of the three frames, and the list would end with four entries instead of
            // two.
            n->unschedule("self");  // from its own callback
            once.push_back(99);
        },
        "self");
    stepFrames(3);
    EXPECT_EQ(once.back(), 99u);
    EXPECT_EQ(once.size(), 2u);
}

TEST_F(ActionsTest, SchedulesKeepTheirRateWhateverTheFrameLength) {
    struct Case {
        float interval, frame, seconds;
        int expected;
    };
    // Time left over after a run has to be carried to the next frame. At 0.1 s with frames of 0.25
    // s, 2.5 runs are due per frame, so 100 frames give 250; dropping the remainder would give
    // only 200.
    const Case cases[] = {
        {0.1f, 0.25f, 25.f, 250},     // several runs owed per frame
        {0.1f, 1.f / 60.f, 25.f, 250},
        {0.1f, 1.f / 30.f, 25.f, 250},
        {0.03f, 0.1f, 3.f, 100},      // three and a third per frame
        {0.5f, 2.f, 10.f, 20},
    };
    for (const Case& c : cases) {
        auto* scene = runScene();
        auto* n = Node::create();
        scene->addChild(n);
        int fires = 0;
        float reported = 0;
        n->schedule(
            [&](float dt) {
                ++fires;
                // Each run reports its own share of the time, not the length of the frame. In the
                // first case 250 runs of 0.1 s add up to 25 s, while passing the whole 0.25 s
                // frame to each would report 62.5 s.
                reported += dt;
            },
            "tick", c.interval);
        // Rounded rather than cut off, since a float quotient such as 25 / (1/60) can land just
        // below the whole number and lose a frame.
        stepFrames(static_cast<int>(std::lround(c.seconds / c.frame)), c.frame);
        EXPECT_EQ(fires, c.expected) << c.interval << " s every " << c.frame << " s frame";
        EXPECT_NEAR(reported, c.seconds, 1e-3) << c.interval << " s every " << c.frame << " s frame";
    }
}

TEST_F(ActionsTest, ScheduleCatchUpStopsWhereTheScheduleDoes) {
    auto* scene = runScene();
    auto* n = Node::create();
    scene->addChild(n);
    int limited = 0, self = 0, paused = 0, removed = 0;
    n->schedule([&](float) { ++limited; }, "limited", 0.1f, 2);  // three runs in all
    n->schedule(
        [&](float) {
            ++self;
            n->unschedule("self");
        },
        "self", 0.1f);
    auto* p = Node::create();
    scene->addChild(p);
    p->schedule(
        [&](float) {
            ++paused;
            p->pause();
        },
        "pauses", 0.1f);
    auto* r = Node::create();
    scene->addChild(r);
    r->schedule(
        [&](float) {
            ++removed;
            r->removeFromParent();
        },
        "leaves", 0.1f);
    // This single frame of one second owes ten runs to each 0.1 s schedule. After every run the
    // catch-up has to check again whether the schedule has used up its repeats, was unscheduled,
    // or has a paused or removed node.
    stepFrames(1, 1.f);
    EXPECT_EQ(limited, 3);
    EXPECT_EQ(self, 1);
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(removed, 1);
}

TEST_F(ActionsTest, AFrameAfterALongStallDoesNotSpinAndTheRateResumes) {
    auto* scene = runScene();
    auto* n = Node::create();
    scene->addChild(n);
    int fires = 0;
    n->schedule([&](float) { ++fires; }, "tick", 0.001f);
    stepFrames(1, 3600.f);  // an hour's frame: 3.6 million runs owed
    EXPECT_GE(fires, 1);
    // Catching up is capped per frame, well below the 3.6 million runs owed. The cap must still
    // leave room for ordinary frames, where 0.001 s needs about 17 runs in 1/60 s.
    EXPECT_LT(fires, 10000);
    fires = 0;
    stepFrames(60);  // the backlog was dropped: one second is one second's runs
    EXPECT_NEAR(fires, 1000, 1);
}

TEST_F(ActionsTest, PropertyActionsReachTheirTargets) {
    auto* scene = runScene();
    auto* n = Node::create();
    scene->addChild(n);
    n->setRotation(350);
    // The group lasts as long as its longest members, 0.5 s or 30 frames. The fade ends halfway,
    // and its final opacity of 0 must hold while the others continue.
    n->runAction(Spawn::create({ScaleTo::create(0.5f, 2.f, -1.f), RotateTo::create(0.5f, 10), FadeOut::create(0.25f),
                                TintTo::create(0.5f, 10, 20, 30), MoveBy::create(0.5f, Vec2(10, 0))}));
    stepFrames(30);
    EXPECT_FLOAT_EQ(n->getScaleX(), 2.f);
    EXPECT_FLOAT_EQ(n->getScaleY(), -1.f);
    // A turn from 350 to 10 may be stored as 370 or as 10. Adding 360 and taking the remainder
    // brings both to 10.
    EXPECT_NEAR(std::fmod(n->getRotation() + 360.f, 360.f), 10.f, 1e-3);  // the short way round
    EXPECT_EQ(n->getOpacity(), 0);
    EXPECT_EQ(n->getColor(), Color3B(10, 20, 30));
    EXPECT_NEAR(n->getPositionX(), 10.f, 1e-3);
    EXPECT_NEAR(n->getPositionY(), 0.f, 1e-3);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, SharedAnimationShowsFramesInTurnOnEachSpriteAndCanRestore) {
    auto* scene = runScene();
    std::vector<RefPtr<Texture>> frames;
    // The pictures differ in size from each other and from the original, so the later check for 50
    // by 50 shows that restoring brings back the sprite's size as well as its texture.
    for (int i = 0; i < 3; ++i) frames.emplace_back(Texture::createBlank(10 + i, 10 + i));
    RefPtr<Texture> original(Texture::createBlank(50, 50));
    auto* anim = Animation::create();
    for (auto& f : frames) anim->addFrame(f.get());
    anim->setDelayPerUnit(0.1f);
    anim->setRestoreOriginalFrame(true);
    EXPECT_FLOAT_EQ(anim->getDuration(), 0.3f);
    Sprite* a = Sprite::createWithTexture(original.get());
    Sprite* b = Sprite::createWithTexture(original.get());
    scene->addChild(a);
    scene->addChild(b);
    a->runAction(Animate::create(anim));
    stepFrames(6);  // b starts 0.1 s later
    b->runAction(Animate::create(anim));
    std::vector<std::pair<Texture*, Texture*>> seen;
    // Sprite a has already played 0.1 s. Three more frames bring it to 0.15 s, and steps of six
    // keep each sample midway between picture changes, where float rounding cannot decide which
    // picture is seen. One Animation serves both sprites, so progress must be kept per run.
    for (int n : {3, 6, 6, 6}) {
        stepFrames(n);
        seen.emplace_back(a->getTexture(), b->getTexture());
    }
    // a at 0.15, 0.25, 0.35, 0.45 s; b 0.1 s behind.
    const std::vector<std::pair<Texture*, Texture*>> want = {
        {frames[1].get(), frames[0].get()},
        {frames[2].get(), frames[1].get()},
        {original.get(), frames[2].get()},  // a done and restored
        {original.get(), original.get()},
    };
    EXPECT_EQ(seen, want);
    EXPECT_EQ(a->getContentSize(), Size(50, 50));
}

TEST_F(ActionsTest, CallFuncPassesItsTargetAsSender) {
    auto* scene = runScene();
    auto* n = Node::create();
    scene->addChild(n);
    Node* sender = nullptr;
    int bound = 0;
    n->runAction(CallFunc::create([&sender](Node* s) { sender = s; }));
    // A std::bind object ignores surplus arguments, so it can be called with or without the
    // sender. It must still be accepted here and deliver its bound 7.
    n->runAction(CallFunc::create(std::bind([&bound](int v) { bound = v; }, 7)));
    stepFrames(1);
    EXPECT_EQ(sender, n);
    EXPECT_EQ(bound, 7);
}

// What each frame drew: the picture and where its left edge went, in drawing order.
class DrawRecorder : public testsupport::StubRenderer {
public:
    struct Drawn {
        Texture* picture;
        float left;
        bool operator==(const Drawn& o) const { return picture == o.picture && left == o.left; }
    };
    const char* name() const override { return "draw-recorder"; }
    // The list is emptied at the start of a frame and copied into frames at its end, so each entry
    // holds exactly one frame's draws.
    void beginFrame(const Color4B&) override { frame.clear(); }
    void endFrame() override { frames.push_back(frame); }
    void drawTexture(Texture* t, const Rect&, const Quad& q, const Color4B&, bool) override {
        frame.push_back({t, q.bl.x});
    }
    std::vector<Drawn> frame;
    std::vector<std::vector<Drawn>> frames;
};

// A chain kept and run again from its own last callback (as a walk cycle re-arms) plays
// from its start each time, exactly as a chain built afresh for each run.
TEST_F(ActionsTest, AChainRunAgainPlaysFromItsStartLikeAFreshOne) {
    auto rec = std::make_unique<DrawRecorder>();
    // The director takes over the renderer, so this plain pointer is valid only while the recorder
    // remains installed.
    DrawRecorder* r = rec.get();
    Director::instance().setRenderer(std::move(rec));
    auto* scene = runScene();
    std::vector<RefPtr<Texture>> pictures;
    for (int i = 0; i < 3; ++i) pictures.emplace_back(Texture::createBlank(10, 10));
    auto* anim = Animation::create();
    for (auto& p : pictures) anim->addFrame(p.get());
    anim->setDelayPerUnit(0.05f);
    // Builds new actions on each call, because an action carries its own progress and target; only
    // the animation is shared. One run takes 9 frames for the three pictures and the move, plus 3
    // for the delay.
    auto body = [anim] {
        return std::vector<FiniteTimeAction*>{
            Spawn::create({Animate::create(anim), MoveBy::create(0.15f, Vec2(30, 0))}), DelayTime::create(0.05f)};
    };
    Sprite* kept = Sprite::createWithTexture(pictures[0].get());
    Sprite* fresh = Sprite::createWithTexture(pictures[0].get());
    kept->setPosition(100, 100);
    fresh->setPosition(400, 100);
    scene->addChild(kept);
    scene->addChild(fresh);

    int keptRuns = 0, freshRuns = 0;
    std::vector<FiniteTimeAction*> steps = body();
    steps.push_back(CallFunc::create([&] {
        // The chain is still registered on the sprite during its last callback, so the tag finds
        // it. The same object is started again while it is finishing, and its end must not then
        // take the new run away. The count allows re-arming twice, for three runs in all.
        if (++keptRuns < 3) kept->runAction(kept->getActionByTag(1));
    }));
    Sequence* chain = Sequence::create(steps);
    chain->setTag(1);
    kept->runAction(chain);
    // A named std::function is needed because the inner callback calls it again by reference. It
    // must outlive the chains it starts, which holds as the third run arms nothing further.
    std::function<void()> armFresh = [&] {
        std::vector<FiniteTimeAction*> s = body();
        s.push_back(CallFunc::create([&] {
            if (++freshRuns < 3) armFresh();
        }));
        fresh->runAction(Sequence::create(s));
    };
    armFresh();

    stepFrames(50);
    EXPECT_EQ(keptRuns, 3);
    EXPECT_EQ(freshRuns, 3);
    ASSERT_GE(r->frames.size(), 50u);
    std::vector<Texture*> keptPictures;
    // Only the last 50 frames are read, as others may have been drawn before the actions began.
    // The size check above also keeps this unsigned subtraction from wrapping round.
    for (size_t i = r->frames.size() - 50; i < r->frames.size(); ++i) {
        const auto& f = r->frames[i];
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(f[0].picture, f[1].picture);
        EXPECT_FLOAT_EQ(f[0].left + 300.f, f[1].left);
        // Consecutive repeats are folded into one entry. Three runs of three pictures leave nine
        // entries, and a run that failed to go back to its first picture would leave fewer.
        if (keptPictures.empty() || keptPictures.back() != f[0].picture) keptPictures.push_back(f[0].picture);
    }
    // Every run shows the three pictures in turn and moves on by another 30.
    const std::vector<Texture*> turn = {pictures[0].get(), pictures[1].get(), pictures[2].get()};
    std::vector<Texture*> want;
    for (int run = 0; run < 3; ++run) want.insert(want.end(), turn.begin(), turn.end());
    EXPECT_EQ(keptPictures, want);
    // The left edge is half the 10 wide picture before the position, so it starts at 95 and ends
    // at 185. Each run moves on from where the last one ended; restarting from the first position
    // would finish at 125.
    EXPECT_FLOAT_EQ(r->frames.back()[0].left, 100.f - 5.f + 90.f);
}

}  // namespace
