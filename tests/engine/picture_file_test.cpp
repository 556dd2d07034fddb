// Picture files as they are on disk: damaged ones, files that are no PNG, and files replaced
// or removed while the textures made from them live.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render_support.h"
#include "support/PeakMemory.h"

using namespace engine;
using namespace rendertest;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void putWord(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
}

uint32_t word(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

// Offset of the first chunk of `type` (its length field).
size_t chunkAt(const std::string& png, const char* type) {
    for (size_t at = 8; at + 12 <= png.size(); at += 12 + word(png, at))
        if (png.compare(at + 4, 4, type) == 0) return at;
    return std::string::npos;
}

// The chunk at `at` with a checksum that matches what it holds now.
void resum(std::string& png, size_t at) {
    const uint32_t length = word(png, at);
    const auto* p = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    putWord(png, at + 8 + length, static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), p, length + 4)));
}

std::string chunk(const char* type, const std::string& data) {
    std::string c(4, '\0');
    putWord(c, 0, static_cast<uint32_t>(data.size()));
    c += std::string(type, 4) + data + std::string(4, '\0');
    resum(c, 0);
    return c;
}

// A sound PNG whose header claims w x h and whose only picture data is a few bytes.
std::string claiming(uint32_t w, uint32_t h) {
    std::string ihdr(13, '\0');
    putWord(ihdr, 0, w);
    putWord(ihdr, 4, h);
    ihdr[8] = 8;
    ihdr[9] = 6;
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", std::string("\x78\x9c\x63\x60\x00", 5)) +
           chunk("IEND", "");
}

class PictureFiles : public RenderOffscreen {
protected:
    void SetUp() override {
        RenderOffscreen::SetUp();
        if (HasFatalFailure()) return;
        writePicture(dir, "good.png", 300, 200, [](int x, int y) { return rgb(uint8_t(x), uint8_t(y), uint8_t(x ^ y)); });
        good = readFile(dir.file("assets/good.png"));
        ASSERT_GT(good.size(), 100u);
    }

    // The sprite of `path` alone on screen, at the centre, drawn for two frames.
    Sprite* show(const std::string& path) {
        Scene* s = Scene::create();
        Sprite* sp = Sprite::create(path);
        sp->setPosition(Vec2(320, 480));
        s->addChild(sp);
        auto& d = Director::instance();
        if (d.getRunningScene())
            d.replaceScene(s);
        else
            d.runWithScene(s);
        d.step(1.f / 60);
        d.step(1.f / 60);
        return sp;
    }

    void screen(std::vector<uint32_t>& px, int& w, int& h) { ASSERT_TRUE(renderer->readPixels(w, h, px)); }

    std::string good;
};

TEST_F(PictureFiles, ADamagedPictureIsANamedBoxLoggedOnceFromAnyFolder) {
    const size_t idat = chunkAt(good, "IDAT");
    ASSERT_NE(idat, std::string::npos);
    std::string badSum = good;
    badSum[idat + 8 + word(good, idat) / 2] ^= 0x55;
    std::string badZlib = good;
    for (size_t i = 0; i < 16; ++i) badZlib[idat + 8 + 2 + i] = '\xff';  // a block type that does not exist
    resum(badZlib, idat);
    std::string badStart = good;
    badStart[idat + 8] = '\x00';  // no zlib stream
    badStart[idat + 9] = '\x00';
    resum(badStart, idat);
    std::string huge = good;
    putWord(huge, 16, 30000);
    putWord(huge, 20, 30000);
    resum(huge, 8);

    const struct {
        std::string name, bytes;
        bool damaged;
    } cases[] = {
        {"sound", good, false},
        {"truncated", good.substr(0, good.size() / 2), true},
        {"bad_crc", badSum, true},
        {"bad_zlib", badZlib, true},
        {"no_zlib", badStart, true},
        {"header_only", good.substr(0, 33), true},
        {"huge_claim", huge, true},
        {"small_file_3000", claiming(3000, 3000), true},
        {"small_file_16384", claiming(16384, 16384), true},
        {"small_file_1000", claiming(1000, 1000), true},
        {"xcf_start", std::string("gimp xcf v011\0\0\x40\0\0\0\x40\0\0", 22) + std::string(64, '\x7f'), true},
        {"svg_start", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9000\" height=\"9000\"><rect/></svg>", true},
    };
    show("warm_up_missing.png");  // the font of the boxes' names is open from here on
    for (const bool game : {true, false}) {
        for (const auto& c : cases) {
            const std::string name = "dmg_" + c.name + (game ? "_game" : "_outside") + ".png";
            SCOPED_TRACE(name);
            std::string path = name;
            if (game) {
                ASSERT_TRUE(dir.addAsset(name, c.bytes));
            } else {
                ASSERT_TRUE(dir.write(name, c.bytes));
                path = dir.file(name);
            }
            LogCapture logs;
            PeakMemory memory;
            show(path);
            Sprite* sp = show(path);  // a second screen of the same picture logs nothing new
            EXPECT_LT(memory.growthKb(), 4 * 1024);
            EXPECT_EQ(sp->getTexture()->isPlaceholder(), c.damaged);
            EXPECT_EQ(logs.count(name), c.damaged ? 1u : 0u);
            int w = 0, h = 0;
            std::vector<uint32_t> px;
            screen(px, w, h);
            if (!c.damaged) {
                EXPECT_PRED2(near, at(px, w, h, 320 - 150 + 40, 480 + 100 - 1 - 30), Color4B(40, 30, 40 ^ 30, 255));
                continue;
            }
            // The box in its own colour, with its name written in white inside it.
            const Color4B fill = placeholderColor(sp->getTexture()->getName());
            const Rect box = sp->getBoundingBox();
            bool filled = false, named = false;
            for (int y = std::max(0, int(box.getMinY())); y < std::min(h, int(box.getMaxY())); ++y)
                for (int x = std::max(0, int(box.getMinX())); x < std::min(w, int(box.getMaxX())); ++x) {
                    const Color4B p = at(px, w, h, x, y);
                    filled = filled || near(p, fill);
                    named = named || (p.r > 200 && p.g > 200 && p.b > 200);
                }
            EXPECT_TRUE(filled);
            EXPECT_TRUE(named);
        }
    }
}

