// The XML tables: the idle economy's table (run through the module as a player would use
// it) and the sample table.
#include <cstdlib>
#include <fstream>
#include <string>

#include <tinyxml2.h>

#include "FuzzTarget.h"
#include "GameEngine/Trillion.h"
#include "GameEngine/XmlRes.h"

QV_FUZZ_TARGET(xml_tables) {
    qvfuzz::freshStore();
    qvfuzz::Input in(data, size);
    const uint8_t levelSeed = in.byte();
    const std::string xml = in.rest();
    {
        std::ofstream out(qvfuzz::scratchFolder() + "assets/Trillion/trillion.xml", std::ios::binary | std::ios::trunc);
        out << xml;
    }
    SampleRes sample;
    sample.loadXML("Trillion/trillion.xml");

    Trillion t;
    t.init();
    const int levels[] = {0, 1, 2, 19, 20, 21, 99, 430, TRILLION_MAX_ITEM_LEVEL};
    for (int i = 0; i < 10; ++i) {
        t.items[i]->level = levels[(levelSeed + i) % (sizeof levels / sizeof levels[0])];
        t.items[i]->upgraded[i % 3] = (levelSeed >> (i % 8)) & 1;
        int64_t previous = 0;
        for (int step = 0; step < 3; ++step) {
            const int64_t price = t.getBuyItemCost(i);
            if (price < 1 || price < previous) std::abort();
            previous = price;
            if (t.items[i]->level >= TRILLION_MAX_ITEM_LEVEL) break;
            ++t.items[i]->level;
        }
        if (t.getItemProduceRate(i) < 0) std::abort();
    }
    if (t.getTotalProduceRate() < 0) std::abort();
    t.enableFever();
    for (float dt : {0.016f, 1.0f, 3600.0f, 1.0e30f}) {
        const int64_t before = t.score;
        t.process(dt);
        if (t.score < before || t.totalTime < 0) std::abort();
    }
    for (int n = 1; n <= 6; ++n) {
        t.canUpgradeTap(n);
        t.upgradeTap(n);
        t.getTapScoreDisplay(n);
        t.tap();
    }
    for (int i = 0; i < 10; ++i) {
        t.buyItem(i);
        for (int u = 0; u < 3; ++u) t.upgradeItem(i, u);
    }
    if (t.score < 0) std::abort();
    t.getTotalProduceRateDisplay();
    t.getScoreDisplay();
    if (t.loadLocalTime() < 0) std::abort();
    return 0;
}
