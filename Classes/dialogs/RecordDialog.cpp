/*
 * Builds and runs a book-like popup with three tabbed pages: play records, monsters and
 * achievements. The first show() builds the node tree through init(); later calls reuse it,
 * refresh it and scale the popup up from nothing. The tab callbacks switch pages by visibility
 * only, so all pages stay alive under popupNode. update() rewrites the record figures from Game,
 * DataManager and BattleRecManager. Closing plays the shrink animation first and calls hide() at
 * its end, which gives back the global touch lock that show() took.
 */
#include "dialogs/RecordDialog.h"

#include <climits>
#include <cstdio>
#include <ctime>

#include "GameEngine/AudioManager.h"
#include "GameEngine/DataManager.h"
#include "battle/Saturating.h"
#include "core/AchManager.h"
#include "core/BattleRecManager.h"
#include "core/Game.h"
#include "core/GameTables.h"
#include "dialogs/DialogNode.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "scene/TitleScene.h"

namespace {

constexpr const char* kSfxCursor = "sounds/SFX/cursor18.wav";
constexpr const char* kSfxClose = "sounds/SFX/cursor20.wav";
constexpr const char* kBase = "UI/menu_base.png";
// Shared by the opening and closing animations, so the popup shrinks at the speed it grew.
constexpr float kOpenSeconds = 0.5f;
constexpr float kEaseRate = 3.f;
// Measured upwards from the bottom edge of the base picture. The portrait grid hangs from it as
// well: its first row has its top at 522 - 40 = 482, so moving the middle title moves the
// portraits too.
constexpr float kMidTitleY = 522.f;

// Each record row sits one line under the previous one, starting below the title.
constexpr float kRecordTop = 80.f;
// Row i lies 80 + 26 * i below the top edge of the base picture, which puts the ninth row (i = 8)
// at 288.
constexpr float kRecordLine = 26.f;

// The index ties each caption to recordValues in updateRecordData(). Reordering or inserting a row
// here means changing the indexes there in the same way, or figures appear under the wrong
// caption.
const char* const kRecordCaptions[RecordDialog::kRecordRows] = {
    "死者の数",
    "総獲得G",
    "現在の攻撃力",
    "召還精霊による攻撃",
    "召還精霊によるダメージ",
    "モンスター攻撃回数",
    "攻撃を回避した回数",
    "総戦闘時間",
    "攻撃が始まった日",
};

// A stored count: absent reads "0", text that is not a number counts as 0.
int64_t storedCount(const char* key) {
    return Game::toInt64(DataManager::getInstance()->loadData(key, std::string("0"), true));
}

// Compares against the remaining room before adding, because signed overflow is undefined in C++.
// For a = INT64_MAX - 1 and b = 5 the room test a > INT64_MAX - 5 holds, so the result is
// INT64_MAX and no addition takes place.
int64_t saturatingAdd(int64_t a, int64_t b) {
    if (b > 0 && a > INT64_MAX - b) return INT64_MAX;
    if (b < 0 && a < INT64_MIN - b) return INT64_MIN;
    return a + b;
}

// The displayed attack power is the morale percentage of the raw power. A zero or negative operand
// gives 0 before any multiplication is tried.
int64_t shownPower(int64_t power, int32_t morale) {
    if (power <= 0 || morale <= 0) return 0;
    return sat::percentOf(power, morale);
}

std::string formatTime(const char* format, const std::tm& t) {
    char buf[64];
    // strftime returns 0 when the text does not fit and leaves the buffer contents unspecified.
    // Building the string from the returned length turns that case into an empty string instead of
    // reading garbage.
    const size_t n = std::strftime(buf, sizeof buf, format, &t);
    return std::string(buf, n);
}

engine::Label* whiteLabel(const std::string& text, const std::string& font, float size,
                          const engine::Size& box, engine::TextHAlignment h) {
    engine::Label* l = engine::Label::createWithTTF(text, font, size, box, h, engine::TextVAlignment::TOP);
    l->setTextColor(engine::Color4B::WHITE);
    return l;
}

}  // namespace

RecordDialog::RecordDialog() = default;

// Counterpart of the keepNode() call in init(). The popup, pages and buttons hang below rootNode,
// so it is the only node handled here.
RecordDialog::~RecordDialog() { dialog::dropNode(rootNode); }

// ---------------------------------------------------------------------------------------
// The shell

