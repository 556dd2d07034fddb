// The card gallery: 64 cards on four horizontal pages that snap, a page label and a home
// button back to the main screen.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Node.h"
#include "engine/ScrollView.h"

namespace engine {
class Label;
class MenuItem;
class Scene;
}  // namespace engine

class PagedScrollView;
class ScrollMenu;

class StageSelectScene : public engine::Layer, public engine::ScrollViewDelegate {
public:
    static constexpr int kPages = 4;
    static constexpr int kCardsPerPage = 16;

    static engine::Scene* scene();
    static StageSelectScene* create();

    bool init() override;
    void onEnter() override;
    void update(float dt) override;
    ~StageSelectScene() override;

    void setupStage();
    void setBg();
    void createScrollView();
    void stageBtnCallback(engine::Node* sender);
    void homeBtnCallback(engine::Node* sender);

    void scrollViewDidScroll(engine::ScrollView* view) override;
    void scrollViewDidZoom(engine::ScrollView* view) override;

    PagedScrollView* scrollView = nullptr;
    ScrollMenu* scrollMenu = nullptr;
    std::vector<engine::MenuItem*> cards;
    int32_t page = 0;
    engine::Label* pageLabel = nullptr;

protected:
    StageSelectScene() = default;

private:
    // Set by the first tap on home, so a second tap during the fade builds no second main screen.
    bool leaving_ = false;
};
