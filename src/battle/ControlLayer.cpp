#include "battle/ControlLayer.h"

#include <cstdio>

#include "engine/Action.h"
#include "engine/AudioPlayer.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"

#include "battle/PaceLine.h"
#include "battlefield/GameData.h"

engine::Ref<ControlLayer> ControlLayer::create() { return engine::create<ControlLayer>(); }

bool ControlLayer::init() {
    if (!engine::Layer::init()) return false;
    auto* stage = engine::Stage::current();
    const engine::Size win = stage->getWinSize();

    // Measured only, never shown.
    auto measure = engine::Sprite::create("normalpause.png");
    const float pw = measure->getContentSize().width;
    const float ph = measure->getContentSize().height;

    auto panel = engine::Sprite::create("scorebg.png");
    panel->setAnchorPoint({0, 0});
    panel->setPosition(6, win.height - ph / 2 - 50);
    addChild(panel, 0);

    auto paused = engine::ImageButton::create("normalpause.png", "presspause.png");
    auto running = engine::ImageButton::create("presspause.png", "normalpause.png");
    pausedItem = paused;
    runningItem = running;

    // The first item is the face on show: it matches the stage's state now.
    std::vector<engine::Ref<engine::MenuItem>> items;
    if (stage->isPaused()) {
        items = {paused, running};
    } else {
        items = {running, paused};
    }
    auto toggle = engine::ToggleButton::create(std::move(items), this, &ControlLayer::menuPauseCallback);
    pauseToggle = toggle;
    pauseToggle->setPosition(pw / 2 + 10, win.height - ph / 2 - 10);

    auto menu = engine::Menu::create({toggle});
    menu->setPosition(0, 0);
    addChild(menu, 0);
    return true;
}

void ControlLayer::menuPauseCallback(engine::Object* /*sender*/) {
    auto* stage = engine::Stage::current();
    auto& audio = stage->getAudioPlayer();
    if (!stage->isPaused()) {
        GameData::showInsert();
        stage->pause();
        audio.pauseBackgroundMusic();
        audio.pauseAllEffects();
        showPaused(true);
    } else {
        showPaused(false);
        stage->resume();
        // Music switched off was paused by the settings and must stay so; music on picks up
        // where the pause left it rather than starting the tune again.
        if (GameData::Inst()->bgMusicOn) audio.resumeBackgroundMusic();
        audio.resumeAllEffects();
    }
}

// Paused, the battlefield is dimmed and says so; the HUD (its resume button above all) stays clear
// over the dimming.
void ControlLayer::showPaused(bool paused) {
    if (getChildByTag(kDimTag)) removeChildByTag(kDimTag, true);
    if (getChildByTag(kPausedWordTag)) removeChildByTag(kPausedWordTag, true);
    if (!paused) return;
    const engine::Size win = engine::Stage::current()->getWinSize();
    if (auto dim = engine::ColorLayer::create({4, 6, 20, 150})) addChild(dim, -1, kDimTag);
    if (auto word = engine::TextLabel::create("PAUSED", "", 56)) {
        word->setColor({236, 242, 255});
        word->setPosition(win.width / 2, win.height / 2);
        addChild(word, -1, kPausedWordTag);
    }
}

void ControlLayer::updateScore(int value) {
    if (getChildByTag(kScoreLabelTag)) {
        removeChildByTag(kScoreLabelTag, true);
        scoreLabel = nullptr;
        if (getChildByTag(kKmTag)) removeChildByTag(kKmTag, true);
    }
    if (value < 1 || value > kLargestShown) return;

    char text[16];
    std::snprintf(text, sizeof text, "%d", value);

    const float H = engine::Stage::current()->getWinSize().height;
    auto strip = engine::Sprite::create("number.png");
    const float gw = strip->getContentSize().width;
    const float gh = strip->getContentSize().height;
    auto label = engine::DigitLabel::create(text, "number.png", (int)(gw / 10), (int)gh, '0');
    if (!label) {
        engine::logError("ControlLayer: cannot show %s with number.png", text);
        return;
    }
    label->setAnchorPoint({0, 0.5f});
    label->setScale(kRestScale);

    const float tw = pauseToggle->getContentSize().width;
    const float lw = label->getContentSize().width;
    const float lh = label->getContentSize().height;
    const float y = H - lh / 2 - 35;
    label->setPosition(tw + 15, y);
    addChild(label, 0, kScoreLabelTag);
    label->runAction(engine::Sequence::create(
        {engine::ScaleTo::create(kGrow, kPeakScale), engine::ScaleTo::create(kShrink, kRestScale)}));
    scoreLabel = label;

    if (GameData::Inst()->gameMode == 1) {
        // The mark rides just after the number's right edge while it pulses (both move linearly
        // over the same times), so the number never covers it.
        auto km = engine::Sprite::create("km.png");
        km->setAnchorPoint({0, 0.5f});
        auto markX = [&](float scale) { return tw + 15 + lw * scale + kMarkGap; };
        km->setPosition(markX(kRestScale), y);
        km->runAction(engine::Sequence::create({engine::MoveTo::create(kGrow, {markX(kPeakScale), y}),
                                                engine::MoveTo::create(kShrink, {markX(kRestScale), y})}));
        addChild(km, 0, kKmTag);
    }
}

void ControlLayer::showPace(int lead) {
    if (paceLabel && lead == shownLead_) return;
    if (getChildByTag(kPaceTag)) removeChildByTag(kPaceTag, true);
    paceLabel = nullptr;
    auto label = engine::TextLabel::create(paceText(lead), "", kPaceSize);
    if (!label) return;
    const engine::Size win = engine::Stage::current()->getWinSize();
    // Under the number's panel, in the panel's own pale tone: read at a glance, never in the way.
    label->setAnchorPoint({0, 0.5f});
    label->setPosition(16, win.height - 118);
    label->setColor(lead >= 0 ? engine::Color3B{190, 236, 200} : engine::Color3B{236, 200, 190});
    addChild(label, 0, kPaceTag);
    paceLabel = label;
    shownLead_ = lead;
}
