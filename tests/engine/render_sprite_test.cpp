// Sprites, placeholders, the texture cache, captures, render targets and progress bars.
#include <cmath>
#include <fstream>
#include <limits>

#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/RenderTexture.h"
#include "render_support.h"

using namespace engine;
using namespace rendertest;

namespace {

// Hands the content to a new scene and the scene to the director. Drawing happens in
// `Director::step`, so callers step once before they read pixels or count cached pictures. The
// scene is returned for tests that add more to it.
Scene* runScene(Node* content) {
    Scene* s = Scene::create();
    s->addChild(content);
    Director::instance().runWithScene(s);
    return s;
}

}  // namespace

TEST(RenderSprite, MissingPictureGivesPlaceholderLoggedOnce) {
    TempDir dir;
    // Capturing starts before the first request for the path, since that request is the one that
    // logs.
    LogCapture logs;
    const std::string path = "UI/placeholder_once_missing.png";
    Sprite* a = Sprite::create(path);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->getTexture(), nullptr);
    EXPECT_TRUE(a->getTexture()->isPlaceholder());
    // With no file to take a size from, the sprite gets the fixed square of the placeholder.
    EXPECT_EQ(a->getContentSize(), Size(Texture::kPlaceholderSize, Texture::kPlaceholderSize));
    // The cache keeps the placeholder; dropping it and asking again still logs nothing new.
    Sprite* b = Sprite::create(path);
    EXPECT_EQ(b->getTexture(), a->getTexture());
    // Taking the entry out forces the next create to build a placeholder again. The count of 1
    // below then shows that the record of what was logged does not live in the cache entry.
    TextureCache::instance().removeTextureForKey(path);
    Sprite* c = Sprite::create(path);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->getTexture()->isPlaceholder());
    EXPECT_EQ(logs.count(path), 1u);
    // The label drops the folder and the extension: "UI/placeholder_once_missing.png" becomes
    // "placeholder_once_missing".
    EXPECT_EQ(placeholderLabel(path), "placeholder_once_missing");
    // The sprites are held by the pool alone, so `a`, `b` and `c` must not be used after this
    // drain.
    AutoreleasePool::instance().drain();
    TextureCache::instance().removeAll();
}

TEST(RenderSprite, PictureSwapResizesAndCacheDropsOnlyUnused) {
    TempDir dir;
    writePicture(dir, "swap_wide.png", 30, 10, [](int, int) { return rgb(255, 0, 0); });
    writePicture(dir, "swap_tall.png", 8, 40, [](int, int) { return rgb(0, 255, 0); });
    auto& cache = TextureCache::instance();
    cache.removeAll();
    // The `RefPtr` keeps the sprite alive through the drain below; with a raw pointer the later
    // checks would read a freed sprite.
    RefPtr<Sprite> s(Sprite::create("swap_wide.png"));
    EXPECT_FALSE(s->getTexture()->isPlaceholder());
    EXPECT_EQ(s->getContentSize(), Size(30, 10));
    s->setTexture("swap_tall.png");
    EXPECT_EQ(s->getContentSize(), Size(8, 40));
    // A loaded picture keeps the name the game asked for, as a placeholder does: the game
    // compares it to tell what a sprite shows.
    EXPECT_EQ(s->getTexture()->getName(), "swap_tall.png");
    // Draining first lets go of references the pool still holds, so that what
    // `removeUnusedTextures` finds in use is what the sprite really holds.
    AutoreleasePool::instance().drain();
    // Swapping the sprite's picture does not by itself take the old one out of the cache: both are
    // still there.
    ASSERT_EQ(cache.size(), 2u);
    // swap_wide.png is held by nobody now; swap_tall.png by the sprite.
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.size(), 1u);
    Texture* tall = s->getTexture();
    // Removal by key takes the entry out even though the sprite still uses it, unlike
    // `removeUnusedTextures` above. The cache gives up its reference and the sprite's own keeps
    // the texture valid.
    cache.removeTextureForKey("swap_tall.png");
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(tall->getPixelsHigh(), 40);  // still alive through the sprite
    // The old texture is still alive here, so a newly loaded one cannot have the same address.
    // Differing pointers therefore prove a fresh load.
    EXPECT_NE(cache.addImage("swap_tall.png"), tall);
    cache.removeAll();
}

