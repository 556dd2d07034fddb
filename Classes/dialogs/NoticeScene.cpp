#include "dialogs/NoticeScene.h"

#include <new>

#include "GameEngine/CommonDialog.h"
#include "core/Game.h"
#include "dialogs/DialogNode.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Log.h"

namespace {
// The game's own text font; Game itself may not exist while a notice shows.
const char* const kFont = "fonts/HiraPro W3.otf";
constexpr float kTextSize = 22.f;
// Inside the popup's frame.
const engine::Size kTextBox(470.f, 320.f);
}  // namespace

engine::Scene* NoticeScene::scene(const std::string& text, std::function<void()> onClose) {
    NoticeScene* layer = new (std::nothrow) NoticeScene();
    if (layer) {
        layer->text_ = text;
        layer->onClose_ = std::move(onClose);
        if (layer->init()) {
            layer->autorelease();
        } else {
            delete layer;
            layer = nullptr;
        }
    }
    return dialog::sceneHolding(layer);
}

NoticeScene::~NoticeScene() { delete popup_; }

bool NoticeScene::init() {
    if (!Layer::init()) return false;
    engine::log("Notice: %s", text_.c_str());
    popup_ = new CommonDialog();
    popup_->Init();
    // The popup centres itself on the game's screen centre, unknown before the game starts.
    engine::Director& d = engine::Director::instance();
    const engine::Vec2 centre = d.getVisibleOrigin() + engine::Vec2(d.getVisibleSize().width / 2.f,
                                                                    d.getVisibleSize().height / 2.f);
    popup_->rootNode->setPosition(centre - Game::SCREEN_CENTER);
    addChild(popup_->rootNode, 1);
    popup_->setCloseCallBack(engine::CallFunc::create([this]() {
        if (onClose_) onClose_();
        // Still the running screen: the notice stays until the player leaves.
        if (engine::Director::instance().getRunningScene() == getParent()) showPopup();
    }));
    showPopup();
    return true;
}

void NoticeScene::showPopup() {
    engine::Label* label = engine::Label::createWithTTF(text_, kFont, kTextSize, kTextBox,
                                                        engine::TextHAlignment::CENTER,
                                                        engine::TextVAlignment::CENTER);
    label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    engine::Node* content = engine::Node::create();
    content->addChild(label, 1);
    popup_->show(true, content);
}