void RecordDialog::init() {
    // A second call must not build a second tree. The order below matters as well: popupNode has
    // to exist before the pages attach to it, and pageOffsetY has to be set before they are
    // placed.
    if (rootNode) return;
    rootNode = dialog::keepNode(true);
    popupNode = engine::Node::create();

    engine::Sprite* blackout = engine::Sprite::create("UI/bg_blackout.png");
    blackout->setPosition(Game::SCREEN_CENTER);
    rootNode->addChild(blackout, 0);

    // Tall screens lift the pages less than the top edge would allow, so the book stays
    // at its full height near the middle.
    const float top = Game::SCREEN_SIZE.y;
    // The offset is subtracted from y positions, so a negative value raises the book. A screen 960
    // high gives (946 - 960) / 2 = -7, a lift of 7; from a height of 1046 upwards the lift is
    // fixed at 69.
    pageOffsetY = (top - 100.f < 946.f) ? (946.f - top) / 2.f : -69.f;

    initRecordPage();
    initMonsterPage();
    initAchPage();

    // The buttons below are laid out from this size, so initRecordPage(), which creates
    // recordBase, must have run already.
    const engine::Size base = recordBase->getContentSize();
    using Handler = void (RecordDialog::*)(engine::Node*);
    // Wraps a member function pointer in a lambda bound to this dialog. The buttons therefore rely
    // on the dialog outliving them.
    auto item = [this](const std::string& normal, const std::string& selected, Handler cb) {
        return engine::MenuItemImage::create(normal, selected, [this, cb](engine::Node* s) { (this->*cb)(s); });
    };

    engine::MenuItemImage* close = item("UI/btn_close.png", "UI/btn_close.png", &RecordDialog::cancelBtnCallback);
    close->setPosition(base.width / 2.f - close->getContentSize().width + 65.f, base.height / 2.f + 5.f - pageOffsetY);

    shareButton = item(Game::changeImageByLanguage("UI/btn_share_result"),
                       Game::changeImageByLanguage("UI/btn_share_result_press"), &RecordDialog::twitterBtnCallback);
    shareButton->setPosition(0.f, -base.height / 2.f + shareButton->getContentSize().height - pageOffsetY);

    const std::string recordOn = Game::changeImageByLanguage("UI/btn_tab_record_on");
    recordTabButton = item(recordOn, recordOn, &RecordDialog::recordBtnCallback);
    const engine::Size rs = recordTabButton->getContentSize();
    // Button positions are centres, with the middle of the popup as origin. For a base 600 wide
    // and a tab 150 wide the centre is -300 + 75 + 5 = -220, so the tab starts 5 inside the left
    // edge. The next two tabs are chained from this one with gaps of 5, and a change in one
    // picture's width shifts those after it.
    recordTabButton->setPosition(-base.width / 2.f + rs.width / 2.f + 5.f,
                                 base.height / 2.f + rs.height / 2.f - pageOffsetY);

    const std::string monsterOff = Game::changeImageByLanguage("UI/btn_tab_monster_off");
    monsterTabButton = item(monsterOff, monsterOff, &RecordDialog::monsterBatchBtnCallback);
    const engine::Size ms = monsterTabButton->getContentSize();
    monsterTabButton->setPosition(recordTabButton->getPositionX() + rs.width / 2.f + ms.width / 2.f + 5.f,
                                  recordTabButton->getPositionY());

    achTabButton = item(Game::changeImageByLanguage("UI/btn_tab_achievement_off"),
                        Game::changeImageByLanguage("UI/btn_tab_achievement_on"), &RecordDialog::achBatchBtnCallback);
    const engine::Size as = achTabButton->getContentSize();
    achTabButton->setPosition(monsterTabButton->getPositionX() + ms.width / 2.f + as.width / 2.f + 5.f,
                              recordTabButton->getPositionY());

    newBadge = engine::Sprite::create("UI/new.png");
    newBadge->setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
    newBadge->setPosition(as.width - 35.f, as.height - 20.f);
    newBadge->setVisible(false);
    // As a child of the tab, the badge moves with it, and its position counts from the tab's lower
    // left corner. The pulse starts here once and keeps running; showing or hiding the badge only
    // touches visibility.
    achTabButton->addChild(newBadge, 1);
    newBadge->runAction(engine::RepeatForever::create(engine::Sequence::create(
        {engine::ScaleTo::create(0.5f, 0.8f), engine::ScaleTo::create(0.5f, 1.0f)})));

    menu = engine::Menu::create({shareButton, close, achTabButton, monsterTabButton, recordTabButton});
    menu->setPosition(0.f, 0.f);
    popupNode->setPosition(Game::SCREEN_CENTER);
    // The high z order keeps the buttons above the record page, which is added to popupNode at 0.
    popupNode->addChild(menu, 500);
    rootNode->addChild(popupNode, 1);
    // Stays hidden until show(), so init() can run ahead of time without anything appearing.
    rootNode->setVisible(false);
}

