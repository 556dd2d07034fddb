// A stand-in battlefield for hero units: a boss, the main base's size, and a record of
// every sprite a unit hands back, so that a unit finished twice shows.
#pragma once

#include <map>

#include "battle/CharAI.h"
#include "engine/Sprite.h"

class TestCharField : public CharField {
public:
    TestCharField() { CharAI::setField(this); }
    ~TestCharField() override { CharAI::setField(nullptr); }

    BossAI* boss() override { return bossPtr; }
    float cannonSizeW() override { return cannonW; }
    float cannonSizeH() override { return cannonH; }
    void removeChar(engine::Sprite* s) override {
        ++removals;
        if (s) {
            auto it = lifeOf.find(s);
            if (it != lifeOf.end()) {
                ++removedCount[it->second];
                lifeOf.erase(it);
            } else {
                ++unknownRemovals;
            }
            s->removeFromParentAndCleanup(true);
        }
    }

    // Call after each create(): one life per sprite handed out.
    void born(engine::Sprite* s) {
        lifeOf[s] = nextLife;
        removedCount[nextLife] = 0;
        ++nextLife;
    }

    BossAI* bossPtr = nullptr;
    float cannonW = 0.f;
    float cannonH = 0.f;
    int removals = 0;
    int unknownRemovals = 0;
    int nextLife = 0;
    std::map<engine::Sprite*, int> lifeOf;  // sprites alive now
    std::map<int, int> removedCount;        // per life, times handed back
};
