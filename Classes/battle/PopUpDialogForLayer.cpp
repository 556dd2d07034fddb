/*
 * Builds and runs the popup through which gold is spent on heroes, weapons, cures, standby knights
 * and summon levels. init must build the node tree once; show then picks a page from the base
 * number and the selection held in Game, and layoutPage fills it. A press on the purchase button
 * works out the kind and price again from Game, charges the gold, stores the result and either
 * redraws the page or starts closing. Closing runs a scale-out that ends in hide, which gives back
 * the touch lock and clears the knight request. The static price rules need no nodes.
 */
#include "battle/PopUpDialogForLayer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>

#include "GameEngine/AudioManager.h"
#include "GameEngine/DataManager.h"
#include "battle/LayerManager.h"
#include "core/Game.h"
#include "core/StringFormat.h"
#include "battle/Saturating.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "scene/TitleScene.h"

namespace {

// One row of prices for a job, all in shown gold rather than the tenths held in Game::gold.
struct JobPrices {
    const char* name;
    // Charged only while no hero of the job is hired. It stands outside the growth series, so it
    // can be higher than the next price: job 1 costs 200 for the first hero and 40 for the second.
    int64_t first;
    // Price with exactly one hero hired, and the start of the series that growth multiplies.
    int64_t second;
    float growth;
    // Indexed from 0, while Game::selectedItem counts weapons from 1, so readers subtract 1.
    int64_t weapons[3];
};

// Index 0 is unused: rows are job floors 1 to 9.
const JobPrices kJobs[10] = {
    {"", 0, 0, 1.f, {0, 0, 0}},
    {"戦士", 200, 40, 1.15f, {990, 65552, 71035974}},
    {"魔法使い", 3400, 340, 1.15f, {8415, 557192, 603805781}},
    {"武闘家", 26010, 2601, 1.15f, {64377, 4262522, 4619114231}},
    {"踊り子", 280908, 18727, 1.15f, {463515, 30690162, 33257622463}},
    {"狩人", 4269801, 213490, 1.15f, {5284073, 349867847, 379136896083}},
    {"魔物使い", 58709772, 2348390, 1.15f, {58124804, 3848546318, 4170505856916}},
    {"侍", 259461288, 22192293, 1.15f, {549279405, 36368762706, 39411280347858}},
    {"賢者", 2638189407, 244155231, 1.13f, {4405922535, 172341616305, 77680557868554}},
    {"伝説の勇者", 44219755031, 4210987751, 1.11f, {55109642282, 1261586275102, 232844452282041}},
};

// Indexed by the summon level held now, 0 to kMaxSummonLevel, so the array needs kMaxSummonLevel +
// 1 entries.
const int64_t kSummonLevelPrices[4] = {200000, 50000000, 20000000000, 5000000000000};

const char* const kJobDescriptions[10][3] = {
    {"", "", ""},
    {"近距離戦闘のエキスパート。とても頼りになる仲間。重装備", "のため防御力は高いが、素早さは低い。常に最前で戦う。", "使用武器:剣"},
    {"炎、雷、氷などの力を使った攻撃的な黒魔法を扱う。", "防御力が低いので、後方から攻撃を行う。", "使用武器:杖"},
    {"鍛えあげた自らの肉体を武器に戦う。", "装備が軽いため素早さが高い。", "使用武器:ナックル"},
    {"踊りで敵の行動を阻害したり、味方を援護したりする。", "基本能力はあまり高くない。", "使用武器:扇"},
    {"後方から敵を攻撃する。", "素早さが高いが防御力が低い。攻撃の威力にむらがある。", "使用武器:弓"},
    {"魔物を操り敵を攻撃する。高い防御力と攻撃力をもつ。", "無口だが心の優しい仲間。", "使用武器:鞭"},
    {"もっとも攻撃力の高い職業。防御力が低い上に、", "至近距離でしか攻撃できない。瀕死の状態になりやすい。", "使用武器:刀"},
    {"魔力の高い魔法使いだけがなれる特別な職業。", "強力な攻撃魔法を使うことができる。", "使用武器:ロッド"},
    {"神の祝福をうけた伝説の勇者。最強の攻撃力", "と防御力をもっている。", "使用武器:伝説の剣"},
};

// Indexed by job, then weapon counted from 0, then text line. Both lines are drawn as they stand,
// so the attack multipliers named here are wording only and set nothing.
const char* const kWeaponTexts[10][3][2] = {
    {{"", ""}, {"", ""}, {"", ""}},
    {{"扱いやすい片手剣。訓練用にも使われる。", "戦士の基礎攻撃力が2倍にアップ。"},
     {"有名鍛冶職人が作った折れにくい剣。", "戦士の基礎攻撃力が20倍にアップ。"},
     {"稲妻の力で鍛え上げた、光り輝く両刃の大剣。", "戦士の基礎攻撃力が200倍にアップ。"}},
    {{"樹齢100年以上の樫の木から作った杖。", "魔法使いの基礎攻撃力が2倍にアップ。"},
     {"持ち主の魔力を高める祭儀用の杖。", "魔法使いの基礎攻撃力が20倍にアップ。"},
     {"大地のパワーをこめた、攻撃魔法に特化した杖。", "魔法使いの基礎攻撃力が200倍にアップ。"}},
    {{"魔獣の皮で作ったグローブ。決して破れることはない。", "武闘家の基礎攻撃力が2倍にアップ。"},
     {"鋼でできたナックル。モンスターの骨をも砕く威力を持つ。", "武闘家の基礎攻撃力が20倍にアップ。"},
     {"ドラゴンの爪を研いで作ったクロー。操るには強靭", "な肉体が必要。武闘家の基礎攻撃力が200倍にアップ。"}},
    {{"桃の木から作ったいい香りのするおうぎ。敵を惑わす。", "踊り子の基礎攻撃力が2倍にアップ。"},
     {"鉄の刃で作られたおうぎ。剣の舞で敵を攻撃する。", "踊り子の基礎攻撃力が20倍にアップ。"},
     {"魔法石が埋め込まれた絢爛豪華なおうぎ。敵を魅惑し、", "攻撃する。踊り子の基礎攻撃力が200倍にアップ。"}},
    {{"射程が長く強力な弓。離れた敵にも正確に矢を放つ。", "狩人の基礎攻撃力が2倍にアップ。"},
     {"エルフの民が作った弓。魔力がこめられており、", "矢は音速を超える。狩人の基礎攻撃力が20倍にアップ。"},
     {"伝説の武将の魂が込められた弓。", "狩人の基礎攻撃力が200倍にアップ。"}},
    {{"棘のついた鉄球を鎖でつないだ、殴打用の武器。", "魔物使いの基礎攻撃力が2倍にアップ。"},
     {"雷を呼ぶ鞭。離れた敵にも強力な雷を落とす。", "魔物使いの基礎攻撃力が20倍にアップ。"},
     {"竜の尻尾から作った鞭。毒をもつ。", "魔物使いの基礎攻撃力が200倍にアップ。"}},
    {{"反りの浅い、切れ味の鋭い名刀。", "侍の基礎攻撃力が2倍にアップ。"},
     {"伝説の名工が鍛えた、美しい刃紋を湛えた直刀。", "侍の基礎攻撃力が20倍にアップ。"},
     {"武将の血で焼き入れされた妖刀。", "侍の基礎攻撃力が200倍にアップ。"}},
    {{"賢者の証として与えられる魔力の込められたロッド。", "賢者の基礎攻撃力が2倍にアップ。"},
     {"神の山の火口で作られたロッド。", "賢者の基礎攻撃力が20倍にアップ。"},
     {"神の祝福をうけたロッド。聖なる光を放つ。", "賢者の基礎攻撃力が200倍にアップ。"}},
    {{"王者しか持つことのできない伝説の剣。", "伝説の勇者の基礎攻撃力が2倍にアップ。"},
     {"神話の時代から伝わる伝説の剣。", "伝説の勇者の基礎攻撃力が20倍にアップ。"},
     {"かつての英雄が神より授かった伝説の剣。", "伝説の勇者の基礎攻撃力が200倍にアップ。"}},
};

// Rows 1 to 4 belong to summon levels 0 to 3: the page for level L shows row L + 1, what the
// purchase brings next.
const char* const kSpiritTexts[5][3] = {
    {"", "", ""},
    {"神々に災いをもたらす狼の精霊。", "凶暴な性格で、鋭い牙で攻撃する。", "必殺技「狼牙地裂斬」"},
    {"全身が鎧のような鱗で包まれている水竜。", "大津波を起こし、敵を沈める。", "必殺技「ブルーインパクト」"},
    {"古に封印されし龍の精霊。", "その翼は全天を制し、燃える吐息は万物を焼き尽くす。", "必殺技「疾風翔炎舞」"},
    {"伝説の騎士の精霊、精霊界の神。", "其の剣は触れるもの全てを無にする。", "必殺技「疾駆紅ノ一閃」"},
};

// Takes the place of the number in the price label when the price is negative.
constexpr const char* kKnightsFullText = "これ以上待機できません";
// The job name and then the hero count are filled in, in that order; the snprintf call in
// layoutPage must pass its arguments to match.
constexpr const char* kLockText = "%sを%d人仲間にすると、\nロックが解除されます。";
// Hero counts for weapons 1 to 3, used here only to word the lock message. Whether a weapon is
// open is read from Game::selectedItemUnlocked, so changing a number here does not change the
// unlocking.
const int kWeaponUnlockHeroes[3] = {20, 50, 100};

const engine::Color4B kPriceRed(237, 30, 25, 255);
const engine::Color4B kPriceGold(253, 209, 78, 255);

void sfx(const char* path) { AudioManager::getInstance()->playSfx(path, false); }

// Forces a number into the used table rows, so 0 becomes 1 and 12 becomes 9. Base 0 therefore also
// maps to job 1, and code handling knights or summon levels must not treat the result as a real
// job.
int validJob(int k) { return std::clamp(k, 1, 9); }

}  // namespace

