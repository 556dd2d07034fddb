/*
 * Runs one job's floor of the battlefield: its walls, hero slots, sliding purchase panels, damage
 * effects and touch handling. The init method builds the nodes once, and the later updates work on
 * those nodes. Levels, bought weapons and damage flags live in the shared Game object; methods
 * such as BuildForward, isBuild and disableCategory compare them with the floor's own flags and
 * apply the difference. Taps change no purchase data here: they leave a popup request in Game, and
 * the result comes back through the same updates. A panel slide keeps the floor's touch off until
 * its finish callback restores it.
 */
#include "floors/JobFloor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "GameEngine/AudioManager.h"
#include "GameEngine/CommonFunction.h"
#include "GameEngine/DataManager.h"
#include "battle/Saturating.h"
#include "core/Game.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "engine/Touch.h"

using engine::Vec2;

namespace {

// Each row holds the job number, the power of one hero, the share of gold asked for a cure, the
// draw order base of the slots, the drop of the spawn point below a slot, the description and
// three pictures. Row order matters, because jobRow finds job 4 at index 3 without looking at the
// number in the row.
const JobRow kJobs[9] = {
    {1, 1, 0.05f, 1070, 44.f,
     "近距離戦闘のエキスパート。とても頼りになる仲間。重装備のため防御力は高いが、素早さは低い。常に最前で戦う。",
     "UI/menu_job/job_img_01.png", "UI/menu_job/ttl_job_01.png", "jobBase/job_base_01.png"},
    {2, 5, 0.06f, 1070, 44.f,
     "炎、雷、氷などの力を使った攻撃的な黒魔法を扱う。防御力が低いので、後方から攻撃を行う。",
     "UI/menu_job/job_img_02.png", "UI/menu_job/ttl_job_02.png", "jobBase/job_base_02.png"},
    {3, 22, 0.07f, 1060, 44.f, "鍛えあげた自らの肉体を武器に戦う。装備が軽いため素早さが高い。",
     "UI/menu_job/job_img_03.png", "UI/menu_job/ttl_job_03.png", "jobBase/job_base_03.png"},
    {4, 90, 0.08f, 1070, 44.f,
     "踊りで敵の行動を阻害したり、味方を援護したりする。基本能力はあまり高くない。",
     "UI/menu_job/job_img_04.png", "UI/menu_job/ttl_job_04.png", "jobBase/job_base_04.png"},
    {5, 540, 0.09f, 1070, 44.f,
     "後方から敵を攻撃する。素早さが高いが防御力が低い。攻撃の威力にむらがある。",
     "UI/menu_job/job_img_05.png", "UI/menu_job/ttl_job_05.png", "jobBase/job_base_05.png"},
    {6, 2970, 0.10f, 1070, 44.f,
     "魔物を操り敵を攻撃する。高い防御力と攻撃力をもつ。無口だが心の優しい仲間。",
     "UI/menu_job/job_img_06.png", "UI/menu_job/ttl_job_06.png", "jobBase/job_base_06.png"},
    {7, 13365, 0.11f, 1060, 30.f,
     "もっとも攻撃力の高い職業。防御力が低い上に、至近距離でしか攻撃できない。瀕死の状態になりやすい。",
     "UI/menu_job/job_img_07.png", "UI/menu_job/ttl_job_07.png", "jobBase/job_base_07.png"},
    {8, 66825, 0.13f, 1060, 44.f,
     "魔力の高い魔法使いだけがなれる特別な職業。強力な攻撃魔法を使うことができる。",
     "UI/menu_job/job_img_08.png", "UI/menu_job/ttl_job_08.png", "jobBase/job_base_08.png"},
    {9, 501187, 0.15f, 1060, 44.f, "神の祝福をうけた伝説の勇者。最強の攻撃力と防御力をもっている。",
     "UI/menu_job/job_img_09.png", "UI/menu_job/ttl_job_09.png", "jobBase/job_base_09.png"},
};

constexpr float kSlideTime = 0.5f;
constexpr float kSlideRate = 3.f;
constexpr float kBannerSlack = 20.f;  // vertical wobble a banner tap may have
// Panel x runs from 0 when closed to -kPanelSlide when open, so this value has to change together
// with kPanelSlide.
constexpr float kSnapX = -290.f;      // half way between closed and open

// Builds the save key of one job's entry: base "DATA_SAVE_USER_NEED_POWER" with index 3 gives
// "DATA_SAVE_USER_NEED_POWER_[3]". Changing the format would orphan values already saved.
std::string keyOf(const char* base, int index) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s_[%d]", base, index);
    return buf;
}

engine::FiniteTimeAction* slideTo(const Vec2& to) {
    return engine::EaseInOut(engine::MoveTo::create(kSlideTime, to), kSlideRate);
}

void playSfx(const char* path) { AudioManager::getInstance()->playSfx(path, false); }

}  // namespace

// A job outside 1 to 9 gets the nearest row, so 0 reads job 1 and 12 reads job 9. The table is
// static, which lets a JobFloor keep a pointer to its row for its whole life.
const JobRow& jobRow(int job) { return kJobs[std::clamp(job, 1, 9) - 1]; }

