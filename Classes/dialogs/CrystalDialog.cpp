/*
 * Runs the window where the player spends crystals on a special summon or earns them by watching a
 * video. Each opening builds the window anew under rootNode, and closing tears it down and clears
 * the node pointers, so code that may run while it is closed has to test them. The crystal count
 * lives in Game and the time of the last video in AdsManager, not here. While open, the dialog is
 * the video listener: the reward event marks a payment as due, and the closed event pays it,
 * through a popup button or directly.
 */
#include "dialogs/CrystalDialog.h"

#include <cinttypes>
#include <climits>
#include <cstdio>

#include "GameEngine/AudioManager.h"
#include "GameEngine/CommonDialog.h"
#include "GameEngine/DataManager.h"
#include "battle/LayerManager.h"
#include "core/Game.h"
#include "dialogs/DialogNode.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "scene/GameNode.h"
#include "scene/TitleScene.h"

namespace {

const engine::Color3B kDisabledGrey(80, 80, 80);
const engine::Color4B kRedText(255, 0, 0, 255);

const char* const kDescription =
    "古の伝説の精霊で、竜の王である。\n地上に散らばったクリスタルの呼び声により時空\nを超えて召喚"
    "することができる。\n人知の及ばない強大な力を持つ。";

engine::MenuItemImage* imageButton(const char* normal, const char* pressed,
                                   engine::MenuCallback cb) {
    return engine::MenuItemImage::create(normal, pressed, std::move(cb));
}

engine::Label* ttf(const std::string& text, float size, const std::string& font) {
    return engine::Label::createWithTTF(text, font, size);
}

}  // namespace

// Builds no nodes: Init makes the root, and show calls Init when the root is missing.
CrystalDialog::CrystalDialog() {
    isInited = false;
    isShowing = false;
    isRewardPending = false;
}

CrystalDialog::~CrystalDialog() {
    AdsManager* ads = AdsManager::peekInstance();
    // The listener is cleared only if it is still this dialog, so another screen's registration
    // survives. Left in place, it would point at a deleted object.
    if (ads && ads->getAdsVideoListener() == this) ads->setAdsVideoListener(nullptr);
    delete rewardDialog;  // takes its root out of rootNode
    rewardDialog = nullptr;
    dialog::dropNode(rootNode);
}

// The layer and its timer are set up once, but the root has its own test, so a later call can
// still make a missing root. Closing only empties the root, which is then used again.
void CrystalDialog::Init() {
    if (!isInited) {
        Layer::init();
        // The dialog layer never enters the scene, so this timer stays paused; the check runs
        // from the per-frame cool-down and after each video instead.
        schedule([this](float dt) { checkAdsVideo(dt); }, "checkAdsVideo", 60.f);
    }
    if (!rootNode) rootNode = dialog::keepNode(true);
    isInited = true;
}

// --- opening and closing -----------------------------------------------------------------------------

void CrystalDialog::show(bool animated) {
    if (!rootNode) Init();
    if (isShowing && !closing_) return;  // already open: never built twice
    // A show during the scale-out completes that closing first. Otherwise the new window would be
    // built beside the old one, and the pointers to the old nodes would be overwritten.
    if (closing_) hideCrystalDialogCallback();

    if (TitleScene* title = TitleScene::getInstance()) title->isCrystalDialogShown = true;
    setup();
    if (animated) {
        // Only the frame and its children grow from nothing; the dark background hangs on rootNode
        // and has its full size from the start.
        frameNode->setScale(0.f);
        frameNode->runAction(engine::EaseSineOut(engine::ScaleTo::create(0.3f, 1.f)));
    }
    isShowing = true;
}

