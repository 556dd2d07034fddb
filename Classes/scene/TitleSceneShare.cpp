// The battle screen's sharing (screen capture, share sheet, bonuses), its games-service
// listener and the ranking button.
#include <cstdint>
#include <cstdio>
#include <string>

#include "GameEngine/AudioManager.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "GameEngine/LocalizedString.h"
#include "battle/BossAI.h"
#include "battle/LayerManager.h"
#include "battle/Saturating.h"
#include "core/Game.h"
#include "core/GameConfig.h"
#include "core/GameTables.h"
#include "dialogs/RecordDialog.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "scene/GameNode.h"
#include "scene/TitleScene.h"

namespace {

constexpr const char* kSfxCursor = "sounds/SFX/cursor18.wav";
constexpr const char* kSfxButton = "sounds/button.mp3";

std::string text(const char* key) { return LocalizedString(key, "ERROR"); }

std::string leaderboardId() { return GameConfig::instance().get(config::kLeaderboardId); }

// The localized entry has to hold the address without its scheme, because the scheme is put in
// front here.
std::string httpLink(const char* key) { return "http://" + text(key); }

}  // namespace

// Morale counts in steps of ten through integer division. With battlePower 1000 and morale 57 the
// result is 1000 * 5 * 100 = 500000, and a morale between -9 and 9 gives 0.
int64_t TitleScene::shareBonus(int64_t battlePower, int morale) {
    // In whole tenths, saturated before it reaches the gold: what floats is what is paid.
    const int64_t amount = sat::mul(sat::mul(battlePower, morale / 10), 100);
    // A negative product becomes 0, so adding the bonus in onSocialShareSuccess can't take coins
    // away.
    return amount > 0 ? amount : 0;
}

// --- starting a share ---------------------------------------------------------------------------

void TitleScene::captureBtnCallback(engine::Node*) {
    // saveScreenshot takes this lock and saveFileComplete releases it, so a second tap during a
    // running capture is dropped.
    if (Game::getInstance()->isTouchLocked) return;
    AudioManager::getInstance()->playSfx(kSfxCursor, false);
    // Read much later, in onSocialShareSuccess, where it decides whether the share may earn the
    // badge reward.
    isScreenshotShare = true;
    saveScreenshot("captureScene.png");
}

void TitleScene::ReocrdShare() {
    // Makes saveFileComplete replace the casualties text with one that names the boss shown in
    // recordDialog.
    isRecordShare = true;
    AudioManager::getInstance()->playSfx(kSfxCursor, false);
    saveScreenshot("captureScene.png");
}

// fileName is used for its extension alone; the capture is requested under the fixed name
// screenshot.png.
void TitleScene::saveScreenshot(const std::string& fileName) {
    Game* g = Game::getInstance();
    g->isTouchLocked = true;
    const std::string::size_type dot = fileName.rfind('.');
    // A name without a dot gives an empty extension and is refused below. "captureScene.png" has
    // its dot at index 12 and gives ".png". The comparison is case-sensitive, so ".PNG" would be
    // refused too.
    const std::string ext = dot == std::string::npos ? std::string() : fileName.substr(dot);
    if (ext != ".png" && ext != ".jpg") {
        engine::log("the image can only be saved as JPG or PNG format");
        // No capture starts on this path, so saveFileComplete won't run and the lock has to be
        // released here.
        g->isTouchLocked = false;
        return;
    }
    engine::log("Path : %s", engine::FileUtils::instance().getWritablePath().c_str());
    // The touch lock stays held when this method returns; both branches of saveFileComplete
    // release it. The callback captures this, so the scene has to outlive the capture.
    engine::Director::instance().captureScreen(
        "screenshot.png", [this](bool ok, const std::string& path) { saveFileComplete(ok, path); });
}

