// The battle screen's rewarded video (button, offer dialog, reward popup), the delayed
// interstitial after a return, and the house-ad icon.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "GameEngine/AdsManager.h"
#include "GameEngine/AudioManager.h"
#include "GameEngine/CommonDialog.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "battle/Saturating.h"
#include "core/Game.h"
#include "core/GameConfig.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "scene/TitleScene.h"

namespace {

// The test in applyVideoClock is a strict "greater than", so the button can first appear at 421
// seconds.
constexpr int kVideoWaitSeconds = 420;
// Sets the payment and the popup's texts. The offer dialog has the number 8 written into its own
// text, so the two must be changed together.
constexpr int kRewardCrystals = 8;
// The length of the intro animation, 8 frames at 0.2 s. If either changes, the loop in
// applyVideoClock would start too early or too late.
constexpr float kIntroSeconds = 1.6f;
constexpr const char* kFirstMovieFrame = "UI/Movie/btn_ad_movie_01.png";
constexpr const char* kHouseAdPackage = "com.kestrovan.brackenhold2";

std::string movieFrame(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "UI/Movie/btn_ad_movie_%02d.png", i);
    return name;
}

// The caller receives a reference that it must release itself, as SetupMovieBtn does before
// building a replacement.
engine::Animation* retainedAnimation(const std::vector<std::string>& frames, float delay) {
    engine::Animation* a = engine::Animation::create(frames, delay);
    a->setRestoreOriginalFrame(false);
    a->retain();
    return a;
}

engine::Label* ttf(const std::string& text, const std::string& font, float size) {
    return engine::Label::createWithTTF(text, font, size);
}

}  // namespace

// --- video button ------------------------------------------------------------------------------

void TitleScene::SetupMovieBtn() {
    Game* g = Game::getInstance();
    engine::Button* button = engine::Button::create("UI/Movie/btn_ad_movie_area.png", "UI/Movie/btn_ad_movie_area.png");
    button->setCallback([this](engine::Node* s) { btnShowVideoDialogCallBack(s); });
    button->setAnchorPoint(engine::Vec2(0.f, 0.f));
    button->setPosition(0.f, 320.f);
    button->setOpacity(0);
    // The button is fully transparent and only serves as the tap area. Without this its zero
    // opacity would pass to the child sprite, and the picture would vanish as well.
    button->setCascadeOpacityEnabled(false);
    addChild(button, 11);
    videoButton = button;

    videoCountdownLabel = engine::Label::createWithSystemFont("123", "Arial", 28);
    videoCountdownLabel->setAnchorPoint(engine::Vec2(0.f, 0.f));
    // The button stands at 320, so adding its height puts the label directly on top of it.
    videoCountdownLabel->setPosition(0.f, button->getContentSize().height + 320.f);
    videoCountdownLabel->setTextColor(engine::Color4B(0, 0, 0, 255));
    // applyVideoClock keeps the text current but doesn't make the label visible.
    videoCountdownLabel->setVisible(false);
    addChild(videoCountdownLabel, 11);

    videoButtonSprite = engine::Sprite::create(kFirstMovieFrame);
    videoButtonSprite->setAnchorPoint(engine::Vec2(0.f, 0.f));
    videoButtonSprite->setPosition(0.f, -80.f);
    button->addChild(videoButtonSprite);

    std::vector<std::string> intro;
    for (int i = 1; i <= 8; ++i) intro.push_back(movieFrame(i));
    // Releases the animation of an earlier call, so that setting up again doesn't leak it.
    if (videoIntroAnimation) videoIntroAnimation->release();
    videoIntroAnimation = retainedAnimation(intro, 0.2f);
    if (videoLoopAnimation) videoLoopAnimation->release();
    // Runs 6, 7, 8, 7 so that the frames swing back and forth, and the repeat from 7 to 6 has no
    // jump or doubled frame.
    videoLoopAnimation = retainedAnimation({movieFrame(6), movieFrame(7), movieFrame(8), movieFrame(7)}, 0.2f);

    // From here on applyVideoClock decides when the button shows.
    button->setVisible(false);
    AdsManager::getInstance()->setAdsVideoListener(this);
    g->setClickListener(this);
}

