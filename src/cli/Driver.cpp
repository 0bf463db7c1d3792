/*
 * Plays the game without a window, frame by frame, from a script, from a recorded replay or for a
 * fixed number of frames. run reads the script and opens the dump, then either hands over to
 * replay or calls start and feeds the commands to execute; in all of these, time moves on through
 * frame, which also feeds the replay trace and the periodic dumps. A failed dump write sets
 * dumpFailed_, which ends the frame loops and turns into exit code 1. start must come before
 * anything that touches the host, the stage or the snapshot.
 */
#include "cli/Driver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "app/GameApp.h"
#include "battle/BattleLayer.h"
#include "battle/BattleSession.h"
#include "battle/WatchLayer.h"
#include "battlefield/GameData.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Stage.h"
#include "platform/headless/HeadlessHost.h"
#include "play/Autopilot.h"
#include "play/BattleTrace.h"
#include "play/KeyControls.h"
#include "play/ReplayFile.h"
#include "play/SceneProbe.h"
#include "play/Snapshot.h"
#include "play/TrialPlayer.h"

namespace {

std::string where(int line) { return line > 0 ? "line " + std::to_string(line) + ": " : std::string(); }

}  // namespace

Driver::Driver(Options options) : options_(std::move(options)) {}

Driver::~Driver() {
    // The game goes before its host, which owns the stage it lives on.
    snapshot_.reset();
    autopilot_.reset();
    player_.reset();
    keys_.reset();
    trace_.reset();
    host_.reset();
    app_.reset();
}

// GameData is one shared object, so values left by an earlier run in the same process would
// otherwise carry over into this one.
void Driver::resetGameState() {
    GameData* g = GameData::Inst();
    g->resetSpeed();
    g->gameMode = 0;
    g->bestScore = 0;
    g->bestKm = 0;
    g->effectOn = false;
    g->bgMusicOn = false;
    g->recordUnread = false;
    g->reducedMotion = false;
}

bool Driver::start(std::ostream& err) {
    resetGameState();
    engine::Log::take();  // lines from before this run belong to no snapshot of it
    // Without a given seed the generator starts from 1, so runs with the same input draw the same
    // numbers. It is seeded before the launch, so draws made while the game starts are covered as
    // well.
    engine::gameRandom().seed(options_.seedGiven ? options_.seed : 1u);

    platform::headless::HeadlessConfig config;
    config.resources = options_.resources;
    // replay fills replay_ before it calls start; the height would otherwise not be known here.
    config.dataDir = options_.dataDir;
    // A replay runs on the screen it was recorded on: the design height decides where enemies enter.
    if (!options_.replay.empty()) config.frameHeight = replay_.designHeight;
    // What went wrong reaches the terminal; routine lines stay in the dumps unless --verbose.
    config.echo = options_.verbose ? engine::Log::Echo::All : engine::Log::Echo::Errors;
    config.hostFiles = options_.hostFiles;
    host_ = std::make_unique<platform::headless::HeadlessHost>(config);
    app_ = std::make_unique<GameApp>();
    if (!host_->launch(*app_)) {
        err << "zorvane: the game did not start\n";
        return false;
    }
    snapshot_ = std::make_unique<Snapshot>(host_->stage(), host_->audio());
    snapshot_->setDataDir(host_->dataDir());
    snapshot_->setResourceDir(options_.resources);
    if (options_.checkReplays) trace_ = std::make_unique<BattleTrace>();
    // The trial player, when a script plays, acts before the keys it presses are turned into touches.
    host_->runner().addFrameHook([this](engine::Runner& runner) {
        if (player_) player_->beforeFrame(runner);
    });
    // The snapshot calls back into host_ when it needs the lists, so it must not outlive the host;
    // the destructor resets it first.
    if (options_.hostFiles)
        snapshot_->setHostFiles([this] {
            Snapshot::HostFiles calls;
            for (const auto& k : host_->keptFiles()) calls.kept.push_back(k.name);
            calls.picks = host_->picks();
            return calls;
        });
    if (options_.autoplay) {
        autopilot_ = std::make_unique<Autopilot>();
        host_->runner().addFrameHook([this](engine::Runner& runner) { autopilot_->beforeFrame(runner); });
    }
    return true;
}

// All scripted touches carry the same touch id, so a press, its moves and its lift belong to one
// finger. They are queued here, and the next frame delivers them.
void Driver::post(engine::TouchPhase phase, const engine::Vec2& at) {
    host_->runner().post(engine::HostEvent::touch(phase, kScriptTouch, at));
}

