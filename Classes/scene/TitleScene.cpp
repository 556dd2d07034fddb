/*
 * Builds and drives the main game screen: the battlefield with the header, HUD, boss bar, dialogs
 * and loading cover laid over it. init() creates the nodes in an order where later ones take
 * positions from earlier ones, and update() then carries the game state in the Game singleton into
 * those nodes frame by frame. Buttons and touches go the other way, through call-backs that change
 * Game or pass on to the battlefield. Game's isTouchLocked is the shared switch: loading, tutorial
 * pages, the casino and the boss set it, and update() turns it into enabled or disabled input. A
 * tutorial step above 24 unlocks the normal HUD, morale growth and ads.
 */
#include "scene/TitleScene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "GameEngine/AdsManager.h"
#include "GameEngine/AudioManager.h"
#include "GameEngine/CommonDialog.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "GameEngine/LocalizedString.h"
#include "battle/BossAI.h"
#include "battle/LayerManager.h"
#include "battle/PopUpDialogForLayer.h"
#include "battle/Saturating.h"
#include "battle/SpecialUnitManager.h"
#include "core/AchManager.h"
#include "core/Game.h"
#include "dialogs/CrystalDialog.h"
#include "dialogs/RecordDialog.h"
#include "dialogs/TutorialDialog.h"
#include "dialogs/consinoDialog.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "engine/Touch.h"
#include "scene/GameNode.h"

// Set by init() and cleared by the destructor, so getInstance() gives null outside the life of a
// scene. During init() it already points at a scene whose members are still being built.
TitleScene* TitleScene::s_instance = nullptr;

namespace {

constexpr const char* kSfxCursor = "sounds/SFX/cursor18.wav";

// Builds a one-shot timer. It belongs to the node that runs it, so stopping that node's actions
// before the delay has passed also drops the call.
engine::Sequence* after(float delay, std::function<void()> fn) {
    return engine::Sequence::create({engine::DelayTime::create(delay), engine::CallFunc::create(std::move(fn))});
}

// These accept null and give 0, so layout sums still work for a node that does not exist.
float halfW(engine::Node* n) { return n ? n->getContentSize().width / 2 : 0.f; }
float halfH(engine::Node* n) { return n ? n->getContentSize().height / 2 : 0.f; }

// Pulses forever between full size and 0.8.
void pulse(engine::Node* n) {
    n->runAction(engine::RepeatForever::create(
        engine::Sequence::create({engine::ScaleTo::create(0.5f, 0.8f), engine::ScaleTo::create(0.5f, 1.0f)})));
}

// Morale is a percentage held between 50 and 150, that is a factor of 0.5 to 1.5.
int clampMorale(int m) { return std::clamp(m, 50, 150); }

}  // namespace

// --- pure rules ---------------------------------------------------------------------------------

std::string TitleScene::stageMusicFor(int bossType) {
    // The order of the tests matters: the first one takes 9 and everything below, including zero
    // and negative types. The last line is left with 11 to 14 and anything from 16 up.
    if (bossType <= 9) return "sounds/mp3/NSF-410-05.mp3";
    if (bossType == 10) return "sounds/BGM/410-09.mp3";
    if (bossType == 15) return "sounds/mp3/NSR-448-06.mp3";
    return "sounds/mp3/NSF-380-04.mp3";
}

void TitleScene::playStageMusic() {
    AudioManager::getInstance()->playBgm(stageMusicFor(Game::getInstance()->bossType), true);
}

std::string TitleScene::GetStringByScore(int64_t value) { return Game::GetStringByComment(value); }

// Morale is cut to whole tens first, so the number agrees with the one decimal on the badge.
// Morale 137 gives m = 13 and the power is taken at 130 percent: 1000 is shown as 1300. Without
// power, or with morale below 10, the result is 0.
int64_t TitleScene::shownPower(int64_t battlePower, int morale) {
    const int64_t m = morale / 10;
    if (battlePower <= 0 || m <= 0) return 0;
    return sat::percentOf(battlePower, 10 * m);
}

// Unlike shownPower() this uses the unrounded morale. The sign is due while the power is no more
// than a fifth of the threshold: with 1000 the limit is 200, so a power of 150 at morale 120
// counts as 180 and is under-powered. A threshold of 0 gives a limit of 0, which is met just when
// there is no power.
bool TitleScene::isUnderPowered(int64_t threshold, int64_t battlePower, int morale) {
    const int64_t shown = (battlePower > 0 && morale > 0) ? sat::percentOf(battlePower, morale) : 0;
    return threshold / 5 >= shown;
}

// The name carries the factor's two digits without the point: 137 gives "morale_13x" and 95 gives
// "morale_09x". Clamping first keeps the names between 05x and 15x and both numbers to a single
// digit.
std::string TitleScene::moraleBadgePicture(int morale) {
    const int m = clampMorale(morale);
    char path[48];
    std::snprintf(path, sizeof path, "UI/morale_%d%dx.png", m / 100, (m / 10) % 10);
    return path;
}

// Goes through text so that the result is the same float as a literal with one decimal: 130
// becomes "1.3" and compares equal to 1.3f. Plain float arithmetic could land just beside it and
// move a value at the edge into the wrong colour band. The last digit of the morale is dropped, so
// 139 also gives 1.3.
static float moraleFactor(int morale) {
    char text[24];
    std::snprintf(text, sizeof text, "%d.%d", morale / 100, std::abs((morale / 10) % 10));
    return std::strtof(text, nullptr);
}

// Because of the dropped digit the bands in morale points are: below 100 gray, 100 to 139 white,
// 140 to 159 green. Anything higher gives null, which setLabelColor() takes as "leave the label
// alone"; morale held to 150 does not get there.
const char* TitleScene::powerGlyphsFor(int morale) {
    const float x = moraleFactor(morale);
    if (x < 1.0f) return "UI/numbers/num_text_gray.png";
    if (x <= 1.3f) return "UI/numbers/num_text_white.png";
    if (x <= 1.5f) return "UI/numbers/num_text_green.png";
    return nullptr;
}

// The bands must stay the same as in powerGlyphsFor(), or the number and its unit sign would
// differ in colour.
const char* TitleScene::perSecondSignFor(int morale) {
    const float x = moraleFactor(morale);
    if (x < 1.0f) return "UI/numbers/num_text_gray_second.png";
    if (x <= 1.3f) return "UI/numbers/num_text_white_second.png";
    if (x <= 1.5f) return "UI/numbers/num_text_green_second.png";
    return nullptr;
}

// The divisor is 2 to the power of 31, so a random number of 1073741824 lands halfway: the range
// -30 to 30 then gives 0.
float TitleScene::fgRangeRand(float a, float b) {
    return (b - a) * (static_cast<float>(engine::rand()) / 2147483648.0f) + a;
}

// --- creation -------------------------------------------------------------------------------------

engine::Scene* TitleScene::scene() {
    // If the layer cannot be created the caller still gets a scene, just an empty one.
    engine::Scene* s = engine::Scene::create();
    if (TitleScene* layer = create()) s->addChild(layer);
    return s;
}

// Two-phase creation: the object goes to the autorelease pool only once init() has succeeded.
// After a failure it is deleted directly, so the destructor has to cope with a scene that was
// built only in part.
TitleScene* TitleScene::create() {
    TitleScene* t = new TitleScene();
    if (t->init()) {
        t->autorelease();
        return t;
    }
    delete t;
    return nullptr;
}

