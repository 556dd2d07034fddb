/*
 * Plays a timed story of captioned pictures over music, then moves to the title scene. init()
 * either leaves early because the played flag is stored, or starts two independent timelines: the
 * pictures' delays are all laid out up front, while the captions run page by page, the last line
 * of a page calling NextCallback(). Both must take 13.8 s a page, or text and pictures drift
 * apart. The last page and the skip button meet in SkipBtnCallback(), where isSkipped lets the
 * ending happen once.
 */
#include "dialogs/OpeningScene.h"

#include <cstdio>
#include <vector>

#include "GameEngine/AudioManager.h"
#include "GameEngine/DataManager.h"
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

constexpr const char* kPlayedKey = "OPENING_PLAYED";
constexpr const char* kMusic = "sounds/mp3/NSF-434-12.mp3";
constexpr const char* kSkipSound = "sounds/SFX/cursor20.wav";
constexpr float kFade = 1.5f;
constexpr float kLineStart = 1.8f;  // into the page, when line 0 starts to fade in

}  // namespace

engine::Scene* OpeningScene::scene() { return dialog::sceneHolding(create()); }

OpeningScene* OpeningScene::create() { return dialog::createLayer<OpeningScene>(); }

bool OpeningScene::init() {
    if (!Layer::init()) return false;

    // Leaving goes through an action, so init() returns a complete layer before gotoMain()
    // replaces the scene. No picture or label exists on this path.
    if (DataManager::getInstance()->loadData(kPlayedKey, false, true)) {
        runAction(engine::Sequence::create({engine::CallFunc::create([this]() { gotoMain(); })}));
        return true;
    }

    AudioManager::getInstance()->playBgm(kMusic, true);
    // Has to precede createTxtLabel(), which reads fontSize; until this call it is 0.
    setDesc();

    for (int p = 0; p < kPages; ++p) {
        char path[32];
        std::snprintf(path, sizeof path, "Opening/0%d.png", p + 1);
        engine::Sprite* picture = story::addPicture(this, path);
        pictures[p] = picture;
        // A picture takes 0.3 + 1.5 + 10.5 + 1.5 = 13.8 s, which is kPageSeconds. The first is
        // gone at 13.8 s and the second (p = 1) starts to fade in at 14.1 s.
        const float start = kPageSeconds * static_cast<float>(p) + 0.3f;
        picture->runAction(engine::Sequence::create({engine::DelayTime::create(start), engine::FadeIn::create(kFade),
                                                     engine::DelayTime::create(10.5f),
                                                     engine::FadeOut::create(kFade)}));
    }

    // Comes after the pictures, because the height of pictures[0] goes into the line layout.
    createTxtLabel();
    for (int i = 0; i < kLines; ++i) lineLabels[i]->setString(storyLines[i]);

    story::addSkipButton(this, [this](engine::Node* sender) { SkipBtnCallback(sender, true); });
    return true;
}

void OpeningScene::setDesc() {
    static const char* const kStory[kPages * kLines] = {
        "昨年世界を襲った「魔王ダークロード」の脅威は",
        "大量の勇者の犠牲によって追い払われた。",
        "(詳しくは前作を遊んでみてね)",
        "世界は本当の幸せが訪れたと喜びに包まれていた。",
        "",
        "魔王ダークロード討伐後、",
        "イケメン好きのバニーの反乱は密かに続いていた。",
        "バニーは旧魔王城に閉じこもり、闇の力を貯め",
        "ダークロードの復活を画策していた。",
        "",
        "一見静寂だが魔王が復活しては困ると何度も討伐隊が編成された。",
        "が、生きて帰ってきたものは一人もいなかった。",
        "",
        "闇の力を得たモンスターたちに返り討ちにあったのだ。",
        "",
        "いよいよダークロードが復活してしまった。",
        "前回同様働かないことで有名な鬼畜神父もいやいや重い腰をあげた。",
        "「またこの案件か、勇者だけじゃだめだから精霊も呼んじゃおうかな。",
        "ちょっと新しいのもあるから、まー期待してなよ。」",
        "なんだか適当だが一応動いてくれるようだ。",
        "勇者ひとりひとりの力は弱い、物理攻撃は儚い。黒魔法もむなしい。",
        "だが1億回、1兆回殴れば話は違う！",
        "勇者頑張れ！精霊も頑張れ！神父は働け！",
        "あ、あそこの勇者はカジノで遊んでいるぞ！",
        "",
    };
    for (int i = 0; i < kPages * kLines; ++i) storyLines[i] = kStory[i];
    fontSize = 20;
}

void OpeningScene::createTxtLabel() {
    const float pictureHeight = pictures[0] ? pictures[0]->getContentSize().height : 0.f;
    for (int i = 0; i < kLines; ++i) {
        story::addLine(this, lineLabels[i], i, fontSize, pictureHeight);
        runLineTimeline(i, false);
    }
}

void OpeningScene::runLineTimeline(int line, bool lastPage) {
    engine::Label* label = lineLabels[line];
    std::vector<engine::FiniteTimeAction*> steps = {
        engine::DelayTime::create(1.5f * static_cast<float>(line) + kLineStart), engine::FadeIn::create(kFade)};
    if (line < kLines - 1) {
        steps.push_back(engine::DelayTime::create(static_cast<float>(kLines - 1 - line) * 1.5f + 3.f));
        steps.push_back(engine::FadeOut::create(kFade));
    } else {
        steps.push_back(engine::DelayTime::create(3.f));
        steps.push_back(engine::FadeOut::create(kFade));
        if (lastPage) {
            steps.push_back(engine::CallFunc::create([this](engine::Node* sender) { SkipBtnCallback(sender, false); }));
        } else {
            steps.push_back(engine::CallFunc::create([this](engine::Node* sender) { NextCallback(sender); }));
        }
    }
    label->runAction(engine::Sequence::create(steps));
}

void OpeningScene::NextCallback(engine::Node* sender) {
    (void)sender;
    // Keeps pageIndex at most kPages - 1, so the lookup in storyLines below stays in range.
    if (isSkipped || pageIndex >= kPages - 1) return;
    ++pageIndex;
    createTxtLabel();
    const bool lastPage = pageIndex > kPages - 2;
    for (int i = 0; i < kLines; ++i) {
        // createTxtLabel() has already started each line as if the page were not the last. That
        // run must stop, or two timelines would play on one label.
        lineLabels[i]->stopAllActions();
        lineLabels[i]->setString(storyLines[kLines * pageIndex + i]);
        runLineTimeline(i, lastPage);
    }
}

void OpeningScene::SkipBtnCallback(engine::Node* sender, bool withSound) {
    (void)sender;
    if (isSkipped) return;
    AudioManager* audio = AudioManager::getInstance();
    audio->stopBgm();
    if (withSound) audio->playSfx(kSkipSound, false);
    // Set before leaving, so a second tap or a late page callback returns at the top.
    isSkipped = true;
    gotoMain();
    DataManager::getInstance()->saveData(kPlayedKey, true, true);
}

void OpeningScene::gotoMain() {
    // The arrays below point at children removed here, so they are cleared with them.
    removeAllChildrenWithCleanup(true);
    for (auto& p : pictures) p = nullptr;
    for (auto& l : lineLabels) l = nullptr;
    engine::Director::instance().replaceScene(TitleScene::scene());
}
