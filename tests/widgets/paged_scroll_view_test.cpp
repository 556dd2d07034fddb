// The paged scroll view: page counts, page steps, snapping, and the layers it forwards to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameEngine/PagedScrollView.h"
#include "engine/Touch.h"
#include "support/EngineFixture.h"

namespace {

// A layer that takes the view's touches through its own listener and notes each phase.
class Listening : public engine::Layer {
public:
    // The listener's callbacks copy the name but keep only the pointer to the log, so the log must
    // outlive the layer.
    static Listening* create(std::vector<std::string>* log, const std::string& name) {
        auto* l = new Listening();
        l->init();
        auto* listener = new engine::TouchListener();
        listener->onTouchBegan = [log, name](engine::Touch*, engine::Event*) {
            log->push_back(name + " began");
            // Accepting the touch is what lets the later phases arrive here.
            return true;
        };
        listener->onTouchMoved = [log, name](engine::Touch*, engine::Event*) { log->push_back(name + " moved"); };
        listener->onTouchEnded = [log, name](engine::Touch*, engine::Event*) { log->push_back(name + " ended"); };
        listener->onTouchCancelled = [log, name](engine::Touch*, engine::Event*) {
            log->push_back(name + " cancelled");
        };
        // Not in the scene: it hears touches only through the view.
        l->addTouchListener(listener);
        // From here the pool holds the layer, so callers put it in a RefPtr before they step a
        // frame.
        l->autorelease();
        return l;
    }
};

class PagedView : public EngineFixture {
protected:
    // The container's size is the content size and view is the window onto it. At (0, 0) a 100 x
    // 100 view covers screen points up to (100, 100), which the touches below rely on.
    PagedScrollView* make(engine::ScrollView::Direction dir, engine::Size view, engine::Size content) {
        engine::Node* container = engine::Node::create();
        container->setContentSize(content);
        PagedScrollView* v = PagedScrollView::create(view, container);
        v->setPosition(0, 0);
        v->setDirection(dir);
        return v;
    }
};

}  // namespace

TEST_F(PagedView, PageCount) {
    using D = engine::ScrollView::Direction;
    struct Case {
        D dir;
        engine::Size view, content;
        int pages;
    };
    // Content is divided by the view along the scroll direction and rounded up: 250 / 100 gives 3
    // pages, 200 / 100 gives 2, and 201 needs a third. A view with no extent in that direction
    // counts as one page.
    const Case cases[] = {
        {D::VERTICAL, {100, 100}, {100, 300}, 3},
        {D::HORIZONTAL, {100, 100}, {250, 100}, 3},
        {D::VERTICAL, {100, 100}, {100, 200}, 2},
        {D::VERTICAL, {100, 100}, {100, 201}, 3},
        {D::HORIZONTAL, {0, 100}, {250, 100}, 1},
        {D::VERTICAL, {100, 0}, {100, 300}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.content.width) + "x" + std::to_string(c.content.height));
        PagedScrollView* v = make(c.dir, c.view, c.content);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getPageCount(), c.pages);
        EXPECT_EQ(v->getPage(), 0);
    }
}