// The video clock, applied once a frame.
void TitleScene::applyVideoClock(int64_t now) {
    // The clock may tick before SetupMovieBtn has created the button.
    if (!videoButton) return;
    AdsManager* ads = AdsManager::getInstance();
    // If the device clock is set back, elapsed turns negative and the button stays hidden until
    // the clock has caught up. The saturating subtraction keeps extreme times from wrapping round.
    const int64_t elapsed = sat::sub(now, ads->lastMovieTime);
    if (videoCountdownLabel) {
        char text[32];
        // The remaining wait: 100 seconds after the last video the text is 320. Past 420 seconds
        // it goes negative.
        std::snprintf(text, sizeof text, "%li", static_cast<long>(sat::sub(kVideoWaitSeconds, elapsed)));
        videoCountdownLabel->setString(text);
    }
    // The ad manager is asked last, so isVideoReady isn't called until the wait is over and the
    // tutorial step is past 24.
    const bool show = elapsed > kVideoWaitSeconds && tutorialStep > 24 && ads->isVideoReady();
    if (!show) {
        videoButton->setVisible(false);
        return;
    }
    // The animations below start only on the change from hidden to visible. Without this return
    // they would be restarted on each frame.
    if (videoButton->isVisible()) return;
    videoButton->setVisible(true);
    if (!videoButtonSprite) return;
    // Hiding the button above doesn't stop its sprite, so a loop from the last showing may still
    // be running.
    videoButtonSprite->stopAllActions();
    engine::Animation* loop = videoLoopAnimation;
    engine::Sprite* sprite = videoButtonSprite;
    // Two actions run side by side: this one plays the intro, while the sequence waits for the
    // same 1.6 s and then starts the endless loop. The lambda may use the sprite because the
    // sequence runs on that sprite, and the loop animation is retained by the scene.
    videoButtonSprite->runAction(engine::Animate::create(videoIntroAnimation));
    videoButtonSprite->runAction(engine::Sequence::create(
        {engine::DelayTime::create(kIntroSeconds), engine::CallFunc::create([sprite, loop]() {
             sprite->runAction(engine::RepeatForever::create(engine::Animate::create(loop)));
         })}));
}

void TitleScene::btnShowVideoDialogCallBack(engine::Node*) { ShowVideoDialog(); }

void TitleScene::ShowVideoDialog() { SetupVideoDialog(); }

// --- offer dialog --------------------------------------------------------------------------------

void TitleScene::SetupVideoDialog() {
    Game* g = Game::getInstance();
    // Opening again replaces a dialog that is still up or still shrinking. Cleanup also cancels
    // the window's pending close step.
    if (videoDialogNode) {
        videoDialogNode->removeFromParentAndCleanup(true);
        videoDialogNode = nullptr;
        videoDialogWindow = nullptr;
    }
    isVideoDialogShown = true;
    // Has to be lowered, since btnPlayMovieCallBack ignores taps while it is set.
    isVideoDialogClosing = false;

    // The root is a button so that taps beside the panel land on it.
    engine::Button* root = engine::Button::create("UI/bg_blackout.png", "UI/bg_blackout.png");
    root->setCallback([this](engine::Node* s) { btnEmptyCallBack(s); });
    root->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    root->setPosition(Game::SCREEN_CENTER);
    addChild(root, 511);
    videoDialogNode = root;
    const engine::Size rs = root->getContentSize();

    engine::Sprite* panel = engine::Sprite::create("UI/Review/dialog.png");
    panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    panel->setPosition(rs.width / 2, rs.height / 2);
    root->addChild(panel, 1);
    videoDialogWindow = panel;
    const engine::Size ps = panel->getContentSize();
    const float w = ps.width, h = ps.height;

    engine::Button* close = engine::Button::create("UI/btn_close.png", "UI/btn_close.png");
    close->setCallback([this](engine::Node* s) { btnCloseVideoCallBack(s); });
    close->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    close->setPosition(w - 15, h);
    panel->addChild(close, 1);

    engine::Sprite* picture = engine::Sprite::create("UI/Review/video_img.png");
    picture->setAnchorPoint(engine::Vec2(0.5f, 1.f));
    picture->setPosition(w / 2, h - 20);
    panel->addChild(picture, 1);

    engine::Sprite* bunny = engine::Sprite::create("UI/Movie/bunny_coin.png");
    bunny->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    bunny->setPosition(w / 2 + 200, h / 2 + 70);
    panel->addChild(bunny, 2);

    struct Line {
        const char* text;
        float size;
        float y;
        int z;
        // Doesn't change the font; it selects the green, pulsing look used for the reward line.
        bool bold;
    };
    const Line lines[] = {
        {"がんばる勇者さまに朗報！", 20, h - 60, 1, false},
        {"短い動画を再生すると", 20, h - 120, 1, false},
        {"クリスタル×8個プレゼント！", 22, h - 150, 2, true},
        {"ぜひ役立てて下さいね！", 20, h - 180, 2, false},
    };
    for (const Line& l : lines) {
        engine::Label* label = ttf(l.text, g->fontName, l.size);
        label->setAnchorPoint(engine::Vec2(0.f, 0.5f));
        label->setPosition(60, l.y);
        if (l.bold) {
            label->setTextColor(engine::Color4B(4, 133, 0, 255));
            // One pulse takes two seconds, one fading out and one fading in.
            label->runAction(engine::RepeatForever::create(
                engine::Sequence::create({engine::FadeOut::create(1.f), engine::FadeIn::create(1.f)})));
        } else {
            label->setTextColor(engine::Color4B(255, 255, 255, 255));
        }
        panel->addChild(label, l.z);
    }

    engine::Button* play = engine::Button::create("UI/btn_moviewatch_off.png", "UI/btn_moviewatch_on.png");
    play->setCallback([this](engine::Node* s) { btnPlayMovieCallBack(s); });
    play->setAnchorPoint(engine::Vec2(0.5f, 0.f));
    play->setPosition(w / 2, 30);
    panel->addChild(play, 511);

    // Starts at zero size so that the next action can grow the panel to full size in 0.3 s.
    panel->setScale(0.f);
    panel->runAction(engine::EaseSineIn(engine::ScaleTo::create(0.3f, 1.f)));

    // Builds the popup while the offer is being read, so it is there when the reward arrives. This
    // also discards the popup of an earlier offer.
    SetupRewardDialog();
}

