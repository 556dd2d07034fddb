// TTF, system-font and char-map labels.
#include <SDL2/SDL.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Label.h"
#include "render_support.h"

using namespace engine;
using namespace rendertest;

namespace {

// The pixels at least `minRed` bright that a label draws on a black frame.
long litPixels(Renderer& r, Label* l, const Affine& at, int minRed) {
    r.beginFrame(Color4B::BLACK);
    l->draw(r, at);
    r.endFrame();
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    EXPECT_TRUE(r.readPixels(w, h, px));
    long lit = 0;
    for (uint32_t p : px) lit += unpackRGBA(p).r >= minRed;
    return lit;
}

}  // namespace

// Checks how labels made from a font file, a system font or a sheet of characters are laid out,
// measured and drawn. Measuring tests compare content sizes and layout counts; drawing tests
// render between beginFrame and endFrame, then read the pixels back and probe them. Most call draw
// directly with a transform, while the last one lets the Director step whole scenes. The Director,
// the autorelease pool and the texture cache are shared by all tests, so tests reset, drain or
// empty what they used.
TEST(RenderLabel, SettingTheShownTextDoesNoWork) {
    RefPtr<Label> l(Label::createWithTTF("Gold 1,200", "fonts/none_such.otf", 24));
    // The count is read before the size is asked for, so the comparison below also covers the
    // question for the size: it must not lay the text out again.
    const uint64_t before = l->getLayoutCount();
    const Size size = l->getContentSize();
    for (int frame = 0; frame < 5; ++frame) l->setString("Gold 1,200");
    EXPECT_EQ(l->getLayoutCount(), before);
    l->setString("Gold 1,300");
    EXPECT_EQ(l->getLayoutCount(), before + 1);
    EXPECT_GT(size.width, 0.f);
    // The null renderer never rasterizes, so drawing costs no layout either.
    auto null = createNullRenderer();
    l->draw(*null, Affine::IDENTITY);
    EXPECT_EQ(l->getLayoutCount(), before + 1);
    AutoreleasePool::instance().drain();
}

