/*
 * Hashes the state of the battle on screen after each frame and checks a replay's hashes against
 * those kept from the played battle of the same mode and seed. afterFrame() follows one battle at
 * a time in now_; when the stage shows another, close() either files its digests in
 * played_battles_ or hands a replay to compare(). A played battle therefore has to be closed
 * before its replay is, or the lookup finds nothing. The last battle followed is counted only once
 * finish() has run.
 */
#include "play/BattleTrace.h"

#include <cstring>

#include "battle/BattleLayer.h"
#include "battle/GameSpeed.h"
#include "battle/MainScene.h"
#include "engine/Stage.h"
#include "engine/Transition.h"
#include "overlays/GameoverLayer.h"

namespace {

// FNV-1a over the bytes of each value.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void add(int64_t v) { bytes(&v, sizeof v); }
    // Hashes the exact bits, with no tolerance: positions that differ in the last bit give
    // different digests, and so do 0 and -0.
    void add(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        bytes(&bits, sizeof bits);
    }
    void add(const engine::Vec2& v) {
        add(v.x);
        add(v.y);
    }
};

// The battle the stage shows, a transition's incoming one included (a battle sliding in from the
// menu already runs).
const BattleLayer* battleOn(const engine::Stage& stage) {
    const engine::Scene* scene = stage.getRunningScene();
    // During a transition the running scene is the transition itself, which does not hold the
    // battle as its own child, so the search moves to the incoming scene. Only direct children are
    // searched.
    if (const auto* t = dynamic_cast<const engine::TransitionScene*>(scene)) scene = t->getInScene();
    if (!scene) return nullptr;
    for (const auto& child : scene->getChildren())
        if (const auto* b = dynamic_cast<const BattleLayer*>(child.get())) return b;
    return nullptr;
}

bool resultsShown(const BattleLayer& b) {
    for (const auto& child : b.getChildren())
        if (dynamic_cast<const GameoverLayer*>(child.get())) return true;
    return false;
}

const char* modeName(int mode) { return mode == 0 ? "classic" : "timed"; }

}  // namespace

// The digest depends on the order of the add() calls, so a value added or moved here changes every
// digest. That does no harm between battles of one run, since both sides are hashed by this same
// code.
uint64_t BattleTrace::digest(const BattleLayer& b, bool paused) {
    Digest d;
    d.add(int64_t(b.battleFrame()));
    d.add(int64_t(paused));
    if (const auto* classic = dynamic_cast<const MainScene*>(&b)) d.add(int64_t(classic->score));
    if (const auto* timed = dynamic_cast<const GameSpeed*>(&b)) {
        d.add(int64_t(timed->distance));
        d.add(int64_t(timed->tickCount));
    }
    d.add(int64_t(b.bigBoomCount));
    const PlaneLayer* planeLayer = b.planeLayer.get();
    d.add(int64_t(planeLayer && planeLayer->isAlive));
    if (planeLayer && planeLayer->getPlayerPlane()) d.add(planeLayer->getPlayerPlane()->getPosition());
    if (b.enemyLayer) {
        for (const auto* list : {&b.enemyLayer->enemies1, &b.enemyLayer->enemies2, &b.enemyLayer->enemies3}) {
            // The count goes in before the elements to mark where each list ends: lists of 2 and 1
            // enemies hash differently from lists of 1 and 2 with the same enemies in the same
            // order.
            d.add(int64_t(list->size()));
            for (const auto& e : *list) {
                d.add(e->getPosition());
                d.add(int64_t(e->getLife()));
            }
        }
    }
    for (const BulletStream* shots :
         {static_cast<const BulletStream*>(b.bulletLayer), static_cast<const BulletStream*>(b.mutiBulletsLayer)}) {
        if (!shots) continue;
        d.add(int64_t(shots->bullets.size()));
        for (const auto& bullet : shots->bullets) d.add(bullet->getPosition());
    }
    if (b.ufoLayer) {
        for (const auto* list : {&b.ufoLayer->mutiBulletsItems, &b.ufoLayer->bigBoomItems}) {
            d.add(int64_t(list->size()));
            for (const auto& c : *list) d.add(c->getPosition());
        }
    }
    return d.h;
}

