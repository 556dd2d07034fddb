/*
 * Drives a SmartButton with simulated touches and checks how it treats the nodes added to it.
 * place builds a button with two scaled, rotating decorations; touches then change its press
 * state, and expectDecorations checks that the change gave them a new scale and stopped their
 * actions. Calls that leave the state alone must leave the decorations alone too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "GameEngine/SmartButton.h"
#include "engine/Actions.h"
#include "engine/Node.h"
#include "support/EngineFixture.h"

namespace {

using engine::Node;
using engine::Vec2;

class SmartButtonTest : public EngineFixture {
protected:
    // A 100 x 50 button centred at (200, 200) with two decorations that run an action.
    SmartButton* place(engine::Scene* scene) {
        SmartButton* b = SmartButton::create("no/such/normal.png", "no/such/pressed.png", "no/such/off.png");
        EXPECT_NE(b, nullptr);
        b->setContentSize(engine::Size(100, 50));
        b->setPosition(200, 200);
        b->setZoomScale(0.1f);
        scene->addChild(b);
        for (int i = 0; i < 2; ++i) {
            Node* n = Node::create();
            // Scale 2 and a running action differ from what the button sets, so an untouched
            // decoration can be told from one it has reset.
            n->setScale(2.f);
            n->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.f, 90.f)));
            b->addChild(n);
            decorations.push_back(n);
        }
        return b;
    }
    void expectDecorations(float scale, const char* when) {
        for (Node* n : decorations) {
            EXPECT_FLOAT_EQ(n->getScale(), scale) << when;
            EXPECT_EQ(n->getNumberOfRunningActions(), 0u) << when;
        }
    }
    std::vector<Node*> decorations;
};

TEST_F(SmartButtonTest, ChildrenFollowThePressState) {
    auto* scene = runScene();
    SmartButton* b = place(scene);
    std::vector<Node*> own;
    for (Node* child : b->getChildren()) {
        // Whatever place did not add was made by the button itself.
        if (child != decorations[0] && child != decorations[1]) own.push_back(child);
    }
    ASSERT_FALSE(own.empty());

    touchDown({200, 200});
    ASSERT_TRUE(b->isPressed());
    // 1.1 is 1 plus the zoom scale 0.1; the earlier scale 2 is replaced, not multiplied.
    expectDecorations(1.1f, "pressed");
    // The button's own pictures are not decorations.
    for (Node* picture : own) EXPECT_FLOAT_EQ(picture->getScale(), 1.f);

    // The press has stopped the first actions, so new ones are needed to show that dragging off
    // stops actions as well.
    for (Node* n : decorations) n->runAction(engine::RotateBy::create(1.f, 90.f));
    touchMove({400, 400});  // dragged off: shown as released
    expectDecorations(1.f, "dragged off");
    touchMove({200, 200});
    expectDecorations(1.1f, "back on");
    touchUp({200, 200});
    expectDecorations(1.f, "released");

    touchDown({200, 200});
    // Disabling must end the pressed look at once, without waiting for the touch to end.
    b->setEnabled(false);
    expectDecorations(1.f, "disabled while held");
    touchUp({200, 200});
}

TEST_F(SmartButtonTest, OnlyStateChangesTouchTheChildren) {
    auto* scene = runScene();
    SmartButton* b = place(scene);
    // Still normal: a new picture set or a repeated enable changes nothing.
    b->loadTextures("no/such/other.png", "");
    b->setEnabled(true);
    for (Node* n : decorations) {
        EXPECT_FLOAT_EQ(n->getScale(), 2.f);
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    }
    int fired = 0;
    b->setCallback([&fired](Node*) { ++fired; });
    tap({200, 200});
    EXPECT_EQ(fired, 1);
    // The tap goes to pressed and back, so the scale ends at 1 and not at the 2 it started from.
    expectDecorations(1.f, "after a tap");
}

TEST_F(SmartButtonTest, PlainCreateGivesAButtonWithoutPictures) {
    SmartButton* b = SmartButton::create();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getChildrenCount(), 0u);
    EXPECT_TRUE(b->isEnabled());
}

}  // namespace