TEST(RenderLabel, MeasuresJapaneseLinesAndBoxes) {
    LogCapture logs;
    RefPtr<Label> one(Label::createWithTTF("ゴールド", "fonts/HiraPro W3.otf", 20));
    RefPtr<Label> two(Label::createWithTTF("ゴールド\nゴールドゴールド", "fonts/HiraPro W3.otf", 20));
    RefPtr<Label> sys(Label::createWithSystemFont("ゴールド", "Arial", 20));
    // Japanese glyphs are about a font size wide each: the fallback covers them.
    EXPECT_NEAR(one->getContentSize().width, 80.f, 12.f);
    // A second line of the same glyphs sits one em lower.
    EXPECT_FLOAT_EQ(two->getContentSize().height, one->getContentSize().height + 20);
    EXPECT_GT(two->getContentSize().width, one->getContentSize().width);
    EXPECT_EQ(sys->getContentSize(), one->getContentSize());
    // The missing font is reported once, whatever the number of labels using it.
    EXPECT_EQ(logs.count("HiraPro W3.otf"), 1u);
    EXPECT_EQ(logs.count("Arial"), 0u);

    struct Case { const char* text; Size box; bool wraps; };
    const Case cases[] = {
        {"short", Size(200, 100), false},
        {"a rather long sentence that cannot fit", Size(120, 0), true},
        {"改行のない長い日本語の文章はどこでも折り返せます", Size(120, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RefPtr<Label> l(Label::createWithTTF(c.text, "", 20, c.box, TextHAlignment::CENTER,
                                             TextVAlignment::CENTER));
        EXPECT_FLOAT_EQ(l->getContentSize().width, c.box.width);
        if (c.box.height > 0) {
            EXPECT_FLOAT_EQ(l->getContentSize().height, c.box.height);
        }
        if (c.wraps) {
            EXPECT_GE(l->getContentSize().height, one->getContentSize().height + 20);
        }
    }
    AutoreleasePool::instance().drain();
}

// Boxes of about one em per line, as the screens give them, show every glyph whole in both
// languages: what a box shows is all the ink the same lines have drawn without a box.
TEST(RenderLabel, ABoxOfAboutAnEmPerLineShowsEveryGlyphWhole) {
    Director::instance().reset();
    auto r = createSdlRenderer(640, 200, false, "whole");
    ASSERT_NE(r, nullptr);
    r->setDesignSize(Size(640, 200), Size(640, 200));
    struct Case {
        const char* text;
        float size;
        Size box;
        TextVAlignment v;
    };
    const Case cases[] = {
        {"戦士を雇うと黒い鎧で守ります", 19, Size(620, 21), TextVAlignment::TOP},
        {"Hire a knight: gold, glory (and jumping)", 19, Size(620, 21), TextVAlignment::TOP},
        {"赤か黒か、どちらに賭けますか？", 24, Size(420, 26), TextVAlignment::CENTER},
        {"Which will it be, red or black?", 24, Size(420, 26), TextVAlignment::CENTER},
        {"古の伝説の精霊で、竜の王である。\nクリスタルの呼び声により時空\nを超えて召喚することができる。\n"
         "人知の及ばない強大な力を持つ。",
         26, Size(490, 105), TextVAlignment::TOP},
        {"Summon the dragon king\nwith thirty crystals.\nIts power is beyond\nhuman knowledge.", 26,
         Size(490, 105), TextVAlignment::TOP},
    };
    // The pixels of visible ink (a quarter of the text's light or more), 20 points from the
    // frame's corner.
    Affine at = Affine::IDENTITY;
    at.tx = 10;
    at.ty = 20;
    auto ink = [&](Label* l) { return litPixels(*r, l, at, 64); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RefPtr<Label> boxed(Label::createWithTTF(c.text, "", c.size, c.box, TextHAlignment::LEFT, c.v));
        RefPtr<Label> free(Label::createWithTTF(c.text, "", c.size, Size(c.box.width, 0), TextHAlignment::LEFT));
        ASSERT_LE(free->getContentSize().height, 200.f);
        const long all = ink(free.get());
        ASSERT_GT(all, 0);
        EXPECT_EQ(ink(boxed.get()), all) << "the box cuts glyphs";
        const Rect seen = boxed->measureInk();
        EXPECT_GE(seen.getMinY(), 0.f);
        EXPECT_LE(seen.getMaxY(), c.box.height);
    }
    AutoreleasePool::instance().drain();
}

// A text longer than its box is cut at the box between lines: no part of a line that does not
// fit is drawn, and nothing outside the box.
TEST(RenderLabel, ATextLongerThanItsBoxShowsOnlyTheLinesThatFitWhole) {
    Director::instance().reset();
    auto r = createSdlRenderer(640, 200, false, "longer");
    ASSERT_NE(r, nullptr);
    r->setDesignSize(Size(640, 200), Size(640, 200));
    struct Case {
        const char* text;
        float size, boxHeight;
    };
    const Case cases[] = {
        {"赤か黒か\nどちらに賭けますか\n三行目", 24, 40},
        {"Red or black?\nWhich will it be?\nA third line", 24, 40},
    };
    Affine at = Affine::IDENTITY;
    at.tx = 10;
    at.ty = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RefPtr<Label> boxed(Label::createWithTTF(c.text, "", c.size, Size(400, c.boxHeight)));
        const std::string first = std::string(c.text).substr(0, std::string(c.text).find('\n'));
        RefPtr<Label> firstOnly(Label::createWithTTF(first, "", c.size, Size(400, c.boxHeight)));
        // The first line alone is all the box shows: the second, a pitch lower, does not fit.
        EXPECT_EQ(litPixels(*r, boxed.get(), at, 64), litPixels(*r, firstOnly.get(), at, 64));
    }
    AutoreleasePool::instance().drain();
}

TEST(RenderLabel, TextDrawsInItsColourAndAlignment) {
    Director::instance().reset();
    auto r = createSdlRenderer(200, 100, false, "label");
    ASSERT_NE(r, nullptr);
    // Frame and design size are equal, so one unit is one pixel and the probes can use the label's
    // own coordinates.
    r->setDesignSize(Size(200, 100), Size(200, 100));
    // A solid block glyph fills its cell, so its colour and place can be probed.
    struct Case { TextHAlignment h; int inkX, emptyX; };
    // Each case wants ink near one edge and black near the other, so a text drawn in the middle or
    // across the whole box fails at least one probe.
    const Case cases[] = {
        {TextHAlignment::LEFT, 8, 190},
        {TextHAlignment::RIGHT, 190, 8},
    };
    for (const auto& c : cases) {
        RefPtr<Label> l(Label::createWithTTF("\xE2\x96\x88\xE2\x96\x88", "", 40, Size(200, 100), c.h,
                                             TextVAlignment::CENTER));
        l->setTextColor(Color4B(255, 200, 0, 255));
        r->beginFrame(Color4B::BLACK);
        l->draw(*r, Affine::IDENTITY);
        r->endFrame();
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        ASSERT_TRUE(r->readPixels(w, h, px));
        EXPECT_PRED2(near, at(px, w, h, c.inkX, 50), Color4B(255, 200, 0, 255))
            << str(at(px, w, h, c.inkX, 50));
        EXPECT_PRED2(near, at(px, w, h, c.emptyX, 50), Color4B(0, 0, 0, 255));
        // One line of size 40 centred on y = 50 does not reach y = 95; a text set at the top of
        // the box would come close to it.
        EXPECT_PRED2(near, at(px, w, h, 100, 95), Color4B(0, 0, 0, 255));
    }
    AutoreleasePool::instance().drain();
}

// A label reused for another text that is empty shows nothing of the text it showed before,
// with or without a box.
TEST(RenderLabel, AnEmptyTextDrawsNothing) {
    Director::instance().reset();
    auto r = createSdlRenderer(200, 100, false, "empty");
    ASSERT_NE(r, nullptr);
    r->setDesignSize(Size(200, 100), Size(200, 100));
    // Drawn from the middle of the frame, where a stale picture below the label would show too.
    Affine middle = Affine::IDENTITY;
    middle.ty = 50;
    const Size boxes[] = {Size::ZERO, Size(200, 50)};
    for (const Size& box : boxes) {
        SCOPED_TRACE(box.width);
        RefPtr<Label> l(Label::createWithTTF("\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88", "", 40, box,
                                             TextHAlignment::LEFT, TextVAlignment::TOP));
        auto inkAfter = [&](const char* text) {
            l->setString(text);
            return litPixels(*r, l.get(), middle, 41);
        };
        EXPECT_GT(inkAfter("\xE2\x96\x88\xE2\x96\x88"), 200);
        EXPECT_EQ(inkAfter(""), 0);
        EXPECT_GT(inkAfter("\xE2\x96\x88"), 100) << "a text after the empty one shows again";
    }
    AutoreleasePool::instance().drain();
}

TEST(RenderLabel, CharMapSkipsCharactersOutsideItsSheet) {
    TempDir dir;
    // Four cells of 8x10 in one row for '0'..'3', each its own colour.
    const uint32_t colours[4] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 255, 0)};
    writePicture(dir, "digits.png", 32, 10, [&](int x, int) { return colours[x / 8]; });
    struct Case { const char* text; float width; };
    // Each character found in the sheet adds 8 and the others add nothing: "0a 3" keeps 0 and 3,
    // so 2 x 8 = 16. '/' and '4' are the direct neighbours of the range '0' to '3'. The two bytes
    // before "1" are not valid UTF-8, and their literal is split so that the 1 is not read as a
    // further hex digit. The height stays one cell even when nothing is kept.
    const Case cases[] = {
        {"0123", 32}, {"30", 16}, {"4", 0}, {"/", 0}, {"0a 3", 16},
        {"\xFF\xFE" "1", 8}, {"ゴ2", 8}, {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RefPtr<Label> l(Label::createWithCharMap(c.text, "digits.png", 8, 10, '0'));
        EXPECT_TRUE(l->isCharMap());
        EXPECT_FLOAT_EQ(l->getContentSize().width, c.width);
        EXPECT_FLOAT_EQ(l->getContentSize().height, 10.f);
    }

    // "30" shows cell 3 then cell 0.
    auto r = createSdlRenderer(40, 20, false, "charmap");
    ASSERT_NE(r, nullptr);
    r->setDesignSize(Size(40, 20), Size(40, 20));
    RefPtr<Label> l(Label::createWithCharMap("3x0", "digits.png", 8, 10, '0'));
    r->beginFrame(Color4B::BLACK);
    l->draw(*r, Affine::IDENTITY);
    r->endFrame();
    // The skipped x leaves no gap and costs no draw call: cell 3 covers 0 to 8, cell 0 covers 8 to
    // 16, and from 16 on the frame stays black.
    EXPECT_EQ(r->drawCallsLastFrame(), 2u);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(r->readPixels(w, h, px));
    EXPECT_PRED2(near, at(px, w, h, 4, 5), unpackRGBA(colours[3]));
    EXPECT_PRED2(near, at(px, w, h, 12, 5), unpackRGBA(colours[0]));
    EXPECT_PRED2(near, at(px, w, h, 20, 5), Color4B(0, 0, 0, 255));

    // Bad cells and a missing sheet: no crash; the missing sheet still sizes by cells.
    RefPtr<Label> zero(Label::createWithCharMap("123", "digits.png", 0, 10, '0'));
    EXPECT_EQ(zero->getContentSize(), Size::ZERO);
    zero->draw(*r, Affine::IDENTITY);
    // With ',' as the first character, the comma and the digits, which follow it in ASCII, all
    // count: 5 x 12 = 60 wide and one cell, 16, high.
    RefPtr<Label> missing(Label::createWithCharMap("1,234", "fonts/no_sheet.png", 12, 16, ','));
    EXPECT_EQ(missing->getContentSize(), Size(60, 16));
    r->beginFrame(Color4B::BLACK);
    missing->draw(*r, Affine::IDENTITY);
    r->endFrame();
    AutoreleasePool::instance().drain();
    // Pictures are cached by name. Left in, this digits.png would answer for another test's file
    // of the same name.
    TextureCache::instance().removeAll();
}