// Only the highest weapon bought counts; weapons do not add up. With the first and third bought,
// best is 3, and index 0 of the multipliers stands for no weapon. Ten heroes of job 2 give 10 * 5
// = 50 before the multiplier. Both products saturate instead of overflowing, and a negative hero
// count gives 0.
int64_t jobFloorPower(int job, int heroes, const bool bought[3]) {
    int best = 0;
    for (int i = 0; i < 3; ++i) {
        if (bought[i]) best = i + 1;
    }
    const int64_t count = std::max(heroes, 0);
    return sat::mul(sat::mul(count, jobRow(job).heroPower), kWeaponMultiplier[best]);
}

// The cheaper of two prices: a share of the gold, or 100 times the floor's power per second. For
// job 1 with goldTenths 10000 the share is 1000 * 0.05 = 50; at power 3 the other price is 300, so
// the cure costs 50. Neither price falls below 0, and a power of 0 makes the cure free.
int64_t jobFloorCurePrice(int job, int64_t goldTenths, int64_t powerPerSecond) {
    // A share of the shown gold, in single precision as the prices always were.
    const int64_t byGold =
        std::max<int64_t>(0, sat::toInt64(static_cast<float>(goldTenths) / 10.f * jobRow(job).cureFactor));
    const int64_t byPower = std::max<int64_t>(sat::mul(100, powerPerSecond), 0);
    return std::min(byGold, byPower);
}

JobFloor::JobFloor(int job) : row_(&jobRow(job)) {}

// The slide's finish callback and the button callbacks capture this object, while the nodes hang
// in the battlefield's tree and may still run them. Stopping the slide and clearing the callbacks
// keeps either from reaching a destroyed floor.
JobFloor::~JobFloor() {
    if (slidingPanel_) slidingPanel_->stopAllActions();
    for (auto& b : buttons_) {
        if (b) b->setCallback(nullptr);
    }
}

// A negative stored level reads as 0, so counts and slot loops can use the result directly.
int JobFloor::heroes() const { return std::max(Game::getInstance()->layerLevel[job()], 0); }

// Worked out from the screen width and not from the button's present place, so repeated drags and
// slides cannot make it drift.
float JobFloor::openButtonClosedX() const {
    return Game::SCREEN_SIZE.x - openButton->getContentSize().width / 2.f;
}

// Tests a point against a box grown by 10 on each side and shifted up by offsetY plus 100; the
// edges themselves are outside. A 100 by 60 sprite at (300, 400) with offsetY 0 accepts x between
// 240 and 360 and y between 460 and 540.
bool JobFloor::hitTest(const Vec2& p, const Vec2& centre, const engine::Size& size, float offsetY) {
    // Each cut to an integer first; the sums are formed wide so no edge can overflow.
    const int64_t cx = sat::toInt(centre.x);
    const int64_t cy = sat::toInt(centre.y + offsetY + 100.f);
    const int64_t hw = sat::toInt(size.width / 2.f + 10.f);
    const int64_t hh = sat::toInt(size.height / 2.f + 10.f);
    return p.x > static_cast<float>(cx - hw) && p.x < static_cast<float>(cx + hw) &&
           p.y > static_cast<float>(cy - hh) && p.y < static_cast<float>(cy + hh);
}

// --- building ---------------------------------------------------------------------------

