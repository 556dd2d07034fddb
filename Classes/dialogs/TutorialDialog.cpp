/*
 * Runs a tutorial driven by a table, shown as an overlay of an assistant, a dialog box and four
 * lines of text. ChangeTutorial() looks the step up in kRules: a waiting step saves progress,
 * applies its side effects and fades the overlay out, while the others reveal their text and may
 * change the help picture. The next button first completes a running reveal and moves on with the
 * following tap. At a waiting step it only plays its sound, so the step after it has to be started
 * by a call to show() or ChangeTutorial().
 */
#include "dialogs/TutorialDialog.h"

#include <cstdio>
#include <vector>

#include "GameEngine/AudioManager.h"
#include "GameEngine/DataManager.h"
#include "core/Game.h"
#include "dialogs/DialogNode.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"

namespace {

// An opening brings in the assistant and makes rootNode visible. A continuation relies on an
// opening having done so, and a waiting step has no text.
enum class Kind { Opening, Continuation, Waiting };

// One sprite serves all steps, so a step marked Unchanged keeps what the earlier ones left. Change
// does not make the picture visible: step 6 can swap in picture 2 because step 5 has popped the
// sprite.
enum class Help {
    Unchanged,
    HideBefore,  // hidden before the text appears
    HideAfter,   // hidden once the text has been set up
    Pop,         // pops the picture it already holds
    Change,      // a new picture, no pop
    ChangePop,   // a new picture that pops
};

struct StepRule {
    Kind kind;
    int assistant;  // picture 1 to 3; 0 for a waiting step
    Help help;
    int picture;    // help picture 1 to 10 for Change and ChangePop
};

// The index is the step number, which also selects the row of descText and the case in
// waitingEffects(); a new or moved entry needs all three changed together. An entry left out at
// the end would be zero-filled and read as an Opening with picture 0.
constexpr StepRule kRules[TutorialDialog::kSteps] = {
    {Kind::Opening, 1, Help::HideBefore, 0},       // 0
    {Kind::Continuation, 2, Help::Unchanged, 0},   // 1
    {Kind::Continuation, 1, Help::Unchanged, 0},   // 2
    {Kind::Waiting, 0, Help::Unchanged, 0},        // 3: the first fight
    {Kind::Opening, 2, Help::HideBefore, 0},       // 4
    {Kind::Continuation, 1, Help::Pop, 0},         // 5
    {Kind::Continuation, 1, Help::Change, 2},      // 6
    {Kind::Waiting, 0, Help::Unchanged, 0},        // 7: the first summon kill
    {Kind::Opening, 3, Help::ChangePop, 3},        // 8
    {Kind::Waiting, 0, Help::Unchanged, 0},        // 9: the first hire
    {Kind::Opening, 1, Help::Unchanged, 0},        // 10
    {Kind::Continuation, 1, Help::ChangePop, 4},   // 11
    {Kind::Waiting, 0, Help::Unchanged, 0},        // 12: a floor is destroyed
    {Kind::Opening, 2, Help::ChangePop, 5},        // 13
    {Kind::Waiting, 0, Help::Unchanged, 0},        // 14: the cure
    {Kind::Opening, 2, Help::ChangePop, 6},        // 15
    {Kind::Waiting, 0, Help::Unchanged, 0},        // 16: a fireball intercepted
    {Kind::Opening, 1, Help::ChangePop, 7},        // 17
    {Kind::Continuation, 1, Help::Change, 8},      // 18
    {Kind::Continuation, 1, Help::Change, 9},      // 19
    {Kind::Continuation, 1, Help::Unchanged, 0},   // 20
    {Kind::Continuation, 1, Help::Change, 10},     // 21
    {Kind::Continuation, 1, Help::Unchanged, 0},   // 22
    {Kind::Continuation, 2, Help::HideAfter, 0},   // 23
    {Kind::Waiting, 0, Help::Unchanged, 0},        // 24: the end
};

constexpr int kLineZ = 510;
constexpr int64_t kStartGift = 2000;  // tenths: 200 gold as shown

std::string assistantPicture(int n) {
    char path[64];
    std::snprintf(path, sizeof path, "UI/assistant/assistant%02d.png", n);
    return path;
}

std::string helpPicturePath(int n) {
    char path[64];
    std::snprintf(path, sizeof path, "UI/assistant/help%02d.png", n);
    return path;
}

// The cast makes the argument match %lld on platforms where int64_t is a different type. The
// longest value, 20 characters with its sign, fits the buffer.
std::string lld(int64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
    return text;
}

// Called for waiting steps alone, so the status written here is 3, 7, 9, 12, 14, 16 or 24 and not
// a page in between.
void saveStatus(int status) { DataManager::getInstance()->saveData("DATA_SAVE_TUTORIAL_STATUS", status, true); }

}  // namespace

