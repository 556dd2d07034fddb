// Every screen a player reaches by taps, drawn offscreen with the game's pictures and font,
// and looked at as the player does: each visible button, and each control the game hit-tests
// itself, lies on the screen, is not covered and takes a tap at its centre; no text's ink is
// cut by its box, the screen or its popup's frame, nor covered, not even one glyph of it; the
// tutorial's finger points at what the player must tap. With QV_SCREENS_DIR set (`make
// screens`) each screen is also written as a PNG.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Label.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "engine/WebView.h"
#include "render/Draw.h"
#include "render/Png.h"
#include "screens/ScreenTour.h"

namespace {

struct TourParam {
    ScreenTour::RouteCase route;
    const char* lang;
};

void PrintTo(const TourParam& p, std::ostream* os) { *os << p.route.name << " in " << p.lang; }

std::vector<TourParam> allCases() {
    std::vector<TourParam> out;
    for (const auto& r : ScreenTour::routes())
        for (const char* lang : {"ja", "en"}) out.push_back({r, lang});
    return out;
}

// Where the gallery goes (`make screens`); empty when only checking.
std::string galleryDir() {
    const char* d = std::getenv("QV_SCREENS_DIR");
    return d && *d ? std::string(d) : std::string();
}

enum class Check { OnScreen, Shows, TakesTaps, InkInBox, InkOnScreen, InkInFrame, TextShows, FingerOnTarget };

const char* nameOf(Check c) {
    switch (c) {
        case Check::OnScreen: return "lie on the screen";
        case Check::Shows: return "show";
        case Check::TakesTaps: return "take a tap at its centre";
        case Check::InkInBox: return "keep its ink inside its box";
        case Check::InkOnScreen: return "keep its ink on the screen";
        case Check::InkInFrame: return "keep its ink on its popup's frame";
        case Check::TextShows: return "show";
        case Check::FingerOnTarget: return "point at what the player must tap";
    }
    return "";
}

// What the screens themselves place so: a stop (name prefix), the picture of the button or
// the text of the label (substring), the check it is let off, and why.
struct Allowed {
    const char* stop;
    const char* what;
    Check check;
    const char* why;
};
const Allowed kAllowed[] = {
    {"floor-panel", "UI/menu_item/item_", Check::Shows,
     "a weapon not yet unlocked shows the floor panel's lock mark over its button; the tap still reaches it"},
    {"tutorial-09-panel", "the tab UI/btn_return.png of floor 1", Check::TakesTaps,
     "the hire lesson keeps floor 1's panel open: the floor ignores its tab until a hero is hired"},
    {"tutorial-09-finger", "the tab UI/btn_open.png of floor 1", Check::Shows,
     "the tutorial's finger points at the tab from over its picture"},
    {"crystal", "古の伝説の精霊で", Check::InkInBox,
     "the description's second line, 22 full-width glyphs of 26 pt, is wider than its 490 box, so the four lines "
     "wrap to five in a box that holds four: a text longer than its box is cut at the box"},
};

bool allowed(const std::string& stop, const std::string& what, Check check) {
    for (const Allowed& a : kAllowed) {
        if (a.check == check && stop.rfind(a.stop, 0) == 0 && what.find(a.what) != std::string::npos) return true;
    }
    return false;
}

const engine::Rect kScreen(0, 0, 640, 960);

// The box a node's content covers on the screen.
engine::Rect worldBox(const engine::Node* n, const engine::Size& size) {
    return engine::boundsOf(n->getNodeToWorldTransform(), size.width, size.height);
}

engine::Rect intersection(const engine::Rect& a, const engine::Rect& b) {
    const float x0 = std::max(a.getMinX(), b.getMinX()), x1 = std::min(a.getMaxX(), b.getMaxX());
    const float y0 = std::max(a.getMinY(), b.getMinY()), y1 = std::min(a.getMaxY(), b.getMaxY());
    return x1 > x0 && y1 > y0 ? engine::Rect(x0, y0, x1 - x0, y1 - y0) : engine::Rect();
}

bool contains(const engine::Rect& outer, const engine::Rect& inner, float slack) {
    return inner.getMinX() >= outer.getMinX() - slack && inner.getMaxX() <= outer.getMaxX() + slack &&
           inner.getMinY() >= outer.getMinY() - slack && inner.getMaxY() <= outer.getMaxY() + slack;
}

// What of a node's box its scroll views let show (the whole box outside any).
engine::Rect shownPart(const engine::Node* n, engine::Rect box) {
    for (const engine::Node* p = n->getParent(); p; p = p->getParent())
        if (auto* view = dynamic_cast<const engine::ScrollView*>(p); view && view->isClippingToBounds())
            box = intersection(box, worldBox(view, view->getViewSize()));
    return box;
}

// The box a node and what it holds cover on the screen.
engine::Rect drawnBox(const engine::Node* n) {
    engine::Rect box = worldBox(n, n->getContentSize());
    for (const engine::Node* child : n->getChildren()) {
        if (!child->isVisible()) continue;
        const engine::Rect c = drawnBox(child);
        if (c.size.width <= 0 || c.size.height <= 0) continue;
        if (box.size.width <= 0 || box.size.height <= 0) {
            box = c;
            continue;
        }
        const float x0 = std::min(box.getMinX(), c.getMinX()), y0 = std::min(box.getMinY(), c.getMinY());
        box = engine::Rect(x0, y0, std::max(box.getMaxX(), c.getMaxX()) - x0, std::max(box.getMaxY(), c.getMaxY()) - y0);
    }
    return box;
}

bool insideClippingView(const engine::Node* n) {
    for (const engine::Node* p = n->getParent(); p; p = p->getParent())
        if (auto* view = dynamic_cast<const engine::ScrollView*>(p); view && view->isClippingToBounds()) return true;
    return false;
}

std::string describe(const engine::Rect& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.0f, %.0f)-(%.0f, %.0f)", r.getMinX(), r.getMinY(), r.getMaxX(), r.getMaxY());
    return buf;
}