// The trace sees the frame before a dump is written. With dumpEvery at 30, dumps come after frames
// 30, 60, 90 and so on, counted over the whole run and not per command.
void Driver::frame() {
    host_->step(1);
    ++framesRun_;
    if (trace_) trace_->afterFrame(host_->stage());
    if (options_.dumpEvery > 0 && framesRun_ % options_.dumpEvery == 0) dump("every");
}

void Driver::frames(int n) {
    // May run fewer than n frames: it stops once the game has ended or a dump could not be
    // written.
    for (int i = 0; i < n && !host_->stage().hasEnded() && !dumpFailed_; ++i) frame();
}

void Driver::dump(const std::string& label) {
    // Without a dump target this does nothing, so callers need not ask first.
    if (!dumpOut_ || dumpFailed_) return;
    *dumpOut_ << snapshot_->capture(label) << '\n';
    // Flushed after each snapshot, so that a write error shows at this dump and not at a later
    // one.
    dumpOut_->flush();
    if (!*dumpOut_) {
        // Said once, with the reason the system gave; the run then stops with exit code 1.
        dumpFailed_ = true;
        if (err_) *err_ << "zorvane: cannot write the dump " << dumpName() << ": " << std::strerror(errno) << '\n';
    }
}

std::string Driver::dumpName() const { return options_.dump == "-" ? std::string("(standard output)") : options_.dump; }

bool Driver::screenshot(const std::string& path, std::ostream& err, int line) {
    std::string why;
    if (host_->screenshot(path, &why)) return true;
    err << "zorvane: " << where(line) << "cannot write the screenshot " << path << ": " << why << '\n';
    return false;
}

// Returns -1 to go on with the next command, 0 to quit the script normally, and a positive number
// as the exit code of a failed run.
int Driver::execute(const ScriptCommand& c, std::ostream& err) {
    using Op = ScriptCommand::Op;
    engine::Stage& stage = host_->stage();
    switch (c.op) {
        case Op::Wait: frames(c.count); return -1;
        case Op::WaitScene:
            // The scene is looked for before a frame is run, so one already on screen costs no
            // frames. With a count of 5, up to five frames run and the sixth look gives up with
            // code 3.
            for (int i = 0; !SceneProbe::isOnScreen(stage, c.text) && !dumpFailed_; ++i) {
                if (i >= c.count || stage.hasEnded()) {
                    err << "zorvane: " << where(c.line) << "wait-scene " << c.text << ": not on screen after "
                        << c.count << " frames (on screen: " << SceneProbe::sceneName(stage) << ")\n";
                    dump("timeout");
                    return 3;
                }
                frame();
            }
            return -1;
        case Op::Down: post(engine::TouchPhase::Began, {c.x1, c.y1}); return -1;
        case Op::Move: post(engine::TouchPhase::Moved, {c.x1, c.y1}); return -1;
        case Op::Up: post(engine::TouchPhase::Ended, {c.x1, c.y1}); return -1;
        case Op::Tap:
            post(engine::TouchPhase::Began, {c.x1, c.y1});
            // The press gets a frame of its own before the lift. The lift stays queued until the
            // next frame, or until run delivers what is left at the end of the script.
            frames(1);
            post(engine::TouchPhase::Ended, {c.x1, c.y1});
            return -1;
        case Op::Drag: {
            post(engine::TouchPhase::Began, {c.x1, c.y1});
            frames(1);
            for (int i = 1; i <= c.count; ++i) {
                // From x 0 to 100 in 4 steps this gives 25, 50, 75 and 100; the last step has f =
                // 1 and lands on the end point. With a count of 0 the loop is skipped, so nothing
                // is divided by zero.
                float f = static_cast<float>(i) / static_cast<float>(c.count);
                post(engine::TouchPhase::Moved, {c.x1 + (c.x2 - c.x1) * f, c.y1 + (c.y2 - c.y1) * f});
                frames(1);
            }
            post(engine::TouchPhase::Ended, {c.x2, c.y2});
            return -1;
        }
        case Op::TapButton: {
            SceneProbe::Button b;
            // The count goes along to the search, and the message repeats it only above 1. On
            // failure the buttons that are on screen are listed, so a wrong name in the script can
            // be corrected from the output.
            if (!SceneProbe::findButton(stage, c.text, b, c.count)) {
                err << "zorvane: " << where(c.line) << "tap-button " << c.text;
                if (c.count > 1) err << " " << c.count;
                err << ": no such button on screen (buttons:";
                for (const auto& other : SceneProbe::buttons(stage)) err << " " << other.image;
                err << ")\n";
                dump("timeout");
                return 3;
            }
            post(engine::TouchPhase::Began, b.centre());
            frames(1);
            post(engine::TouchPhase::Ended, b.centre());
            return -1;
        }
        case Op::Background: host_->background(); return -1;
        case Op::Foreground: host_->foreground(); return -1;
        case Op::Dump: dump(c.text); return -1;
        case Op::Screenshot: return screenshot(c.text, err, c.line) ? -1 : 1;
        case Op::Play: return play(c, err);
        case Op::Quit: return 0;
    }
    return -1;
}

