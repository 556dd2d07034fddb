// Draw order, geometry and colour of the scene graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "support/EngineFixture.h"
#include "support/StubRenderer.h"

using namespace engine;

namespace {

std::vector<int> g_drawn;

class Marker : public Node {
public:
    static Marker* create(int id) {
        auto* m = new Marker();
        m->id = id;
        m->autorelease();
        return m;
    }
    void draw(Renderer&, const Affine&) override { g_drawn.push_back(id); }
    int id = 0;
};

class NodesTest : public EngineFixture {
protected:
    std::vector<int> drawOrder() {
        g_drawn.clear();
        stepFrames(1);
        return g_drawn;
    }
};

TEST_F(NodesTest, EqualZKeepsArrivalOrderThroughReorders) {
    auto* scene = runScene();
    auto* root = Marker::create(100);
    scene->addChild(root);
    std::vector<Marker*> m;
    for (int i = 0; i < 6; ++i) {
        m.push_back(Marker::create(i));
        root->addChild(m.back(), 0);
    }
    EXPECT_EQ(drawOrder(), (std::vector<int>{100, 0, 1, 2, 3, 4, 5}));

    // Children below zero draw under their parent; equal z stays in arrival order.
    m[4]->setLocalZOrder(-1);
    m[1]->setLocalZOrder(-1);
    m[0]->setLocalZOrder(2);
    root->reorderChild(m[5], 2);
    EXPECT_EQ(drawOrder(), (std::vector<int>{1, 4, 100, 2, 3, 0, 5}));

    // Back to equal: the original arrival order returns, whatever order the changes came in.
    for (int i : {5, 0, 4, 1}) m[static_cast<size_t>(i)]->setLocalZOrder(0);
    EXPECT_EQ(drawOrder(), (std::vector<int>{100, 0, 1, 2, 3, 4, 5}));

    // Re-adding makes a node the newest arrival.
    RefPtr<Marker> keep(m[2]);
    root->removeChild(m[2], false);
    root->addChild(m[2], 0);
    EXPECT_EQ(drawOrder(), (std::vector<int>{100, 0, 1, 3, 4, 5, 2}));
}

TEST_F(NodesTest, ManyChildrenReorderedEveryFrameStaySortedByZThenArrival) {
    auto* scene = runScene();
    std::vector<Marker*> m;
    for (int i = 0; i < 1100; ++i) {
        m.push_back(Marker::create(i));
        scene->addChild(m.back());
    }
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < 1100; ++i) m[static_cast<size_t>(i)]->setLocalZOrder((i * 7 + frame * 13) % 50);
        const auto order = drawOrder();
        ASSERT_EQ(order.size(), 1100u);
        for (size_t k = 1; k < order.size(); ++k) {
            const int za = (order[k - 1] * 7 + frame * 13) % 50, zb = (order[k] * 7 + frame * 13) % 50;
            ASSERT_TRUE(za < zb || (za == zb && order[k - 1] < order[k])) << "frame " << frame << " at " << k;
        }
    }
    // Then the way units march: most keep their place, a few step a little or far.
    auto z = [](int i, int frame) { return i / 4 + (i % 37 == frame ? 3 : 0) - (i % 101 == frame ? 200 : 0); };
    for (int frame = 0; frame < 4; ++frame) {
        for (int i = 0; i < 1100; ++i) m[static_cast<size_t>(i)]->setLocalZOrder(z(i, frame));
        const auto order = drawOrder();
        ASSERT_EQ(order.size(), 1100u);
        for (size_t k = 1; k < order.size(); ++k) {
            const int za = z(order[k - 1], frame), zb = z(order[k], frame);
            ASSERT_TRUE(za < zb || (za == zb && order[k - 1] < order[k])) << "march " << frame << " at " << k;
        }
    }
    // New units taking their height all at once: a run of children carried far up, while
    // the others step a little.
    auto up = [](int i, int frame) { return i / 4 + (i % 29 == frame ? 1 : 0) + (i % 50 == frame && i < 600 ? 250 : 0); };
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < 1100; ++i) m[static_cast<size_t>(i)]->setLocalZOrder(up(i, frame));
        const auto order = drawOrder();
        ASSERT_EQ(order.size(), 1100u);
        for (size_t k = 1; k < order.size(); ++k) {
            const int za = up(order[k - 1], frame), zb = up(order[k], frame);
            ASSERT_TRUE(za < zb || (za == zb && order[k - 1] < order[k])) << "up " << frame << " at " << k;
        }
    }
    // Units leaving in the same frames as the others march, take their height or all change:
    // the rest stay sorted, and those removed later (found by their place) leave no trace.
    std::vector<bool> gone(m.size(), false);
    for (int frame = 0; frame < 6; ++frame) {
        auto zNow = [&](int i) {
            if (frame % 3 == 0) return z(i, frame);
            return frame % 3 == 1 ? up(i, frame) : (i * 7 + frame * 13) % 50;
        };
        for (int i = 0; i < 1100; ++i) {
            if (gone[static_cast<size_t>(i)]) continue;
            if ((i + frame) % 13 == 0) {
                m[static_cast<size_t>(i)]->removeFromParent();
                gone[static_cast<size_t>(i)] = true;
            } else {
                m[static_cast<size_t>(i)]->setLocalZOrder(zNow(i));
            }
        }
        const auto order = drawOrder();
        ASSERT_EQ(order.size(), static_cast<size_t>(std::count(gone.begin(), gone.end(), false)));
        for (size_t k = 1; k < order.size(); ++k) {
            const int za = zNow(order[k - 1]), zb = zNow(order[k]);
            ASSERT_TRUE(za < zb || (za == zb && order[k - 1] < order[k])) << "leave " << frame << " at " << k;
        }
    }
}