void JobFloor::init(engine::Node* battlefield, int n) {
    // A second call would build every node again and lose the pointers to the first set, so only
    // the first call with a battlefield does anything.
    if (battlefield == nullptr || sceneNode != nullptr) {
        engine::log("JobFloor %d: init skipped", job());
        return;
    }
    Game* g = Game::getInstance();
    const int j = job();
    n = j;  // the table row decides; the battlefield passes the same number
    sceneNode = battlefield;
    floorNumber = n;
    const float sw = Game::SCREEN_SIZE.x;
    const float cx = Game::SCREEN_CENTER.x;

    rootNode = engine::Node::create();
    rightWallLayer = engine::Node::create();
    leftWallLayer = engine::Node::create();
    contentLayer = engine::Node::create();
    effectLayer = engine::Node::create();

    char path[96];
    // Wall pictures are numbered from 0 in two digits: floor 3 loads "BG/wall02_left.png".
    std::snprintf(path, sizeof path, "BG/wall%d%d_left.png", (n - 1) / 10, (n - 1) % 10);
    leftWall = engine::Sprite::create(path);
    const engine::Size lw = leftWall->getContentSize();
    // Each floor sits 250 above the one below. The resulting y is the reference for the panels,
    // the slots and, later, the damage effects.
    leftWall->setPosition(lw.width / 2.f - 75.f,
                          1.5f * lw.height + 450.f + static_cast<float>(250 * (n - 1)));
    leftWallLayer->addChild(leftWall, 0);
    const float y = leftWall->getPositionY();

    std::snprintf(path, sizeof path, "BG/wall%d%d_right.png", (n - 1) / 10, (n - 1) % 10);
    rightWall = engine::Sprite::create(path);
    rightWall->setPosition(sw - rightWall->getContentSize().width / 2.f + 75.f, y);
    rightWallLayer->addChild(rightWall, 0);

    // The first floor's walls are hidden but still created, because ChangeForwardByZ and
    // disableCategory read the left wall's position on every floor.
    if (isFirstFloor()) {
        leftWall->setVisible(false);
        rightWall->setVisible(false);
    } else {
        // Upper floors start with their walls pushed half a screen out to either side.
        contentLayer->setScaleX(0.f);
        leftWallLayer->setPosition(-cx, 0.f);
        rightWallLayer->setPosition(cx, 0.f);
    }

    // Intro panel: shown until the job has its first hero.
    introPanel = engine::Node::create();
    // This is the panel whose slide carries the finish callback, so it is the one the destructor
    // has to stop.
    slidingPanel_ = introPanel;
    battlefield->addChild(introPanel, 5154);
    introBase = engine::Sprite::create("UI/menu_job_base01.png");
    const engine::Size ib = introBase->getContentSize();
    // The contents are placed just beyond the right screen edge while the panel node itself stays
    // at 0. Sliding the node by -kPanelSlide therefore brings them into view.
    introBase->setPosition(sw + ib.width / 2.f, y + 145.f);
    introPanel->addChild(introBase, 0);

    auto* jobPic = engine::Sprite::create(row_->jobPicture);
    const engine::Size jp = jobPic->getContentSize();
    jobPic->setPosition(introBase->getPositionX() - ib.width / 2.f + jp.width / 2.f + 20.f,
                        introBase->getPositionY() + ib.height / 2.f - 53.f);
    jobPic->setAliasTexParameters();
    introPanel->addChild(jobPic, 1);

    auto* jobTitle = engine::Sprite::create(row_->titlePicture);
    const engine::Size jt = jobTitle->getContentSize();
    jobTitle->setPosition(jobPic->getPositionX() + jp.width / 2.f + jt.width / 2.f,
                          jobPic->getPositionY());
    jobTitle->setAliasTexParameters();
    introPanel->addChild(jobTitle, 1);

    auto* desc = engine::Label::createWithTTF(row_->description, g->fontName, 20.f,
                                              engine::Size(540.f, 400.f),
                                              engine::TextHAlignment::LEFT,
                                              engine::TextVAlignment::TOP);
    desc->setAnchorPoint(Vec2(0.f, 0.5f));
    desc->setPosition(jobPic->getPositionX() - jp.width / 2.f,
                      jobPic->getPositionY() - jp.height / 2.f - 230.f);
    desc->setTextColor(engine::Color4B::WHITE);
    introPanel->addChild(desc, 1);

    auto* hire = engine::MenuItemImage::create("UI/btn_add.png", "UI/btn_add_press.png",
                                               [this](engine::Node* s) { updatebtnCallback(s); });
    hire->setPosition(jobTitle->getPositionX() + jt.width / 2.f + hire->getContentSize().width / 2.f +
                          5.f,
                      jobTitle->getPositionY());
    // Slot 0 is the hire button, 1 the add button and 2 to 4 the weapons. A button with a callback
    // into this object has to be listed here for the destructor to detach it.
    buttons_[0] = hire;
    auto* introMenu = engine::Menu::create({hire});
    introMenu->setPosition(0.f, 0.f);
    introPanel->addChild(introMenu, 0);

    // Status panel: power, hero count and the weapons, once the job has heroes.
    statusPanel = engine::Node::create();
    battlefield->addChild(statusPanel, 5154);
    statusPanel->setVisible(false);
    auto* statusBase = engine::Sprite::create("UI/menu_job_base02.png");
    const engine::Size sb = statusBase->getContentSize();
    statusBase->setPosition(sw + (isFirstFloor() ? sb.width : ib.width) / 2.f, y + 145.f);
    statusPanel->addChild(statusBase, 0);

    auto* statusTitle = engine::Sprite::create(row_->titlePicture);
    statusTitle->setAnchorPoint(Vec2(0.f, 0.5f));
    statusTitle->setPosition(statusBase->getPositionX() - 270.f, statusBase->getPositionY() + 20.f);
    statusTitle->setAliasTexParameters();
    statusPanel->addChild(statusTitle, 1);

    powerIcon = engine::Sprite::create("UI/numbers/num_text_power.png");
    powerIcon->setAnchorPoint(Vec2(1.f, 0.5f));
    const float iconY = isFirstFloor() ? introBase->getPositionY() + ib.height / 2.f - 32.f
                                       : statusBase->getPositionY() + sb.height / 2.f - 25.f;
    powerIcon->setPosition(introBase->getPositionX() + 270.f - 18.f, iconY);
    statusPanel->addChild(powerIcon, 1);

    powerLabel = engine::Label::createWithCharMap("0", "UI/numbers/num_text_white.png", 18, 22, ',');
    powerLabel->setAnchorPoint(Vec2(1.f, 0.5f));
    powerLabel->setPosition(introBase->getPositionX() + 270.f, iconY);
    statusPanel->addChild(powerLabel, 1);

    auto* add = engine::MenuItemImage::create("UI/btn_add.png", "UI/btn_add_press.png",
                                              [this](engine::Node* s) { updatebtnCallback(s); });
    const engine::Size ab = add->getContentSize();
    add->setPosition(statusBase->getPositionX() - ab.width / 2.f - 75.f,
                     statusBase->getPositionY() - 50.f);
    buttons_[1] = add;
    std::vector<engine::MenuItem*> items{add};
    for (int i = 0; i < 3; ++i) {
        // Both button states use the locked picture at first; getAttackBySecond swaps in the real
        // one when the weapon unlocks. The callback captures i by value, so each button reports
        // its own weapon index.
        std::snprintf(path, sizeof path, "UI/menu_item/item_rock_0%d_0%d.png", n, i + 1);
        auto* item = engine::MenuItemImage::create(
            path, path, [this, i](engine::Node* s) { ItemBtnCallback(s, i); });
        item->setPosition(add->getPositionX() + 120.f + 108.f * static_cast<float>(i),
                          statusBase->getPositionY() - 37.f);
        itemButtons[i] = item;
        buttons_[2 + i] = item;
        items.push_back(item);
    }
    auto* statusMenu = engine::Menu::createWithArray(items);
    statusMenu->setPosition(0.f, 0.f);
    statusPanel->addChild(statusMenu, 0);
    // The marks start as "locked, not bought" whatever the saved game says. The first
    // getAttackBySecond brings them in line with the hero count and the purchases.
    for (int i = 0; i < 3; ++i) {
        boughtMarks[i] = engine::Sprite::create("UI/menu_item/item_bought.png");
        boughtMarks[i]->setPosition(itemButtons[i]->getPosition());
        boughtMarks[i]->setVisible(false);
        statusPanel->addChild(boughtMarks[i], 1);
        lockMarks[i] = engine::Sprite::create("UI/menu_item/item_locked.png");
        lockMarks[i]->setPosition(itemButtons[i]->getPosition());
        statusPanel->addChild(lockMarks[i], 1);
    }
    unitCountLabel = engine::Label::createWithTTF("0", g->fontNameBold, 40.f);
    unitCountLabel->setAnchorPoint(Vec2(1.f, 0.5f));
    unitCountLabel->setPosition(add->getPositionX() - ab.width / 2.f - 15.f, add->getPositionY() - 10.f);
    unitCountLabel->setTextColor(engine::Color4B::WHITE);
    statusPanel->addChild(unitCountLabel, 1);

    openButton = engine::Sprite::create("UI/btn_open.png");
    const engine::Size ob = openButton->getContentSize();
    openButton->setPosition(sw - ob.width / 2.f, y + 125.f + ob.height / 2.f - 50.f);
    // Stays hidden until EnableBtnByLv finds that the next floor has been unlocked.
    openButton->setVisible(false);
    battlefield->addChild(openButton, 5155);

    // Two blocks of three rows of four slots on either side of the centre; even indices
    // on the left, so new heroes fill both blocks by turns.
    const float t = CommonFunction::getInstance()->isTablet() ? 55.f : 0.f;
    // k / 4 is the row, k % 4 the place counted outward from the centre, and the middle row sits
    // 20 farther out. For k = 5 without the tablet margin, the left slot is at cx - 185, the right
    // one at cx + 183, and they take indices 10 and 11.
    for (int k = 0; k < 12; ++k) {
        const bool middleRow = k >= 4 && k <= 7;
        for (int side = 0; side < 2; ++side) {
            auto* slot = engine::Sprite::create(row_->slotPicture);
            const float h = slot->getContentSize().height;
            const float col = 55.f * static_cast<float>(k % 4);
            const float sx = side == 0 ? cx - 110.f - t - col - (middleRow ? 20.f : 0.f)
                                       : cx + 108.f + t + col + (middleRow ? 20.f : 0.f);
            const float sy = y + h / 2.f + 160.f - 60.f * static_cast<float>(k / 4);
            const int index = 2 * k + side;
            slot->setPosition(sx, sy);
            slot->setVisible(false);
            slotSprites[index] = slot;
            slotPoints[index] = Vec2(sx, sy);
            // A lower slot gets a higher draw order and so covers the row behind it. On floor 1 a
            // slot at y 900 gets 1290 - 400 = 890.
            battlefield->addChild(slot, sat::toInt(static_cast<float>(250 * n + 1040) - (sy - 500.f)));
        }
    }
    // The aura is a child of the slot with order -1, so it is drawn behind the hero and is shown
    // and hidden together with the slot. It loops four frames in 0.4 s and fades in after 0.6 s.
    if (j == 9) {
        for (auto* slot : slotSprites) {
            auto* aura = engine::Sprite::create("jobBase/job_09_ef1.png");
            const engine::Size ss = slot->getContentSize();
            aura->setPosition(ss.width / 2.f, ss.height / 2.f);
            slot->addChild(aura, -1);
            aura->setOpacity(0);
            auto* anim = engine::Animation::create(
                {"jobBase/job_09_ef1.png", "jobBase/job_09_ef2.png", "jobBase/job_09_ef3.png",
                 "jobBase/job_09_ef4.png"},
                0.1f);
            anim->setRestoreOriginalFrame(false);
            aura->runAction(engine::RepeatForever::create(engine::Animate::create(anim)));
            aura->runAction(engine::Sequence::create(
                {engine::DelayTime::create(0.6f), engine::FadeIn::create(0.1f)}));
        }
    }

    rootNode->addChild(effectLayer, 0);
    rootNode->addChild(contentLayer, 0);
    rootNode->addChild(leftWallLayer, 0);
    rootNode->addChild(rightWallLayer, 0);
    isOpened = false;
    battlefield->addChild(rootNode, 1);

    touchEnabled = false;
    isMenuOpen = false;

    // Restores a saved floor: one that already has heroes skips the intro panel.
    if (g->layerLevel[j] > 0) {
        statusPanel->setVisible(true);
        introPanel->setVisible(false);
        unitCountLabel->setString(std::to_string(heroes()));
    }
    // A floor saved as damaged keeps its slots hidden here; the damaged look itself is built by
    // disableCategory.
    if (!g->disableCategory[j]) {
        const int shown = std::min(heroes(), kFloorSlots);
        for (int i = 0; i < shown; ++i) slotSprites[i]->setVisible(true);
    }
    // On a relaunch the floor below already has heroes: open at once, without the slide.
    if (!isFirstFloor() && g->layerLevel[j - 1] > 0 && !isOpened) {
        leftWallLayer->setPosition(0.f, 0.f);
        rightWallLayer->setPosition(0.f, 0.f);
        contentLayer->setScale(1.f);
        isOpened = true;
    }
}

