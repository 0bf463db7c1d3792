/*
 * Builds the screen that lists the stored best battles of one mode and acts on taps. init() loads
 * the list once into battles and gives each row and its KEEP button the row's index as a tag; the
 * callbacks turn that tag back into a battle, so the vector must keep its order while the screen
 * is up. Replays are fetched from the store by id when needed rather than held here. Switching
 * mode builds a new scene instead of refilling this one. Messages about a tap go to the single
 * line that note points to.
 */
#include "app/BattleHistoryLayer.h"

#include <ctime>
#include <string>

#include "app/WelcomeLayer.h"
#include "battle/BattleSession.h"
#include "battle/Replay.h"
#include "battle/WatchLayer.h"
#include "battlefield/BattleFacts.h"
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

constexpr float kRowFontSize = 22;

// "25 Dec 10:00", or "25 Dec" where the row's KEEP button takes the room of the hour (local time).
std::string rowDate(int64_t when, bool withHour) {
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    char date[32];
    std::strftime(date, sizeof date, withHour ? "%d %b %H:%M" : "%d %b", &tm);
    return date;
}

// The anchor decides which way the text grows from x: with 1 it ends there, with 0 it starts
// there. So the ranks "1." and "10." both end at 50, and the results line up from 60. The result
// is empty if the label could not be made, and the caller skips it.
engine::Ref<engine::TextLabel> rowLabel(const std::string& text, float x, float anchorX, float y) {
    auto label = engine::TextLabel::create(text, "", kRowFontSize);
    if (!label) return label;
    label->setColor(kRowColor);
    label->setAnchorPoint({anchorX, 0.5f});
    label->setPosition(x, y);
    return label;
}

}  // namespace

engine::Ref<engine::Scene> BattleHistoryLayer::scene(int mode) {
    return engine::Scene::createWith(BattleHistoryLayer::create(mode));
}

engine::Ref<BattleHistoryLayer> BattleHistoryLayer::create(int mode) {
    engine::Ref<BattleHistoryLayer> p(new BattleHistoryLayer());
    // The mode has to be set before init(), which reads it to size the tabs and to choose which
    // battles to load.
    p->mode = mode;
    if (!p->init()) return {};
    return p;
}

// Most parts are optional: a picture, label or button that cannot be made is left out and the rest
// of the screen is still built. Only a failing base init() makes this return false.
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
        // The item is collected rather than added to the layer, because the menu made at the end
        // takes all the buttons together.
        auto b = engine::ImageButton::create(engine::Sprite::create(normal), engine::Sprite::create(pressed), this, fn);
        if (!b) return;
        b->setScale(tabMode == mode ? 0.75f : 0.55f);
        b->setPosition(x, H - 150);
        items.push_back(b);
    };
    tab("fight1.png", "fight2.png", 0, &BattleHistoryLayer::showClassicCallback, W / 2 - 130);
    tab("fight2_1.png", "fight2_2.png", 1, &BattleHistoryLayer::showTimedCallback, W / 2 + 130);

    battles = BattleStore::best(mode);
    engine::Platform* host = stage->getPlatform();
    const bool keepable = host && host->canKeepFile();
    // Ten rows between the tabs and BACK, smaller on a short screen.
    const float top = H - 230, pitch = std::min(64.f, (H - 330) / float(kBattlesKept));
    // With ten rows and a height of 960 the pitch is (960 - 330) / 10 = 63, so rows are drawn at
    // 63 / 64, about 0.98. From a height of 970 the pitch stays at 64 and the rows at full size.
    const float rowScale = std::min(1.f, pitch / 64.f);
    std::vector<engine::Ref<engine::MenuItem>> keeps;
    for (size_t i = 0; i < battles.size(); ++i) {
        auto row = engine::ImageButton::create(engine::Sprite::create("historyrow1.png"),
                                               engine::Sprite::create("historyrow2.png"), this,
                                               &BattleHistoryLayer::watchCallback);
        if (!row) continue;
        const StoredBattle& b = battles[i];
        // The tag is the index into battles that watchCallback looks up. Tag and position both
        // come from i, so a row that could not be built leaves a gap and the others still open the
        // right battle.
        row->setTag(static_cast<int>(i));
        row->setScale(rowScale);
        row->setPosition(W / 2, top - pitch * float(i));
        // Rank, result with the mode's unit, the battle's length, its date, its feat; KEEP at the end.
        const float y = row->getContentSize().height / 2 + 2;
        // The length is the replay's end frame, read from its head alone (no touches decoded).
        const ReplayRead head = decodeReplayHead(BattleStore::replayOf(b.id));
        // A replay whose head does not read counts as 0 frames: the row is still listed with its
        // result and date, but shows no length and gets no star.
        const uint32_t frames = head.ok() ? head.replay.endFrame : 0;
        const engine::Ref<engine::TextLabel> texts[] = {
            rowLabel(std::to_string(i + 1) + ".", 50, 1, y),
            rowLabel(std::to_string(b.result) + (b.mode == 0 ? "" : " km"), 60, 0, y),
            rowLabel(head.ok() ? battleClock(frames) : "", 172, 0, y),
            rowLabel(rowDate(b.when, !keepable), 240, 0, y),
        };
        for (const auto& label : texts)
            if (label) row->addChild(label);
        if (frames >= kLongBattleFrames)
            if (auto star = engine::Sprite::create("starPf.png")) {
                // Five minutes and more in the air.
                star->setScale(0.8f);
                // The star moves left where a KEEP button takes the end of the row.
                star->setPosition(keepable ? 348 : 424, y);
                row->addChild(star);
            }
        items.push_back(row);
        if (keepable)
            if (auto keep = engine::ImageButton::create(engine::Sprite::create("rowkeep1.png"),
                                                        engine::Sprite::create("rowkeep2.png"), this,
                                                        &BattleHistoryLayer::keepCallback)) {
                keep->setTag(static_cast<int>(i));
                keep->setScale(rowScale);
                // KEEP is a menu item of its own, not a child of the row, so its distance from the
                // middle must be scaled here: 184 at full size, about 181 at a row scale of 63 /
                // 64.
                keep->setPosition(W / 2 + (230 - 46) * rowScale, row->getPositionY());
                keeps.push_back(keep);
            }
    }
    // Drawn over the rows, so that the tap on KEEP is KEEP's.
    items.insert(items.end(), keeps.begin(), keeps.end());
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
    // This stays empty where there is no host or it has no picker; the placing of BACK and the
    // adding of this button both test it.
    auto open = host && host->canPickFile() ? engine::ImageButton::create(engine::Sprite::create("btnopen1.png"),
                                                                          engine::Sprite::create("btnopen2.png"), this,
                                                                          &BattleHistoryLayer::openCallback)
                                            : engine::Ref<engine::ImageButton>();
    if (back) {
        // Beside OPEN FILE where the host can pick a file, else alone in the middle.
        back->setPosition(open ? W / 2 - 110 : W / 2, back->getContentSize().height / 2 + 20);
        items.push_back(back);
    }
    if (open) {
        open->setPosition(W / 2 + 90, open->getContentSize().height / 2 + 22);
        items.push_back(open);
    }
    if (auto menu = engine::Menu::create(items)) {
        // The items were placed in window coordinates, so the menu itself must add no offset.
        menu->setPosition(0, 0);
        addChild(menu);
    }
    if (auto label = engine::TextLabel::create(" ", "", 22)) {
        label->setColor(kTitleColor);
        label->setPosition(W / 2, 96);
        // note is a plain pointer to a label that the layer holds as its child. It stays null if
        // the label could not be made, which is why the callbacks test it before writing.
        note = label.get();
        addChild(label);
    }
    return true;
}