// Builds the whole window and expects rootNode to be empty. Nodes come first, then updateDialog
// fills in the texts and colours that depend on the crystal count, then the listener is registered
// and the reward popup added.
void CrystalDialog::setup() {
    Game* game = Game::getInstance();
    const std::string& font = game->fontName;
    const engine::Vec2 center = Game::SCREEN_CENTER;

    // The background is a button with an empty handler, not a plain sprite, so that a tap beside
    // the window lands on it and does nothing.
    auto* blackout = imageButton("UI/bg_blackout.png", "UI/bg_blackout.png",
                                 [this](engine::Node* s) { btnEmptyCallBack(s); });
    blackout->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    blackout->setPosition(center);
    engine::Menu* blackoutMenu = engine::Menu::create({blackout});
    blackoutMenu->setPosition(0, 0);
    rootNode->addChild(blackoutMenu, 1);

    frameNode = engine::Sprite::create("UI/Crystal/popup_summon_06.png");
    frameNode->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    frameNode->setPosition(center);
    rootNode->addChild(frameNode, 2);
    // Children of the frame are placed from its lower left corner, so the offsets below are
    // measured against its own width and height, not the screen.
    const float w = frameNode->getContentSize().width;
    const float h = frameNode->getContentSize().height;

    auto* close = imageButton("UI/btn_close.png", "UI/btn_close.png",
                              [this](engine::Node* s) { btnCloseCallBack(s); });
    close->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    close->setPosition(w - 15.f, h);
    engine::Menu* closeMenu = engine::Menu::create({close});
    closeMenu->setPosition(0, 0);
    frameNode->addChild(closeMenu, 4);

    engine::Label* description =
        engine::Label::createWithTTF(kDescription, font, 26, engine::Size(490, 105),
                                     engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP);
    description->setAnchorPoint(engine::Vec2(0.5f, 1.f));
    description->setPosition(w / 2.f, h - 150.f);
    frameNode->addChild(description, 1);

    // Groups icon, count and suffix into one row. Its anchor is in the middle, so the row is
    // centred only as long as its content size matches the texts, which is why updateDialog sets
    // that size again.
    crystalNode = engine::Node::create();
    crystalNode->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    crystalNode->setPosition(w / 2.f, h - 300.f);
    frameNode->addChild(crystalNode, 1);

    engine::Sprite* icon = engine::Sprite::create("UI/crystal_s.png");
    icon->setAnchorPoint(engine::Vec2(0.f, 0.5f));
    icon->setPosition(0, 0);
    crystalNode->addChild(icon, 0);
    const float iconWidth = icon->getContentSize().width;

    crystalCountLabel = ttf("", 24, font);
    crystalCountLabel->setAnchorPoint(engine::Vec2(0.f, 0.5f));
    crystalCountLabel->setPosition(iconWidth + 15.f, 0);
    crystalNode->addChild(crystalCountLabel, 0);

    crystalSuffixLabel = ttf("", 20, font);
    crystalSuffixLabel->setAnchorPoint(engine::Vec2(0.f, 0.f));
    // The count label is still empty here, so this position and the row width are provisional;
    // updateDialog, called near the end of setup, measures the real text.
    const engine::Size count = crystalCountLabel->getContentSize();
    crystalSuffixLabel->setPosition(crystalCountLabel->getPositionX() + count.width + 15.f,
                                    crystalCountLabel->getPositionY() - count.height / 2.f);
    crystalNode->addChild(crystalSuffixLabel, 0);
    crystalNode->setContentSize(engine::Size(
        iconWidth + 15.f + count.width + 15.f + crystalSuffixLabel->getContentSize().width, 0));

    summonButton = imageButton("UI/Crystal/btn_summon_off.png", "UI/Crystal/btn_summon_on.png",
                               [this](engine::Node* s) { btnSummonCallBack(s); });
    summonButton->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    summonButton->setPosition(w / 2.f, h / 2.f - 25.f);

    // In UTF-8 the fixed text takes 37 bytes and an int64 at most 20, so 96 bytes always hold the
    // line and its terminator.
    char price[96];
    std::snprintf(price, sizeof price, "クリスタル x %" PRId64 " を使用します", getSummonPrice());
    priceLabel = ttf(price, 24, font);
    priceLabel->setAnchorPoint(engine::Vec2(0.5f, 1.f));
    // Half the button's height plus 10 puts the label's top edge 10 units under the button: with a
    // height of 100 it lies 60 below the centre.
    priceLabel->setPosition(summonButton->getPosition() -
                            engine::Vec2(0, summonButton->getContentSize().height / 2.f + 10.f));
    frameNode->addChild(priceLabel, 1);

    videoButton = imageButton("UI/Crystal/btn_crystal_ad_movie_off.png",
                              "UI/Crystal/btn_crystal_ad_movie_on.png",
                              [this](engine::Node* s) { btnVideoCallBack(s); });
    videoButton->setAnchorPoint(engine::Vec2(0.5f, 0.f));
    videoButton->setPosition(w / 2.f + 140.f, 100.f);
    // Offered at once only when a video is known to be ready and the wait is over.
    setVideoButtonEnabled(game->isVideoReady && secondsSinceLastVideo() > kVideoCooldown - 1);

    engine::Menu* buttons = engine::Menu::create({summonButton, videoButton});
    // With the menu at the frame's origin, button positions and label positions share one
    // coordinate system; the price and time labels are placed from the buttons and rely on that.
    buttons->setPosition(0, 0);
    frameNode->addChild(buttons, 1);

    videoTimeLabel = ttf("", 24, font);
    videoTimeLabel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    videoTimeLabel->setPosition(videoButton->getPosition() -
                                engine::Vec2(0, videoButton->getContentSize().height / 4.f));
    frameNode->addChild(videoTimeLabel, 1);

    updateDialog();
    // isShowing is still clear here: a ready answer at registration only notes the video.
    AdsManager::getInstance()->setAdsVideoListener(this);
    SetuprewardDialog();
}