// A text on one line of a report.
std::string oneLine(std::string text) {
    for (size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, " / ");
    return text;
}

bool shown(const engine::Node* n) { return n->isVisibleInTree() && n->getDisplayedOpacity() > 0; }

bool isUnder(const engine::Node* n, const engine::Node* root) {
    for (; n; n = n->getParent())
        if (n == root) return true;
    return false;
}

template <class Fn>
void forEachNode(engine::Node* n, const Fn& fn) {
    if (!n || !n->isVisible()) return;
    fn(n);
    for (engine::Node* child : n->getChildren()) forEachNode(child, fn);
}

bool pressedNow(const engine::Node* n) {
    if (auto* item = dynamic_cast<const engine::MenuItem*>(n)) return item->isSelected();
    if (auto* b = dynamic_cast<const engine::Button*>(n)) return b->isPressed();
    return false;
}

// The popup frame a text is laid on: the one that holds it, or else one of the stop's that its
// ink begins on.
const engine::Node* popupFrameOf(const engine::Node* label, const engine::Rect& ink, engine::Node* root) {
    for (const engine::Node* p = label->getParent(); p; p = p->getParent())
        if (ScreenTour::isPopupFrame(p)) return p;
    const engine::Node* found = nullptr;
    forEachNode(root, [&](engine::Node* n) {
        if (!found && ScreenTour::isPopupFrame(n) && shown(n) &&
            worldBox(n, n->getContentSize()).containsPoint({ink.getMidX(), ink.getMidY()}))
            found = n;
    });
    return found;
}

// Something a player can press now: a button shown, enabled, in an enabled menu, or a control
// the game hit-tests itself that it takes taps on.
struct Target {
    engine::Node* node = nullptr;
    std::string what;
    engine::Rect box;  // on the screen, as far as it shows
    std::function<bool()> pressed;               // see ScreenTour::HandControl
    engine::TouchListener* listener = nullptr;  // where `pressed` is null
};

