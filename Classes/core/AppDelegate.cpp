#include "core/AppDelegate.h"

#include "GameEngine/AdsManager.h"
#include "GameEngine/DataManager.h"
#include "GameEngine/AudioManager.h"
#include "GameEngine/NotificationManager.h"
#include "core/Game.h"
#include "GameEngine/LocalizedString.h"
#include "dialogs/NoticeScene.h"
#include "dialogs/SplashScene.h"
#include "engine/Settings.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "scene/TitleScene.h"


// The library-load hook and the desktop program make the application here.
engine::App* engine::createApplication() { return new AppDelegate(); }

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

// Null when no application exists or the running one is of another type.
AppDelegate* AppDelegate::getInstance() { return dynamic_cast<AppDelegate*>(engine::App::getInstance()); }

void AppDelegate::addBuildFolders() {
    engine::FileUtils& files = engine::FileUtils::instance();
#ifdef QV_ARTWORKS_DIR
    files.addSearchPath(QV_ARTWORKS_DIR);
#endif
#ifdef QV_GENERATED_DIR
    // The pictures and sounds the build draws come after, so a file put into artworks/ replaces one.
    files.addSearchPath(QV_GENERATED_DIR);
#endif
}

void AppDelegate::initGLContextAttrs() { engine::App::setGLContextAttrs({8, 8, 8, 8, 24, 8}); }

bool AppDelegate::applicationDidFinishLaunching() {
    // Before anything reads a file: the start-up reads texts and preloads the sounds.
    addBuildFolders();
    engine::Director& director = engine::Director::instance();
    if (!director.hasView()) {
        director.setViewName("Quorvex4");
        director.setFrameSize(engine::Size(kDesignWidth, kDesignHeight));
    }

    const engine::Size frame = director.getFrameSize();
    const float ratio = frame.width > 0 ? frame.height / frame.width : 0.f;
    if (ratio < 1.5f) {
        engine::log("Now in tablet mode, fixed height");
        director.setDesignResolutionSize(kDesignWidth, kDesignHeight,
                                         engine::ResolutionPolicy::FIXED_HEIGHT);
    } else {
        engine::log("Now in phone mode, fixed width");
        director.setDesignResolutionSize(kDesignWidth, kDesignHeight,
                                         engine::ResolutionPolicy::FIXED_WIDTH);
    }

    engine::log("***********************************************************************");
    engine::log("******************** REMEMBER TO SET THE GAME MODE ********************");
    engine::log("***********************************************************************");
    // The notices below need the game's texts and pictures before the game itself.
    engine::FileUtils::instance().addSearchPath("artworks");
    director.setAnimationInterval(1.0 / 60.0);

    // Playing on without a usable store would lose everything the player does: the player
    // is told why, and the game does not start.
    std::string why;
    if (!DataManager::storeUsable(why)) {
        engine::log("The game cannot keep its progress: %s", why.c_str());
        refusal_ = LocalizedStringWithName("MSG_STORE_CANNOT_OPEN",
                                           "The saved game cannot be opened:\n%s\nThe game cannot start.", why);
        noticeFirst_ = true;
        director.runWithScene(NoticeScene::scene(refusal_, [this]() { refusalClosed_ = true; }));
        return true;
    }
    // A damaged store was kept aside and a fresh one begun: the player hears it before the
    // new game starts over the old one.
    const std::string& aside = engine::Settings::instance().setAsidePath();
    if (!aside.empty()) {
        const std::string text = LocalizedStringWithName(
            "MSG_STORE_SET_ASIDE", "The saved game could not be read.\nIt was kept as\n%s\nA new game starts.", aside);
        noticeFirst_ = true;
        director.runWithScene(NoticeScene::scene(text, [this]() { startGame(); }));
        return true;
    }
    startGame();
    return true;
}

void AppDelegate::startGame() {
    engine::Director& director = engine::Director::instance();
    // The first call builds Game, which reads the visible area set above, and starts it up.
    Game::getInstance()->setMode(GameMode::Release);
    noticeFirst_ = false;
    director.setDisplayStats(Game::getInstance()->isDebugMode());
    if (director.getRunningScene())
        director.replaceScene(SplashScene::scene());
    else
        director.runWithScene(SplashScene::scene());
}

void AppDelegate::applicationDidEnterBackground() {
    engine::Director::instance().stopAnimation();
    if (noticeFirst_) return;  // a notice stands in place of the game: nothing to save
    AdsManager::getInstance()->pause();
    AudioManager::getInstance()->pauseAll(true);

    NotificationManager* notifications = NotificationManager::getInstance();
    notifications->cancelAllNotifications();
    Game* game = Game::getInstance();
    if (game->isDebugMode())
        engine::log("%s", notifications->getScheduledNotifications().c_str());
    game->saveDataAndLeave();
}

void AppDelegate::applicationWillEnterForeground() {
    engine::Director::instance().startAnimation();
    if (noticeFirst_) return;
    TitleScene* title = TitleScene::getInstance();
    if (!title) return;

    AdsManager::getInstance()->resume();
    AudioManager::getInstance()->resumeAll(false);
    Game* game = Game::getInstance();
    game->showFBPromoteDialog();
    game->loadData();

    if (game->tutorialStatus > 24 && !game->skipResumeCheck) {
        title->CheckDailyReward();
        if (returnCount_ % 2 == 0) title->ShowDelayInter();
        ++returnCount_;
    }
    game->skipResumeCheck = false;
}
