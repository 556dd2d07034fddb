// Replies that the ad server, the video-ratio server and the house-ad picture host could send
// to hurt the player: picture bombs, wrong types, endless or stalled bodies, redirects to local
// files, huge or broken JSON. Nothing of them is stored or shown, memory stays where it was,
// no credential leaves for another host or reaches the log, and the game goes on.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GameEngine/AdsHouse.h"
#include "GameEngine/AdsManager.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/VORNE.h"
#include "core/GameConfig.h"
#include "engine/FileUtils.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/MainQueue.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Settings.h"
#include "render/Png.h"
#include "support/LocalHttpServer.h"
#include "support/PeakMemory.h"
#include "support/TempDir.h"

namespace {

// Far below what any of the replies here would take if it were held or decoded.
constexpr long kMemoryLeewayKb = 16 * 1024;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A PNG of w x h transparent pixels, as bytes.
std::string png(const TempDir& temp, int w, int h) {
    const std::string path = temp.file("made.png");
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    if (!engine::writePng(path, w, h, pixels)) return std::string();
    std::string bytes = readFile(path);
    std::remove(path.c_str());
    return bytes;
}

// A PNG head declaring w x h, followed by `padding` bytes of compressed-looking noise.
std::string declaredPng(int w, int h, size_t padding) {
    std::string head = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8);
    for (int v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) head += static_cast<char>((v >> shift) & 0xff);
    head += std::string("\x08\x06\0\0\0", 5);
    head += std::string("\0\0\0\0", 4);  // CRC
    std::string noise(padding, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 131u + 7u) & 0xff);
    return head + noise;
}

// A 1 x 1 GIF: a real picture, of the wrong type.
const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00"
                       ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                       43);

// Answers each path its own way; one thread per connection, so a stalled reply holds nobody.
class HostileServer {
public:
    HostileServer() : server_(64) {
        server_.start([this](int fd) { serve(fd); }, true);
    }
    ~HostileServer() {
        release();
        server_.stop();
    }

    std::string address() const { return server_.address(); }

    // The whole reply, head and body, as it goes on the wire.
    void answer(const std::string& path, const std::string& raw) { set(path, {Kind::kRaw, raw}); }
    // The head, then zeros for as long as the client reads.
    void endless(const std::string& path, const std::string& head) { set(path, {Kind::kEndless, head}); }
    // The head and the first bytes, then nothing until release(); then the connection closes.
    void stall(const std::string& path, const std::string& start) { set(path, {Kind::kStall, start}); }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }

    std::vector<LocalHttpServer::Request> received() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // Blocks until a request for the path has arrived (or a few seconds went by).
    bool waitFor(const std::string& path) const {
        for (int i = 0; i < 500; ++i) {
            for (const auto& r : received())
                if (r.path == path) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    enum class Kind { kRaw, kEndless, kStall };
    struct Behaviour {
        Kind kind;
        std::string data;
    };

    void set(const std::string& path, Behaviour b) {
        std::lock_guard<std::mutex> lock(mutex_);
        behaviours_[path] = std::make_shared<const Behaviour>(std::move(b));
    }

    void serve(int fd) {
        LocalHttpServer::Request r;
        if (!LocalHttpServer::readRequest(fd, r)) {
            ::close(fd);
            return;
        }
        // Shared, not copied: a copy of a huge reply would count against the client's memory.
        std::shared_ptr<const Behaviour> b;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(r);
            auto it = behaviours_.find(r.path);
            b = it != behaviours_.end()
                    ? it->second
                    : std::make_shared<const Behaviour>(
                          Behaviour{Kind::kRaw, LocalHttpServer::reply("404 Not Found", "no such page")});
        }
        LocalHttpServer::sendAll(fd, b->data);
        if (b->kind == Kind::kEndless) {
            const std::string zeros(64 * 1024, '\0');
            while (::send(fd, zeros.data(), zeros.size(), MSG_NOSIGNAL) > 0) {
            }
        } else if (b->kind == Kind::kStall) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return released_; });
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    std::map<std::string, std::shared_ptr<const Behaviour>> behaviours_;
    std::vector<LocalHttpServer::Request> received_;
    LocalHttpServer server_;  // last: it stops before the members it serves from go
};

