// The base purchase popup (hire, weapons, cures, knights, summon levels).
#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Node;
}

class PopUpDialogForLayer {
public:
    PopUpDialogForLayer();
    ~PopUpDialogForLayer();
    PopUpDialogForLayer(const PopUpDialogForLayer&) = delete;
    PopUpDialogForLayer& operator=(const PopUpDialogForLayer&) = delete;

    void init();
    void update();
    void show(int base);
    void hide();
    bool isShown() const { return shown; }
    static std::string GetStringByScore(int64_t value);

    engine::Node* rootNode = nullptr;
    int currentBase = -1;
    bool shown = false;
};