// Pictures only a screen that is gone showed do not stay in memory; pictures the new screen
// shows, and those of a screen merely covered, stay loaded.
TEST(RenderSprite, AScreenChangeDropsThePicturesOnlyTheOldScreenShowed) {
    TempDir dir;
    writePicture(dir, "screen_old.png", 4, 4, [](int, int) { return rgb(255, 0, 0); });
    writePicture(dir, "screen_both.png", 4, 4, [](int, int) { return rgb(0, 255, 0); });
    writePicture(dir, "screen_new.png", 4, 4, [](int, int) { return rgb(0, 0, 255); });
    auto& d = Director::instance();
    auto& cache = TextureCache::instance();
    d.reset();
    // The counts below are absolute, so pictures left by an earlier test have to go first; the
    // reset comes before it so that no old scene still shows them.
    cache.removeAll();
    Scene* first = runScene(Sprite::create("screen_old.png"));
    first->addChild(Sprite::create("screen_both.png"));
    d.step(1.f / 60);
    // The picture is already cached, so this returns the entry the first scene shows. The pointer
    // is kept to tell later whether the picture stayed or was loaded again.
    Texture* both = cache.addImage("screen_both.png");
    ASSERT_EQ(cache.size(), 2u);

    Scene* second = Scene::create();
    second->addChild(Sprite::create("screen_both.png"));
    second->addChild(Sprite::create("screen_new.png"));
    d.replaceScene(second);
    // The change of scene is complete after this step. The cache then holds screen_both.png and
    // screen_new.png; had screen_old.png stayed, the count would be 3.
    d.step(1.f / 60);
    EXPECT_EQ(cache.size(), 2u) << "the old screen's own picture is dropped";
    EXPECT_EQ(cache.addImage("screen_both.png"), both);

    // An empty scene on top shows neither picture, yet the scene beneath it will be shown again,
    // so its two pictures must survive the change.
    d.pushScene(Scene::create());
    d.step(1.f / 60);
    EXPECT_EQ(cache.size(), 2u) << "a covered screen keeps its pictures";
    d.reset();
    cache.removeAll();
}

// Takes a capture through the director and reads the file back, so the drawing, the capture and
// the written PNG are checked together against the expected colours.
TEST_F(RenderOffscreen, CaptureShowsPlaceholderAndLayerColours) {
    LayerColor* bg = LayerColor::create(Color4B(200, 30, 40, 255));
    const std::string name = "Boss/capture_probe.png";
    Sprite* sp = Sprite::create(name);
    sp->setPosition(Vec2(320, 480));
    bg->addChild(sp);
    runScene(bg);
    Director::instance().step(1.f / 60);

    bool called = false, ok = false;
    std::string got;
    // The result comes through a callback, which may run during a later step. It writes to locals
    // by reference, so those have to outlive the capture.
    Director::instance().captureScreen(dir.file("shot.png"), [&](bool k, const std::string& p) {
        called = true;
        ok = k;
        got = p;
    });
    // Steps until the callback has run, three frames at most, so a capture that does not finish
    // fails the test instead of hanging it.
    for (int i = 0; i < 3 && !called; ++i) Director::instance().step(1.f / 60);
    ASSERT_TRUE(called);
    ASSERT_TRUE(ok);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // Reads the path the callback reported, which checks that the reported name leads to the
    // written picture.
    ASSERT_TRUE(readPng(got, w, h, px));
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 960);
    // Inside the 64x64 box centred on (320,480), clear of its frame and its name.
    Color4B fill = placeholderColor(name);
    // The box spans 288 to 352 across and 448 to 512 up, so (294, 454) lies 6 inside its lower
    // left corner and the next probe 6 inside the opposite one.
    EXPECT_PRED2(near, at(px, w, h, 320 - 26, 480 - 26), fill) << str(at(px, w, h, 294, 454));
    EXPECT_PRED2(near, at(px, w, h, 320 + 26, 480 + 26), fill);
    // The frame is darker than the fill; outside the box the layer shows.
    Color4B edge = at(px, w, h, 320 - 32, 480);
    // The probe at x = 288 falls on the leftmost column of the box. Only the sums of the channels
    // are compared, so the exact shade of the frame is left open.
    EXPECT_LT(int(edge.r) + edge.g + edge.b, int(fill.r) + fill.g + fill.b);
    EXPECT_PRED2(near, at(px, w, h, 10, 10), Color4B(200, 30, 40, 255));
    // x = 360 is 8 past the right edge of the box, close enough to catch a box drawn too wide.
    EXPECT_PRED2(near, at(px, w, h, 320 + 40, 480), Color4B(200, 30, 40, 255));
}