TitleScene* TitleScene::getInstance() { return s_instance; }

TitleScene::~TitleScene() {
    // The check keeps an older scene that dies late from wiping the pointer of a newer one that
    // has already registered itself.
    if (s_instance == this) s_instance = nullptr;
    delete gameNode;
    delete casinoDialog;
    delete tutorialDialog;
    delete recordDialog;
    delete spUnitOpening;
    delete msgDialog;
    // This dialog and the animations are reference-counted, so the scene gives up its reference
    // instead of deleting them. The helper objects around them are owned outright and deleted.
    if (crystalDialog) crystalDialog->release();
    if (legendMagicAnimation) legendMagicAnimation->release();
    if (legendAppearAnimation) legendAppearAnimation->release();
    if (legendStrikeAnimation) legendStrikeAnimation->release();
    if (videoIntroAnimation) videoIntroAnimation->release();
    if (videoLoopAnimation) videoLoopAnimation->release();
    delete rewardDialog;
    // The ad manager outlives the scene, so it must not keep a pointer to it. The listener is
    // dropped only if it is still this scene, which leaves one registered by a successor in place.
    if (AdsManager* ads = AdsManager::peekInstance(); ads && ads->getAdsVideoListener() == this)
        ads->setAdsVideoListener(nullptr);
}