int Driver::play(const ScriptCommand& c, std::ostream& err) {
    // Text other than "keys" or "pad" plays by touch.
    const TrialPlayer::Hands hands = c.text == "keys"  ? TrialPlayer::Hands::Keys
                                     : c.text == "pad" ? TrialPlayer::Hands::Pad
                                                       : TrialPlayer::Hands::Touch;
    // The key controls are attached once and kept for later play commands; attaching them again
    // would hook them to the runner twice.
    if (hands != TrialPlayer::Hands::Touch && !keys_) {
        keys_ = std::make_unique<KeyControls>();
        keys_->attach(host_->runner());
    }
    engine::Stage& stage = host_->stage();
    player_ = std::make_unique<TrialPlayer>(hands, static_cast<uint32_t>(c.seed));
    int rc = -1;
    // Until a battle in play (not one still fading out behind its results) shows its results.
    bool started = SceneProbe::battleInPlay(stage) != nullptr;
    // Results already on screen do not end the loop until a battle has been seen in play, so a
    // play command given on the results of an earlier battle waits for the next one.
    for (int i = 0; !(started && SceneProbe::isOnScreen(stage, "GameoverLayer")) && !dumpFailed_; ++i) {
        if (i >= c.count || stage.hasEnded()) {
            err << "zorvane: " << where(c.line) << "play: no results after " << c.count
                << " frames (on screen: " << SceneProbe::sceneName(stage) << ")\n";
            dump("timeout");
            rc = 3;
            break;
        }
        frame();
        started = started || SceneProbe::battleInPlay(stage) != nullptr;
    }
    // Reached after a timeout as well, so the player hands back in both cases. Once player_ is
    // null the frame hook does nothing.
    player_->handBack(host_->runner());
    player_.reset();
    return rc;
}

// Gives the mismatch code as soon as one parting was recorded. Without --check-replays style
// tracing there is no trace, and the result is plain success.
int Driver::reportReplays(std::ostream& err) {
    if (!trace_) return exitOk;
    trace_->finish();
    const BattleTrace::Moments& m = trace_->moments();
    std::cout << "battles played: " << trace_->battlesPlayed() << " (paused: " << m.paused << ", bombed: " << m.bombed
              << ", double shots: " << m.doubleShots << ", background: " << m.background
              << "), replays watched: " << trace_->replaysWatched() << ", as played: " << trace_->replaysAsPlayed()
              << ", parted: " << trace_->partings().size() << " (of " << trace_->battlesParted() << " battles)"
              << ", of battles not played in this run: " << trace_->replaysUnknown() << '\n';
    for (const std::string& p : trace_->partings()) err << "zorvane: " << p << '\n';
    return trace_->partings().empty() ? exitOk : exitReplayMismatch;
}

int Driver::replay(std::ostream& err) {
    const std::string& path = options_.replay;
    // The file is read and checked before start, so a replay that cannot be watched is refused
    // without launching the game.
    ReplayRead read = loadReplayFile(path);
    if (!read.ok()) {
        err << "zorvane: " << path << ": " << read.error << '\n';
        return exitReplayMismatch;
    }
    replay_ = std::move(read.replay);
    if (std::string problem = BattleSession::cannotWatch(replay_); !problem.empty()) {
        err << "zorvane: " << path << ": " << problem << '\n';
        return exitReplayMismatch;
    }
    // start takes only the height from the replay; the width is fixed by the game, so a different
    // one cannot be matched.
    if (replay_.designWidth != int(engine::kDesignWidth)) {
        err << "zorvane: " << path << ": recorded on a screen " << replay_.designWidth << " points wide; this game is "
            << int(engine::kDesignWidth) << '\n';
        return exitReplayMismatch;
    }
    if (!start(err)) return 1;
    bool ended = false;
    int replayed = WatchLayer::kNoResult;
    auto scene = WatchLayer::scene(
        replay_,
        [&](int result) {
            ended = true;
            replayed = result;
        },
        false);
    if (!scene) {
        err << "zorvane: " << path << ": the battle could not be made\n";
        return 1;
    }
    // Held here: the session says where the replay parted from its battle, after the scene is gone.
    engine::Ref<BattleSession> session;
    if (WatchLayer* watch = WatchLayer::of(scene)) session = &watch->battle()->session();
    host_->stage().replaceScene(scene);
    // A bound for a replay that does not report its end: the recorded last frame plus the allowed
    // overrun and 120 frames more. The sum is made in long long so that a large recorded frame
    // number cannot overflow it.
    const long long limit = static_cast<long long>(replay_.endFrame) + WatchLayer::kOverrunFrames + 120;
    for (long long i = 0; !ended && i < limit && !host_->stage().hasEnded() && !dumpFailed_; ++i) frame();
    if (dumpFailed_) return 1;
    if (!options_.screenshot.empty() && !screenshot(options_.screenshot, err, 0)) return 1;
    dump("end");
    if (!finishDump()) return 1;
    std::cout << "recorded: " << describeResult(replay_.mode, replay_.result) << '\n';
    // kNoResult is the starting value, so finding it here means the callback did not deliver a
    // result before the loop stopped.
    if (replayed == WatchLayer::kNoResult) {
        std::cout << "replayed: the battle did not end\n";
    } else {
        std::cout << "replayed: " << describeResult(replay_.mode, replayed) << '\n';
    }
    // Frame 0 stands for "did not part", which is also what a missing session gives.
    const uint32_t parted = session ? session->partedAt() : 0;
    if (parted) std::cout << "parted from its battle at frame " << parted << '\n';
    // A replay can reach the recorded result and still have parted on the way, so both are tested.
    // Without verify the difference is printed but the run succeeds.
    if (options_.verify && (replayed != replay_.result || parted)) {
        err << "zorvane: " << path << ": "
            << (parted ? "the replay parted from its battle at frame " + std::to_string(parted)
                       : std::string("the replay did not give its recorded result"))
            << '\n';
        return exitReplayMismatch;
    }
    return exitOk;
}