TutorialDialog::~TutorialDialog() { dialog::dropNode(rootNode); }

// The range is tested before the table is read, so the initial step of -1 simply counts as not
// waiting.
bool TutorialDialog::isWaitingStep(int s) { return s >= 0 && s < kSteps && kRules[s].kind == Kind::Waiting; }

// Walks back to the nearest opening: step 22 passes 21, 20, 19 and 18 and gives 17, while 17
// itself gives -1. Step 0 is an opening, so the walk ends inside the table.
int TutorialDialog::openingPageOf(int s) {
    if (s < 0 || s >= kSteps || kRules[s].kind != Kind::Continuation) return -1;
    while (s > 0 && kRules[s].kind != Kind::Opening) --s;
    return s;
}

void TutorialDialog::init() {
    // show() and ChangeTutorial() call init() on demand, so a repeated call must leave the
    // existing nodes alone.
    if (rootNode) return;
    rootNode = dialog::keepNode(true);
    // Has to come before createTxtLabel(), as it sets the font size the labels are made with.
    DescInfo();
    const engine::Vec2 c = Game::SCREEN_CENTER;

    // The blackout is the next button: a tap anywhere on it goes on.
    auto* next = engine::MenuItemImage::create("UI/bg_blackout.png", "UI/bg_blackout.png",
                                               [this](engine::Node* sender) { NextBtnCallback(sender); });
    next->setPosition(c.x + 20, c.y);
    nextMenu = engine::Menu::create({next});
    nextMenu->setPosition(0, 0);
    rootNode->addChild(nextMenu, 0);

    assistant = engine::Sprite::create(assistantPicture(2));
    // The assistant's size places the dialog box too, and createTxtLabel() reads the positions of
    // both, so these two sprites must exist before the labels.
    const engine::Size a = assistant->getContentSize();
    assistant->setPosition(c.x + a.width / 2 + 205, a.height / 2 + 100);
    rootNode->addChild(assistant, 505);

    dialogBox = engine::Sprite::create("UI/assistant/assistant_dialog.png");
    dialogBox->setPosition(dialogBox->getContentSize().width / 2 + 30, a.height / 2 + 140);
    rootNode->addChild(dialogBox, 508);

    helpPicture = engine::Sprite::create(helpPicturePath(1));
    helpPicture->setPosition(c.x + 20, c.y + 100);
    rootNode->addChild(helpPicture, 10);

    engine::Sprite* panel = engine::Sprite::create("UI/assistant/bg_assistant.png");
    panel->setPosition(c.x, panel->getContentSize().height / 2);
    rootNode->addChild(panel, 1);

    // The bars below take their positions from the labels, so the labels are made first.
    createTxtLabel();
    for (int i = 0; i < kLines; ++i) {
        engine::Sprite* bar = engine::Sprite::create("UI/assistant/txtbar.png");
        const engine::Vec2 at = lineLabels[i]->getPosition();
        // Anchored at its right end, a bar shrinks towards the right when its x scale goes to 0.
        // The x set below is therefore that right end, which puts the left end 10 before the start
        // of the text.
        bar->setAnchorPoint(engine::Vec2(1, 0.5f));
        bar->setPosition(at.x + bar->getContentSize().width - 10, at.y);
        rootNode->addChild(bar, kLineZ);
        lineBars[i] = bar;
    }
    rootNode->setVisible(false);
}

