/*
 * Builds a paged grid of card buttons and keeps a page label in step with it. init() sets up the
 * background and then the scroll view; from then on update() polls the view's page each frame. A
 * tap on a card is turned into an index through the cards vector, while the home button stops the
 * updates and fades to the title scene. The scroll view holds this layer as its delegate, a link
 * the destructor cuts.
 */
#include "dialogs/StageSelectScene.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "GameEngine/AdsManager.h"
#include "GameEngine/PagedScrollView.h"
#include "GameEngine/ScrollMenu.h"
#include "core/Game.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "scene/TitleScene.h"

namespace {
std::string pageText(int page) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Page = %i", page);
    return buf;
}
}  // namespace

engine::Scene* StageSelectScene::scene() {
    engine::Scene* s = engine::Scene::create();
    if (StageSelectScene* layer = create()) s->addChild(layer);
    return s;
}

// Creation has two steps: when init() fails the object is deleted here and the result is nullptr,
// which scene() answers with an empty scene. On success the object is autoreleased, so the caller
// must give it a parent to keep it.
StageSelectScene* StageSelectScene::create() {
    auto* obj = new (std::nothrow) StageSelectScene();
    if (!obj) return nullptr;
    if (!obj->init()) {
        delete obj;
        return nullptr;
    }
    obj->autorelease();
    return obj;
}

StageSelectScene::~StageSelectScene() {
    // Cleared first, so that the view cannot call back into a layer already destroyed. The pointer
    // is still null if init() stopped early.
    if (scrollView) scrollView->setDelegate(nullptr);
}

bool StageSelectScene::init() {
    if (!engine::Layer::init()) return false;
    setupStage();
    scheduleUpdate();
    return true;
}

void StageSelectScene::onEnter() { engine::Layer::onEnter(); }

void StageSelectScene::setupStage() {
    // Set before setBg(), which puts this number into the label's first text.
    page = 0;
    setBg();
    createScrollView();
}

void StageSelectScene::setBg() {
    const engine::Vec2 c = Game::SCREEN_CENTER;
    const engine::Vec2 top = Game::SCREEN_SIZE;

    auto* bg = engine::Sprite::create("Gallery/bg_Gallery.png");
    bg->setAnchorPoint(engine::Vec2(0.5f, 0));
    bg->setPosition(c.x, 0);
    addChild(bg, 0);

    auto* home = engine::MenuItemImage::create("Pause/btn_home.png", "Pause/btn_home.png",
                                               [this](engine::Node* s) { homeBtnCallback(s); });
    home->setPosition(c.x + 230, top.y - 90);
    auto* menu = engine::Menu::create({home});
    menu->setPosition(0, 0);
    addChild(menu, 501);

    pageLabel = engine::Label::createWithTTF(pageText(page), "fonts/Marker Felt.ttf", 40);
    pageLabel->setPosition(c.x, top.y - 90);
    addChild(pageLabel, 20);
}

void StageSelectScene::createScrollView() {
    const engine::Vec2 c = Game::SCREEN_CENTER;
    const engine::Vec2 edge = Game::SCREEN_SIZE;

    auto* container = engine::Layer::create();
    for (int p = 0; p < kPages; ++p) {
        for (int j = 0; j < kCardsPerPage; ++j) {
            auto* card = engine::MenuItemImage::create("Gallery/obj_Gallery_Card.png",
                                                       "Gallery/obj_Gallery_Card.png",
                                                       [this](engine::Node* s) { stageBtnCallback(s); });
            // Columns are 159 apart, rows 200 apart, and a page shifts by one screen width. Card
            // 21 has p = 1 and j = 5, so column 1, row 1: x = c.x - 238 + edge.x + 159, y = 620.
            card->setPosition(c.x - 238 + p * edge.x + (j % 4) * 159, 820 - (j / 4) * 200);
            // Filled page by page, so the position in this vector is the card's number.
            cards.push_back(card);
        }
    }
    scrollMenu = ScrollMenu::createWithArray(cards);
    scrollMenu->setPosition(0, 0);
    container->addChild(scrollMenu);

    scrollView = PagedScrollView::create(engine::Size(edge.x, edge.y), container);
    scrollView->setContentSize(engine::Size(kPages * edge.x, edge.y));
    scrollView->setDirection(engine::ScrollView::Direction::HORIZONTAL);
    scrollView->setContentOffset(engine::Vec2(0, 0), false);
    scrollView->setDelegate(this);
    addChild(scrollView, 1);
}

void StageSelectScene::update(float dt) {
    AdsManager::getInstance()->update(dt, this);
    if (scrollView->getPage() != page) {
        page = scrollView->getPage();
        pageLabel->setString(pageText(page));
    }
}

void StageSelectScene::stageBtnCallback(engine::Node* sender) {
    auto it = std::find(cards.begin(), cards.end(), sender);
    if (it == cards.end()) return;
    engine::log("btn %d clicked!", static_cast<int>(it - cards.begin()));
}

void StageSelectScene::homeBtnCallback(engine::Node*) {
    if (leaving_) return;
    leaving_ = true;
    // Ends the page polling and the ads update before the fade begins.
    unscheduleUpdate();
    engine::Director::instance().replaceSceneWithFade(TitleScene::scene(), 0.3f);
}

void StageSelectScene::scrollViewDidScroll(engine::ScrollView*) { engine::log("Scrolling..."); }

// The engine's view does not zoom, so its scale stays as it is.
void StageSelectScene::scrollViewDidZoom(engine::ScrollView*) { engine::log("Zooming..."); }