PopUpDialogForLayer::PopUpDialogForLayer() = default;

// Gives back the reference taken by retain in init. The root is null when init never ran.
PopUpDialogForLayer::~PopUpDialogForLayer() {
    if (rootNode) rootNode->release();
}

// --- pure rules ------------------------------------------------------------------------------

int64_t PopUpDialogForLayer::hirePrice(int job, int heroes) {
    // The growth loop applies heroes - 1 steps: with one hero the second price is returned
    // untouched, with three it has grown twice. Each step starts from the result of the last, so a
    // single power formula could round differently.
    const JobPrices& row = kJobs[validJob(job)];
    if (heroes <= 0) return row.first;
    int64_t p = row.second;
    for (int i = 1; i < heroes; ++i) {
        const int64_t next = sat::growByFloat(p, row.growth);
        if (next == p) break;  // saturated (or a fixed point): later steps change nothing
        p = next;
    }
    return p;
}

int64_t PopUpDialogForLayer::weaponPriceOf(int job, int weapon) {
    // The weapon is clamped to 1..3 before the shift to a 0-based index, so 0 reads the first
    // weapon and 7 the third.
    return kJobs[validJob(job)].weapons[std::clamp(weapon, 1, 3) - 1];
}

int64_t PopUpDialogForLayer::knightPriceOf(int knights) {
    // The -1 doubles as the signal for "nothing to buy": canPay refuses it and setPriceLine shows
    // the full text for it.
    if (knights >= kMaxKnights) return -1;
    // Ten times dearer with each knight held: 0 knights gives 10, 3 gives 10000 and 9 gives
    // 10000000000. A negative count is priced like 0.
    int64_t p = 10;
    for (int i = 0; i < std::max(knights, 0); ++i) p *= 10;
    return p;
}

