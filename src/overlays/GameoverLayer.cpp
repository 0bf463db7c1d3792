#include "overlays/GameoverLayer.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/WelcomeLayer.h"
#include "battlefield/GameData.h"
#include "battlefield/GameSounds.h"
#include "engine/Action.h"
#include "engine/AudioPlayer.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Transition.h"

namespace {

constexpr engine::Color3B kCaptionColor(54, 179, 175);
constexpr engine::Color3B kNewBestColor(255, 206, 72);
constexpr engine::Color3B kNotSavedColor(255, 120, 96);
constexpr float kNotSavedFontSize = 24, kNotSavedX = 158, kNotSavedWidth = 224;

// The room the numbers have inside the panel's inner box, right of the stars: from their left
// edge (W/2 + 32) to the box's right edge, and for the result from its top edge (H/2 + 60) down
// to just above the "Highest" caption.
constexpr float kNumbersRight = 488;  // W/2 + 218
constexpr float kResultRoomDown = 75;
constexpr float kResultPeak = 3.0f, kResultRest = 1.3f;

// The scale that lets a label of this size grow by `growth` and stay within the room.
float fitScale(engine::Size size, float roomW, float roomH, float growth) {
    float k = 1.0f;
    if (size.width > 0) k = std::min(k, roomW / (size.width * growth));
    if (size.height > 0) k = std::min(k, roomH / (size.height * growth));
    return k;
}

// A digit strip of ten equal cells '0'..'9', the glyph size measured on the image itself.
engine::Ref<engine::DigitLabel> digitRow(int value, const char* image) {
    auto measure = engine::Sprite::create(image);
    engine::Size size = measure ? measure->getContentSize() : engine::Size();
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    auto label = engine::DigitLabel::create(text, image, static_cast<int>(size.width / 10 + 0.5f),
                                            static_cast<int>(size.height), '0');
    if (label) label->setAnchorPoint({0, 1});
    return label;
}

engine::Ref<engine::TextLabel> caption(const char* text, float x, float y) {
    auto label =
        engine::TextLabel::create(text, "", 28, engine::Size(), engine::TextHAlign::Left, engine::TextVAlign::Top);
    if (label) {
        label->setColor(kCaptionColor);
        label->setPosition(x, y);
    }
    return label;
}

}  // namespace

engine::Ref<GameoverLayer> GameoverLayer::create(const BattleOutcome& outcome, engine::Ref<BattleSession> session) {
    engine::Ref<GameoverLayer> p(new GameoverLayer());
    p->outcome = outcome;
    p->session = std::move(session);
    p->resultValue = outcome.result;
    if (!p->initWithColor({0, 0, 0, 0})) return {};
    return p;
}

bool GameoverLayer::initWithColor(const engine::Color4B& color) {
    if (!engine::ColorLayer::initWithColor(color)) return false;
    engine::Stage* stage = engine::Stage::current();
    const engine::Size win = stage->getWinSize();
    const float W = win.width, H = win.height;

    // The battle's effects are over; free them (the music plays on).
    auto& audio = stage->getAudioPlayer();
    audio.pauseAllEffects();
    for (const auto& effect : sounds::kEffects)
        if (effect.battleOnly) audio.unloadEffect(effect.file);

    auto background = engine::Sprite::create("gamestore.png");
    if (background) {
        background->setScale(1.0f);
        background->setPosition(W / 2, H / 2);
        addChild(background);
    }

    // What the session kept: a result not stored is shown as it is, unrated, with a line saying why;
    // a best that could not be read is a dash.
    const bool classic = outcome.mode == 0;
    const int32_t R = resultValue;
    const bool newBest = outcome.newBest;

    auto result = digitRow(R, "number2.png");
    resultLabel = result.get();
    engine::Ref<engine::DigitLabel> best;
    if (outcome.best >= 0) {
        best = digitRow(outcome.best, "number_green.png");
    } else if (auto dash = engine::TextLabel::create("\u2014", "", 64)) {
        // Where the best's digits would stand, as tall as they are.
        dash->setColor({110, 226, 110});
        dash->setAnchorPoint({0, 0.5f});
        dash->setPosition(W / 2 + 32, H / 2 - 92);
        addChild(dash, 0, kNoBestTag);
    }
    bestLabel = best.get();

    // Long numbers are drawn smaller, so that neither the best nor the result at the top of its
    // pulse leaves the panel or reaches a caption.
    const float roomW = kNumbersRight - (W / 2 + 32);
    if (bestLabel) {
        bestLabel->setPosition(W / 2 + 32, H / 2 - 70);
        bestLabel->setScale(fitScale(bestLabel->getContentSize(), roomW, 1e9f, 1.0f));
        addChild(bestLabel);
    }
    if (resultLabel) {
        const float k = fitScale(resultLabel->getContentSize(), roomW, kResultRoomDown, kResultPeak);
        resultLabel->setPosition(W / 2 + 32, H / 2 + 60);
        resultLabel->setScale(k);
        resultLabel->runAction(
            engine::Sequence::create({engine::Delay::create(1.0), engine::ScaleTo::create(1.0, kResultPeak * k),
                                      engine::ScaleTo::create(0.3, kResultRest * k)}));
        addChild(resultLabel);
    }
    if (newBest) {
        if (auto c = caption("NEW BEST", W / 2 + 100, H / 2 - 140)) {
            c->setColor(kNewBestColor);
            c->setAnchorPoint({0.5f, 0.5f});
            c->runAction(engine::RepeatForever::create(
                engine::Sequence::create({engine::ScaleTo::create(0.4, 1.12f), engine::ScaleTo::create(0.4, 1.0f)})));
            addChild(c, 0, kNewBestTag);
        }
    }

    const float captionX = classic ? W / 2 + 80 : W / 2 + 130;
    if (auto c = caption(classic ? "Score:" : "Score(km):", captionX, H / 2 + 90)) addChild(c);
    if (auto c = caption(classic ? "Highest:" : "Highest(km):", captionX, H / 2 - 35)) addChild(c);

    auto back = engine::ImageButton::create(engine::Sprite::create("btnback1.png"),
                                            engine::Sprite::create("btnback2.png"), this,
                                            &GameoverLayer::backMainScene);
    auto share = engine::ImageButton::create(engine::Sprite::create("showshare1.png"),
                                             engine::Sprite::create("showshare2.png"), this,
                                             &GameoverLayer::shareWeixin);
    std::vector<engine::Ref<engine::MenuItem>> items;
    if (back) {
        // The share button sits under the back button, placed by the back button's size.
        const engine::Size b = back->getContentSize();
        back->setPosition(W / 2 - b.width / 2 - 60, H / 2 - b.height / 2 - 10);
        back->setScale(1.0f);
        items.push_back(back);
        if (share) share->setPosition(W / 2 - b.width / 2 - 60, H / 2 - 2 * b.height - 19);
    }
    if (share) {
        share->setScale(1.0f);
        items.push_back(share);
    }
    if (auto menu = engine::Menu::create(items)) {
        menu->setPosition(0, 0);
        addChild(menu);
    }

    if (outcome.resultSaved) {
        getStarnum();
        drawStarnum(litStars, darkStars);
    } else {
        litStars = darkStars = 0;
        notSavedLine("Result not saved:\n" + outcome.resultProblem);
    }
    showBattle(outcome);
    addReplayButtons();

    GameData::showInsert();

    // Swallows every touch: the battle underneath, its pause button included, stays untouched.
    auto listener = engine::TouchListener::create();
    listener->onTouchBegan = [this](engine::Touch* t) { return onTouchBegan(t); };
    listener->onTouchEnded = [this](engine::Touch* t) { onTouchEnded(t); };
    listener->setSwallowTouches(true);
    addTouchListener(listener);
    // A touch that began on the battle (a finger held on the pause button as the battle ends) must
    // not end there now: released, it would pause the stage under the panel, and the fade of the back
    // button would never run.
    if (engine::Stage* stage = engine::Stage::current()) stage->getTouchDispatcher().cancelAll();
    return true;
}