bool TitleScene::init() {
    layerContainer = engine::Node::create();
    addChild(layerContainer, 1);
    if (!engine::Layer::init()) return false;
    s_instance = this;

    Game* g = Game::getInstance();
    DataManager* store = DataManager::getInstance();
    houseAdClicked = store->loadData("KEY_KVNADS_CLICK", 0, true) != 0;
    tutorialStep = g->tutorialStatus;
    isSoundOn = AudioManager::getInstance()->getAudio();

    gameNode = new GameNode();
    gameNode->init();
    // Draw order on this layer: battlefield and casino at 0, header parts from 1 to 6, the HUD
    // menu at 500, pop-ups and floating numbers at 510, tutorial, record book and loading cover
    // around 1000, message box and hidden-boss cover at 1500. A new node has to fit into these
    // bands.
    addChild(gameNode->rootNode, 0);
    if (gameNode->layerManager->popupDialog->rootNode) addChild(gameNode->layerManager->popupDialog->rootNode, 510);

    crystalDialog = new CrystalDialog();
    crystalDialog->Init();
    if (crystalDialog->rootNode) addChild(crystalDialog->rootNode, 510);

    tutorialDialog = new TutorialDialog();
    tutorialDialog->init();
    if (tutorialDialog->rootNode) {
        addChild(tutorialDialog->rootNode, 1000);
        tutorialDialog->rootNode->setPosition(-20, 0);
    }

    recordDialog = new RecordDialog();
    recordDialog->init();
    if (recordDialog->rootNode) addChild(recordDialog->rootNode, 1000);

    casinoDialog = new consinoDialog();
    casinoDialog->init();
    // Battlefield and casino share draw level 0 and are shown in turn, so the casino starts
    // hidden. consinoBtnCallback() and GameBtnCallback() swap the two.
    casinoDialog->hide();
    if (casinoDialog->rootNode) addChild(casinoDialog->rootNode, 0);
    if (casinoDialog->popupNode) addChild(casinoDialog->popupNode, 1000);
    if (casinoDialog->casinoLayer) addChild(casinoDialog->casinoLayer, 0);

    Loading();

    const float cx = Game::SCREEN_CENTER.x, cy = Game::SCREEN_CENTER.y;
    const float sx = Game::SCREEN_SIZE.x, sy = Game::SCREEN_SIZE.y;

    // Header and glow.
    headerBar = engine::MenuItemImage::create("UI/menu_top.png", "UI/menu_top.png",
                                              [this](engine::Node* s) { nullbtnCallback(s); });
    headerBar->setPosition(cx, sy - halfH(headerBar));
    engine::Menu* headerMenu = engine::Menu::create({headerBar});
    headerMenu->setPosition(0, 0);
    addChild(headerMenu, 1);
    const float headerY = headerBar->getPositionY();
    const float headerH = headerBar->getContentSize().height;

    screenGlow = engine::Sprite::create("effects/pts_get_screen_glow.png");
    screenGlow->setPosition(cx, headerY - headerH / 2 - halfH(screenGlow));
    screenGlow->setOpacity(0);
    addChild(screenGlow, 2);

    // Morale, gold and power.
    const int storedMorale = store->loadData("MY_MORALE_SPEED", 100, true);
    g->morale = clampMorale(storedMorale);
    // A damaged value is repaired at once, so later readers of the store see the same.
    if (g->morale != storedMorale) store->saveData("MY_MORALE_SPEED", g->morale, true);
    moraleBadge = engine::Sprite::create(moraleBadgePicture(g->morale));
    moraleBadge->setPosition(sx - halfW(moraleBadge), headerY - halfH(moraleBadge) - 10);
    addChild(moraleBadge, 6);

    // The sheet starts at ',' (code 44) and continues in character-code order through '-', '.' and
    // '/' to the digits. That is why the floating numbers of the boss bar can carry a '-' or '/'
    // in front.
    goldLabel = engine::Label::createWithCharMap("0", "UI/numbers/num_text_orange.png", 28, 32, ',');
    goldLabel->setPosition(cx, headerY + halfH(goldLabel) - 10);
    addChild(goldLabel, 3);
    goldUnitSign = engine::Sprite::create("UI/numbers/num_text_g_orange.png");
    goldUnitSign->setPosition(goldLabel->getPositionX() + halfW(goldLabel) + halfW(goldUnitSign) + 10,
                              headerY + halfH(goldUnitSign) - 10);
    addChild(goldUnitSign, 3);

    underPoweredSign = engine::Sprite::create("UI/under_powered.png");
    underPoweredSign->setPosition(cx - 254, headerY - halfH(underPoweredSign) - 4);
    addChild(underPoweredSign, 2);
    powerSign = engine::Sprite::create("UI/numbers/num_text_power.png");
    powerSign->setPosition(underPoweredSign->getPositionX() + underPoweredSign->getContentSize().width + 5,
                           underPoweredSign->getPositionY() - 4);
    addChild(powerSign, 3);
    powerLabel = engine::Label::createWithCharMap("0", "UI/numbers/num_text_white.png", 18, 22, ',');
    // Remembers which sheet the label was built from, so that setLabelColor() can tell whether a
    // new label is needed.
    powerGlyphSheet = "UI/numbers/num_text_white.png";
    powerLabel->setPosition(cx, powerSign->getPositionY());
    addChild(powerLabel, 3);
    perSecondSign = engine::Sprite::create("UI/numbers/num_text_second.png");
    perSecondSign->setPosition(powerLabel->getPositionX() + halfW(powerLabel) + halfW(perSecondSign) + 10,
                               powerLabel->getPositionY());
    addChild(perSecondSign, 3);

    // Starts the morale chain, which then reschedules itself. It must be started once per scene,
    // since a second start would make morale climb twice as fast. The badge and the per-second
    // sign are written by it and so have to exist by now.
    runAction(engine::CallFunc::create([this]() { MoraleAddSpeedCallback(this); }));
    setLabelColor(g->morale);

    // Warning strips, scroll buttons, record, screenshot and sound buttons.
    emergencyStrip02 = engine::MenuItemImage::create("UI/txt_emergency_02.png", "UI/txt_emergency_02.png",
                                                     [this](engine::Node* s) { focusBtnCallback(s); });
    emergencyStrip02->setPosition(cx + 50, headerY - headerH / 2 - halfH(emergencyStrip02) - 50);
    emergencyStrip02->setVisible(false);
    emergencyStrip01 = engine::MenuItemImage::create("UI/txt_emergency_01.png", "UI/txt_emergency_01.png",
                                                     [this](engine::Node* s) { focusBtnCallback(s); });
    emergencyStrip01->setPosition(cx - 50,
                                  emergencyStrip02->getPositionY() - emergencyStrip01->getContentSize().height);
    emergencyStrip01->setVisible(false);
    moveToBottomButton = engine::MenuItemImage::create("UI/back_footer.png", "UI/back_footer_press.png",
                                                       [this](engine::Node* s) { MoveToBottomBtnCallback(s); });
    moveToBottomButton->setPosition(cx, 142);
    moveToBottomButton->setVisible(false);
    moveToTopButton = engine::MenuItemImage::create("UI/back_top.png", "UI/back_top_press.png",
                                                    [this](engine::Node* s) { MoveToTopBtnCallback(s); });
    // The height of the warning strip is used on purpose here: the button takes exactly the
    // strip's vertical position. update() therefore hides the button while the strip is visible.
    moveToTopButton->setPosition(cx, headerY - headerH / 2 - halfH(emergencyStrip02) - 50);
    moveToTopButton->setVisible(false);
    recordButton = engine::MenuItemImage::create("UI/btn_play_record.png", "UI/btn_play_record_press.png",
                                                 [this](engine::Node* s) { recordBtnCallback(s); });
    recordButton->setPosition(halfW(recordButton), headerY - recordButton->getContentSize().height);
    screenshotButton = engine::MenuItemImage::create("UI/btn_screenshot.png", "UI/btn_screenshot_press.png",
                                                     [this](engine::Node* s) { captureBtnCallback(s); });
    screenshotButton->setPosition(recordButton->getPositionX(),
                                  recordButton->getPositionY() - halfH(recordButton) - halfH(screenshotButton));
    if (isSoundOn)
        soundButton = engine::MenuItemImage::create("UI/btn_sound_on.png", "UI/btn_sound_on_press.png",
                                                    [this](engine::Node* s) { soundBtnCallback(s); });
    else
        soundButton = engine::MenuItemImage::create("UI/btn_sound_off.png", "UI/btn_sound_off_press.png",
                                                    [this](engine::Node* s) { soundBtnCallback(s); });
    soundButton->setPosition(screenshotButton->getPositionX(),
                             screenshotButton->getPositionY() - halfH(screenshotButton) - halfH(soundButton));
    hudMenu = engine::Menu::create({screenshotButton, recordButton, moveToBottomButton, moveToTopButton,
                                    emergencyStrip02, soundButton, emergencyStrip01});
    hudMenu->setPosition(0, 0);
    addChild(hudMenu, 500);

    // The remaining seconds come from the store, so the cool-down carries on after a restart.
    // update() counts it down and writes it back.
    screenshotCooldown = store->loadData("SCREEN_CAPTURE_COURT", 0.f, true);
    screenshotBonusBadge = engine::Sprite::create(Game::changeImageByLanguage("UI/btn_screenshot_bonus"));
    screenshotBonusBadge->setAnchorPoint(engine::Vec2(0, 0));
    screenshotBonusBadge->setPosition(screenshotButton->getPositionX() + 14, screenshotButton->getPositionY() + 10);
    addChild(screenshotBonusBadge, 501);
    pulse(screenshotBonusBadge);

    // Boss HP.
    bossHpFrame = engine::Sprite::create("UI/monster_hp_frame.png");
    bossHpFrame->setPosition(cx - 2, headerY - headerH / 2 - halfH(bossHpFrame));
    addChild(bossHpFrame, 1);
    bossHpFrameKill = false;
    engine::Sprite* barSprite = engine::Sprite::create("UI/monster_hp_bar.png");
    bossHpBar = engine::ProgressBar::create(barSprite);
    // With the midpoint at the left edge and change along x alone, the bar shrinks from the right
    // towards the left as the percentage falls.
    bossHpBar->setMidpoint(engine::Vec2(0, 0.5f));
    bossHpBar->setBarChangeRate(engine::Vec2(1, 0));
    bossHpBar->setContentSize(barSprite->getContentSize());
    bossHpBar->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    bossHpBar->setPosition(cx - 2, headerY - headerH / 2 - barSprite->getContentSize().height / 2 - 9);
    bossHpBar->setPercentage(100);
    addChild(bossHpBar, 2);
    const engine::Color4B hpColour(210, 248, 255, 255);
    bossHpCaption = engine::Label::createWithTTF("HP:", g->fontNameBold, 20);
    bossHpCaption->setTextColor(hpColour);
    // The caption is anchored at its right end and the value at its left end, so a longer number
    // grows to the right and does not run into the caption.
    bossHpCaption->setAnchorPoint(engine::Vec2(1, 0.5f));
    bossHpValueLabel = engine::Label::createWithTTF("0", g->fontNameBold, 20);
    bossHpValueLabel->setTextColor(hpColour);
    bossHpValueLabel->setAnchorPoint(engine::Vec2(0, 0.5f));
    const float captionY = bossHpFrame->getContentSize().height - bossHpCaption->getContentSize().height - 10;
    bossHpValueLabel->setPosition(barSprite->getContentSize().width / 2 - halfW(bossHpValueLabel), captionY);
    bossHpCaption->setPosition(bossHpValueLabel->getPositionX() - halfW(bossHpValueLabel), captionY);
    bossHpFrame->addChild(bossHpCaption);
    bossHpFrame->addChild(bossHpValueLabel);

    setWarningEnable(false);
    initNeededPower();

    tapFinger = engine::Sprite::create("UI/tap_finger.png");
    tapFinger->setPosition(cx, cy);
    tapFinger->setVisible(false);
    addChild(tapFinger, 1000);

    initAppiraterDialog();

    spUnitOpening = new SpecialUnitOpening();
    if (engine::Node* opening = spUnitOpening->init()) addChild(opening, 1000);
    spUnitInit();

    touchListener = new engine::TouchListener();
    // Without swallowing, a touch seen here still reaches menus and dialogs. The scene just
    // forwards it to the battlefield.
    touchListener->setSwallowTouches(false);
    touchListener->onTouchBegan = [this](engine::Touch* t, engine::Event* e) { return onTouchBegan(t, e); };
    touchListener->onTouchMoved = [this](engine::Touch* t, engine::Event* e) { onTouchMoved(t, e); };
    touchListener->onTouchEnded = [this](engine::Touch* t, engine::Event* e) { onTouchEnded(t, e); };
    touchListener->onTouchCancelled = [this](engine::Touch* t, engine::Event* e) { onTouchCancelled(t, e); };
    addTouchListener(touchListener);

    // update() uses nodes that are made further down, such as newBadge. It is called from the
    // frame loop, so the first call comes after init() has returned; calling it by hand from here
    // would meet members that are not set yet.
    scheduleUpdate();

    SetupAnimation();
    SetUpRanking();
    g->setGameCenterListener(this);

    hiddenBossCover = engine::Sprite::create("BG/bg_hidden_boss.png");
    hiddenBossCover->setPosition(cx, cy);
    hiddenBossCover->setOpacity(0);
    addChild(hiddenBossCover, 1500);

    SetupMovieBtn();

    newBadge = engine::Sprite::create("UI/new.png");
    newBadge->setAnchorPoint(engine::Vec2(0, 0));
    // The badge is a child of the record button, so the position is in the button's own space,
    // near its upper right corner, and the badge moves and hides with the button.
    newBadge->setPosition(recordButton->getContentSize().width - 30, recordButton->getContentSize().height - 30);
    recordButton->addChild(newBadge, 1);
    pulse(newBadge);

    g->setSocialShareListener(this);
    if (tutorialStep > 24) dialogAdCountdown = 180.0f;
    dailyRewardNode = nullptr;
    SetupKvnAds();
    return true;
}