int64_t PopUpDialogForLayer::summonLevelPriceOf(int level) {
    return kSummonLevelPrices[std::clamp(level, 0, kMaxSummonLevel)];
}

// The division drops the odd tenths, so 1999 tenths count as 199 and do not buy a price of 200. A
// hire price saturated at the int64 maximum can never be met, because gold divided by ten stays
// below it.
bool PopUpDialogForLayer::canPay(int64_t goldTenths, int64_t price) { return price >= 0 && goldTenths / 10 >= price; }

// Takes all its inputs as arguments and touches no state. Base 0 is shared by two pages and the
// knight request decides between them. For base 3, item 2 not yet unlocked gives LockedWeapon,
// while item 0 on a destroyed floor gives Cure.
PopUpDialogForLayer::Page PopUpDialogForLayer::pageFor(int base, bool knightRequest, int selectedItem,
                                                       bool unlocked, bool destroyed) {
    if (base < 1) return knightRequest ? Page::Knight : Page::SummonLevel;
    if (selectedItem > 0) return unlocked ? Page::Weapon : Page::LockedWeapon;
    return destroyed ? Page::Cure : Page::Hire;
}

std::string PopUpDialogForLayer::GetStringByScore(int64_t value) { return Game::GetStringByComment(value); }

// --- tables ------------------------------------------------------------------------------------

void PopUpDialogForLayer::setContent() {
    // Row 0 of the job arrays stays empty, as in the constant tables. These copies feed the page
    // layout, while the amount charged comes from the static price rules; both start from the same
    // tables, and changing only a copy would make the shown price differ from the charged one.
    for (int k = 1; k <= 9; ++k) {
        firstHirePrice[k] = kJobs[k].first;
        hirePriceBase[k] = kJobs[k].second;
        jobName[k] = kJobs[k].name;
        for (int w = 0; w < 3; ++w) {
            weaponPrice[k][w] = kJobs[k].weapons[w];
            jobDescription[k][w] = kJobDescriptions[k][w];
            weaponText[k][w][0] = kWeaponTexts[k][w][0];
            weaponText[k][w][1] = kWeaponTexts[k][w][1];
        }
    }
    for (int l = 0; l < 4; ++l) summonLevelPrice[l] = kSummonLevelPrices[l];
    // Runs over 0 to 9 knights, the counts for which knightPriceOf returns a real price.
    for (int n = 0; n < kMaxKnights; ++n) knightPrice[n] = knightPriceOf(n);
    for (int r = 1; r <= 4; ++r)
        for (int i = 0; i < 3; ++i) spiritText[r][i] = kSpiritTexts[r][i];
}