void CrystalDialog::hide(bool animated) {
    if (!isShowing || closing_) return;  // a second close does nothing
    // The main screen takes the video role back at once, before the scale-out ends.
    if (TitleScene* title = TitleScene::getInstance()) {
        // Handing over the listener here, not in the callback, means that events during the
        // scale-out already go to the main screen.
        title->resetMovieListener();
    } else if (AdsManager::getInstance()->getAdsVideoListener() == this) {
        AdsManager::getInstance()->setAdsVideoListener(nullptr);
    }
    if (animated && frameNode) {
        // isShowing stays true until the scale-out ends, so closing_ is what tells a window on its
        // way out from an open one.
        closing_ = true;
        frameNode->runAction(engine::Sequence::create(
            {engine::EaseSineIn(engine::ScaleTo::create(0.3f, 0.f)),
             engine::CallFunc::create([this]() { hideCrystalDialogCallback(); })}));
    } else {
        hideCrystalDialogCallback();
    }
}

// The common end of both ways of closing, and also called by show to cut a scale-out short. The
// pointers must be cleared along with the nodes, since updateDialog and the video functions use
// null to detect a closed window.
void CrystalDialog::hideCrystalDialogCallback() {
    // The reward popup's root goes with the rest; the popup itself is dropped with it.
    delete rewardDialog;
    rewardDialog = nullptr;
    rewardUnclaimed_ = false;
    rootNode->removeAllChildrenWithCleanup(true);
    frameNode = nullptr;
    crystalCountLabel = nullptr;
    crystalSuffixLabel = nullptr;
    priceLabel = nullptr;
    videoTimeLabel = nullptr;
    crystalNode = nullptr;
    summonButton = nullptr;
    videoButton = nullptr;
    rewardContentNode = nullptr;
    closing_ = false;
    isShowing = false;
    if (TitleScene* title = TitleScene::getInstance()) title->isCrystalDialogShown = false;
}

// --- what the dialog shows -----------------------------------------------------------------------------

void CrystalDialog::updateDialog() {
    // The labels exist only while the window is built.
    if (!crystalCountLabel) return;
    const int32_t stone = Game::getInstance()->stone;
    crystalCountLabel->setString(Game::GetStringByComment(stone));
    const engine::Size count = crystalCountLabel->getContentSize();
    // The count's width changes with its digits and separators, for example from "999" to "1,000",
    // so the suffix has to be moved after each new text.
    crystalSuffixLabel->setPosition(crystalCountLabel->getPositionX() + count.width + 15.f,
                                    crystalCountLabel->getPositionY() - count.height / 2.f);
    crystalNode->setContentSize(
        engine::Size(count.width + 42.f + 15.f + crystalSuffixLabel->getContentSize().width, 0));

    // Having exactly the price is enough. The one result drives the text colour and the button, so
    // the two cannot disagree.
    const bool affordable = static_cast<int64_t>(stone) >= getSummonPrice();
    const engine::Color4B text = affordable ? engine::Color4B::WHITE : kRedText;
    crystalCountLabel->setTextColor(text);
    crystalSuffixLabel->setTextColor(text);
    priceLabel->setTextColor(text);
    summonButton->setEnabled(affordable);
    summonButton->setColor(affordable ? engine::Color3B::WHITE : kDisabledGrey);
}

// Although const, this may correct the shared time in AdsManager. If the clock was set back, a
// stored 1000 with a current 900 becomes 900 and the result is 0: the wait starts afresh instead
// of lasting until the clock has caught up.
int64_t CrystalDialog::secondsSinceLastVideo() const {
    AdsManager* ads = AdsManager::getInstance();
    const int64_t now = engine::nowSeconds();
    if (ads->lastVideoTime > now) ads->lastVideoTime = now;
    return now - ads->lastVideoTime;
}