class HostileReplies : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogSink([this](const std::string& l) {
            std::lock_guard<std::mutex> lock(logMutex);
            logs.push_back(l);
        });
        AdsManager::resetForTesting();
        VORNE::resetForTesting();
        layer = engine::RefPtr<engine::Node>(engine::Node::create());
    }
    void TearDown() override {
        server.release();
        settle();
        VORNE::resetForTesting();
        AdsManager::resetForTesting();
        GameConfig::instance().set(config::kAdLoginAddress, "");
        engine::setLogSink(nullptr);
    }

    static void settle() {
        engine::HttpClient::instance().waitIdle();
        engine::MainQueue::instance().runPending();
    }
    std::string hostAddress(const std::string& path) const {
        return server.address().substr(std::string("http://").size()) + path;
    }
    // What the player gets from a house-ad reply: a stored picture, a menu on screen.
    bool pictureStored() const {
        return engine::FileUtils::instance().isFileExist(houseads::picturePath()) ||
               engine::Settings::instance().getBool("HOUSE_ADS_DOWNLOAD_FLAG", false);
    }
    bool houseAdShown() {
        AdsManager* ads = AdsManager::getInstance();
        ads->showHouseAds(true);
        ads->update(0.016f, layer.get());
        return ads->getHouseAdsMenu() && ads->getHouseAdsMenu()->isVisible();
    }

    TempDir temp;
    HostileServer server;
    engine::RefPtr<engine::Node> layer;
    std::mutex logMutex;
    std::vector<std::string> logs;
};

}  // namespace

TEST_F(HostileReplies, AHouseAdPictureThatIsABombOfTheWrongTypeOrEndlessIsNeitherStoredNorShown) {
    const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    server.answer("/bomb.png", LocalHttpServer::reply("200 OK", png(temp, 4000, 4000)));
    server.answer("/declared.png", LocalHttpServer::reply("200 OK", declaredPng(12000, 12000, 560 * 1024)));
    server.answer("/strip.png", LocalHttpServer::reply("200 OK", png(temp, 4096, 1)));
    server.answer("/gif.png", LocalHttpServer::reply("200 OK", kGif));
    server.answer("/page.png", LocalHttpServer::reply("200 OK", "<html><body>sale</body></html>"));
    server.endless("/endless.png", head + declaredPng(64, 64, 0));
    ASSERT_TRUE(temp.write("local.png", png(temp, 2, 2)));
    server.answer("/to-file.png", LocalHttpServer::reply("302 Found", "", "Location: file://" + temp.file("local.png") + "\r\n"));

    for (const char* path : {"/bomb.png", "/declared.png", "/strip.png", "/gif.png", "/page.png", "/endless.png",
                             "/to-file.png"}) {
        SCOPED_TRACE(path);
        AdsManager::resetForTesting();  // a launch whose login names this picture
        PeakMemory memory;
        AdsManager::getInstance()->setHouseAds(hostAddress(path), "shop.example.test/x", 0);
        settle();
        EXPECT_LT(memory.growthKb(), kMemoryLeewayKb);
        EXPECT_FALSE(pictureStored());
        EXPECT_FALSE(houseAdShown());
    }

    // The game goes on: a sound picture at the next launch is stored and shown.
    server.answer("/good.png", LocalHttpServer::reply("200 OK", png(temp, 518, 300)));
    AdsManager::resetForTesting();
    AdsManager::getInstance()->setHouseAds(hostAddress("/good.png"), "shop.example.test/x", 0);
    settle();
    EXPECT_TRUE(pictureStored());
    EXPECT_TRUE(houseAdShown());
}

TEST_F(HostileReplies, APictureStoredByAnEarlierVersionIsSizedBeforeItIsDecoded) {
    const std::string address = hostAddress("/old.png");
    engine::Settings& store = engine::Settings::instance();
    store.setString("HOUSE_ADS_IMAGE_LINK", address);
    store.setString("HOUSE_ADS_LINK", "shop.example.test/x");
    store.setBool("HOUSE_ADS_DOWNLOAD_FLAG", true);
    ASSERT_TRUE(temp.write("houseads.png", png(temp, 4000, 4000)));
    PeakMemory memory;
    AdsManager::getInstance()->setHouseAds(address, "shop.example.test/x", 0);
    EXPECT_LT(memory.growthKb(), kMemoryLeewayKb);
    EXPECT_FALSE(houseAdShown());
    EXPECT_TRUE(server.received().empty()) << "the same picture is not fetched again";
}

