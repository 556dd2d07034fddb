// The settings popup: the master sound switch and a close button. Its root is built once
// and kept hidden until shown; the owner parents it.
#pragma once

namespace engine {
class Node;
class MenuItemImage;
}  // namespace engine

class OptionDialog {
public:
    OptionDialog() = default;
    OptionDialog(const OptionDialog&) = delete;
    OptionDialog& operator=(const OptionDialog&) = delete;
    ~OptionDialog();

    void init();
    void show();
    void hide();
    void soundBtnCallback(engine::Node* sender);
    void cancelBtnCallback(engine::Node* sender);

    engine::Node* rootNode = nullptr;
    engine::Node* popupNode = nullptr;
    engine::MenuItemImage* soundButton = nullptr;
    // The master switch as init found it; taps on the sound button leave it.
    bool isSoundOn = false;

private:
    void hideOptionDialogCallback();
};
