/*
 * Shows the victory popup over a picture of the battlefield and, when it closes, decides what
 * follows. scene() creates the layer, whose init() starts the music, and then loadSp() builds the
 * popup from the figures that initDesc() works out. Those figures are differences between the
 * game's running totals and the totals saved when the previous victory screen closed. The close
 * button and a successful share both end in gotoMain(), which runs once, saves the new totals for
 * the next battle and may push an ending.
 */
#include "dialogs/KillBossScene.h"

#include <cstdio>

#include "GameEngine/AdsManager.h"
#include "GameEngine/AudioManager.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "GameEngine/LocalizedString.h"
#include "battle/Saturating.h"
#include "core/AchManager.h"
#include "core/BattleRecManager.h"
#include "core/Game.h"
#include "core/GameTables.h"
#include "dialogs/DialogNode.h"
#include "dialogs/EndingScene.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "scene/TitleScene.h"

namespace {

// The running totals and the time as they stood when the last victory screen closed: gotoMain
// writes them and initDesc subtracts them. With 1000 casualties stored and 1250 now, the popup
// shows 250.
constexpr const char* kCasualtiesKey = "OLD_TOTAL_CASUALTIES_IN_THIS_BATTLE";
constexpr const char* kSummonsKey = "OLD_TOTAL_CANNON_ATTACK_IN_THIS_BATTLE";
constexpr const char* kFinishTimeKey = "OLD_BATTLE_FINISH_TIME";
constexpr const char* kCloseSound = "sounds/SFX/cursor20.wav";
constexpr const char* kShareSound = "sounds/SFX/cursor18.wav";
constexpr int kLastBossLevel = 11;  // the level after the tenth boss
constexpr int kReviewLevel = 3;     // the level after the second boss
constexpr int kAchAllBosses = 9;
constexpr int kAchLastDarkLord = 11;
constexpr int kLastBossRecord = 14;  // the record of boss type 15

// The 64-bit totals are stored as text; storedInt64 turns them back into numbers.
std::string int64Text(int64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    return buf;
}

int64_t storedInt64(const char* key, const std::string& def) {
    return Game::toInt64(DataManager::getInstance()->loadData(key, def, true));
}

}  // namespace

engine::Scene* KillBossScene::scene(engine::Texture* texture) {
    KillBossScene* layer = create();
    // The picture must be set before the popup is built, so loading it and building the screen are
    // one step after init(). If create() fails, the result is an empty scene.
    if (layer) layer->loadSp(texture);
    return dialog::sceneHolding(layer);
}

KillBossScene* KillBossScene::create() { return dialog::createLayer<KillBossScene>(); }

bool KillBossScene::init() {
    if (!Layer::init()) return false;
    AudioManager* audio = AudioManager::getInstance();
    audio->stopBgm();
    audio->playBgm(Game::getInstance()->bossLevel == kLastBossLevel ? "sounds/BGM/252-08.mp3"
                                                                      : "sounds/BGM/196-67.mp3",
                   false);
    // Counted down by update(), which then switches to the stage music. isBgmPending stays true
    // until that switch, wherever it happens, so it is made only once.
    bgmTimer = kBgmDelay;
    isBgmPending = true;
    scheduleUpdate();
    return true;
}

void KillBossScene::loadSp(engine::Texture* texture) {
    // Without a picture of the battlefield the popup still comes, so the screen can be closed.
    if (texture) screenshotSprite = engine::Sprite::createWithTexture(texture);
    initScene();
}

// Differences can be negative when a total is lower than its stored base; they are shown as 0.
std::string KillBossScene::GetStringByComment(int64_t value) { return Game::GetStringByComment(value < 0 ? 0 : value); }

// Gives HH:MM:SS, with a negative time shown as zero. For 3725 s: h = 1, m = 62 - 60 = 2, r = 3725
// - 120 - 3600 = 5, so "01:02:05". The first hour field is not cut to one digit, so 100 hours
// reads "100:00:00".
std::string KillBossScene::battleTimeText(int64_t seconds) {
    const long long s = seconds < 0 ? 0 : seconds;
    const long long h = s / 3600;
    const long long m = s / 60 - 60 * h;
    const long long r = s - 60 * m - 3600 * h;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld%lld:%lld%lld:%lld%lld", h / 10, h % 10, m / 10, m % 10, r / 10, r % 10);
    return buf;
}

std::string KillBossScene::bossNameOf(int32_t type) const {
    // Types count from 1 and the table from 0. The 0 loaded when no type was stored falls outside
    // and gives an empty name.
    if (type < 1 || type > kBossTypes) return "";
    return bossNames[type - 1];
}