// Thousands of units leaving in one frame from their own callbacks: the rest keep their
// z and arrival order, a node removed with clean-up loses its actions, one removed without
// keeps them frozen until it is added again, and a node removed and re-added in the same
// frame draws as the newest arrival.
TEST_F(NodesTest, ManyRemovalsInOneFrameKeepOrderAndCleanUp) {
    auto* scene = runScene();
    constexpr int kCount = 3000;
    std::vector<Marker*> m;
    std::vector<RefPtr<Marker>> kept;
    for (int i = 0; i < kCount; ++i) {
        m.push_back(Marker::create(i));
        scene->addChild(m.back(), i % 5);
    }
    for (int i = 0; i < kCount; ++i) {
        Marker* self = m[static_cast<size_t>(i)];
        if (i % 3 == 0) {
            self->runAction(CallFunc::create([self] { self->removeFromParent(); }));
        } else if (i % 3 == 1 && i % 7 == 0) {
            // Takes its next sibling out without clean-up; that one keeps a long delay.
            Marker* next = m[static_cast<size_t>(i + 1)];
            kept.emplace_back(next);
            next->runAction(DelayTime::create(100.f));
            self->runAction(CallFunc::create([self, next] { self->getParent()->removeChild(next, false); }));
        }
        if (i % 3 == 0) self->runAction(DelayTime::create(100.f));
    }
    RefPtr<Marker> first(m[0]);  // removes itself with clean-up; kept to look at afterwards
    stepFrames(1);  // actions added this frame start in the next one
    const auto order = drawOrder();
    std::vector<int> expected;
    for (int z = 0; z < 5; ++z)
        for (int i = z; i < kCount; i += 5) {
            const bool selfRemoved = i % 3 == 0;
            const bool takenOut = i > 0 && (i - 1) % 3 == 1 && (i - 1) % 7 == 0;
            if (!selfRemoved && !takenOut) expected.push_back(i);
        }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(scene->getChildrenCount(), expected.size());
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(first->getNumberOfRunningActions(), 0u) << "removed with clean-up";
    ASSERT_FALSE(kept.empty());
    Marker* back = kept.front().get();
    EXPECT_EQ(back->getParent(), nullptr);
    EXPECT_EQ(back->getNumberOfRunningActions(), 1u) << "removed without clean-up keeps its action";
    scene->addChild(back, 0);
    back->removeFromParent();
    scene->addChild(back, 0);
    const auto again = drawOrder();
    EXPECT_EQ(again.size(), expected.size() + 1);
    // Newest arrival of z 0: after every other z-0 child, before z 1.
    const auto pos = std::find(again.begin(), again.end(), back->id);
    ASSERT_NE(pos, again.end());
    EXPECT_EQ(*(pos - 1), expected[static_cast<size_t>(std::count_if(expected.begin(), expected.end(),
                                                                      [](int i) { return i % 5 == 0; })) -
                                    1]);
    EXPECT_EQ(back->getNumberOfRunningActions(), 0u) << "a removal with clean-up stops it after all";
}

// Draws like a marker, then takes a sibling out of the graph (or adds one) from inside its draw.
class Remover : public Marker {
public:
    static Remover* create(int id, std::function<void()> onDraw) {
        auto* r = new Remover();
        r->id = id;
        r->onDraw = std::move(onDraw);
        r->autorelease();
        return r;
    }
    void draw(Renderer& renderer, const Affine& t) override {
        Marker::draw(renderer, t);
        if (onDraw) onDraw();
        onDraw = nullptr;
    }
    std::function<void()> onDraw;
};