void GameoverLayer::notSavedLine(const std::string& text) {
    const engine::Size win = engine::Stage::current()->getWinSize();
    auto line = engine::TextLabel::create(text, "", kNotSavedFontSize);
    if (!line) return;
    line->setColor(kNotSavedColor);
    // Where the stars would be: the result is shown, but not rated.
    line->setPosition(kNotSavedX, win.height / 2 + 45);
    // A long reason is drawn smaller rather than past the panel's edge.
    const float w = line->getContentSize().width;
    if (w > kNotSavedWidth) line->setScale(kNotSavedWidth / w);
    addChild(line, 0, kNotSavedTag);
}

void GameoverLayer::getStarnum() {
    const double r = resultValue;
    const double b = outcome.best;
    // A result exactly on a boundary takes the lower rating.
    if (r >= b) {
        litStars = 5;
    } else if (r > 0.8 * b) {
        litStars = 4;
    } else if (r > 0.6 * b) {
        litStars = 3;
    } else if (r > 0.4 * b) {
        litStars = 2;
    } else if (r > 0.2 * b) {
        litStars = 1;
    } else {
        litStars = 0;
    }
    darkStars = 5 - litStars;
}

// Five stars at x = 70 .. 246: the last one ends 44 points left of the numbers (from x = 302).
void GameoverLayer::drawStarnum(int lit, int dark) {
    const float y = engine::Stage::current()->getWinSize().height / 2 + 45;
    for (int i = 0; i < lit; ++i) {
        auto star = engine::Sprite::create("starPf.png");
        if (!star) continue;
        star->setScale(0.8f);
        star->setPosition(kStarStep * i + kFirstStarX, y);
        addChild(star);
    }
    for (int j = 0; j < dark; ++j) {
        auto star = engine::Sprite::create("starPf_an.png");
        if (!star) continue;
        star->setScale(0.8f);
        star->setPosition(kStarStep * (lit + j) + kFirstStarX, y);
        addChild(star);
    }
}

void GameoverLayer::backMainScene(engine::Object* /*sender*/) {
    engine::Stage* stage = engine::Stage::current();
    if (GameData::Inst()->effectOn) stage->getAudioPlayer().playEffect("sound/button.mp3", false, 1.0f, 0.0f, 1.0f);
    auto menu = WelcomeLayer::scene();
    stage->replaceScene(engine::TransitionFade::create(1.0, menu));
}

void GameoverLayer::shareWeixin(engine::Object* /*sender*/) {
    char line[128];
    if (outcome.mode == 0) {
        std::snprintf(line, sizeof line, "I scored %d in Zorvane's classic battle", int(resultValue));
    } else {
        std::snprintf(line, sizeof line, "I flew %d km in Zorvane's timed battle", int(resultValue));
    }
    const engine::Size win = engine::Stage::current()->getWinSize();
    // Under the buttons, inside the panel's inner box.
    GameData::Share(line, this, {win.width / 2, win.height / 2 - 190});
}

bool GameoverLayer::onTouchBegan(engine::Touch* /*touch*/) { return true; }

void GameoverLayer::onTouchEnded(engine::Touch* /*touch*/) {}
