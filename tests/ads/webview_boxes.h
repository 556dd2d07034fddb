// A renderer that keeps the framed boxes the desktop draws for its web views in the last
// frame: what the player sees of them.
#pragma once

#include <string>
#include <vector>

#include "engine/Renderer.h"
#include "support/StubRenderer.h"

class WebViewBoxes : public testsupport::StubRenderer {
public:
    struct Box {
        std::string label;
        engine::Quad quad;
    };
    void beginFrame(const engine::Color4B&) override { boxes.clear(); }
    void drawPlaceholder(const engine::Quad& q, const std::string& label, const engine::Color4B&) override {
        boxes.push_back({label, q});
    }
    // The box drawn with this address, or null.
    const Box* find(const std::string& label) const {
        for (const Box& b : boxes)
            if (b.label == label) return &b;
        return nullptr;
    }
    std::vector<Box> boxes;
};