void RecordDialog::show() {
    if (!rootNode) init();
    Game* game = Game::getInstance();
    // Remembers whether this dialog took the lock. If something else already held it, hide() must
    // leave it in place. A repeated show() finds the lock set and keeps the flag from the first
    // call.
    if (!game->isTouchLocked) tookTouchLock_ = true;
    game->isTouchLocked = true;

    rootNode->setVisible(true);
    // A close still under way must not hide the book just opened.
    popupNode->stopAllActions();
    popupNode->setScale(0.f);
    popupNode->runAction(engine::EaseAction::create(engine::ScaleTo::create(kOpenSeconds, 1.f),
                                                    engine::EaseKind::InOut, kEaseRate));

    // Step back one so that the refresh lands on the same boss.
    showingBossType = showingBossType - 1 <= 0 ? kBossTypes : showingBossType - 1;
    nextBossBtnCallback(nullptr, true);

    DataManager* dm = DataManager::getInstance();
    int count = dm->loadData("INTERSTITIAL_COUNT", 0, true);
    // A negative stored count restarts from 0, and the increment stops at INT_MAX rather than
    // overflowing. From a fresh count the first opening stores 1 and shows nothing, the second
    // stores 2 and calls ShowInterstitial().
    if (count < 0) count = 0;
    if (count < INT_MAX) ++count;
    dm->saveData("INTERSTITIAL_COUNT", count, true);
    if (count % 2 == 0) game->ShowInterstitial();

    for (int i = 0; i < kAchRows; ++i) UpdateAchButton(i);
    if (AchManager* ach = AchManager::getInstance(); ach && ach->isAnyNewAch()) newBadge->setVisible(true);

    if (TitleScene* title = TitleScene::getInstance()) title->isRecordShown = true;
}

// Does the final cleanup without animation. Clearing tookTouchLock_ makes a second call harmless
// to a lock that someone else has taken since.
void RecordDialog::hide() {
    if (!rootNode) return;
    if (tookTouchLock_) Game::getInstance()->isTouchLocked = false;
    tookTouchLock_ = false;
    rootNode->setVisible(false);
    if (TitleScene* title = TitleScene::getInstance()) title->isRecordShown = false;
}

void RecordDialog::cancelBtnCallback(engine::Node*) {
    AudioManager::getInstance()->playSfx(kSfxClose, false);
    // hide() runs only after the shrink has finished, so the touch lock and isRecordShown stay set
    // for that half second. If show() comes in between, it stops this sequence and the hide step
    // is dropped with it.
    popupNode->runAction(engine::Sequence::create(
        {engine::EaseAction::create(engine::ScaleTo::create(kOpenSeconds, 0.f), engine::EaseKind::InOut, kEaseRate),
         engine::CallFunc::create([this]() { hideRecordDialogCallback(); })}));
}

void RecordDialog::hideRecordDialogCallback() { hide(); }

void RecordDialog::update() {
    if (!rootNode) return;
    updateRecordData();
    AchManager* ach = AchManager::getInstance();
    // The name of entry 11 is filled in only once isAchUnlock(10) holds. The size test protects
    // index 11, and the cast yields null when the entry has no label under that tag.
    if (ach && ach->isAchUnlock(10) && static_cast<int>(achItems.size()) > 11) {
        if (auto* name = dynamic_cast<engine::Label*>(achItems[11]->getChildByTag(kAchNameTag)))
            name->setString(ACH_NAME[11]);
    }
}

// ---------------------------------------------------------------------------------------
// Tabs and sharing

