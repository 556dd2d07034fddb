// The game as the native library of its Java app: a real Java program loads it with
// System.load and drives it through the engine's entry points, with the recording stand-in
// of the app's bridge class answering the game. The Java side runs in a child process: this
// test process holds its own static copy of the game, and a second copy in one process would
// share nothing with the first.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GameEngine/DataManager.h"
#include "GameEngine/LocalizedString.h"
#include "core/GameConfig.h"
#include "dialogs/OpeningScene.h"
#include "engine/Application.h"
#include "engine/Menu.h"
#include "support/FullDisk.h"
#include "support/GameFixture.h"
#include "support/SceneQuery.h"
#include "support/TempDir.h"

namespace {

constexpr int kSurfaceW = 640, kSurfaceH = 960;
const char* const kFrame = "0.0166667";

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

struct JavaRun {
    int status = -1;
    std::vector<std::string> lines;
    // Lines between "host: mark NAME" and the next mark.
    std::map<std::string, std::vector<std::string>> phases;
    std::vector<std::string> beforeFirstMark;

    size_t count(const std::string& phase, const std::string& prefix) const {
        auto it = phases.find(phase);
        if (it == phases.end()) return 0;
        return static_cast<size_t>(std::count_if(it->second.begin(), it->second.end(), [&](const std::string& l) {
            return l.rfind(prefix, 0) == 0;
        }));
    }
    // The lines of a phase that are neither the game asking the bridge nor missing pictures and sounds.
    std::vector<std::string> notices(const std::string& phase) const {
        std::vector<std::string> out;
        auto it = phases.find(phase);
        if (it == phases.end()) return out;
        for (const std::string& l : it->second)
            if (l.rfind("host: call ", 0) != 0) out.push_back(l);
        return out;
    }
};

std::string checkoutFolder() {
    const std::string artworks = QV_ARTWORKS_DIR;
    return artworks.substr(0, artworks.rfind('/'));
}

// Runs the Java host with `commands` in a fresh data folder below `dir`, from the working
// folder `workDir` (the checkout unless given), on a device of the language `lang`, ended
// after `seconds`; `asUser` and `limit` go before the command (another user, a ulimit).
JavaRun runJavaHost(const TempDir& dir, const std::vector<std::string>& commands, std::string workDir = "",
                    const std::string& lang = "en", int seconds = 240, const std::string& asUser = "",
                    const std::string& limit = "") {
    std::string script;
    for (const std::string& c : commands) script += c + "\n";
    EXPECT_TRUE(dir.write("host.txt", script));
    if (workDir.empty()) workDir = checkoutFolder();
    const std::string locale = lang == "ja" ? "ja_JP.UTF-8" : "en_US.UTF-8";
    std::string env = "LANGUAGE=" + lang + " LANG=" + locale + " LC_ALL= XDG_DATA_HOME=" + shellQuoted(dir.file("data"));
#ifdef QV_ASAN_RUNTIME
    // The library is built with AddressSanitizer; its runtime must come first in a plain java.
    env += " LD_PRELOAD=" + shellQuoted(QV_ASAN_RUNTIME);
#endif
    const std::string java = asUser + "env " + env + " timeout -k 2 " + std::to_string(seconds) + " " +
                             shellQuoted(QV_JAVA) + " -Xrs -Xcheck:jni -XX:-UsePerfData -XX:+UseSerialGC -Xmx256m -cp " +
                             shellQuoted(QV_TEST_CLASSES_DIR) + " engine.LibraryHost < " + shellQuoted(dir.file("host.txt"));
    // Under a limit the output goes through a pipe, which no file-size limit cuts short.
    const std::string cmd =
        "cd " + shellQuoted(workDir) + " && " +
        (limit.empty() ? java + " > " + shellQuoted(dir.file("out.txt")) + " 2>&1"
                       : "(" + limit + java + " 2>&1; echo $? > " + shellQuoted(dir.file("status.txt")) + ") | cat > " +
                             shellQuoted(dir.file("out.txt")));
    JavaRun r;
    r.status = std::system(cmd.c_str());
    if (!limit.empty()) {
        std::ifstream status(dir.file("status.txt"));
        int code = -1;
        r.status = status >> code ? code << 8 : -1;
    }
    r.lines = readLines(dir.file("out.txt"));
    std::string phase;
    bool marked = false;
    for (const std::string& l : r.lines) {
        if (l.rfind("host: mark ", 0) == 0) {
            phase = l.substr(11);
            marked = true;
            r.phases[phase];
            continue;
        }
        if (!marked) {
            r.beforeFirstMark.push_back(l);
        } else {
            r.phases[phase].push_back(l);
        }
    }
    return r;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "  " + l + "\n";
    return s;
}

}  // namespace

