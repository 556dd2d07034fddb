// The ten-day login bonus, the review dialog and the (hidden) rate-us layer of the battle screen.
#include <cstdio>
#include <string>

#include "GameEngine/AudioManager.h"
#include "GameEngine/DataManager.h"
#include "GameEngine/LocalizedString.h"
#include "core/Game.h"
#include "core/GameTables.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "scene/TitleScene.h"

namespace {

// Length of the bonus cycle. It must match the ten-element state array passed to
// advanceDailyReward, and the popup lays the days out as two rows of five.
constexpr int kDays = 10;
// These tags let btnDailyReward find a day's mark again without stored pointers: popup root, then
// window by 999, then button by 100 + day, then mark by 99. Buttons use 100 to 109 among the
// window's children.
constexpr int kWindowTag = 999;
constexpr int kDayButtonTag = 100;
constexpr int kClaimedMarkTag = 99;
constexpr int kPopupZ = 511;
constexpr const char* kSfxClose = "sounds/SFX/cursor18.wav";
constexpr const char* kSfxClaim = "sounds/mp3/decision16.mp3";

// The values are kept as plain integers in the game's state array, and their order matters: the
// new-day rule treats anything below kLocked or above kClaimed as unreadable.
enum DayState { kLocked = 0, kClaimable = 1, kClaimed = 2 };

// Takes the year as std::tm counts it, so 124 means 2024, a leap year, while 200 means 2100, which
// is divisible by 100 but not by 400 and is not.
bool isLeapYear(int yearsSince1900) {
    const int y = yearsSince1900 + 1900;
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Zero-based like tm_yday: 31 December is 364 in a common year and 365 in a leap year.
int lastDayOfYear(int yearsSince1900) { return isLeapYear(yearsSince1900) ? 365 : 364; }

// The pattern must hold exactly one int conversion. Text longer than 63 bytes is cut off, not
// overflowed.
std::string format(const char* pattern, int value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

engine::Button* imageButton(const std::string& normal, const std::string& pressed, engine::MenuCallback cb) {
    engine::Button* b = engine::Button::create(normal, pressed);
    b->setCallback(std::move(cb));
    return b;
}

// The full-screen blackout that swallows every touch outside its dialog.
engine::Button* blackout(TitleScene* screen) {
    // The button is already a child of the screen when it is returned, so the caller only keeps
    // the pointer and must remove the node and clear that pointer to close its dialog.
    engine::Button* root =
        imageButton("UI/bg_blackout.png", "UI/bg_blackout.png", [screen](engine::Node* s) { screen->btnEmptyCallBack(s); });
    root->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    root->setPosition(Game::SCREEN_CENTER);
    screen->addChild(root, kPopupZ);
    return root;
}

}  // namespace

// --- the new-day rule ----------------------------------------------------------------------------

bool TitleScene::advanceDailyReward(int32_t states[10], int savedYear, int savedDay, int year, int day) {
    // Set when the streak is broken or the cycle is complete; both cases end in the same reset to
    // day one. The states are changed in place, but saving them and the date is left to the
    // caller.
    bool restart = false;
    if (year > savedYear) {
        // Only the night from the last day of one year to the first of the next keeps the streak.
        restart = !(year == savedYear + 1 && day == 0 && savedDay == lastDayOfYear(savedYear));
    } else if (year == savedYear && day > savedDay) {
        // The next day gives a difference of 1 and keeps the streak. A last grant on day 10
        // followed by a visit on day 12 gives 2 and starts over.
        restart = day - savedDay > 1;
    } else {
        // An earlier year is a clock set back: granting then would grant again when the
        // clock is put right.
        return false;
    }

    // A kept streak moves on by one day. The pass also repairs unreadable states before they are
    // judged, so a damaged entry counts as locked and cannot complete the cycle.
    if (!restart) {
        bool allClaimed = true;
        for (int d = 0; d < kDays; ++d) {
            if (states[d] < kLocked || states[d] > kClaimed) states[d] = kLocked;  // unreadable: locked
            if (states[d] != kClaimed) allClaimed = false;
        }
        // Ten claimed days leave nothing to unlock, so the next new day opens a fresh cycle at day
        // one.
        if (allClaimed) {
            restart = true;
        } else {
            // Only the first locked day opens; earlier days that were granted but not claimed stay
            // claimable. For example 2, 1, 0, 0 becomes 2, 1, 1, 0. If no day is locked but one is
            // still unclaimed, the states stay as they are.
            for (int d = 0; d < kDays; ++d) {
                if (states[d] == kLocked) {
                    states[d] = kClaimable;
                    break;
                }
            }
        }
    }
    if (restart) {
        // The reset also drops days that were claimable but never collected.
        states[0] = kClaimable;
        for (int d = 1; d < kDays; ++d) states[d] = kLocked;
    }
    // True means a new day, not that a state changed, so the caller records the date and shows the
    // popup even when no day was left to unlock.
    return true;
}

// --- login bonus ---------------------------------------------------------------------------------

void TitleScene::CheckDailyReward() {
    Game* g = Game::getInstance();
    const std::tm now = engine::localTimeNow();
    // The rule edits the game's own array directly. When it returns false, nothing is saved and no
    // popup appears.
    if (!advanceDailyReward(g->dailyRewardStatus, g->saveDateYear, g->saveDateDay, now.tm_year, now.tm_yday))
        return;
    // The day is recorded as soon as it is granted, so checking again the same day (another
    // return from the background) cannot unlock a second day.
    g->SaveDailyDate();
    // The date and the states belong together: with only the date stored, a restart would see
    // today as granted while its day was still locked.
    g->SaveDailyReward();
    ShowDailyReward();
}

void TitleScene::ShowDailyReward() {
    Game* g = Game::getInstance();
    // The popup is rebuilt from the current states each time, so an old one is removed first;
    // otherwise two blackouts would lie on top of each other.
    if (dailyRewardNode) {
        dailyRewardNode->removeFromParentAndCleanup(true);
        dailyRewardNode = nullptr;
    }
    // Stays set until the closing slide has finished, not just until the close button is tapped.
    isDailyRewardShown = true;

    engine::Button* root = blackout(this);
    dailyRewardNode = root;
    const engine::Size rootSize = root->getContentSize();

    engine::Sprite* window = engine::Sprite::create("UI/menu_popup_window_L.png");
    window->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // Starts 500 units above the top of the screen and slides to the middle of the blackout in 0.3
    // seconds; closing runs the same way back.
    window->setPosition(rootSize.width / 2, Game::SCREEN_SIZE.y + 500);
    root->addChild(window, 1, kWindowTag);
    window->runAction(engine::EaseSineIn(engine::MoveTo::create(0.3f, engine::Vec2(rootSize.width / 2, rootSize.height / 2))));
    const engine::Size win = window->getContentSize();

    engine::Sprite* title = engine::Sprite::create("UI/loguinbonusTitle.png");
    title->setAnchorPoint(engine::Vec2(0.5f, 1.f));
    title->setPosition(win.width / 2, win.height - 15);
    window->addChild(title);

    engine::Button* close = imageButton("UI/btn_close.png", "UI/btn_close.png",
                                        [this](engine::Node* s) { btnHideDailyRewardCallBack(s); });
    close->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    close->setPosition(win.width - 15, win.height);
    window->addChild(close, 1);

    for (int i = 0; i < kDays; ++i) {
        // Columns run from 0 to 4 around the window's centre, 102 units apart. Day index 7 has
        // column 2 and row 1, so it sits at the centre with y = 220 - 140 = 80.
        const int column = i % 5, row = i / 5;
        // The fifth and tenth days use the "_up" pictures.
        const bool big = (i + 1) % 5 == 0;
        const int state = g->dailyRewardStatus[i];
        const bool open = state == kClaimable || state == kClaimed;
        // One suffix picks both the button picture and the digit sheet, so each needs a file for
        // all four combinations. A locked tenth day gives "_up_notpress".
        const std::string suffix = std::string(big ? "_up" : "") + (open ? "" : "_notpress");
        const std::string picture = "UI/btn_loginbonus" + suffix + ".png";

        // Locked and claimed days get a live callback as well; btnDailyReward decides whether a
        // tap pays. The index is captured by value because the loop variable is gone by then.
        engine::Button* day = imageButton(picture, picture, [this, i](engine::Node* s) { btnDailyReward(s, i); });
        day->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        day->setPosition(win.width / 2 + static_cast<float>(column - 2) * 102, 220 - static_cast<float>(row) * 140);
        window->addChild(day, kPopupZ, kDayButtonTag + i);
        const engine::Size dayBox = day->getContentSize();

        engine::Sprite* mark = engine::Sprite::create("UI/get.png");
        mark->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        mark->setPosition(dayBox.width / 2, dayBox.height / 2);
        // Every day has its mark from the start, hidden unless claimed, so claiming only has to
        // make it visible.
        mark->setVisible(state == kClaimed);
        day->addChild(mark, 1, kClaimedMarkTag);

        // A reward table shorter than the cycle shows 0 here instead of being read past its end.
        const int crystals = i < static_cast<int>(DAILYREWARD.size()) ? DAILYREWARD[static_cast<size_t>(i)] : 0;
        // The glyph sheet starts at '/', the character just before '0' in ASCII, so the slash and
        // the digits come from consecutive 22 by 30 cells.
        engine::Label* count =
            engine::Label::createWithCharMap(format("/ %i", crystals), "UI/num_loginbonus" + suffix + ".png", 22, 30, '/');
        count->setAnchorPoint(engine::Vec2(1.f, 0.f));
        count->setPosition(dayBox.width - 5, 5);
        if (!open) count->setColor(engine::Color3B::GRAY);
        day->addChild(count);

        engine::Label* caption = engine::Label::createWithTTF(format("%i日目", i + 1), g->fontName, 20);
        caption->setAnchorPoint(engine::Vec2(0.5f, 1.f));
        // The caption is a child of the window, not of the button, so its place is worked out from
        // the button's position in the window.
        caption->setPosition(day->getPositionX(), day->getPositionY() + 80);
        window->addChild(caption);
    }
}

void TitleScene::btnDailyReward(engine::Node*, int day) {
    Game* g = Game::getInstance();
    // Only a claimable day pays. The state becomes claimed below, so a second tap on the same
    // button stops here.
    if (day < 0 || day >= kDays || g->dailyRewardStatus[day] != kClaimable) return;
    AudioManager::getInstance()->playSfx(kSfxClaim, false);
    {
        // The braces limit the batch's lifetime: the crystals and the claimed state are both saved
        // while it exists, and it ends before the popup is touched.
        DataManager::Batch reward;
        g->stone += DAILYREWARD[static_cast<size_t>(day)];
        g->dailyRewardStatus[day] = kClaimed;
        g->SaveDailyReward();
        g->saveData();
    }
    // The reward is already paid and saved at this point, so a missing popup or node only means
    // that no mark is drawn.
    if (!dailyRewardNode) return;
    engine::Node* window = dailyRewardNode->getChildByTag(kWindowTag);
    engine::Node* button = window ? window->getChildByTag(kDayButtonTag + day) : nullptr;
    engine::Node* mark = button ? button->getChildByTag(kClaimedMarkTag) : nullptr;
    if (mark) mark->setVisible(true);
}

void TitleScene::btnHideDailyRewardCallBack(engine::Node*) {
    if (!dailyRewardNode) return;
    engine::Node* window = dailyRewardNode->getChildByTag(kWindowTag);
    if (!window) return;
    AudioManager::getInstance()->playSfx(kSfxClose, false);
    // A second tap restarts the slide instead of queueing a second removal.
    window->stopAllActions();
    // The root is remembered at the tap so that the callback can tell whether the popup it was
    // started for is still the current one; a newer popup is left alone.
    engine::Node* root = dailyRewardNode;
    window->runAction(engine::Sequence::create(
        {engine::EaseSineIn(engine::MoveTo::create(0.3f, engine::Vec2(Game::SCREEN_CENTER.x, Game::SCREEN_SIZE.y + 500))),
         engine::CallFunc::create([this, root]() {
             if (dailyRewardNode != root) return;
             dailyRewardNode = nullptr;
             // The day itself was recorded when it was granted: saving the date here would
             // skip a day whenever the popup is closed after midnight.
             Game::getInstance()->SaveDailyReward();
             isDailyRewardShown = false;
             // Removal comes last because it takes down the window whose action is running this
             // callback; the pointer and flag are settled before that.
             root->removeFromParentAndCleanup(true);
         })}));
}

// --- review dialog -------------------------------------------------------------------------------

void TitleScene::ShowReviewDialog() {
    // As with the bonus popup, an earlier dialog is removed first so that only one blackout
    // exists.
    if (reviewDialogNode) {
        reviewDialogNode->removeFromParentAndCleanup(true);
        reviewDialogNode = nullptr;
    }
    isReviewShown = true;

    engine::Button* root = blackout(this);
    reviewDialogNode = root;
    const engine::Size rootSize = root->getContentSize();

    engine::Sprite* dialog = engine::Sprite::create("UI/Review/dialog.png");
    dialog->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    dialog->setPosition(rootSize.width / 2, rootSize.height / 2);
    root->addChild(dialog, 1);
    const engine::Size box = dialog->getContentSize();

    engine::Button* close =
        imageButton("UI/btn_close.png", "UI/btn_close.png", [this](engine::Node* s) { btnReviewCloseCallBack(s); });
    close->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    close->setPosition(box.width - 15, box.height);
    dialog->addChild(close, 1);

    engine::Sprite* picture = engine::Sprite::create("UI/Review/review_img.png");
    picture->setAnchorPoint(engine::Vec2(0.5f, 1.f));
    picture->setPosition(box.width / 2, box.height - 20);
    dialog->addChild(picture, 1);

    engine::Button* store = imageButton("UI/Review/btn_review_off.png", "UI/Review/btn_review_on.png",
                                        [this](engine::Node* s) { btnReviewCallBlack(s); });
    store->setAnchorPoint(engine::Vec2(0.5f, 0.f));
    store->setPosition(box.width / 2, 30);
    dialog->addChild(store, kPopupZ);

    // The dialog grows from nothing to full size in 0.3 seconds, while the blackout behind it
    // covers the screen at once.
    dialog->setScale(0.f);
    dialog->runAction(engine::EaseSineIn(engine::ScaleTo::create(0.3f, 1.f)));
}

void TitleScene::HideReviewDialog() {
    // May be called with no dialog open. The member is cleared before the node goes, so it never
    // points at a removed node, and the flag is reset in either case.
    if (reviewDialogNode) {
        engine::Node* root = reviewDialogNode;
        reviewDialogNode = nullptr;
        root->removeFromParentAndCleanup(true);
    }
    isReviewShown = false;
}

void TitleScene::btnReviewCloseCallBack(engine::Node*) {
    AudioManager::getInstance()->playSfx(kSfxClose, false);
    HideReviewDialog();
}

void TitleScene::btnReviewCallBlack(engine::Node*) {
    // No reward is paid for a review that cannot be checked, so the message only thanks.
    Game::getInstance()->review();
    AudioManager::getInstance()->playSfx(kSfxClose, false);
    // The dialog and its blackout are removed before the message box is shown, so the two are not
    // open together.
    HideReviewDialog();
    ShowMsgBox(LocalizedString("REVIEW_THANKS", "Thank you!!"));
}

// --- rate-us layer -------------------------------------------------------------------------------

void TitleScene::initAppiraterDialog() {
    Game* g = Game::getInstance();
    // Built once and kept hidden, unlike the dialogs above, which are rebuilt at each showing. The
    // shade hangs on the layer and everything else on the window node, so the opening and closing
    // animation scales the window without the shade.
    rateUsLayer = engine::Node::create();
    rateUsWindow = engine::Node::create();

    engine::Sprite* shade = engine::Sprite::create("UI/bg_blackout.png");
    shade->setPosition(Game::SCREEN_CENTER);
    rateUsLayer->addChild(shade, 0);

    engine::Sprite* panel = engine::Sprite::create("UI/menu_rate_us.png");
    // The window node's origin serves as the middle of the panel. The node itself is placed at the
    // screen centre later, so it scales around that point.
    panel->setPosition(0, 0);
    rateUsWindow->addChild(panel, 0);
    engine::Sprite* assistant = engine::Sprite::create("UI/assistant_review.png");
    assistant->setPosition(180, 33);
    rateUsWindow->addChild(assistant, 1);
    engine::Sprite* bubble = engine::Sprite::create("UI/review_dialog.png");
    bubble->setPosition(-60, 75);
    rateUsWindow->addChild(bubble, 1);

    const engine::Size bubbleSize = bubble->getContentSize();
    // Left edge of the bubble, taken from its centre: a bubble 400 wide at x = -60 would give
    // -260. The text lines are indented from here.
    const float left = bubble->getPositionX() - bubbleSize.width / 2;
    static const char* const kLines[] = {
        "ここまでプレイしてくれて", "ありがとうございます！",     "これからはさらに凶暴な",
        "モンスターが現れますよ！", "今後の勇者の戦いの参考に、", "レビューをお願いします！",
    };
    auto addLine = [&](const char* text, float size, float x, float y) {
        engine::Label* label = engine::Label::createWithTTF(text, g->fontName, size, engine::Size(540, 400));
        label->setAnchorPoint(engine::Vec2(0.f, 0.5f));
        label->setColor(engine::Color3B::WHITE);
        label->setPosition(x, y);
        rateUsWindow->addChild(label, 1);
    };
    int line = 0;
    for (const char* text : kLines) {
        // The first line is placed 15 units below the bubble's lower edge and each further one 25
        // lower, so the sixth is at 15 + 125 = 140 below it.
        addLine(text, 22, left + 24, bubble->getPositionY() - bubbleSize.height / 2 - 15 - 25.f * static_cast<float>(line));
        ++line;
    }
    addLine("レビューを書いてくれた方に、20000Gプレゼント！", 20, left + 5, -bubbleSize.height - 45);

    engine::MenuItemImage* rate = engine::MenuItemImage::create(
        "UI/btn_review.png", "UI/btn_review_press.png", [this](engine::Node* s) { rateItBtnCallback(s); });
    rate->setPosition(0, -140);
    engine::MenuItemImage* close = engine::MenuItemImage::create(
        "UI/btn_close.png", "UI/btn_close.png", [this](engine::Node* s) { cancelRateBtnCallback(s); });
    const engine::Size panelSize = panel->getContentSize();
    // With the panel centred on the origin, half its width is the right edge; the button is moved
    // in from there by its own width.
    close->setPosition(panelSize.width / 2 - close->getContentSize().width, panelSize.height / 2);
    engine::Menu* menu = engine::Menu::create({rate, close});
    menu->setPosition(0, 0);
    rateUsWindow->addChild(menu, 500);

    rateUsWindow->setPosition(Game::SCREEN_CENTER);
    rateUsLayer->addChild(rateUsWindow, 0);
    // Drawn above the login bonus and review popups, which sit at 511.
    addChild(rateUsLayer, 1000);
    rateUsLayer->setVisible(false);
}

void TitleScene::showAppiraterDialog() {
    // Does nothing until initAppiraterDialog has built the nodes.
    if (!rateUsLayer || !rateUsWindow) return;
    // Needed at each showing, since the window is left at scale 1 after opening and at 0 after
    // closing.
    rateUsWindow->setScale(0.f);
    rateUsLayer->setVisible(true);
    rateUsWindow->runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.2f), engine::EaseInOut(engine::ScaleTo::create(0.5f, 1.f), 3.f)}));
}

void TitleScene::rateItBtnCallback(engine::Node*) {
    const bool done = DataManager::getInstance()->loadData("RATE_IT_FINISH", false, true);
    AudioManager::getInstance()->playSfx(kSfxClose, false);
    // The stored flag only holds back the review call. The sound plays either way, and this
    // handler leaves the layer visible.
    if (!done) Game::getInstance()->review();
}

void TitleScene::cancelRateBtnCallback(engine::Node*) {
    if (!rateUsLayer || !rateUsWindow) return;
    AudioManager::getInstance()->playSfx("sounds/SFX/cursor20.wav", false);
    rateUsWindow->runAction(engine::EaseInOut(engine::ScaleTo::create(0.5f, 0.f), 3.f));
    engine::Node* layer = rateUsLayer;
    // The wait equals the window's 0.5 second shrink, so the shade disappears just as the window
    // reaches zero; change both times together. The touch lock is released in the same step, not
    // at the tap.
    layer->runAction(engine::Sequence::create({engine::DelayTime::create(0.5f), engine::CallFunc::create([layer]() {
                                                   layer->setVisible(false);
                                                   Game::getInstance()->isTouchLocked = false;
                                               })}));
}