int64_t PopUpDialogForLayer::getPriceForUpgrade() {
    const int k = validJob(currentBase);
    // The floor's level is its number of heroes, which hirePrice takes as the count already hired.
    return hirePrice(k, Game::getInstance()->layerLevel[k]);
}

int PopUpDialogForLayer::checkItemType() {
    Game* g = Game::getInstance();
    if (currentBase < 1) {
        // A full standby is a kind of its own, though pageFor has no page for it: the knight page
        // stays up and shows the full text as its price.
        if (g->knightPageRequest) return g->standbyKnights >= kMaxKnights ? kKnightsFull : kKnight;
        return kSummonLevel;
    }
    if (g->disableCategory[validJob(currentBase)]) return kCure;
    if (g->selectedItem < 1) return kHire;
    return kWeapon;
}

int64_t PopUpDialogForLayer::currentPrice() {
    Game* g = Game::getInstance();
    // For base 0 this is job 1, which does no harm because the knight and summon kinds below do
    // not use it.
    const int k = validJob(currentBase);
    switch (checkItemType()) {
        case kWeapon: return weaponPriceOf(k, g->selectedItem);
        case kHire: return getPriceForUpgrade();
        case kCure: return g->needPower[k];
        case kKnight: return knightPriceOf(g->standbyKnights);
        case kSummonLevel: return summonLevelPriceOf(g->layerLevel[0]);
        // Reached for kKnightsFull; the negative value makes canPay refuse.
        default: return -1;
    }
}

// Returns 1 for red, when the purchase cannot be made, and 0 for gold. It goes through
// currentPrice, so the colour follows the same amount that the button would charge.
int PopUpDialogForLayer::changePriceColor() {
    if (checkItemType() == kKnightsFull) return 1;
    return canPay(Game::getInstance()->gold, currentPrice()) ? 0 : 1;
}

// --- the node tree ---------------------------------------------------------------------------

void PopUpDialogForLayer::init() {
    Game* g = Game::getInstance();
    const engine::Vec2 centre = Game::SCREEN_CENTER;

    rootNode = engine::Node::create();
    rootNode->retain();  // parented by the main screen; kept for the process

    blackout = engine::Sprite::create("UI/bg_blackout.png");
    blackout->setPosition(centre);
    rootNode->addChild(blackout, 0);

    panel = engine::Node::create();
    panel->setPosition(centre);
    rootNode->addChild(panel, 1);

    window = engine::Sprite::create("UI/menu_popup_window_L.png");
    const float W = window->getContentSize().width, H = window->getContentSize().height;
    // With its centre at H / 2 - 160 the window runs from -160 up to H - 160, which is why the
    // close buttons sit at H - 160.
    window->setPosition(0, H / 2 - 160);
    panel->addChild(window, 0);

    titleImage = engine::Sprite::create("UI/menu_summon/ttl_summon_02.png");
    titleImage->setAnchorPoint(engine::Vec2(0, 0.5f));
    titleImage->setVisible(false);
    panel->addChild(titleImage, 1);
    itemImage = engine::Sprite::create("UI/menu_summon/popup_img_02.png");
    itemImage->setAliasTexParameters();
    itemImage->setVisible(false);
    panel->addChild(itemImage, 5);

    const engine::Color4B white(255, 255, 255, 255);
    for (int line = 0; line < 6; ++line) {
        // The first two lines start further right, beside the picture; the rest use the full
        // width.
        const float x = line < 2 ? -174.f : -260.f;
        const float y = H / 2 - 30.f * static_cast<float>(line);
        // The A and B labels of a line lie on the same spot in different fonts. layoutPage fills
        // at most one of each pair, since two texts would be drawn over each other.
        textLineA[line] = engine::Label::createWithTTF("", g->fontNameBold, 20, engine::Size(620, 26));
        textLineB[line] = engine::Label::createWithTTF("", g->fontNameSub, 19, engine::Size(620, 21));
        for (engine::Label* l : {textLineA[line], textLineB[line]}) {
            l->setTextColor(white);
            l->setAnchorPoint(engine::Vec2(0, 0.5f));
            l->setPosition(x, y);
            panel->addChild(l, 1);
        }
    }

    priceLabel = engine::Label::createWithTTF("0", g->fontNameBold, 24);
    priceLabel->setTextColor(engine::Color4B(253, 255, 255, 255));
    priceLabel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    priceLabel->setPosition(-20, H / 2 - 220);
    panel->addChild(priceLabel, 2);
    unitLabel = engine::Label::createWithTTF("G", g->fontNameBold, 20);
    unitLabel->setTextColor(kPriceGold);
    unitLabel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    unitLabel->setPosition(0, H / 2 - 222);
    panel->addChild(unitLabel, 2);

    centerLine1 = engine::Label::createWithTTF("", g->fontNameBold, 22, engine::Size(420, 28),
                                               engine::TextHAlignment::CENTER);
    centerLine1->setTextColor(white);
    centerLine1->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    centerLine1->setPosition(0, H / 2 - 140);
    panel->addChild(centerLine1, 1);
    centerLine2 = engine::Label::createWithTTF("", g->fontNameSub, 20, engine::Size(420, 80),
                                               engine::TextHAlignment::CENTER);
    centerLine2->setTextColor(white);
    centerLine2->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    centerLine2->setPosition(0, H / 2 - 195);
    panel->addChild(centerLine2, 1);

    // The callbacks hold a plain pointer to this object, so it must outlive the buttons.
    purchaseButton = engine::MenuItemImage::create("UI/btn_purchase.png", "UI/btn_purchase_press.png",
                                                   [this](engine::Node* s) { ItemBtnCallback(s); });
    // Half the image height is added so that the lower edge rests at -140 whatever the size of the
    // button image.
    purchaseButton->setPosition(0, -140 + purchaseButton->getContentSize().height / 2);
    // One close button for each of the two menus, at the same place and with the same callback.
    // Only one menu is visible at a time, so the locked page can drop the purchase button and
    // still be closed.
    for (auto& close : closeButtons) {
        close = engine::MenuItemImage::create("UI/btn_close.png", "UI/btn_close.png",
                                              [this](engine::Node* s) { cancelBtnCallback(s); });
        close->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        close->setPosition(W / 2 - 15, H - 160);
    }
    buttonMenu = engine::Menu::create({closeButtons[0], purchaseButton});
    buttonMenu->setPosition(0, 0);
    panel->addChild(buttonMenu, 501);
    closeOnlyMenu = engine::Menu::create({closeButtons[1]});
    closeOnlyMenu->setPosition(0, 0);
    closeOnlyMenu->setVisible(false);
    panel->addChild(closeOnlyMenu, 500);

    g->isTouchLocked = false;
    rootNode->setVisible(false);
    shown = false;
    // The texts and prices must be in place before the first show, because layoutPage reads them.
    setContent();
}

