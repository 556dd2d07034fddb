// The two endings, pushed over the main scene by the victory screen: ending A after the tenth
// boss, ending B (the true ending) once the last dark lord has fallen.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Node.h"

namespace engine {
class Label;
class Scene;
class Sprite;
}

class CommonDialog;

class EndingScene : public engine::Layer {
public:
    static engine::Scene* scene();
    static EndingScene* create();
    ~EndingScene() override;
    // Picks the ending: B when the last dark lord's record is cleared and the true ending has
    // not been reached yet, else A.
    bool init() override;
    void onEnter() override;
    void SetUpEndingA();
    void SetUpEndingB();
    void setDesc();
    void SetEndingBDesc();
    // The five line labels, transparent.
    void createTxtLabel2();
    // One page of text (0..3), its lines fading in one after another.
    void SetupEndDesc(int page);
    void SetupEndDescCallBack(engine::Node* sender, int page);
    void FadeOutTextCallBack(engine::Node* sender);
    // Ending A's closing popup.
    void showSecDlgCallBack(engine::Node* sender);
    void dlgCloseBtnCallback(engine::Node* sender);
    // Leaves the ending once: the skip button (with the click), the popup or the end of B.
    void SkipBtnCallback(engine::Node* sender, bool withSound);
    // Back to the main scene with its stage music.
    virtual void gotoMain();

    static constexpr int kLines = 5;
    static constexpr int kPages = 4;

    engine::Sprite* pictures[3] = {};
    engine::Label* lineLabels[kLines] = {};
    std::string storyLines[kPages * kLines];
    bool isSkipped = false;
    int32_t fontSize = 0;
    int32_t pageIndex = 0;
    CommonDialog* postGameDialog = nullptr;
    // Set by the first leave: the scene is popped once.
    bool isClosed = false;

private:
    void addSkipButton();
};
