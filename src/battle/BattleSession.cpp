#include "battle/BattleSession.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <iterator>

#include "battle/GameSpeed.h"
#include "battle/MainScene.h"
#include "battlefield/GameData.h"
#include "engine/KeyValueStore.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Stage.h"
#include "engine/Storage.h"
#include "store/BattleStore.h"
#include "store/DBUtil.h"

namespace {

// The effects generator starts from the battle's seed too (a battle looks the same every time it
// is played back), on a sequence apart from the rules'.
constexpr uint32_t kEffectsSalt = 0x9e3779b9u;

void vibrate(int ms) {
    if (!GameData::Inst()->effectOn) return;
    engine::Stage* stage = engine::Stage::current();
    if (engine::Platform* platform = stage ? stage->getPlatform() : nullptr) platform->vibrate(ms);
}

}  // namespace

engine::Ref<BattleSession> BattleSession::play(int mode) {
    engine::Random& process = engine::gameRandom();
    const uint32_t seed = process.isFresh() ? process.lastSeed() : static_cast<uint32_t>(process.next());
    // Drawn or not, the process generator is no longer fresh: the next battle draws a seed of its own.
    if (process.isFresh()) process.next();
    return fight(mode, seed, 0);
}

engine::Ref<BattleSession> BattleSession::playDay(int32_t day) { return fight(0, daySeed(day), day); }

engine::Ref<BattleSession> BattleSession::fight(int mode, uint32_t seed, int32_t day) {
    engine::Ref<BattleSession> s(new BattleSession());
    s->mode_ = mode;
    s->day_ = day;
    s->outcome_.day = day;
    s->record_.mode = mode;
    s->record_.day = day;
    s->record_.seed = seed;
    s->record_.version = gameVersion();
    s->record_.rules = kRulesVersion;
    s->rules_.seed(seed);
    s->effects_.seed(seed ^ kEffectsSalt);
    s->findBest();
    return s;
}

uint32_t BattleSession::daySeed(int32_t day) {
    // The date's digits through the game's own generator: every copy and backend draws the same.
    engine::Random r(static_cast<uint32_t>(day));
    return static_cast<uint32_t>(r.next());
}

int32_t BattleSession::dayOf(int64_t unixTime) {
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

int32_t BattleSession::today() {
    const int32_t fixed = GameData::Inst()->fixedDay;
    return fixed ? fixed : dayOf(static_cast<int64_t>(std::time(nullptr)));
}

std::string BattleSession::dayText(int32_t day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day / 10000, day / 100 % 100, day % 100);
    return text;
}

void BattleSession::findBest() {
    // A player without a record has no best to race, and the battle's start makes no record.
    struct stat st {};
    if (stat(userInfoPath().c_str(), &st) != 0) return;
    const std::vector<StoredBattle> list = BattleStore::best(mode_, day_);
    if (list.empty()) return;
    dayBest_ = list.front().result;
    best_ = PaceLine::decode(BattleStore::paceOf(list.front().id));
}

engine::Ref<BattleSession> BattleSession::watch(const Replay& replay) {
    if (!cannotWatch(replay).empty()) return {};
    engine::Ref<BattleSession> s(new BattleSession());
    s->mode_ = replay.mode;
    s->replaying_ = true;
    s->record_ = replay;
    s->rules_.seed(replay.seed);
    s->effects_.seed(replay.seed ^ kEffectsSalt);
    s->outcome_.replayed = true;
    s->day_ = replay.day;
    s->outcome_.day = replay.day;
    return s;
}

engine::Ref<engine::Scene> BattleSession::scene() {
    if (mode_ == 0) return engine::Scene::createWith(MainScene::create(this));
    return engine::Scene::createWith(GameSpeed::create(this));
}

const char* BattleSession::lastReplayFile(int mode, int32_t day) {
    if (day) return "replay-day.zrpl";
    return mode == 0 ? "replay-classic.zrpl" : "replay-timed.zrpl";
}