// Draws the same two-coloured picture plain, mirrored and added onto grey in a single frame, then
// probes each half of each copy.
TEST_F(RenderOffscreen, SpriteDrawsPictureFlippedAndAdditive) {
    // Left half red, right half blue; drawn at (100,100) with its bottom-left anchor.
    writePicture(dir, "halves.png", 20, 10,
                 [](int x, int) { return x < 10 ? rgb(255, 0, 0) : rgb(0, 0, 255); });
    Node* root = Node::create();
    Sprite* plain = Sprite::create("halves.png");
    plain->setAnchorPoint(Vec2(0, 0));
    plain->setPosition(Vec2(100, 100));
    Sprite* flipped = Sprite::create("halves.png");
    flipped->setAnchorPoint(Vec2(0, 0));
    flipped->setPosition(Vec2(200, 100));
    flipped->setFlippedX(true);
    LayerColor* grey = LayerColor::create(Color4B(100, 100, 100, 255), 20, 10);
    grey->setPosition(Vec2(300, 100));
    Sprite* glow = Sprite::create("halves.png");
    glow->setAnchorPoint(Vec2(0, 0));
    glow->setAdditive(true);
    // As a child of the grey layer the sprite is drawn after it and placed relative to it, so it
    // covers the layer exactly, from (300, 100).
    grey->addChild(glow);
    root->addChild(plain);
    root->addChild(flipped);
    root->addChild(grey);
    runScene(root);
    Director::instance().step(1.f / 60);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(renderer->readPixels(w, h, px));
    // Each picture is 20 wide, so an offset of 3 falls in its left half and 16 in its right.
    // Adding red to grey gives (255 + 100, 100, 100), and the first channel stops at 255. The last
    // probe, at y = 112, lies above the 10 high picture and sees the clear colour.
    struct Probe { int x, y; Color4B want; };
    const Probe probes[] = {
        {103, 105, Color4B(255, 0, 0, 255)},   {116, 105, Color4B(0, 0, 255, 255)},
        {203, 105, Color4B(0, 0, 255, 255)},   {216, 105, Color4B(255, 0, 0, 255)},
        {303, 105, Color4B(255, 100, 100, 255)}, {316, 105, Color4B(100, 100, 255, 255)},
        {103, 112, Color4B(0, 0, 0, 255)},
    };
    for (const auto& p : probes)
        EXPECT_PRED2(near, at(px, w, h, p.x, p.y), p.want) << "at " << p.x << "," << p.y << " got "
                                                            << str(at(px, w, h, p.x, p.y));
}

