/*
 * Keeps one intent flag per banner and passes the drawing to that banner's network. The derived
 * show and hide update the flag through the base class first, then call the kit or CommonFunction
 * with the banner's name. The two networks driven through CommonFunction create their native
 * banner in the constructor, so it exists before the first show.
 */
#include "GameEngine/AdsBanner.h"

#include <sstream>

#include "GameEngine/CommonFunction.h"
#include "engine/Plugins.h"

// False leaves the flag alone, so a house ad can cover banners with hide(false) and later tell by
// isVisible() which to bring back.
void AdsBanner::show(bool flag) {
    if (flag) visible = true;
}

void AdsBanner::hide(bool flag) {
    if (flag) visible = false;
}

AdsBannerAdmob::AdsBannerAdmob(const std::string& n) { setName(n); }

void AdsBannerAdmob::show(bool flag) {
    AdsBanner::show(flag);
    engine::kit::BannerAds::cache(name);
    engine::kit::BannerAds::show(name);
}

void AdsBannerAdmob::hide(bool flag) {
    AdsBanner::hide(flag);
    engine::kit::BannerAds::hide(name);
}

int AdsBannerAdGeneration::stoi(const std::string& text) {
    std::istringstream in(text);
    // "12abc" gives 12; "abc", empty text and a number too large for int give -1.
    int value = -1;
    if (!(in >> value)) return -1;
    return value;
}

AdsBannerAdGeneration::AdsBannerAdGeneration(const std::string& n, const std::string& spotId,
                                             float f1, float f2, float f3, float f4, float f5,
                                             float f6, float f7, float f8,
                                             const std::string& position) {
    // The name stays text; show and hide parse it again and so reach the number used at creation.
    setName(n);
    CommonFunction::getInstance()->createAdGenerationBanner(stoi(n), spotId.c_str(), f1, f2, f3, f4,
                                                            f5, f6, f7, f8, position);
}

void AdsBannerAdGeneration::show(bool flag) {
    AdsBanner::show(flag);
    CommonFunction::getInstance()->showAdGenerationBanner(stoi(name));
}

void AdsBannerAdGeneration::hide(bool flag) {
    AdsBanner::hide(flag);
    CommonFunction::getInstance()->hideAdGenerationBanner(stoi(name));
}

AdsBannerAdstir::AdsBannerAdstir(const std::string& n, float f1, float f2, float f3, float f4,
                                 float f5, float f6, float f7, float f8,
                                 const std::string& position) {
    setName(n);
    CommonFunction::getInstance()->createAdstirBanner(stoi(n), f1, f2, f3, f4, f5, f6, f7, f8,
                                                      position);
}

void AdsBannerAdstir::show(bool flag) {
    AdsBanner::show(flag);
    CommonFunction::getInstance()->showAdstirBanner(stoi(name));
}

void AdsBannerAdstir::hide(bool flag) {
    AdsBanner::hide(flag);
    CommonFunction::getInstance()->hideAdstirBanner(stoi(name));
}