void PopUpDialogForLayer::clearTexts() {
    for (int i = 0; i < 6; ++i) {
        textLineA[i]->setString("");
        textLineB[i]->setString("");
    }
    centerLine1->setString("");
    centerLine2->setString("");
}

void PopUpDialogForLayer::setPriceLine(int64_t price, bool withGap) {
    priceLabel->setVisible(true);
    unitLabel->setVisible(true);
    // A negative price means there is nothing to buy, so the unit is emptied too.
    if (price < 0) {
        priceLabel->setString(kKnightsFullText);
        unitLabel->setString("");
    } else {
        priceLabel->setString(GetStringByScore(price));
        unitLabel->setString("G");
    }
    // Must be measured after the strings are set. The price is centred at -20: with a price 100
    // wide and a unit 20 wide it ends at 30. withGap puts the unit at 50, starting at 40, a space
    // of 10; without it the unit sits at 60 and the space is 20.
    const float x = priceLabel->getContentSize().width / 2 + unitLabel->getContentSize().width / 2 - (withGap ? 10.f : 0.f);
    unitLabel->setPositionX(x);
}

void PopUpDialogForLayer::layoutPage() {
    Game* g = Game::getInstance();
    // Base 0 is kept in k to choose the page, while j is always a valid job for the array reads,
    // even where its value goes unused.
    const int k = std::clamp(currentBase, 0, 9);
    const int j = validJob(k);
    page = pageFor(k, g->knightPageRequest, g->selectedItem, g->selectedItemUnlocked, g->disableCategory[j]);

    // Each page fills only some of the lines, so text left from the page before would otherwise
    // stay visible.
    clearTexts();
    if (page == Page::LockedWeapon) {
        window->setTexture("UI/menu_popup_window_warning_L.png");
        titleImage->setVisible(false);
        itemImage->setVisible(false);
        priceLabel->setVisible(false);
        unitLabel->setVisible(false);
        buttonMenu->setVisible(false);
        closeOnlyMenu->setVisible(true);
        // Weapon 2 of job 1, for example, asks for 50 heroes of that job.
        const int s = std::clamp(g->selectedItem, 1, 3);
        char text[256];
        std::snprintf(text, sizeof text, kLockText, jobName[j].c_str(), kWeaponUnlockHeroes[s - 1]);
        centerLine2->setString(text);
        // This page leaves most nodes hidden, so the code below has to show each of them again
        // when another page follows.
        return;
    }

    window->setTexture("UI/menu_popup_window_L.png");
    const float W = window->getContentSize().width, H = window->getContentSize().height;
    buttonMenu->setVisible(true);
    closeOnlyMenu->setVisible(false);
    titleImage->setVisible(true);
    itemImage->setVisible(true);
    purchaseButton->setVisible(true);
    const bool knight = page == Page::Knight;
    // The knight page uses its own button images, so both are set on each layout or they would
    // carry over to the next page.
    purchaseButton->setNormalImageFile(knight ? "UI/btn_waiting.png" : "UI/btn_purchase.png");
    purchaseButton->setSelectedImageFile(knight ? "UI/btn_waiting_press.png" : "UI/btn_purchase_press.png");

    switch (page) {
        case Page::SummonLevel: {
            const int L = std::clamp(g->layerLevel[0], 0, kMaxSummonLevel);
            // The picture numbers start at 2: level 0 shows popup_img_02.png and level 3 shows
            // popup_img_05.png.
            itemImage->setTexture(strFormat("UI/menu_summon/popup_img_0%d.png", L + 2));
            itemImage->setPosition(-W / 2 + 80, H / 2);
            titleImage->setTexture(strFormat("UI/menu_summon/ttl_summon_0%d.png", L + 2));
            titleImage->setPosition(-W / 2 + 130, H / 2);
            setPriceLine(summonLevelPrice[L], true);
            for (int i = 0; i < 3; ++i) textLineB[3 + i]->setString(spiritText[L + 1][i]);
            break;
        }
        case Page::Knight: {
            itemImage->setTexture("UI/job_img_knight.png");
            itemImage->setPosition(-W / 2 + 60, H / 2);
            titleImage->setTexture("UI/ttl_job_knight.png");
            titleImage->setPosition(-W / 2 + 110, H / 2 - 10);
            setPriceLine(knightPriceOf(g->standbyKnights), true);
            textLineB[3]->setString("モンスターからの攻撃を察知して、あなたがいない間の");
            textLineB[4]->setString("パーティへの攻撃を防いでくれます。");
            break;
        }
        case Page::Weapon: {
            const int s = std::clamp(g->selectedItem, 1, 3);
            // The job is written as two digits, so job 3 with weapon 2 gives item_03_02.png.
            itemImage->setTexture(strFormat("UI/menu_item/item_%d%d_0%d.png", j / 10, j % 10, s));
            itemImage->setPosition(-W / 2 + 60, H / 2);
            titleImage->setTexture(strFormat("UI/menu_item/ttl_%d%d_0%d.png", j / 10, j % 10, s));
            titleImage->setPosition(-W / 2 + 110, H / 2 - 10);
            setPriceLine(weaponPrice[j][s - 1], false);
            textLineB[3]->setString(weaponText[j][s - 1][0]);
            textLineB[4]->setString(weaponText[j][s - 1][1]);
            // ItemBtnCallback does not look at selectedItemBought; hiding the button here is what
            // keeps an owned weapon from being sold again. It must come after setPriceLine, which
            // makes both labels visible.
            if (g->selectedItemBought) {
                priceLabel->setVisible(false);
                unitLabel->setVisible(false);
                purchaseButton->setVisible(false);
            }
            break;
        }
        case Page::Hire: {
            itemImage->setTexture(strFormat("UI/menu_job/job_img_%d%d.png", j / 10, j % 10));
            itemImage->setPosition(-W / 2 + 60, H / 2);
            titleImage->setTexture(strFormat("UI/menu_job/ttl_job_%d%d.png", j / 10, j % 10));
            titleImage->setPosition(-W / 2 + 110, H / 2 + 15);
            setPriceLine(getPriceForUpgrade(), true);
            textLineA[1]->setString(strFormat("仲間の数: %d", g->layerLevel[j]));
            for (int i = 0; i < 3; ++i) textLineB[3 + i]->setString(jobDescription[j][i]);
            break;
        }
        case Page::Cure: {
            itemImage->setTexture("UI/job_img_white.png");
            itemImage->setPosition(-W / 2 + 60, H / 2);
            titleImage->setTexture("UI/ttl_cure.png");
            titleImage->setPosition(-W / 2 + 110, H / 2 - 10);
            setPriceLine(g->needPower[j], true);
            textLineB[3]->setString("瀕死の仲間を回復させるため、");
            textLineB[4]->setString("破壊された基地にかけつけます。");
            break;
        }
        case Page::LockedWeapon: break;
    }
}