std::string BattleSession::keepAsName(const Replay& replay) {
    const std::time_t when = static_cast<std::time_t>(replay.when);
    std::tm tm{};
    gmtime_r(&when, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // The day's battle names its day, which may not be the day it ended.
    if (replay.day) return "zorvane-day-" + std::to_string(replay.day) + "-" + stamp + kReplayExtension;
    return std::string("zorvane-") + (replay.mode == 0 ? "classic-" : "timed-") + stamp + kReplayExtension;
}

std::string BattleSession::cannotWatch(const Replay& replay) {
    if (replay.day && replay.seed != daySeed(replay.day))
        return "it says it is the battle of the day " + dayText(replay.day) + ", but it was not played on that day's seed";
    if (replay.rules == kRulesVersion) return {};
    return "played by the game's rules of version " + std::to_string(replay.rules) + ", this version plays by " +
           std::to_string(kRulesVersion) + ": it cannot be watched by this version";
}

void BattleSession::begin(engine::Size win) {
    if (replaying_) return;
    record_.designWidth = static_cast<int32_t>(win.width);
    record_.designHeight = static_cast<int32_t>(win.height);
}

void BattleSession::touched(const ReplayTouch& touch) {
    if (!replaying_ && !ended_) record_.touches.push_back(touch);
}

void BattleSession::check(uint32_t frame, uint32_t state) {
    if (ended_) return;
    if (!replaying_) {
        record_.checks.push_back({frame, state});
        return;
    }
    const std::vector<ReplayCheck>& want = record_.checks;
    // A recording without checks (an older file) can only be judged by its result.
    if (want.empty() || outcome_.partedAt) return;
    if (nextCheck_ < want.size() && want[nextCheck_].frame == frame) {
        if (want[nextCheck_].state != state) outcome_.partedAt = frame;
        ++nextCheck_;
        return;
    }
    // A check where the recorded battle made none (it was paused, or over), or a recorded one this
    // battle passed without making it: the battles have parted by then.
    outcome_.partedAt = nextCheck_ < want.size() && want[nextCheck_].frame < frame ? want[nextCheck_].frame : frame;
}

void BattleSession::killed(int kind) {
    if (kind >= 1 && kind <= 3) ++outcome_.kills[size_t(kind)];
}

void BattleSession::progressed(uint32_t frame, int32_t value) {
    if (replaying_ || ended_) return;
    pace_.record(frame, value);
    if (best_.empty()) return;
    lead_ = value - best_.valueAt(frame);
    if (lead_ > 0) ++outcome_.aheadFrames;
    if (lead_ < 0) ++outcome_.behindFrames;
}

void BattleSession::bombUsed(int enemies) {
    ++outcome_.bombsUsed;
    if (enemies > mostOnOneBomb_) mostOnOneBomb_ = enemies;
    vibrate(kBombBuzz);
}

void BattleSession::planeDestroyed() { vibrate(kPlaneDestroyedBuzz); }

void BattleSession::dragHintSeen() {
    if (replaying_) return;
    engine::Stage* stage = engine::Stage::current();
    engine::KeyValueStore& store = stage->getKeyValueStore();
    store.setBoolForKey(kKeyDragHintShown, true);
    if (store.flush()) stage->getStorage().commit();
}

const BattleOutcome& BattleSession::finish(int result, uint32_t frames) {
    if (ended_) return outcome_;
    outcome_.mode = mode_;
    outcome_.result = result;
    outcome_.frames = frames;
    if (replaying_) {
        // The battle ended before a check its recording made.
        if (!outcome_.partedAt && nextCheck_ < record_.checks.size())
            outcome_.partedAt = record_.checks[nextCheck_].frame;
        ended_ = true;
        if (onReplayEnded) {
            auto ended = onReplayEnded;  // it may take the battle off the stage
            ended(result);
        }
        return outcome_;
    }
    record_.result = result;
    record_.endFrame = frames;
    record_.when = static_cast<int64_t>(std::time(nullptr));
    ended_ = true;
    outcome_.raced = !best_.empty();
    keepBattle();
    keepMedals();
    return outcome_;
}

std::vector<std::string> BattleSession::medalsOf(const BattleOutcome& o, int mostOnOneBomb) {
    const bool earned[] = {o.kills[3] > 0, mostOnOneBomb >= kBombCrowd, o.frames >= kFiveMinutes,
                           o.bombsUsed == 0 && o.frames >= kNoBombLeast};
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(kMedals); ++i)
        if (earned[i]) names.push_back(kMedals[i].name);
    return names;
}