// --- power ------------------------------------------------------------------------------

std::string JobFloor::GetStringByScore(int64_t value) const { return Game::GetStringByComment(value); }

// Refreshes the power display and the weapon marks as well as returning the power, so it has to
// keep being called even where the number is not needed. A destroyed floor returns 0 but its label
// goes on showing the full power.
int64_t JobFloor::getAttackBySecond() {
    Game* g = Game::getInstance();
    const int j = job();
    const int count = heroes();
    const int64_t power = jobFloorPower(j, count, g->itemBought[j]);
    if (powerLabel != nullptr) {
        for (int i = 0; i < 3; ++i) {
            if (g->itemBought[j][i]) boughtMarks[i]->setVisible(true);
            // The test of the lock mark makes the unlock a one-time step, so the pictures are not
            // loaded again on every call. Nothing here puts a lock back.
            if (count >= kWeaponUnlockHeroes[i] && lockMarks[i]->isVisible()) {
                lockMarks[i]->setVisible(false);
                char path[64];
                std::snprintf(path, sizeof path, "UI/menu_item/item_0%d_0%d.png", j, i + 1);
                itemButtons[i]->setNormalImageFile(path);
                itemButtons[i]->setSelectedImageFile(path);
            }
        }
        const std::string text = GetStringByScore(power);
        // Each character of the label is 18 wide and the text is right-aligned, so a text of 5
        // characters moves the icon 90 to the left of the label's right edge.
        powerLabel->setString(text);
        powerIcon->setPositionX(powerLabel->getPositionX() - 18.f * static_cast<float>(text.size()));
    }
    return isDestroyed ? 0 : power;
}

