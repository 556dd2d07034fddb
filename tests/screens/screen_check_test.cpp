// Every screen a player reaches by taps, drawn offscreen with the game's pictures and font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "engine/Application.h"
#include "render/Png.h"
#include "screens/ScreenTour.h"

namespace {

struct TourParam {
    ScreenTour::RouteCase route;
    const char* lang;
};

std::vector<TourParam> allCases() {
    std::vector<TourParam> out;
    for (const auto& r : ScreenTour::routes())
        for (const char* lang : {"ja", "en"}) out.push_back({r, lang});
    return out;
}

// Where the gallery goes (`make screens`); empty when only checking.
std::string galleryDir() {
    const char* d = std::getenv("QV_SCREENS_DIR");
    return d && *d ? std::string(d) : std::string();
}

class ScreenCheck : public ScreenTour, public ::testing::WithParamInterface<TourParam> {};

}  // namespace

TEST_P(ScreenCheck, EveryScreenOnTheRoad) {
    const TourParam& p = GetParam();
    engine::Application::instance().setCurrentLanguageCode(p.lang);
    const std::string gallery = galleryDir();
    int shots = 0;
    onStop = [&](const ScreenShot& s) {
        ++shots;
        if (!gallery.empty()) {
            const std::string dir = gallery + "/" + p.lang;
            ::mkdir(gallery.c_str(), 0755);
            ::mkdir(dir.c_str(), 0755);
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%02d-", shots);
            EXPECT_TRUE(engine::writePng(dir + "/" + p.route.name + "-" + prefix + s.name + ".png", s.w, s.h, s.pixels));
        }
    };
    (this->*p.route.walk)();
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenCheck, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<TourParam>& i) {
                             return std::string(i.param.route.name) + "_" + i.param.lang;
                         });