void TitleScene::onEnter() {
    engine::Layer::onEnter();
    AdsManager* ads = AdsManager::getInstance();
    ads->showHouseAds(true);
    // A value of zero or less means that no dialog ad is pending, since update() counts only above
    // zero. PrepareDialogAds() arms it again.
    dialogAdCountdown = -1.0f;
    if (tutorialStep > 24) {
        CheckDailyReward();
        if (Game::getLanguage() == "ja")
            ads->showBanner("0");
        else
            ads->showBanner();
        // With a review prompt on screen the web-view ads are not started here. update() brings
        // them up once no dialog is open.
        if (!reviewDialogNode) ads->showWebViewAds(this);
    }
    ads->hideBanner("1");
}

// --- touch ----------------------------------------------------------------------------------------

bool TitleScene::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    // The flag pairs a start with its end: moves and ends without a forwarded start are dropped,
    // so the battlefield does not see half a gesture. Returning true claims the touch, which is
    // needed to receive its later events.
    touchDown = true;
    if (gameNode) gameNode->onTouchBegan(touch, event);
    return true;
}

void TitleScene::onTouchMoved(engine::Touch* touch, engine::Event* event) {
    if (!touchDown || !gameNode) return;
    gameNode->onTouchMoved(touch, event);
}

void TitleScene::onTouchEnded(engine::Touch* touch, engine::Event* event) {
    if (!touchDown) return;
    // Cleared before forwarding, so that a further end or cancel is ignored and the battlefield
    // gets one closing event per gesture.
    touchDown = false;
    if (gameNode) gameNode->onTouchEnded(touch, event);
}

void TitleScene::onTouchCancelled(engine::Touch* touch, engine::Event* event) {
    if (!touchDown) return;
    touchDown = false;
    if (gameNode) gameNode->onTouchCancelled(touch, event);
}

void TitleScene::onKeyReleased(int keyCode) {
    if (keyCode == 6) CommonFunction::getInstance()->showAIDDialog();
}

// --- listeners (sharing, ranking and video are kept minimal) ---------------------------------------

// The games-service and share listeners are in TitleSceneShare.cpp, the video and ad-click
// listeners in TitleSceneVideo.cpp.

// --- HUD buttons and modal state ---------------------------------------------------------------------

void TitleScene::ShowCrystalDialog() {
    if (tutorialStep > 24 && crystalDialog) crystalDialog->show(true);
}

void TitleScene::consinoBtnCallback(engine::Node*) {
    AudioManager::getInstance()->playSfx("sounds/SFX/step00.wav", false);
    AudioManager::getInstance()->stopBgm();
    gameNode->hide();
    casinoDialog->show();
    // The lock stays on for the whole casino visit. It keeps the battlefield and the HUD from
    // reacting, and casinoProcess() reads it to decide which way the next switch goes.
    Game::getInstance()->isTouchLocked = true;
}

// The reverse of consinoBtnCallback(): it has to undo the hiding, the lock and the stopped music
// together, or the battlefield would return silent or deaf to touches.
void TitleScene::GameBtnCallback(engine::Node*) {
    gameNode->show();
    casinoDialog->hide();
    Game::getInstance()->isTouchLocked = false;
    playStageMusic();
    isCasinoShown = false;
}

static bool casinoOnScreen(consinoDialog* casino) {
    return casino && casino->casinoLayer && casino->casinoLayer->isVisible();
}

void TitleScene::setWarningEnable(bool on) {
    if (!emergencyStrip02 || !emergencyStrip01) return;
    // Over the casino or with the battlefield hidden the strips never show, even when
    // they were blinking before.
    if (!gameNode || !gameNode->rootNode->isVisible() || casinoOnScreen(casinoDialog)) on = false;
    // The visibility of one strip serves as the state of both. update() calls this in every frame,
    // so without the early return the blinking would restart each time from opacity 0 and the
    // strips would never become readable.
    if (emergencyStrip02->isVisible() == on) return;
    emergencyStrip02->setVisible(on);
    emergencyStrip01->setVisible(on);
    emergencyStrip02->stopAllActions();
    emergencyStrip01->stopAllActions();
    if (!on) return;
    // Both start invisible and run the same two-second cycle half a turn apart. The first strip
    // fades in while the other's opening fade-out has nothing to do, so from then on one brightens
    // as the other dims.
    emergencyStrip02->setOpacity(0);
    emergencyStrip01->setOpacity(0);
    emergencyStrip02->runAction(engine::RepeatForever::create(
        engine::Sequence::create({engine::FadeIn::create(0.5f), engine::DelayTime::create(0.5f),
                                  engine::FadeOut::create(0.5f), engine::DelayTime::create(0.5f)})));
    emergencyStrip01->runAction(engine::RepeatForever::create(
        engine::Sequence::create({engine::FadeOut::create(0.5f), engine::DelayTime::create(0.5f),
                                  engine::FadeIn::create(0.5f), engine::DelayTime::create(0.5f)})));
}

void TitleScene::Loading() {
    const float cx = Game::SCREEN_CENTER.x, cy = Game::SCREEN_CENTER.y;
    loadingBackground = engine::Sprite::create("Ads/5e696e.png");
    // Fills the screen whatever the picture's size (the shipped one is a single pixel).
    const engine::Size bg = loadingBackground->getContentSize();
    // The lower bound of 1 avoids a division by zero for a picture without size. A one-pixel
    // picture on a screen 640 wide is scaled by 640.
    loadingBackground->setScale(Game::SCREEN_SIZE.x / std::max(bg.width, 1.f),
                                Game::SCREEN_SIZE.y / std::max(bg.height, 1.f));
    loadingBackground->setPosition(cx, cy);
    loadingBackground->setColor(engine::Color3B::BLACK);
    addChild(loadingBackground, 1000);
    // The timer is an action of the cover itself. Removing the cover early would cancel it, and
    // then neither the touch lock nor isLoading would be cleared.
    loadingBackground->runAction(after(5.5f, [this]() { LoadingCallback(); }));

    loadingSplash = engine::Sprite::create("UI/Splash.png");
    loadingSplash->setPosition(cx, cy + 45);
    addChild(loadingSplash, 1001);

    const float k = (Game::getLanguage() == "ja") ? 10.f : 0.f;
    loadingLabel = engine::Label::createWithTTF("Now Loading......", Game::getInstance()->fontNameSub, 30);
    // Anchored at the left, so the text stays still while update() adds dots at its right end.
    loadingLabel->setAnchorPoint(engine::Vec2(0, 0.5f));
    loadingLabel->setTextColor(engine::Color4B::WHITE);
    loadingLabel->setPosition(loadingBackground->getPositionX() + 80 - k, loadingBackground->getPositionY() - 170);
    addChild(loadingLabel, 1001);

    Game::getInstance()->isTouchLocked = true;
    isLoading = true;
    // Zero makes the first frame below it change the dots at once instead of after a full
    // interval.
    loadingDotTime = 0;
}

