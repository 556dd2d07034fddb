// A scroll view with optional paging (snapping to whole view-sized pages) that also hands
// every touch it receives to registered layers.
#pragma once

#include <vector>

#include "engine/ScrollView.h"

class PagedScrollView : public engine::ScrollView {
public:
    static PagedScrollView* create();
    static PagedScrollView* create(const engine::Size& viewSize, engine::Node* container);
    bool init() override;
    ~PagedScrollView() override;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void onTouchCancelled(engine::Touch* touch, engine::Event* event) override;

    void setDirection(Direction d);
    int getPage() const { return page; }
    int getPageCount() const { return pageCount; }
    void setSnapEnable(bool on) { snapEnable = on; }
    bool isSnapEnable() const { return snapEnable; }

    // The layer's own touch listeners receive every touch of the view, in registration
    // order; the layer is not owned, and one that is destroyed leaves the list by itself.
    void addTouchableLayer(engine::Layer* layer);
    void removeTouchableLayer(engine::Layer* layer);
    const std::vector<engine::Layer*>& getTouchableLayers() const { return touchableLayers; }

    engine::Vec2 touchStartPoint;
    int page = 0;
    int pageCount = 0;
    bool snapEnable = true;
    std::vector<engine::Layer*> touchableLayers;

protected:
    PagedScrollView() = default;

private:
    friend class PagedScrollViewLink;
    void forget(engine::Layer* layer);
    void snapPage();
    void pageStep(float v);
    void updatePageCount();
};