void TitleScene::saveFileComplete(bool succeeded, const std::string& path) {
    Game* g = Game::getInstance();
    if (!succeeded) {
        engine::log("TitleScene::saveFileComplete Screenshot failed.");
        // No share sheet opens, so no result will come to clear these.
        isRecordShare = false;
        isScreenshotShare = false;
        g->isTouchLocked = false;
        return;
    }
    engine::log("TitleScene::saveFileComplete Screenshot succeed. %s", path.c_str());
    const std::string link = httpLink("SHARE_URL_AND");
    char body[512];
    // The default message is the casualty count followed by the description. snprintf cuts it at
    // 511 bytes plus the terminator, so a long translation is shortened rather than overrunning
    // body.
    std::snprintf(body, sizeof body, "%lld %s", static_cast<long long>(g->casualtiesInBattle), text("SHARE_DESC").c_str());
    std::string message = body;
    if (isRecordShare && recordDialog) {
        const int t = recordDialog->getShowingBossType();
        // Boss types start at 1 and the name table at 0: type 1 reads entry 0 and type 15 reads
        // entry 14. With a type outside that range the casualties text stays.
        if (t >= 1 && t <= 15) {
            std::snprintf(body, sizeof body, "%sとの熾烈な戦いだった！\n＃ブラッケンホールド", myBossNameStr[t - 1].c_str());
            message = body;
        }
    }
    CommonFunction* cf = CommonFunction::getInstance();
    // The pointers from text() belong to temporaries that die at the end of this statement, while
    // message, link and path live until the method returns.
    cf->setGameShareInfo(text("APP_NAME").c_str(), message.c_str(), link.c_str(), path.c_str());
    cf->showGameShareTwitter();
    // Touches come back as soon as the share has been requested. The two share flags stay set,
    // because the result handlers still need them.
    g->isTouchLocked = false;
}

// --- share results --------------------------------------------------------------------------------

void TitleScene::onSocialShareSuccess() {
    Game* g = Game::getInstance();
    // The coin bonus depends on its own flag and not on the badge, so one share can earn both,
    // either or neither.
    if (g->isShareBonusPending) g->addCoin(shareBonus(g->battlePower, g->morale));
    // A visible badge means the reward is still open. Hiding it below stops a further share from
    // earning it again while it stays hidden.
    if (isScreenshotShare && screenshotBonusBadge && screenshotBonusBadge->isVisible()) {
        if (gameNode && gameNode->layerManager && gameNode->layerManager->boss)
            gameNode->layerManager->boss->PressShareAddRecoveryPoint();
        g->shareTime = engine::nowSeconds();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%lli", static_cast<long long>(g->shareTime));
        // The time is saved as decimal text, taken from the same value that Game now holds, so the
        // two can't differ.
        DataManager::getInstance()->saveData("KEY_SHARE_TIME", std::string(stamp), true);
        screenshotBonusBadge->setVisible(false);
    }
    // The failure handler doubles as the common cleanup. It has to come last, since it clears the
    // flags that the rewards above depend on.
    onSocialShareFail();
}

void TitleScene::onSocialShareFail() {
    Game* g = Game::getInstance();
    isRecordShare = false;
    isScreenshotShare = false;
    g->isShareBonusPending = false;
    // Set after a success as well as a failure, because onSocialShareSuccess ends in this method.
    g->skipResumeCheck = true;
}

// --- games service ----------------------------------------------------------------------------------

void TitleScene::onGameCenterConnectionStatusChanged(int status) {
    switch (status) {
        case 1000:
            engine::log("gamecenter signned in");
            // The result isn't handled here; ProcessRanking polls getRank for the number to show.
            CommonFunction::getInstance()->refreshRank(leaderboardId().c_str(), 0);
            break;
        case 1001:
            engine::log("gamecenter signned out");
            break;
        case 1002:
            engine::log("gamecenter error");
            break;
        default:
            break;
    }
}

void TitleScene::onGameCenterScoreSubmitted(const std::string&, int, bool, bool, bool) {
    // A submitted score can move the player's rank, so it is requested again whatever the
    // arguments report.
    CommonFunction::getInstance()->refreshRank(leaderboardId().c_str(), 0);
}

