// A popup for one entry of a list: the entry's caption picture and its cost in hearts.
// Its root is built once and kept hidden until shown; the owner parents it.
#pragma once

#include <cstdint>

namespace engine {
class Node;
class Sprite;
class Label;
class Menu;
}  // namespace engine

class PopupDialogForList {
public:
    static constexpr int kEntryCount = 26;

    PopupDialogForList() = default;
    PopupDialogForList(const PopupDialogForList&) = delete;
    PopupDialogForList& operator=(const PopupDialogForList&) = delete;
    ~PopupDialogForList();

    void init();
    void setNeedHeart();
    // An index outside the list leaves the popup as it is.
    void show(int index);
    void hide();
    void cancelBtnCallback(engine::Node* sender);
    void ItemBtnCallback(engine::Node* sender);
    void updateForChangeMenu(float dt);

    // The caption picture of an entry; captions are numbered from 1.
    static const char* captionPattern() { return "List/caption_%d.png"; }

    engine::Node* rootNode = nullptr;
    bool isCancelled = false;
    int32_t selectedIndex = 0;
    engine::Sprite* captionSprite = nullptr;
    engine::Sprite* frameSprite = nullptr;
    engine::Sprite* costIcon = nullptr;
    engine::Label* costLabel = nullptr;
    engine::Menu* firstMenu = nullptr;
    engine::Menu* secondMenu = nullptr;
    int64_t needHeart[kEntryCount] = {};

private:
    void placeCostIcon();
};