// A node's colour and opacity tint the pixels of what it holds only where it cascades them,
// level by level, times the holder's own colour.
TEST_F(RenderOffscreen, ColourAndOpacityTintTheChildrenOnlyWhereTheyCascade) {
    writePicture(dir, "white.png", 20, 20, [](int, int) { return rgb(255, 255, 255); });
    struct Level { Color3B color; uint8_t opacity; bool cascade; };
    // Holders are listed from the outermost inwards; `own` is the colour of the sprite inside the
    // last one.
    struct Case { std::vector<Level> holders; Color3B own; Color4B want; };
    const Color3B orange(255, 128, 0), cyan(0, 255, 255), white = Color3B::WHITE;
    // The last case worked through: cyan times orange is (0, 128, 0), and opacity 128 over black
    // halves that to (0, 64, 0). In the case of cyan above a white holder that does not cascade,
    // the inner holder cuts off the cyan as well as its own colour, so the sprite stays white.
    const std::vector<Case> cases = {
        {{{orange, 255, true}}, white, Color4B(255, 128, 0, 255)},
        {{{orange, 255, false}}, white, Color4B(255, 255, 255, 255)},
        {{{white, 128, true}}, white, Color4B(128, 128, 128, 255)},  // half over the black clear
        {{{white, 128, false}}, white, Color4B(255, 255, 255, 255)},
        {{{Color3B(128, 255, 255), 255, true}}, orange, Color4B(128, 128, 0, 255)},
        {{{cyan, 255, true}, {white, 255, false}}, white, Color4B(255, 255, 255, 255)},
        {{{cyan, 255, true}, {white, 255, true}}, white, Color4B(0, 255, 255, 255)},
        {{{cyan, 128, true}, {orange, 255, true}}, white, Color4B(0, 64, 0, 255)},
    };
    Node* root = Node::create();
    for (size_t i = 0; i < cases.size(); ++i) {
        // Starts again at the root for each case, then moves down one holder at a time, so cases
        // are siblings and cannot tint one another.
        Node* holder = root;
        for (const Level& l : cases[i].holders) {
            Node* n = Node::create();
            n->setColor(l.color);
            n->setOpacity(l.opacity);
            n->setCascadeColorEnabled(l.cascade);
            n->setCascadeOpacityEnabled(l.cascade);
            holder->addChild(n);
            holder = n;
        }
        Sprite* s = Sprite::create("white.png");
        s->setAnchorPoint(Vec2(0, 0));
        // Sprites are 20 wide and 60 apart, the first at x = 40. The probe at 50 + 60 * i, 110 up,
        // is the middle of sprite i.
        s->setPosition(Vec2(40.f + 60.f * static_cast<float>(i), 100));
        s->setColor(cases[i].own);
        holder->addChild(s);
    }
    runScene(root);
    Director::instance().step(1.f / 60);
    // The pixels are read after a second frame, so a tint that built up from one frame to the next
    // would show as too dark.
    Director::instance().step(1.f / 60);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(renderer->readPixels(w, h, px));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Color4B got = at(px, w, h, 50 + 60 * static_cast<int>(i), 110);
        EXPECT_PRED2(near, got, cases[i].want) << "case " << i << " got " << str(got);
    }
}

// Magnifies two texels 50 times, once with alias filtering and once with the default, and looks
// close to the border between them, where the two filters differ.
TEST_F(RenderOffscreen, AliasFilteringKeepsScaledTexelsSharp) {
    writePicture(dir, "two_texels.png", 2, 1,
                 [](int x, int) { return x == 0 ? rgb(255, 0, 0) : rgb(0, 0, 255); });
    struct Case { bool alias; bool sharp; };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        Director::instance().reset();
        // Emptying the cache gives each round a new texture, so the filter set in the alias round
        // cannot carry over into the smooth one.
        TextureCache::instance().removeAll();
        Sprite* sp = Sprite::create("two_texels.png");
        if (c.alias) sp->setAliasTexParameters();
        sp->setAnchorPoint(Vec2(0, 0));
        sp->setPosition(Vec2(100, 100));
        sp->setScale(50.f);  // 100 x 50 on screen
        runScene(sp);
        Director::instance().step(1.f / 60);
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        ASSERT_TRUE(renderer->readPixels(w, h, px));
        SCOPED_TRACE(c.alias ? "alias" : "smooth");
        // Just left of the texel border: pure red when sharp, a blend when smooth.
        Color4B p = at(px, w, h, 145, 125);
        // The texels meet at x = 150, so 145 is still within the red one. Smooth filtering blends
        // between the texel centres at 125 and 175, which makes this pixel roughly two fifths
        // blue.
        EXPECT_EQ(near(p, Color4B(255, 0, 0, 255)), c.sharp) << str(p);
        // This probe and the next lie outside the two texel centres, where there is no second
        // colour to blend with, so they are pure under either filter.
        EXPECT_PRED2(near, at(px, w, h, 102, 125), Color4B(255, 0, 0, 255));
        EXPECT_PRED2(near, at(px, w, h, 197, 125), Color4B(0, 0, 255, 255));
    }
}