TEST(RenderLabel, BadSizesAndPositionsAreSafe) {
    LogCapture logs;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RefPtr<Label> l(Label::createWithTTF("x", "", nan));
    EXPECT_GT(l->getFontSize(), 0.f);
    l->setFontSize(-3);
    // A NaN and a negative dimension both become 0, which is the same as having no box.
    l->setDimensions(nan, -1);
    EXPECT_EQ(l->getDimensions(), Size::ZERO);
    // Two bad font sizes were given, NaN at creation and then -3, yet only one message is logged.
    EXPECT_EQ(logs.count("font size"), 1u);
    auto r = createSdlRenderer(50, 50, false, "bad");
    ASSERT_NE(r, nullptr);
    Affine bad;
    bad.a = nan;
    // Two frames, so that a message logged per frame would be counted twice.
    for (int i = 0; i < 2; ++i) {
        r->beginFrame(Color4B::BLACK);
        l->draw(*r, bad);
        r->endFrame();
    }
    EXPECT_EQ(r->drawCalls(), 0u);
    EXPECT_EQ(logs.count("not drawing a label"), 1u);
    AutoreleasePool::instance().drain();
}

namespace {

// SDL's allocations (glyph surfaces and their conversions) counted while a probe lives:
// the peak of bytes allocated and not yet freed since it started.
class SdlAllocationPeak {
public:
    // The order matters: SDL's own functions are saved first, then self_ is set, and only then are
    // the hooks installed, because a hook uses both from its first call.
    SdlAllocationPeak() {
        SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
        self_ = this;
        SDL_SetMemoryFunctions(&countMalloc, &countCalloc, &countRealloc, &countFree);
    }
    // The hooks come off before self_ is cleared, since they would follow a null pointer. A block
    // allocated while the probe lived can still be freed afterwards: the hooks hand out the saved
    // functions' own pointers, with nothing put in front of them.
    ~SdlAllocationPeak() {
        SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_);
        self_ = nullptr;
    }
    long long peak() const { return peak_; }

private:
    // Counts the usable size of the block, not the size asked for. shrank reads the same figure
    // from the same block, so the two balance without a table of sizes. A null pointer is a failed
    // allocation and counts nothing.
    static void grew(void* p) {
        if (!p) return;
        self_->live_ += static_cast<long long>(malloc_usable_size(p));
        self_->peak_ = std::max(self_->peak_, self_->live_);
    }
    // Has to run before the block is given back, because its size is read from the block itself.
    // Freeing a block that is older than the probe also lowers live_, which can therefore go below
    // zero.
    static void shrank(void* p) {
        if (p) self_->live_ -= static_cast<long long>(malloc_usable_size(p));
    }
    static void* countMalloc(size_t n) {
        void* p = self_->malloc_(n);
        grew(p);
        return p;
    }
    static void* countCalloc(size_t n, size_t size) {
        void* p = self_->calloc_(n, size);
        grew(p);
        return p;
    }
    // The old block is taken off first, as its pointer may be invalid after the call. Then there
    // are three outcomes: a new block is counted; a null result for a nonzero size means failure,
    // so the old block still exists and is counted again; a null result for size 0 means it was
    // freed and nothing is added.
    static void* countRealloc(void* old, size_t n) {
        shrank(old);
        void* p = self_->realloc_(old, n);
        grew(p ? p : (n ? old : nullptr));
        return p;
    }
    static void countFree(void* p) {
        shrank(p);
        self_->free_(p);
    }

