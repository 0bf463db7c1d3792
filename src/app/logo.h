#pragma once
// The splash: shows the start-up picture, settles the stored sound settings (first run or not),
// fades the picture out over 10 s and then fades into the main menu.
#include "engine/Layer.h"
#include "engine/Ref.h"

namespace engine {
class Sprite;
}

class logo : public engine::Layer {
public:
    static engine::Ref<engine::Scene> scene();
    static engine::Ref<logo> create();
    bool init() override;

    // First step of the splash sequence; deliberately empty.
    void loading();
    // Last step of the splash sequence: builds the main menu and fades into it, once the host has
    // every resource (it looks again every kWaitStep seconds until then).
    void replace();
    static constexpr double kWaitStep = 1.0 / 60;

    // The splash picture (child of this layer).
    engine::Sprite* picture = nullptr;
    // The line that says the first run's settings could not be saved (and why).
    static constexpr int kNotSavedTag = 7;
};