TEST_F(NodesTest, ADrawThatRemovesALaterSiblingSkipsItsHole) {
    // Children 0..4 at z -2, -1, 0, 1, 2 of a parent drawn between z -1 and z 0; the child
    // `remover` takes out `victim` (or the next two) in its first draw.
    const struct {
        int remover, victim;
        bool both;  // the victim and the one after it
        std::vector<int> drawn;
    } cases[] = {
        {0, 1, false, {0, 100, 2, 3, 4}},  // a hole among the children below the parent
        {1, 2, false, {0, 1, 100, 3, 4}},  // the first child above the parent
        {2, 4, false, {0, 1, 100, 2, 3}},  // the last child
        {2, 3, true, {0, 1, 100, 2}},      // the rest of the list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remover * 10 + c.victim);
        auto* scene = runScene();
        auto* parent = Marker::create(100);
        scene->addChild(parent);
        std::vector<Node*> kids(5, nullptr);
        for (int i = 0; i < 5; ++i) {
            Node* kid = nullptr;
            if (i == c.remover) {
                kid = Remover::create(i, [parent, &kids, &c] {
                    parent->removeChild(kids[static_cast<size_t>(c.victim)]);
                    if (c.both) parent->removeChild(kids[static_cast<size_t>(c.victim + 1)]);
                });
            } else {
                kid = Marker::create(i);
            }
            kids[static_cast<size_t>(i)] = kid;
            parent->addChild(kid, i - 2);
        }
        EXPECT_EQ(drawOrder(), c.drawn);
        EXPECT_EQ(drawOrder(), c.drawn) << "the next frame draws what is left";
    }
}

TEST_F(NodesTest, TransformsMapBetweenNodeAndWorld) {
    auto* scene = runScene();
    auto* parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2.f);
    scene->addChild(parent);
    auto* child = Node::create();
    child->setContentSize(Size(40, 20));
    child->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    child->setPosition(10, 10);
    child->setRotation(90);  // clockwise
    child->setScaleX(-1.f);  // mirrored
    parent->addChild(child);

    struct Case {
        Vec2 local, world;
    };
    // Anchor (20,10) sits at parent (10,10) = world (120,220); +x local runs to -x after the
    // mirror, then clockwise 90 degrees turns it to +y; +y turns to +x; the parent doubles.
    const Case cases[] = {{{20, 10}, {120, 220}}, {{30, 10}, {120, 240}}, {{20, 20}, {140, 220}}};
    for (const Case& c : cases) {
        const Vec2 w = child->convertToWorldSpace(c.local);
        EXPECT_NEAR(w.x, c.world.x, 1e-3);
        EXPECT_NEAR(w.y, c.world.y, 1e-3);
        const Vec2 back = child->convertToNodeSpace(c.world);
        EXPECT_NEAR(back.x, c.local.x, 1e-3);
        EXPECT_NEAR(back.y, c.local.y, 1e-3);
    }
    const Rect box = child->getBoundingBox();  // in the parent's space, turned upright
    EXPECT_NEAR(box.origin.x, 0.f, 1e-3);
    EXPECT_NEAR(box.origin.y, -10.f, 1e-3);
    EXPECT_NEAR(box.size.width, 20.f, 1e-3);
    EXPECT_NEAR(box.size.height, 40.f, 1e-3);

    auto* layer = Layer::create();  // origin at its position whatever the anchor
    layer->setPosition(5, 6);
    scene->addChild(layer);
    const Vec2 o = layer->convertToWorldSpace(Vec2::ZERO);
    EXPECT_EQ(o, Vec2(5, 6));
}

// Records the corners of every picture drawn in the last frame.
class QuadRecorder : public testsupport::StubRenderer {
public:
    const char* name() const override { return "quad-recorder"; }
    void beginFrame(const Color4B&) override { quads.clear(); }
    void endFrame() override { ++frames_; }
    void drawTexture(Texture*, const Rect&, const Quad& q, const Color4B&, bool) override { quads.push_back(q); }
    void drawPlaceholder(const Quad& q, const std::string&, const Color4B&) override { quads.push_back(q); }
    std::vector<Quad> quads;
};