TEST_F(HostileReplies, AStalledPictureKeepsTheGameRunningAndLeavesNothingWhenItBreaksOff) {
    const std::string good = png(temp, 518, 300);
    server.stall("/slow.png", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(good.size()) +
                                  "\r\nConnection: close\r\n\r\n" + good.substr(0, good.size() / 2));
    AdsManager* ads = AdsManager::getInstance();
    ads->setHouseAds(hostAddress("/slow.png"), "shop.example.test/x", 0);
    ASSERT_TRUE(server.waitFor("/slow.png"));
    for (int frame = 0; frame < 30; ++frame) {
        engine::MainQueue::instance().runPending();  // the frames go on meanwhile
        EXPECT_TRUE(ads->isHouseAdsDownloading());
        EXPECT_FALSE(pictureStored());
    }
    server.release();  // the host gives up half-way
    settle();
    EXPECT_FALSE(pictureStored());
    EXPECT_FALSE(houseAdShown());
}

TEST_F(HostileReplies, HugeEndlessOrBrokenJsonFromTheAdServersChangesNothing) {
    const std::string huge = "{\"USERID\": 77, \"pad\": \"" + std::string(24 * 1024 * 1024, 'a') + "\"}";
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    GameConfig::instance().set(config::kAdLoginAddress, server.address());
    GameConfig::instance().set(config::kAdServerUser, "tester");
    GameConfig::instance().set(config::kAdServerPassword, "Zx9pQ2wE");
    const struct {
        const char* name;
        std::string raw;  // empty: an endless reply
    } cases[] = {
        {"huge", LocalHttpServer::reply("200 OK", huge)},
        {"endless", ""},
        {"deep", LocalHttpServer::reply("200 OK", deep)},
        {"binary", LocalHttpServer::reply("200 OK", std::string("\0\xff{\"USERID\":\0", 13))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* path : {"/vorne/post/post_android.php", "/ratio"}) {
            if (c.raw.empty())
                server.endless(path, head + "{\"USERID\": 77, \"adfurikun\": 90, \"x\": \"");
            else
                server.answer(path, c.raw);
        }
        VORNE::resetForTesting();
        AdsManager::resetForTesting();
        PeakMemory memory;
        VORNE::getInstance()->logIn();
        AdsManager::getInstance()->setVideoRatio(server.address() + "/ratio");
        settle();
        EXPECT_LT(memory.growthKb(), kMemoryLeewayKb);
        EXPECT_FALSE(engine::Settings::instance().hasKey("device_id"));
        EXPECT_FALSE(VORNE::getInstance()->loggedIn());
        EXPECT_EQ(AdsManager::getInstance()->getAdfurikunRatio(), 50);
    }
}

TEST_F(HostileReplies, ALoginRedirectedElsewhereTakesNoCredentialAlongAndLogsNone) {
    HostileServer elsewhere;
    elsewhere.answer("/catch", LocalHttpServer::reply("200 OK", "{\"USERID\": 5}"));
    GameConfig::instance().set(config::kAdLoginAddress, server.address());
    GameConfig::instance().set(config::kAdServerUser, "tester");
    GameConfig::instance().set(config::kAdServerPassword, "Zx9pQ2wE");
    for (const char* status : {"302 Found", "307 Temporary Redirect", "308 Permanent Redirect"}) {
        SCOPED_TRACE(status);
        server.answer("/vorne/post/post_android.php",
                      LocalHttpServer::reply(status, "", "Location: " + elsewhere.address() + "/catch\r\n"));
        VORNE::resetForTesting();
        VORNE::getInstance()->logIn();
        settle();
    }
    ASSERT_FALSE(server.received().empty());
    EXPECT_NE(server.received().front().lowerHead.find("authorization: basic"), std::string::npos);
    for (const auto& r : elsewhere.received()) EXPECT_EQ(r.lowerHead.find("authorization"), std::string::npos) << r.head;
    std::lock_guard<std::mutex> lock(logMutex);
    for (const std::string& l : logs) {
        EXPECT_EQ(l.find("Zx9pQ2wE"), std::string::npos) << l;
        EXPECT_EQ(l.find("dGVzdGVyOlp4OXBRMndF"), std::string::npos) << l;
    }
}