void TutorialDialog::createTxtLabel() {
    if (!rootNode) return;
    const Game* g = Game::getInstance();
    const engine::Vec2 box = dialogBox->getPosition();
    const float boxW = dialogBox->getContentSize().width;
    const engine::Vec2 who = assistant->getPosition();
    const float whoH = assistant->getContentSize().height;
    for (int i = 0; i < kLines; ++i) {
        // A label's rendered glyphs belong to it alone: removing it with clean-up frees them,
        // so earlier steps' texts are not kept.
        if (lineLabels[i]) rootNode->removeChild(lineLabels[i], true);
        engine::Label* line = engine::Label::createWithTTF("", g->fontNameSub, static_cast<float>(lineFontSize),
                                                           engine::Size(500, 26), engine::TextHAlignment::LEFT,
                                                           engine::TextVAlignment::TOP);
        line->setTextColor(engine::Color4B(255, 255, 255, 255));
        line->setAnchorPoint(engine::Vec2(0, 0.5f));
        line->setPosition(box.x - boxW / 2 + 30, who.y + whoH / 2 - 30.f * static_cast<float>(i) + 10);
        rootNode->addChild(line, kLineZ);
        lineLabels[i] = line;
    }
}

void TutorialDialog::show(int s) {
    if (!rootNode) init();
    // Set before the step runs. If the step is a waiting one, hide() starts a fade whose end
    // clears the flag again.
    isShown = true;
    ChangeTutorial(s);
}

void TutorialDialog::ChangeTutorial(int s) {
    // The step and the game's status take the number even when it is out of range; the test comes
    // after.
    step = s;
    Game::getInstance()->tutorialStatus = s;
    if (!rootNode) init();
    if (s < 0 || s >= kSteps) {
        // No such step: nothing to show, and the overlay must not stay marked as shown.
        hide();
        return;
    }
    const StepRule& rule = kRules[s];
    if (rule.kind == Kind::Waiting) {
        // The saving and the release of the touch lock happen at once and do not wait for the fade
        // that hide() starts.
        waitingEffects(s);
        hide();
        return;
    }
    assistant->setTexture(assistantPicture(rule.assistant));
    if (rule.help == Help::HideBefore) helpPicture->setVisible(false);
    reveal(s, rule.kind == Kind::Opening);
    switch (rule.help) {
        case Help::HideAfter:
            helpPicture->setVisible(false);
            break;
        case Help::Pop:
            popHelp();
            break;
        case Help::Change:
            helpPicture->setTexture(helpPicturePath(rule.picture));
            break;
        case Help::ChangePop:
            helpPicture->setTexture(helpPicturePath(rule.picture));
            popHelp();
            break;
        case Help::Unchanged:
        case Help::HideBefore:
            break;
    }
    // A continuation leaves the visibility as it is. Entered directly with the overlay hidden, it
    // would play unseen, which a caller avoids by starting from openingPageOf().
    if (rule.kind == Kind::Opening) rootNode->setVisible(true);
}

void TutorialDialog::waitingEffects(int s) {
    Game* g = Game::getInstance();
    DataManager* store = DataManager::getInstance();
    // Steps 7, 9 and 24 release the touch lock; 3, 12, 14 and 16 leave it as they find it.
    switch (s) {
        case 7:
            saveStatus(7);
            g->isTouchLocked = false;
            break;
        case 9:
            g->tutorialSubStep = 0;
            saveStatus(9);
            g->isTouchLocked = false;
            // The gift is added before the two saves, which read the gold and the total back from
            // the game.
            g->addCoin(kStartGift);
            store->saveData("DATA_SAVE_SCORE", lld(g->gold), true);
            store->saveData("DATA_SAVE_TOTAL_SCORE", lld(g->totalGold), true);
            break;
        case 14:
        case 16:
            g->tutorialSubStep = 0;
            saveStatus(s);
            break;
        case 24:
            saveStatus(24);
            g->isTouchLocked = false;
            break;
        default:  // 3, 12
            saveStatus(s);
            break;
    }
}