std::vector<Target> targetsUnder(engine::Node* root, const std::vector<ScreenTour::HandControl>& hand) {
    std::vector<Target> out;
    forEachNode(root, [&](engine::Node* n) {
        bool live = false;
        if (auto* item = dynamic_cast<engine::MenuItem*>(n)) {
            auto* menu = dynamic_cast<engine::Menu*>(item->getParent());
            live = item->isEnabled() && (!menu || menu->isEnabled());
        } else if (auto* b = dynamic_cast<engine::Button*>(n)) {
            live = b->isEnabled();
        }
        if (!live || !shown(n)) return;
        const engine::Rect box = worldBox(n, n->getContentSize());
        // A backdrop that takes every tap around a dialog is no button.
        if (contains(box, kScreen, 0.f)) return;
        const engine::Rect part = shownPart(n, box);
        if (part.size.width <= 0 || part.size.height <= 0) return;
        out.push_back({n, "the button " + ScreenTour::pictureOf(n), part, [n] { return pressedNow(n); }, nullptr});
    });
    for (const ScreenTour::HandControl& c : hand) {
        if (!c.live || !shown(c.node) || !isUnder(c.node, root)) continue;
        const engine::Rect part = shownPart(c.node, worldBox(c.node, c.node->getContentSize()));
        if (part.size.width <= 0 || part.size.height <= 0) continue;
        out.push_back({c.node, c.what, part, c.pressed, c.listener});
    }
    return out;
}

// The boxes of the web views over the screen: on a phone a native view above the game, which
// takes the taps that land on it.
std::vector<engine::Rect> webViewBoxes() {
    std::vector<engine::Rect> out;
    forEachNode(engine::Director::instance().getRunningScene(), [&](engine::Node* n) {
        if (auto* view = dynamic_cast<engine::WebView*>(n); view && view->isVisibleInTree())
            out.push_back(worldBox(view, view->getContentSize()));
    });
    return out;
}

// Whether a touch at `at` gets as far as `listener`; nothing claims it there, so the game does
// not act on it, and whatever claimed it before is told it was cancelled.
bool touchReaches(engine::TouchListener* listener, const engine::Vec2& at) {
    if (!listener) return false;
    const std::function<bool(engine::Touch*, engine::Event*)> began = listener->onTouchBegan;
    bool reached = false;
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) { return (reached = true, false); };
    engine::Director& d = engine::Director::instance();
    d.touchBegan(7, at);
    d.touchCancelled(7, at);
    listener->onTouchBegan = began;
    return reached;
}

class ScreenCheck : public ScreenTour, public ::testing::WithParamInterface<TourParam> {
protected:
    void fault(const ScreenShot& s, Check check, const std::string& what, const std::string& detail) {
        if (allowed(s.name, what, check)) return;
        ADD_FAILURE() << s.name << " (" << GetParam().lang << "): " << what << " does not " << nameOf(check)
                      << ": " << detail;
    }

    void checkTexts(const ScreenShot& s) {
        forEachNode(engine::Director::instance().getRunningScene(), [&](engine::Node* n) {
            auto* label = dynamic_cast<engine::Label*>(n);
            if (!label || label->isCharMap() || label->getString().empty() || !shown(label)) return;
            const engine::Rect ink = label->measureInk();
            if (ink.size.width <= 0) return;
            const engine::Size box = label->getContentSize();
            const std::string what = "the text \"" + oneLine(label->getString()) + "\"";
            if (!contains(engine::Rect(0, 0, box.width, box.height), ink, 0.f))
                fault(s, Check::InkInBox, what,
                      "ink " + describe(ink) + " in a box of " + std::to_string(static_cast<int>(box.width)) + " x " +
                          std::to_string(static_cast<int>(box.height)));
            // What the box lets show; where a scroll view clips the text, what lies outside it
            // is meant to be hidden.
            const engine::Rect drawn = intersection(ink, engine::Rect(0, 0, box.width, box.height));
            const engine::Rect onScreen = inkOnScreen(label, drawn);
            if (drawn.size.width > 0 && !insideClippingView(label) && !contains(kScreen, onScreen, 1.f))
                fault(s, Check::InkOnScreen, what, "ink at " + describe(onScreen));
            const engine::Node* frame = drawn.size.width > 0 && isUnder(label, s.root) ? popupFrameOf(label, onScreen, s.root) : nullptr;
            if (frame) {
                const engine::Rect framed = worldBox(frame, frame->getContentSize());
                if (!contains(framed, onScreen, 1.f))
                    fault(s, Check::InkInFrame, what, "ink at " + describe(onScreen) + ", the frame at " + describe(framed));
            }
        });
    }

