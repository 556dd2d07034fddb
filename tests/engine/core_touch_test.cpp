// Touch dispatch, menus and the press-state button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Touch.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Sends synthetic touches into small scenes and compares the recorded callbacks, in order, with an
// expected list. A touch is offered to listeners from front to back when it begins, and its later
// phases go only to those that claimed it; menus and buttons build their press state on the same
// phases. Most tests use the fixture's touch helpers, while the one about touch ids calls the
// director directly. Tests that loop over cases start a new scene for each, so state from one case
// does not reach the next.
class TouchTest : public EngineFixture {
protected:
    // Filled by the listeners as "name.phase"; tests that reuse it within one body clear it first.
    std::vector<std::string> events;

    // A full-screen node whose listener records every phase and claims when told to.
    Node* listenerNode(Node* parent, const std::string& name, int z, bool claim, bool swallow) {
        auto* n = Node::create();
        n->setContentSize(Size(640, 960));
        parent->addChild(n, z);
        auto* l = new TouchListener();
        l->setSwallowTouches(swallow);
        // The name is captured by value, since the reference parameter is gone by the time a touch
        // arrives. The returned flag decides whether this listener gets the later phases.
        l->onTouchBegan = [this, name, claim](Touch*, Event*) {
            events.push_back(name + ".began");
            return claim;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { events.push_back(name + ".moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { events.push_back(name + ".ended"); };
        l->onTouchCancelled = [this, name](Touch*, Event*) { events.push_back(name + ".cancelled"); };
        n->addTouchListener(l);
        return n;
    }
};

TEST_F(TouchTest, ListenersAreAskedFrontmostFirstAndClaimersGetTheRest) {
    struct Case {
        const char* what;
        bool claimB, swallowB, claimC, swallowC;
        std::vector<std::string> expected;
    };
    // Swallowing counts only together with a claim. In the third case B claims but lets the touch
    // through, then C claims and swallows: A and D are not asked, and both claimers get each later
    // phase in the order they were asked. In the fourth case B swallows without claiming, so the
    // other three are still asked.
    const std::vector<Case> cases = {
        {"nobody claims", false, false, false, false,
         {"B.began", "C.began", "A.began", "D.began"}},
        {"front claims and swallows", true, true, false, false,
         {"B.began", "B.moved", "B.ended"}},
        {"claim without swallowing lets the rest see it", true, false, true, true,
         {"B.began", "C.began", "B.moved", "C.moved", "B.ended", "C.ended"}},
        {"swallowing without claiming hides nothing", false, true, false, false,
         {"B.began", "C.began", "A.began", "D.began"}},
    };
    for (const Case& c : cases) {
        auto* scene = runScene();
        // Draw order: D (z -1 under A), A, C (same z as A, later), B (z 1): touch order reversed.
        Node* a = listenerNode(scene, "A", 0, false, false);
        // A child with negative z is drawn before its own parent, so D lies behind A and is asked
        // last.
        listenerNode(a, "D", -1, false, false);
        listenerNode(scene, "B", 1, c.claimB, c.swallowB);
        listenerNode(scene, "C", 0, c.claimC, c.swallowC);
        // The list belongs to the fixture and would otherwise still hold the previous case's
        // events.
        events.clear();
        touchDown({10, 10});
        touchMove({20, 20});
        touchUp({20, 20});
        EXPECT_EQ(events, c.expected) << c.what;
    }
}

TEST_F(TouchTest, OneTouchAtATimeAndStrayPhasesAreIgnored) {
    auto* scene = runScene();
    listenerNode(scene, "A", 0, true, true);
    auto& d = Director::instance();
    d.touchMoved(0, {1, 1});  // never began
    d.touchEnded(0, {1, 1});
    EXPECT_TRUE(events.empty());
    // From here finger 1 owns the sequence. Finger 2 is ignored through all its phases and must
    // not end or disturb the first, which is still able to receive its cancel.
    d.touchBegan(1, {5, 5});
    d.touchBegan(2, {6, 6});  // a second finger while the first is down
    d.touchMoved(2, {7, 7});
    d.touchEnded(2, {7, 7});
    d.touchCancelled(1, {5, 5});
    d.touchEnded(1, {5, 5});  // already over
    EXPECT_EQ(events, (std::vector<std::string>{"A.began", "A.cancelled"}));
}

TEST_F(TouchTest, DisabledCoveredAndRemovedListenersAreSkipped) {
    auto* a = runScene();
    Node* na = listenerNode(a, "A", 0, true, true);
    Node* nb = listenerNode(a, "B", 1, true, true);
    // B lies in front and would claim and swallow, so A hears the tap only if the disabled
    // listener is passed over.
    nb->getTouchListeners()[0]->setEnabled(false);
    tap({1, 1});
    EXPECT_EQ(events, (std::vector<std::string>{"A.began", "A.ended"}));

    // A covered scene hears nothing.
    auto* top = Scene::create();
    Director::instance().pushScene(top);
    stepFrames(1);
    events.clear();
    tap({1, 1});
    EXPECT_TRUE(events.empty());
    Director::instance().popScene();
    stepFrames(1);

    // The claimer's node removed mid-touch: the later phases go nowhere, nothing dangles.
    events.clear();
    // The node leaves the scene from inside its own callback. The ended callback set up by the
    // helper is still in place, so a phase delivered after the removal would show up in the list.
    na->getTouchListeners()[0]->onTouchMoved = [&](Touch*, Event*) {
        events.push_back("A.moved");
        na->removeFromParent();
    };
    touchDown({1, 1});
    touchMove({2, 2});
    touchMove({3, 3});
    touchUp({3, 3});
    EXPECT_EQ(events, (std::vector<std::string>{"A.began", "A.moved"}));
}

TEST_F(TouchTest, ListenerRemovingItselfFromItsOwnCallbackIsSafe) {
    auto* scene = runScene();
    Node* n = listenerNode(scene, "A", 0, true, true);
    TouchListener* l = n->getTouchListeners()[0];
    // The closure still uses its captured fixture pointer after removing the listener that holds
    // it, so the listener has to outlive the call. The event is recorded after the removal for
    // that reason.
    l->onTouchEnded = [this, n, l](Touch*, Event*) {
        n->removeTouchListener(l);
        events.push_back("removed");
    };
    tap({1, 1});
    EXPECT_EQ(n->getTouchListeners().size(), 0u);
    EXPECT_EQ(events, (std::vector<std::string>{"A.began", "removed"}));
}

// An item of plain nodes, 100 x 100, centred at `pos` in its menu.
MenuItemSprite* item(const Vec2& pos, std::vector<std::string>& log, const std::string& name) {
    auto* normal = Node::create();
    normal->setContentSize(Size(100, 100));
    auto* selected = Node::create();
    selected->setContentSize(Size(100, 100));
    // The log is held by reference and must outlive any tap on the item; the name is copied.
    auto* it = MenuItemSprite::create(normal, selected, [&log, name](Node*) { log.push_back(name); });
    it->setPosition(pos);
    return it;
}

TEST_F(TouchTest, MenuTriesFrontmostItemFirstAndSkipsHiddenAndDisabledItems) {
    struct Case {
        const char* what;
        std::function<void(Menu*, MenuItem* back, MenuItem* front, Node* holder)> setup;
        Vec2 at;
        std::vector<std::string> expected;  // item callbacks, then "below" if the touch got through
    };
    // The back item covers 50 to 150 on both axes and the front one 130 to 230, so they overlap
    // from 130 to 150. The point (150, 150) is inside the front item and exactly on the corner of
    // the back one, which means the fallback cases also rely on edges counting as inside. The
    // point (50, 50) tests the opposite corner.
    const std::vector<Case> cases = {
        {"overlap goes to the front item", [](Menu*, MenuItem*, MenuItem*, Node*) {}, {150, 150}, {"front"}},
        {"front disabled: the one behind takes it",
         [](Menu*, MenuItem*, MenuItem* f, Node*) { f->setEnabled(false); }, {150, 150}, {"back"}},
        {"front hidden: the one behind takes it",
         [](Menu*, MenuItem*, MenuItem* f, Node*) { f->setVisible(false); }, {150, 150}, {"back"}},
        {"hidden ancestor: no item, the touch goes on",
         [](Menu*, MenuItem*, MenuItem*, Node* h) { h->setVisible(false); }, {150, 150}, {"below"}},
        {"menu disabled", [](Menu* m, MenuItem*, MenuItem*, Node*) { m->setEnabled(false); }, {150, 150}, {"below"}},
        {"miss is not swallowed", [](Menu*, MenuItem*, MenuItem*, Node*) {}, {400, 400}, {"below"}},
        {"edge counts as inside", [](Menu*, MenuItem*, MenuItem*, Node*) {}, {50, 50}, {"back"}},
    };
    for (const Case& c : cases) {
        auto* scene = runScene();
        std::vector<std::string> log;
        auto* below = Node::create();
        // Placed behind the menu, this node hears a touch only when the menu has let it through.
        scene->addChild(below, -5);
        auto* l = new TouchListener();
        l->onTouchBegan = [&log](Touch*, Event*) {
            log.push_back("below");
            return false;
        };
        below->addTouchListener(l);
        auto* holder = Node::create();
        scene->addChild(holder);
        MenuItem* back = item({100, 100}, log, "back");
        MenuItem* front = item({180, 180}, log, "front");
        // The items share a z order, so the one listed later is in front.
        Menu* menu = Menu::create({back, front});
        // With the menu at the origin, item positions can be read as scene coordinates.
        menu->setPosition(Vec2::ZERO);
        holder->addChild(menu);
        // The case is applied after the tree is complete, so it can hide the holder with the menu
        // already inside.
        c.setup(menu, back, front, holder);
        tap(c.at);
        EXPECT_EQ(log, c.expected) << c.what;
    }
}

TEST_F(TouchTest, MenuItemShowsSelectionAndFiresOnlyOnReleaseInside) {
    auto* scene = runScene();
    std::vector<std::string> log;
    auto* it = item({100, 100}, log, "hit");
    auto* menu = Menu::create({it});
    menu->setPosition(Vec2::ZERO);
    scene->addChild(menu);
    touchDown({100, 100});
    EXPECT_TRUE(it->isSelected());
    EXPECT_TRUE(it->getSelectedImage()->isVisible());
    EXPECT_FALSE(it->getNormalImage()->isVisible());
    touchMove({400, 400});  // slid off
    EXPECT_FALSE(it->isSelected());
    touchUp({400, 400});
    EXPECT_TRUE(log.empty());
    touchDown({100, 100});
    // A cancel does not fire even though its position is inside the item, but it must still clear
    // the selection.
    touchCancel({100, 100});
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(it->isSelected());
    Node* sender = nullptr;
    // The replacement also keeps the argument, to show that the item itself is passed as the
    // sender.
    it->setCallback([&](Node* s) {
        sender = s;
        log.push_back("hit");
    });
    tap({100, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"hit"}));
    EXPECT_EQ(sender, it);
    EXPECT_TRUE(it->getNormalImage()->isVisible());
}

TEST_F(TouchTest, MenuItemFiresOnlyWhenTheReleaseIsOnIt) {
    struct Case {
        const char* what;
        Vec2 release;
        bool moveFirst;  // a move to the release point comes before the release
        std::vector<std::string> expected;
    };
    // The pressed item covers 50 to 150, so x = 151 is the first whole step outside and (140, 60)
    // is well within. The other item covers 250 to 350: a release there fires neither, because it
    // was not the one pressed.
    const Case cases[] = {
        {"far outside, no move before it", {600, 900}, false, {}},
        {"just outside, no move before it", {151, 100}, false, {}},
        {"on the other item, no move before it", {300, 100}, false, {}},
        {"far outside after a move", {600, 900}, true, {}},
        {"inside, no move before it", {140, 60}, false, {"hit"}},
        {"inside after a move", {140, 60}, true, {"hit"}},
    };
    for (const Case& c : cases) {
        auto* scene = runScene();
        std::vector<std::string> log;
        auto* menu = Menu::create({item({100, 100}, log, "hit"), item({300, 100}, log, "other")});
        menu->setPosition(Vec2::ZERO);
        scene->addChild(menu);
        touchDown({100, 100});
        // Without this move the item is still selected when the release comes, so the menu has to
        // test the release position itself.
        if (c.moveFirst) touchMove(c.release);
        touchUp(c.release);
        EXPECT_EQ(log, c.expected) << c.what;
        EXPECT_EQ(menu->getSelectedItem(), nullptr) << c.what;
        tap({100, 100});  // the menu takes the next tap as usual
        EXPECT_EQ(log.back(), "hit") << c.what;
    }
}

TEST_F(TouchTest, MenuCallbackMayRemoveTheMenu) {
    auto* scene = runScene();
    std::vector<std::string> log;
    auto* it = item({100, 100}, log, "hit");
    auto* menu = Menu::create({it});
    menu->setPosition(Vec2::ZERO);
    scene->addChild(menu);
    // The menu is taken out while it is still handling the release. The closure goes on to use its
    // captured log afterwards, so menu, item and callback must survive until the call returns.
    it->setCallback([menu, &log](Node*) {
        menu->removeFromParent();
        log.push_back("gone");
    });
    tap({100, 100});
    stepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"gone"}));
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