void TutorialDialog::reveal(int row, bool opening) {
    // New labels carry no actions, so a fade left over from an earlier step cannot act on this
    // text. The bars are reused, which is why their opacity and scale are reset below.
    createTxtLabel();
    for (int i = 0; i < kLines; ++i) {
        lineLabels[i]->setString(descText[row][i]);
        lineLabels[i]->setOpacity(0);
        lineBars[i]->setOpacity(0);
        lineBars[i]->setScaleX(1);
    }
    const float lead = opening ? 1.0f : 0.0f;  // an opening step first brings in the assistant
    if (opening) {
        assistant->setOpacity(0);
        assistant->runAction(engine::FadeIn::create(0.5f));
        dialogBox->setOpacity(0);
        dialogBox->runAction(engine::Sequence::create({engine::DelayTime::create(0.5f), engine::FadeIn::create(0.5f)}));
    }
    for (int i = 0; i < kLines; ++i) {
        lineLabels[i]->runAction(
            engine::Sequence::create({engine::DelayTime::create(lead + 0.5f), engine::FadeIn::create(0.f)}));
        // Each bar uncovers its line from the left, one line after another.
        std::vector<engine::FiniteTimeAction*> bar;
        if (opening) bar.push_back(engine::DelayTime::create(lead));
        bar.push_back(engine::FadeIn::create(0.5f));
        // Two seconds per line match the length of one shrink, so a bar starts to move just as the
        // one above it is gone.
        bar.push_back(engine::DelayTime::create(2.f * static_cast<float>(i)));
        bar.push_back(engine::ScaleTo::create(2.f, 0.f, 1.f));
        lineBars[i]->runAction(engine::Sequence::create(bar));
    }
}

void TutorialDialog::popHelp() {
    // The picture unfolds from zero height. Its opacity is restored as well, because hide() fades
    // this same sprite to 0 and a later step would otherwise pop an invisible picture.
    helpPicture->setScaleY(0);
    helpPicture->setOpacity(255);
    helpPicture->runAction(engine::ScaleTo::create(0.2f, 1.f, 1.f));
    helpPicture->setVisible(true);
}

// Asks the nodes for running actions instead of keeping a flag. The help picture's 0.2 s pop is
// not counted, and before init() the answer is true.
bool TutorialDialog::checkActionFinish() const {
    if (!assistant || !dialogBox) return true;
    if (assistant->getNumberOfRunningActions() > 0 || dialogBox->getNumberOfRunningActions() > 0) return false;
    for (int i = 0; i < kLines; ++i) {
        if (lineLabels[i] && lineLabels[i]->getNumberOfRunningActions() > 0) return false;
        if (lineBars[i] && lineBars[i]->getNumberOfRunningActions() > 0) return false;
    }
    return true;
}

// Jumps to the state reveal() would end in: text, assistant and box opaque, bars shrunk to
// nothing. The actions are stopped before the values are set, since one still running would
// overwrite them. With none left, checkActionFinish() is true and the next tap moves on.
void TutorialDialog::finishReveal() {
    helpPicture->stopAllActions();
    assistant->stopAllActions();
    dialogBox->stopAllActions();
    for (int i = 0; i < kLines; ++i) {
        lineLabels[i]->stopAllActions();
        lineLabels[i]->setOpacity(255);
        lineBars[i]->stopAllActions();
        lineBars[i]->setOpacity(255);
        lineBars[i]->setScaleX(0);
    }
    assistant->setOpacity(255);
    dialogBox->setOpacity(255);
    // A pop cut off halfway would leave the picture squashed; only its height was reduced, so only
    // that is restored.
    helpPicture->setScaleY(1);
}

void TutorialDialog::NextBtnCallback(engine::Node*) {
    AudioManager* audio = AudioManager::getInstance();
    audio->stopSfx();
    audio->playSfx("sounds/SFX/cursor18.wav", false);
    if (isWaitingStep(step)) return;  // fading out: the game moves the tutorial on
    if (checkActionFinish()) {
        // The last page with text is 23, and from there this reaches waiting step 24, so the
        // button cannot walk past the end of the table.
        ChangeTutorial(step + 1);
    } else {
        finishReveal();
    }
}

void TutorialDialog::hide() {
    if (!rootNode) return;
    // The assistant carries the callback because its fade ends last, at 0.9 s; the box is done at
    // 0.6 s and the rest at 0.3 s. Hiding rootNode sooner would cut the fade short.
    assistant->runAction(engine::Sequence::create({engine::DelayTime::create(0.6f), engine::FadeOut::create(0.3f),
                                                   engine::CallFunc::create([this]() { hideFinishCallback(); })}));
    dialogBox->runAction(engine::Sequence::create({engine::DelayTime::create(0.3f), engine::FadeOut::create(0.3f)}));
    for (int i = 0; i < kLines; ++i) {
        lineLabels[i]->runAction(engine::FadeOut::create(0.3f));
        lineBars[i]->runAction(engine::FadeOut::create(0.3f));
    }
    helpPicture->runAction(engine::FadeOut::create(0.3f));
}

