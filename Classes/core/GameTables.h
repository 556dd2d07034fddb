// The global tables that give the game its numbers and names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern const int64_t MaxHpByLevel[15];
extern const int64_t myKillReward[15];
extern const int64_t myRecoverHPTime[15];
extern const int32_t ACH_REWARD[12];
extern std::vector<int32_t> DAILYREWARD;
extern std::string ACH_NAME[12];
extern std::string myBossNameStr[15];
extern std::vector<std::string> SOUND_BGM;