void TitleScene::LoadingCallback() {
    // The lock is dropped without asking who else may want it. This is why update() holds
    // TutorialProcess() back while isLoading is set: a page opened during loading would lose its
    // lock here.
    Game::getInstance()->isTouchLocked = false;
    isLoading = false;
    if (loadingBackground) loadingBackground->removeFromParentAndCleanup(true);
    if (loadingLabel) loadingLabel->removeFromParentAndCleanup(true);
    if (loadingSplash) loadingSplash->removeFromParentAndCleanup(true);
    // update() tests loadingLabel before writing to it, so the pointers must not keep pointing at
    // removed nodes.
    loadingBackground = nullptr;
    loadingLabel = nullptr;
    loadingSplash = nullptr;
    playStageMusic();
}

void TitleScene::ShowMsgBox(const std::string& text) {
    engine::Node* content = engine::Node::create();
    engine::Label* label = engine::Label::createWithTTF(text, Game::getInstance()->fontName, 30);
    label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    content->addChild(label, 1);
    // The box is built on first use and then kept for reuse, while the content node is new for
    // each message.
    if (!msgDialog) {
        msgDialog = new CommonDialog();
        msgDialog->Init();
        if (msgDialog->rootNode) addChild(msgDialog->rootNode, 1500);
    }
    msgDialog->show(true, content);
}

// This and the sprite version end the floating-number sequences. Without them the faded nodes
// would stay in the scene and pile up.
void TitleScene::removeLabelCallBack(engine::Node*, engine::Node* label) {
    if (label) label->removeFromParentAndCleanup(true);
}

void TitleScene::removeSpriteCallBack(engine::Node*, engine::Node* sprite) {
    if (sprite) sprite->removeFromParentAndCleanup(true);
}

void TitleScene::btnEmptyCallBack(engine::Node*) {}
void TitleScene::nullbtnCallback(engine::Node*) {}

void TitleScene::MoveToBottomBtnCallback(engine::Node*) {
    AudioManager::getInstance()->playSfx(kSfxCursor, false);
    gameNode->moveToBottom();
}

void TitleScene::MoveToTopBtnCallback(engine::Node*) {
    AudioManager::getInstance()->playSfx(kSfxCursor, false);
    gameNode->moveToTop();
}

void TitleScene::recordBtnCallback(engine::Node*) {
    Game* g = Game::getInstance();
    // The menu is disabled through the lock once per frame, at the start of update(). A lock taken
    // later in the same frame is not in the menu yet, so it is asked again here, along with a
    // running special summon.
    if (g->isTouchLocked || g->isSpecialSummon) return;
    AudioManager::getInstance()->playSfx(kSfxCursor, false);
    recordDialog->show();
}

void TitleScene::soundBtnCallback(engine::Node*) {
    AudioManager* audio = AudioManager::getInstance();
    if (audio->getAudio()) {
        soundButton->setNormalImageFile("UI/btn_sound_off.png");
        soundButton->setSelectedImageFile("UI/btn_sound_off_press.png");
        // Playing sounds are stopped while audio is still on, and in the other branch audio is
        // switched on before the music is requested. The request would otherwise be made with
        // sound off.
        audio->stopAll();
        audio->setAudio(false);
    } else {
        soundButton->setNormalImageFile("UI/btn_sound_on.png");
        soundButton->setSelectedImageFile("UI/btn_sound_on_press.png");
        audio->setAudio(true);
        playStageMusic();
    }
}

void TitleScene::focusBtnCallback(engine::Node*) {
    if (Game::getInstance()->isTouchLocked) return;
    AudioManager::getInstance()->playSfx(kSfxCursor, false);
    // The strips double as buttons: with a fireball under way the view goes to it, and otherwise,
    // also when there is no boss, to the top.
    BossAI* boss = gameNode->layerManager->boss;
    if (boss && boss->isFireEnemy())
        gameNode->movetoEmemy();
    else
        gameNode->moveToTop();
}

void TitleScene::FadeInEffect() {
    if (hiddenBossCover) hiddenBossCover->runAction(engine::FadeIn::create(1.0f));
}

void TitleScene::FadeOutEffect() {
    if (hiddenBossCover) hiddenBossCover->runAction(engine::FadeOut::create(1.0f));
}

// --- the per-frame step ------------------------------------------------------------------------------