void TutorialDialog::hideFinishCallback() {
    if (rootNode) rootNode->setVisible(false);
    // Cleared here and not in hide(), so the overlay still counts as shown while it fades.
    isShown = false;
}

void TutorialDialog::DescInfo() {
    // Rows follow the step numbers. Waiting steps keep an empty row so that the rows after them
    // stay aligned with kRules.
    static const char* const kText[kSteps][kLines] = {
        {"おかえりなさい！勇者さま！", "いよいよ、決戦の火ぶたは切っておとされました！", "魔王城の中へ進軍し、",
         "魔王ダークロードを打ち倒しましょう！"},
        {"この度は姉が暴走しちゃってすみません！", "この決戦でのモンスターとの戦い方、", "パーティ編成について、",
         "ご説明させてくださいっ！"},
        {"！！！", "やる気に満ちた勇者さま達が、", "モンスターとの戦いに挑むようです。",
         "しばらく見守ってみてください。"},
        {"", "", "", ""},
        {"…ハイ。見たとおりです。", "勇者さま達は残念ながら非常にか弱い。",
         "一人ではモンスターとロクに戦うことすらできません。", "そのため、大勢で戦わなければいけませんっ！"},
        {"まず先に、我々の誇る古の大魔術、", "「精霊召喚」の説明をしますね！", "精霊の力を借りて、",
         "モンスターに大ダメージを与えるまさに大魔法です！"},
        {"モンスターにトドメを刺す時にも、", "「精霊召喚」が必要です！", "精霊による攻撃はモンスターを塵へと還し、",
         "大ダメージを与えます。"},
        {"", "", "", ""},
        {"お見事です！", "無事モンスターをやっつけることができました！", "城内を進んで、",
         "新たなパーティを編成しましょう！"},
        {"", "", "", ""},
        {"新しくパーティを編成することで、", "勇者さまと共に戦う仲間を増やし、", "戦力をアップすることができます。",
         "みんなで一緒にモンスターにぶちあたりましょう！"},
        {"モンスターは闇の力の加護を受けており、", "一定時間ごとにHPを回復するようです。",
         "勇者さま達の攻撃力がモンスターの回復力を下回", "っている場合は、永遠に無駄な戦いとなってしまうのです。"},
        {"", "", "", ""},
        {"あら、戦士の基地が攻撃されて全滅しちゃいました…。", "基地を攻撃されるとその基地のパーティは全滅、",
         "戦力もダウン。基地をタップして白魔術師を派遣し、", "復活させてあげて下さい！"},
        {"", "", "", ""},
        {"気をつけて！懲りずにもう一度攻撃してきますよ！", "しかし見ているだけではありません。",
         "攻撃をタップしてロックオン！", "竜騎士に迎撃させましょう！"},
        {"", "", "", ""},
        {"勇者さま達は人々の期待を背負い戦っています。", "彼らの士気が上がり、パワーアップ！",
         "反対に勇者さまたちを放っておくと士気が下がってしまい、", "パワーダウンしちゃいます。"},
        {"もしあなたがおトイレとかで戦場を離れる場合、", "かならず竜騎士を待機させて下さいね。",
         "竜騎士は敵の攻撃を察知して、", "あなたがいない間のパーティへの攻撃を防いでくれますよ。"},
        {"魔王城のなかに何やら地下への階段がありますね？", "カジノでございます！",
         "あなたのために敵の本拠地のなかに作ってみました。", ""},
        {"このカジノでルーレットにチャレンジすれば、", "強力な精霊が手に入るチャンス！お試しあれ！", "", ""},
        {"最後に、", "クリスタルと「伝説の精霊召喚」についてのお話です。", "戦いを進めていくと、",
         "青紫色のクリスタルが手に入ります。"},
        {"これを使用すると、なんと「伝説の精霊バハムート」", "を降臨させることができるのです！",
         "この竜の神の力で戦いはより有利になるでしょう！", ""},
        {"説明は以上でございます。", "今度こそ世界に平和と安息の時を取り戻しましょう！", "", ""},
        {"", "", "", ""},
    };
    for (int r = 0; r < kSteps; ++r)
        for (int i = 0; i < kLines; ++i) descText[r][i] = kText[r][i];
    lineFontSize = 17;
}