    // SDL takes plain function pointers, so the hooks are static and find their probe through this
    // pointer. Only one probe can live at a time.
    static SdlAllocationPeak* self_;
    SDL_malloc_func malloc_ = nullptr;
    SDL_calloc_func calloc_ = nullptr;
    SDL_realloc_func realloc_ = nullptr;
    SDL_free_func free_ = nullptr;
    long long live_ = 0, peak_ = 0;
};
SdlAllocationPeak* SdlAllocationPeak::self_ = nullptr;

}  // namespace

// A text far longer than the label can show costs what the label shows, not the whole text
// drawn and then cropped; what shows is the text's beginning, as before.
TEST(RenderLabel, AVeryLongLineCostsOnlyWhatTheLabelShows) {
    Director::instance().reset();
    auto r = createSdlRenderer(200, 100, false, "long");
    ASSERT_NE(r, nullptr);
    r->setDesignSize(Size(200, 100), Size(200, 100));
    std::string text;
    for (int i = 0; i < 100000; ++i) text += i % 2 ? "\xE2\x96\x88" : "i";
    RefPtr<Label> l(Label::createWithTTF(text, "", 24));
    // The text alternates a thin and a wide glyph, 100000 in all. This makes sure it is really far
    // too wide: over 100000 pixels is more than 24 times 4096.
    ASSERT_GT(l->getContentSize().width, 100000.f);
    long long peak = 0;
    {
        // Created after the label and the renderer, so only the drawing is counted.
        SdlAllocationPeak probe;
        r->beginFrame(Color4B::BLACK);
        l->draw(*r, Affine::IDENTITY);
        r->endFrame();
        peak = probe.peak();
    }
    // The widest raster a label keeps is 4096 pixels; a few of those lines are plenty.
    EXPECT_LT(peak, 8ll << 20) << "bytes";
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(r->readPixels(w, h, px));
    int lit = 0;
    // Looks along the row at half the line's height. Every second glyph is a full block and wider
    // than the i between, so well over a third of the 200 columns must be lit.
    for (int x = 0; x < w; ++x) lit += at(px, w, h, x, static_cast<int>(l->getContentSize().height / 2)).r > 128;
    EXPECT_GT(lit, w / 3) << "the line's start is drawn across the frame";
    AutoreleasePool::instance().drain();
}