void BattleSession::keepMedals() {
    const MedalsWrite kept = BattleStore::earn(medalsOf(outcome_, mostOnOneBomb_), record_.when);
    outcome_.firstMedals = kept.first;
    outcome_.medalsProblem = kept.stored ? std::string() : kept.why.empty() ? "not kept" : kept.why;
}

void BattleSession::keepBattle() {
    const std::string bytes = encodeReplay(record_);
    if (day_) {
        // The day's battle has a record of its own: its ten best in the list, not the classic best.
        outcome_.best = dayBest_ < 0 ? 0 : dayBest_;
        outcome_.newBest = record_.result > outcome_.best;
    } else {
        keepResult(outcome_);
    }
    const BattleStoreWrite listed =
        BattleStore::add(record_.when, record_.mode, record_.result, bytes, pace_.encode(), day_);
    if (day_) {
        outcome_.resultSaved = listed.stored;
        outcome_.resultProblem = listed.stored ? std::string() : listed.why;
        outcome_.newBest = outcome_.newBest && listed.stored;
        if (outcome_.newBest) outcome_.best = record_.result;
    }
    outcome_.listed = listed.stored;
    outcome_.listProblem = listed.stored ? std::string() : listed.why.empty() ? "not listed" : listed.why;
    // The latest battle of each mode is also a file of its own, to be shared or watched elsewhere.
    // A write that failed leaves the previous battle's file: it is never offered as this one.
    engine::Stage* stage = engine::Stage::current();
    engine::Storage& storage = stage->getStorage();
    const std::string path = storage.getPath() + lastReplayFile(record_.mode, day_);
    if (storage.writeAtomically(path, bytes)) {
        storage.commit();
        outcome_.replayKept = true;
        outcome_.replayPath = path;
        if (engine::Platform* platform = stage->getPlatform()) platform->offerFile(path, keepAsName(record_));
    } else {
        outcome_.replayProblem = storage.lastFailure().empty() ? "cannot be written" : storage.lastFailure();
    }
}

void BattleSession::keepResult(BattleOutcome& o) {
    GameData* data = GameData::Inst();
    DBUtil::initDB(userInfoPath().c_str());
    // A row gone since the menu (or a table, or a readable file) is put back first: an update of no
    // row would store nothing and say nothing.
    DBUtil::makeRecordWhole();
    // Decided by the record itself, in the transaction that stores the result: another copy of the
    // game may have raised the best since the menu read it. The bests in memory are only those the
    // record holds.
    const bool classic = o.mode == 0;
    const StoredResult stored = DBUtil::storeResult(classic, o.result);
    if (stored.read) {
        data->recordUnread = false;
        data->bestScore = stored.record.bestscore;
        data->bestKm = stored.record.bestkm;
    }
    o.resultSaved = stored.stored;
    o.resultProblem = stored.stored ? std::string() : stored.why;
    o.newBest = stored.stored && stored.newBest;
    if (o.newBest) (classic ? data->bestScore : data->bestKm) = o.result;
    // The best as last read, by this transaction or by the menu; none when neither could read it.
    o.best = data->recordUnread ? -1 : classic ? data->bestScore : data->bestKm;
    DBUtil::closeDB();
}
