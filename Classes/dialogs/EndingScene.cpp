/*
 * Plays one of two story endings, chosen in init() from the boss records, as timed action
 * sequences on picture sprites. Callbacks inside those sequences drive five shared line labels,
 * which show one page of storyLines at a time. Texts, font size and the first picture must be in
 * place before the labels are made, since the labels are built from the font size and the
 * picture's height. Ending A finishes in a popup and ending B leaves by itself; both, like the
 * skip button, pass through SkipBtnCallback() to gotoMain(), where flags let the exit run once.
 */
#include "dialogs/EndingScene.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <new>
#include <vector>

#include "GameEngine/AdsManager.h"
#include "GameEngine/AudioManager.h"
#include "GameEngine/CommonDialog.h"
#include "core/BattleRecManager.h"
#include "core/Game.h"
#include "dialogs/DialogNode.h"
#include "dialogs/StoryPage.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "scene/TitleScene.h"

namespace {

constexpr const char* kSkipSound = "sounds/SFX/cursor20.wav";
constexpr float kFade = 1.5f;
constexpr int kLastBossRecord = 14;  // the record of boss type 15

engine::CallFunc* call(std::function<void()> fn) { return engine::CallFunc::create(std::move(fn)); }

std::vector<std::string> framePaths(int first, int last) {
    std::vector<std::string> paths;
    for (int f = first; f <= last; ++f) {
        char path[40];
        std::snprintf(path, sizeof path, "Ending/ed2_2_%d.png", f);
        paths.push_back(path);
    }
    return paths;
}

// The closing popup's text stands this far inside its frame's edge and this far from the
// assistant's picture.
constexpr float kPopupTextInset = 20.f;
constexpr float kPopupTextGap = 10.f;
constexpr float kPopupMinFont = 10.f;

// A label whose ink already lies between x = left and x = right of its parent stays as it is;
// otherwise it takes the largest whole font size at which its ink fits there, centred.
void fitBeside(engine::Label* label, float left, float right) {
    engine::Rect ink = label->measureInk();
    if (ink.size.width <= 0) return;  // no font: nothing to measure
    // From the label's position to its content's origin.
    const float origin = label->getPositionX() - label->getContentSize().width * label->getAnchorPoint().x;
    if (origin + ink.getMinX() >= left && origin + ink.getMaxX() <= right) return;
    // Shrinks in whole steps (24 to 23, but also 24.5 to 23) and measures again after each. Ink
    // that is narrow enough but off to one side skips the loop and is only moved. When the minimum
    // size is reached the loop ends even if the ink is still too wide; it then overhangs both
    // sides equally.
    for (float size = label->getFontSize(); ink.size.width > right - left && size > kPopupMinFont;) {
        size = std::floor(size) - 1;
        label->setFontSize(size);
        ink = label->measureInk();
    }
    // The content width is read again because the loop may have changed the font size. Example:
    // content 320 wide, anchor 0.5, ink from 10 to 290 gives 150 - 160 = -10; between -200 and 100
    // the label goes to -50 + 10 = -40, and its ink spans -190 to 90.
    const float inkMid = ink.getMidX() - label->getContentSize().width * label->getAnchorPoint().x;
    label->setPositionX((left + right) / 2 - inkMid);
}

}  // namespace

engine::Scene* EndingScene::scene() { return dialog::sceneHolding(create()); }

EndingScene* EndingScene::create() { return dialog::createLayer<EndingScene>(); }

// The popup object is not a node, so removing the children does not free it. gotoMain() leaves it
// alone, as the popup's own close callback is one of the ways there.
EndingScene::~EndingScene() { delete postGameDialog; }

bool EndingScene::init() {
    if (!Layer::init()) return false;
    BattleRecManager* records = BattleRecManager::getInstance();
    BattleRec* last = records ? records->getRecByID(kLastBossRecord) : nullptr;
    // A null manager or record also leads to ending A.
    if (last && last->cleared && !Game::getInstance()->isTrueEnding) {
        SetUpEndingB();
    } else {
        SetUpEndingA();
    }
    return true;
}