TEST_F(RenderOffscreen, RenderTextureOutlivesItsTarget) {
    LayerColor* blue = LayerColor::create(Color4B(0, 0, 255, 255), 100, 50);
    LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 255), 20, 10);
    green->setPosition(Vec2(10, 5));
    blue->addChild(green);
    // The layer is rendered a second time after the pool is drained, so the test needs its own
    // reference; the green child lives on through its parent.
    RefPtr<Node> keepContent(blue);
    RefPtr<Texture> tex;
    {
        RefPtr<RenderTexture> rt(RenderTexture::create(100, 50));
        // Green covers columns 10 to 29 and rows 5 to 14, counted from the bottom left. The pixel
        // checks below rely on these bounds.
        rt->renderNode(blue);
        tex = rt->getTexture();
        ASSERT_EQ(tex->getPixelsWide(), 100);
        ASSERT_EQ(tex->getPixelsHigh(), 50);
    }
    AutoreleasePool::instance().drain();
    // A count of 1 means that `tex` is the last holder: neither the destroyed render texture nor
    // its sprite left a reference behind.
    ASSERT_EQ(tex->getReferenceCount(), 1u);
    const auto& px = tex->pixels();
    ASSERT_EQ(px.size(), 100u * 50u);
    // Held bottom row first, as on the phone: row 8 of the buffer is 8 units above the bottom.
    EXPECT_PRED2(near, unpackRGBA(px[8 * 100 + 15]), Color4B(0, 255, 0, 255));
    // Row 40 is above the green patch, so a buffer held top row first would swap this colour with
    // the one checked before.
    EXPECT_PRED2(near, unpackRGBA(px[40 * 100 + 15]), Color4B(0, 0, 255, 255));

    // A plain sprite of it draws upside down; flipped as the game does, it draws upright, and so
    // does the render texture's own sprite.
    struct Case { const char* name; float scaleY; bool own; int greenY, blueY; };
    // Centred on (250, 325), the 100 x 50 picture covers y from 300 to 349. Upright, green lies at
    // 305 to 314 and holds 308; upside down it lies at 335 to 344 and holds 340. x = 215 is within
    // green both ways.
    const Case cases[] = {
        {"plain", 1.f, false, 340, 308},
        {"scale y -1", -1.f, false, 308, 340},
        {"own sprite", 1.f, true, 308, 340},
    };
    // The first render texture is gone, so the case of the own sprite needs another one. It has to
    // stay alive while its sprite is shown.
    RefPtr<RenderTexture> again(RenderTexture::create(100, 50));
    again->renderNode(blue);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sp = c.own ? again->getSprite() : Sprite::createWithTexture(tex.get());
        sp->setAnchorPoint(Vec2(0.5f, 0.5f));
        sp->setPosition(Vec2(250, 325));
        sp->setScaleY(c.scaleY);
        runScene(sp);
        Director::instance().step(1.f / 60);
        int w = 0, h = 0;
        std::vector<uint32_t> screen;
        ASSERT_TRUE(renderer->readPixels(w, h, screen));
        EXPECT_PRED2(near, at(screen, w, h, 215, c.greenY), Color4B(0, 255, 0, 255));
        EXPECT_PRED2(near, at(screen, w, h, 215, c.blueY), Color4B(0, 0, 255, 255));
    }
}

// With the director's renderer set to null there is nothing to draw with, yet code that lays
// things out by the size of the texture or its sprite must still get the size asked for.
TEST(RenderSprite, RenderTextureOnNullRendererKeepsItsSize) {
    Director::instance().reset();
    Director::instance().setRenderer(nullptr);
    RefPtr<RenderTexture> rt(RenderTexture::create(64, 32));
    rt->renderNode(LayerColor::create(Color4B(1, 2, 3, 255), 64, 32));
    EXPECT_EQ(rt->getTexture()->getPixelsWide(), 64);
    EXPECT_EQ(rt->getTexture()->getPixelsHigh(), 32);
    ASSERT_NE(rt->getSprite(), nullptr);
    EXPECT_EQ(rt->getSprite()->getContentSize(), Size(64, 32));
    AutoreleasePool::instance().drain();
}

