// The full-screen cut-in that precedes the special unit.
#pragma once

namespace engine {
class Node;
}

class SpecialUnitOpening {
public:
    SpecialUnitOpening() = default;
    ~SpecialUnitOpening();
    SpecialUnitOpening(const SpecialUnitOpening&) = delete;
    SpecialUnitOpening& operator=(const SpecialUnitOpening&) = delete;

    engine::Node* init();
    void startOpening(int type);
    float getOpeningUseTime() const { return openingUseTime; }

    // Null until init; startOpening does nothing without it.
    engine::Node* rootNode = nullptr;
    // Seconds; stays 0 until an opening of type 0 has started.
    float openingUseTime = 0.f;
};