void TitleScene::update(float dt) {
    // The numbered steps depend on their order. Input is set from the lock first, so a lock taken
    // further down works on the menu from the next frame on, and the tutorial runs before the
    // battlefield so that its changes count in the same frame.
    Game* g = Game::getInstance();
    LayerManager* lm = gameNode->layerManager;
    BossAI* boss = lm->boss;
    const bool casinoShown = casinoOnScreen(casinoDialog);

    // The player learns once that progress is not reaching the store.
    if (DataManager::getInstance()->takeCannotSaveNotice())
        ShowMsgBox(DataManager::cannotSaveMessage());

    // 1. HUD and touch lock.
    hudMenu->setEnabled(!g->isTouchLocked);
    gameNode->setTouchEnable(!g->isTouchLocked);

    // 2. Fireball warnings.
    gameNode->setWarningEnable(g->isBossAttacking);
    setWarningEnable(g->isBossAttacking);

    // 3-4. Power and gold numbers.
    const std::string powerText = GetStringByScore(shownPower(g->battlePower, g->morale));
    powerLabel->setString(powerText);
    // The label is centred and its glyph cells are 18 wide, so half the text is 9 per character.
    // With six characters the signs start 54 + 10 points from the label's centre, on either side.
    const float n = static_cast<float>(powerText.size());
    powerSign->setPositionX(powerLabel->getPositionX() - 9 * n - halfW(powerSign) - 10);
    perSecondSign->setPosition(powerLabel->getPositionX() + 9 * n + halfW(perSecondSign) + 10,
                               powerLabel->getPositionY());
    // Gold is kept in tenths: a stored 12345 is shown as 1234.
    goldLabel->setString(GetStringByScore(g->gold / 10));
    goldUnitSign->setPositionX(goldLabel->getPositionX() + halfW(goldLabel) + halfW(goldUnitSign) + 10);

    // 5. Offline catch-up.
    checkSaveProcress();

    // 6. Under-powered sign.
    const int floors = std::clamp(g->enabledLayers, 1, 10);
    // The clamp to 1 to 10 floors keeps the index within the ten thresholds, also if the stored
    // count is 0 or beyond the last floor.
    underPoweredSign->setVisible(isUnderPowered(underPoweredThreshold[floors - 1], g->battlePower, g->morale));

    // 7. Screen shake.
    if (g->shakeTime > 0) {
        g->shakeTime -= dt;
        gameNode->rootNode->setPosition(fgRangeRand(-30, 30), fgRangeRand(-30, 30));
        // The last shaking frame puts the field back to exactly 0, 0. Otherwise it would stay at
        // the last random offset, up to 30 points off.
        if (g->shakeTime <= 0) gameNode->rootNode->setPosition(0, 0);
    }

    // 8. Scroll buttons.
    const float offset = gameNode->GetOffsetY();
    const bool fieldShown = gameNode->rootNode->isVisible();
    // Offsets become more negative as the view scrolls up. With a lowest offset of -1500 the
    // button to the bottom appears below -500 and the one to the top disappears below -1200, so
    // both are offered in between.
    moveToBottomButton->setVisible(offset < -500 && !lm->spUnitManager->checkUsingSpUnit() && fieldShown &&
                                   !casinoShown);
    const bool hideTop = offset < gameNode->GetMinOffsetY() + 300 || emergencyStrip02->isVisible() ||
                         !fieldShown || casinoShown;
    moveToTopButton->setVisible(!hideTop);

    // 9-11. Boss HP and the boss's requests.
    BossHpProress();
    if (boss->moveToTopRequest) {
        gameNode->moveToTop();
        // The boss raises such a flag and this step takes it down once served. If it stayed up,
        // the view would be sent to the top again in every frame.
        boss->moveToTopRequest = false;
    }
    if (boss->pauseRequest) {
        g->isTouchLocked = true;
        boss->pauseRequest = false;
    }

    // 12-13. Cool-downs.
    DataManager* store = DataManager::getInstance();
    // Saved with every step, so that closing the game does not restart the wait. The last step can
    // end slightly below zero, which is why readers must test for zero or less and not for
    // equality.
    if (g->casinoCooldown > 0) {
        g->casinoCooldown -= dt;
        store->saveData("CASINO_SHOW_COURT", g->casinoCooldown, true);
    }
    if (screenshotCooldown > 0) {
        screenshotCooldown -= dt;
        store->saveData("SCREEN_CAPTURE_COURT", screenshotCooldown, true);
    }

    // 14. Loading dots.
    if (isLoading && loadingLabel) {
        loadingDotTime -= dt;
        if (loadingDotTime < 0) {
            loadingDotTime = 0.2f;
            // Runs through one to six dots and back to one, a step every 0.2 seconds, so the label
            // is never without a dot.
            loadingDotCount = (loadingDotCount >= 6) ? 1 : loadingDotCount + 1;
            loadingLabel->setString("Now Loading" + std::string(static_cast<size_t>(loadingDotCount), '.'));
        }
    }

    // 15-16. Tutorial and the battlefield.
    if (!isLoading) TutorialProcess();
    gameNode->update(dt);

    // 17. Record book.
    if (recordDialog->rootNode && recordDialog->rootNode->isVisible()) recordDialog->update();

    // 18. Dialog ad.
    if (dialogAdCountdown > 0) {
        dialogAdCountdown -= dt;
        // Reached in the one frame where the count crosses zero. It then stays at or below zero
        // and nothing more happens until it is armed again.
        if (dialogAdCountdown <= 0) AdsManager::getInstance()->showDialogAdsNow();
    }

    // 19-20. House ad and ranking.
    AdsManager::getInstance()->update(dt, this);
    ProcessRanking(dt);

    // 21. Autosave.
    if (autosaveTime <= 0) {
        // Game progress and boss HP are saved together about every five seconds, so the two stored
        // states belong to the same moment.
        autosaveTime = 5.0f;
        g->SaveProcess();
        SaveBossHpProcess();
    } else {
        autosaveTime -= dt;
    }

    // 22-24. Special unit, casino switch, summon.
    spUnitprocess();
    casinoProcess();
    if (lm->getSummonCreateFlag()) {
        createSummonSp();
        // Taken down after the summon was made, so that one request creates one unit.
        lm->resetSummonCreateFlag();
    }

    // 25-26. Badges.
    newBadge->setVisible(AchManager::getInstance()->isAnyNewAch());
    // One reading of the clock serves two steps: the bonus badge, which returns 3600 seconds after
    // the last share, and the video button.
    const int64_t now = engine::nowSeconds();
    // A stored share time is any 64-bit number; the difference must not overflow.
    screenshotBonusBadge->setVisible(sat::sub(now, g->shareTime) >= 3600 && g->tutorialStatus > 24);

    // 27. Video button.
    applyVideoClock(now);

    // 28. Web-view ads.
    const bool anyDialog = isCasinoShown || isCrystalDialogShown || isEndingShown || isKillBossShown ||
                           isLayerPopupShown || isRecordShown || isDailyRewardShown || isReviewShown ||
                           isVideoDialogShown || isRewardDialogShown;
    AdsManager* ads = AdsManager::getInstance();
    if (!anyDialog && tutorialStep > 24 && !isLoading) {
        // The current state is asked first, so the ads are shown or hidden on a change and not
        // requested anew in each frame.
        if (!ads->isWebViewAdsVisible(0)) ads->showWebViewAds(this);
    } else if (ads->isWebViewAdsVisible(0)) {
        ads->hideWebViewAds();
    }

    // 29-30. Crystal dialog clock and house-ad icon.
    if (isCrystalDialogShown) crystalDialog->updateVideoTime();
    processKvnAds(dt);
}

// --- morale ----------------------------------------------------------------------------------------------

void TitleScene::MoraleAddSpeedCallback(engine::Node*) {
    Game* g = Game::getInstance();
    float delay = 1.0f;
    // At the cap nothing is added, but the chain keeps checking once a second, so morale starts to
    // climb again after something has lowered it.
    if (g->morale + 1 > 150) {
        g->morale = 150;
    } else {
        // A value under the floor is lifted before the step is added: 30 becomes 50 and then 51.
        // Until tutorial step 25 the value stands still while the chain goes on running.
        if (g->morale < 50) g->morale = 50;
        if (tutorialStep > 24) {
            g->morale += 1;
            DataManager::getInstance()->saveData("MY_MORALE_SPEED", g->morale, true);
        }
        moraleBadge->setTexture(moraleBadgePicture(g->morale));
        // Morale gains a point a second up to 100 and a point every six seconds after that. From
        // 50 it needs about 50 seconds to reach 100 and roughly another 300 to reach 150.
        delay = (g->morale >= 100) ? 6.0f : 1.0f;
    }
    setLabelColor(g->morale);
    // Exactly one follow-up is queued per call, on every path through the function. An early
    // return above would end morale growth for the rest of the scene.
    runAction(after(delay, [this]() { MoraleAddSpeedCallback(this); }));
}

void TitleScene::setLabelColor(int morale) {
    const char* glyphs = powerGlyphsFor(morale);
    const char* second = perSecondSignFor(morale);
    // A morale outside the colour bands changes nothing, and neither does a call before the label
    // exists.
    if (!glyphs || !second || !powerLabel) return;
    perSecondSign->setTexture(std::string(second));
    if (powerGlyphSheet == glyphs) return;
    // A char-map label keeps its sheet, so a new colour means a new label in its place.
    Game* g = Game::getInstance();
    engine::Label* next = engine::Label::createWithCharMap(GetStringByScore(shownPower(g->battlePower, g->morale)),
                                                           glyphs, 18, 22, ',');
    // Position, anchor and draw order are read from the old label before it is removed, as removal
    // can free it. powerLabel is replaced here, so no other code should hold on to a copy of the
    // pointer.
    next->setPosition(powerLabel->getPosition());
    next->setAnchorPoint(powerLabel->getAnchorPoint());
    const int z = powerLabel->getLocalZOrder();
    powerLabel->removeFromParentAndCleanup(true);
    powerLabel = next;
    powerGlyphSheet = glyphs;
    addChild(powerLabel, z);
}

