// The assistant's step-by-step tutorial over the battle screen.
#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Node;
class Sprite;
class Label;
class Menu;
}  // namespace engine

class TutorialDialog {
public:
    static constexpr int kSteps = 25;  // steps 0 to 24
    static constexpr int kLines = 4;

    TutorialDialog() = default;
    ~TutorialDialog();
    TutorialDialog(const TutorialDialog&) = delete;
    TutorialDialog& operator=(const TutorialDialog&) = delete;

    // Builds every element under rootNode and leaves it hidden; the main screen parents it.
    void init();
    // Marks the overlay shown and performs the step.
    void show(int step);
    // Makes the step current (and the tutorial status), then performs it.
    void ChangeTutorial(int step);
    // The next button: finishes a running reveal, or moves on one step.
    void NextBtnCallback(engine::Node* sender);
    // Nothing of the text (assistant, dialog box, lines, bars) is still animating.
    bool checkActionFinish() const;
    // Fades the overlay out; hideFinishCallback ends it.
    void hide();
    void hideFinishCallback();
    // Replaces the four line labels with fresh empty ones.
    void createTxtLabel();
    // Fills the text table.
    void DescInfo();

    // Steps at which the player acts or watches; the overlay fades out and waits.
    static bool isWaitingStep(int step);
    // For a page read on from an earlier one (its next button), that earlier opening page;
    // -1 for every other step. A launch at such a page starts its group again.
    static int openingPageOf(int step);

    engine::Node* rootNode = nullptr;
    bool isShown = false;
    int32_t step = -1;
    engine::Sprite* lineBars[kLines] = {};
    engine::Sprite* assistant = nullptr;
    engine::Sprite* dialogBox = nullptr;
    engine::Sprite* helpPicture = nullptr;
    engine::Label* lineLabels[kLines] = {};
    std::string descText[kSteps][kLines];
    engine::Menu* nextMenu = nullptr;
    int32_t lineFontSize = 0;

private:
    void reveal(int row, bool opening);
    void finishReveal();
    void popHelp();
    void waitingEffects(int step);
};