void EndingScene::onEnter() {
    Layer::onEnter();
    // Stays set until gotoMain() clears it, so every way out of the ending has to go through
    // there.
    if (TitleScene* main = TitleScene::getInstance()) main->isEndingShown = true;
    AdsManager* ads = AdsManager::getInstance();
    ads->hideWebViewAds();
    ads->hideBanner("1");
    ads->hideBanner("0");
}

void EndingScene::setDesc() {
    // Five entries per page, blanks included as spacers: removing one shifts every later line. The
    // list must stay at twenty entries, because a shorter one would leave null pointers that
    // cannot be assigned to a std::string.
    static const char* const kText[kPages * kLines] = {
        "長きに渡る戦いの末、遂にダークロードを倒し、",
        "世界に平和が訪れた。",
        "",
        "…多くの勇敢な勇者たちの犠牲によって。",
        "",
        "「ちょっと！",
        "まだダークロード様は終わってなんかいないわよっ！！」",
        "",
        "「イケメンは世界の宝なのにぃぃぃ！！」",
        "",
        "再び闇の力でダークロードに力を与えるバニー(姉)・・・",
        "更には今までのボスよりも強そうな連中を従えている・・・",
        "",
        "こいつらを倒すまで戦いは終わらない！",
        "",
        "勇者ひとりひとりの力は弱い。物理攻撃は儚い。黒魔法も虚しい。",
        "だが1億回、1兆回殴れば話は違う！",
        "勇者頑張れ！精霊も頑張れ！神父は働け！",
        "",
        "あ、あそこの勇者はまだカジノで遊んでいるぞ！",
    };
    for (int i = 0; i < kPages * kLines; ++i) storyLines[i] = kText[i];
    fontSize = 20;
}

void EndingScene::SetEndingBDesc() {
    // SetUpEndingB() asks for pages 0 to 2, so the last row only fills up the count. The fifth
    // line of pages 0 and 1 is blank for a reason of timing: it would start fading in after 4 x
    // 1.5 = 6 seconds, just when the text is faded out.
    static const char* const kText[kPages * kLines] = {
        "ついに本当のダークロードを倒した勇者一行。",
        "",
        "長い戦いは今終わりを告げ、世界に本当の平和が訪れた。",
        "",
        "",
        "「ダークロード様ぁぁ・・・」",
        "「死んでもイケメンですね、ダークロード様ぁぁ・・・」",
        "",
        "",
        "",
        "おしまい。",
        "", "", "", "",
        "", "", "", "", "",
    };
    for (int i = 0; i < kPages * kLines; ++i) storyLines[i] = kText[i];
    fontSize = 20;
}

void EndingScene::createTxtLabel2() {
    const float pictureHeight = pictures[0] ? pictures[0]->getContentSize().height : 0.f;
    for (int i = 0; i < kLines; ++i) {
        story::addLine(this, lineLabels[i], i, fontSize, pictureHeight);
    }
}

void EndingScene::SetupEndDesc(int page) {
    // A page outside 0..3 leaves the current text as it is.
    if (page < 0 || page >= kPages) return;
    for (int i = 0; i < kLines; ++i) {
        engine::Label* label = lineLabels[i];
        if (!label) continue;
        // Ends any fade still running from the previous page, which would otherwise work against
        // the new one.
        label->stopAllActions();
        label->setString(storyLines[kLines * page + i]);
        label->setOpacity(0);
        label->runAction(engine::Sequence::create(
            {engine::DelayTime::create(1.5f * static_cast<float>(i)), engine::FadeIn::create(kFade)}));
    }
}

void EndingScene::SetupEndDescCallBack(engine::Node* sender, int page) {
    (void)sender;
    SetupEndDesc(page);
}

void EndingScene::FadeOutTextCallBack(engine::Node* sender) {
    (void)sender;
    // Running fade-ins are not stopped here, so a page must be held until its last written line is
    // fully visible.
    for (engine::Label* label : lineLabels)
        if (label) label->runAction(engine::FadeOut::create(kFade));
}

