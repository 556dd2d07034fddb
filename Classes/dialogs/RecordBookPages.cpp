// The monster book and the achievements pages of the record book.
#include <climits>
#include <cstdio>

#include "GameEngine/AudioManager.h"
#include "GameEngine/DataManager.h"
#include "GameEngine/PagedScrollView.h"
#include "core/AchManager.h"
#include "core/BattleRecManager.h"
#include "core/Game.h"
#include "core/GameTables.h"
#include "dialogs/RecordDialog.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"

namespace {

constexpr const char* kSfxCursor = "sounds/SFX/cursor18.wav";
constexpr const char* kSfxReward = "sounds/mp3/decision16.mp3";
constexpr const char* kBase = "UI/menu_base.png";
constexpr const char* kNoData = "No Data";
const engine::Color3B kNoDataColour(237, 30, 25);
// Ten full-width question marks: the last achievement's name stays secret until the one
// before it is unlocked.
constexpr const char* kHiddenAchName = "？？？？？？？？？？";

// The boss view's window, and where the boss picture stands in it.
constexpr float kBossViewW = 580.f;
constexpr float kBossViewH = 424.f;
// The middle of the boss view, 580 / 2 and 424 / 2; it has to change together with the view's
// size.
const engine::Vec2 kBossPicturePos(290.f, 212.f);

// Distance between the centres of neighbouring rows; the height of the whole list is derived from
// it too.
constexpr float kAchRowHeight = 120.f;

// The order is shared with initialValues and bossValueLabels: row 0 is the register number, row 1
// the HP and row 2 the recovery. nextBossBtnCallback() addresses the rows by these numbers.
const char* const kMonsterCaptions[RecordDialog::kMonsterRows] = {"登録ナンバー", "HP", "回復力"};

// Indexed by boss type - 1. Each entry spells out all four lines, with "" for an unused one: an
// omitted line would be a null pointer, which must not reach a std::string.
const char* const kBossDescriptions[RecordDialog::kBossTypes][RecordDialog::kDescLines] = {
    {"額の中央に丸い眼が一つだけ付いている巨人。知能は低く、", "怪力。足元がよく見えないため、勇者たちを踏みつけている", "ことにも気づいていない。", ""},
    {"巨大な金棒を持った、若い鬼の娘。本人は勇者たちとじゃれて", "いるつもりでも、手加減をしらないため、多くの勇者たちが蹴", "っ飛ばされていく。", ""},
    {"巨大なタコの姿をした海に生息する怪物。島かと思い近づいて", "きた船を沈める。闇の力で陸上での行動が可能になり、8本の足", "で勇者たちを握り潰す。", ""},
    {"顔から胸までが人間の女性で、翼と下半身が鳥という半人半鳥", "の魔物。主食は人間で、翼で強風を起こし、舞い上がった勇者", "たちを食べてしまう。", ""},
    {"黒い毛並みに三つの頭を持つ犬の怪物。地獄の入り口を守護", "している。頭はそれぞれ独立した意思を持ち、勇者たちを噛み", "殺す。", ""},
    {"2本足で歩行するドラゴン。全身が石のように固い鱗で覆われて", "いる。棘のついた尻尾を回転させ、勇者たちをひき殺す。", "", ""},
    {"蛇、牛、獅子、鷲などの猛獣を魔術によって合成した怪物。", "それぞれの動物の強さに加え、毒ももっており、少しの傷", "でも毒がまわって死んでしまう。", ""},
    {"美しい女性の姿をした妖魔。蝙蝠のような羽で戦場を飛び回る。", "勇者たちを誘惑し、精神面を堕落させる事で戦闘力を奪う。", "", ""},
    {"ドラゴン族最強のモンスター。巨大な翼で空を自由に飛びまわり、", "口には鋭い牙、尖った爪を持つ。口からは高温の青い炎を吐き、", "勇者たちを焼き殺す。", ""},
    {"すべてのモンスターを統べる存在。その正体はかつて勇者が", "倒した魔王の息子。美しい青年の姿をしており、人間の中にも", "ファンか多い。ため息ひとつで、勇者たちを圧死させてしまう。", ""},
    {"数多の蛇をたばねる女王。", "髪の毛のように生えた蛇はそれぞれ意思を持ち、", "女王を守るために様子をうかがっている。", "猛毒の息吹を吐く。"},
    {"雲の上で眠ってばかりいる象の神。", "大好きなお金を雲のなかに隠し持ち、底知れぬ財源を蓄え", "ている。", "気にくわないことがあるといかずちを落とす。"},
    {"ダイナマイトボディの女悪魔。ヒステリックで感情的な性格。", "ダークロードの愛人だったがささいな喧嘩で本気で槍を振り", "下ろして魔界で恐れられた。", ""},
    {"四本の腕を持つ剣士。巨大な体格と甲冑で総重量はかな", "りのもの。", "剣の腕を磨き自分より強い者と戦いたいストイックな性格。", ""},
    {"バニー姉の渾身の祈りによって復活を遂げたダークロード。", "謎の異空間を生み出すことができる。", "魔の力により悪魔像と椅子のゴージャス感もあがった。", ""},
};

// How far each boss picture is shifted inside the view so the boss is framed.
const engine::Vec2 kBossViewOffsets[RecordDialog::kBossTypes] = {
    {0, 0}, {-35, 16}, {10, 0}, {5, 45}, {0, 0}, {0, 0}, {20, 7}, {0, 0},
    {38, 99}, {0, 0}, {0, -57}, {0, 0}, {0, -80}, {0, 0}, {0, 0},
};

// Folder and file name both carry the type with two digits: type 3 gives "Boss/03/03_idle01.png",
// type 12 gives "Boss/12/12_idle01.png".
std::string bossPicture(int type) {
    char path[64];
    std::snprintf(path, sizeof path, "Boss/%02d/%02d_idle01.png", type, type);
    return path;
}

// Tens and units are written separately after a fixed zero, so type 7 gives "#007" and type 12
// gives "#012". This holds three digits for types up to 99.
std::string registerNumber(int type) {
    char text[16];
    std::snprintf(text, sizeof text, "#0%d%d", type / 10, type % 10);
    return text;
}

engine::Label* whiteLabel(const std::string& text, const std::string& font, float size,
                          const engine::Size& box, engine::TextHAlignment h) {
    engine::Label* l = engine::Label::createWithTTF(text, font, size, box, h, engine::TextVAlignment::TOP);
    l->setTextColor(engine::Color4B::WHITE);
    return l;
}

// Moves right (or left) by 20 points over 0.5 s and jumps back, for ever.
void nudge(engine::Node* arrow, float dx) {
    // The resting place is read once, here. The arrow must already be in position when nudge() is
    // called, or the loop would keep pulling it back to the old place.
    const engine::Vec2 at = arrow->getPosition();
    arrow->runAction(engine::RepeatForever::create(engine::Sequence::create(
        {engine::MoveTo::create(0.5f, engine::Vec2(at.x + dx, at.y)), engine::MoveTo::create(0.f, at)})));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The monster book

void RecordDialog::setMonsterContent() {
    // Copies the file's tables into the dialog. Names, descriptions and font size are read while
    // the page's labels are created, so this has to run before them.
    for (int i = 0; i < kMonsterRows; ++i) monsterCaptions[i] = kMonsterCaptions[i];
    for (int i = 0; i < kBossTypes; ++i) {
        bossNames[i] = myBossNameStr[i];
        for (int j = 0; j < kDescLines; ++j) bossDescriptions[i][j] = kBossDescriptions[i][j];
    }
    monsterFontSize = 16;
}

// Builds the page once, hidden, for the boss in showingBossType. That value must lie in
// 1..kBossTypes here, because it indexes the tables as type - 1 without a check. Later changes of
// boss go through nextBossBtnCallback(), which refills these same labels instead of building new
// ones.
void RecordDialog::initMonsterPage() {
    monsterPage = engine::Node::create();
    monsterPage->setPosition(0.f, -pageOffsetY);
    setMonsterContent();

    monsterBase = engine::Sprite::create(kBase);
    monsterBase->setPosition(0.f, 0.f);
    monsterPage->addChild(monsterBase, 0);
    const engine::Size base = monsterBase->getContentSize();

    // Strips inside the base, measured from its lower left corner. An anchor y of 1 makes y the
    // strip's top edge, an anchor y of 0 its bottom edge: one hangs 37 below the top, one stands
    // on the bottom and one has its top at 390.
    const struct {
        engine::Vec2 anchor;
        float y;
    } strips[] = {{{0.f, 1.f}, base.height - 37.f}, {{0.f, 0.f}, 0.f}, {{0.f, 1.f}, 390.f}};
    for (const auto& s : strips) {
        engine::Sprite* strip = engine::Sprite::create("UI/Record/menu_play_record_footer.png");
        strip->setAnchorPoint(s.anchor);
        strip->setPosition(0.f, s.y);
        monsterBase->addChild(strip, 1);
    }

    engine::MenuItemImage* nextArrow = engine::MenuItemImage::create(
        "UI/slide_left.png", "UI/slide_left.png", [this](engine::Node* s) { nextBossBtnCallback(s, true); });
    const float arrowW = nextArrow->getContentSize().width;
    // The page's origin is the centre of the base, so half the base width is its right edge.
    // Taking off half the arrow and 30 more leaves a gap of 30 between arrow and edge.
    nextArrow->setPosition(base.width / 2.f - arrowW / 2.f - 30.f, base.height / 2.f - 260.f);
    engine::MenuItemImage* prevArrow = engine::MenuItemImage::create(
        "UI/slide_left.png", "UI/slide_left.png", [this](engine::Node* s) { nextBossBtnCallback(s, false); });
    // Both arrows use the same picture; a negative x scale mirrors this one. It stands at the left
    // edge with the same gap of 30.
    prevArrow->setScaleX(-1.f);
    prevArrow->setPosition(-base.width / 2.f + prevArrow->getContentSize().width / 2.f + 30.f,
                           nextArrow->getPositionY());
    engine::Menu* arrows = engine::Menu::create({prevArrow, nextArrow});
    arrows->setPosition(0.f, 0.f);
    monsterPage->addChild(arrows, 1);
    // Called after both positions are set, since nudge() reads them. The arrows swing outwards,
    // each towards its own edge.
    nudge(nextArrow, 20.f);
    nudge(prevArrow, -20.f);

    const int t = showingBossType;
    Game* game = Game::getInstance();
    bossNameLabel = whiteLabel(bossNames[t - 1], game->fontNameBold, 24.f, engine::Size(420, 24),
                               engine::TextHAlignment::LEFT);
    bossNameLabel->setAnchorPoint(engine::Vec2(0.f, 0.5f));
    bossNameLabel->setPosition(15.f, base.height - 23.f);
    monsterBase->addChild(bossNameLabel, 500);

    // Serves as a window onto the boss picture, not as something the player scrolls: touch and
    // snapping are off, and nextBossBtnCallback() shifts the content from code with the offset of
    // each boss.
    bossScrollView = PagedScrollView::create(engine::Size(kBossViewW, kBossViewH), nullptr);
    bossScrollView->setContentSize(engine::Size(kBossViewW, kBossViewH));
    bossScrollView->setTouchEnabled(false);
    bossScrollView->setSnapEnable(false);
    bossScrollView->setBounceable(true);
    bossScrollView->setPosition(7.f, 388.f);
    monsterBase->addChild(bossScrollView, 2);
    // A node of its own for the picture, so that changing the boss can clear all its children
    // without disturbing the rest of the scroll view. Its pointer also tells nextBossBtnCallback()
    // whether the page has been built.
    bossSpriteHolder = engine::Node::create();
    bossSpriteHolder->setPosition(0.f, 0.f);
    bossScrollView->getContainer()->addChild(bossSpriteHolder, 1);
    engine::Sprite* boss = engine::Sprite::create(bossPicture(1));
    boss->setPosition(kBossPicturePos);
    bossSpriteHolder->addChild(boss, 2);

    noRecordSprite = engine::Sprite::create("UI/menu_monster_info_no_record.png");
    noRecordSprite->setPosition(0.f, 170.f);
    noRecordSprite->setVisible(false);
    monsterPage->addChild(noRecordSprite, 500);

    const float rowSize = static_cast<float>(monsterFontSize);
    const std::string initialValues[kMonsterRows] = {registerNumber(t), GetStringByComment(MaxHpByLevel[t - 1]),
                                                     GetStringByComment(myRecoverHPTime[t - 1])};
    for (int i = 0; i < kMonsterRows; ++i) {
        // Rows stand at -80, -110 and -140. Caption and value boxes overlap, being 420 wide and
        // 120 apart, but captions are aligned left and values right, which keeps the texts at
        // opposite ends.
        const float y = -80.f - 30.f * static_cast<float>(i);
        engine::Label* caption = whiteLabel(monsterCaptions[i], game->fontNameSub, rowSize, engine::Size(420, 28),
                                            engine::TextHAlignment::LEFT);
        caption->setPosition(-60.f, y);
        monsterPage->addChild(caption, 500);
        bossValueLabels[i] = whiteLabel(initialValues[i], game->fontNameSub, rowSize, engine::Size(420, 30),
                                        engine::TextHAlignment::RIGHT);
        bossValueLabels[i]->setPosition(60.f, y);
        monsterPage->addChild(bossValueLabels[i], 500);
    }
    for (int j = 0; j < kDescLines; ++j) {
        bossDescLabels[j] = whiteLabel(bossDescriptions[t - 1][j], game->fontNameSub, rowSize,
                                       engine::Size(540, 28), engine::TextHAlignment::LEFT);
        // Description lines follow at -180, -210, -240 and -270, below the last value row at -140.
        bossDescLabels[j]->setPosition(0.f, -180.f - 30.f * static_cast<float>(j));
        monsterPage->addChild(bossDescLabels[j], 500);
    }

    for (int i = 0; i < kBossTypes; ++i) bossViewOffsets[i] = kBossViewOffsets[i];
    monsterPage->setVisible(false);
    popupNode->addChild(monsterPage, 0);
}

// Steps to the neighbouring boss and redraws the page from its battle record. The choice wraps at
// both ends: next from 15 gives 16 and becomes 1, previous from 1 gives 0 and becomes 15.
// bossBtnBtnCallback() also uses it, to draw a boss picked directly.
void RecordDialog::nextBossBtnCallback(engine::Node*, bool next) {
    AudioManager::getInstance()->playSfx(kSfxCursor, false);
    int t = showingBossType + (next ? 1 : -1);
    if (t > kBossTypes) t = 1;
    if (t <= 0) t = kBossTypes;
    showingBossType = t;
    // With no page built yet, the new type is still remembered, but there is nothing to redraw.
    if (!bossSpriteHolder) return;

    // Set ahead of the record check, so the register number is shown for a boss without data too.
    bossValueLabels[0]->setString(registerNumber(t));
    BattleRecManager* recs = BattleRecManager::getInstance();
    // Records are numbered from 0 and boss types from 1, hence t - 1.
    BattleRec* r = recs ? recs->getRecByID(t - 1) : nullptr;
    // Cleared before the branches, so the previous boss's picture disappears even when the new one
    // has no record.
    bossSpriteHolder->removeAllChildrenWithCleanup(true);

    // A missing manager, a missing record and a boss not yet beaten are all treated alike: name,
    // HP and recovery read "No Data", the description is emptied and sharing is hidden.
    if (!r || !r->cleared) {
        for (engine::Label* l : {bossNameLabel, bossValueLabels[1], bossValueLabels[2]}) {
            l->setString(kNoData);
            l->setColor(kNoDataColour);
        }
        for (engine::Label* l : bossDescLabels) l->setString("");
        noRecordSprite->setVisible(true);
        // The share button may be absent, so both branches test it.
        if (shareButton) shareButton->setVisible(false);
        return;
    }

    noRecordSprite->setVisible(false);
    if (shareButton) shareButton->setVisible(true);
    // Takes back the red tint that a boss without data leaves on these labels; without this it
    // would carry over to the next beaten boss.
    for (engine::Label* l : {bossNameLabel, bossValueLabels[1], bossValueLabels[2]}) l->setColor(engine::Color3B::WHITE);
    bossNameLabel->setString(bossNames[t - 1]);
    bossValueLabels[1]->setString(GetStringByComment(MaxHpByLevel[t - 1]));
    bossValueLabels[2]->setString(GetStringByComment(myRecoverHPTime[t - 1]));
    for (int j = 0; j < kDescLines; ++j) bossDescLabels[j]->setString(bossDescriptions[t - 1][j]);
    engine::Sprite* boss = engine::Sprite::create(bossPicture(t));
    boss->setPosition(kBossPicturePos);
    bossSpriteHolder->addChild(boss, 2);
    // Set for each beaten boss, even when the offset is {0, 0}, because the view would otherwise
    // keep the shift of the one before. Type 9, for example, uses entry 8, {38, 99}.
    bossScrollView->setContentOffset(bossViewOffsets[t - 1], false);
}

void RecordDialog::bossBtnBtnCallback(engine::Node* sender, int index) {
    AudioManager::getInstance()->playSfx(kSfxCursor, false);
    // The portrait's tag is its boss type; fall back on its place if the tag was never set.
    int type = sender ? sender->getTag() : -1;
    if (type < 1 || type > kBossTypes) type = index + 1;
    // Neither the tag nor the place gives a valid type, so the pages and the selected boss stay as
    // they are.
    if (type < 1 || type > kBossTypes) return;
    // Stores the boss before the wanted one, because the call below advances by one and does the
    // drawing. For type 6 it stores 5, and the step gives 6; for type 1 it stores 15, and the step
    // wraps to 1.
    showingBossType = type - 1 <= 0 ? kBossTypes : type - 1;
    showPages(false, true, false);
    selectTab(true, false, false);
    nextBossBtnCallback(nullptr, true);
}

// ---------------------------------------------------------------------------------------
// The achievements

void RecordDialog::initAchPage() {
    achPage = engine::Node::create();
    achPage->setPosition(0.f, -pageOffsetY);

    engine::Sprite* base = engine::Sprite::create(kBase);
    base->setPosition(0.f, 0.f);
    achPage->addChild(base, 0);
    const engine::Size bs = base->getContentSize();

    engine::Sprite* header = engine::Sprite::create("UI/menu_achievement.png");
    header->setAnchorPoint(engine::Vec2(0.f, 1.f));
    header->setPosition(0.f, bs.height);
    base->addChild(header, 3);

    // Full height of all rows, usually more than the window shows. The row positions and the
    // starting offset are both measured from it, so they have to agree on this value.
    const float listH = kAchRowHeight * static_cast<float>(kAchRows);
    // The header's height is taken off, which keeps the list's window from reaching under the
    // header.
    PagedScrollView* list = PagedScrollView::create(
        engine::Size(bs.width, bs.height - header->getContentSize().height), nullptr);
    list->setDirection(engine::ScrollView::Direction::VERTICAL);
    list->setSnapEnable(false);
    const engine::Size view = list->getViewSize();
    list->setContentSize(engine::Size(view.width, listH));
    list->setPosition(0.f, 20.f);
    base->addChild(list, 1);

    // The position in achItems is the achievement's index, and UpdateAchButton() relies on that,
    // so rows left from an earlier build must go first.
    achItems.clear();
    for (int i = 0; i < kAchRows; ++i) {
        engine::Node* row = createAchItem(i);
        row->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
        // The y axis points up, so rows are counted down from the top of the content: row 0 is
        // centred 60 below it, row 1 180 below, row 2 300 below.
        row->setPosition(bs.width / 2.f, listH - kAchRowHeight / 2.f - kAchRowHeight * static_cast<float>(i));
        list->getContainer()->addChild(row, 1);
        achItems.push_back(row);
        // Follows push_back(), because UpdateAchButton() ignores an index that is not in achItems
        // yet.
        UpdateAchButton(i);
    }
    achPage->setVisible(false);
    popupNode->addChild(achPage, 0);
    // Row 0 at the top of the window.
    list->setContentOffset(engine::Vec2(0.f, view.height - listH), false);
}

// Builds one row: icon, name and a button carrying the reward. The button gets a tag, which is how
// UpdateAchButton() finds it again. It starts with the plain picture; the caller sets its real
// state once the row is stored in achItems.
engine::Node* RecordDialog::createAchItem(int index) {
    engine::Sprite* frame = engine::Sprite::create("UI/frame.png");
    const engine::Size fs = frame->getContentSize();
    Game* game = Game::getInstance();

    engine::Sprite* icon = engine::Sprite::create("UI/achievement.png");
    icon->setAnchorPoint(engine::Vec2(0.f, 0.5f));
    icon->setPosition(10.f, fs.height / 2.f);
    frame->addChild(icon, 1);

    // Index 11 is the hidden achievement and index 10 the one before it. Without a manager the
    // name stays hidden. The choice is made when the row is built; UpdateAchButton() changes the
    // button and not the name.
    const bool secret = index == 11 && !(AchManager::getInstance() && AchManager::getInstance()->isAchUnlock(10));
    const std::string name = secret ? kHiddenAchName : ACH_NAME[index];
    engine::Label* nameLabel = whiteLabel(name, game->fontNameBold, 26.f, engine::Size(230, 81),
                                          engine::TextHAlignment::LEFT);
    nameLabel->setAnchorPoint(engine::Vec2(0.f, 0.5f));
    nameLabel->setPosition(icon->getPositionX() + icon->getContentSize().width + 10.f, icon->getPositionY());
    frame->addChild(nameLabel, 1, kAchNameTag);

    engine::Button* receive = engine::Button::create("UI/btn_receive_off.png", "UI/btn_receive_on.png");
    // The index is captured by value, since the callback runs long after this function has
    // returned.
    receive->setCallback([this, index](engine::Node* s) { btnAchCallBack(s, index); });
    receive->setAnchorPoint(engine::Vec2(1.f, 0.5f));
    receive->setPosition(fs.width - 10.f, icon->getPositionY());
    frame->addChild(receive, 2, kAchButtonTag);

    engine::Sprite* crystal = engine::Sprite::create("UI/crystal_s.png");
    crystal->setPosition(50.f, 60.f);
    // Crystal and amount are children of the button, so they move with it and their positions
    // count from its corner.
    receive->addChild(crystal, 1);
    char reward[32];
    std::snprintf(reward, sizeof reward, "x %d", static_cast<int>(ACH_REWARD[index]));
    engine::Label* rewardLabel = engine::Label::createWithTTF(reward, game->fontNameBold, 20.f, engine::Size(80, 26),
                                                              engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP);
    rewardLabel->setTextColor(engine::Color4B::BLACK);
    rewardLabel->setAnchorPoint(engine::Vec2(0.f, 0.5f));
    rewardLabel->setPosition(crystal->getPosition() + engine::Vec2(25.f, 0.f));
    receive->addChild(rewardLabel, 1);
    return frame;
}

// Derives the button from two flags. Locked, or no manager: "notpress" picture, disabled. Unlocked
// with the reward taken: "completion" picture, disabled. Unlocked and not taken: normal picture,
// enabled. It keeps no state of its own, so it can be called again after any change of the flags.
void RecordDialog::UpdateAchButton(int index) {
    if (index < 0 || index >= static_cast<int>(achItems.size())) return;
    auto* button = dynamic_cast<engine::Button*>(achItems[index]->getChildByTag(kAchButtonTag));
    if (!button) return;
    AchManager* ach = AchManager::getInstance();
    const char* picture = "UI/btn_receive_off.png";
    bool enabled = true;
    if (!ach || !ach->isAchUnlock(index)) {
        picture = "UI/btn_receive_notpress.png";
        enabled = false;
    } else if (ach->isAchRewardGot(index)) {
        picture = "UI/btn_receive_completion.png";
        enabled = false;
    }
    button->loadTextures(picture, "UI/btn_receive_on.png");
    button->setEnabled(enabled);
}

// Pays out one achievement: checks the flags, adds the crystals, marks the reward as taken,
// redraws the button and saves.
void RecordDialog::btnAchCallBack(engine::Node*, int index) {
    if (index < 0 || index >= kAchRows) return;
    // The button's state may be a frame behind the flags: pay only an unlocked reward that
    // has not been taken.
    AchManager* ach = AchManager::getInstance();
    // A refused tap still redraws the button, which brings a stale picture back in line with the
    // flags.
    if (!ach || !ach->isAchUnlock(index) || ach->isAchRewardGot(index)) {
        UpdateAchButton(index);
        return;
    }
    AudioManager::getInstance()->playSfx(kSfxReward, false);
    // Lives until the function returns, so the change of the flag and the final saveData() both
    // fall within its lifetime. Keep it ahead of them.
    DataManager::Batch reward;
    Game* game = Game::getInstance();
    const int32_t crystals = ACH_REWARD[index];
    // The sum is capped at INT32_MAX. Comparing against INT32_MAX - crystals avoids the
    // overflowing addition itself: with 2147483600 stones and a reward of 100 the limit is
    // 2147483547, so the result is 2147483647.
    game->stone = game->stone > INT32_MAX - crystals ? INT32_MAX : game->stone + crystals;
    // Comes before UpdateAchButton(), which reads this flag to show the reward as completed. From
    // here on, a further tap is turned away by the check above.
    ach->setGotAchReward(index);
    UpdateAchButton(index);
    // Last, so that the saved game includes the new amount of stones.
    game->saveData();
}
