// The scroll view: clamping, animated offsets, touches and clipping.
#include <gtest/gtest.h>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Renderer.h"
#include "engine/ScrollView.h"
#include "support/EngineFixture.h"
#include "support/StubRenderer.h"

using namespace engine;

namespace {

// Gives the tests a view in a running scene. The offset is where the content's lower left corner
// stands relative to the view's, with y up: 0 shows the bottom of the content and 600 - 2000 =
// -1400 shows its top.
class ScrollTest : public EngineFixture {
protected:
    // A vertical 400 x 600 view at (100, 100) over 400 x 2000 of content.
    ScrollView* makeView(bool bounce = false) {
        auto* scene = runScene();
        auto* v = ScrollView::create(Size(400, 600));
        v->setDirection(ScrollView::Direction::VERTICAL);
        v->setBounceable(bounce);
        // This is the size of the scrolled content; the view keeps the 400 x 600 it was created
        // with.
        v->setContentSize(Size(400, 2000));
        v->setPosition(100, 100);
        scene->addChild(v);
        return v;
    }
};

TEST_F(ScrollTest, OffsetIsClampedBetweenViewMinusContentAndZeroWithoutBounce) {
    ScrollView* v = makeView();
    EXPECT_EQ(v->minContainerOffset(), Vec2(0, -1400));
    EXPECT_EQ(v->maxContainerOffset(), Vec2(0, 0));
    struct Case {
        Vec2 asked, got;
    };
    // Below the range, above it, and sideways: the content is as wide as the view, so x can only
    // be 0 and the asked -50 is dropped while y is kept.
    const Case cases[] = {{{0, -700}, {0, -700}}, {{0, -5000}, {0, -1400}}, {{0, 300}, {0, 0}},
                          {{-50, -10}, {0, -10}}};
    for (const Case& c : cases) {
        v->setContentOffset(c.asked);
        EXPECT_EQ(v->getContentOffset(), c.got) << c.asked.x << "," << c.asked.y;
    }
    // Content shorter than the view: the minimum is still view - content, and the content
    // stands there, its top on the view's top; nothing scrolls it away.
    v->setContentSize(Size(400, 300));
    // 600 - 300 = 300, so the minimum now lies above zero. Every offset asked for below, whether
    // under or over it, ends at 300.
    EXPECT_EQ(v->minContainerOffset(), Vec2(0, 300));
    EXPECT_EQ(v->getContentOffset(), Vec2(0, 300));
    for (const Vec2& asked : {Vec2(0, -100), Vec2(0, 0), Vec2(0, 500)}) {
        v->setContentOffset(asked);
        EXPECT_EQ(v->getContentOffset(), Vec2(0, 300)) << asked.y;
    }
}

// A short list placed with its first row at the top of a bouncing view (offset view - content)
// stays there when dragged and let go, whichever way.
TEST_F(ScrollTest, AShortListStaysAtTheTopOfABouncingView) {
    ScrollView* v = makeView(true);
    v->setContentSize(Size(400, 240));
    v->setContentOffset(Vec2(0, 600 - 240));
    // Up by 200, down by 300, and a tiny move of 2. All start inside the view, which spans 100 to
    // 500 across and 100 to 700 up.
    const struct {
        Vec2 from, to;
    } drags[] = {{{300, 300}, {300, 500}}, {{300, 500}, {300, 200}}, {{300, 400}, {300, 402}}};
    for (const auto& g : drags) {
        SCOPED_TRACE(g.to.y - g.from.y);
        drag(g.from, g.to);
        // Leaves time for any bounce back to finish before the offset is compared with 600 - 240 =
        // 360.
        stepFrames(90);
        EXPECT_EQ(v->getContentOffset(), Vec2(0, 360));
    }
    EXPECT_EQ(v->minContainerOffset(), Vec2(0, 360));
}

TEST_F(ScrollTest, DraggingPastTheEndStopsAtTheEdge) {
    ScrollView* v = makeView();
    // Only 100 is left before the edge, while the finger goes down 400 in steps of 40. The check
    // inside the loop catches an overshoot that a later correction would hide.
    v->setContentOffset(Vec2(0, -1300));
    touchDown({300, 700});
    for (int i = 1; i <= 10; ++i) {
        touchMove({300, 700.f - 40.f * static_cast<float>(i)});
        EXPECT_GE(v->getContentOffset().y, -1400.f);
    }
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -1400));
    touchUp({300, 300});
    stepFrames(60);
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -1400));
}

TEST_F(ScrollTest, DragScrollsAlongItsAxisAndTheGlideStaysInBounds) {
    ScrollView* v = makeView();
    v->setContentOffset(Vec2(0, -700));
    drag({300, 500}, {350, 300}, 10);  // down by 200: the first move past the tap threshold is dropped
    const Vec2 after = v->getContentOffset();
    EXPECT_EQ(after.x, 0.f);
    // Ten moves of 20 down with the first one dropped leave 9 x 20 = 180. The sideways 50 does
    // nothing in a vertical view.
    EXPECT_NEAR(after.y, -700.f - 180.f, 1e-3);
    stepFrames(240);
    // The glide must end its own timer once it has run out, not just stop moving.
    EXPECT_FALSE(v->isScheduled("ScrollView::decelerate"));
    EXPECT_LT(v->getContentOffset().y, after.y);  // kept gliding the same way
    EXPECT_GE(v->getContentOffset().y, -1400.f);
    // Flung hard at the end: stops on the edge.
    drag({300, 600}, {300, 150}, 3);
    stepFrames(240);
    EXPECT_EQ(v->getContentOffset().y, -1400.f);
}