// --- slots, draw order, spawn points ---------------------------------------------------

void JobFloor::ChangeForwardByZ() {
    // Draw orders are recomputed from the number of unlocked floors, not from this floor's own
    // number, so this has to run again whenever that number changes. With 3 unlocked, a job 1 slot
    // at y 900 gets 750 + 1070 - 400 = 1420.
    if (sceneNode == nullptr) return;
    const int e = std::clamp(Game::getInstance()->enabledLayers, 1, 10);
    const float base = static_cast<float>(250 * e + row_->slotZBase);
    for (auto* slot : slotSprites) {
        sceneNode->reorderChild(slot, sat::toInt(base - (slot->getPositionY() - 500.f)));
    }
    sceneNode->reorderChild(
        rootNode, sat::toInt(static_cast<float>(250 * e + 1040) - (leftWall->getPositionY() - 500.f)));
}

// The visible slots are always the first ones of the array: showSlots fills from index 0 and
// disableCategory hides them all. GetCharCreatePoint relies on this when it uses the count as the
// range of indices.
int JobFloor::GetEnableForward() const {
    int n = 0;
    for (auto* slot : slotSprites) {
        if (slot != nullptr && slot->isVisible()) ++n;
    }
    return n;
}

Vec2 JobFloor::GetCharCreatePoint() const {
    const int visible = GetEnableForward();
    // The battlefield never asks a floor without slots; answer the first slot if it does.
    const int i = visible > 0 ? engine::rand() % visible : 0;
    // The spawn point lies 2 to the left of the slot's centre and spawnDrop below it: 30 for job
    // 7, 44 for the others.
    return Vec2(slotPoints[i].x - 2.f, slotPoints[i].y - row_->spawnDrop);
}

// Slots already visible are skipped, so only newly hired heroes fade in. Heroes beyond kFloorSlots
// add power but get no slot.
void JobFloor::showSlots(bool fade) {
    const int shown = std::min(heroes(), kFloorSlots);
    for (int i = 0; i < shown; ++i) {
        auto* slot = slotSprites[i];
        if (slot->isVisible()) continue;
        slot->setVisible(true);
        if (fade) {
            slot->setOpacity(0);
            slot->runAction(engine::FadeIn::create(1.0f));
        }
    }
}

// --- visibility -------------------------------------------------------------------------

void JobFloor::setVisableByEnableLevel(int unlocked) {
    // A floor appears once its own number is unlocked, its open button one floor later: job 3
    // shows from 3 unlocked floors, the button from 4. Only the nodes under rootNode are switched
    // here; slots and panels are children of the battlefield and keep their own visibility.
    if (rootNode == nullptr) return;
    rootNode->setVisible(unlocked > job() - 1);
    EnableBtnByLv(unlocked);
}

void JobFloor::EnableBtnByLv(int unlocked) {
    if (openButton == nullptr) return;
    openButton->setVisible(unlocked > job());
}

// --- destruction and cure ---------------------------------------------------------------

