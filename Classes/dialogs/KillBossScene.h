// The victory screen, pushed over the main scene after a boss kill: the frozen battlefield,
// the statistics since the previous victory, close and share.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Node.h"

namespace engine {
class Scene;
class Sprite;
class Texture;
}

class KillBossScene : public engine::Layer {
public:
    // texture: the screen rendered at the kill (upside down), the background of the screen.
    static engine::Scene* scene(engine::Texture* texture);
    static KillBossScene* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void loadSp(engine::Texture* texture);
    void initScene();
    void initDesc();
    void cancelBtnCallback(engine::Node* sender);
    void captureBtnCallback(engine::Node* sender);
    // End of the share's screen capture.
    void saveFileComplete(bool success, const std::string& filePath);
    // Grouped digits; a negative value (a clock set back) shows as 0.
    static std::string GetStringByComment(int64_t value);
    // "hh:mm:ss" of a span of seconds; hours past 99 keep all their digits, negative spans 0.
    static std::string battleTimeText(int64_t seconds);
    // The name of boss type 1..15; empty for any other type.
    std::string bossNameOf(int32_t type) const;
    // Closes the victory screen once: baselines, back to the main scene, then by level the
    // review prompt or an ending.
    virtual void gotoMain();

    static constexpr int kRows = 6;
    static constexpr int kBossTypes = 15;
    static constexpr float kBgmDelay = 12.15f;

    engine::Sprite* screenshotSprite = nullptr;
    std::string captionTexts[kRows];
    std::string valueTexts[kRows];
    std::string bossNames[kBossTypes];
    float bgmTimer = kBgmDelay;
    bool isBgmPending = false;
    int64_t casualtiesGrowth = 0;
    int32_t beatenBossType = 0;
    // Set by the first close: later closes and late capture completions do nothing.
    bool isClosed = false;
};
