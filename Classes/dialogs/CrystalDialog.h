// The crystal dialog: the legendary summon for crystals and the video offer.
#pragma once

#include <cstdint>

#include "GameEngine/AdsManager.h"
#include "engine/Node.h"

class CrystalDialog : public engine::Layer, public AdsVideoListener {
public:
    CrystalDialog();
    ~CrystalDialog() override;

    // Creates rootNode (the main screen parents it).
    void Init();
    void show(bool animate);
    void hide(bool animated);
    // Shows the time left until the next video offer.
    void updateVideoTime();
    void btnSummonCallBack(engine::Node* sender);

    void onAdsVideoReady() override;
    void onAdsVideoStarted() override;
    void onAdsVideoReward() override;
    void onAdsVideoClosed() override;

    static constexpr int kSummonPrice = 30;

    engine::Node* rootNode = nullptr;
    bool isShown = false;
    bool isVideoReady = false;
    bool isRewardPending = false;
    int64_t lastVideoTime = 0;
};