TEST_F(NodesTest, DrawnCornersFollowEveryChangeOfTheSpriteAndItsAncestors) {
    auto rec = std::make_unique<QuadRecorder>();
    QuadRecorder* r = rec.get();
    Director::instance().setRenderer(std::move(rec));
    auto* scene = runScene();
    auto* grand = Node::create();
    scene->addChild(grand);
    auto* parent = Node::create();
    parent->setPosition(100, 50);
    grand->addChild(parent);
    RefPtr<Texture> wide(Texture::createBlank(40, 20));
    RefPtr<Texture> small(Texture::createBlank(10, 10));
    RefPtr<Texture> tall(Texture::createBlank(10, 30));
    auto* sprite = Sprite::createWithTexture(wide.get());  // anchored at its middle
    sprite->setPosition(10, 20);
    parent->addChild(sprite);

    struct Step {
        const char* what;
        std::function<void()> change;
        Vec2 bl, tr;  // drawn corners; no picture when bl == tr
    };
    const Step steps[] = {
        {"as built", [] {}, {90, 60}, {130, 80}},
        {"nothing changed", [] {}, {90, 60}, {130, 80}},
        {"parent moved", [&] { parent->setPosition(200, 50); }, {190, 60}, {230, 80}},
        {"grandparent scaled", [&] { grand->setScale(2.f); }, {380, 120}, {460, 160}},
        {"anchor moved", [&] { grand->setScale(1.f); sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT); },
         {210, 70}, {250, 90}},
        {"smaller picture", [&] { sprite->setTexture(small.get()); }, {210, 70}, {220, 80}},
        // Clockwise on screen: the picture's +x runs down, its +y runs right.
        {"turned", [&] { sprite->setRotation(90); }, {210, 70}, {220, 60}},
        // A lookup in between must not make the next draw miss the change.
        {"moved, then measured",
         [&] {
             sprite->setRotation(0);
             sprite->setPosition(30, 40);
             (void)sprite->getBoundingBox();
         },
         {230, 90}, {240, 100}},
        {"parent hidden", [&] { parent->setVisible(false); }, {0, 0}, {0, 0}},
        {"moved while hidden, shown", [&] { parent->setPosition(300, 50); parent->setVisible(true); },
         {330, 90}, {340, 100}},
        {"mirrored by a negative scale", [&] { parent->setScaleX(-1.f); }, {270, 90}, {260, 100}},
        {"anchored in the middle", [&] { sprite->setAnchorPoint(Vec2::ANCHOR_MIDDLE); }, {275, 85}, {265, 95}},
        {"a taller picture of the same width", [&] { sprite->setTexture(tall.get()); }, {275, 75}, {265, 105}},
    };
    for (const Step& st : steps) {
        st.change();
        stepFrames(1);
        if (st.bl == st.tr) {
            EXPECT_TRUE(r->quads.empty()) << st.what;
            continue;
        }
        ASSERT_EQ(r->quads.size(), 1u) << st.what;
        EXPECT_NEAR(r->quads[0].bl.x, st.bl.x, 1e-3) << st.what;
        EXPECT_NEAR(r->quads[0].bl.y, st.bl.y, 1e-3) << st.what;
        EXPECT_NEAR(r->quads[0].tr.x, st.tr.x, 1e-3) << st.what;
        EXPECT_NEAR(r->quads[0].tr.y, st.tr.y, 1e-3) << st.what;
    }
}

TEST_F(NodesTest, OpacityAndColourCascadeOnlyWhenEnabled) {
    auto* scene = runScene();
    auto* parent = Node::create();
    scene->addChild(parent);
    auto* child = Node::create();
    parent->addChild(child);
    child->setOpacity(128);
    child->setColor(Color3B(255, 128, 0));
    parent->setOpacity(128);
    parent->setColor(Color3B(128, 255, 255));
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 128, 0));
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 128, 0));
    stepFrames(1);
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
}

TEST_F(NodesTest, LookupsAndBadInputDoNotBreakTheGraph) {
    auto* scene = runScene();
    auto* a = Node::create();
    auto* b = Node::create();
    scene->addChild(a, 0, 7);
    a->addChild(b, 0, 8);
    b->setName("leaf");
    EXPECT_EQ(scene->getChildByTag(7), a);
    EXPECT_EQ(scene->getChildByTag(7)->getChildByTag(8), b);
    EXPECT_EQ(a->getChildByName("leaf"), b);
    EXPECT_EQ(b->getScene(), scene);
    EXPECT_TRUE(b->isRunning());

    scene->addChild(b);        // already has a parent
    b->addChild(a);            // an ancestor
    scene->addChild(nullptr);  // nothing
    b->setScale(std::nanf(""));
    b->setRotation(INFINITY);
    EXPECT_EQ(b->getParent(), a);
    EXPECT_EQ(a->getParent(), scene);
    EXPECT_EQ(b->getScale(), 1.f);
    stepFrames(1);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
}

}  // namespace