void RecordDialog::selectTab(bool monsterOn, bool recordOn, bool achOn) {
    // Normal and selected states get the same picture, so pressing a tab does not change its look;
    // only switching pages does. Tabs not yet created are skipped.
    auto set = [](engine::MenuItemImage* tab, const char* picture) {
        if (!tab) return;
        tab->setNormalImageFile(picture);
        tab->setSelectedImageFile(picture);
    };
    set(monsterTabButton, monsterOn ? "UI/btn_tab_monster_on.png" : "UI/btn_tab_monster_off.png");
    set(recordTabButton, recordOn ? "UI/btn_tab_record_on.png" : "UI/btn_tab_record_off.png");
    set(achTabButton, achOn ? "UI/btn_tab_achievement_on.png" : "UI/btn_tab_achievement_off.png");
}

void RecordDialog::showPages(bool record, bool monster, bool ach) {
    if (recordPage) recordPage->setVisible(record);
    if (monsterPage) monsterPage->setVisible(monster);
    if (achPage) achPage->setVisible(ach);
}

void RecordDialog::recordBtnCallback(engine::Node*) {
    AudioManager::getInstance()->playSfx(kSfxCursor, false);
    showPages(true, false, false);
    selectTab(false, true, false);
    if (shareButton) shareButton->setVisible(true);
}

void RecordDialog::monsterBatchBtnCallback(engine::Node*) {
    showPages(false, true, false);
    selectTab(true, false, false);
    // Same step back as in show(), wrapping at the low end: 3 becomes 2, while 1 becomes
    // kBossTypes, so the following step forward returns to the boss shown before.
    showingBossType = showingBossType - 1 <= 0 ? kBossTypes : showingBossType - 1;
    nextBossBtnCallback(nullptr, true);
}

void RecordDialog::achBatchBtnCallback(engine::Node*) {
    AudioManager::getInstance()->playSfx(kSfxCursor, false);
    showPages(false, false, true);
    selectTab(false, false, true);
    if (shareButton) shareButton->setVisible(false);
    // Opening the achievements page counts as having seen them: the new marks are cleared along
    // with the badge, which show() turns on again when isAnyNewAch() reports one.
    if (AchManager* ach = AchManager::getInstance()) ach->ClearUnlockedNew();
    if (newBadge) newBadge->setVisible(false);
}

void RecordDialog::twitterBtnCallback(engine::Node*) {
    AudioManager::getInstance()->playSfx(kSfxCursor, false);
    if (TitleScene* title = TitleScene::getInstance()) title->ReocrdShare();
}

void RecordDialog::changeBatchBtnCallback(engine::Node*) {
    AudioManager::getInstance()->playSfx(kSfxCursor, false);
    if (!recordPage || !monsterPage) return;
    // The state is read once before either page changes, since both new values depend on it. The
    // pages swap: if the record page was visible, the monster page takes its place, and the other
    // way round.
    const bool recordShown = recordPage->isVisible();
    recordPage->setVisible(!recordShown);
    monsterPage->setVisible(recordShown);
}

// ---------------------------------------------------------------------------------------
// The record page

void RecordDialog::setRecordContent() {
    // Has to run before the labels are created, because initRecordPage() reads the captions and
    // both font sizes while building them.
    for (int i = 0; i < kRecordRows; ++i) recordCaptions[i] = kRecordCaptions[i];
    killDateFontSize = 16;
    recordFontSize = 22;
}