// A label's size is worked out when it is first needed; wherever that happens, a new text
// is drawn where its own size puts it, from the first frame that shows it.
TEST(RenderLabel, ANewTextIsDrawnWhereItsOwnSizePutsIt) {
    auto& d = Director::instance();
    d.reset();
    auto owned = createSdlRenderer(200, 100, false, "settle");
    ASSERT_NE(owned, nullptr);
    // The Director takes the renderer over on the next line; this plain pointer stays usable until
    // setRenderer(nullptr) at the end.
    Renderer* r = owned.get();
    d.setRenderer(std::move(owned));
    d.setFrameSize(Size(200, 100));
    d.setDesignResolutionSize(200, 100, ResolutionPolicy::FIXED_WIDTH);
    const std::string block = "\xE2\x96\x88";
    auto blocks = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += block;
        return s;
    };
    // The lit columns of the frame's middle row.
    auto inkSpan = [&](int& left, int& right) {
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        ASSERT_TRUE(r->readPixels(w, h, px));
        // A frame without ink leaves left = w and right = -1, so the check left < right fails for
        // it.
        left = w;
        right = -1;
        for (int x = 0; x < w; ++x)
            if (at(px, w, h, x, 50).r > 128) {
                left = std::min(left, x);
                right = x;
            }
    };
    enum class Then { Draw, AskSize, AskBox, HideThenShow, Reparent };
    // Each case puts something else between the new text and the frame that shows it: nothing, a
    // question for the size or for the box, a frame drawn while the holder is hidden, or a move to
    // another parent.
    const Then cases[] = {Then::Draw, Then::AskSize, Then::AskBox, Then::HideThenShow, Then::Reparent};
    for (Then then : cases) {
        SCOPED_TRACE(static_cast<int>(then));
        Scene* s = Scene::create();
        Node* holder = Node::create();
        s->addChild(holder);
        Label* l = Label::createWithTTF(blocks(1), "", 20);
        l->setPosition(100, 50);  // centred: the anchor is the middle
        holder->addChild(l);
        if (then == cases[0])
            d.runWithScene(s);
        else
            d.replaceScene(s);
        d.step(1.f / 60);
        int left = 0, right = 0;
        inkSpan(left, right);
        ASSERT_LT(left, right);
        // One block is measured instead of being assumed from the font size. The span is one less
        // than the number of lit columns: 90 to 109 gives 19, and five such blocks give about 99,
        // above 4 x 19.
        const int one = right - left;

        l->setString(blocks(5));
        if (then == Then::AskSize) {
            EXPECT_GT(l->getContentSize().width, 4.f * one);
        }
        if (then == Then::AskBox) {
            EXPECT_NEAR(l->getBoundingBox().getMidX(), 100.f, 1.f);
        }
        if (then == Then::HideThenShow) {
            holder->setVisible(false);
            d.step(1.f / 60);
            holder->setVisible(true);
        }
        if (then == Then::Reparent) {
            // Leaving the parent drops the parent's reference. The extra one keeps the label alive
            // until the scene holds it, and is then given back.
            l->retain();
            l->removeFromParent();
            s->addChild(l);
            l->release();
        }
        d.step(1.f / 60);
        inkSpan(left, right);
        EXPECT_GT(right - left, 4 * one);
        // Placed by the old size, five blocks of 20 would start at 90 and have their middle at
        // 140, far outside the tolerance of 2.
        EXPECT_NEAR((left + right) / 2.f, 100.f, 2.f) << left << ".." << right;
    }
    d.reset();
    d.setRenderer(nullptr);
    AutoreleasePool::instance().drain();
}

