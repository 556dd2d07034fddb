/*
 * Runs a casino screen where the player bets on red or black. The room, the popups and a tiled
 * transition are separate node trees, built once by init(). show() plays the transition and then
 * reveals the room. A bet passes from betOn() through startRoulette() to answerCallback(), which
 * draws and stores the outcome, and then to resultCallback(), which shows it; closing the result
 * leaves the casino. The field bet ties these steps together: 0 is no bet, 1 red, 2 black, and
 * while it is set a second bet and the exit are refused.
 */
#include "dialogs/consinoDialog.h"

#include <climits>
#include <cstdio>
#include <initializer_list>

#include "GameEngine/AdsManager.h"
#include "GameEngine/AudioManager.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "core/Game.h"
#include "dialogs/DialogNode.h"
#include "engine/Actions.h"
#include "engine/Application.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "scene/TitleScene.h"

namespace {

const char* const kCasinoMusic = "sounds/BGM/SC-7664.mp3";
const char* const kWinMusic = "sounds/BGM/258-56.mp3";
const char* const kLossMusic = "sounds/BGM/279-37.mp3";
const char* const kSummonCountKey = "CASINO_SPECIAL_SUMMON_COURT";
const char* const kCooldownKey = "CASINO_SHOW_COURT";

AudioManager* audio() { return AudioManager::getInstance(); }

bool isJapanese() {
    return engine::Application::instance().getCurrentLanguage() == engine::LanguageType::JAPANESE;
}

// The pattern must contain exactly one integer conversion, and a path longer than 95 characters
// would be cut.
std::string framePath(const char* pattern, int n) {
    char buf[96];
    std::snprintf(buf, sizeof buf, pattern, n);
    return buf;
}

// A two-frame (or longer) picture loop built from a numbered pattern.
engine::Animation* numberedAnimation(const char* pattern, int first, int last, float delay) {
    engine::Animation* a = engine::Animation::create();
    for (int i = first; i <= last; ++i) a->addSpriteFrameWithFile(framePath(pattern, i));
    a->setDelayPerUnit(delay);
    return a;
}

engine::Label* popupLine(const std::string& text, float fontSize, float boxWidth) {
    engine::Label* l = engine::Label::createWithTTF(text, Game::getInstance()->fontNameBold, fontSize,
                                                    engine::Size(boxWidth, 26),
                                                    engine::TextHAlignment::LEFT,
                                                    engine::TextVAlignment::TOP);
    l->setTextColor(engine::Color4B(255, 255, 255, 255));
    // With the anchor at the left edge, the x a caller sets is where the text begins, whatever its
    // length.
    l->setAnchorPoint(engine::Vec2(0.f, 0.5f));
    return l;
}

// Pops a popup up from nothing.
void scaleIn(engine::Node* popup) {
    // Stops a scaling still under way, so that two of them do not compete for the popup's size.
    popup->stopAllActions();
    popup->setVisible(true);
    popup->setScale(0.f);
    popup->runAction(engine::EaseInOut(engine::ScaleTo::create(0.5f, 1.f), 3.f));
}

}  // namespace

// The popups and the transition tiles do not hang under rootNode, so each of the three trees is
// dropped by itself.
consinoDialog::~consinoDialog() {
    dialog::dropNode(rootNode);
    dialog::dropNode(popupNode);
    dialog::dropNode(casinoLayer);
}

// --- building -------------------------------------------------------------------------------------