void RecordDialog::initRecordPage() {
    recordPage = engine::Node::create();
    recordPage->setPosition(0.f, -pageOffsetY);
    setRecordContent();

    recordBase = engine::Sprite::create(kBase);
    recordBase->setPosition(0.f, 0.f);
    recordPage->addChild(recordBase, 0);
    const engine::Size base = recordBase->getContentSize();

    engine::Sprite* title = engine::Sprite::create("UI/Record/menu_play_record_title.png");
    title->setAnchorPoint(engine::Vec2(0.f, 1.f));
    title->setPosition(0.f, base.height);
    recordBase->addChild(title, 1);
    engine::Sprite* footer = engine::Sprite::create("UI/Record/menu_play_record_footer.png");
    footer->setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
    footer->setPosition(0.f, 0.f);
    recordBase->addChild(footer, 1);
    engine::Sprite* midTitle = engine::Sprite::create("UI/Record/menu_play_record_mid-title.png");
    midTitle->setAnchorPoint(engine::Vec2(0.f, 0.5f));
    midTitle->setPosition(0.f, kMidTitleY);
    recordBase->addChild(midTitle, 1);

    const std::string& font = Game::getInstance()->fontNameSub;
    for (int i = 0; i < kRecordRows; ++i) {
        const float y = base.height / 2.f - kRecordTop - kRecordLine * static_cast<float>(i);
        engine::Label* caption = whiteLabel(recordCaptions[i], font, static_cast<float>(recordFontSize),
                                            engine::Size(420, 26), engine::TextHAlignment::LEFT);
        // Caption and value share one line: both boxes are 420 wide and shifted 60 apart from the
        // middle. With centred anchors the left-aligned caption starts at -270 and the
        // right-aligned value ends at 270, so long texts can meet in the middle.
        caption->setPosition(-60.f, y);
        recordPage->addChild(caption, 500);
        recordValueLabels[i] = whiteLabel(recordValues[i], font, static_cast<float>(recordFontSize - 2),
                                          engine::Size(420, 26), engine::TextHAlignment::RIGHT);
        recordValueLabels[i]->setPosition(60.f, y);
        recordPage->addChild(recordValueLabels[i], 500);
    }

    engine::Menu* portraits = engine::Menu::create();
    portraits->setPosition(0.f, 0.f);
    recordBase->addChild(portraits, 500);
    for (int i = 0; i < kBossTypes; ++i) {
        engine::MenuItemImage* p = engine::MenuItemImage::create(
            "UI/Monster portrait/monster_portrait01.png", "UI/Monster portrait/monster_portrait01.png",
            [this, i](engine::Node* s) { bossBtnBtnCallback(s, i); });
        const engine::Size ps = p->getContentSize();
        p->setAnchorPoint(engine::Vec2(0.f, 1.f));
        // Five portraits to a row. Slot 7 gives column 7 % 5 = 2 and row 7 / 5 = 1; with a 100 by
        // 100 picture that is x = 110 * 2 + 30 = 250 and y = 522 - 40 - 160 = 322. The extra 60
        // between rows leaves room for the date and time labels.
        p->setPosition((ps.width + 10.f) * static_cast<float>(i % 5) + 30.f,
                       kMidTitleY - 40.f - (ps.height + 60.f) * static_cast<float>(i / 5));
        p->setVisible(false);
        portraits->addItem(p);
        portraitButtons[i] = p;

        killDateLabels[i] = whiteLabel("", font, static_cast<float>(killDateFontSize), engine::Size(420, 22),
                                       engine::TextHAlignment::CENTER);
        killDateLabels[i]->setAnchorPoint(engine::Vec2(0.5f, 0.f));
        killDateLabels[i]->setPosition(ps.width / 2.f, -ps.height / 2.f + 5.f);
        killDateLabels[i]->setVisible(false);
        p->addChild(killDateLabels[i], 500);

        killTimeLabels[i] = whiteLabel("", font, static_cast<float>(killDateFontSize), engine::Size(420, 22),
                                       engine::TextHAlignment::CENTER);
        killTimeLabels[i]->setAnchorPoint(engine::Vec2(0.5f, 0.f));
        // Placed from the date label, one label height lower less 5, so the two lines sit close
        // together and move as a pair.
        killTimeLabels[i]->setPosition(killDateLabels[i]->getPositionX(),
                                       killDateLabels[i]->getPositionY() -
                                           killDateLabels[i]->getContentSize().height + 5.f);
        killTimeLabels[i]->setVisible(false);
        p->addChild(killTimeLabels[i], 500);
    }

    // Comes after the loops because it fills the value labels and writes to the date and time
    // labels of cleared bosses without checking them for null.
    updateRecordData();
    popupNode->addChild(recordPage, 0);
}

