// The casino beside the battle: its entrance, one bet a visit on red or black, the prize and
// the cool-down it leaves behind, and the way back to the battle.
#include "dialogs/casino_fixture.h"

#include <cmath>
#include <string>

#include "engine/Label.h"

TEST_F(CasinoFixture, TheEntranceCoversTheBattleThenOpensTheCasino) {
    startPlaying();
    consinoDialog* c = casino();
    // The sixteen tiles spiral clockwise in from the top-left corner of a 4 x 4 grid.
    const int grid[4][4] = {{0, 1, 2, 3}, {11, 12, 13, 4}, {10, 15, 14, 5}, {9, 8, 7, 6}};
    const engine::Vec2 corner = c->transitionTiles[0]->getPosition();
    const engine::Size tile = c->transitionTiles[0]->getContentSize();
    // Tile 5, for example, stands in row 2, column 3: three widths right of the corner tile and
    // two heights below it.
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            SCOPED_TRACE(grid[row][col]);
            const engine::Vec2 p = c->transitionTiles[grid[row][col]]->getPosition();
            EXPECT_FLOAT_EQ(p.x, corner.x + col * tile.width);
            EXPECT_FLOAT_EQ(p.y, corner.y - row * tile.height);
        }
    }
    // Positions are tile centres, so the middle of four columns lies 1.5 widths from the first.
    // Half a height above the corner tile's centre is its top edge, which must meet the top of the
    // screen.
    EXPECT_FLOAT_EQ(corner.x + 1.5f * tile.width, Game::SCREEN_CENTER.x) << "centred";
    EXPECT_FLOAT_EQ(corner.y + tile.height / 2, Game::SCREEN_SIZE.y) << "hanging from the top";

    clearSounds();
    view()->consinoBtnCallback(view()->casinoButton);
    step(1);
    // Touches are locked from the first frame, long before the casino can be seen, so the battle
    // cannot be tapped under the tiles.
    EXPECT_TRUE(game()->isTouchLocked);
    EXPECT_TRUE(c->casinoLayer->isVisible()) << "the casino counts as on screen at once";
    EXPECT_FALSE(c->rootNode->isVisible());
    stepSeconds(1.2);
    EXPECT_EQ(c->transitionTiles[0]->getOpacity(), 255) << "the first tile is up at 1 s";
    EXPECT_LT(c->transitionTiles[15]->getOpacity(), 255);
    stepSeconds(1.3);  // 2.5 s
    EXPECT_EQ(c->transitionTiles[15]->getOpacity(), 255);
    // All tiles are opaque here, yet the casino stays hidden until 2.6 s. The swap therefore
    // happens behind full cover, and isCasinoShown changes with rootNode, not with casinoLayer.
    EXPECT_FALSE(c->rootNode->isVisible());
    EXPECT_FALSE(screen()->isCasinoShown);
    stepSeconds(0.15);  // past 2.6 s
    EXPECT_TRUE(c->rootNode->isVisible());
    EXPECT_TRUE(screen()->isCasinoShown);
    EXPECT_TRUE(musicPlaying("sounds/BGM/SC-7664.mp3"));
    for (engine::Sprite* t : c->transitionTiles) EXPECT_EQ(t->getOpacity(), 0);
    // About 4.35 s have now passed since the entry.
    stepSeconds(1.7);
    EXPECT_FALSE(view()->rootNode->isVisible()) << "the battle view goes 4.2 s after the entry";
}

