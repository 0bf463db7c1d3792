#pragma once
// One row of the player record in memory: the last and best result of each battle mode.
#include <cstdint>
#include <string>

class UserVO {
public:
    int32_t mId = 0;
    std::string name;
    int32_t lastscore = 0;
    int32_t bestscore = 0;
    int32_t lastkm = 0;
    int32_t bestkm = 0;
    int32_t jifen = 0;
};