// --- opening and closing ---------------------------------------------------------------------

void PopUpDialogForLayer::show(int base) {
    // A bad base is refused before anything changes, so the flags and the touch lock stay as they
    // were. The selection and the knight request must already be set in Game when show is called,
    // since layoutPage reads them.
    if (base < 0 || base > 9) {
        engine::log("PopUpDialogForLayer: no base %d", base);
        return;
    }
    Game* g = Game::getInstance();
    if (TitleScene* screen = TitleScene::getInstance()) screen->isLayerPopupShown = true;
    // Undoes what a finished purchase left behind: a weapon disables the button and a first hero
    // sets purchaseLocked.
    purchaseButton->setEnabled(true);
    purchaseLocked = false;
    sfx("sounds/SFX/cursor18.wav");
    currentBase = base;
    // A closing still running from before must not hide the popup just opened.
    panel->stopAllActions();
    // A shake cut short by stopAllActions would leave the panel off centre.
    panel->setPosition(Game::SCREEN_CENTER);
    closing = false;
    layoutPage();
    // Opened under a lock held by another (a tutorial page whose lesson asks for it), the
    // popup leaves that lock to its holder.
    if (!shown) tookTouchLock_ = !g->isTouchLocked;
    // Set after the line above has looked at it. When show is called on an open popup the lock is
    // already its own, and looking again would make hide keep it forever.
    g->isTouchLocked = true;
    shown = true;
    rootNode->setVisible(true);
    panel->setScale(0);
    panel->runAction(engine::EaseInOut(engine::ScaleTo::create(0.5f, 1.f), 3.f));
}