TEST_F(ScrollTest, TouchOffOutsideAndHiddenViewsDoNotTakeTouches) {
    ScrollView* v = makeView();
    v->setContentOffset(Vec2(0, -700));
    struct Case {
        const char* what;
        bool touchOn, visible;
        Vec2 from;
    };
    // Each row breaks one condition for taking a touch. The same drag on a view that takes it
    // would move the offset, as the test above shows.
    const Case cases[] = {{"touch off", false, true, {300, 500}},
                          {"outside the view", true, true, {50, 50}},
                          {"hidden", true, false, {300, 500}}};
    for (const Case& c : cases) {
        // Both flags are set for every row, so nothing carries over from the row before.
        v->setTouchEnabled(c.touchOn);
        v->setVisible(c.visible);
        drag(c.from, c.from + Vec2(0, -200), 10);
        EXPECT_EQ(v->getContentOffset(), Vec2(0, -700)) << c.what;
    }
}

TEST_F(ScrollTest, AnimatedOffsetArrivesAndLeavesOtherActionsOnTheViewRunning) {
    ScrollView* v = makeView();
    int ticks = 0;
    // Ticks once a frame, so 30 ticks after 30 frames prove that the offset animation never
    // interrupted it.
    v->runAction(RepeatForever::create(CallFunc::create([&] { ++ticks; })));
    v->runAction(MoveBy::create(1.f, Vec2(60, 0)));
    v->setContentOffsetInDuration(Vec2(0, -600), 0.5f);
    EXPECT_TRUE(v->isAnimatingOffset());
    stepFrames(15);
    // 15 frames are half of the 0.5 seconds, so the offset is half way to -600.
    EXPECT_NEAR(v->getContentOffset().y, -300.f, 1e-2);
    stepFrames(15);
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -600));
    EXPECT_FALSE(v->isAnimatingOffset());
    EXPECT_EQ(ticks, 30);
    // The two actions left are the test's own; the finished animation leaves none behind. The move
    // by 60 is half done, so the view stands at 100 + 30 = 130.
    EXPECT_EQ(v->getNumberOfRunningActions(), 2u);
    EXPECT_NEAR(v->getPositionX(), 130.f, 1e-3);

    v->setContentOffset(Vec2(0, -5000), true);  // clamped target
    stepFrames(20);
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -1400));
    // A paging subclass ends every timer of the view, then snaps: the new animation runs.
    v->setContentOffsetInDuration(Vec2(0, -100), 0.5f);
    // Cuts the running animation off without telling it. The next one must start its timer afresh
    // and reach -200, not carry on to -100.
    v->unscheduleAllCallbacks();
    v->setContentOffset(Vec2(0, -200), true);
    stepFrames(20);
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -200));
}

// Records clip rectangles.
class ClipRecorder : public testsupport::StubRenderer {
public:
    const char* name() const override { return "clip-recorder"; }
    void drawSolid(const Quad&, const Color4B&) override { ++solids; }
    // Depth rises here and falls in popClip, so 0 after a frame means that each clip was taken off
    // again. Clips and solids are not cleared between frames.
    void pushClip(const Rect& r) override { clips.push_back(r); ++depth; }
    void popClip() override { --depth; }
    std::vector<Rect> clips;
    int depth = 0, solids = 0;
};

TEST_F(ScrollTest, ClipsToTheViewAndZeroSizeIsHarmless) {
    auto rec = std::make_unique<ClipRecorder>();
    // Ownership moves to the Director on the next line; this pointer is good only while the
    // Director keeps that renderer.
    ClipRecorder* r = rec.get();
    Director::instance().setRenderer(std::move(rec));
    ScrollView* v = makeView();
    v->getContainer()->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 400, 2000));
    // Exactly one frame, since the recorder adds up: one clip for the view and one solid for the
    // layer.
    stepFrames(1);
    ASSERT_EQ(r->clips.size(), 1u);
    EXPECT_EQ(r->clips[0].origin, Vec2(100, 100));
    EXPECT_EQ(r->clips[0].size, Size(400, 600));
    EXPECT_EQ(r->depth, 0);
    EXPECT_EQ(r->solids, 1);

    v->setViewSize(Size(0, 0));
    drag({110, 110}, {110, 300});
    stepFrames(2);
    EXPECT_EQ(r->depth, 0);
    // View minus content still holds with nothing to show: 0 - 400 and 0 - 2000.
    EXPECT_EQ(v->minContainerOffset(), Vec2(-400, -2000));
}

}  // namespace