TEST_F(RenderOffscreen, ProgressBarRevealsFromItsMidpoint) {
    writePicture(dir, "bar.png", 100, 10, [](int, int) { return rgb(0, 200, 0); });
    const Color4B bar(0, 200, 0, 255), none(0, 0, 0, 255);
    struct Case { Vec2 midpoint, rate; float percent; Color4B left, middle, right; };
    // The bar covers x from 100 to 199. At 30 percent it shows 100 to 129 from the left, 170 to
    // 199 from the right, or 135 to 164 from the centre, so the probes at 105, 150 and 195 tell
    // the three apart. With a rate of 0 the percentage has no effect, which is why 0 percent still
    // shows the whole bar.
    const Case cases[] = {
        {Vec2(0, .5f), Vec2(1, 0), 30, bar, none, none},   // grows from the left
        {Vec2(1, .5f), Vec2(1, 0), 30, none, none, bar},   // grows from the right
        {Vec2(.5f, .5f), Vec2(1, 0), 30, none, bar, none}, // grows from the centre
        {Vec2(0, .5f), Vec2(0, 0), 0, bar, bar, bar},      // rate 0: always whole
        {Vec2(0, .5f), Vec2(1, 0), 100, bar, bar, bar},
        {Vec2(0, .5f), Vec2(1, 0), 0, none, none, none},
    };
    for (const auto& c : cases) {
        Director::instance().reset();
        ProgressBar* pb = ProgressBar::create(Sprite::create("bar.png"));
        pb->setAnchorPoint(Vec2(0, 0));
        pb->setPosition(Vec2(100, 100));
        pb->setMidpoint(c.midpoint);
        pb->setBarChangeRate(c.rate);
        pb->setPercentage(c.percent);
        runScene(pb);
        Director::instance().step(1.f / 60);
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        ASSERT_TRUE(renderer->readPixels(w, h, px));
        SCOPED_TRACE("midpoint " + std::to_string(c.midpoint.x) + " percent " + std::to_string(c.percent));
        EXPECT_PRED2(near, at(px, w, h, 105, 105), c.left);
        EXPECT_PRED2(near, at(px, w, h, 150, 105), c.middle);
        EXPECT_PRED2(near, at(px, w, h, 195, 105), c.right);
    }
}

// Pictures are decoded when first drawn and may be let go once a renderer holds them: a new
// renderer still draws them, an edit to the pixels is kept, and a file whose body is broken
// behind a sound header draws as a box.
TEST_F(RenderOffscreen, PicturesDrawAgainOnANewRenderer) {
    writePicture(dir, "halves.png", 40, 20, [](int x, int) { return x < 20 ? rgb(255, 0, 0) : rgb(0, 0, 255); });
    writePicture(dir, "whole.png", 40, 20, [](int, int) { return rgb(200, 200, 0); });
    {
        std::ifstream in(dir.path() + "assets/whole.png", std::ios::binary);
        std::string head(64, '\0');
        // A PNG starts with an 8 byte signature and a 25 byte header chunk, so 64 bytes keep the
        // size readable while the file ends long before it is complete.
        in.read(&head[0], 64);
        ASSERT_TRUE(dir.addAsset("broken.png", head));
    }
    Node* root = Node::create();
    Sprite* halves = Sprite::create("halves.png");
    Sprite* broken = Sprite::create("broken.png");
    for (Sprite* s : {halves, broken}) {
        s->setAnchorPoint(Vec2(0, 0));
        root->addChild(s);
    }
    halves->setPosition(Vec2(100, 100));
    broken->setPosition(Vec2(300, 100));
    broken->setScale(4);  // room for the box's name away from the pixel looked at
    // Checked before anything is drawn: the size comes from the sound header, so the broken body
    // has not been noticed yet.
    EXPECT_EQ(broken->getContentSize(), Size(40, 20));
    runScene(root);
    const Color4B red(255, 0, 0, 255), blue(0, 0, 255, 255), green(0, 255, 0, 255);
    // Replaces the director's renderer and draws one frame with it. The lambda returns nothing
    // because the `ASSERT` macros need a void function; a failed one leaves the lambda, not the
    // whole test.
    auto drawnOnANewRenderer = [this](std::vector<uint32_t>& px, int& w, int& h) {
        auto r = createSdlRenderer(640, 960, false, "test");
        ASSERT_TRUE(r != nullptr);
        // The raw pointer has to be taken before the move below, which leaves `r` empty. The
        // fixture's `renderer` then refers to the one the director owns.
        renderer = r.get();
        auto& d = Director::instance();
        d.setRenderer(std::move(r));
        d.setFrameSize(Size(640, 960));
        d.setDesignResolutionSize(640, 960, ResolutionPolicy::FIXED_WIDTH);
        d.step(1.f / 60);
        ASSERT_TRUE(renderer->readPixels(w, h, px));
    };
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // The second round is the one that matters for released pixels: its renderer has no textures
    // yet, so the pictures must be available again after the first renderer took them.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("renderer " + std::to_string(round));
        drawnOnANewRenderer(px, w, h);
        EXPECT_PRED2(near, at(px, w, h, 105, 110), red);
        EXPECT_PRED2(near, at(px, w, h, 135, 110), blue);
        EXPECT_PRED2(near, at(px, w, h, 310, 106), placeholderColor(broken->getTexture()->getName()));
    }
    Texture* t = halves->getTexture();
    std::vector<uint32_t>& edit = t->pixels();
    std::fill(edit.begin(), edit.end(), packRGBA(0, 255, 0, 255));
    // Writing through the reference changes the pixels unannounced; raising the revision marks the
    // texture as edited.
    t->touchRevision();
    // Green on both halves shows that the edited pixels were used, since decoding the file again
    // would bring back red and blue.
    drawnOnANewRenderer(px, w, h);
    EXPECT_PRED2(near, at(px, w, h, 105, 110), green);
    EXPECT_PRED2(near, at(px, w, h, 135, 110), green);
}