void TitleScene::btnCloseVideoCallBack(engine::Node*) { HideVideoDialog(); }

void TitleScene::HideVideoDialog() {
    // Closing twice is harmless once the dialog is gone, because both pointers are cleared
    // together.
    if (!videoDialogNode || !videoDialogWindow) return;
    isVideoDialogClosing = true;
    engine::Node* root = videoDialogNode;
    // Ends the opening growth, or a shrink already under way, so that two scale actions don't
    // compete and the close step runs once.
    videoDialogWindow->stopAllActions();
    videoDialogWindow->runAction(engine::Sequence::create({engine::ScaleTo::create(0.3f, 0.f),
                                                           engine::CallFunc::create([this, root]() {
                                                               // The dialog may have been replaced since this
                                                               // action began; only the one it was started for may
                                                               // be torn down.
                                                               if (videoDialogNode != root) return;
                                                               videoDialogNode = nullptr;
                                                               videoDialogWindow = nullptr;
                                                               isVideoDialogShown = false;
                                                               // Comes last because it removes the window on which
                                                               // this action is running, so the fields have to be
                                                               // settled before it.
                                                               root->removeFromParentAndCleanup(true);
                                                           })}));
}

void TitleScene::btnPlayMovieCallBack(engine::Node*) {
    // The window stays tappable during its 0.3 s shrink, so the closing flag keeps a second tap
    // from starting another video.
    if (!videoDialogNode || isVideoDialogClosing) return;
    AdsManager* ads = AdsManager::getInstance();
    ads->showVideo();
    engine::log("hihi show Video!!");
    // onAdsVideoReady raises this again. The button itself depends on AdsManager's own
    // isVideoReady, not on this flag.
    Game::getInstance()->isVideoReady = false;
    if (videoButton) videoButton->setVisible(false);
    if (videoButtonSprite) {
        videoButtonSprite->stopAllActions();
        // Puts the first frame back, so the button doesn't reappear on a frame from the middle of
        // the loop.
        videoButtonSprite->setTexture(kFirstMovieFrame);
    }
    // Starts the 420 second wait at once; onAdsVideoClosed sets it again, so the wait really
    // counts from the end of the video.
    ads->lastMovieTime = engine::nowSeconds();
    HideVideoDialog();
}

// --- reward popup ---------------------------------------------------------------------------------