// A size set by hand is the label's size until its text or box changes: the measure of a
// new text, worked out later, does not overwrite one set after it.
TEST(RenderLabel, ASizeSetByHandAfterANewTextStands) {
    auto null = createNullRenderer();
    const Size hand(300, 40);
    enum class Order { TextThenSize, SizeThenText, TextSizeText };
    const Order cases[] = {Order::TextThenSize, Order::SizeThenText, Order::TextSizeText};
    for (Order order : cases) {
        SCOPED_TRACE(static_cast<int>(order));
        RefPtr<Label> l(Label::createWithTTF("1", "", 20));
        l->setPosition(320, 480);
        const Size one = l->getContentSize();
        switch (order) {
            case Order::TextThenSize:
                l->setString("12");
                l->setContentSize(hand);
                break;
            case Order::SizeThenText:
                l->setContentSize(hand);
                l->setString("12");
                break;
            case Order::TextSizeText:
                l->setString("12");
                l->setContentSize(hand);
                l->setString("123");
                break;
        }
        l->visit(*null, Affine::IDENTITY, 255, Color3B::WHITE);
        const Rect box = l->getBoundingBox();
        if (order == Order::TextThenSize) {
            EXPECT_EQ(l->getContentSize(), hand);
            EXPECT_FLOAT_EQ(box.getMinX(), 320.f - hand.width / 2);
        } else {
            EXPECT_GT(l->getContentSize().width, one.width) << "measured from the newest text";
            EXPECT_LT(l->getContentSize().width, hand.width);
            EXPECT_NEAR(box.getMidX(), 320.f, 0.01f);
        }
    }
    AutoreleasePool::instance().drain();
}