// What has not been drawn for a while is let go by the renderer; shown again, a picture and
// a text draw exactly as before.
TEST_F(RenderOffscreen, HiddenForLongThenShownDrawsTheSame) {
    // Compares a frame from before a long hidden spell with one from after it, for a picture and
    // for a text.
    writePicture(dir, "long_hidden.png", 40, 20, [](int x, int) { return x < 20 ? rgb(255, 0, 0) : rgb(0, 0, 255); });
    Node* root = Node::create();
    Sprite* picture = Sprite::create("long_hidden.png");
    picture->setAnchorPoint(Vec2(0, 0));
    picture->setPosition(Vec2(100, 100));
    Label* text = Label::createWithTTF("Hidden 123", "", 30);
    text->setPosition(Vec2(320, 500));
    root->addChild(picture);
    root->addChild(text);
    runScene(root);
    auto frame = [this](std::vector<uint32_t>& px) {
        Director::instance().step(1.f / 60);
        int w = 0, h = 0;
        ASSERT_TRUE(renderer->readPixels(w, h, px));
    };
    std::vector<uint32_t> before, after;
    frame(before);
    // Makes sure the picture is really there; otherwise two equally empty frames would pass the
    // comparison at the end.
    ASSERT_PRED2(near, at(before, 640, 960, 105, 110), Color4B(255, 0, 0, 255));
    root->setVisible(false);
    // 400 steps of a sixtieth of a second are about 6.7 seconds in which neither node is drawn.
    for (int i = 0; i < 400; ++i) Director::instance().step(1.f / 60);
    root->setVisible(true);
    frame(after);
    // The frames must match exactly, without the tolerance of `near`. Comparing inside
    // `EXPECT_TRUE` also keeps a failure from printing vectors of 614,400 pixels.
    EXPECT_TRUE(before == after);
}

// A bar of a missing picture draws the placeholder's own pixels: its fill inside a darker frame.
TEST_F(RenderOffscreen, ProgressBarOfAMissingPictureShowsTheBox) {
    const std::string name = "UI/bar_missing_for_the_box.png";
    ProgressBar* pb = ProgressBar::create(Sprite::create(name));
    pb->setAnchorPoint(Vec2(0, 0));
    pb->setPosition(Vec2(100, 100));
    pb->setPercentage(100);
    runScene(pb);
    Director::instance().step(1.f / 60);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(renderer->readPixels(w, h, px));
    const Color4B fill = placeholderColor(name);
    // The frame has a third of each channel of the fill, rounded down: a channel of 200 gives 66.
    const Color4B edge(fill.r / 3, fill.g / 3, fill.b / 3, 255);
    EXPECT_PRED2(near, at(px, w, h, 132, 132), fill);
    EXPECT_PRED2(near, at(px, w, h, 100, 132), edge);
    // The box is 64 high from y = 100, so 163 is its top row; x = 99 in the next check is the
    // first column outside it.
    EXPECT_PRED2(near, at(px, w, h, 132, 163), edge);
    EXPECT_PRED2(near, at(px, w, h, 99, 132), Color4B::BLACK);
}

