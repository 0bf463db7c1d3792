#pragma once
// The power-up weapon: a silent burst of 101 volleys, one every 0.06 s, each of two bullets 46 points
// left and right of the plane's centre line, flying up at 2200 points/s. In each volley the left
// bullet comes before the right in `bullets`.
#include "battlefield/BulletStream.h"

class MutiBullets : public BulletStream {
public:
    static engine::Ref<MutiBullets> create();

    // Starting during a burst keeps the burst's remaining count.
    void StartShoot(float delay);
    void StopShoot();
    void AddBullet(float dt);
};