// A texture keeps showing the picture it was made from, whatever happens to its file, also when
// the renderer has let its own copy go and the picture is decoded again.
TEST_F(PictureFiles, ATextureShowsThePictureItWasMadeFromWhateverItsFileBecomes) {
    writePicture(dir, "other_size.png", 30, 30, [](int, int) { return rgb(0, 255, 0); });
    writePicture(dir, "same_size.png", 300, 200, [](int, int) { return rgb(0, 0, 255); });
    const std::string otherSize = readFile(dir.file("assets/other_size.png"));
    const std::string sameSize = readFile(dir.file("assets/same_size.png"));
    enum class Then { Replaced, Resized, Removed, Damaged };
    const struct {
        Then then;
        bool beforeFirstDraw;
    } cases[] = {{Then::Replaced, false}, {Then::Resized, false}, {Then::Removed, false},
                 {Then::Damaged, false},  {Then::Replaced, true},  {Then::Removed, true}};
    int round = 0;
    for (const auto& c : cases) {
        const std::string name = "kept_" + std::to_string(round++) + ".png";
        SCOPED_TRACE(name);
        ASSERT_TRUE(dir.addAsset(name, good));
        RefPtr<Sprite> sp(Sprite::create(name));
        auto change = [&] {
            const std::string file = dir.file("assets/" + name);
            switch (c.then) {
                case Then::Replaced:
                    ASSERT_TRUE(dir.addAsset(name, sameSize));
                    break;
                case Then::Resized:
                    ASSERT_TRUE(dir.addAsset(name, otherSize));
                    break;
                case Then::Damaged:
                    ASSERT_TRUE(dir.addAsset(name, good.substr(0, 60)));
                    break;
                case Then::Removed:
                    ASSERT_EQ(std::remove(file.c_str()), 0);
                    break;
            }
        };
        if (c.beforeFirstDraw) change();
        Scene* s = Scene::create();
        sp->setPosition(Vec2(320, 480));
        s->addChild(sp.get());
        auto& d = Director::instance();
        d.runWithScene(s);
        d.step(1.f / 60);
        if (!c.beforeFirstDraw) change();
        // A new renderer has no copy of its own: the texture decodes its picture again.
        d.reset();
        auto r = createSdlRenderer(640, 960, false, "test");
        ASSERT_NE(r, nullptr);
        renderer = r.get();
        d.setRenderer(std::move(r));
        d.setFrameSize(Size(640, 960));
        d.setDesignResolutionSize(640, 960, ResolutionPolicy::FIXED_WIDTH);
        sp->removeFromParent();
        Scene* again = Scene::create();
        again->addChild(sp.get());
        d.runWithScene(again);
        d.step(1.f / 60);
        EXPECT_FALSE(sp->getTexture()->isPlaceholder());
        EXPECT_EQ(sp->getContentSize(), Size(300, 200));
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        screen(px, w, h);
        // Texel (40, 30) of the first picture, counted from its top row.
        EXPECT_PRED2(near, at(px, w, h, 320 - 150 + 40, 480 + 100 - 1 - 30), Color4B(40, 30, 40 ^ 30, 255));
        d.reset();
        TextureCache::instance().removeAll();
    }
}

}  // namespace
