#include "app/GameData.h"

GameData* GameData::s_pcIf = nullptr;

GameData* GameData::Inst() {
    if (!s_pcIf) s_pcIf = new GameData();  // lives to the end of the process by design
    return s_pcIf;
}

void GameData::resetSpeed() {
    enemyMinTime = 5.0f;
    enemyMaxTime = 10.0f;
    bigEnemyMinTime = 15.0f;
    bigEnemyMaxTime = 25.0f;
    scrollStep = 1;
}

void GameData::showInsert() {}

void GameData::Share() {}
