/*
 * Writes the state of the running game as one JSON object, reading the scene through SceneProbe
 * and the rest from GameData, the key-value store, the audio recorder and the log. Keys for a
 * battle, results, settings or the menu's formation appear only while the object behind them
 * exists. capture() is not a pure read: it moves the audio marks forward and takes the log lines,
 * so each call changes what the next one reports. The directories should be set before the first
 * capture, since log lines are aliased as they are written.
 */
#include "play/Snapshot.h"

#include <algorithm>
#include <cstdlib>

#include "app/WelcomeLayer.h"
#include "app/setLayer.h"
#include "battle/BattleLayer.h"
#include "battle/ControlLayer.h"
#include "battle/GameSpeed.h"
#include "battle/MainScene.h"
#include "battlefield/GameData.h"
#include "engine/AudioPlayer.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "overlays/GameoverLayer.h"
#include "play/JsonWriter.h"
#include "play/SceneProbe.h"

namespace {

// An empty directory stays empty; with a slash added it would become the root and match every
// absolute path.
std::string withSlash(std::string d) {
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

void point(JsonWriter& j, const engine::Vec2& p) { j.beginArray().number(p.x).number(p.y).endArray(); }

// The casts pick the keys of the mode: a MainScene gives a score, a GameSpeed its distance and
// ticks. A layer that is null leaves its keys out, so a reader must tell a missing count from a
// count of 0.
void writeBattle(JsonWriter& j, BattleLayer& b) {
    j.key("battle").beginObject();
    if (auto* m = dynamic_cast<MainScene*>(&b)) j.key("score").value(m->score);
    if (auto* g = dynamic_cast<GameSpeed*>(&b)) {
        j.key("distance").value(g->distance);
        j.key("tickCount").value(g->tickCount);
        j.key("distanceStep").value(g->distanceStep);
    }
    j.key("bigBoomCount").value(b.bigBoomCount);
    if (b.planeLayer) {
        j.key("plane").beginObject().key("alive").value(b.planeLayer->isAlive);
        if (engine::Sprite* p = b.planeLayer->getPlayerPlane()) {
            j.key("x").number(p->getPositionX()).key("y").number(p->getPositionY());
            j.key("w").number(p->getContentSize().width).key("h").number(p->getContentSize().height);
        }
        j.endObject();
    }
    if (b.bulletLayer) j.key("bullets").value(b.bulletLayer->bullets.size());
    if (b.mutiBulletsLayer) j.key("mutiBullets").value(b.mutiBulletsLayer->bullets.size());
    if (b.enemyLayer) {
        j.key("enemies1").value(b.enemyLayer->enemies1.size());
        j.key("enemies2").value(b.enemyLayer->enemies2.size());
        j.key("enemies3").value(b.enemyLayer->enemies3.size());
        j.key("stars").value(b.enemyLayer->stars.size());
    }
    if (b.ufoLayer) {
        j.key("mutiBulletsItems").value(b.ufoLayer->mutiBulletsItems.size());
        j.key("bigBoomItems").value(b.ufoLayer->bigBoomItems.size());
    }
    // The HUD's number is its child with tag 5 (read by tag: the label is replaced on every update).
    std::string hud;
    // Without the label the text stays empty and "hud" is still written, unlike "bombLabel" below,
    // which becomes null.
    if (b.controlLayer)
        if (auto* l = dynamic_cast<engine::DigitLabel*>(b.controlLayer->getChildByTag(ControlLayer::kScoreLabelTag)))
            hud = l->getString();
    j.key("hud").value(hud);
    j.key("bombButton").value(b.getChildByTag(BattleLayer::kBigBoomMenuTag) != nullptr);
    j.key("bombLabel");
    if (auto* l = dynamic_cast<engine::TextLabel*>(b.getChildByTag(BattleLayer::kBigBoomCountTag)))
        j.value(l->getString());
    else
        j.null();
    // Only once the plane is lost: the word on screen and the seconds the count-down shows.
    if (auto* word = dynamic_cast<engine::TextLabel*>(b.getChildByTag(BattleLayer::kLossWordTag))) {
        j.key("loss").beginObject().key("word").value(word->getString());
        j.key("countdown").value(b.countdownShown()).endObject();
    }
    j.endObject();
}

}  // namespace

// Both are kept by reference and must outlive this object.
Snapshot::Snapshot(engine::Stage& stage, engine::RecordingAudioPlayer& audio) : stage_(stage), audio_(audio) {}

// Longest prefix first, so that a directory inside another is replaced before its parent. With
// data in /t/a/ and resources in /t/a/res/, the parent going first would turn /t/a/res/x into
// $DATA/res/x instead of $RESOURCES/x. A further call adds a prefix and keeps the earlier ones.
void Snapshot::setDataDir(const std::string& dir) {
    if (!dir.empty()) aliases_.emplace_back(withSlash(dir), "$DATA/");
    std::sort(aliases_.begin(), aliases_.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

// Sorts again because the two setters may be called in either order.
void Snapshot::setResourceDir(const std::string& dir) {
    if (!dir.empty()) aliases_.emplace_back(withSlash(dir), "$RESOURCES/");
    std::sort(aliases_.begin(), aliases_.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

// For each prefix the form with the slash goes first, then the bare one: with data in /t/a/,
// "/t/a/save" becomes "$DATA/save" and "open /t/a" becomes "open $DATA". The search goes on behind
// the inserted text, so a replacement is not itself searched for the same prefix.
std::string Snapshot::alias(const std::string& line) const {
    std::string s = line;
    for (const auto& [from, to] : aliases_) {
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
        // The directory named without its trailing separator.
        std::string bare = from.substr(0, from.size() - 1), bareTo = to.substr(0, to.size() - 1);
        for (size_t at = s.find(bare); at != std::string::npos; at = s.find(bare, at + bareTo.size()))
            s.replace(at, bare.size(), bareTo);
    }
    return s;
}

// Keys are written in a fixed order, so equal states give equal text. Every beginObject or
// beginArray needs its end on each path, also where a part is skipped.
std::string Snapshot::capture(const std::string& label) {
    JsonWriter j;
    j.beginObject();
    j.key("frame").value(static_cast<long long>(stage_.getFrameCount()));
    j.key("time").number(stage_.getTotalTime());
    j.key("label").value(label);
    j.key("scene").value(SceneProbe::sceneName(stage_));
    j.key("overlays").beginArray();
    for (const auto& o : SceneProbe::overlays(stage_)) j.value(o);
    j.endArray();
    j.key("paused").value(stage_.isPaused());
    j.key("loopRunning").value(stage_.isAnimating());
    engine::Size win = stage_.getWinSize();
    j.key("design").beginObject().key("w").number(win.width).key("h").number(win.height).endObject();

    GameData* g = GameData::Inst();
    j.key("gameData").beginObject();
    j.key("enemyMinTime").number(g->enemyMinTime).key("enemyMaxTime").number(g->enemyMaxTime);
    j.key("bigEnemyMinTime").number(g->bigEnemyMinTime).key("bigEnemyMaxTime").number(g->bigEnemyMaxTime);
    j.key("scrollStep").value(g->scrollStep).key("gameMode").value(g->gameMode);
    j.key("bestScore").value(g->bestScore).key("bestKm").value(g->bestKm);
    j.key("effectOn").value(g->effectOn).key("bgMusicOn").value(g->bgMusicOn);
    j.endObject();

    engine::KeyValueStore& kv = stage_.getKeyValueStore();
    // Read from the store and not from GameData, so that what is stored stands beside what is in
    // memory.
    j.key("store").beginObject();
    for (const char* k : kSettingsKeys) j.key(k).value(kv.getBoolForKey(k));
    j.endObject();

    j.key("buttons").beginArray();
    for (const auto& b : SceneProbe::buttons(stage_)) {
        j.beginObject().key("image").value(b.image);
        // The picture is given by its centre, but the touch area below by its lowest x and y. With
        // equal sizes the two pairs would still differ by half a width and half a height.
        j.key("x").number(b.rect.getMidX()).key("y").number(b.rect.getMidY());
        j.key("w").number(b.rect.size.width).key("h").number(b.rect.size.height);
        j.key("touch").beginObject().key("x").number(b.touch.getMinX()).key("y").number(b.touch.getMinY());
        j.key("w").number(b.touch.size.width).key("h").number(b.touch.size.height).endObject();
        j.endObject();
    }
    j.endArray();

    // The main menu's formation of planes, as boxes in design points.
    if (auto* menu = dynamic_cast<WelcomeLayer*>(SceneProbe::layer(stage_))) {
        // A missing plane is skipped without a placeholder, so an index in this array does not
        // tell which plane it is.
        j.key("formation").beginArray();
        for (engine::Sprite* plane : {menu->centerPlane, menu->leftPlane, menu->rightPlane}) {
            if (!plane) continue;
            const engine::Rect r = plane->getBoundingBox();
            j.beginObject().key("x").number(r.getMidX()).key("y").number(r.getMidY());
            j.key("w").number(r.size.width).key("h").number(r.size.height).endObject();
        }
        j.endArray();
    }
    // Asks for battle() and not battleInPlay(), so a replay is written too, as is a battle whose
    // results are already up.
    if (BattleLayer* b = SceneProbe::battle(stage_)) writeBattle(j, *b);
    if (GameoverLayer* r = SceneProbe::results(stage_)) {
        j.key("results").beginObject().key("value").value(r->resultValue);
        j.key("best");
        // The number is read back from the label's text, so it is the one shown. atoi gives 0 for
        // text that does not start with a number.
        if (r->bestLabel)
            j.value(std::atoi(r->bestLabel->getString().c_str()));
        else
            j.null();
        j.key("litStars").value(r->litStars).key("darkStars").value(r->darkStars);
        // The panel's lines about the battle, as shown.
        j.key("lines").beginArray();
        // The tags fix the order, but a line that is not on the panel is left out, so later ones
        // move up.
        for (int tag : {GameoverLayer::kTimeLineTag, GameoverLayer::kKillsLineTag, GameoverLayer::kReplayKeptTag})
            if (auto* l = dynamic_cast<engine::TextLabel*>(r->getChildByTag(tag))) j.value(l->getString());
        j.endArray();
        j.endObject();
    }
    // The markers are written as [x, y] pairs of their own positions, without the conversion to
    // world space that buttons get.
    if (setLayer* s = SceneProbe::settings(stage_)) {
        j.key("settings").beginObject();
        j.key("musicMarker");
        if (s->musicMarker)
            point(j, s->musicMarker->getPosition());
        else
            j.null();
        j.key("effectsMarker");
        if (s->effectMarker)
            point(j, s->effectMarker->getPosition());
        else
            j.null();
        j.endObject();
    }

    // Called once, so that both lists come from the same moment. They hold everything so far, not
    // just what is new since the last snapshot.
    if (hostFiles_) {
        const HostFiles calls = hostFiles_();
        j.key("host").beginObject().key("kept").beginArray();
        for (const std::string& name : calls.kept) j.value(name);
        j.endArray().key("picks").beginArray();
        for (const std::string& accept : calls.picks) j.value(accept);
        j.endArray().endObject();
    }
    j.key("audio").beginObject();
    j.key("music").beginObject();
    j.key("file").value(audio_.musicFile()).key("playing").value(audio_.isBackgroundMusicPlaying());
    j.key("paused").value(audio_.musicPaused()).key("volume").number(audio_.getBackgroundMusicVolume());
    j.endObject();
    // Numbered over the whole run: entries since the last snapshot, at most the recent ones held.
    const auto& playedLog = audio_.playedHistory();
    const auto& callLog = audio_.callHistory();
    // A mark beyond the total can't belong to this history: with 12 seen and a total of 3 the mark
    // returns to 0, and the 3 new entries are reported instead of none.
    if (playedSeen_ > playedLog.total()) playedSeen_ = 0;  // the history was cleared
    if (callsSeen_ > callLog.total()) callsSeen_ = 0;
    const auto& played = playedLog.items();
    const auto& calls = callLog.items();
    j.key("played").beginArray();
    // The mark counts over the whole run while items() holds recent entries, so indexOf()
    // translates between them. With 7 seen, a total of 10 and nothing dropped, the last three are
    // written.
    for (size_t i = playedLog.indexOf(playedSeen_); i < played.size(); ++i)
        j.beginObject().key("file").value(played[i].file).key("loop").value(played[i].loop).endObject();
    j.endArray();
    j.key("calls").beginArray();
    for (size_t i = callLog.indexOf(callsSeen_); i < calls.size(); ++i) j.value(calls[i]);
    j.endArray();
    // Moved only after both arrays are written; moved earlier, the loops would find nothing new.
    playedSeen_ = playedLog.total();
    callsSeen_ = callLog.total();
    j.endObject();

    j.key("log").beginArray();
    // No mark is kept here as there is for the audio: taking the lines is what keeps them out of
    // the next snapshot.
    for (const auto& line : engine::Log::take()) j.value(alias(line));
    j.endArray();
    j.endObject();
    return j.str();
}