// A press whose release never reaches the widget (its scene covered, or the widget taken
// out for a while) must not leave it stuck pressed: the next tap works.
TEST_F(TouchTest, PressInterruptedByLeavingTheSceneDoesNotBlockTheNextTap) {
    struct Case {
        const char* what;
        // The first runs between press and release, so the release finds the widget out of the
        // running scene; the second brings it back for the next press.
        std::function<void(Node* scene, Node* holder)> interrupt, restore;
    };
    const std::vector<Case> cases = {
        {"scene covered while held",
         [](Node*, Node*) {
             Director::instance().pushScene(Scene::create());
             // A step of zero time carries out the scene change without advancing anything else.
             Director::instance().step(0.f);
         },
         [](Node*, Node*) {
             Director::instance().popScene();
             Director::instance().step(0.f);
         }},
        {"taken out without clean-up and put back",
         [](Node* scene, Node* holder) {
             // The extra reference keeps the holder alive while it has no parent; restoring gives
             // it back once the scene owns the holder again.
             holder->retain();
             scene->removeChild(holder, false);
         },
         [](Node* scene, Node* holder) {
             scene->addChild(holder);
             holder->release();
         }},
    };
    for (const Case& c : cases) {
        auto* scene = runScene();
        std::vector<std::string> log;
        auto* holder = Node::create();
        scene->addChild(holder);
        auto* menu = Menu::create({item({100, 100}, log, "item")});
        menu->setPosition(Vec2::ZERO);
        holder->addChild(menu);
        auto* b = Button::create("no/such/picture.png");
        // The size is set by hand because the touch area must not depend on a picture. Centred at
        // (400, 400), the button covers 350 to 450 and stays clear of the menu item.
        b->setContentSize(Size(100, 100));
        b->setPosition(400, 400);
        holder->addChild(b);
        b->setCallback([&log](Node*) { log.push_back("button"); });
        // The first round interrupts a press on the menu item, the second one on the button, in
        // the same scene.
        for (const Vec2& at : {Vec2(100, 100), Vec2(400, 400)}) {
            touchDown(at);
            c.interrupt(scene, holder);
            touchUp(at);
            c.restore(scene, holder);
            EXPECT_FALSE(b->isPressed()) << c.what;
        }
        EXPECT_TRUE(log.empty()) << c.what;
        tap({100, 100});
        tap({400, 400});
        // Both widgets answer exactly once, so neither interrupted press was delivered late.
        EXPECT_EQ(log, (std::vector<std::string>{"item", "button"})) << c.what;
    }
}

TEST_F(TouchTest, ButtonShowsPressStateAndFiresOnReleaseInside) {
    auto* scene = runScene();
    auto* b = Button::create("no/such/picture.png", "no/such/pressed.png");
    // A button is created even when its pictures cannot be found.
    ASSERT_NE(b, nullptr);
    b->setContentSize(Size(100, 50));
    b->setPosition(200, 200);  // centred: covers 150..250 x 175..225
    scene->addChild(b);
    int fired = 0;
    b->setCallback([&](Node*) { ++fired; });
    touchDown({200, 200});
    EXPECT_TRUE(b->isPressed());
    touchMove({300, 300});
    EXPECT_FALSE(b->isPressed());
    touchUp({300, 300});
    EXPECT_EQ(fired, 0);
    // Near the lower left corner but inside, which shows that the whole area reacts and that the
    // earlier slide off left nothing behind.
    tap({160, 180});
    EXPECT_EQ(fired, 1);
    b->setEnabled(false);
    tap({200, 200});
    EXPECT_EQ(fired, 1);
}

}  // namespace
