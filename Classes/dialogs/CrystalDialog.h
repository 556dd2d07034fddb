// The crystal dialog: the legendary summon for crystals and a rewarded video that earns them.
// Its content is built at each opening under rootNode and removed at each closing; while open
// it is the ad manager's rewarded-video listener.
#pragma once

#include <cstdint>

#include "GameEngine/AdsManager.h"
#include "engine/Node.h"

namespace engine {
class Sprite;
class Label;
class MenuItemImage;
}  // namespace engine

class CommonDialog;

class CrystalDialog : public engine::Layer, public AdsVideoListener {
public:
    CrystalDialog();
    ~CrystalDialog() override;

    // Creates rootNode (the main screen parents it) and the video check's timer.
    void Init();
    void show(bool animated);
    void hide(bool animated);
    void setup();
    // Shows the crystals and whether the summon can be paid.
    void updateDialog();
    static int64_t getSummonPrice() { return kSummonPrice; }
    // Shows the time left until the next video offer; run by the main screen each frame.
    void updateVideoTime();
    void checkAdsVideo(float elapsed);

    void btnEmptyCallBack(engine::Node* sender);
    void btnCloseCallBack(engine::Node* sender);
    void btnSummonCallBack(engine::Node* sender);
    void btnVideoCallBack(engine::Node* sender);
    void btnRewardCallBack(engine::Node* sender);

    void SetuprewardDialog();
    void ShowRewardDialog();

    void onAdsVideoReady() override;
    void onAdsVideoStarted() override;
    void onAdsVideoReward() override;
    void onAdsVideoClosed() override;

    static constexpr int kSummonPrice = 30;
    static constexpr int kVideoReward = 8;
    static constexpr int64_t kVideoCooldown = 420;

    engine::Node* rootNode = nullptr;
    bool isInited = false;
    bool isShowing = false;
    bool isRewardPending = false;
    engine::Sprite* frameNode = nullptr;
    engine::Label* crystalCountLabel = nullptr;
    engine::Label* crystalSuffixLabel = nullptr;
    engine::Label* priceLabel = nullptr;
    engine::Label* videoTimeLabel = nullptr;
    engine::Node* crystalNode = nullptr;
    engine::MenuItemImage* summonButton = nullptr;
    engine::MenuItemImage* videoButton = nullptr;
    CommonDialog* rewardDialog = nullptr;
    engine::Node* rewardContentNode = nullptr;

    // True from an animated close until its end.
    bool isClosing() const { return closing_; }
    // True while the reward popup offers a watched video's crystals that are not yet taken.
    bool isRewardUnclaimed() const { return rewardUnclaimed_; }

private:
    // The end of a close: the content goes and the dialog counts as closed.
    void hideCrystalDialogCallback();
    // Seconds since the last video closed here; a clock set back restarts the wait from now.
    int64_t secondsSinceLastVideo() const;
    void setVideoButtonEnabled(bool on);
    // Adds a video's crystals and stores them at once.
    static void grantVideoReward();

    bool closing_ = false;
    bool rewardUnclaimed_ = false;
};