TEST(GameLibrary, ExportsOnlyTheJavaEntryPoints) {
    const std::string cmd = std::string("nm -D --defined-only ") + shellQuoted(QV_GAME_LIBRARY) + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::set<std::string> symbols;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
        std::string line(buf);
        const size_t last = line.find_last_of(' ');
        std::string name = line.substr(last + 1);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        if (!name.empty()) symbols.insert(name);
    }
    ASSERT_EQ(::pclose(p), 0) << "nm failed";
    const std::set<std::string> expected = {
        "JNI_OnLoad",
        "Java_com_kestrovan_gameengine_Engine_nativeSurfaceCreated",
        "Java_com_kestrovan_gameengine_Engine_nativeFrame",
        "Java_com_kestrovan_gameengine_Engine_nativeTouchBegan",
        "Java_com_kestrovan_gameengine_Engine_nativeTouchMoved",
        "Java_com_kestrovan_gameengine_Engine_nativeTouchEnded",
        "Java_com_kestrovan_gameengine_Engine_nativeTouchCancelled",
        "Java_com_kestrovan_gameengine_Engine_nativeBackground",
        "Java_com_kestrovan_gameengine_Engine_nativeForeground",
    };
    EXPECT_EQ(symbols, expected);
}

class GameLibraryJvm : public GameFixture {
protected:
    // Where a player taps the opening's skip button, in surface pixels (origin top-left):
    // the centre of the button as this build lays it out on a surface of the same size.
    void skipButtonPixels(float& x, float& y) {
        Game::getInstance();
        engine::Director& d = engine::Director::instance();
        d.runWithScene(OpeningScene::scene());
        d.step(0.f);
        engine::MenuItem* skip = itemWithPicture(d.getRunningScene(), "UI/btn_skip.png");
        ASSERT_NE(skip, nullptr);
        const engine::Rect box = skip->rect();
        x = box.getMidX();
        y = static_cast<float>(kSurfaceH) - box.getMidY();
        Game::destroyInstance();
        d.reset();
    }
};

