#pragma once
// The heads-up display of both battle modes: the pause/resume button in the top-left corner, the
// panel behind the running number, and the number itself (the score, or the distance followed by
// the "km.png" mark in the timed battle). It keeps no value of its own: it draws the last one given.
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Menu.h"

class ControlLayer : public engine::Layer {
public:
    static constexpr int kScoreLabelTag = 5;
    static constexpr int kKmTag = 6;
    // Shown only while the battle is paused.
    static constexpr int kDimTag = 7, kPausedWordTag = 8;
    // The quiet line under the number: this battle against the best of its mode at the same moment.
    static constexpr int kPaceTag = 9;
    static constexpr int kPaceSize = 18;
    static constexpr int kLargestShown = 9999998;
    // Each new number grows to kPeakScale and settles at kRestScale; the mark follows kMarkGap after it.
    static constexpr float kRestScale = 1.4f, kPeakScale = 2.5f, kGrow = 0.6f, kShrink = 0.2f, kMarkGap = 8;

    static engine::Ref<ControlLayer> create();
    bool init() override;

    // Replaces the number shown; a value outside 1..9999998 leaves the display empty.
    void updateScore(int value);
    // Shows the lead on the best battle (remade only when it changed).
    void showPace(int lead);
    // Pauses or resumes the stage and the sound, whichever the stage is not in now.
    void menuPauseCallback(engine::Object* sender);
    // Dims the battlefield and says PAUSED, or takes both away.
    void showPaused(bool paused);

    engine::ToggleButton* pauseToggle = nullptr;
    engine::ImageButton* pausedItem = nullptr;
    engine::ImageButton* runningItem = nullptr;
    engine::DigitLabel* scoreLabel = nullptr;
    engine::TextLabel* paceLabel = nullptr;

private:
    int shownLead_ = 0;
};