// A bet wins exactly when the wheel stops on its colour; a win owes one more casino summon,
// counting a damaged count as none; a win and a loss both start the cool-down.
TEST_F(CasinoFixture, TheBetMeetsTheDrawnColour) {
    // bet counts from 1 because 0 means no bet, while colour counts from 0, so a bet wins when it
    // equals colour + 1. The text "x7" has no leading number and loads as -1, so it ends up among
    // the negative counts and a win stores 1.
    struct Case {
        const char* name;
        int bet;     // 1 red, 2 black
        int colour;  // 0 red, 1 black
        const char* stored;  // the count as stored before, or null for none
        int after;
        bool won;
    };
    const Case cases[] = {
        {"red on red, first prize", 1, 0, nullptr, 1, true},
        {"black on black adds one", 2, 1, "3", 4, true},
        {"red on black", 1, 1, "3", 3, false},
        {"black on red", 2, 0, nullptr, 0, false},
        {"a negative count counts as none", 1, 0, "-5", 1, true},
        {"an unreadable count counts as none", 2, 1, "x7", 1, true},
    };
    startPlaying();
    DataManager* store = DataManager::getInstance();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.stored)
            store->saveData("CASINO_SPECIAL_SUMMON_COURT", std::string(k.stored), true);
        else
            store->saveData("CASINO_SPECIAL_SUMMON_COURT", 0, true);
        // The pass before left a cool-down of 5400 in the game and in the store. Both are cleared
        // so that the checks below see only what this bet wrote.
        game()->casinoCooldown = 0.f;
        store->saveData("CASINO_SHOW_COURT", 0.f, true);
        clearSounds();

        casino()->bet = k.bet;
        // Nothing may draw a random number between this seeding and answerCallback, or the colour
        // would no longer be the chosen one. Calling the answer directly skips the popup and the
        // spin.
        nextDrawIs(k.colour);
        casino()->answerCallback(casino()->wheel);
        // Kept the moment the colour is known, before the colour text has even shown.
        EXPECT_EQ(storedInt("CASINO_SPECIAL_SUMMON_COURT"), k.after);
        EXPECT_FLOAT_EQ(game()->casinoCooldown, 5400.f);
        EXPECT_FLOAT_EQ(storedCooldown(), 5400.f);
        EXPECT_EQ(storedText("CASINO_SHOW_COURT"), "5400") << "stored as a whole number";

        step(1);
        EXPECT_EQ(shownColour(), k.colour);
        EXPECT_FALSE(casino()->resultDialog->isVisible());
        // With the frame before it this makes about 2.47 s, just past the 2.4 s for which the
        // colour text shows.
        stepSeconds(2.45);
        ASSERT_TRUE(casino()->resultDialog->isVisible());
        EXPECT_EQ(shownColour(), -1);
        const int row = k.won ? 0 : 1;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(casino()->resultLabels[i]->getString(), casino()->resultTexts[row][i]);
        EXPECT_EQ(casino()->resultLabels[1]->getString(),
                  k.won ? "一度だけ、最強の召喚精霊「オーディン」を呼び出せます。" : "またお金貯めて遊びにきてね～");
        EXPECT_NE(casino()->resultFrame->getTexture()->getName().find(k.won ? "menu_popup_casino_02" : "menu_popup_casino_03"),
                  std::string::npos);
        EXPECT_NE(casino()->resultPicture->getTexture()->getName().find(k.won ? "menu_summon_05" : "assistant02"),
                  std::string::npos);
        EXPECT_TRUE(musicPlaying(k.won ? "sounds/BGM/258-56.mp3" : "sounds/BGM/279-37.mp3"));
        EXPECT_EQ(storedInt("CASINO_SPECIAL_SUMMON_COURT"), k.after) << "the result dialog adds nothing more";

        // Reset by hand, because closing the result with its button would leave the casino and end
        // the loop's visit.
        casino()->bet = 0;
        casino()->resultDialog->setVisible(false);
    }
}