// Indexed by the number of unlocked floors minus one. isUnderPowered() works with a fifth of
// these: the fourth floor's 1000 means the sign shows up to a power of 200, and the first floor's
// 0 means it shows only without power. It must be filled before the first update().
void TitleScene::initNeededPower() {
    const int64_t thresholds[10] = {0, 25, 100, 1000, 7500, 40000, 200000, 750000, 5000000, 75000000};
    for (int i = 0; i < 10; ++i) underPoweredThreshold[i] = thresholds[i];
}

// --- boss HP display ---------------------------------------------------------------------------------------

void TitleScene::BossHpProress() {
    Game* g = Game::getInstance();
    BossAI* boss = gameNode->layerManager->boss;
    const int64_t c = boss->HpChangeByRecoveryOrCannon();
    const int64_t taken = boss->HpTakenBySummon();
    // A negative change stands for gold, in tenths: -250 floats up as 25. INT64_MIN has no
    // positive counterpart in 64 bits, so INT64_MAX takes its place before the division.
    if (c < 0) {
        screenGlow->runAction(engine::Sequence::create({engine::FadeIn::create(0.2f), engine::FadeOut::create(0.2f)}));
        // The whole gold that was paid, as the gold counter counts it.
        const int64_t gained = (c == INT64_MIN ? INT64_MAX : -c) / 10;
        engine::Label* label = engine::Label::createWithCharMap(GetStringByScore(gained),
                                                                "UI/numbers/num_text_orange_light.png", 28, 32, ',');
        label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        label->setPosition(goldLabel->getPosition());
        label->setOpacity(0);
        addChild(label, 510);
        const engine::Vec2 down = label->getPosition() - engine::Vec2(0, 100);
        label->runAction(engine::Sequence::create(
            {engine::FadeIn::create(0.2f), engine::EaseInOut(engine::MoveTo::create(1.0f, down), 1.2f),
             engine::FadeOut::create(0.5f),
             engine::CallFunc::create([this, label]() { removeLabelCallBack(this, label); })}));
        engine::Sprite* sign = engine::Sprite::create("UI/numbers/num_text_g_orange.png");
        sign->setPosition(label->getPositionX() + halfW(label) + halfW(sign) + 5, label->getPositionY());
        sign->setOpacity(0);
        addChild(sign, 510);
        const engine::Vec2 signDown = sign->getPosition() - engine::Vec2(0, 100);
        // The same timing and distance as the number's sequence, so that number and unit sign
        // travel as one. Change both together.
        sign->runAction(engine::Sequence::create(
            {engine::FadeIn::create(0.2f), engine::EaseInOut(engine::MoveTo::create(1.0f, signDown), 1.2f),
             engine::FadeOut::create(0.5f),
             engine::CallFunc::create([this, sign]() { removeSpriteCallBack(this, sign); })}));
    }
    const float sy = Game::SCREEN_SIZE.y;
    const int floors = std::clamp(g->enabledLayers, 1, 10);
    // The scroll position above which no numbers appear beside the bar. It moves with the tower:
    // for three floors on a screen 960 high it is -(750 + 905 - 865) = -790. The gold number above
    // is not bound to it.
    const float limit = -(250.0f * static_cast<float>(floors) + 905 - (sy - 100 + 5));
    if ((c != 0 || taken > 0) && gameNode->GetOffsetY() > limit) {
        if (c >= 1) {
            engine::Label* label = engine::Label::createWithCharMap("/" + GetStringByScore(c),
                                                                    "UI/numbers/num_text_yellow.png", 20, 26, ',');
            label->setAnchorPoint(engine::Vec2(0, 0.5f));
            label->setPosition(100, bossHpBar->getPositionY());
            addChild(label, 510);
            // Each floating label removes itself at the end of its own sequence, so the captured
            // pointer is used while the label is still in the scene.
            label->runAction(engine::Sequence::create(
                {engine::EaseInOut(engine::MoveBy::create(0.5f, engine::Vec2(0, -40)), 0.8f),
                 engine::FadeOut::create(0.5f),
                 engine::CallFunc::create([this, label]() { removeLabelCallBack(this, label); })}));
        }
        // Beside the bar, the HP a summon took: gold alone (a shot-down fireball, a reward)
        // takes none.
        if (taken > 0 && !boss->isKillChance()) {
            engine::Label* label = engine::Label::createWithCharMap(
                "-" + GetStringByScore(taken), "UI/numbers/num_text_red.png", 20, 26, ',');
            label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            label->setPosition(100, bossHpBar->getPositionY());
            label->setOpacity(0);
            addChild(label, 510);
            // Both numbers start at the same height beside the bar; the short delay lets the
            // yellow one move off first when they come in the same frame.
            label->runAction(engine::Sequence::create(
                {engine::DelayTime::create(0.2f), engine::FadeIn::create(0.1f),
                 engine::EaseInOut(engine::MoveBy::create(0.5f, engine::Vec2(0, -40)), 0.8f),
                 engine::FadeOut::create(0.5f),
                 engine::CallFunc::create([this, label]() { removeLabelCallBack(this, label); })}));
        }
    }

    const int64_t hp = boss->NowBossHp();
    const int64_t maxHp = boss->NowBossMaxHp();
    bossHpValueLabel->setString(GetStringByScore(hp / 10));
    float percent = 0.f;
    // A maximum of 0 leaves the bar empty instead of dividing by zero. 2500 of 10000 gives 25.
    if (maxHp > 0) percent = static_cast<float>(hp) / static_cast<float>(maxHp) * 100.0f;
    bossHpBar->setPercentage(percent);
    const bool killChance = boss->isKillChance();
    // The texture is loaded on a change of state only. bossHpFrameKill must match the picture in
    // place, which is why init() sets it to false along with the normal frame.
    if (killChance != bossHpFrameKill) {
        bossHpFrameKill = killChance;
        bossHpFrame->setTexture(std::string(killChance ? "UI/monster_kill_chance_frame.png" : "UI/monster_hp_frame.png"));
    }
    bossHpCaption->setVisible(!killChance);
    bossHpValueLabel->setVisible(!killChance);
    // The same limit of 300 points as for the button to the top, so near the top of the tower both
    // go away together.
    const bool shown = gameNode->GetOffsetY() >= gameNode->GetMinOffsetY() + 300 && !casinoOnScreen(casinoDialog);
    bossHpFrame->setVisible(shown);
    bossHpBar->setVisible(shown);
}

void TitleScene::SaveBossHpProcess() {
    LayerManager* lm = gameNode ? gameNode->layerManager : nullptr;
    if (!lm || !lm->boss) return;
    char key[64];
    char value[32];
    // The boss level is part of the key, so each level keeps its own HP. For level 12 the key is
    // "MY_BOSS_HP_BY_LEVEL_[12]", and whoever loads it must build the very same text, brackets
    // included.
    std::snprintf(key, sizeof key, "MY_BOSS_HP_BY_LEVEL_[%d]", Game::getInstance()->bossLevel);
    // Stored as decimal text at full 64-bit range, in the raw unit that the display divides by
    // ten. The longest such number has 20 characters, which fits the buffer.
    std::snprintf(value, sizeof value, "%lld", static_cast<long long>(lm->boss->NowBossHp()));
    DataManager::getInstance()->saveData(key, std::string(value), true);
}

