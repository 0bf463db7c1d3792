#pragma once
// The button sound every screen plays on a tap, when effects are on.
#include "battlefield/GameData.h"
#include "battlefield/GameSounds.h"
#include "engine/AudioPlayer.h"
#include "engine/Stage.h"

inline void playButtonSound() {
    if (GameData::Inst()->effectOn)
        engine::Stage::current()->getAudioPlayer().playEffect(sounds::kButton, false, 1.0f, 0.0f, 1.0f);
}
