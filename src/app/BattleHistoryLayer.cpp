#include "app/BattleHistoryLayer.h"

#include <ctime>
#include <string>

#include "app/WelcomeLayer.h"
#include "battle/BattleSession.h"
#include "battle/Replay.h"
#include "battle/WatchLayer.h"
#include "battlefield/ButtonSound.h"
#include "battlefield/GameData.h"
#include "engine/AudioPlayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Transition.h"

namespace {

constexpr engine::Color3B kTitleColor(255, 226, 110);
constexpr engine::Color3B kRowColor(235, 240, 255);

std::string rowText(size_t rank, const StoredBattle& b) {
    const std::time_t when = static_cast<std::time_t>(b.when);
    std::tm tm{};
    localtime_r(&when, &tm);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &tm);
    const std::string result = std::to_string(b.result) + (b.mode == 0 ? "" : " km");
    return std::to_string(rank) + ".  " + result + "    " + date;
}

}  // namespace

engine::Ref<engine::Scene> BattleHistoryLayer::scene(int mode) {
    return engine::Scene::createWith(BattleHistoryLayer::create(mode));
}

engine::Ref<BattleHistoryLayer> BattleHistoryLayer::create(int mode) {
    engine::Ref<BattleHistoryLayer> p(new BattleHistoryLayer());
    p->mode = mode;
    if (!p->init()) return {};
    return p;
}

bool BattleHistoryLayer::init() {
    if (!engine::Layer::init()) return false;
    engine::Stage* stage = engine::Stage::current();
    const engine::Size win = stage->getWinSize();
    const float W = win.width, H = win.height;

    if (auto bg = engine::Sprite::create("welcomebg.jpg")) {
        bg->setAnchorPoint({0, 0});
        addChild(bg, -99);
    }
    if (auto title = engine::TextLabel::create("BEST BATTLES", "", 44)) {
        title->setColor(kTitleColor);
        title->setPosition(W / 2, H - 70);
        addChild(title);
    }

    std::vector<engine::Ref<engine::MenuItem>> items;
    // The two modes as tabs: the one shown full size, the other smaller.
    auto tab = [&](const char* normal, const char* pressed, int tabMode,
                   void (BattleHistoryLayer::*fn)(engine::Object*), float x) {
        auto b = engine::ImageButton::create(engine::Sprite::create(normal), engine::Sprite::create(pressed), this, fn);
        if (!b) return;
        b->setScale(tabMode == mode ? 0.75f : 0.55f);
        b->setPosition(x, H - 150);
        items.push_back(b);
    };
    tab("fight1.png", "fight2.png", 0, &BattleHistoryLayer::showClassicCallback, W / 2 - 130);
    tab("fight2_1.png", "fight2_2.png", 1, &BattleHistoryLayer::showTimedCallback, W / 2 + 130);

    battles = BattleStore::best(mode);
    // Ten rows between the tabs and BACK, smaller on a short screen.
    const float top = H - 230, pitch = std::min(64.f, (H - 330) / float(kBattlesKept));
    const float rowScale = std::min(1.f, pitch / 64.f);
    for (size_t i = 0; i < battles.size(); ++i) {
        auto row = engine::ImageButton::create(engine::Sprite::create("historyrow1.png"),
                                               engine::Sprite::create("historyrow2.png"), this,
                                               &BattleHistoryLayer::watchCallback);
        if (!row) continue;
        row->setTag(static_cast<int>(i));
        row->setScale(rowScale);
        row->setPosition(W / 2, top - pitch * float(i));
        if (auto text = engine::TextLabel::create(rowText(i + 1, battles[i]), "", 26)) {
            text->setColor(kRowColor);
            text->setAnchorPoint({0, 0.5f});
            text->setPosition(28, row->getContentSize().height / 2 + 2);
            row->addChild(text);
        }
        items.push_back(row);
    }
    if (battles.empty()) {
        if (auto none = engine::TextLabel::create("No battles yet: play one!", "", 28)) {
            none->setColor(kRowColor);
            none->setPosition(W / 2, H / 2);
            addChild(none);
        }
    }
    auto back = engine::ImageButton::create(engine::Sprite::create("btnreturn1.png"),
                                            engine::Sprite::create("btnreturn2.png"), this,
                                            &BattleHistoryLayer::backCallback);
    if (back) {
        back->setPosition(W / 2, back->getContentSize().height / 2 + 20);
        items.push_back(back);
    }
    if (auto menu = engine::Menu::create(items)) {
        menu->setPosition(0, 0);
        addChild(menu);
    }
    if (auto label = engine::TextLabel::create(" ", "", 22)) {
        label->setColor(kTitleColor);
        label->setPosition(W / 2, 96);
        note = label.get();
        addChild(label);
    }
    return true;
}

void BattleHistoryLayer::showClassicCallback(engine::Object*) {
    if (mode == 0) return;
    playButtonSound();
    engine::Stage::current()->replaceScene(scene(0));
}

void BattleHistoryLayer::showTimedCallback(engine::Object*) {
    if (mode == 1) return;
    playButtonSound();
    engine::Stage::current()->replaceScene(scene(1));
}

void BattleHistoryLayer::backCallback(engine::Object*) {
    playButtonSound();
    engine::Stage::current()->replaceScene(engine::TransitionFade::create(1.0, WelcomeLayer::scene()));
}

void BattleHistoryLayer::watchCallback(engine::Object* sender) {
    auto* row = dynamic_cast<engine::Node*>(sender);
    if (!row || row->getTag() < 0 || size_t(row->getTag()) >= battles.size()) return;
    playButtonSound();
    ReplayRead read = decodeReplay(BattleStore::replayOf(battles[size_t(row->getTag())].id));
    // A battle of other rules stays listed with its result, but is never played as if it were this
    // version's.
    std::string problem = read.ok() ? BattleSession::cannotWatch(read.replay) : read.error;
    if (!problem.empty()) {
        if (note) {
            note->setScale(1.0f);
            note->setString("This battle cannot be watched: " + problem);
            const float room = engine::Stage::current()->getWinSize().width - 16;
            const float w = note->getContentSize().width;
            if (w > room) note->setScale(room / w);
        }
        return;
    }
    WatchLayer::watchOver(read.replay);
}