void TitleScene::onGameCenterScoreRetrieved(const std::string&, int, int, long) {}

void TitleScene::onGameCenterIncrementalAchievementUnlocked(const std::string& achievementName) {
    engine::log("Unlocked incremental achievement %s", achievementName.c_str());
}

void TitleScene::onGameCenterIncrementalAchievementStep(const std::string& achievementName, int step) {
    engine::log("Stepped %d incremental achievement %s", step, achievementName.c_str());
}

void TitleScene::onGameCenterAchievementUnlocked(const std::string& achievementName, bool) {
    engine::log("Unlocked achievement %s", achievementName.c_str());
}

// --- ranking button ---------------------------------------------------------------------------------

void TitleScene::SetUpRanking() {
    engine::Button* button = engine::Button::create("UI/ranking.png", "UI/ranking.png");
    button->setCallback([this](engine::Node* s) { btnRankingCallBack(s); });
    button->setAnchorPoint(engine::Vec2(1.f, 0.f));
    // The anchor is the bottom right corner, so the button's right edge stays 20 units from the
    // screen edge at any screen width.
    button->setPosition(Game::SCREEN_SIZE.x - 20, 110);
    addChild(button, 511);
    rankingButton = button;
    rankingLabel = engine::Label::createWithTTF("123456", Game::getInstance()->fontNameBold, 22);
    rankingLabel->setAnchorPoint(engine::Vec2(1.f, 0.5f));
    rankingLabel->setPosition(button->getContentSize().width - 40, 23);
    button->addChild(rankingLabel, 1);
    // Hidden until ProcessRanking finds a rank of at least 1, so the "123456" placeholder isn't
    // shown as a rank.
    button->setVisible(false);
}

void TitleScene::ProcessRanking(float) {
    if (!rankingButton || !rankingLabel) return;
    const int r = CommonFunction::getInstance()->getRank();
    // The longest 32-bit value, -2147483648, needs 11 characters and a terminator, which fits in
    // 16.
    char number[16];
    std::snprintf(number, sizeof number, "%i", r);
    rankingLabel->setString(number);
    // This only turns the button on. If the rank later falls below 1, the label changes but the
    // button stays visible.
    if (r >= 1 && !rankingButton->isVisible()) rankingButton->setVisible(true);
}

void TitleScene::btnRankingCallBack(engine::Node*) { Game::getInstance()->showLeaderboard(leaderboardId(), false); }

// --- handlers no control is bound to -------------------------------------------------------------------

void TitleScene::shareBtnCallback(engine::Node*) {
    if (Game::getInstance()->isSpecialSummon) return;
    CommonFunction* cf = CommonFunction::getInstance();
    // This share sends the app icon instead of a capture, so it needs no touch lock. It doesn't
    // set isScreenshotShare, which the badge reward requires.
    cf->setGameShareInfo(text("APP_NAME").c_str(), text("SHARE_DESC").c_str(), httpLink("SHARE_URL_AND").c_str(),
                         "Icon@2x.png");
    cf->showGameShareTwitter();
}

void TitleScene::moreAppsBtnCallback(engine::Node*) {
    AudioManager::getInstance()->playSfx(kSfxButton, false);
    engine::Application::instance().openURL(httpLink("MOREAPP_URL_AND"));
}

void TitleScene::gameCenterBtnCallback(engine::Node*) {
    AudioManager::getInstance()->playSfx(kSfxButton, false);
    Game::getInstance()->showLeaderboard(leaderboardId(), false);
}

void TitleScene::achievementBtnCallback(engine::Node*) { Game::getInstance()->showAchievements(); }
void TitleScene::signInBtnCallback(engine::Node*) { Game::getInstance()->signInGameCenter(); }
void TitleScene::signOutBtnCallback(engine::Node*) { Game::getInstance()->signOutGameCenter(); }
