/*
 * Drives an OptionDialog through opening, switching the sound and closing. The order is init,
 * which builds the nodes, then adding the root node to a scene, then show, and the scaling needs
 * frames to run. The dialog acts on state outside itself, the AudioManager's switch and the Game's
 * touch lock, so the tests check these along with its own nodes.
 */
#include "dialogs/OptionDialog.h"

#include "dialogs/unopened_fixture.h"
#include "engine/Menu.h"
#include "engine/Settings.h"

namespace {

class OptionDialogTest : public UnopenedFixture {
protected:
    // The dialog on a running scene, opened and past its scale-in.
    void open(OptionDialog& d, bool soundOn) {
        // Set before init, so the dialog is built with the wanted sound state already in place.
        AudioManager::getInstance()->setAudio(soundOn);
        d.init();
        engine::Scene* s = engine::Scene::create();
        s->addChild(d.rootNode);
        engine::Director& director = engine::Director::instance();
        // The first scene has to be run; a later one replaces it. The sound button test gets here
        // twice, once for each starting state.
        if (director.getSceneCount() == 0) {
            director.runWithScene(s);
        } else {
            director.replaceScene(s);
        }
        step(1);
        d.show();
        stepSeconds(0.6);
    }
    void open(bool soundOn) { open(dialog, soundOn); }

    OptionDialog dialog;
};

TEST_F(OptionDialogTest, BuildsHiddenAndUnparentedThenScalesInWhenShown) {
    dialog.init();
    ASSERT_NE(dialog.rootNode, nullptr);
    EXPECT_FALSE(dialog.rootNode->isVisible());
    EXPECT_EQ(dialog.rootNode->getParent(), nullptr);
    EXPECT_EQ(dialog.popupNode->getPosition(), Game::SCREEN_CENTER);

    engine::Scene* s = engine::Scene::create();
    s->addChild(dialog.rootNode);
    engine::Director::instance().runWithScene(s);
    step(1);
    dialog.show();
    EXPECT_TRUE(Game::getInstance()->isTouchLocked);
    EXPECT_TRUE(dialog.rootNode->isVisible());
    // No frame has run since show, so the popup is visible but still at scale 0.
    EXPECT_FLOAT_EQ(dialog.popupNode->getScaleX(), 0.f);
    stepSeconds(0.6);
    EXPECT_FLOAT_EQ(dialog.popupNode->getScaleX(), 1.f);
}

TEST_F(OptionDialogTest, SoundButtonTogglesTheMasterSwitchAtEveryTap) {
    struct Case {
        bool startOn;
    };
    for (const Case& c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.startOn ? "starting on" : "starting off");
        OptionDialog fresh;
        open(fresh, c.startOn);

        bool on = c.startOn;
        for (int t = 0; t < 3; ++t) {
            // Drops what opening and earlier taps recorded, so the search for effects below covers
            // this tap alone.
            audio->events.clear();
            tapNode(fresh.soundButton);
            on = !on;
            EXPECT_EQ(AudioManager::getInstance()->getAudio(), on) << "tap " << t;
            // The picture tells the present state, not what a tap would do: after a tap that
            // switches the sound on, the button shows the "on" picture.
            const std::string pic = on ? "UI/btn_sound_on.png" : "UI/btn_sound_off.png";
            const std::string press = on ? "UI/btn_sound_on_press.png" : "UI/btn_sound_off_press.png";
            EXPECT_TRUE(shows(fresh.soundButton->getNormalImage(), pic)) << "tap " << t;
            EXPECT_TRUE(shows(fresh.soundButton->getSelectedImage(), press)) << "tap " << t;
            bool anyEffect = false;
            for (const auto& e : audio->events) anyEffect |= e.op == "playEffect";
            EXPECT_FALSE(anyEffect) << "tap " << t;
        }
        // Three taps leave the switch opposite to where it started, yet isSoundOn keeps the
        // starting value: it does not follow the switch.
        EXPECT_EQ(fresh.isSoundOn, c.startOn);
        EXPECT_TRUE(fresh.rootNode->isVisible());
    }
}

TEST_F(OptionDialogTest, SwitchingOffSilencesTheMusicPlayingNow) {
    open(true);
    AudioManager::getInstance()->playBgm("sounds/mp3/NSF-410-05.mp3", true);
    // Without this check the test could pass with no music ever started.
    ASSERT_TRUE(audio->musicPlaying);
    tapNode(dialog.soundButton);
    EXPECT_FALSE(audio->musicPlaying);
    // The switch is stored at once, so a restart keeps it.
    EXPECT_FALSE(engine::Settings::instance().getBool("KEY_AUDIO", true));
}

TEST_F(OptionDialogTest, CloseScalesOutThenHidesAndUnlocksTouch) {
    open(true);
    ASSERT_TRUE(Game::getInstance()->isTouchLocked);
    engine::Node* close = nullptr;
    for (engine::Node* menu : dialog.popupNode->getChildren()) {
        // The close button is found by elimination, as the item in the popup's menus that is not
        // the sound button. Another button in the dialog would make this pick uncertain, as the
        // last match wins.
        if (!dynamic_cast<engine::Menu*>(menu)) continue;
        for (engine::Node* item : menu->getChildren()) {
            if (item != dialog.soundButton) close = item;
        }
    }
    ASSERT_NE(close, nullptr);
    tapNode(close);
    EXPECT_TRUE(effectPlayed("sounds/SFX/cursor20.wav"));
    // The tap only starts the scale-out. Until that ends the dialog stays visible and touches stay
    // locked.
    EXPECT_TRUE(dialog.rootNode->isVisible());
    EXPECT_TRUE(Game::getInstance()->isTouchLocked);
    stepSeconds(0.6);
    EXPECT_FALSE(dialog.rootNode->isVisible());
    EXPECT_FALSE(Game::getInstance()->isTouchLocked);
    EXPECT_FLOAT_EQ(dialog.popupNode->getScaleX(), 0.f);

    // Opened again while a close is still scaling out, it stays open.
    dialog.show();
    stepSeconds(0.6);
    tapNode(close);
    // No frame runs between the tap and this call, so the close has only begun. The wait after it
    // is as long as a full close takes, so a leftover hide from that close would show in the
    // checks.
    dialog.show();
    stepSeconds(0.6);
    EXPECT_TRUE(dialog.rootNode->isVisible());
    EXPECT_TRUE(Game::getInstance()->isTouchLocked);
    EXPECT_FLOAT_EQ(dialog.popupNode->getScaleX(), 1.f);

    // And it opens again as new after a finished close.
    tapNode(close);
    stepSeconds(0.6);
    ASSERT_FALSE(dialog.rootNode->isVisible());
    dialog.show();
    stepSeconds(0.6);
    EXPECT_TRUE(dialog.rootNode->isVisible());
    EXPECT_FLOAT_EQ(dialog.popupNode->getScaleX(), 1.f);
}

}  // namespace
