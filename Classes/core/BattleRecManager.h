// One record per boss type: whether and when it was defeated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BattleRec {
    int32_t time = 0;  // seconds since 1970 of the kill, 0 until defeated
    int32_t id = 0;    // boss type 1..15
    bool cleared = false;
};

class BattleRecManager {
public:
    static constexpr int kCount = 15;

    static BattleRecManager* getInstance();
    static void destroyInstance();

    void init();
    void saveData();
    void loadData();
    // Marks the record of a boss type 1..15 cleared at that time; other ids are ignored.
    void AddRec(int id, int64_t time);
    // Index 0..14, else null.
    BattleRec* getRecByID(int index);
    bool isClearRareBoss() const;
    int getNumRec() const;
    // The saved form: "%i:%li:%i" per record joined by ",".
    std::string toSavedText() const;

    std::vector<BattleRec*> records;

    BattleRecManager() = default;
    ~BattleRecManager();

    static BattleRecManager* _instance;
};