void consinoDialog::init() {
    // show() calls init() on demand; a second run would build everything again over the kept
    // nodes.
    if (rootNode) return;
    rootNode = dialog::keepNode();
    popupNode = dialog::keepNode(true);
    casinoLayer = dialog::keepNode();

    const float cx = Game::SCREEN_CENTER.x;
    const float top = Game::SCREEN_SIZE.y;

    engine::Sprite* background = engine::Sprite::create("casino/bg_casino.png");
    background->setPosition(cx, top - background->getContentSize().height / 2);
    rootNode->addChild(background, 0);

    engine::Sprite* light = engine::Sprite::create("casino/obj_casino_light_01.png");
    light->setPosition(cx, top - 150);
    rootNode->addChild(light, 0);
    {
        engine::Animation* a = engine::Animation::create();
        char buf[64];
        for (int n = 1; n <= 10; ++n) {
            // Tens and units are written separately to get two digits: 1 gives 01 and 10 gives 10.
            std::snprintf(buf, sizeof buf, "casino/obj_casino_light_%d%d.png", n / 10, n % 10);
            a->addSpriteFrameWithFile(buf);
        }
        a->setDelayPerUnit(0.2f);
        light->runAction(engine::RepeatForever::create(engine::Animate::create(a)));
    }
    const float ly = light->getPositionY();
    const float lh = light->getContentSize().height;

    for (int i = 0; i < 3; ++i) {
        engine::Sprite* dancer = engine::Sprite::create("casino/dancer_01.png");
        dancer->setPosition(cx - 140 + 110 * i, ly - lh / 2);
        rootNode->addChild(dancer, 1);
        dancer->runAction(engine::RepeatForever::create(
            engine::Animate::create(numberedAnimation("casino/dancer_0%d.png", 1, 4, 0.5f))));
    }

    // The index is the colour drawn in answerCallback(), 0 for red and 1 for black. Both texts
    // share one place and stay transparent until one of them is drawn.
    colourTexts[1] = engine::Sprite::create("casino/txt_black.png");
    colourTexts[0] = engine::Sprite::create("casino/txt_red.png");
    for (int c : {1, 0}) {
        colourTexts[c]->setPosition(cx - 20, ly - lh / 2 - 50);
        colourTexts[c]->setOpacity(0);
        rootNode->addChild(colourTexts[c], 510);
    }

    engine::MenuItemImage* exitButton = engine::MenuItemImage::create(
        "UI/btn_field.png", "UI/btn_field.png", [this](engine::Node* s) { consinoBtnCallback(s); });
    exitButton->setPosition(cx - 180, top - exitButton->getContentSize().height - 220);
    playButton = engine::MenuItemImage::create("casino/btn_play.png", "casino/btn_play_press.png",
                                               [this](engine::Node* s) { popupBtnCallback(s); });
    playButton->setPosition(cx, top - 500);
    casinoMenu = engine::Menu::create({exitButton, playButton});
    // The offset moves both buttons: the play button, set at top - 500, appears at top - 570.
    casinoMenu->setPosition(0, -70);
    rootNode->addChild(casinoMenu, 500);

    for (int i = 0; i < 5; ++i) {
        bunnies[i] = engine::Sprite::create("casino/bunny_stop.png");
        rootNode->addChild(bunnies[i], 2);
    }
    bunnies[0]->setPosition(cx - 60, top - 322);
    bunnies[1]->setPosition(cx + 60, top - 322);
    bunnies[2]->setPosition(cx - 170, top - 522);
    bunnies[3]->setPosition(cx + 170, top - 522);
    bunnies[4]->setPosition(cx + 206, ly - bunnies[4]->getContentSize().height - 5);

    wheel = engine::Sprite::create("casino/obj_roulette_02.png");
    wheel->setPosition(cx - 73, top - 430);
    rootNode->addChild(wheel, 3);

    rootNode->setVisible(false);
    popUpdialogInit();
    resultDialogInit();
    enableAnimationInit();
}

void consinoDialog::popUpdialogInit() {
    betPopup = engine::Node::create();
    // The popup's parts are placed relative to this point, which is also the point scaleIn() grows
    // it from.
    betPopup->setPosition(Game::SCREEN_CENTER.x, Game::SCREEN_CENTER.y + 100);
    betPopup->setVisible(false);
    popupNode->addChild(betPopup, 500);

    engine::Sprite* frame = engine::Sprite::create("casino/menu_popup_casino_01.png");
    const float h = frame->getContentSize().height;
    // Puts the frame's lower edge at -160 for any height and its upper edge at h - 160, the height
    // at which the close button is set.
    frame->setPosition(0, h / 2 - 160);
    betPopup->addChild(frame, 0);
    const float fy = frame->getPositionY();

    engine::Label* line1 = popupLine("ようこそ地下カジノ場へ！", 24, 620);
    line1->setPosition(-260, h / 2 - 90);
    betPopup->addChild(line1, 500);
    engine::Label* line2 = popupLine("赤か黒、どちらにかけますか？", 24, 620);
    line2->setPosition(-260, h / 2 - 120);
    betPopup->addChild(line2, 500);

    engine::MenuItemImage* close = engine::MenuItemImage::create(
        "UI/btn_close.png", "UI/btn_close.png", [this](engine::Node* s) { closePopupBtnCallback(s); });
    close->setPosition(frame->getBoundingBox().size.width / 2 - 15, fy + h / 2);
    engine::MenuItemImage* red = engine::MenuItemImage::create(
        "casino/btn_red.png", "casino/btn_red_press.png", [this](engine::Node* s) { redBtnCallback(s); });
    red->setPosition(-120, fy - 120);
    engine::MenuItemImage* black = engine::MenuItemImage::create(
        "casino/btn_black.png", "casino/btn_black_press.png", [this](engine::Node* s) { blackBtnCallback(s); });
    black->setPosition(120, fy - 120);
    engine::Menu* menu = engine::Menu::create({close, red, black});
    menu->setPosition(0, 0);
    betPopup->addChild(menu, 501);
}