// Tapping the tab already shown does nothing, not even a sound; otherwise a new scene is built for
// the other mode.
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

void BattleHistoryLayer::openCallback(engine::Object*) {
    engine::Platform* host = engine::Stage::current()->getPlatform();
    // The host is asked again at the tap, since the button only shows what it could do when the
    // screen was built.
    if (!host || !host->canPickFile()) return;
    playButtonSound();
    // What is picked comes back through the host's own way in, and is watched over the screen.
    host->pickFile(std::string(kReplayExtension) + "," + kReplayMediaType);
}

// Reads the replay from the store at the tap, hands its bytes to the host under a name derived
// from the replay's head, and reports the outcome in the note. An empty read means the replay is
// gone, and the host is then not called. Only Unavailable is told as a failure; every other result
// reads as handed over.
void BattleHistoryLayer::keepCallback(engine::Object* sender) {
    auto* item = dynamic_cast<engine::Node*>(sender);
    engine::Platform* host = engine::Stage::current()->getPlatform();
    // The tag must be a valid index before it is cast and used; a negative one would turn into a
    // huge size_t.
    if (!item || !host || item->getTag() < 0 || size_t(item->getTag()) >= battles.size()) return;
    playButtonSound();
    const StoredBattle& b = battles[size_t(item->getTag())];
    const std::string bytes = BattleStore::replayOf(b.id);
    std::string said;
    if (bytes.empty())
        said = "This battle's replay is gone";
    else if (host->keepFile(BattleSession::keepAsName(decodeReplayHead(bytes).replay), kReplayMediaType, bytes) ==
             engine::ShareResult::Unavailable)
        said = "This device cannot keep the file";
    else
        said = "Replay file of battle " + std::to_string(item->getTag() + 1) + " handed over";
    if (note) note->setString(said);
}

// Decodes the whole replay, where init() read only its head, then asks whether its rules allow
// watching. Either check can supply the problem text; if there is one, it goes to the note and the
// list stays as it is.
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
            // An earlier, longer message may have left the line shrunk, so it starts again from
            // full size.
            note->setScale(1.0f);
            note->setString("This battle cannot be watched: " + problem);
            const float room = engine::Stage::current()->getWinSize().width - 16;
            const float w = note->getContentSize().width;
            // Only a line too wide is shrunk, to leave 8 on either side: in a window 540 wide the
            // room is 524, so text 655 wide is drawn at 0.8.
            if (w > room) note->setScale(room / w);
        }
        return;
    }
    WatchLayer::watchOver(read.replay);
}