void JobFloor::updateDamage() {
    // Runs at the start of every disableCategory call, so panels that were open when the floor was
    // hit are closed by the next call. It also hides the open button again if EnableBtnByLv has
    // shown it in the meantime.
    if (!isDestroyed || openButton == nullptr) return;
    if (isMenuOpen) setEnableMenu(true);
    openButton->setVisible(false);
}

void JobFloor::disableCategory(bool withSound) {
    if (sceneNode == nullptr) return;
    updateDamage();
    Game* g = Game::getInstance();
    const int j = job();
    // Only a newly set flag is applied; a cleared flag is the cure's business.
    if (isDestroyed || !g->disableCategory[j]) return;

    // The power has to be read before isDestroyed is set; afterwards getAttackBySecond returns 0
    // and the cure would cost nothing.
    const int64_t power = getAttackBySecond();
    g->needPower[j] = jobFloorCurePrice(j, g->gold, power);
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(g->needPower[j]));
    // The price is saved at the moment of the damage, so later changes of gold or power do not
    // alter it.
    DataManager::getInstance()->saveData(keyOf("DATA_SAVE_USER_NEED_POWER", j).c_str(),
                                         std::string(text), true);

    isDestroyed = true;
    // With no slot visible, GetEnableForward answers 0 until the cure.
    for (auto* slot : slotSprites) slot->setVisible(false);
    openButton->setVisible(false);
    effectLayer->removeAllChildrenWithCleanup(true);

    const float cx = Game::SCREEN_CENTER.x;
    const float baseY = leftWall->getPositionY() + 125.f + openButton->getContentSize().height / 2.f;
    char path[96];
    // Five explosions start 0.2 s apart at random places from cx - 250 to cx + 200. The last one
    // starts at 0.8 s and has faded out by 1.7 s. The transparent sprites then stay in effectLayer
    // until the cure empties it.
    for (int k = 0; k < 5; ++k) {
        std::snprintf(path, sizeof path, "effects/Cannoneffects/explosion0%d.png",
                      engine::rand() % 2 + 1);
        auto* boom = engine::Sprite::create(path);
        boom->setPosition(cx - 300.f + static_cast<float>(engine::rand() % 10 + 1) * 50.f, baseY);
        boom->setOpacity(0);
        boom->setScale(0.3f);
        std::vector<engine::FiniteTimeAction*> steps{engine::DelayTime::create(0.2f * static_cast<float>(k))};
        if (withSound) {
            steps.push_back(engine::CallFunc::create([] { playSfx("sounds/SFX/explosion_small.mp3"); }));
        }
        steps.push_back(engine::Spawn::create(
            {engine::FadeIn::create(0.3f),
             engine::EaseInOut(engine::ScaleTo::create(0.7f, 1.0f), kSlideRate)}));
        steps.push_back(engine::FadeOut::create(0.2f));
        boom->runAction(engine::Sequence::create(steps));
        effectLayer->addChild(boom, 501);
    }

    std::vector<std::string> frames;
    for (int f = 1; f <= 9; ++f) {
        std::snprintf(path, sizeof path, "UI/txt_dameged/txt_dameged_0%d.png", f);
        frames.emplace_back(path);
    }
    auto* anim = engine::Animation::create(frames, 0.25f);
    anim->setRestoreOriginalFrame(false);
    // The start delay lies inside the repeated sequence, so it counts in every round. The first
    // text has a round of 2.75 s (nine frames of 0.25 s and a 0.5 s fade), the sixth one of 5.25
    // s, and the texts keep shifting against each other.
    for (int l = 0; l < 6; ++l) {
        auto* txt = engine::Sprite::create("UI/txt_dameged/txt_dameged_01.png");
        const bool right = engine::rand() % 2 == 0;
        const float off = 70.f + static_cast<float>(engine::rand() % 5 + 1) * 30.f;
        const float ty = baseY - 40.f + static_cast<float>(engine::rand() % 5) * 20.f;
        txt->setPosition(right ? cx + off : cx - off, ty);
        txt->setOpacity(0);
        txt->runAction(engine::RepeatForever::create(engine::Sequence::create(
            {engine::DelayTime::create(0.5f * static_cast<float>(l)), engine::FadeIn::create(0.f),
             engine::Animate::create(anim), engine::FadeOut::create(0.5f)})));
        effectLayer->addChild(txt, 10500 - sat::toInt(ty));
    }

    // Besides showing the damage, the banner is the tap target for the cure; onTouchBegan tests
    // against its position.
    damagedBanner = engine::Sprite::create("UI/bg_dameged.png");
    damagedBanner->setPosition(cx, baseY - 60.f);
    effectLayer->addChild(damagedBanner, 0);
}

// Swaps the intro panel for the status panel at the first hero. The check of the intro panel's
// visibility makes this happen once, so later calls do not close a menu the player has opened.
void JobFloor::isBuild() {
    if (introPanel == nullptr) return;
    if (Game::getInstance()->layerLevel[job()] >= 1 && introPanel->isVisible()) {
        setEnableMenu(true);
        statusPanel->setVisible(true);
        introPanel->setVisible(false);
    }
}