void consinoDialog::resultDialogInit() {
    static const char* const kTexts[2][3] = {
        {"おめでとうございます。", "一度だけ、最強の召喚精霊「オーディン」を呼び出せます。",
         "しばらく時間を置くと、また挑戦できますよ！"},
        {"残念、ハズレです。", "またお金貯めて遊びにきてね～", "しばらく時間を置くと、また挑戦できますよ！"},
    };
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 3; ++i) resultTexts[r][i] = kTexts[r][i];

    resultDialog = engine::Node::create();
    resultDialog->setPosition(Game::SCREEN_CENTER.x, Game::SCREEN_CENTER.y + 100);
    resultDialog->setVisible(false);
    popupNode->addChild(resultDialog, 500);

    // Frame and picture start with one outcome's texture and are switched by resultCallback(). The
    // positions here come from these first textures and are not worked out again after a switch.
    resultFrame = engine::Sprite::create("casino/menu_popup_casino_03.png");
    const float h = resultFrame->getContentSize().height;
    resultFrame->setPosition(0, h / 2 - 160);
    resultDialog->addChild(resultFrame, 0);
    const float fy = resultFrame->getPositionY();

    for (int i = 0; i < 3; ++i) {
        resultLabels[i] = popupLine("", 20, 800);
        resultLabels[i]->setPosition(-270, h / 2 - 90 - 30 * i);
        resultDialog->addChild(resultLabels[i], 500);
    }

    resultPicture = engine::Sprite::create("casino/menu_summon_05.png");
    resultPicture->setPosition(0, resultPicture->getContentSize().height / 2 - 100);
    resultDialog->addChild(resultPicture, 0);

    engine::MenuItemImage* close = engine::MenuItemImage::create(
        "UI/btn_close.png", "UI/btn_close.png", [this](engine::Node* s) { closeResultBtnCallback(s); });
    close->setPosition(resultFrame->getBoundingBox().size.width / 2 - 15, fy + h / 2);
    engine::Menu* menu = engine::Menu::create({close});
    menu->setPosition(0, 0);
    resultDialog->addChild(menu, 501);
}

void consinoDialog::enableAnimationInit() {
    const float cx = Game::SCREEN_CENTER.x;
    const float top = Game::SCREEN_SIZE.y;
    char path[64];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(path, sizeof path, "casino/casino_bg/bg_casino_%.2d.png", i + 1);
        engine::Sprite* tile = engine::Sprite::create(path);
        const float w = tile->getContentSize().width;
        const float h = tile->getContentSize().height;
        // A clockwise spiral in from the top-left corner of a 4 x 4 grid.
        if (i < 4) {
            // The top row is centred on the screen: the four tiles sit at -1.5, -0.5, 0.5 and 1.5
            // widths from cx.
            tile->setPosition(cx - 1.5f * w + i * w, top - h / 2);
        } else {
            // From here on a tile is placed next to the one before it, so the tiles must be made
            // in order. As column and row from 0, the turns are tile 3 at (3,0), 6 at (3,3), 9 at
            // (0,3), 11 at (0,1), 13 at (2,1) and 14 at (2,2), and tile 15 fills the last gap at
            // (1,2).
            const engine::Vec2 prev = transitionTiles[i - 1]->getPosition();
            if (i <= 6 || i == 14)
                tile->setPosition(prev.x, prev.y - h);
            else if (i <= 9 || i == 15)
                tile->setPosition(prev.x - w, prev.y);
            else if (i <= 11)
                tile->setPosition(prev.x, prev.y + h);
            else
                tile->setPosition(prev.x + w, prev.y);
        }
        tile->setOpacity(0);
        casinoLayer->addChild(tile, 0);
        transitionTiles[i] = tile;
    }
    casinoLayer->setVisible(false);
}

// --- entering and leaving -----------------------------------------------------------------------