void EndingScene::addSkipButton() {
    story::addSkipButton(this, [this](engine::Node* sender) { SkipBtnCallback(sender, true); });
}

void EndingScene::SetUpEndingA() {
    setDesc();
    AudioManager* audio = AudioManager::getInstance();
    audio->stopBgm();
    audio->playBgm("sounds/mp3/NSS-5003-01.mp3", false);

    engine::Sprite* picture = story::addPicture(this, "Ending/ed1_1.png");
    pictures[0] = picture;
    createTxtLabel2();
    pageIndex = 1;

    std::vector<engine::FiniteTimeAction*> steps;
    for (int k = 0; k < kPages; ++k) {
        // The callbacks read pageIndex when they run, not k when the list is built: the last step
        // of each round raises it, so the rounds load pictures 1 to 4 and show pages 0 to 3. The
        // texture is swapped while the sprite is transparent.
        steps.push_back(call([this]() {
            char path[32];
            std::snprintf(path, sizeof path, "Ending/ed1_%d.png", pageIndex);
            pictures[0]->setTexture(path);
            pictures[0]->setOpacity(0);
        }));
        steps.push_back(engine::DelayTime::create(0.3f));
        steps.push_back(engine::FadeIn::create(kFade));
        steps.push_back(call([this]() { SetupEndDesc(pageIndex - 1); }));
        // The fifth line starts at 6 seconds and is fully visible at 7.5, which leaves 1.5 seconds
        // to read it. A whole round takes 0.3 + 1.5 + 9 + 1.5 = 12.3 seconds.
        steps.push_back(engine::DelayTime::create(9.0f));
        steps.push_back(engine::CallFunc::create([this](engine::Node* sender) { FadeOutTextCallBack(sender); }));
        steps.push_back(engine::FadeOut::create(kFade));
        steps.push_back(call([this]() { ++pageIndex; }));
    }
    steps.push_back(engine::CallFunc::create([this](engine::Node* sender) { showSecDlgCallBack(sender); }));
    picture->runAction(engine::Sequence::create(steps));

    addSkipButton();
}

void EndingScene::SetUpEndingB() {
    SetEndingBDesc();
    AudioManager* audio = AudioManager::getInstance();
    audio->stopBgm();
    audio->playBgm("sounds/mp3/NSF-442-14.mp3", false);

    const char* const paths[3] = {"Ending/ed2_1.png", "Ending/ed2_2_1.png", "Ending/ed2_2_1.png"};
    for (int n = 0; n < 3; ++n) {
        pictures[n] = story::addPicture(this, paths[n]);
    }
    engine::Animation* loop = engine::Animation::create(framePaths(1, 4), 0.2f);
    loop->setRestoreOriginalFrame(false);
    engine::Animation* run = engine::Animation::create(framePaths(5, 15), 0.2f);
    // Keeps the last frame on screen while the closing page is shown; restoring would jump back to
    // the first picture.
    run->setRestoreOriginalFrame(false);

    createTxtLabel2();
    // Builds a new action at each call, since the three sequences run on different sprites and
    // cannot share one.
    auto fadeText = [this]() { return engine::CallFunc::create([this](engine::Node* s) { FadeOutTextCallBack(s); }); };
    auto page = [this](int p) { return call([this, p]() { SetupEndDesc(p); }); };

    // The three sequences start together and meet only through their delays. This one brings up
    // page 0 at 1.8 seconds and is gone at 9.3, before the second picture starts at 9.6. Changing
    // one duration means adjusting the delays of the later pictures.
    pictures[0]->runAction(engine::Sequence::create({engine::DelayTime::create(0.3f), engine::FadeIn::create(kFade),
                                                     page(0), engine::DelayTime::create(6.0f), fadeText(),
                                                     engine::FadeOut::create(kFade)}));

    // An endless action can't be a step of a sequence, so the loop runs beside the fades, unseen
    // until 9.6 seconds.
    pictures[1]->runAction(engine::RepeatForever::create(engine::Animate::create(loop)));
    pictures[1]->runAction(engine::Sequence::create({engine::DelayTime::create(9.6f), engine::FadeIn::create(kFade),
                                                     page(1), engine::DelayTime::create(6.0f), fadeText(),
                                                     engine::FadeOut::create(0.f)}));

    // 17.1 is 9.6 + 1.5 + 6, the moment the looping picture vanishes; both changes take no time,
    // so the cut shows no gap. Page 2 follows at 19.3 and the scene leaves at 23.8.
    pictures[2]->runAction(engine::Sequence::create(
        {engine::DelayTime::create(17.1f), engine::FadeIn::create(0.f), engine::Animate::create(run), page(2),
         engine::DelayTime::create(3.0f), fadeText(), engine::FadeOut::create(kFade),
         engine::CallFunc::create([this](engine::Node* sender) { SkipBtnCallback(sender, false); })}));

    createTxtLabel2();
    for (int i = 0; i < kLines; ++i) lineLabels[i]->setString(storyLines[i]);
    addSkipButton();
}