int Driver::run(std::ostream& err) {
    err_ = &err;
    std::vector<ScriptCommand> script;
    const bool haveScript = !options_.script.empty();
    // The script is read and parsed in full before the dump file is opened, so a faulty script
    // ends with code 2 and leaves an existing dump untouched.
    if (haveScript) {
        std::string text;
        if (options_.script == "-") {
            text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        } else {
            std::ifstream in(options_.script, std::ios::binary);
            if (!in) {
                err << "zorvane: cannot read the script " << options_.script << '\n';
                return 2;
            }
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ScriptParse parsed = parseScript(text);
        if (!parsed.ok()) {
            err << "zorvane: " << (options_.script == "-" ? std::string("script") : options_.script) << ": "
                << parsed.error << '\n';
            return 2;
        }
        script = std::move(parsed.commands);
    }
    if (!options_.dump.empty()) {
        if (options_.dump == "-") {
            dumpOut_ = &std::cout;
        } else {
            // Opening empties an existing file. It happens before the game starts, so a path that
            // cannot be written is reported at once.
            auto f = std::make_unique<std::ofstream>(options_.dump, std::ios::binary | std::ios::trunc);
            if (!*f) {
                err << "zorvane: cannot write the dump " << options_.dump << ": " << std::strerror(errno) << '\n';
                return 1;
            }
            dumpFile_ = std::move(f);
            dumpOut_ = dumpFile_.get();
        }
    }
    if (!options_.replay.empty()) return replay(err);
    if (!start(err)) return 1;

    if (haveScript) {
        for (const auto& c : script) {
            if (host_->stage().hasEnded()) break;
            int rc = execute(c, err);
            // Tested before rc, because execute may return -1 after a dump failure has cut its
            // loop short.
            if (dumpFailed_) return 1;
            // The script's own code is returned here, even if the report finds a replay that
            // parted.
            if (rc > 0) {
                // The replays watched so far are still told.
                reportReplays(err);
                return rc;
            }
            if (rc == 0) break;  // quit
        }
        // A script that ends on a tap or a drag still lifts the finger.
        if (!host_->stage().hasEnded()) host_->runner().deliverQueued();
        if (!options_.screenshot.empty() && !screenshot(options_.screenshot, err, 0)) return 1;
        if (!finishDump()) return 1;
        return reportReplays(err);
    }
    // Without a script the run lasts the given number of frames and closes with a dump labelled
    // "end"; a script asks for its own dumps.
    frames(options_.frames);
    if (dumpFailed_) return 1;
    if (!options_.screenshot.empty() && !screenshot(options_.screenshot, err, 0)) return 1;
    dump("end");
    if (!finishDump()) return 1;
    return reportReplays(err);
}

bool Driver::finishDump() {
    if (dumpFailed_) return false;
    // Standard output has no file to close, and each dump to it was already flushed and checked
    // when written.
    if (!dumpFile_) return true;
    // Closing is the last write: a full disk may only show here.
    dumpFile_->close();
    if (!*dumpFile_) {
        dumpFailed_ = true;
        if (err_) *err_ << "zorvane: cannot write the dump " << dumpName() << ": " << std::strerror(errno) << '\n';
        return false;
    }
    return true;
}