void KillBossScene::initDesc() {
    Game* g = Game::getInstance();
    DataManager* store = DataManager::getInstance();
    static const char* const kCaptions[kRows] = {"倒したモンスター:", "死者の数:", "現在の攻撃力:",
                                                 "召還精霊による攻撃:", "戦闘時間:", ""};
    for (int j = 0; j < kRows; ++j) captionTexts[j] = kCaptions[j];
    for (int t = 0; t < kBossTypes; ++t) bossNames[t] = myBossNameStr[t];

    char key[64];
    // bossLevel has already moved on to the next boss, so the beaten one is a level lower: at
    // level 11 the key is "MY_BOSS_TYPE_[10]".
    std::snprintf(key, sizeof key, "MY_BOSS_TYPE_[%d]", g->bossLevel - 1);
    beatenBossType = store->loadData(key, 0, true);

    const int64_t casualtiesBase = storedInt64(kCasualtiesKey, "0");
    const int64_t summonsBase = storedInt64(kSummonsKey, "0");
    // Before the first victory has been stored, the battle time counts from the first start of the
    // game.
    const int64_t finishTime = Game::storedTime(storedInt64(kFinishTimeKey, int64Text(g->firstStartTime)));
    const int64_t elapsed = sat::sub(engine::nowSeconds(), finishTime);

    // Kept in a member because the share text names the same number as the popup, so it is limited
    // to zero here and not only when shown.
    casualtiesGrowth = sat::sub(g->casualtiesInBattle, casualtiesBase);
    if (casualtiesGrowth < 0) casualtiesGrowth = 0;
    const int64_t power = (g->battlePower > 0 && g->morale > 0) ? sat::percentOf(g->battlePower, g->morale) : 0;

    valueTexts[0] = bossNameOf(beatenBossType);
    valueTexts[1] = GetStringByComment(casualtiesGrowth);
    valueTexts[2] = GetStringByComment(power);
    // Needs no limit of its own, since GetStringByComment turns a negative difference into 0.
    valueTexts[3] = GetStringByComment(sat::sub(g->cannonAttacksInBattle, summonsBase));
    valueTexts[4] = battleTimeText(elapsed);
    valueTexts[5] = "";
}