void CrystalDialog::setVideoButtonEnabled(bool on) {
    if (!videoButton) return;
    videoButton->setEnabled(on);
    videoButton->setColor(on ? engine::Color3B::WHITE : kDisabledGrey);
}

// Shows the remaining wait and, once it is over, looks for a video on each call.
void CrystalDialog::updateVideoTime() {
    if (!isShowing || !videoTimeLabel) return;
    const int64_t remaining = kVideoCooldown - secondsSinceLastVideo();
    char text[48];
    // Minutes and two-digit seconds: 125 seconds give "2:05". A negative remainder would print
    // oddly, but the label is hidden further down in the same call.
    std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64, remaining / 60, remaining % 60);
    videoTimeLabel->setString(text);
    // Below zero, not at zero, because checkAdsVideo wants more than kVideoCooldown seconds to
    // have passed; "0:00" therefore stays visible for its second.
    if (remaining < 0) {
        checkAdsVideo(0);
        videoTimeLabel->setVisible(false);
    } else {
        videoTimeLabel->setVisible(true);
    }
}

// Copies the ad service's readiness into Game and sets the button to match. The shared flag
// ignores the wait, so a video can be known as ready while the button is still grey.
void CrystalDialog::checkAdsVideo(float elapsed) {
    (void)elapsed;
    Game* game = Game::getInstance();
    if (AdsManager::getInstance()->isVideoReady()) {
        game->isVideoReady = true;
        setVideoButtonEnabled(isShowing && secondsSinceLastVideo() > kVideoCooldown);
    } else {
        game->isVideoReady = false;
        setVideoButtonEnabled(false);
    }
}

// --- buttons -------------------------------------------------------------------------------------------

void CrystalDialog::btnEmptyCallBack(engine::Node* sender) { (void)sender; }

void CrystalDialog::btnCloseCallBack(engine::Node* sender) {
    (void)sender;
    AudioManager::getInstance()->playSfx("sounds/SFX/cursor18.wav", false);
    hide(true);
}

void CrystalDialog::btnSummonCallBack(engine::Node* sender) {
    (void)sender;
    Game* game = Game::getInstance();
    // Repeats the test behind the greyed button against the current count, before anything is
    // deducted.
    if (static_cast<int64_t>(game->stone) < getSummonPrice()) return;
    DataManager::Batch purchase;
    game->stone -= kSummonPrice;
    // Spent crystals are stored at once: a crash during the summon must not refund them.
    DataManager::getInstance()->saveData("KEY_STONE", game->stone, true);
    AudioManager::getInstance()->playSfx("sounds/SFX/power37.wav", false);
    // The view moves to the main base before the flag is up: the flag holds the view still.
    TitleScene* title = TitleScene::getInstance();
    if (title && title->gameNode) title->gameNode->moveToBottom();
    game->isSpecialSummon = true;
    if (LayerManager* lm = LayerManager::getInstance()) lm->SummonSPAttack();
    game->isTouchLocked = true;
    // Closes without the scale-out, so the node pointers are already null when this returns;
    // anything that needs them has to come earlier.
    hide(false);
}

void CrystalDialog::btnVideoCallBack(engine::Node* sender) {
    (void)sender;
    AdsManager::getInstance()->showVideo();
    // The ready flag and the button are withdrawn together, and stay so until a ready event or the
    // next check finds another video.
    Game::getInstance()->isVideoReady = false;
    if (isShowing) setVideoButtonEnabled(false);
}

void CrystalDialog::btnRewardCallBack(engine::Node* sender) {
    (void)sender;
    // One payment per watched video, however often the button is tapped while it scales out.
    if (!rewardUnclaimed_) return;
    // Cleared before the payment, so a second tap stops at the test above.
    rewardUnclaimed_ = false;
    AudioManager::getInstance()->playSfx("sounds/mp3/decision16.mp3", false);
    grantVideoReward();
    updateDialog();
    if (rewardDialog) rewardDialog->hideWithOutRemove();
}

void CrystalDialog::grantVideoReward() {
    Game* game = Game::getInstance();
    // The limit is compared before adding, because the sum itself could overflow. With a reward of
    // 5, a count of 2147483645 exceeds 2147483642 and becomes INT32_MAX.
    game->stone = game->stone > INT32_MAX - kVideoReward ? INT32_MAX : game->stone + kVideoReward;
    // The full save includes the crystal count, so the reward is stored as soon as it is given.
    game->saveData();
}