void TitleScene::SetupRewardDialog() {
    Game* g = Game::getInstance();
    // The dialog object is owned through plain new and delete, while its nodes hang under
    // rewardDialogHost. Both have to go before the next pair is built. On the first call the
    // pointer is null, which delete accepts.
    delete rewardDialog;
    rewardDialog = nullptr;
    if (rewardDialogHost) rewardDialogHost->removeFromParentAndCleanup(true);
    rewardDialogHost = engine::Node::create();
    // Drawn far above the offer dialog, which sits at 511 and may still be closing.
    addChild(rewardDialogHost, 10000);

    rewardDialog = new CommonDialog();
    rewardDialog->Init();
    rewardDialogHost->addChild(rewardDialog->rootNode, 2);

    engine::Node* content = engine::Node::create();
    engine::Label* message = ttf("クリスタルを獲得しました。", g->fontName, 28);
    char text[96];
    std::snprintf(text, sizeof text, "クリスタル x %i を獲得しました。", kRewardCrystals);
    // Replaces the text given at creation, so the amount shown follows kRewardCrystals.
    message->setString(text);
    message->setAnchorPoint(engine::Vec2(0.5f, 0.f));
    message->setPosition(0, 10);
    content->addChild(message, 1);

    engine::MenuItemImage* receive = engine::MenuItemImage::create(
        "UI/btn_receive_off.png", "UI/btn_receive_on.png", [this](engine::Node* s) { btnRewardCallBack(s); });
    // The content's origin is the dividing line: the message stands 10 units above it and the
    // button hangs below.
    receive->setAnchorPoint(engine::Vec2(0.5f, 1.f));
    receive->setPosition(0, 0);
    engine::Menu* menu = engine::Menu::create({receive});
    menu->setPosition(0, 0);
    content->addChild(menu, 1);

    rewardDialog->SetContent(content);

    engine::Sprite* crystal = engine::Sprite::create("UI/crystal_s.png");
    crystal->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    crystal->setPosition(50, 60);
    receive->addChild(crystal, 1);
    std::snprintf(text, sizeof text, "x %d", kRewardCrystals);
    engine::Label* count = engine::Label::createWithTTF(text, g->fontNameSub, 20, engine::Size(80, 26));
    count->setAnchorPoint(engine::Vec2(0.f, 0.5f));
    count->setPosition(crystal->getPosition() + engine::Vec2(25, 0));
    count->setTextColor(engine::Color4B(0, 0, 0, 255));
    receive->addChild(count, 1);

    // The shown flag is lowered through this callback and not in btnRewardCallBack.
    rewardDialog->setCloseCallBack(engine::CallFunc::create([this]() { rewardCloseCallBack(); }));
}

void TitleScene::ShowRewardDialog() {
    // A reward can come before the offer dialog was ever opened: the popup is built then.
    if (!rewardDialog) SetupRewardDialog();
    isRewardDialogShown = true;
    // The popup is kept after hiding, so the same object can be shown again, as happens when the
    // video closes.
    rewardDialog->showWithOutRemove();
}

void TitleScene::btnRewardCallBack(engine::Node*) {
    Game* g = Game::getInstance();
    AudioManager::getInstance()->playSfx("sounds/mp3/decision16.mp3", false);
    // The popup is shown again when the video closes; only one of its taps pays.
    if (isVideoRewardUnpaid) {
        // Cleared before the payment, so a second tap during the hiding finds nothing left to pay.
        isVideoRewardUnpaid = false;
        // Added in 64 bits and then capped: 2147483645 + 8 would overflow 32 bits, and gives
        // 2147483647 instead.
        g->stone = static_cast<int32_t>(std::min<int64_t>(int64_t{g->stone} + kRewardCrystals, INT32_MAX));
        g->saveData();
    }
    // Outside the condition, so a popup with nothing left to pay can still be dismissed.
    if (rewardDialog) rewardDialog->hideWithOutRemove();
}

void TitleScene::rewardCloseCallBack() { isRewardDialogShown = false; }

// --- video and ad-click listeners --------------------------------------------------------------------

void TitleScene::onAdsVideoReady() { Game::getInstance()->isVideoReady = true; }

void TitleScene::onAdsVideoStarted() {
    AudioManager* audio = AudioManager::getInstance();
    audio->pauseAll(false);
    // Muted for the video only: the saved switch stays as the player set it.
    audio->setVideoMute(true);
}

void TitleScene::onAdsVideoReward() {
    Game::getInstance()->skipResumeCheck = true;
    // Has to be set before the popup appears, since the button pays only while this is true.
    isVideoRewardUnpaid = true;
    ShowRewardDialog();
    // Asks onAdsVideoClosed to show the popup once more. It controls showing alone;
    // isVideoRewardUnpaid controls payment, so the second showing can't pay twice.
    isVideoRewardPending = true;
}

void TitleScene::onAdsVideoClosed() {
    AudioManager* audio = AudioManager::getInstance();
    // Lifts the mute from onAdsVideoStarted before the stage music is started again.
    audio->setVideoMute(false);
    // The music restarts only if the player's audio switch is on.
    if (audio->getAudio()) playStageMusic();
    audio->resumeAll(true);
    AdsManager::getInstance()->lastMovieTime = engine::nowSeconds();
    if (isVideoRewardPending) ShowRewardDialog();
    // Cleared after use, so a later video closed without a reward doesn't bring the popup back.
    isVideoRewardPending = false;
}

