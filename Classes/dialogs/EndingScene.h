// The two endings, pushed over the main scene.
#pragma once

#include "engine/Node.h"

namespace engine {
class Scene;
}

class EndingScene : public engine::Layer {
public:
    static engine::Scene* scene();
    static EndingScene* create();
    bool init() override;
    // Closes the ending: back to the main scene.
    virtual void gotoMain();

    bool isClosed = false;
};
