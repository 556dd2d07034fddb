// The casino roulette.
#pragma once

namespace engine {
class Node;
}

class consinoDialog {
public:
    consinoDialog() = default;
    ~consinoDialog();
    consinoDialog(const consinoDialog&) = delete;
    consinoDialog& operator=(const consinoDialog&) = delete;

    // Builds the casino scene, its popups and its layer.
    void init();
    void show();
    void hide();
    // End of a spin; lost is set for a loss.
    void resultCallback(bool lost);

    static constexpr float kEntranceSeconds = 2.6f;
    static constexpr float kCooldownSeconds = 5400.f;

    engine::Node* rootNode = nullptr;
    engine::Node* popupNode = nullptr;
    engine::Node* casinoLayer = nullptr;
};