void consinoDialog::show() {
    if (!rootNode) init();
    casinoLayer->setVisible(true);
    // Leaving disables the menu, so a later visit has to enable it again.
    casinoMenu->setEnabled(true);
    for (int i = 0; i < 16; ++i) {
        engine::Sprite* tile = transitionTiles[i];
        tile->stopAllActions();
        // All tiles start fading at 1 s, but tile i takes 0.1 * i s and then holds for the rest of
        // 1.6 s. Tile 5 fades for 0.5 s and holds for 1.1 s. All of them thus vanish together at
        // 2.6 s.
        tile->runAction(engine::Sequence::create({
            engine::DelayTime::create(1.0f),
            engine::FadeIn::create(0.1f * i),
            engine::DelayTime::create(0.1f * (16 - i)),
            engine::FadeOut::create(0.f),
        }));
    }
    rootNode->stopAllActions();
    // The two delays add up to the same 2.6 s, so the room appears in the moment the tiles go. A
    // change to the tiles' timing has to be made here as well.
    rootNode->runAction(engine::Sequence::create({
        engine::DelayTime::create(1.0f),
        engine::DelayTime::create(1.6f),
        engine::Show::create(),
        engine::CallFunc::create([this]() { enterCasinoCallback(); }),
    }));
}

void consinoDialog::enterCasinoCallback() {
    audio()->playBgm(kCasinoMusic, true);
    AdsManager* ads = AdsManager::getInstance();
    // Japanese phones swap banner "0" for "1" inside the casino and tablets keep "0"; other
    // languages use the call without an id. goToGameCallback() undoes the swap.
    if (!isJapanese()) {
        ads->showBanner();
    } else if (!CommonFunction::getInstance()->isTablet()) {
        ads->hideBanner("0");
        ads->showBanner("1");
    } else {
        ads->showBanner("0");
    }
    if (TitleScene* title = TitleScene::getInstance()) title->isCasinoShown = true;
}

void consinoDialog::hide() {
    if (!rootNode) return;
    for (int i = 15; i >= 0; --i) transitionTiles[i]->stopAllActions();
    // Also drops a pending enterCasinoCallback() or goToGameCallback(), so neither music nor a
    // screen change follows once the casino is hidden.
    rootNode->stopAllActions();
    rootNode->setVisible(false);
    casinoLayer->setVisible(false);
}

void consinoDialog::consinoBtnCallback(engine::Node*) {
    if (!rootNode) return;
    // No exit while the bet popup is open or a bet is running, since the spin's callbacks still
    // have the outcome to draw and show.
    if (betPopup->isVisible() || bet != 0) return;
    audio()->playSfx("sounds/SFX/step00.wav", false);
    audio()->stopBgm();
    // Disabled for the second before the callback, so that more taps can neither queue another
    // exit nor open the bet popup.
    casinoMenu->setEnabled(false);
    rootNode->runAction(engine::Sequence::create({
        engine::DelayTime::create(1.0f),
        engine::CallFunc::create([this](engine::Node* sender) { goToGameCallback(sender); }),
    }));
}

void consinoDialog::goToGameCallback(engine::Node*) {
    // betOn() hides the popup but leaves this flag set, which keeps the play button from opening
    // it again while the result is on screen. It is cleared here for the next visit.
    isBetPopupOpen = false;
    // The screen is not switched here; the flag passes the request to the game.
    Game::getInstance()->casinoToggleRequest = true;
    AdsManager* ads = AdsManager::getInstance();
    if (isJapanese())
        ads->showBanner("0");
    else
        ads->showBanner();
    ads->hideBanner("1");
}

// --- the bet ----------------------------------------------------------------------------------------

void consinoDialog::popupBtnCallback(engine::Node*) {
    if (!betPopup || isBetPopupOpen) return;
    isBetPopupOpen = true;
    scaleIn(betPopup);
    audio()->playSfx("sounds/SFX/S282-57.mp3", false);
}

void consinoDialog::closePopupBtnCallback(engine::Node*) {
    if (!betPopup) return;
    isBetPopupOpen = false;
    // A popup closed while still growing must not go on scaling after it is hidden.
    betPopup->stopAllActions();
    betPopup->setVisible(false);
    audio()->playSfx("sounds/SFX/cursor20.wav", false);
}

// A bet is the colour's index plus one, so that 0 stays free for no bet: red 0 becomes 1 and black
// 1 becomes 2.
void consinoDialog::redBtnCallback(engine::Node*) { betOn(1); }

void consinoDialog::blackBtnCallback(engine::Node*) { betOn(2); }

void consinoDialog::betOn(int colourBet) {
    // One bet a visit: a second press before the popup has gone starts no second spin.
    if (!betPopup || bet != 0) return;
    bet = colourBet;
    betPopup->stopAllActions();
    betPopup->setVisible(false);
    startRoulette();
    audio()->playSfx("sounds/SFX/coin06.wav", false);
}

