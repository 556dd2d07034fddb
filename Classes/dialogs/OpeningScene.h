// The opening story, played on the first launch only; then the main scene.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Node.h"

namespace engine {
class Label;
class Scene;
class Sprite;
}

class OpeningScene : public engine::Layer {
public:
    static engine::Scene* scene();
    static OpeningScene* create();
    bool init() override;
    // Fills the story lines and the font size.
    void setDesc();
    // (Re)creates the five line labels of a page and starts their timeline.
    void createTxtLabel();
    // End of a page: the next page's lines.
    void NextCallback(engine::Node* sender);
    // Ends the story, once: the skip button (with the click) or the last page (silent).
    void SkipBtnCallback(engine::Node* sender, bool withSound);
    // Leaves for the main scene.
    virtual void gotoMain();

    static constexpr int kPages = 5;
    static constexpr int kLines = 5;
    static constexpr float kPageSeconds = 13.8f;

    engine::Sprite* pictures[kPages] = {};
    engine::Label* lineLabels[kLines] = {};
    int32_t pageIndex = 0;
    std::string storyLines[kPages * kLines];
    bool isSkipped = false;
    int32_t fontSize = 0;

private:
    // Fade-in, stay and fade-out of line i; the last line ends the page.
    void runLineTimeline(int line, bool lastPage);
};