// One visit from the battle view's button to the battle again, every button by a real tap.
TEST_F(CasinoFixture, AVisitHoldsOneBetAndClosingTheResultLeaves) {
    startPlaying();
    enter();
    consinoDialog* c = casino();

    openBetPopup();
    EXPECT_TRUE(c->isBetPopupOpen);
    EXPECT_EQ(played("sounds/SFX/S282-57.mp3"), 1);
    press(exitButton());
    press(playButton());
    // Leaving takes about a second, so an exit that had wrongly begun would have switched off the
    // menu and hidden the layer by now.
    stepSeconds(1.2);
    EXPECT_EQ(played("sounds/SFX/S282-57.mp3"), 1) << "play does nothing while the popup is up";
    EXPECT_TRUE(c->casinoMenu->isEnabled()) << "exit does nothing while the popup is up";
    EXPECT_TRUE(c->casinoLayer->isVisible());

    clearSounds();
    press(redButton());
    EXPECT_EQ(c->bet, 1);
    EXPECT_FALSE(c->betPopup->isVisible());
    EXPECT_FALSE(c->playButton->isVisible());
    // The flag outlives the popup and is what blocks a second bet. It is cleared when the popup is
    // closed without a bet, or by the time the casino has been left.
    EXPECT_TRUE(c->isBetPopupOpen) << "a bet keeps the play button spent";
    EXPECT_EQ(played("sounds/SFX/coin06.wav"), 1);
    EXPECT_EQ(played("sounds/SFX/tympani-roll1.mp3"), 1);

    // The wheel turns 18, 19 or 20 times at 0.3 s a turn before the colour shows.
    press(exitButton());
    // A timeout returns -1, which becomes 0 here and fails the next check. The limit of 400 frames
    // is about 6.7 s, longer than the longest spin of 6 s.
    const int frames = framesUntilColour(400) + 1;  // the bet's own frame
    ASSERT_GT(frames, 0);
    const float spin = frames / 60.f;
    // Turns of 0.3 s give 5.4, 5.7 or 6.0 s. The tolerance is 3 frames at 60 a second, too small
    // for one count of turns to pass as another.
    EXPECT_TRUE(std::fabs(spin - 5.4f) < 0.05f || std::fabs(spin - 5.7f) < 0.05f || std::fabs(spin - 6.0f) < 0.05f)
        << spin << " s";
    EXPECT_EQ(played("sounds/SFX/roll-finish1.mp3"), 1);
    EXPECT_EQ(played("sounds/SFX/step00.wav"), 0) << "exit does nothing during the spin";
    EXPECT_TRUE(c->casinoMenu->isEnabled());
    EXPECT_FALSE(c->resultDialog->isVisible());
    // The draw is not seeded in this test, so either colour may come up. The bet was red, and the
    // later checks of the count follow this result.
    const bool won = shownColour() == 0;
    EXPECT_GT(storedCooldown(), 5399.f) << "kept before the colour text ends";

    int toResult = 0;
    // The cap of 300 frames ends the loop if the result never appears.
    while (!c->resultDialog->isVisible() && toResult < 300) {
        step(1);
        ++toResult;
    }
    EXPECT_NEAR(toResult / 60.f, 2.4f, 0.05f);
    EXPECT_EQ(storedInt("CASINO_SPECIAL_SUMMON_COURT"), won ? 1 : 0);
    // The button is back on screen but stays without effect, since isBetPopupOpen is still set.
    // The taps below prove it.
    EXPECT_TRUE(c->playButton->isVisible());
    stepSeconds(0.55);
    clearSounds();
    press(playButton());
    press(exitButton());
    stepSeconds(1.2);
    EXPECT_EQ(played("sounds/SFX/S282-57.mp3"), 0) << "play does nothing after the result";
    EXPECT_FALSE(c->betPopup->isVisible());
    EXPECT_EQ(played("sounds/SFX/step00.wav"), 0) << "exit does nothing while the result shows";
    EXPECT_TRUE(c->casinoMenu->isEnabled());
    EXPECT_TRUE(c->resultDialog->isVisible());

    // Closing the result also starts the way out: the bet is cleared and the menu goes off at
    // once, while the casino stays in view for about another second.
    press(closeResultButton());
    EXPECT_FALSE(c->resultDialog->isVisible());
    EXPECT_EQ(c->bet, 0);
    EXPECT_EQ(played("sounds/SFX/step00.wav"), 1);
    EXPECT_FALSE(c->casinoMenu->isEnabled());
    stepSeconds(0.9);
    EXPECT_TRUE(c->rootNode->isVisible());
    stepSeconds(0.2);
    EXPECT_FALSE(c->rootNode->isVisible());
    EXPECT_FALSE(c->casinoLayer->isVisible());
    EXPECT_FALSE(game()->isTouchLocked);
    EXPECT_FALSE(game()->casinoToggleRequest);
    EXPECT_FALSE(screen()->isCasinoShown);
    EXPECT_TRUE(view()->rootNode->isVisible());
    EXPECT_FALSE(c->isBetPopupOpen);
    // The battle view needs one more frame to bring its button in line with the cool-down.
    step(1);
    EXPECT_FALSE(view()->casinoButton->isVisible()) << "hidden through the cool-down";
    EXPECT_EQ(storedInt("CASINO_SPECIAL_SUMMON_COURT"), won ? 1 : 0);
}

TEST_F(CasinoFixture, LeavingWithoutABetStoresNothingAndTheNextVisitCanPlay) {
    startPlaying();
    enter();
    consinoDialog* c = casino();
    openBetPopup();
    clearSounds();
    press(closePopupButton());
    EXPECT_FALSE(c->betPopup->isVisible());
    // Closing without a bet clears the flag, so the play button works again, unlike after a bet.
    EXPECT_FALSE(c->isBetPopupOpen);
    EXPECT_EQ(played("sounds/SFX/cursor20.wav"), 1);

    press(exitButton());
    EXPECT_EQ(played("sounds/SFX/step00.wav"), 1);
    EXPECT_FALSE(musicPlaying("sounds/BGM/SC-7664.mp3"));
    press(playButton());
    EXPECT_FALSE(c->betPopup->isVisible()) << "the menu is off once leaving has begun";
    stepSeconds(1.1);
    EXPECT_FALSE(c->casinoLayer->isVisible());
    EXPECT_FALSE(game()->isTouchLocked);
    EXPECT_EQ(game()->casinoCooldown, 0.f);
    // -1 is the default passed by storedCooldown, and an unreadable entry would load as 0, so this
    // shows that no entry was written at all.
    EXPECT_EQ(storedCooldown(), -1.f) << "no cool-down stored";
    EXPECT_EQ(storedText("CASINO_SPECIAL_SUMMON_COURT", "none"), "none");
    step(1);
    EXPECT_TRUE(view()->casinoButton->isVisible());

    // Leaving switched the menu off, so a second visit must switch it on again and start with no
    // bet spent.
    enter();
    EXPECT_TRUE(c->casinoMenu->isEnabled());
    openBetPopup();
    EXPECT_TRUE(c->isBetPopupOpen);
}

