#pragma once
// The player's standard weapon: while firing is on, a bullet leaves the plane's nose every 0.08 s
// and flies up out of the window at 2500 points/s, with a looping firing sound.
#include "battlefield/BulletStream.h"

class BulletLayer : public BulletStream {
public:
    static engine::Ref<BulletLayer> create();

    void StartShoot(float delay);
    void StopShoot();
    void AddBullet(float dt);

    // Id of the looping firing sound started by the last StartShoot (0: none playing).
    unsigned int shootSoundId = 0;
};