void TitleScene::resetMovieListener() {
    // Registers the same two listeners as SetupMovieBtn, but leaves the button and its animations
    // alone.
    AdsManager::getInstance()->setAdsVideoListener(this);
    Game::getInstance()->setClickListener(this);
}

void TitleScene::onClickAdsOK() {
    engine::log("Click ADs OK!!");
    // An accepted ad click restarts the same 420 second wait as a video and offers the same
    // reward. No video close follows from it, so isVideoRewardPending stays untouched.
    AdsManager::getInstance()->lastMovieTime = engine::nowSeconds();
    isVideoRewardUnpaid = true;
    ShowRewardDialog();
}

void TitleScene::onClickAdsNG() { engine::log("Click ADs NG!!"); }

// --- delayed interstitial ---------------------------------------------------------------------------

void TitleScene::ShowDelayInter() {
    // The delay is an action on the scene, so it is dropped if the scene is cleaned up within that
    // second.
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(1.f), engine::CallFunc::create([]() { Game::getInstance()->ShowInterstitial(); })}));
}

// --- house-ad icon -----------------------------------------------------------------------------------

void TitleScene::SetupKvnAds() {
    Game* g = Game::getInstance();
    engine::Button* icon = engine::Button::create("adsIcon.png", "adsIcon.png");
    icon->setCallback([this](engine::Node* s) { btnKvnCallBack(s); });
    icon->setAnchorPoint(engine::Vec2(0.f, 1.f));
    icon->setPosition(10, Game::SCREEN_SIZE.y - 370);
    addChild(icon, 511);
    houseAdIcon = icon;
    const engine::Size box = icon->getContentSize();

    engine::Sprite* app = engine::Sprite::create("Ads/app_ads00.png");
    app->setAnchorPoint(engine::Vec2(0.5f, 1.f));
    app->setPosition(box.width / 2, box.height - 5);
    icon->addChild(app, 1);
    std::vector<std::string> frames;
    // Numbered from 0 to 17, unlike the movie frames, which start at 1. One round takes 18 * 0.15
    // = 2.7 s.
    for (int i = 0; i < 18; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "Ads/app_ads%02d.png", i);
        frames.push_back(name);
    }
    engine::Animation* anim = engine::Animation::create(frames, 0.15f);
    anim->setRestoreOriginalFrame(false);
    app->runAction(engine::RepeatForever::create(engine::Animate::create(anim)));

    engine::Label* caption = engine::Label::createWithTTF("おススメ\n自社アプリ", g->fontName, 20, engine::Size::ZERO,
                                                          engine::TextHAlignment::CENTER);
    caption->setAnchorPoint(engine::Vec2(0.5f, 1.f));
    // Both are anchored at their top edge, so the picture's y minus its height is its lower edge,
    // where the caption begins.
    caption->setPosition(box.width / 2, app->getPositionY() - app->getContentSize().height);
    icon->addChild(caption, 1);

    // processKvnAds decides when it shows.
    icon->setVisible(false);
}

void TitleScene::btnKvnCallBack(engine::Node*) {
    const std::string url = GameConfig::instance().get(config::kStoreAppPage) + "/store/apps/details?id=" + kHouseAdPackage;
    // The front of the address comes from the configuration, so the whole link is checked before
    // it is handed to the platform.
    if (AdsManager::isOpenableLink(url))
        CommonFunction::getInstance()->openUrl(url.c_str());
    else
        engine::log("TitleScene: the store page is not an http or https link");
    // Set whether or not the link was opened. processKvnAds then hides the icon, and the saved key
    // records the click.
    houseAdClicked = true;
    DataManager::getInstance()->saveData("KEY_KVNADS_CLICK", true, true);
}

void TitleScene::processKvnAds(float) {
    if (!houseAdIcon) return;
    const Game* g = Game::getInstance();
    // The last condition holds when startCount is a multiple of four: starts 4 and 8 qualify,
    // while 5, 6 and 7 don't.
    const bool show = g->tutorialStatus > 24 && !houseAdClicked && AdsManager::getInstance()->isWebViewAdsShowing() &&
                      (g->startCount & 3) == 0;
    // Touches the node only when the state changes, since this is a repeated update.
    if (show != houseAdIcon->isVisible()) houseAdIcon->setVisible(show);
}