void RecordDialog::updateRecordData() {
    const int64_t cannonDamage = storedCount("TOTAL_CANNON_ATTACK_ADD_COIN");
    const int64_t bossAttacks = storedCount("TOTAL_BOSS_ATTACK_COURT");
    const int64_t interceptions = storedCount("TOTAL_KILL_ENEMY_COURT");
    const int64_t autoDefences = storedCount("TOTAL_AUTO_DEFEMSE_MISSILES_COURT");

    Game* game = Game::getInstance();
    // A clock set back before the first start shows no time rather than negative digits.
    int64_t elapsed = engine::nowSeconds() - game->firstStartTime;
    if (elapsed < 0) elapsed = 0;
    // Splits the seconds into parts: 90061 gives 25 hours, 1501 - 1500 = 1 minute and 90061 - 60 -
    // 90000 = 1 second, shown as 25:01:01. The hours do not wrap into days.
    const int64_t hours = elapsed / 3600;
    const int64_t minutes = elapsed / 60 - 60 * hours;
    const int64_t seconds = elapsed - 60 * minutes - 3600 * hours;

    recordValues[0] = GetStringByComment(game->casualtiesInBattle);
    // Shown as a tenth of the held amount, as is the cannon damage below. Integer division drops
    // the remainder, so 125 appears as 12.
    recordValues[1] = GetStringByComment(game->totalGold / 10);
    recordValues[2] = GetStringByComment(shownPower(game->battlePower, game->morale));
    recordValues[3] = GetStringByComment(game->cannonAttacksInBattle);
    recordValues[4] = GetStringByComment(cannonDamage / 10);
    recordValues[5] = GetStringByComment(bossAttacks);
    // Each count is clamped before the addition, so a negative stored value cannot reduce the
    // other one.
    recordValues[6] = GetStringByComment(saturatingAdd(interceptions < 0 ? 0 : interceptions,
                                                       autoDefences < 0 ? 0 : autoDefences));
    char buf[96];
    // Splitting off the last digit pads to two places without limiting the length: 7 hours prints
    // as 07, and 100 hours as 10 followed by 0.
    std::snprintf(buf, sizeof buf, "%lld%lld:%lld%lld:%lld%lld", static_cast<long long>(hours / 10),
                  static_cast<long long>(hours % 10), static_cast<long long>(minutes / 10),
                  static_cast<long long>(minutes % 10), static_cast<long long>(seconds / 10),
                  static_cast<long long>(seconds % 10));
    recordValues[7] = buf;
    const std::tm first = engine::localTimeOf(game->firstStartTime);
    recordValues[8] = formatTime("%Y/%m/%d", first) + " " + formatTime("%R", first);

    for (int i = 0; i < kRecordRows; ++i) {
        if (recordValueLabels[i]) recordValueLabels[i]->setString(recordValues[i]);
    }

    BattleRecManager* recs = BattleRecManager::getInstance();
    for (int i = 0; i < kBossTypes; ++i) {
        engine::MenuItemImage* portrait = portraitButtons[i];
        if (!portrait) continue;
        BattleRec* r = recs ? recs->getRecByID(i) : nullptr;
        // Without a record the slot falls back to its own position, counted from 1. The file name
        // needs two digits, so id 7 gives 07 and id 12 gives 12.
        const int id = r ? r->id : i + 1;
        char picture[96];
        std::snprintf(picture, sizeof picture, "UI/Monster portrait/monster_portrait%d%d.png", id / 10, id % 10);
        // The picture only changes when the record's id does; skip rebuilding it every frame.
        auto* shown = dynamic_cast<engine::Sprite*>(portrait->getNormalImage());
        if (!shown || !shown->getTexture() || shown->getTexture()->getName() != picture) {
            portrait->setNormalImageFile(picture);
            portrait->setSelectedImageFile(picture);
        }
        portrait->setTag(id);

        const bool cleared = r && r->cleared;
        if (cleared) {
            const std::tm t = engine::localTimeOf(r->time);
            // tm_mon counts from 0 and tm_year from 1900, hence both corrections; a tm_mon of 2 is
            // printed as 03.
            const int month = t.tm_mon + 1;
            std::snprintf(buf, sizeof buf, "%d/%d%d/%d%d", t.tm_year + 1900, month / 10, month % 10,
                          t.tm_mday / 10, t.tm_mday % 10);
            killDateLabels[i]->setString(buf);
            std::snprintf(buf, sizeof buf, "%d%d:%d%d", t.tm_hour / 10, t.tm_hour % 10, t.tm_min / 10,
                          t.tm_min % 10);
            killTimeLabels[i]->setString(buf);
        }
        // Portrait and labels follow the cleared flag on every refresh, so a record that loses it
        // disappears again. The label texts are left as they were, which does not matter while
        // hidden.
        portrait->setVisible(cleared);
        killDateLabels[i]->setVisible(cleared);
        killTimeLabels[i]->setVisible(cleared);
    }
}

std::string RecordDialog::GetStringByComment(int64_t value) {
    // Negative counts are displayed as 0; the formatting itself is left to the shared function in
    // Game.
    return Game::GetStringByComment(value < 0 ? 0 : value);
}
