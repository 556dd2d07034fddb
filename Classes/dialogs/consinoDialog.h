// The casino roulette: an underground casino beside the battle where one bet on red or
// black per visit can win a casino summon. Owned by the main scene, built once.
#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Label;
class Menu;
class MenuItemImage;
class Node;
class Sprite;
}  // namespace engine

class consinoDialog {
public:
    consinoDialog() = default;
    ~consinoDialog();
    consinoDialog(const consinoDialog&) = delete;
    consinoDialog& operator=(const consinoDialog&) = delete;

    // Builds the casino scene, its popups and its transition layer; the scene stays hidden.
    void init();
    // The entrance: the tiles cover the battle, then the casino scene comes into view.
    void show();
    // Stops the entrance and hides the casino.
    void hide();

    void popUpdialogInit();
    void resultDialogInit();
    void enableAnimationInit();

    // The exit button.
    void consinoBtnCallback(engine::Node* sender);
    // The play button: opens the bet popup.
    void popupBtnCallback(engine::Node* sender);
    void closePopupBtnCallback(engine::Node* sender);
    void redBtnCallback(engine::Node* sender);
    void blackBtnCallback(engine::Node* sender);
    void closeResultBtnCallback(engine::Node* sender);

    void startRoulette();
    // The wheel has stopped: draws the colour and keeps the outcome.
    void answerCallback(engine::Node* sender);
    // Shows the outcome; result 0 is a win, 1 a loss.
    void resultCallback(engine::Node* sender, int result);
    void goToGameCallback(engine::Node* sender);

    // Keeps the outcome of a finished bet: a win adds a casino summon, and either way the
    // cool-down starts. Done as soon as the colour is known, so that quitting the app
    // while the colour is still on show can neither lose the prize nor skip the cool-down.
    void storeResult(int result);

    static constexpr float kEntranceSeconds = 2.6f;
    static constexpr int kCooldownSeconds = 5400;

    engine::Node* rootNode = nullptr;
    engine::Node* popupNode = nullptr;
    engine::Node* casinoLayer = nullptr;
    engine::Sprite* bunnies[5] = {};
    engine::Sprite* wheel = nullptr;
    // [0] the red result text, [1] the black one.
    engine::Sprite* colourTexts[2] = {};
    engine::Sprite* transitionTiles[16] = {};
    engine::Sprite* resultPicture = nullptr;
    engine::Sprite* resultFrame = nullptr;
    engine::Label* resultLabels[3] = {};
    // Row 0 the win lines, row 1 the loss lines.
    std::string resultTexts[2][3];
    engine::Node* betPopup = nullptr;
    engine::Node* resultDialog = nullptr;
    engine::MenuItemImage* playButton = nullptr;
    engine::Menu* casinoMenu = nullptr;
    // Set once the bet popup has opened in this visit; only leaving clears it.
    bool isBetPopupOpen = false;
    // 0 no bet, 1 red, 2 black.
    int32_t bet = 0;

private:
    void enterCasinoCallback();
    void rouletteFinishSoundCallback();
    void betOn(int colourBet);
};
