// An image button whose added children follow its press state: a press enlarges them by
// the button's zoom scale, release or disabling puts them back to scale 1.
#pragma once

#include <string>

#include "engine/Menu.h"

class SmartButton : public engine::Button {
public:
    // Null when set-up fails.
    static SmartButton* create();
    static SmartButton* create(const std::string& normal, const std::string& pressed = "",
                               const std::string& disabled = "");
    ~SmartButton() override;

protected:
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;

private:
    void scaleChildren(float scale);
};
