// The victory screen, pushed over the main scene after a boss kill.
#pragma once

#include <string>

#include "engine/Node.h"

namespace engine {
class Scene;
class Sprite;
class Texture;
}

class KillBossScene : public engine::Layer {
public:
    // texture: the screen captured at the kill (the background of the victory screen).
    static engine::Scene* scene(engine::Texture* texture);
    static KillBossScene* create();
    bool init() override;
    void loadSp(engine::Texture* texture);
    // End of the share's screen capture.
    void saveFileComplete(bool success, const std::string& filePath);
    // Closes the victory screen: back to the main scene.
    virtual void gotoMain();

    engine::Sprite* screenshotSprite = nullptr;
    bool isClosed = false;
};