// --- reward popup --------------------------------------------------------------------------------------

void CrystalDialog::SetuprewardDialog() {
    // The popup is built with each opening of the window and only shown later by ShowRewardDialog.
    // A new popup starts with nothing to claim.
    delete rewardDialog;
    rewardUnclaimed_ = false;
    rewardDialog = new CommonDialog();
    rewardDialog->Init();
    // The high order keeps the popup above the window, which sits at 2.
    rootNode->addChild(rewardDialog->rootNode, 10000);

    const Game* game = Game::getInstance();
    rewardContentNode = engine::Node::create();

    engine::Label* title = ttf("クリスタルを獲得しました。", 28, game->fontName);
    title->setAnchorPoint(engine::Vec2(0.5f, 0.f));
    title->setPosition(0, 50);
    rewardContentNode->addChild(title, 1);

    auto* receive = imageButton("UI/btn_receive_off.png", "UI/btn_receive_on.png",
                                [this](engine::Node* s) { btnRewardCallBack(s); });
    receive->setAnchorPoint(engine::Vec2(0.5f, 1.f));
    receive->setPosition(0, 0);
    engine::Menu* menu = engine::Menu::create({receive});
    menu->setPosition(0, 0);
    rewardContentNode->addChild(menu, 1);

    engine::Sprite* icon = engine::Sprite::create("UI/crystal_s.png");
    icon->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    icon->setPosition(60, 64);
    receive->addChild(icon, 0);

    char amountText[16];
    std::snprintf(amountText, sizeof amountText, "x %i", kVideoReward);
    engine::Label* amount = ttf(amountText, 24, game->fontNameBold);
    amount->setTextColor(engine::Color4B::BLACK);
    amount->setAnchorPoint(engine::Vec2(0.f, 0.5f));
    // Icon and amount are children of the button and are placed from its corner: the icon's centre
    // is at x 60, so the text starts at 80.
    amount->setPosition(icon->getPositionX() + 20.f, icon->getPositionY());
    receive->addChild(amount, 0);

    rewardDialog->SetContent(rewardContentNode);
}

// Arms exactly one payment; btnRewardCallBack disarms it and makes it.
void CrystalDialog::ShowRewardDialog() {
    if (!rewardDialog) return;
    rewardUnclaimed_ = true;
    rewardDialog->showWithOutRemove();
}

// --- rewarded video ------------------------------------------------------------------------------------

void CrystalDialog::onAdsVideoReady() {
    // The button waits for the cool-down, but the flag below is set regardless, so setup can read
    // it at the next opening.
    if (isShowing && secondsSinceLastVideo() > kVideoCooldown) setVideoButtonEnabled(true);
    Game::getInstance()->isVideoReady = true;
}

void CrystalDialog::onAdsVideoStarted() {
    engine::log("Ads Video Started.");
    AudioManager* audio = AudioManager::getInstance();
    audio->pauseAll(false);
    // Silenced without touching the saved switch: a process killed during the video must
    // not start muted.
    audio->setVideoMute(true);
}

// Only notes that the reward was earned. Payment waits for the closed event, when the popup can be
// seen and the sound is back.
void CrystalDialog::onAdsVideoReward() {
    engine::log("Ads Video Completed.");
    isRewardPending = true;
    Game::getInstance()->skipResumeCheck = true;
}

// Restores the sound, restarts the wait and settles the reward, in that order.
void CrystalDialog::onAdsVideoClosed() {
    engine::log("Ads Video Closed.");
    AudioManager* audio = AudioManager::getInstance();
    audio->setVideoMute(false);
    // The switch as it stands now decides, not as it was when the screen was built.
    if (audio->getAudio()) TitleScene::playStageMusic();
    audio->resumeAll(true);
    // The wait restarts first, so the check cannot offer the next video before it is over.
    AdsManager::getInstance()->lastVideoTime = engine::nowSeconds();
    checkAdsVideo(0);
    // Tells a video that earned its reward from one that was merely closed; the latter restarts
    // the wait but pays nothing.
    if (isRewardPending) {
        if (isShowing && !closing_ && rewardDialog)
            ShowRewardDialog();
        else
            grantVideoReward();  // no popup to take it from: the watched video still pays
    }
    // Cleared on every close, so one reward event cannot pay again after a later video.
    isRewardPending = false;
}