void consinoDialog::startRoulette() {
    // Stays hidden through the spin; resultCallback() brings it back.
    playButton->setVisible(false);
    audio()->playSfx("sounds/SFX/tympani-roll1.mp3", false);

    // Draws in a fixed order: the wheel's turns first, then each bunny's.
    engine::Animation* spin = numberedAnimation("casino/obj_roulette_0%d.png", 1, 2, 0.15f);
    // Gives 18 to 20 turns of two 0.15 s frames, so 5.4 to 6 s. The number sets only the length of
    // the spin, as the colour is drawn afterwards.
    const unsigned turns = static_cast<unsigned>(18 + engine::rand() % 3);
    wheel->stopAllActions();
    wheel->runAction(engine::Sequence::create({
        engine::Repeat::create(engine::Animate::create(spin), turns),
        engine::CallFunc::create([this]() { rouletteFinishSoundCallback(); }),
        engine::CallFunc::create([this](engine::Node* sender) { answerCallback(sender); }),
    }));

    engine::Animation* hop = numberedAnimation("casino/bunny_0%d.png", 1, 2, 0.15f);
    // Returns each bunny to its standing picture when its hops are over, instead of stopping on a
    // hopping frame.
    hop->setRestoreOriginalFrame(true);
    for (engine::Sprite* bunny : bunnies) {
        // Gives 36 to 38 hops, or 10.8 to 11.4 s, so the bunnies go on after the wheel has stopped
        // and the result is up.
        const unsigned hops = static_cast<unsigned>(36 + engine::rand() % 3);
        bunny->stopAllActions();
        bunny->runAction(engine::Repeat::create(engine::Animate::create(hop), hops));
    }
}

void consinoDialog::rouletteFinishSoundCallback() { audio()->playSfx("sounds/SFX/roll-finish1.mp3", false); }

void consinoDialog::answerCallback(engine::Node*) {
    const int colour = engine::rand() % 2;  // 0 red, 1 black
    // A bet on red (1) wins with colour 0 and a bet on black (2) with colour 1. The result is 0
    // for a win and 1 for a loss.
    const int result = bet == colour + 1 ? 0 : 1;
    // Stored before the 2.4 s in which the colour is shown, so the outcome is kept even if the
    // result popup is never reached.
    storeResult(result);
    engine::Sprite* text = colourTexts[colour];
    text->stopAllActions();
    text->setOpacity(0);
    text->runAction(engine::Sequence::create({
        engine::FadeIn::create(0.2f),
        engine::DelayTime::create(2.0f),
        engine::FadeOut::create(0.2f),
        engine::CallFunc::create([this, result](engine::Node* sender) { resultCallback(sender, result); }),
    }));
}

void consinoDialog::storeResult(int result) {
    DataManager* dm = DataManager::getInstance();
    // The prize and the cool-down that pays for it are stored together.
    DataManager::Batch prize;
    // The batch object lives until the function returns, so the saves of both the count and the
    // cool-down fall within its lifetime.
    if (result == 0) {
        int count = dm->loadData(kSummonCountKey, 0, true);
        if (count < 0) count = 0;  // unreadable (-1) or damaged: no summons owed
        // Stops at the largest int, since one more would overflow.
        if (count < INT_MAX) ++count;
        dm->saveData(kSummonCountKey, count, true);
    }
    // Applies to wins and losses alike, and is set in the running game as well as in the store so
    // that both agree.
    Game::getInstance()->casinoCooldown = static_cast<float>(kCooldownSeconds);
    dm->saveData(kCooldownKey, kCooldownSeconds, true);
}

void consinoDialog::resultCallback(engine::Node*, int result) {
    audio()->stopBgm();
    playButton->setVisible(true);
    const bool won = result == 0;
    if (won) {
        // The popup is reused from visit to visit, so both branches set picture, frame and music
        // and rely on nothing left from the last result.
        resultPicture->setTexture("casino/menu_summon_05.png");
        resultFrame->setTexture("casino/menu_popup_casino_02.png");
        audio()->playBgm(kWinMusic, true);
    } else {
        resultPicture->setTexture("casino/assistant02.png");
        resultFrame->setTexture("casino/menu_popup_casino_03.png");
        audio()->playBgm(kLossMusic, true);
    }
    const int row = won ? 0 : 1;
    for (int i = 0; i < 3; ++i) resultLabels[i]->setString(resultTexts[row][i]);
    scaleIn(resultDialog);
}

void consinoDialog::closeResultBtnCallback(engine::Node* sender) {
    if (!resultDialog) return;
    // Must be 0 before consinoBtnCallback() is called below; with a bet still set that call
    // returns at once and the player stays in the casino.
    bet = 0;
    resultDialog->stopAllActions();
    resultDialog->setVisible(false);
    consinoBtnCallback(sender);
}
