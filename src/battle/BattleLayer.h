#pragma once
// What the two battle modes share: the battlefield they compose, finger steering, the spawn timers
// and the 8-s check, the per-frame step with the bullet and carrier checks, and the bomb stock.
// Each mode says what a destroyed enemy pays (payPoints), what a collision with the plane does,
// and how the battle starts, stops and ends.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/ObjectArray.h"
#include "engine/Touch.h"

#include "battle/BattleSession.h"
#include "battle/ControlLayer.h"
#include "battle/Replay.h"
#include "battlefield/BulletLayer.h"
#include "battlefield/Enemy.h"
#include "battlefield/EnemyLayer.h"
#include "battlefield/GameSounds.h"
#include "battlefield/MutiBullets.h"
#include "battlefield/PlaneLayer.h"
#include "battlefield/UFOLayer.h"

class BattleLayer : public engine::Layer {
public:
    static constexpr int kBigBoomMenuTag = 3;
    static constexpr int kBigBoomCountTag = 4;
    static constexpr int kLargestCountShown = 10000;
    // The bomb's flash, over the battlefield and under the HUD.
    static constexpr int kBombFlashTag = 8;
    static constexpr double kBombFlashLength = 0.35;
    static constexpr engine::Color3B kBombCountColor{255, 226, 110};
    // Points per enemy kind, for bullets and bombs alike.
    static constexpr int kPoints[4] = {0, 2, 5, 10};

    virtual void GameStart() = 0;
    virtual void GameStop() = 0;
    virtual void GameOver() = 0;

    // The spawn timers (0.5 s and 10 s) and the 8-s check, the only way into GameOver.
    void produceGameItem(float dt);
    void produceGameItem2(float dt);
    void isGameOver(float dt);

    // Steering: the plane follows the finger's movement while the finger is within 15 points of it.
    bool onTouchBegan(engine::Touch* touch);
    void onTouchMoved(engine::Touch* touch);

    // The per-frame step: the hit rules in their fixed order.
    void update(float dt) override;
    void SingleBulletCrash();
    void MutiBulletCrash();
    void isBulletAndEnemy();
    void isBullet2AndEnemy();
    void isBullet3AndEnemy();
    void MutibulletAndEnemy();
    void Mutibullet2AndEnemy();
    void Mutibullet3AndEnemy();
    void planeAndUFOCrash();
    void planeAndUFOBoomCrash();
    virtual void playerAndEnemy() = 0;
    virtual void playerAndEnemy3() = 0;

    // The bomb button and its count label, in line with the stock.
    void updateBigBoomItem(int count);
    void menuBigBoomCallback(engine::Object* sender);

    // Held with a reference of its own: the plane layer leaves the scene after its explosion
    // while the battle goes on reading isAlive.
    engine::Ref<PlaneLayer> planeLayer;
    BulletLayer* bulletLayer = nullptr;
    EnemyLayer* enemyLayer = nullptr;
    UFOLayer* ufoLayer = nullptr;
    MutiBullets* mutiBulletsLayer = nullptr;
    int32_t bigBoomCount = 0;
    // Null while not shown.
    engine::Menu* bigBoomMenu = nullptr;
    engine::TextLabel* bigBoomCountLabel = nullptr;
    ControlLayer* controlLayer = nullptr;

    // --- the battle's session (BattleRecording.cpp) ---------------------------------------------
    // What this battle was started with: its seed and generators, its recorder or the replay it
    // plays, and its end (what is kept of it).
    BattleSession& session() const { return *session_; }
    bool isReplay() const { return session_->isReplay(); }
    // Frames since the battle's first (0 until it is on the stage).
    uint32_t battleFrame() const;
    // A checksum of what decides the battle from here: the plane, every enemy, bullet and carrier
    // (places and lives), the score or distance and the bombs held.
    uint32_t stateChecksum() const;
    // The score (classic battle) or the distance (timed battle) so far.
    virtual int32_t battleValue() const = 0;

    void onEnter() override;
    void onExit() override;

    // --- what the player feels (BattleFeedback.cpp) ----------------------------------------------
    static constexpr int kDragHintTag = 11;
    static constexpr int kHitSparkTag = 12;
    static constexpr double kHitFlashLength = 0.08;
    // A bullet hit that did not destroy: the enemy flashes, a spark where the bullet struck.
    void showHit(Enemy* enemy, const engine::Vec2& at);
    // The battlefield shakes briefly (the plane was destroyed).
    void shakeBattlefield();
    // The plane was destroyed: the word, a red beat and its sound, the shake, the drag hint gone;
    // then, until the 8-s check ends the battle, the seconds left before the results.
    static constexpr const char* kLossWord = "SHOT DOWN";
    static constexpr const char* kLossSound = sounds::kPlaneDown;
    static constexpr int kLossWordTag = 13;
    static constexpr int kCountdownTag = 14;
    static constexpr int kLossFlashTag = 15;
    static constexpr double kLossFlashLength = 0.6;
    void showLoss();
    // A text label with a dark rim drawn under it, readable over the stars and the explosions.
    static engine::Ref<engine::TextLabel> rimmedLabel(const std::string& text, float size, engine::Color3B color,
                                                      float rim);
    // frameTime: the time this frame adds to the check after the per-frame step.
    void showCountdown(double frameTime = 0);
    void dropLossWords();
    // The whole seconds the count-down shows now (0 when none is shown).
    int countdownShown() const { return countdownShown_; }
    // The first battle after install shows how to steer until the first drag.
    void addDragHint();
    void dropDragHint();

protected:
    // First in the initialiser, before any draw: the session this battle was handed (none: a new
    // battle of `mode` of its own).
    void beginBattle(int mode, engine::Ref<BattleSession> session);

    // What destroying enemies worth `points` pays in this mode (a bullet kill, or a whole bomb).
    virtual void payPoints(int points) = 0;

    // Plane, single shots, enemies, double shots, carriers, in this draw order, z-order 0.
    // False when one of them cannot be made.
    bool addBattlefield();
    void addTouchSteering();
    // The single-shot stream from 0.1 s, then the 0.5-s, 8-s and 10-s timers; and their cancelling.
    void startShootingAndTimers();
    void cancelTimers();
    // The first enemy of `enemies` over the plane's hit rectangle, or null.
    Enemy* enemyOverPlane(const engine::ObjectArray<Enemy>& enemies) const;
    // The plane to explode: the bullet streams' plane (the latest one made), else this battle's own.
    PlaneLayer* sharedOrOwnPlane() const;
    // Stops the battle and scales the results panel in over everything.
    void showResults(int value);
    bool stagePaused() const;

private:
    template <class Shots>
    void bulletsAgainst(Shots* shots, const engine::ObjectArray<Enemy>& enemies, int kind, const char* killSound);
    void blowup(int kind, Enemy* enemy);
    void flashScreen();
    void stopRecording();

    engine::Ref<BattleSession> session_;
    bool recording_ = false, entered_ = false, shaken_ = false, lossShown_ = false;
    int countdownShown_ = 0;
    uint64_t startFrame_ = 0;
};