// The walls take 1 s, and the contents start scaling at 0.5 s so that both finish together.
// isOpened is set at the start, not at the end, so a call during the animation does not start it
// again.
void JobFloor::runFloorOpening() {
    leftWallLayer->runAction(engine::EaseInOut(engine::MoveTo::create(1.0f, Vec2(0.f, 0.f)), 3.f));
    rightWallLayer->runAction(engine::EaseInOut(engine::MoveTo::create(1.0f, Vec2(0.f, 0.f)), 3.f));
    contentLayer->runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.5f), engine::ScaleTo::create(0.5f, 1.0f)}));
    isOpened = true;
}

void JobFloor::BuildForward() {
    // The cure comes first because the slots below are shown only when isDestroyed is clear.
    // Otherwise the heroes would stay hidden until the next call.
    if (sceneNode == nullptr) return;
    Game* g = Game::getInstance();
    const int j = job();
    // The purchase popup has just cleared the flag: the cure.
    if (isDestroyed && !g->disableCategory[j]) {
        if (isFirstFloor()) playSfx("sounds/SFX/magic-cure2.mp3");
        effectLayer->removeAllChildrenWithCleanup(true);
        // The banner was a child of effectLayer and has just been removed, so the pointer must not
        // reach another touch test.
        damagedBanner = nullptr;
        bannerTouched = false;
        isDestroyed = false;
        g->disableCategory[j] = false;
        // Without saving the cleared flag, the floor would come back damaged after a relaunch.
        DataManager::getInstance()->saveData(keyOf("DATA_SAVE_USER_DISABLE_CATEGORY", j).c_str(),
                                             false, true);
        EnableBtnByLv(g->enabledLayers);
    }
    if (!isFirstFloor() && g->layerLevel[j - 1] > 0 && !isOpened) runFloorOpening();
    if (!isDestroyed && heroes() > 0) showSlots(true);
    unitCountLabel->setString(std::to_string(heroes()));
}

// --- panels -----------------------------------------------------------------------------

void JobFloor::movePanelsTo(float x, float buttonX) {
    introPanel->setPosition(x, 0.f);
    statusPanel->setPosition(x, 0.f);
    openButton->setPositionX(buttonX);
}

// The argument means "close": true slides the panels out, false brings them in. Passing isMenuOpen
// toggles, and passing !isMenuOpen returns to the present state.
void JobFloor::setEnableMenu(bool close) {
    if (introPanel == nullptr) return;
    touchEnabled = false;
    Game* g = Game::getInstance();
    // The hire lesson keeps the panels open.
    if (isFirstFloor() && g->tutorialStatus == 9 && isMenuOpen) return;

    // A new slide replaces one still running, so two never pull against each other.
    introPanel->stopAllActions();
    statusPanel->stopAllActions();
    openButton->stopAllActions();
    const float panelX = close ? 0.f : -kPanelSlide;
    const float buttonX = openButtonClosedX() + panelX;
    // The sounds compare with the old state and so have to come before isMenuOpen changes. A drag
    // that springs back to where it started stays silent.
    if (close) {
        if (isMenuOpen) playSfx("sounds/SFX/cursor20.wav");
    } else {
        if (!isMenuOpen) playSfx("sounds/SFX/cursor18.wav");
    }
    // Only the intro panel carries the finish callback, so it has to slide even when it is hidden
    // and the status panel is the one on show.
    introPanel->runAction(engine::Sequence::create(
        {slideTo(Vec2(panelX, 0.f)),
         engine::CallFunc::create([this](engine::Node* s) { EnableMenuFinishCallback(s); })}));
    statusPanel->runAction(slideTo(Vec2(panelX, 0.f)));
    isMenuOpen = !close;
    openButton->runAction(slideTo(Vec2(buttonX, openButton->getPositionY())));
    openButton->setTexture(close ? "UI/btn_open.png" : "UI/btn_return.png");
}

void JobFloor::EnableMenuFinishCallback(engine::Node*) {
    if (isFirstFloor()) {
        Game* g = Game::getInstance();
        // The first floor's tutorial waits for the end of a slide here; updatebtnCallback expects
        // a later sub-step for the hire lesson.
        if (g->tutorialSubStep == 2) g->tutorialSubStep = 3;
    }
    // A lock taken during the slide still holds when it ends.
    touchEnabled = fieldTouchOn_;
}

void JobFloor::EnableMenubtnCallback(engine::Node*) { setEnableMenu(isMenuOpen); }

// Switching off acts at once. Switching on during a slide is only remembered in fieldTouchOn_, and
// EnableMenuFinishCallback applies it when the slide ends.
void JobFloor::setTouchEnable(bool on) {
    fieldTouchOn_ = on;
    touchEnabled = on && !(introPanel && introPanel->getNumberOfRunningActions() > 0);
}

// --- touch ------------------------------------------------------------------------------

