// The first scene: the splash picture for 3 s, then the opening story.
#pragma once

#include "engine/Node.h"

namespace engine {
class Scene;
}

class SplashScene : public engine::Layer {
public:
    static engine::Scene* scene();
    static SplashScene* create();
    bool init() override;
    // Leaves the splash for the opening story.
    virtual void gotoMain();

    static constexpr float kShowSeconds = 3.0f;
};
