#pragma once
// The settings panel shown over the main menu: music on/off and effects on/off, each choice applied
// to the audio player, GameData and the key-value store at once. Modal: it takes every touch, and a
// tap that reaches the panel itself (not a button) closes it with a shrink.
#include "engine/Layer.h"
#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {
class ImageButton;
class Object;
class Sprite;
class Touch;
}  // namespace engine

class setLayer : public engine::ColorLayer {
public:
    static engine::Ref<setLayer> create();
    // The line on the picture that says a switch could not be saved, and why.
    static constexpr int kNotSavedTag = 9;
    bool initWithColor(const engine::Color4B& color) override;

    void menuOpenBgCallback(engine::Object* sender);
    void menuCloseBgCallback(engine::Object* sender);
    void menuOpenEffectCallback(engine::Object* sender);
    void menuCloseEffectCallback(engine::Object* sender);
    // Ends the closing shrink: removes the panel from its parent.
    void quitLayer();

    bool onTouchBegan(engine::Touch* touch);
    void onTouchMoved(engine::Touch* touch);
    void onTouchEnded(engine::Touch* touch);
    void onExit() override;

    // Children, kept for the call-backs (and read by tests and the driver).
    engine::Sprite* background = nullptr;  // "setLayerBg.png"; buttons and markers live in its space
    engine::Sprite* musicMarker = nullptr;
    engine::Sprite* effectMarker = nullptr;
    engine::ImageButton* musicOnButton = nullptr;
    engine::ImageButton* musicOffButton = nullptr;
    engine::ImageButton* effectOnButton = nullptr;
    engine::ImageButton* effectOffButton = nullptr;
};
