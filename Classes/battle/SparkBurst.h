// The spark bursts that show the spoils of a blow against the boss. The bursts themselves
// are LayerManager's operations (defined in SparkBurst.cpp); these are their fixed rules.
#pragma once

namespace spark {

// A crystal spark carries this tag; it pays one crystal when it is removed.
constexpr int kCrystalTag = 99;
// Sparks draw with the fireball layer, above everything else on the battlefield.
constexpr int kSparkZOrder = 5155;
// Sparks in a summon or crystal burst, and in a fireball burst.
constexpr int kBurstSparks = 40;
constexpr int kFireballSparks = 6;

// Crystals in a burst for `enabledLayers` unlocked floors and one rand() value.
inline int crystalsInBurst(int enabledLayers, int draw) {
    if (enabledLayers < 1) enabledLayers = 1;
    return draw % (enabledLayers / 3 + 1) + 1;
}

}  // namespace spark
