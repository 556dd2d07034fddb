// The step-by-step tutorial overlay.
#pragma once

namespace engine {
class Node;
}

class TutorialDialog {
public:
    TutorialDialog() = default;
    ~TutorialDialog();
    TutorialDialog(const TutorialDialog&) = delete;
    TutorialDialog& operator=(const TutorialDialog&) = delete;

    // Builds rootNode (the main screen parents it).
    void init();
    // Shows a page and makes it the tutorial status.
    void show(int page);
    void hide();
    int getCurrentPage() const { return currentPage_; }

    engine::Node* rootNode = nullptr;
    bool isShown = false;

private:
    int currentPage_ = -1;
};