void KillBossScene::initScene() {
    initDesc();
    Game* g = Game::getInstance();

    if (screenshotSprite) {
        screenshotSprite->setPosition(Game::SCREEN_CENTER);
        screenshotSprite->setScaleY(-1.f);  // rendered textures come upside down
        addChild(screenshotSprite, 0);
    }

    // Everything in the popup is placed relative to this node, so it can be moved and scaled as a
    // whole.
    engine::Node* container = engine::Node::create();

    engine::Sprite* frame = engine::Sprite::create("UI/menu_popup_window_L.png");
    const float W = frame->getContentSize().width;
    const float H = frame->getContentSize().height;
    // The layout takes Fx and Fy as the frame's centre, so Fy + H / 2 is its top edge and Fy - H /
    // 2 its bottom, at -100. For a frame 600 high, Fy is 200 and the top is at 500.
    frame->setPosition(0, H / 2 - 100);
    container->addChild(frame, 0);
    const float Fx = frame->getPositionX();
    const float Fy = frame->getPositionY();

    engine::Sprite* figure = engine::Sprite::create("UI/victry_01.png");
    const float w = figure->getContentSize().width;
    const float h = figure->getContentSize().height;
    // Leaves 10 between the figure and the frame's left edge and 30 between it and the top.
    figure->setPosition(-W / 2 + w / 2 + 10, Fy + H / 2 - h / 2 - 30);
    container->addChild(figure, 1);
    engine::Animation* cheer = engine::Animation::create({"UI/victry_01.png", "UI/victry_02.png"}, 0.2f);
    cheer->setRestoreOriginalFrame(false);
    figure->runAction(engine::RepeatForever::create(engine::Animate::create(cheer)));

    engine::Sprite* title = engine::Sprite::create("UI/ttl_victry.png");
    const float t = title->getContentSize().width;
    title->setPosition(figure->getPositionX() + w / 2 + t / 2 + 10, figure->getPositionY());
    container->addChild(title, 1);

    engine::MenuItemImage* close = engine::MenuItemImage::create(
        "UI/btn_close.png", "UI/btn_close.png", [this](engine::Node* sender) { cancelBtnCallback(sender); });
    close->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    close->setPosition(Fx + W / 2 - 15, Fy + H / 2);
    engine::Menu* closeMenu = engine::Menu::create({close});
    closeMenu->setPosition(0, 0);
    container->addChild(closeMenu, 500);

    engine::MenuItemImage* share =
        engine::MenuItemImage::create("UI/btn_share_win.png", "UI/btn_share_win_press.png",
                                      [this](engine::Node* sender) { captureBtnCallback(sender); });
    const float a = share->getContentSize().width;
    const float b = share->getContentSize().height;
    share->setPosition(Fx, Fy - H / 2 + b / 2 + 20);
    engine::Menu* shareMenu = engine::Menu::create({share});
    shareMenu->setPosition(0, 0);
    container->addChild(shareMenu, 0);

    engine::Sprite* badge = engine::Sprite::create("UI/btn_crear_bonus_jp.png");
    const float c = badge->getContentSize().width;
    badge->setAnchorPoint(engine::Vec2(0, 0));
    // Anchored at its lower left corner, so it pulses from that corner. It starts at half the
    // button's height and, at full size, reaches past the button's right edge by half its own
    // width less 10.
    badge->setPosition(share->getPositionX() + a / 2 - c / 2 - 10, share->getPositionY());
    container->addChild(badge, 500);
    badge->runAction(engine::RepeatForever::create(
        engine::Sequence::create({engine::ScaleTo::create(0.5f, 0.8f), engine::ScaleTo::create(0.5f, 1.0f)})));

    for (int j = 0; j < kRows; ++j) {
        // The first row is 150 below the frame's top and each further row 30 lower, so the fifth
        // is at 270.
        const float y = Fy + H / 2 - 150 - 30.f * static_cast<float>(j);
        // Caption and value boxes are both 420 wide and overlap. The caption box begins at Fx -
        // 255 with its text to the left, the value box ends at Fx + 240 with its text to the
        // right, so the texts stay apart as long as both are short.
        const struct {
            const std::string& text;
            float x;
            engine::TextHAlignment align;
        } cells[2] = {{captionTexts[j], Fx - 45, engine::TextHAlignment::LEFT},
                      {valueTexts[j], Fx + 30, engine::TextHAlignment::RIGHT}};
        for (const auto& cell : cells) {
            engine::Label* label = engine::Label::createWithTTF(cell.text, g->fontNameSub, 20, engine::Size(420, 26),
                                                                cell.align, engine::TextVAlignment::TOP);
            label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            label->setPosition(cell.x, y);
            label->setColor(engine::Color3B::WHITE);
            container->addChild(label, 500);
        }
    }

    container->setPosition(Game::SCREEN_CENTER.x, Game::SCREEN_CENTER.y + 50);
    addChild(container, 500);
    container->setScale(0.f);
    container->runAction(engine::EaseInOut(engine::ScaleTo::create(0.5f, 1.f), 3.f));
}

void KillBossScene::onEnter() {
    Layer::onEnter();
    // Set before the early return below, so the main scene is told in the tutorial as well.
    if (TitleScene* main = TitleScene::getInstance()) main->isKillBossShown = true;
    // No banners are shown up to status 24. Beating the tenth boss sets 25 in gotoMain.
    if (Game::getInstance()->tutorialStatus <= 24) return;
    AdsManager* ads = AdsManager::getInstance();
    if (!CommonFunction::getInstance()->isTablet()) {
        ads->hideBanner("0");
        ads->showBanner("1");
    } else if (Game::getLanguage() == "ja") {
        ads->showBanner("0");
    } else {
        ads->showBanner();
    }
}

void KillBossScene::onExit() {
    // A house ad shown over this screen leaves with it, and the banners it hid come back.
    if (AdsManager* ads = AdsManager::peekInstance()) ads->removeHouseAdsFrom(this);
    Layer::onExit();
}

void KillBossScene::update(float dt) {
    // At level 11 the victory music is not replaced here; it plays on until gotoMain changes it.
    if (Game::getInstance()->bossLevel <= 10) {
        if (isBgmPending && bgmTimer > 0) bgmTimer -= dt;
        // At or past zero: a timer that lands on exactly 0 must not hold the music back.
        if (isBgmPending && bgmTimer <= 0) {
            TitleScene::playStageMusic();
            isBgmPending = false;
        }
    }
    AdsManager::getInstance()->update(dt, this);
}

void KillBossScene::cancelBtnCallback(engine::Node* sender) {
    (void)sender;
    if (isClosed) return;
    AudioManager::getInstance()->playSfx(kCloseSound, false);
    gotoMain();
}