// Quitting the app during the spin, before the colour, keeps no prize and no cool-down;
// quitting while the colour text shows keeps both.
TEST_F(CasinoFixture, QuittingMidBetKeepsWhatWasDecided) {
    startPlaying();
    enter();
    openBetPopup();
    press(blackButton());
    // Well short of the shortest spin of 5.4 s, so the colour is not drawn yet.
    stepSeconds(3.0);
    ASSERT_EQ(shownColour(), -1);
    restart();
    EXPECT_EQ(game()->casinoCooldown, 0.f);
    EXPECT_EQ(storedInt("CASINO_SPECIAL_SUMMON_COURT"), 0);
    EXPECT_TRUE(view()->casinoButton->isVisible());

    enter();
    openBetPopup();
    press(blackButton());
    ASSERT_GT(framesUntilColour(400), 0);
    const int colour = shownColour();
    // Falls inside the 2.4 s of the colour text, after the outcome was stored and before the
    // result dialog opens.
    stepSeconds(1.0);
    ASSERT_FALSE(casino()->resultDialog->isVisible());
    restart();
    // The margin below 5400 leaves room for the seconds that the cool-down has already run.
    EXPECT_GT(game()->casinoCooldown, 5390.f);
    EXPECT_EQ(storedInt("CASINO_SPECIAL_SUMMON_COURT"), colour == 1 ? 1 : 0);
    EXPECT_FALSE(view()->casinoButton->isVisible());
}

// The banners make room for the casino on the way in and come back on the way out.
TEST_F(CasinoFixture, BannersFollowTheDevice) {
    struct Case {
        const char* name;
        engine::LanguageType language;
        bool tablet;
    };
    const Case cases[] = {
        {"Japanese phone", engine::LanguageType::JAPANESE, false},
        {"Japanese tablet", engine::LanguageType::JAPANESE, true},
        {"other devices", engine::LanguageType::ENGLISH, false},
    };
    // With the tutorial done, each restart begins with touches unlocked, which the loop asserts
    // before it uses the casino button.
    save(SavedGame::pastTutorial());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        engine::Application::instance().setCurrentLanguage(k.language);
        bridge_.tablet = k.tablet;
        restart();
        ASSERT_FALSE(game()->isTouchLocked);
        const bool japanese = k.language == engine::LanguageType::JAPANESE;
        // The banners are first set against what the entrance should leave. A Japanese phone
        // starts with "0" shown and "1" hidden and must end the other way round; a tablet starts
        // with both hidden and must end with "0" shown.
        if (japanese) {
            ads()->showBanner("0");
            ads()->hideBanner("1");
            if (k.tablet) ads()->hideBanner("0");
        } else {
            ads()->hideBanner("Banner");
        }
        enter();
        if (!japanese) {
            EXPECT_TRUE(bannerVisible("Banner"));
        } else if (!k.tablet) {
            EXPECT_FALSE(bannerVisible("0"));
            EXPECT_TRUE(bannerVisible("1"));
        } else {
            EXPECT_TRUE(bannerVisible("0"));
            EXPECT_FALSE(bannerVisible("1"));
        }

        // Turned against the expected state once more, so the checks after leaving pass only if
        // the way out itself sets the banners.
        if (japanese) {
            ads()->hideBanner("0");
            ads()->showBanner("1");
        } else {
            ads()->hideBanner("Banner");
        }
        press(exitButton());
        stepSeconds(1.1);
        ASSERT_FALSE(casino()->casinoLayer->isVisible());
        if (japanese) {
            EXPECT_TRUE(bannerVisible("0"));
            EXPECT_FALSE(bannerVisible("1"));
        } else {
            EXPECT_TRUE(bannerVisible("Banner"));
        }
    }
}