TEST_F(GameLibraryJvm, AJavaHostLoadsTheLibraryAndDrivesTheGame) {
    float sx = 0, sy = 0;
    ASSERT_NO_FATAL_FAILURE(skipButtonPixels(sx, sy));
    const std::string skip = std::to_string(sx) + " " + std::to_string(sy);
    const std::string frames = std::string(" ") + kFrame;
    // A player past the tutorial, whose going away plans reminders, in a store kept with the
    // build's own settings key, as the library reads it.
    ASSERT_TRUE(GameConfig::instance().load());
    TempDir dir;
    engine::FileUtils::instance().setWritablePath(dir.file("data/quorvex4"));
    save(SavedGame::pastTutorial());
    engine::Settings::closeInstance();
    const JavaRun run = runJavaHost(dir, {
        "load " + std::string(QV_GAME_LIBRARY),
        "mark loaded",
        "calls",
        "mark wrong-order",  // the entry points before the surface exists
        "frames 1" + frames,
        "began 10 10",
        "background",
        "foreground",
        "mark surface",
        "surface 640 960",
        "calls",
        "mark splash",  // the skip button's place while the splash shows: nothing there yet
        "frames 1" + frames,
        "began " + skip,
        "ended " + skip,
        "frames 59" + frames,
        "calls",
        "mark second-surface",
        "surface 640 960",
        "mark opening",  // past the splash's three seconds: the story runs on by itself
        "frames 150" + frames,
        "calls",
        "mark tap",
        "began " + skip,
        "ended " + skip,
        "frames 10" + frames,
        "calls",
        "mark background",
        "background",
        "frames 10" + frames,
        "calls",
        "mark background-again",
        "background",
        "mark foreground",
        "foreground",
        "frames 10" + frames,
        "calls",
        "mark foreground-again",
        "foreground",
        "frames 5" + frames,
        "calls",
        "mark done",
    });
    const std::string all = joined(run.lines);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "the Java host failed:\n" << all;
    ASSERT_TRUE(run.phases.count("done") && !run.phases.at("done").empty()) << all;
    EXPECT_EQ(run.phases.at("done").back(), "host: end") << all;
    for (const std::string& l : run.lines) EXPECT_EQ(l.find("WARNING in native method"), std::string::npos) << l;

    // Loading: the one line of the hook; nothing asked of the Java side, no frame.
    EXPECT_EQ(run.beforeFirstMark, (std::vector<std::string>{"main: JNI_OnLoad"})) << all;
    EXPECT_TRUE(run.phases.at("loaded").empty()) << all;

    // Out of order: one line each, nothing else.
    EXPECT_EQ(run.notices("wrong-order"),
              (std::vector<std::string>{"engine: a frame before the surface exists; ignored",
                                        "engine: a touch before the surface exists; ignored",
                                        "engine: going to the background before the surface exists; ignored",
                                        "engine: coming to the foreground before the surface exists; ignored"}))
        << all;

    // The surface starts the application registered at load: the start-up asks the Java side.
    EXPECT_EQ(run.count("surface", "Now in phone mode, fixed width"), 1u) << all;
    for (const char* call : {"host: call initGameShare", "host: call initGameCenter", "host: call showDialogAds"})
        EXPECT_EQ(run.count("surface", call), 1u) << call << "\n" << all;

    // The splash, then the opening story: no main screen yet, and a second surface changes nothing.
    EXPECT_EQ(run.count("splash", "host: call getRank"), 0u) << all;
    EXPECT_EQ(run.notices("second-surface"),
              (std::vector<std::string>{"engine: the surface was created again (640x960); the game goes on as it was"}))
        << all;
    EXPECT_EQ(run.count("opening", "host: call getRank"), 0u) << all;

    // The tap on the skip button lands: the main screen asks the Java side for the rank every frame.
    EXPECT_GE(run.count("tap", "host: call getRank"), 5u) << all;

    // The background saves in full (the reminders are planned anew) and stops the frames.
    EXPECT_GE(run.count("background", "host: call cancelAllNotifications"), 1u) << all;
    EXPECT_GE(run.count("background", "host: call scheduleNotification"), 1u) << all;
    EXPECT_EQ(run.count("background", "host: call getRank"), 0u) << all;
    EXPECT_EQ(run.notices("background-again"), (std::vector<std::string>{"engine: already in the background; ignored"}))
        << all;

    // The foreground resumes the main screen; a second one is only noted.
    EXPECT_GE(run.count("foreground", "host: call getRank"), 5u) << all;
    EXPECT_EQ(run.count("foreground-again", "engine: not in the background; ignored"), 1u) << all;
    EXPECT_GE(run.count("foreground-again", "host: call getRank"), 3u) << all;

    // What the next start reads: the story was skipped and the time of going away was stored.
    engine::Settings::closeInstance();
    DataManager* store = DataManager::getInstance();
    EXPECT_TRUE(store->loadData("OPENING_PLAYED", false, true));
    EXPECT_NE(store->loadData("LOCAL_TIME_BY_PHONE", std::string(""), true), "");
}

