#pragma once
// The results panel shown over a finished battle: it shows what the battle's session kept (the
// result against the mode's best with a star rating, or why it was not saved; what became of the
// replay and of the battle's place in the best battles) and leads back to the main menu, to the
// battle's replay or into a new battle. It writes nothing itself. While it is shown it takes every
// touch, so the battle below stays untouched.
#include <cstdint>
#include <string>

#include "battle/BattleSession.h"
#include "battlefield/BattleOutcome.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Touch.h"

class GameoverLayer : public engine::ColorLayer {
public:
    // The fifth star ends well left of the result's digits (x = W/2 + 32), so the two read apart.
    static constexpr float kFirstStarX = 70, kStarStep = 44;
    // The "NEW BEST" caption, shown when this result raised the best.
    static constexpr int kNewBestTag = 7;
    // The line saying the result could not be stored, shown instead of the stars.
    static constexpr int kNotSavedTag = 8;
    // The line saying the replay or the battle's listing was not kept.
    static constexpr int kNotKeptTag = 13;
    // The dash shown for a best that could not be read.
    static constexpr int kNoBestTag = 14;
    // What the battle knows of itself, in two lines under the buttons, and under WATCH and RETRY
    // "Replay kept" when nothing failed.
    static constexpr int kTimeLineTag = 9;
    static constexpr int kKillsLineTag = 10;
    static constexpr int kReplayKeptTag = 11;

    // What the battle came to and what of it was kept; `session` (may be null) is the battle's own:
    // WATCH plays it again, RETRY starts the next of its mode.
    static engine::Ref<GameoverLayer> create(const BattleOutcome& outcome, engine::Ref<BattleSession> session = {});
    bool initWithColor(const engine::Color4B& color) override;

    // litStars/darkStars from resultValue against the mode's best (read after it was raised).
    void getStarnum();
    // The row of lit then dark stars.
    void drawStarnum(int lit, int dark);
    // The line, in place of the stars, that says the result could not be stored and why.
    void notSavedLine(const std::string& text);

    // The battle's time, kills by kind and bombs used (GameoverBattle.cpp).
    void showBattle(const BattleOutcome& outcome);

    void backMainScene(engine::Object* sender);
    void shareWeixin(engine::Object* sender);

    bool onTouchBegan(engine::Touch* touch);
    void onTouchEnded(engine::Touch* touch);

    // WATCH and RETRY, in a row of their own under the panel (GameoverReplay.cpp): the battle just
    // played replayed from its start, and a new battle of the same mode.
    void addReplayButtons();
    void watchCallback(engine::Object* sender);
    void retryCallback(engine::Object* sender);
    // Where the host can keep files: the battle's replay file handed to it.
    void keepCallback(engine::Object* sender);

    BattleOutcome outcome;
    engine::Ref<BattleSession> session;
    int32_t resultValue = 0;
    engine::DigitLabel* resultLabel = nullptr;
    engine::DigitLabel* bestLabel = nullptr;
    int32_t litStars = 0;
    int32_t darkStars = 0;

    GameoverLayer() = default;
};