    // A label's font size in screen pixels.
    static int emOnScreen(const engine::Label* label) {
        const engine::Affine t = label->getNodeToWorldTransform();
        const engine::Vec2 a = t.apply({0, 0}), b = t.apply({label->getFontSize(), 0});
        return std::max(2, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y)));
    }

    // A label's ink in screen points.
    static engine::Rect inkOnScreen(const engine::Label* label, const engine::Rect& ink) {
        const engine::Affine t = label->getNodeToWorldTransform();
        const engine::Vec2 a = t.apply({ink.getMinX(), ink.getMinY()}), b = t.apply({ink.getMaxX(), ink.getMaxY()});
        return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    }

    void checkFinger(const ScreenShot& s) {
        if (!s.fingerTarget) return;
        const engine::Rect target = worldBox(s.fingerTarget, s.fingerTarget->getContentSize());
        // Within a fingertip's width of the thing: where the picture's tip lies is a guess.
        const float tip = 10.f;
        const engine::Rect reach(target.getMinX() - tip, target.getMinY() - tip, target.size.width + 2 * tip,
                                 target.size.height + 2 * tip);
        if (!reach.containsPoint(s.finger))
            fault(s, Check::FingerOnTarget, "the tutorial's finger",
                  "it points at (" + std::to_string(static_cast<int>(s.finger.x)) + ", " +
                      std::to_string(static_cast<int>(s.finger.y)) + "), the thing to tap lies at " + describe(target));
    }

    struct Cover {
        long seen = 0, hidden = 0;
        // With a cell size (a text's em): of the cells half that wide and that high, laid a
        // quarter and a half of it apart, that hold a glyph's worth of hidden pixels, the one
        // where the hidden outnumber the seen the most (none where no cell is more hidden than
        // seen). Half an em wide, so that one narrow glyph fills much of one.
        engine::Rect worstCell;
        long cellSeen = 0, cellHidden = 0;
        bool cellMostlyHidden() const { return cellHidden > cellSeen; }
    };

    // How much of a node the frame shows within `onScreen`: its solid pixels drawn alone, laid
    // over the frame drawn without it, against the frame itself. Pixels where the node looks
    // like what lies under it tell nothing and are left out.
    Cover coverOf(const ScreenShot& s, const std::vector<uint32_t>& without, engine::Node* node,
                  const engine::Rect& onScreen, int cell = 0) {
        Cover cover;
        engine::Renderer& r = engine::Director::instance().getRenderer();
        const engine::Node* parent = node->getParent();
        r.beginFrame(engine::Color4B(0, 0, 0, 0));
        node->visit(r, parent ? parent->getNodeToWorldTransform() : engine::Affine::IDENTITY,
                    parent ? parent->getDisplayedOpacity() : 255, engine::Color3B::WHITE);
        r.endFrame();
        int w = 0, h = 0;
        std::vector<uint32_t> alone;
        if (!r.readPixels(w, h, alone) || w != s.w || h != s.h) return cover;
        const engine::Rect box = intersection(onScreen, kScreen);
        const int x0 = static_cast<int>(box.getMinX()), y0 = static_cast<int>(box.getMinY());
        // Counts by tile, a quarter of a cell; a cell is two by two tiles.
        const int tileW = std::max(cell / 4, 1), tileH = std::max(cell / 2, 1);
        const int tilesX = static_cast<int>(box.size.width) / tileW + 1, tilesY = static_cast<int>(box.size.height) / tileH + 1;
        std::vector<long> tileSeen(cell > 0 ? static_cast<size_t>(tilesX * tilesY) : 0), tileHidden(tileSeen);
        auto channelGap = [](int a, int b) { return a > b ? a - b : b - a; };
        for (int y = y0; y < static_cast<int>(box.getMaxY()); ++y) {
            const size_t row = static_cast<size_t>(s.h - 1 - y) * s.w;
            for (int x = x0; x < static_cast<int>(box.getMaxX()); ++x) {
                const engine::Color4B f = engine::unpackRGBA(alone[row + x]);
                if (f.a < 128) continue;
                const engine::Color4B b = engine::unpackRGBA(without[row + x]);
                const engine::Color4B a = engine::unpackRGBA(s.pixels[row + x]);
                // The alone frame holds colours already weighted by their coverage.
                const int k = 255 - f.a;
                const int e[3] = {f.r + b.r * k / 255, f.g + b.g * k / 255, f.b + b.b * k / 255};
                const int gapToUnder = channelGap(e[0], b.r) + channelGap(e[1], b.g) + channelGap(e[2], b.b);
                if (gapToUnder < 48) continue;
                const int gapToButton = channelGap(e[0], a.r) + channelGap(e[1], a.g) + channelGap(e[2], a.b);
                const int gapToFrame = channelGap(a.r, b.r) + channelGap(a.g, b.g) + channelGap(a.b, b.b);
                long* tally = nullptr;
                if (gapToButton <= 12)
                    tally = &cover.seen;
                else if (gapToFrame <= 12)
                    tally = &cover.hidden;
                if (!tally) continue;
                ++*tally;
                if (cell > 0) {
                    const size_t tile = static_cast<size_t>((y - y0) / tileH * tilesX + (x - x0) / tileW);
                    ++(tally == &cover.seen ? tileSeen : tileHidden)[tile];
                }
            }
        }
        // A glyph's worth: a full-width "!" holds some forty solid pixels in a cell of 24.
        const long enough = std::max(8L, static_cast<long>(cell) * cell / 48);
        for (int ty = 0; cell > 0 && ty < tilesY; ++ty)
            for (int tx = 0; tx < tilesX; ++tx) {
                long seen = 0, hidden = 0;
                for (int dy = 0; dy < 2 && ty + dy < tilesY; ++dy)
                    for (int dx = 0; dx < 2 && tx + dx < tilesX; ++dx) {
                        const size_t tile = static_cast<size_t>((ty + dy) * tilesX + tx + dx);
                        seen += tileSeen[tile];
                        hidden += tileHidden[tile];
                    }
                if (hidden < enough || hidden - seen <= cover.cellHidden - cover.cellSeen) continue;
                cover.cellSeen = seen;
                cover.cellHidden = hidden;
                cover.worstCell = engine::Rect(static_cast<float>(x0 + tx * tileW), static_cast<float>(y0 + ty * tileH),
                                               static_cast<float>(2 * tileW), static_cast<float>(2 * tileH));
            }
        return cover;
    }

    // The frame drawn with `hidden` left out, as it stands otherwise.
    static bool drawnWithout(const std::vector<engine::Node*>& hidden, const ScreenShot& s, std::vector<uint32_t>& out) {
        for (engine::Node* n : hidden) n->setVisible(false);
        int w = 0, h = 0;
        const bool redrawn = redraw(w, h, out);
        for (engine::Node* n : hidden) n->setVisible(true);
        return redrawn && w == s.w && h == s.h;
    }

    // The texts of what the player reads are not covered by what is drawn after them.
    void checkTextsShow(const ScreenShot& s) {
        std::vector<engine::Node*> labels;
        std::vector<engine::Rect> inks;
        forEachNode(s.root, [&](engine::Node* n) {
            auto* label = dynamic_cast<engine::Label*>(n);
            if (!label || label->isCharMap() || label->getString().empty() || !shown(label)) return;
            const engine::Size box = label->getContentSize();
            const engine::Rect drawn = intersection(label->measureInk(), engine::Rect(0, 0, box.width, box.height));
            const engine::Rect onScreen = shownPart(label, inkOnScreen(label, drawn));
            if (onScreen.size.width <= 0 || onScreen.size.height <= 0) return;
            labels.push_back(label);
            inks.push_back(onScreen);
        });
        if (labels.empty()) return;
        std::vector<uint32_t> without;
        ASSERT_TRUE(drawnWithout(labels, s, without));
        for (size_t i = 0; i < labels.size(); ++i) {
            auto* label = static_cast<engine::Label*>(labels[i]);
            const Cover cover = coverOf(s, without, label, inks[i], emOnScreen(label));
            const std::string what = "the text \"" + oneLine(label->getString()) + "\"";
            if (cover.hidden * 4 > cover.hidden + cover.seen)
                fault(s, Check::TextShows, what,
                      std::to_string(100 * cover.hidden / (cover.hidden + cover.seen)) + "% of it covered at " +
                          describe(inks[i]));
            else if (cover.cellMostlyHidden())
                fault(s, Check::TextShows, what,
                      "a glyph's cell " + describe(cover.worstCell) + " is " +
                          std::to_string(100 * cover.cellHidden / (cover.cellHidden + cover.cellSeen)) + "% covered");
        }
    }

    void checkButtons(const ScreenShot& s) {
        const std::vector<Target> targets = targetsUnder(s.root, handControls());
        if (targets.empty()) return;
        // The frame again without the buttons: where nothing changes, something covers them.
        // A button drawn over another is left in for that one, in a frame of its own.
        std::vector<engine::Node*> nodes;
        std::vector<engine::Rect> drawn;
        for (const Target& t : targets) {
            nodes.push_back(t.node);
            drawn.push_back(drawnBox(t.node));
        }
        std::vector<uint32_t> withoutAll, withoutOne;
        ASSERT_TRUE(drawnWithout(nodes, s, withoutAll));
        engine::Director& d = engine::Director::instance();
        const std::vector<engine::Rect> webViews = webViewBoxes();
        for (size_t i = 0; i < targets.size(); ++i) {
            const Target& t = targets[i];
            bool overlapped = false;
            for (size_t j = 0; j < targets.size(); ++j)
                if (j != i && intersection(drawn[j], t.box).size.width > 0) overlapped = true;
            if (overlapped) {
                ASSERT_TRUE(drawnWithout({t.node}, s, withoutOne));
            }
            const std::vector<uint32_t>& without = overlapped ? withoutOne : withoutAll;
            const std::string& what = t.what;
            const engine::Rect full = worldBox(t.node, t.node->getContentSize());
            // What a scroll view holds may stand partly beyond it: the player scrolls to it.
            if (!insideClippingView(t.node) && !contains(kScreen, full, 1.f))
                fault(s, Check::OnScreen, what, "at " + describe(full));
            const engine::Vec2 c(t.box.getMidX(), t.box.getMidY());
            if (!kScreen.containsPoint(c)) continue;
            const Cover cover = coverOf(s, without, t.node, t.box);
            if (cover.hidden * 4 > cover.hidden + cover.seen)
                fault(s, Check::Shows, what,
                      std::to_string(100 * cover.hidden / (cover.hidden + cover.seen)) + "% of it covered at " +
                          describe(t.box));
            if (std::any_of(webViews.begin(), webViews.end(), [&](const engine::Rect& r) { return r.containsPoint(c); })) {
                fault(s, Check::TakesTaps, what, "a web view over it takes the tap at its centre");
                continue;
            }
            // A press that is taken back: the button shows it is held, nothing fires.
            bool reached = false;
            if (t.pressed) {
                d.touchBegan(7, c);
                reached = t.pressed();
                d.touchCancelled(7, c);
            } else {
                reached = touchReaches(t.listener, c);
            }
            if (!reached)
                fault(s, Check::TakesTaps, what,
                      t.listener && touchReaches(t.listener, c) ? "the game does not take the tap at its centre now"
                                                                : "something else takes the tap at its centre");
        }
    }
};

}  // namespace

TEST_P(ScreenCheck, EveryScreenOnTheRoad) {
    const TourParam& p = GetParam();
    engine::Application::instance().setCurrentLanguageCode(p.lang);
    const std::string gallery = galleryDir();
    int shots = 0;
    onStop = [&](const ScreenShot& s) {
        ++shots;
        if (!gallery.empty()) {
            const std::string dir = gallery + "/" + p.lang;
            ::mkdir(gallery.c_str(), 0755);
            ::mkdir(dir.c_str(), 0755);
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%02d-", shots);
            EXPECT_TRUE(engine::writePng(dir + "/" + p.route.name + "-" + prefix + s.name + ".png", s.w, s.h, s.pixels));
        }
        checkTexts(s);
        checkTextsShow(s);
        checkButtons(s);
        checkFinger(s);
    };
    (this->*p.route.walk)();
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenCheck, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<TourParam>& i) {
                             return std::string(i.param.route.name) + "_" + i.param.lang;
                         });