// A host whose working folder is not the checkout: the texts the game sends to the Java side
// are the language file's own, and no sound is missing when the start-up preloads them.
TEST_F(GameLibraryJvm, FromAnyWorkingFolderTheTextsAndSoundsAreFound) {
    for (const std::string lang : {"en", "ja"}) {
        SCOPED_TRACE(lang);
        // What the language file says, and where the screenshot button of the main screen is.
        engine::Application::instance().setCurrentLanguageCode(lang);
        LocalizedStringReset();
        auto said = [](const char* key) { return LocalizedString(key, "ERROR"); };
        const std::string shareTitle = "S:" + said("APP_NAME");
        const std::string shareText = said("SHARE_DESC");
        const std::string shareLink = "S:http://" + said("SHARE_URL_AND");
        const std::string invitation = "showDialogAds|S:Kestrovan Tech.|S:" + said("MSG_FB") + "|S:" +
                                       said("CANCEL_TEXT") + "|S:" + said("TXT_OK") + "|S:" + said("LINK_FB");
        ASSERT_NE(said("APP_NAME"), "ERROR");
        std::string shot;
        {
            TempDir scratch;
            start(SavedGame::pastTutorial());
            const engine::Rect box = screen()->screenshotButton->rect();
            shot = std::to_string(box.getMidX()) + " " + std::to_string(static_cast<float>(kSurfaceH) - box.getMidY());
            engine::Director::instance().reset();
            Game::destroyInstance();
            DataManager::destroyInstance();
        }
        // A player past the tutorial and the opening story, who was never invited.
        TempDir dir;
        engine::FileUtils::instance().setWritablePath(dir.file("data/quorvex4"));
        save(SavedGame::pastTutorial());
        DataManager::getInstance()->saveData("OPENING_PLAYED", true, true);
        DataManager::destroyInstance();
        engine::Settings::closeInstance();

        const std::string frames = std::string(" ") + kFrame;
        const JavaRun run = runJavaHost(dir,
                                        {
                                            "load " + std::string(QV_GAME_LIBRARY),
                                            "surface 640 960",
                                            "frames 600" + frames,  // the splash and the loading screen
                                            "began " + shot,
                                            "ended " + shot,
                                            "frames 10" + frames,
                                            "calls",
                                            "mark done",
                                        },
                                        dir.path(), lang);
        const std::string all = joined(run.lines);
        ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "the Java host failed:\n" << all;
        ASSERT_TRUE(run.phases.count("done")) << all;
        for (const std::string& l : run.lines) {
            EXPECT_EQ(l.rfind("Audio: file not found", 0), std::string::npos) << l;
            EXPECT_EQ(l.find("JSON error"), std::string::npos) << l;
        }
        // The share of the screenshot carries the language's texts.
        // The start-up sets placeholders first; the screenshot's share comes last.
        const auto share = std::find_if(run.lines.rbegin(), run.lines.rend(), [](const std::string& l) {
            return l.rfind("host: call setGameShareInfo|", 0) == 0;
        });
        ASSERT_NE(share, run.lines.rend()) << all;
        ASSERT_EQ(std::count(run.lines.begin(), run.lines.end(), "host: call showGameShareTwitter"), 1)
            << "the screenshot opens no share\n" << all;
        EXPECT_NE(share->find(shareTitle), std::string::npos) << *share;
        EXPECT_NE(all.find(shareText), std::string::npos) << *share;
        EXPECT_NE(share->find(shareLink), std::string::npos) << *share;
        EXPECT_EQ(all.find("S:ERROR"), std::string::npos) << all;
        // Abroad the first start invites to the social page, in the language's words.
        if (lang == "en") {
            EXPECT_NE(all.find("host: call " + invitation + "\n"), std::string::npos) << all;
        }
    }
}

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// On the phone the same: a store the game cannot use is told on the surface in the device's
// language, the frames go on drawing that notice, nothing waits on the path, and whatever
// stands there is left as it was. A saved game that can be read but not written (a full
// disk) is played and the player hears it cannot save.
TEST_F(GameLibraryJvm, AStoreThatCannotBeOpenedIsToldOnTheSurface) {
    namespace fs = std::filesystem;
    // Runs the library as another user (an unreadable folder).
    const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    struct Case {
        const char* name;
        // Makes the case at the store's path, in a folder that holds a saved game; a reason to skip, or "".
        std::function<std::string(const std::string& store)> make;
        bool refused = true;
        std::string asUser = "";
        std::string limit = "";
    };
    auto sqlite = [](const char* sql) {
        return [sql](const std::string& store) {
            fs::remove(store);
            sqlite3* db = nullptr;
            const bool ok = sqlite3_open(store.c_str(), &db) == SQLITE_OK &&
                            sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(db);
            return std::string(ok ? "" : "cannot write the test's database");
        };
    };
    auto replaced = [](std::function<void(const std::string&)> by) {
        return [by](const std::string& store) {
            fs::remove(store);
            by(store);
            return std::string();
        };
    };
    std::unique_ptr<FullDisk> disk;
    const Case cases[] = {
        {"a folder", replaced([](const std::string& store) { fs::create_directories(store); })},
        {"a link to nothing", replaced([](const std::string& store) { fs::create_symlink(store + ".gone", store); })},
        {"a link to /dev/null", replaced([](const std::string& store) { fs::create_symlink("/dev/null", store); })},
        {"a pipe", replaced([](const std::string& store) { ::mkfifo(store.c_str(), 0600); })},
        {"another program's table", sqlite("CREATE TABLE scores(player TEXT, points INTEGER);"
                                           "INSERT INTO scores VALUES('mika', 12);")},
        {"an entries table of another shape", sqlite("CREATE TABLE entries(name TEXT, amount REAL);"
                                                     "INSERT INTO entries VALUES('x', 1.5);")},
        {"an unreadable folder",
         [](const std::string&) {
             if (::geteuid() != 0) return std::string("runs the library as another user, which needs root");
             if (std::system("command -v setpriv >/dev/null") != 0) return std::string("setpriv is missing");
             return std::string();
         },
         true, nobody},
        {"a full disk",
         [&](const std::string& store) {
             const std::string saved = fileBytes(store);
             const std::string folder = fs::path(store).parent_path().string();
             disk = std::make_unique<FullDisk>(folder);
             if (!disk->ok()) return std::string("cannot mount a small filesystem here (needs root)");
             std::ofstream(store, std::ios::binary) << saved;
             disk->fill();
             return std::string();
         },
         false},
        {"a file-size limit below the side files", [](const std::string&) { return std::string(); }, false, "",
         "ulimit -f 1; "},
    };
    engine::FileUtils::instance().addSearchPath(QV_ARTWORKS_DIR);
    engine::Application::instance().setCurrentLanguage(engine::LanguageType::JAPANESE);
    LocalizedStringReset();
    std::string told = LocalizedString("MSG_STORE_CANNOT_OPEN", "");
    LocalizedStringReset();
    told = told.substr(0, std::min(told.find("%s"), told.find('\n')));
    ASSERT_FALSE(told.empty());
    ASSERT_TRUE(GameConfig::instance().load());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        const std::string folder = dir.file("data/quorvex4");
        ::chmod(dir.file("data").c_str(), 0755);
        // A saved game past the tutorial, in the library's own folder, closed cleanly.
        engine::FileUtils::instance().setWritablePath(folder + "/");
        save(SavedGame::pastTutorial());
        engine::Settings::closeInstance();
        ::chmod(folder.c_str(), 0700);
        const std::string store = folder + "/settings.sqlite";
        const std::string skip = c.make(store);
        if (!skip.empty()) {
            std::printf("[  SKIPPED ] %s: %s\n", c.name, skip.c_str());
            disk.reset();
            continue;
        }
        const fs::file_type kind = fs::symlink_status(store).type();
        const std::string before = kind == fs::file_type::regular ? fileBytes(store) : std::string();
        const std::string frames = std::string(" ") + kFrame;
        const JavaRun run = runJavaHost(dir,
                                        {
                                            "load " + std::string(QV_GAME_LIBRARY),
                                            "surface 640 960",
                                            "mark playing",
                                            "frames 60" + frames,
                                            "began 320 300",
                                            "ended 320 300",
                                            "frames 60" + frames,
                                            "background",
                                            "foreground",
                                            "frames 10" + frames,
                                            "mark done",
                                        },
                                        "", "ja", 30, c.asUser, c.limit);
        const std::string all = joined(run.lines);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "the Java host failed:\n" << all;
        EXPECT_TRUE(run.phases.count("done") && run.phases.at("done").back() == "host: end") << all;
        auto anyLine = [&run](const std::string& part) {
            return std::any_of(run.lines.begin(), run.lines.end(),
                               [&part](const std::string& l) { return l.find(part) != std::string::npos; });
        };
        const bool shown = anyLine("Notice: " + told);
        const bool started = anyLine("Game mode set to Release");
        EXPECT_FALSE(anyLine("before the surface exists")) << "frames ignored:\n" << all;
        EXPECT_EQ(fs::symlink_status(store).type(), kind) << "the store's path was replaced";
        if (kind == fs::file_type::regular) {
            EXPECT_TRUE(fileBytes(store) == before) << "the file was changed";
        }
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
        if (c.refused) {
            EXPECT_TRUE(shown) << "the surface tells the player nothing:\n" << all;
            EXPECT_FALSE(started) << all;
        } else {
            EXPECT_FALSE(shown) << all;
            EXPECT_TRUE(started) << all;
            EXPECT_TRUE(anyLine("the game cannot save")) << all;
        }
        disk.reset();
    }
}