void KillBossScene::captureBtnCallback(engine::Node* sender) {
    (void)sender;
    // A press after closing would start a capture of whatever scene is then on screen.
    if (isClosed) return;
    AudioManager::getInstance()->playSfx(kShareSound, false);
    // The completion may come after the screen has closed and been popped: it keeps the
    // layer alive until then and finds it closed.
    engine::RefPtr<KillBossScene> self(this);
    engine::Director::instance().captureScreen(
        "screenshot.png", [self](bool ok, const std::string& path) { self->saveFileComplete(ok, path); });
}

void KillBossScene::saveFileComplete(bool success, const std::string& filePath) {
    // Of several captures asked for before closing, the first to succeed shares and closes the
    // screen; the later ones end here.
    if (isClosed) return;
    // A failed capture leaves the screen open, so the player can try again or close it.
    if (!success) {
        engine::log("TitleScene::saveFileComplete Screenshot failed.");
        return;
    }
    engine::log("TitleScene::saveFileComplete Screenshot succeed. %s", filePath.c_str());
    const std::string link = "http://" + LocalizedString("SHARE_URL_AND", "ERROR");
    const std::string name = bossNameOf(beatenBossType);
    char line[512];
    std::snprintf(line, sizeof line, "いま！%lld人の勇者達の犠牲によって！%sは倒された！",
                  static_cast<long long>(casualtiesGrowth), name.c_str());
    const std::string text = std::string(line) + "\n＃ブラッケンホールド";
    const std::string appName = LocalizedString("APP_NAME", "ERROR");
    CommonFunction* bridge = CommonFunction::getInstance();
    bridge->setGameShareInfo(appName.c_str(), text.c_str(), link.c_str(), filePath.c_str());
    bridge->showGameShareTwitter();
    Game* g = Game::getInstance();
    // Raised before gotoMain, so it is already set when the main scene comes back.
    g->isShareBonusPending = true;
    gotoMain();
    g->isTouchLocked = false;
}

void KillBossScene::gotoMain() {
    if (isClosed) return;
    isClosed = true;
    Game* g = Game::getInstance();
    DataManager* store = DataManager::getInstance();

    // The player left before the switch in update(), or this is level 11, where update() does not
    // make it. It must come before an ending is pushed, because that ending stops the stage music
    // and starts its own.
    if (isBgmPending) {
        AudioManager::getInstance()->stopBgm();
        TitleScene::playStageMusic();
        isBgmPending = false;
    }

    // Only this screen is popped: never the scene below it.
    engine::Director& director = engine::Director::instance();
    // The pop comes before any push, so an ending lies directly over the main scene and returns
    // there when popped. After this point the method uses only locals and singletons, not the
    // layer's members; keep it so, because the layer may be on its way out.
    if (getScene() && getScene() == director.getRunningScene()) director.popScene();
    TitleScene* main = TitleScene::getInstance();
    if (main) main->isKillBossShown = false;

    // The time saved is that of closing, so minutes spent on this screen count for neither battle.
    const std::string now = int64Text(engine::nowSeconds());
    // These replace the bases that initDesc read, so they may only be written once the popup has
    // its figures.
    store->saveData(kCasualtiesKey, int64Text(g->casualtiesInBattle), true);
    store->saveData(kSummonsKey, int64Text(g->cannonAttacksInBattle), true);
    store->saveData(kFinishTimeKey, now, true);

    if (g->bossLevel == kReviewLevel && main) main->ShowReviewDialog();

    AchManager* ach = AchManager::getInstance();
    if (g->bossLevel == kLastBossLevel) {
        // This ending is made while isTrueEnding is still unchanged; init() of the scene chooses
        // between the two endings by itself.
        director.pushScene(EndingScene::scene());
        if (ach && !ach->isAchUnlock(kAchAllBosses)) {
            ach->UnlockAch(kAchAllBosses);
            ach->saveData();
        }
        store->saveData("DATA_SAVE_TUTORIAL_STATUS", 25, true);
        g->tutorialStatus = 25;
        // Without this return the check below could push a second ending on top of the first.
        return;
    }
    BattleRec* last = BattleRecManager::getInstance() ? BattleRecManager::getInstance()->getRecByID(kLastBossRecord)
                                                      : nullptr;
    // The flag is saved at the end of this block, so later victories pass it by although the
    // record stays cleared.
    if (last && last->cleared && !g->isTrueEnding) {
        if (ach && !ach->isAchUnlock(kAchLastDarkLord)) {
            ach->UnlockAch(kAchLastDarkLord);
            ach->saveData();
        }
        director.pushScene(EndingScene::scene());
        // Must follow EndingScene::scene(): its init() gives ending B only while this flag is
        // false, and raising it earlier would bring ending A instead.
        g->isTrueEnding = true;
        store->saveData("KEY_TRUE_ENDING", true, true);
    }
}
