// Pictures from outside the game's own files (the writable folder, a path given as it stands)
// are sized from their header before decoding: a PNG within the bound loads, anything else is
// a placeholder and costs no memory; the game's own pictures are loaded as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Ref.h"
#include "engine/Sprite.h"
#include "render/Png.h"
#include "support/PeakMemory.h"
#include "support/TempDir.h"

namespace {

void writeZeros(const std::string& path, int w, int h) {
    ASSERT_TRUE(engine::writePng(path, w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, 0u)));
}

}  // namespace

TEST(OutsidePicture, OnlyAPngWithinTheBoundIsDecodedAndOnlyFromOutside) {
    TempDir dir;
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00"
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                          43);
    ASSERT_TRUE(dir.write("gif.png", gif));
    ASSERT_TRUE(dir.addAsset("own_gif.png", gif));
    writeZeros(dir.file("small.png"), 518, 300);
    writeZeros(dir.file("largest.png"), 1280, 1920);
    writeZeros(dir.file("bomb.png"), 4000, 4000);
    writeZeros(dir.file("strip.png"), 4096, 1);
    writeZeros(dir.file("tall.png"), 1200, 2100);
    ASSERT_TRUE(dir.addAsset("own_strip.png", ""));
    writeZeros(dir.file("assets/own_strip.png"), 4096, 1);

    const struct {
        std::string path;  // through the texture cache, as a sprite asks for it
        int width;         // 0: a placeholder
    } cases[] = {
        {dir.file("small.png"), 518},
        {dir.file("largest.png"), 1280},
        {dir.file("bomb.png"), 0},
        {dir.file("strip.png"), 0},
        {dir.file("tall.png"), 0},
        {dir.file("gif.png"), 0},
        {"own_strip.png", 4096},  // found through a search path: the game's own
        {"own_gif.png", 0},  // the game's pictures are PNG, and decoded only as PNG
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        PeakMemory memory;
        engine::RefPtr<engine::Sprite> sprite(engine::Sprite::create(c.path));
        ASSERT_NE(sprite->getTexture(), nullptr);
        EXPECT_EQ(sprite->getTexture()->isPlaceholder(), c.width == 0);
        if (c.width > 0) {
            EXPECT_EQ(sprite->getTexture()->getPixelsWide(), c.width);
        } else {
            EXPECT_LT(memory.growthKb(), 4 * 1024);
        }
    }
    engine::TextureCache::instance().removeAll();
}

TEST(OutsidePicture, TheHeaderAloneDecidesForBytesNotYetStored) {
    const struct {
        std::string bytes;
        bool taken;
    } cases[] = {
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x02\x06\0\0\x01\x2c", 24), true},         // 518 x 300
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x2e\xe0\0\0\x2e\xe0", 24), false},        // 12000 x 12000
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\0\0\0\x01\x2c", 24), false},            // width 0
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\x80\0\0\x01\0\0\0\x01", 24), false},          // above 2^31
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x02\x06", 20), false},                     // cut short
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIDAT\0\0\x02\x06\0\0\x01\x2c", 24), false},         // no header chunk first
        {std::string("GIF89a\x01\x00\x01\x00", 10), false},
        {std::string(), false},
    };
    for (const auto& c : cases) {
        const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(engine::Texture::outsidePictureRefusal(data, c.bytes.size()).empty(), c.taken)
            << engine::Texture::outsidePictureRefusal(data, c.bytes.size());
    }
}