TEST_F(RenderOffscreen, ClipStackIntersectsNestedClips) {
    writePicture(dir, "white.png", 100, 100, [](int, int) { return rgb(255, 255, 255); });
    // Drives the renderer directly, without a scene, so the clips and the draw have to stand
    // between `beginFrame` and `endFrame`, with a pop for each push.
    renderer->beginFrame(Color4B::BLACK);
    renderer->pushClip(Rect(0, 0, 60, 100));
    // This clip runs from 40 to 140 and the first from 0 to 60, which leaves 40 to 60. The probe
    // at 20 is inside the first alone, 80 inside the second alone, and 50 inside both.
    renderer->pushClip(Rect(40, 0, 100, 100));
    Texture* t = TextureCache::instance().addImage("white.png");
    renderer->drawTexture(t, Rect(0, 0, 100, 100),
                          Quad{Vec2(0, 0), Vec2(100, 0), Vec2(100, 100), Vec2(0, 100)},
                          Color4B::WHITE, false);
    renderer->popClip();
    renderer->popClip();
    renderer->endFrame();
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(renderer->readPixels(w, h, px));
    EXPECT_PRED2(near, at(px, w, h, 20, 50), Color4B(0, 0, 0, 255));
    EXPECT_PRED2(near, at(px, w, h, 50, 50), Color4B(255, 255, 255, 255));
    EXPECT_PRED2(near, at(px, w, h, 80, 50), Color4B(0, 0, 0, 255));
}

TEST(RenderSprite, BadInputDrawsNothingAndLogsOnce) {
    LogCapture logs;
    auto null = createNullRenderer();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RefPtr<Sprite> s(Sprite::create("bad_input_probe.png"));
    // A transform gone bad upstream (a NaN scale, a division by zero) draws nothing.
    Affine bad;
    // One NaN in the transform is enough to spoil the x of each corner computed from it.
    bad.tx = nan;
    // Repeats the bad draw for three frames: none may reach the renderer as a draw call, and the
    // log may still hold just one line about it.
    for (int i = 0; i < 3; ++i) {
        null->beginFrame(Color4B::BLACK);
        s->draw(*null, bad);
        null->endFrame();
    }
    EXPECT_EQ(null->drawCalls(), 0u);
    EXPECT_EQ(logs.count("not drawing a sprite"), 1u);

    // A view of size 0 still gives a renderer that draws and reads back.
    auto tiny = createSdlRenderer(0, 0, false, "zero");
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(logs.count("size 0x0"), 1u);
    // A design size of 0 leaves no usable ratio for scaling design units to pixels, so the frame
    // below must get by without one.
    tiny->setDesignSize(Size(0, 0), Size(0, 0));
    tiny->beginFrame(Color4B::BLACK);
    // A single NaN corner is passed straight to the renderer here, past the check in the sprite's
    // own draw.
    tiny->drawSolid(Quad{Vec2(nan, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)}, Color4B::WHITE);
    tiny->endFrame();
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    EXPECT_TRUE(tiny->readPixels(w, h, px));

    // A bar without a sprite must still take a percentage and a draw call. NaN fails each ordinary
    // comparison, so it does not fall into a range by itself; the bar is expected to hold 0
    // instead.
    ProgressBar* pb = ProgressBar::create(nullptr);
    pb->setPercentage(nan);
    EXPECT_EQ(pb->getPercentage(), 0.f);
    pb->draw(*null, Affine::IDENTITY);
    // A zero width and a negative height must give an empty texture, and the renderer must accept
    // that as a target, with `beginTarget` and `endTarget` still paired.
    RefPtr<RenderTexture> rt(RenderTexture::create(0, -5));
    EXPECT_EQ(rt->getTexture()->getPixelsWide(), 0);
    tiny->beginTarget(rt->getTexture(), Color4B::BLACK);
    tiny->endTarget();
    AutoreleasePool::instance().drain();
}
