// The opening story, played on the first launch only; then the main scene.
#pragma once

#include "engine/Node.h"

namespace engine {
class Scene;
}

class OpeningScene : public engine::Layer {
public:
    static engine::Scene* scene();
    static OpeningScene* create();
    bool init() override;
    // Ends the story (skip button or last page).
    void SkipBtnCallback(engine::Node* sender, bool withSound);
    // Leaves for the main scene.
    virtual void gotoMain();

    bool isSkipped = false;
};