// A page step needs either a drag longer than half the view, here 50, or a last move longer than
// 5. A finger moving toward smaller y goes to the next page, and the result stays within pages 0
// to 2.
TEST_F(PagedView, PageStepsFollowFlicksAndLongDragsWithSnappingOff) {
    struct Case {
        const char* what;
        int startPage;
        float stepY;  // finger movement per move
        int moves;
        int page;
    };
    const Case cases[] = {
        {"short slow drag stays", 1, -4, 10, 1},      // 40 <= half, last move 4
        {"long slow drag steps on", 1, -4, 15, 2},    // 60 > half
        {"long slow drag back", 1, 4, 15, 0},
        {"quick flick on", 1, -6, 3, 2},              // last move 6 > 5, drag 18
        {"quick flick back", 1, 6, 3, 0},
        {"flick back on the first page", 0, 6, 3, 0},
        {"flick on at the last page", 2, -6, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs in a new scene with a new view, so no page or offset carries over.
        engine::Scene* scene = runScene();
        PagedScrollView* v = make(engine::ScrollView::Direction::VERTICAL, {100, 100}, {100, 300});
        // With snapping off the page number changes on its own, so it can be checked apart from
        // any movement of the content.
        v->setSnapEnable(false);
        v->setBounceable(true);
        scene->addChild(v);
        stepFrames(1);
        // Sets only the number; the content itself is not scrolled to that page.
        v->page = c.startPage;
        const engine::Vec2 start(50, 50);
        touchDown(start);
        engine::Vec2 p = start;
        for (int i = 0; i < c.moves; ++i) {
            p.y += c.stepY;
            touchMove(p);
        }
        // Read after the last move, because the moves may scroll the content and only the effect
        // of lifting the finger is under test.
        const engine::Vec2 before = v->getContentOffset();
        touchUp(p);
        EXPECT_EQ(v->getPage(), c.page);
        EXPECT_EQ(v->getContentOffset(), before) << "a touch end never moves the content";
        EXPECT_FALSE(v->isAnimatingOffset());
    }
}

TEST_F(PagedView, SnappingOnMovesToThePageOrBackToTheOrigin) {
    engine::Scene* scene = runScene();
    PagedScrollView* v = make(engine::ScrollView::Direction::VERTICAL, {100, 100}, {100, 300});
    scene->addChild(v);
    stepFrames(1);
    touchDown({50, 50});
    touchMove({50, 44});
    touchMove({50, 38});
    // The whole drag is 18, far below half the view, so it is the speed of the last move that
    // turns the page.
    touchMove({50, 32});  // a flick of 6 toward the next page
    touchUp({50, 32});
    EXPECT_EQ(v->getPage(), 1);
    stepFrames(60);
    // One page of 100 down the content: page 1 lies at an offset of -100.
    EXPECT_EQ(v->getContentOffset(), engine::Vec2(0, -100));

    PagedScrollView* both = make(engine::ScrollView::Direction::BOTH, {100, 100}, {300, 300});
    // Beside the first view, which ends at x = 100, so the touches below land in this one only.
    both->setPosition(200, 0);
    scene->addChild(both);
    stepFrames(1);
    touchDown({250, 50});
    // Ten moves of 3 along both axes, 30 in all, ending at (220, 20), still inside the view.
    for (int i = 1; i <= 10; ++i) touchMove({250.f - 3.f * i, 50.f - 3.f * i});
    touchUp({220, 20});
    stepFrames(60);
    // A view that scrolls both ways comes back to its origin on both axes.
    EXPECT_EQ(both->getContentOffset(), engine::Vec2(0, 0));
}

TEST_F(PagedView, EveryTouchPhaseReachesTheRegisteredLayersInOrder) {
    std::vector<std::string> log;
    engine::Scene* scene = runScene();
    PagedScrollView* v = make(engine::ScrollView::Direction::VERTICAL, {100, 100}, {100, 300});
    scene->addChild(v);
    engine::RefPtr<Listening> a(Listening::create(&log, "a"));
    engine::RefPtr<Listening> b(Listening::create(&log, "b"));
    // Registration order is the order in which the layers hear each phase.
    v->addTouchableLayer(a.get());
    v->addTouchableLayer(b.get());
    stepFrames(1);

    // A single step, so each layer notes exactly one move.
    drag({50, 50}, {50, 40}, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a began", "b began", "a moved", "b moved", "a ended",
                                             "b ended"}));
    log.clear();
    touchDown({50, 50});
    touchCancel({50, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"a began", "b began", "a cancelled", "b cancelled"}));

    // A touch the view refuses (outside it) reaches nobody.
    log.clear();
    // The view covers 0 to 100 on both axes, so this point is well outside.
    tap({300, 300});
    EXPECT_TRUE(log.empty());
}

TEST_F(PagedView, ADestroyedLayerIsUnregistered) {
    std::vector<std::string> log;
    engine::Scene* scene = runScene();
    PagedScrollView* v = make(engine::ScrollView::Direction::VERTICAL, {100, 100}, {100, 300});
    scene->addChild(v);
    engine::RefPtr<Listening> kept(Listening::create(&log, "kept"));
    {
        // Registered first, so its removal has to leave the entry behind it intact.
        engine::RefPtr<Listening> gone(Listening::create(&log, "gone"));
        v->addTouchableLayer(gone.get());
        v->addTouchableLayer(kept.get());
        stepFrames(1);  // the autorelease pool lets go; only the RefPtrs hold them
    }
    // Registering does not keep a layer alive: when the inner scope drops the last reference, the
    // layer's entry must go too. A wrong count ends the test before the tap.
    ASSERT_EQ(v->getTouchableLayers().size(), 1u);
    tap({50, 50});
    // A tap has no movement, so only two phases are noted.
    EXPECT_EQ(log, (std::vector<std::string>{"kept began", "kept ended"}));
}

// A layer's listener that destroys a layer registered after it: the destroyed one hears
// nothing more, the others go on hearing every phase.
TEST_F(PagedView, ALayerDestroyedDuringATouchIsNotCalled) {
    std::vector<std::string> log;
    engine::Scene* scene = runScene();
    PagedScrollView* v = make(engine::ScrollView::Direction::VERTICAL, {100, 100}, {100, 300});
    scene->addChild(v);
    engine::RefPtr<Listening> first(Listening::create(&log, "first"));
    engine::RefPtr<Listening> doomed(Listening::create(&log, "doomed"));
    engine::RefPtr<Listening> last(Listening::create(&log, "last"));
    auto* killer = new engine::TouchListener();
    // Captures the RefPtr itself by reference, so the reset gives up the test's own hold on the
    // layer in the middle of the view's round of calls.
    killer->onTouchBegan = [&doomed](engine::Touch*, engine::Event*) {
        doomed.reset();
        return true;
    };
    // Joins the layer's logging listener rather than replacing it, which is why "first began" is
    // still expected.
    first->addTouchListener(killer);
    v->addTouchableLayer(first.get());
    v->addTouchableLayer(doomed.get());
    v->addTouchableLayer(last.get());
    // Empties the autorelease pool. Without this step the pool would still hold the doomed layer
    // and the reset would not destroy it.
    stepFrames(1);

    tap({50, 50});
    // The list shrinks while the began phase is being handed out, and the layer after the gap must
    // be neither skipped nor called twice.
    EXPECT_EQ(log, (std::vector<std::string>{"first began", "last began", "first ended", "last ended"}));
    EXPECT_EQ(v->getTouchableLayers().size(), 2u);
}