void TitleScene::casinoProcess() {
    Game* g = Game::getInstance();
    if (!g->casinoToggleRequest) return;
    // The lock tells where the player is: the casino holds it, the battlefield normally does not.
    // A request raised while something else holds the lock therefore also leads to the battlefield
    // and releases that lock.
    if (g->isTouchLocked)
        GameBtnCallback(this);
    else
        consinoBtnCallback(this);
    g->casinoToggleRequest = false;
}

// Three minutes, counted down by update().
void TitleScene::PrepareDialogAds() { dialogAdCountdown = 180.0f; }

// --- tutorial driver -----------------------------------------------------------------------------------------

void TitleScene::TutorialProcess() {
    Game* g = Game::getInstance();
    tapFinger->setVisible(g->tutorialFingerShown);
    // The scene works with this copy of the step. It is refreshed here, so while loading lasts it
    // still has the value that init() read.
    tutorialStep = g->tutorialStatus;

    engine::Node* casinoButton = gameNode->casinoButton;
    if (tutorialStep <= 24) {
        hudMenu->setVisible(false);
        if (casinoButton) casinoButton->setVisible(false);
    } else {
        hudMenu->setVisible(true);
        // The casino button returns when its cool-down has run out, and is hidden again as soon as
        // a new one starts.
        if (casinoButton) casinoButton->setVisible(g->casinoCooldown <= 0);
    }
    // Steps 25 to 28 already have the normal HUD but still pass through the page handling below.
    // Beyond them the tutorial is over.
    if (tutorialStep > 28) return;

    const float cx = Game::SCREEN_CENTER.x, cy = Game::SCREEN_CENTER.y;
    const float sx = Game::SCREEN_SIZE.x, sy = Game::SCREEN_SIZE.y;
    const float w = tapFinger->getContentSize().width, h = tapFinger->getContentSize().height;
    // Brings the finger in: invisible at the start point, a wait, a fade-in, then the slide to the
    // target. Running actions are stopped first, since two moves at once would fight over the
    // position.
    auto enter = [this](const engine::Vec2& start, float delay, const engine::Vec2& target) {
        tapFinger->stopAllActions();
        tapFinger->setPosition(start);
        tapFinger->setOpacity(0);
        tapFinger->runAction(engine::Sequence::create({engine::DelayTime::create(delay), engine::FadeIn::create(0.3f),
                                                       engine::MoveTo::create(0.6f, target)}));
    };
    auto moveFinger = [this](const engine::Vec2& target) {
        tapFinger->stopAllActions();
        tapFinger->runAction(engine::MoveTo::create(0.3f, target));
    };
    const bool fingerOut = !g->tutorialFingerShown;
    // Read once before the switch, so a case sees the state from the start of the frame and a
    // sub-step it sets is acted on in a later frame.
    const int sub = g->tutorialSubStep;
    switch (tutorialStep) {
        case 7:
            if (fingerOut && sub == 0) {
                enter(engine::Vec2(sx + w, -h), 0.7f, engine::Vec2(cx, h + 220));
                g->tutorialFingerShown = true;
                // Moving the sub-step on in the same breath makes the entry happen once. Left at
                // its old value, the condition could hold again and start the animation over.
                g->tutorialSubStep = 1;
            }
            break;
        case 9:
            if (fingerOut && sub == 0) {
                tapFinger->setScaleX(-1);
                enter(engine::Vec2(sx, -h), 1.3f, engine::Vec2(sx - w / 2, 624));
                g->tutorialFingerShown = true;
                g->tutorialSubStep = 2;
            } else if (sub == 3) {
                moveFinger(engine::Vec2(sx - 224, h / 2 + 650));
                g->tutorialSubStep = 4;
            } else if (sub == 5) {
                moveFinger(engine::Vec2(cx, cy - 150));
                g->tutorialSubStep = 6;
            }
            break;
        case 14:
            if (fingerOut && sub == 0) {
                tapFinger->setScaleX(-1);
                enter(engine::Vec2(sx, -h), 1.3f, engine::Vec2(cx - w / 2, 644));
                g->tutorialFingerShown = true;
                g->tutorialSubStep = 2;
            } else if (sub == 3) {
                // moveFinger() stops whatever runs, possibly in the middle of the fade-in, so full
                // opacity is set by hand. Otherwise the finger could stay half transparent.
                tapFinger->setOpacity(255);
                moveFinger(engine::Vec2(cx - w / 2, cy - 150));
                g->tutorialSubStep = 4;
            }
            break;
        case 16:
            if (fingerOut && sub == 0) {
                // Steps 9 and 14 leave the finger mirrored, so it is turned back here.
                tapFinger->setScaleX(1);
                enter(engine::Vec2(sx, -h), 3.5f,
                      sy > 960 ? engine::Vec2(cx, cy - 260) : engine::Vec2(cx, cy - 340));
                g->tutorialFingerShown = true;
                g->tutorialSubStep = 1;
            }
            break;
        default:
            break;
    }

    auto openPage = [this, g](int page) {
        // The driver comes by in every frame. While a page is open this returns at once, so the
        // page is neither restarted nor the lock taken again.
        if (tutorialDialog->isShown) return;
        tutorialDialog->show(page);
        g->isTouchLocked = true;
    };
    switch (tutorialStep) {
        case 0:
        case 8:
        case 10:
        case 13:
        case 17:
            openPage(tutorialStep);
            break;
        case 3:
            // The lock is renewed in each frame of this step, but the scroll is started once;
            // repeating it would keep restarting the movement.
            g->isTouchLocked = true;
            if (!tutorialScrolledTop) {
                gameNode->moveToTop();
                tutorialScrolledTop = true;
            }
            break;
        case 4:
            // The test is needed here as well as in openPage(), because otherwise the view would
            // be sent to the bottom again in every frame while the page is open.
            if (!tutorialDialog->isShown) {
                gameNode->moveToBottom();
                openPage(4);
            }
            break;
        case 12:
            // Renewed for as long as the step lasts, so a release made elsewhere does not hold
            // beyond the next frame. The lock can go once the step has changed.
            g->isTouchLocked = true;
            break;
        case 15:
            if (!tutorialDialog->isShown) {
                openPage(15);
                // Cleared only as the page opens. Code that arms the attack while the page is up
                // is not overruled in the following frames.
                gameNode->layerManager->tutorialAttackArmed = false;
                g->isTouchLocked = true;
            }
            break;
        default:
            // A launch at a page that is read on from an earlier one: no step opens it, so
            // the group starts again from its first page.
            if (TutorialDialog::openingPageOf(tutorialStep) >= 0) openPage(TutorialDialog::openingPageOf(tutorialStep));
            break;
    }
}

// The offline catch-up and the special unit's charges are in TitleSceneCatchUp.cpp.

// --- login bonus, prompts, video, sharing and ranking (kept minimal) --------------------------------------------

// The login bonus and the rating prompts are in TitleSceneBonus.cpp.
// The video button, the delayed interstitial and the house-ad icon are in TitleSceneVideo.cpp;
// sharing and the ranking button in TitleSceneShare.cpp.