void BattleTrace::afterFrame(const engine::Stage& stage) {
    const BattleLayer* b = battleOn(stage);
    // Another battle, or the same address reused by a new one (its frames start again).
    if (b != now_.battle || (b && b->battleFrame() < now_.lastFrame)) {
        // Must come before the fields are filled, because close() resets now_. With no battle on
        // stage now_ then stays empty and later frames return early.
        close();
        if (!b) return;
        now_.battle = b;
        now_.replay = b->isReplay();
        now_.mode = dynamic_cast<const GameSpeed*>(b) ? 1 : 0;
        now_.seed = b->session().seed();
        // Back on a battle that already ended (a replay watched over its results): nothing more.
        now_.ended = !now_.replay && resultsShown(*b);
        // A battle met again with its results up was filed when it was first left. Uncounted, it
        // is dropped by close() instead of adding to played_ twice and replacing its digests with
        // an empty list.
        now_.counted = !now_.ended;
    }
    if (!b || now_.ended) return;
    // A step without a tick (the game in the background) shows nothing of the battle's frames.
    const uint32_t frame = b->battleFrame();
    if (!stage.isAnimating()) now_.background = true;
    if (frame == 0 || frame == now_.lastFrame) return;
    now_.paused = now_.paused || stage.isPaused();
    // A count lower than at the last recorded frame means a bomb went off, say 2 then 1. bombs
    // starts at 0, so the first frame cannot set this.
    now_.bombed = now_.bombed || b->bigBoomCount < now_.bombs;
    now_.bombs = b->bigBoomCount;
    now_.doubleShots = now_.doubleShots || (b->mutiBulletsLayer && !b->mutiBulletsLayer->bullets.empty());
    // Frames index the list directly. If the battle goes from frame 10 to 13 between two calls,
    // the size becomes 14 and entries 11 and 12 stay 0, which compare() skips.
    if (now_.digests.size() <= frame) now_.digests.resize(frame + 1, 0);
    now_.digests[frame] = digest(*b, stage.isPaused());
    now_.lastFrame = frame;
    // The frame in which the results came up is the battle's last.
    if (!now_.replay && resultsShown(*b)) now_.ended = true;
}

void BattleTrace::finish() { close(); }

void BattleTrace::close() {
    Followed done = std::move(now_);
    now_ = Followed();
    // A played battle left before its results is dropped below without being counted, while a
    // replay is compared however early it was left.
    if (!done.battle || !done.counted) return;
    if (done.replay) {
        compare(done);
    } else if (done.ended) {
        ++played_;
        moments_.paused += done.paused;
        moments_.bombed += done.bombed;
        moments_.doubleShots += done.doubleShots;
        moments_.background += done.background;
        played_battles_[{done.mode, done.seed}] = std::move(done.digests);
    }
}

void BattleTrace::compare(const Followed& r) {
    ++watched_;
    auto found = played_battles_.find({r.mode, r.seed});
    if (found == played_battles_.end()) {
        ++unknown_;
        return;
    }
    const std::vector<uint64_t>& p = found->second;
    const std::string which =
        std::string("the replay of the ") + modeName(r.mode) + " battle with seed " + std::to_string(r.seed);
    // Frame 0 is never recorded, so the walk starts at 1 and covers the frames both sides reached.
    // The first difference ends the comparison, which keeps it to one line for each replay.
    for (size_t f = 1; f < p.size() && f < r.digests.size(); ++f) {
        if (p[f] && r.digests[f] && p[f] != r.digests[f]) {
            partings_.push_back(which + " parted from it at frame " + std::to_string(f));
            // A set, so two replays parting from the same battle count as one battle parted.
            partedBattles_.insert(found->first);
            return;
        }
    }
    // The list is one longer than its last frame: 301 entries end at frame 300. It cannot be
    // empty, as a counted battle is marked ended only after a digest was stored.
    const uint32_t end = static_cast<uint32_t>(p.size() - 1);
    if (r.lastFrame != end) {
        partings_.push_back(which + " ended at frame " + std::to_string(r.lastFrame) + ", the battle at frame " +
                            std::to_string(end));
        partedBattles_.insert(found->first);
        return;
    }
    ++asPlayed_;
}