bool JobFloor::onTouchBegan(engine::Touch* touch, engine::Event*, float offsetY) {
    if (touch == nullptr || sceneNode == nullptr) return false;
    const Vec2 p = touch->getLocation();
    // The banner is tested apart from the open button, because a destroyed floor hides that button
    // while its banner must still take taps.
    if (!effectLayer->getChildren().empty() && damagedBanner != nullptr &&
        hitTest(p, damagedBanner->getPosition(), damagedBanner->getContentSize(), offsetY)) {
        bannerTouched = true;
        touchStart = p;
    }
    if (openButton->isVisible() && touchEnabled && openButton->getNumberOfRunningActions() == 0) {
        if (isFirstFloor() && Game::getInstance()->tutorialStatus == 9 && isMenuOpen) return false;
        if (hitTest(p, openButton->getPosition(), openButton->getContentSize(), offsetY)) {
            // Mode 1 is a gesture begun on the open button, 2 one begun on the panel. The button
            // is tested first and wins where the two overlap.
            dragMode = 1;
            touchStart = p;
        }
        // The base's x is relative to its panel, so the panel's slide is added to get its place on
        // the battlefield.
        const Vec2 panelCentre(introBase->getPositionX() + statusPanel->getPositionX(),
                               introBase->getPositionY());
        if (dragMode == 0 && hitTest(p, panelCentre, introBase->getContentSize(), offsetY)) {
            dragMode = 2;
            touchStart = p;
        }
    }
    return true;
}

void JobFloor::onTouchMoved(engine::Touch* touch, engine::Event*, float) {
    if (touch == nullptr || sceneNode == nullptr) return;
    const Vec2 p = touch->getLocation();
    // Vertical movement means the player is scrolling, not tapping. Sideways movement does not
    // cancel the banner tap.
    if (bannerTouched && std::fabs(p.y - touchStart.y) > kBannerSlack) bannerTouched = false;
    if (dragMode == 0) return;
    const float dx = p.x - touchStart.x;
    if (dx > kPanelSlide) return;  // far past the closed position: hold still
    // The drag is added to the resting place of the current state: with the panels open, a push of
    // 100 to the right puts them at -kPanelSlide + 100.
    const float x = isMenuOpen ? dx - kPanelSlide : dx;
    movePanelsTo(x, openButtonClosedX() + x);
}

void JobFloor::onTouchEnded(engine::Touch* touch, engine::Event*, float) {
    if (touch == nullptr || sceneNode == nullptr) return;
    const Vec2 p = touch->getLocation();
    if (bannerTouched) {
        // On a destroyed floor this posts the same request as the hire button. A movement of
        // exactly 20 passes onTouchMoved but is refused here.
        if (std::fabs(p.y - touchStart.y) < kBannerSlack) updatebtnCallback(nullptr);
        bannerTouched = false;
    }
    if (dragMode == 0) return;
    const float dx = p.x - touchStart.x;
    const float dy = p.y - touchStart.y;
    const engine::Size ob = openButton->getContentSize();
    const float hw = static_cast<float>(sat::toInt(ob.width / 2.f + 10.f));
    const float hh = static_cast<float>(sat::toInt(ob.height / 2.f + 10.f));
    // Little vertical movement is read as a tap or a sideways push, judged by direction alone.
    // With more vertical movement, the panels snap to the nearer end from where they were
    // released.
    if (-hh < dy && dy < hh) {
        if (dragMode == 1 && -hw < dx && dx < hw) {
            setEnableMenu(isMenuOpen);  // a tap toggles
        } else {
            // A plain tap on an open panel has dx 0 and so counts as "open", which leaves it as it
            // is.
            setEnableMenu(p.x > touchStart.x);  // a push right closes, anything else opens
        }
    } else {
        const float x = statusPanel->getPositionX();
        if (x > kSnapX) {
            setEnableMenu(true);
        } else if (x < kSnapX) {
            setEnableMenu(false);
        } else {
            setEnableMenu(!isMenuOpen);  // exactly half way: back to where it was
        }
    }
    dragMode = 0;
}

void JobFloor::onTouchCancelled(engine::Touch*, engine::Event*, float) {
    // A cancelled touch ends the gesture without acting on it: no cure request, and the
    // panels go back to the state they were in.
    bannerTouched = false;
    if (dragMode == 0 || sceneNode == nullptr) return;
    dragMode = 0;
    const float restX = isMenuOpen ? -kPanelSlide : 0.f;
    // Panels that were not moved need no slide back, and so touch is not switched off for the
    // length of one.
    if (statusPanel->getPositionX() != restX || introPanel->getPositionX() != restX) {
        setEnableMenu(!isMenuOpen);
    }
}

// --- purchase requests ------------------------------------------------------------------

void JobFloor::updatebtnCallback(engine::Node*) {
    Game* g = Game::getInstance();
    bool lesson = false;
    if (isFirstFloor()) {
        if (g->tutorialStatus == 9 && g->tutorialSubStep == 4) {
            g->tutorialSubStep = 5;
            lesson = true;
        } else if (g->tutorialStatus == 14 && g->tutorialSubStep == 2) {
            g->tutorialSubStep = 3;
            lesson = true;
        }
    }
    if (touchEnabled || lesson) {
        g->popupRequest = job();
        g->selectedItem = 0;
    }
}

void JobFloor::ItemBtnCallback(engine::Node*, int weapon) {
    // The null lock mark covers a call before init has built the weapon buttons.
    if (!touchEnabled || weapon < 0 || weapon > 2 || lockMarks[weapon] == nullptr) return;
    Game* g = Game::getInstance();
    // Weapons are numbered from 1 in the request because 0 already means hire or cure.
    g->selectedItem = weapon + 1;
    g->popupRequest = job();
    // Both answers are read from the marks on screen, so they are as fresh as the last
    // getAttackBySecond call, which keeps the marks in step with Game.
    g->selectedItemUnlocked = !lockMarks[weapon]->isVisible();
    g->selectedItemBought = boughtMarks[weapon]->isVisible();
}