void PopUpDialogForLayer::hide() {
    // Only an open popup took the touch lock and the knight request; a hide that finds it
    // closed (a fireball destroying a floor) leaves both alone.
    if (rootNode) rootNode->setVisible(false);
    if (!shown) return;
    Game* g = Game::getInstance();
    // Also drops a scale-out still running when hide is called directly, so its final callback
    // does not come later.
    panel->stopAllActions();
    shown = false;
    closing = false;
    if (tookTouchLock_) g->isTouchLocked = false;
    tookTouchLock_ = false;
    g->knightPageRequest = false;
    // Up to tutorialStatus 24 the screen's flag stays set after the popup has closed.
    if (g->tutorialStatus > 24)
        if (TitleScene* screen = TitleScene::getInstance()) screen->isLayerPopupShown = false;
}

void PopUpDialogForLayer::startClosing(bool) {
    // The popup counts as shown until hide runs half a second later, so closing is what stops a
    // second request from starting another scale-out.
    if (closing || !shown) return;
    closing = true;
    panel->runAction(engine::Sequence::create({engine::EaseInOut(engine::ScaleTo::create(0.5f, 0.f), 3.f),
                                               engine::CallFunc::create([this]() { hide(); })}));
}

void PopUpDialogForLayer::cancelBtnCallback(engine::Node*) {
    const int step = Game::getInstance()->tutorialStatus;
    // These are the steps at which a hire or a cure moves the tutorial on, so the popup cannot be
    // closed before that purchase is made.
    if (step == 9 || step == 14) return;
    if (closing || !shown) return;
    sfx("sounds/SFX/cursor20.wav");
    startClosing(true);
}

void PopUpDialogForLayer::shake() {
    const float cx = Game::SCREEN_CENTER.x, cy = Game::SCREEN_CENTER.y;
    // The targets are fixed points around the screen centre, not offsets, so repeated presses
    // cannot make the panel drift. The five moves take 0.2 s and end on the centre.
    panel->runAction(engine::Sequence::create({engine::MoveTo::create(0.025f, engine::Vec2(cx + 20, cy)),
                                               engine::MoveTo::create(0.05f, engine::Vec2(cx - 20, cy)),
                                               engine::MoveTo::create(0.05f, engine::Vec2(cx + 10, cy)),
                                               engine::MoveTo::create(0.05f, engine::Vec2(cx - 10, cy)),
                                               engine::MoveTo::create(0.025f, engine::Vec2(cx, cy))}));
}

bool PopUpDialogForLayer::saveGold() {
    char text[32];
    // Gold is stored as decimal text. 32 bytes hold the longest int64 value, 19 digits with a sign
    // and the terminator.
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(Game::getInstance()->gold));
    DataManager::getInstance()->saveData("DATA_SAVE_SCORE", std::string(text), true);
    return true;
}

void PopUpDialogForLayer::update() {
    // Worked out afresh on each call, so gold gained while the popup is open changes the colour at
    // the next update.
    const engine::Color4B& c = changePriceColor() == 1 ? kPriceRed : kPriceGold;
    if (priceLabel) priceLabel->setTextColor(c);
    if (unitLabel) unitLabel->setTextColor(c);
}

// --- the purchase ------------------------------------------------------------------------------