void EndingScene::showSecDlgCallBack(engine::Node* sender) {
    (void)sender;
    if (isSkipped) return;
    delete postGameDialog;
    postGameDialog = new (std::nothrow) CommonDialog();
    if (!postGameDialog) return;
    postGameDialog->Init();

    engine::Node* content = engine::Node::create();
    engine::Label* message = engine::Label::createWithTTF(
        "勇者様！\nここからはいままでのボスが強敵\nになって更にレアボスが4体出てきますよ！\n"
        "全てのレアボスを倒して、\nもう一度ダークロードを倒しましょう！",
        Game::getInstance()->fontName, 24, engine::Size::ZERO, engine::TextHAlignment::LEFT,
        engine::TextVAlignment::TOP);
    message->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    message->setPosition(-70, 0);
    content->addChild(message, 1);
    engine::Sprite* assistant = engine::Sprite::create("UI/assistant/assistant03.png");
    assistant->setAnchorPoint(engine::Vec2(1, 0));
    assistant->setPosition(276.5f, -99);
    content->addChild(assistant, 1);

    addChild(postGameDialog->rootNode, 100);
    postGameDialog->show(true, content);
    if (postGameDialog->frameNode) {
        const float left = -postGameDialog->frameNode->getContentSize().width / 2 + kPopupTextInset;
        // The picture is anchored at its right edge, so its left edge is its position minus its
        // width: a width of 150 would end the text at 276.5 - 150 - 10 = 116.5.
        fitBeside(message, left, assistant->getPositionX() - assistant->getContentSize().width - kPopupTextGap);
    }
    postGameDialog->setCloseCallBack(
        engine::CallFunc::create([this](engine::Node* s) { dlgCloseBtnCallback(s); }));
}

void EndingScene::dlgCloseBtnCallback(engine::Node* sender) { SkipBtnCallback(sender, false); }

void EndingScene::SkipBtnCallback(engine::Node* sender, bool withSound) {
    (void)sender;
    if (isSkipped) return;
    if (withSound) AudioManager::getInstance()->playSfx(kSkipSound, false);
    // Set before leaving, so that a second tap, the popup's close or the end of ending B does
    // nothing more, and the popup no longer opens.
    isSkipped = true;
    gotoMain();
}

void EndingScene::gotoMain() {
    if (isClosed) return;
    isClosed = true;
    AudioManager::getInstance()->stopBgm();
    removeAllChildrenWithCleanup(true);
    // The sprites and labels went with the children, so these pointers must not outlive them;
    // SetupEndDesc() and FadeOutTextCallBack() skip null labels.
    for (auto& p : pictures) p = nullptr;
    for (auto& l : lineLabels) l = nullptr;
    TitleScene::playStageMusic();
    if (TitleScene* main = TitleScene::getInstance()) main->isEndingShown = false;
    // Only this scene is popped: never the main scene below it.
    engine::Director& director = engine::Director::instance();
    if (getScene() && getScene() == director.getRunningScene()) director.popScene();
}