void PopUpDialogForLayer::ItemBtnCallback(engine::Node*) {
    // After a purchase that closes the popup, the button takes nothing until it opens again.
    if (purchaseLocked || closing || !shown) return;
    Game* g = Game::getInstance();
    DataManager* store = DataManager::getInstance();
    // Kind and price are taken once, before anything changes: the purchase itself raises the
    // counts from which the next price is worked out.
    const int kind = checkItemType();
    const int64_t price = currentPrice();
    if (kind == kKnightsFull || !canPay(g->gold, price)) {
        shake();
        sfx("sounds/SFX/purchase_fail.mp3");
        return;
    }
    // At the top level the popup just closes. This has to come before the gold is reduced, or the
    // player would pay for nothing.
    if (kind == kSummonLevel && g->layerLevel[0] >= kMaxSummonLevel) {
        sfx("sounds/SFX/cursor20.wav");
        startClosing(false);
        return;
    }

    // What is paid and what is bought reach the store in one commit, at the end of this call.
    DataManager::Batch purchase;
    if (kind == kWeapon) sfx("sounds/SFX/coin06.wav");
    if (kind == kHire) sfx("sounds/SFX/S232-62.mp3");
    if (kind == kCure) sfx("sounds/SFX/magic-cure4.mp3");
    // canPay keeps ten times the price within the gold held, so this cannot overflow.
    g->gold -= price * 10;
    // The gold goes to storage with the purchase: a kill before the next autosave must not
    // keep the purchase and give the gold back.
    saveGold();

    const int k = validJob(currentBase);
    LayerManager* lm = LayerManager::getInstance();
    switch (kind) {
        case kKnight: {
            sfx("sounds/SFX/S232-62.mp3");
            // Keeps the count within 1 to kMaxKnights, even when a negative one was loaded.
            g->standbyKnights = std::clamp(g->standbyKnights, 0, kMaxKnights - 1) + 1;
            store->saveData("DEFENSE_LEVEL", g->standbyKnights, true);
            // Redraws with the price of the next knight, or the full text after the tenth, and the
            // popup stays open for more.
            layoutPage();
            if (g->standbyKnights >= kMaxKnights) shake();
            // Knights and summon levels must return here. Their base is 0, which validJob turned
            // into 1, so the code after the switch would clear the destroyed mark of job 1.
            return;
        }
        case kSummonLevel: {
            sfx("sounds/SFX/magic-cure4.mp3");
            g->layerLevel[0] = std::max(g->layerLevel[0], 0) + 1;
            store->saveData("DATA_SAVE_USER_LATER_LEVEL_[0]", g->layerLevel[0], true);
            // The level is already stored by now, so the purchase holds even when there is no
            // LayerManager.
            if (lm) lm->changeCannonByLevel(g->layerLevel[0] + 1);
            sfx("sounds/SFX/cursor18.wav");
            startClosing(false);
            return;
        }
        case kWeapon: {
            const int s = std::clamp(g->selectedItem, 1, 3);
            g->itemBought[k][s - 1] = true;
            // The key counts weapons from 0, like itemBought: weapon 3 of job 2 is stored under
            // [2]_[2].
            store->saveData(strFormat("DATA_UNLOCK_LIST_[%d]_[%d]", k, s - 1).c_str(), true, true);
            // show enables the button again.
            purchaseButton->setEnabled(false);
            sfx("sounds/SFX/cursor20.wav");
            startClosing(false);
            if (lm) lm->updateLayerInfo();
            return;
        }
        case kHire: {
            // The tutorial step is saved within the same batch as the hero, so the two cannot be
            // stored apart.
            if (g->tutorialStatus == 9) {
                store->saveData("DATA_SAVE_TUTORIAL_STATUS", 10, true);
                g->tutorialStatus = 10;
                g->tutorialSubStep = 7;
                g->tutorialFingerShown = false;
            }
            if (g->layerLevel[k] < 0) g->layerLevel[k] = 0;
            // The check keeps the count from overflowing a signed int.
            if (g->layerLevel[k] < INT_MAX) g->layerLevel[k] += 1;
            store->saveData(strFormat("DATA_SAVE_USER_LATER_LEVEL_[%d]", k).c_str(), g->layerLevel[k], true);
            // Shows the new number of heroes and the next price, so the player can go on hiring
            // without reopening.
            layoutPage();
            break;
        }
        case kCure: {
            if (g->tutorialStatus == 14) {
                store->saveData("DATA_SAVE_TUTORIAL_STATUS", 15, true);
                g->tutorialStatus = 15;
                g->tutorialSubStep = 7;
                g->tutorialFingerShown = false;
            }
            sfx("sounds/SFX/cursor18.wav");
            startClosing(false);
            break;
        }
        default: return;
    }

    // Only a hire or a cure gets this far, so k is a real job here.
    g->disableCategory[k] = false;
    store->saveData(strFormat("DATA_SAVE_USER_DISABLE_CATEGORY_[%d]", k).c_str(), false, true);
    if (lm) lm->updateLayerInfo();
    // The first hero of a job closes the popup, while later hires leave it open. After a cure of a
    // floor with one hero the popup is already closing, so the call below changes nothing more.
    if (g->layerLevel[k] == 1) {
        purchaseLocked = true;
        sfx("sounds/SFX/magic-cure4.mp3");
        startClosing(false);
    }
}
