// Log, files, the key-value store, the recording audio player, fixed text metrics, rectangles.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <map>
#include <thread>

#include <filesystem>
#include <fstream>

#include "engine/AudioPlayer.h"
#include "engine/FileUtils.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/Storage.h"
#include "engine/TextRasterizer.h"
#include "engine/Types.h"
#include "support/EngineStage.h"
#include "support/FileSizeLimit.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Checks the engine's file, settings, log, sound and text services by their visible effects: files
// on disk, log lines, captured stderr and recorded calls. The store tests write through one store,
// flush, and then read through a second one on the same path, so that what they see came from the
// disk and not from memory. The log is shared by the whole process, so tests that count lines
// first empty it with Log::take(). File lists are compared whole to catch stray temporary files,
// and this helper sorts them because directory_iterator promises no order.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class EngineStoreTest : public ::testing::Test {
protected:
    enginetest::EngineStage env;
    // Must name the same file as the stage's own store, since one test writes through that store
    // and reads back through this path.
    std::string path() const { return env.dir() + "/settings.xml"; }
};

TEST_F(EngineStoreTest, RoundTripAbsentKeysAndNoTemporaryFileLeft) {
    {
        KeyValueStore store(path());
        EXPECT_FALSE(store.getBoolForKey("isBgMusic"));
        EXPECT_TRUE(store.getBoolForKey("isBgMusic", true));
        // Asking with a default must not create the key; otherwise the default would turn into a
        // saved setting.
        EXPECT_FALSE(store.hasKey("isBgMusic"));
        store.setBoolForKey("isBgMusic", true);
        store.setBoolForKey("isEffectMusic", false);
        ASSERT_TRUE(store.flush());
        store.setBoolForKey("isEffectMusic", true);  // not flushed: must not reach the file
    }
    EXPECT_EQ(filesIn(env.dir()), std::vector<std::string>{"settings.xml"});
    // Opened after the first store was destroyed without a second flush. A destructor that saved
    // would show up here as isEffectMusic being true.
    KeyValueStore again(path());
    EXPECT_TRUE(again.getBoolForKey("isBgMusic"));
    EXPECT_TRUE(again.hasKey("isEffectMusic"));
    // The default is true, so false can only come from the entry in the file; a lost entry would
    // give true.
    EXPECT_FALSE(again.getBoolForKey("isEffectMusic", true));
    EXPECT_FALSE(again.getBoolForKey("isHaveSaveFileXml"));
}

TEST_F(EngineStoreTest, StageStoreLivesInTheWritableDirectory) {
    KeyValueStore& store = env.stage().getKeyValueStore();
    EXPECT_EQ(store.getFilePath(), env.dir() + "/settings.xml");
    store.setBoolForKey("isHaveSaveFileXml", true);
    ASSERT_TRUE(store.flush());
    // A separate store parses the file again, which shows that the flush reached the disk and not
    // just the stage's own copy.
    EXPECT_TRUE(KeyValueStore(path()).getBoolForKey("isHaveSaveFileXml"));
}

TEST_F(EngineStoreTest, MalformedFileIsLoggedAndReadAsEmpty) {
    // Three ways to be unusable: cut off inside a tag, no markup at all, and well-formed XML with
    // the wrong root element.
    const char* bodies[] = {"<settings><entry key=\"isBgMusic\" value=\"true\"", "not xml at all",
                            "<?xml version=\"1.0\"?><other/>"};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        std::ofstream(path()) << body;
        // Empties the log so that the single line counted below belongs to this body and not to
        // the round before.
        Log::take();
        KeyValueStore store(path());
        EXPECT_FALSE(store.getBoolForKey("isBgMusic"));
        auto lines = Log::take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(path()), std::string::npos);
        // Writing over the broken file repairs it.
        store.setBoolForKey("isBgMusic", true);
        ASSERT_TRUE(store.flush());
        EXPECT_TRUE(KeyValueStore(path()).getBoolForKey("isBgMusic"));
    }
}

// Anything but a regular file in the settings' place is refused with one line, never read.
TEST_F(EngineStoreTest, NonRegularOrOutsizedFileIsLoggedAndReadAsEmpty) {
    // A directory now stands where the file should be. The remove() further down works only on an
    // empty one, so it would throw if the store had left something inside.
    fs::create_directories(path());
    Log::take();
    EXPECT_FALSE(KeyValueStore(path()).getBoolForKey("isBgMusic"));
    EXPECT_EQ(Log::take().size(), 1u);
    fs::remove(path());
    {
        std::ofstream out(path());
        out << "<settings><entry key=\"isBgMusic\" value=\"true\"/></settings>";
        // The entry in front is valid and says true, and trailing spaces are legal XML. The
        // padding alone fills kMaxFileBytes, so the entry pushes the file over the limit, and a
        // false answer means it was refused for its size.
        out << std::string(size_t(KeyValueStore::kMaxFileBytes), ' ');
    }
    EXPECT_FALSE(KeyValueStore(path()).getBoolForKey("isBgMusic"));
    EXPECT_EQ(Log::take().size(), 1u);
    // This device never reaches an end of file, so a store that read until the end would hang here
    // instead of failing.
    EXPECT_EQ(KeyValueStore("/dev/zero").hasKey("isBgMusic"), false);
    EXPECT_EQ(Log::take().size(), 1u);
}

// A write cut short (a full disk; here a file size limit) is an error, and the old file stays whole.
// The settings are larger than a stdio buffer, so the write itself comes up short, not only the flush.
TEST_F(EngineStoreTest, ShortWriteFailsAndKeepsTheOldFile) {
    {
        KeyValueStore store(path());
        store.setBoolForKey("isBgMusic", false);
        ASSERT_TRUE(store.flush());
    }
    // The bytes are kept as they are, not as parsed settings, so that the comparison at the end
    // also notices a partly overwritten file.
    const std::string before = [&] {
        std::ifstream in(path());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    KeyValueStore store(path());
    for (int i = 0; i < 2000; ++i) store.setBoolForKey("key" + std::to_string(i), true);
    Log::take();
    bool flushed = true;
    {
        // The limit leaves room for the old content plus 10 bytes, far less than 2000 entries
        // need, so writing starts and is then cut short. The block ends the limit before the
        // checks.
        testsupport::FileSizeLimit nearlyFull(before.size() + 10);
        flushed = store.flush();
    }
    EXPECT_FALSE(flushed);
    EXPECT_EQ(Log::take().size(), 1u);
    std::ifstream in(path());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    EXPECT_EQ(filesIn(env.dir()), std::vector<std::string>{"settings.xml"});
}

// "The old file is kept" only where there is one; the reason in a few words for the player.
TEST_F(EngineStoreTest, FailedFlushSaysWhatIsKeptAndWhy) {
    {
        // Nothing creates the parent folders, so no earlier file can exist and the message must
        // not claim that one was kept.
        KeyValueStore store(env.dir() + "/no/such/dir/settings.xml");
        store.setBoolForKey("k", true);
        Log::take();
        EXPECT_FALSE(store.flush());
        const auto lines = Log::take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].find("old file"), std::string::npos) << lines[0];
        EXPECT_EQ(store.lastFailure(), "the folder is missing");
    }
    KeyValueStore store(path());
    // Saves an empty store with success. This puts an old file in place for the second half and
    // shows that lastFailure() is empty after a good save.
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.lastFailure(), "");
    store.setBoolForKey("k", true);
    Log::take();
    {
        // With a limit of 0 not one byte can be written to a regular file, which stands in for a
        // full disk.
        testsupport::FileSizeLimit full(0);
        EXPECT_FALSE(store.flush());
    }
    const auto lines = Log::take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("; the old file is kept"), std::string::npos) << lines[0];
    EXPECT_EQ(store.lastFailure(), "the disk is full");
}

// Temporary files left by saves that were killed go at the next start (the old fixed name and the
// new own names alike); one that a running save of another copy holds stays, and its save succeeds.
TEST_F(EngineStoreTest, StaleTemporaryFilesGoAtTheNextStartButNotOneInUse) {
    for (const char* name : {"settings.xml.tmp", "settings.xml.tmp-Ab3dE5gH"}) {
        std::ofstream(env.dir() + "/" + name) << "<settings><entry key=";
    }
    const std::string busy = env.dir() + "/settings.xml.tmp-busybusy";
    const int fd = ::open(busy.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // An flock lock belongs to the open file description, so a store that opens the same file
    // again in this process is refused just as another process would be.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    std::ofstream(env.dir() + "/other.tmp-x") << "not ours";
    // Building the store is enough to clear the two leftovers. The locked file stays, and so does
    // other.tmp-x, whose name does not begin with settings.xml. No settings.xml is listed yet
    // because nothing has been flushed.
    KeyValueStore store(path());
    EXPECT_EQ(filesIn(env.dir()), (std::vector<std::string>{"other.tmp-x", "settings.xml.tmp-busybusy"}));
    ::close(fd);
    store.setBoolForKey("k", true);
    // The save must succeed while the busy file still exists, so it cannot depend on that name
    // being free.
    EXPECT_TRUE(store.flush());
    // The descriptor is closed by now and its lock released, so this second start removes the file
    // that the first one had to leave.
    KeyValueStore again(path());
    EXPECT_EQ(filesIn(env.dir()), (std::vector<std::string>{"other.tmp-x", "settings.xml"}));
    EXPECT_TRUE(again.getBoolForKey("k"));
}

// Two copies of the game on one directory, each started before the other's change: one switches the
// music off, the other the effects; both switches stay, and each copy takes up the other's. A save
// reads what is stored under the directory's lock: a change written while it waits is kept too.
TEST_F(EngineStoreTest, TwoCopiesChangingDifferentKeysKeepBoth) {
    {
        KeyValueStore first(path());
        for (const char* key : {"isHaveSaveFileXml", "isBgMusic", "isEffectMusic"}) first.setBoolForKey(key, true);
        ASSERT_TRUE(first.flush());
    }
    KeyValueStore a(path()), b(path());
    a.setBoolForKey("isBgMusic", false);
    ASSERT_TRUE(a.flush());
    b.setBoolForKey("isEffectMusic", false);
    ASSERT_TRUE(b.flush());
    EXPECT_FALSE(b.getBoolForKey("isBgMusic")) << "the other copy's switch was not taken up";
    KeyValueStore stored(path());
    EXPECT_FALSE(stored.getBoolForKey("isBgMusic", true));
    EXPECT_FALSE(stored.getBoolForKey("isEffectMusic", true));
    EXPECT_TRUE(stored.getBoolForKey("isHaveSaveFileXml"));

    // The file removed by hand: the save writes what this copy knows, marker included.
    fs::remove(path());
    a.setBoolForKey("isBgMusic", true);
    ASSERT_TRUE(a.flush());
    KeyValueStore rewritten(path());
    EXPECT_TRUE(rewritten.getBoolForKey("isHaveSaveFileXml"));
    EXPECT_TRUE(rewritten.getBoolForKey("isBgMusic"));

    // Another copy holds the lock and writes the music off meanwhile; this save waits, then keeps it.
    std::thread save;
    {
        DirectoryLock other(env.dir());
        ASSERT_TRUE(other.locked());
        save = std::thread([&] {
            b.setBoolForKey("isEffectMusic", true);
            EXPECT_TRUE(b.flush());
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(writeFileAtomically(path(),
                                        "<settings><entry key=\"isHaveSaveFileXml\" value=\"true\"/><entry "
                                        "key=\"isBgMusic\" value=\"false\"/></settings>"));
    }
    save.join();
    KeyValueStore last(path());
    EXPECT_FALSE(last.getBoolForKey("isBgMusic", true)) << "a save undid the change written while it waited";
    EXPECT_TRUE(last.getBoolForKey("isEffectMusic"));
}

// Two browser tabs saved the settings: each key as this tab changed it since the file both started
// from, else as the other tab stored it.
TEST_F(EngineStoreTest, MergeTakesEachKeyFromTheWriterThatChangedIt) {
    using Keys = std::map<std::string, bool>;
    auto write = [&](const std::string& name, const Keys& keys) {
        KeyValueStore s(env.dir() + "/" + name);
        for (const auto& [k, v] : keys) s.setBoolForKey(k, v);
        EXPECT_TRUE(s.flush());
        return env.dir() + "/" + name;
    };
    struct Case {
        const char* what;
        Keys mine, stored, base;
        bool hasBase;
        Keys want;
    } cases[] = {
        {"this tab the effects, the other the music", {{"m", true}, {"e", false}}, {{"m", false}, {"e", true}},
         {{"m", true}, {"e", true}}, true, {{"m", false}, {"e", false}}},
        {"both the music: this tab's", {{"m", false}}, {{"m", true}}, {{"m", true}}, true, {{"m", false}}},
        {"a key only the other has", {{"m", true}}, {{"m", true}, {"hint", true}}, {{"m", true}}, true,
         {{"m", true}, {"hint", true}}},
        {"no file before: this tab's keys, the other's added", {{"m", false}}, {{"m", true}, {"e", true}}, {}, false,
         {{"m", false}, {"e", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string mine = write("mine.xml", c.mine), stored = write("stored.xml", c.stored);
        const std::string base = c.hasBase ? write("base.xml", c.base) : "";
        ASSERT_TRUE(KeyValueStore::mergeFiles(mine, stored, base));
        KeyValueStore got(mine);
        for (const auto& [k, v] : c.want) EXPECT_EQ(got.getBoolForKey(k, !v), v) << k;
        for (const char* k : {"m", "e", "hint"}) EXPECT_EQ(got.hasKey(k), c.want.count(k) != 0) << k;
        for (const char* f : {"mine.xml", "stored.xml", "base.xml"}) fs::remove(env.dir() + "/" + f);
    }
    std::ofstream(env.dir() + "/junk.xml") << "not settings";
    const std::string mine = write("mine.xml", {{"m", true}});
    EXPECT_FALSE(KeyValueStore::mergeFiles(mine, env.dir() + "/junk.xml", ""));
    EXPECT_TRUE(KeyValueStore(mine).getBoolForKey("m"));
}

// The replays' temporary files (any save's, by their mark and letters) go when the directory's
// storage starts, as the settings' do; a file that only looks like one stays. A replay file that a
// folder stands in for cannot be written, and the write says so.
TEST_F(EngineStoreTest, EveryStaleTemporaryFileGoesAtTheStartAndAFolderInAFilesPlaceIsSaid) {
    const std::string dir = env.dir() + "/data";
    fs::create_directories(dir);
    for (const char* name : {"replay-classic.zrpl.tmp-Ab3dE5gH", "replay-timed.zrpl.tmp-00000000", "keep.tmp-short",
                             "keep.tmp-toolongname", "userInfo.db"})
        std::ofstream(dir + "/" + name) << "x";
    DirectoryStorage storage(dir);
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"keep.tmp-short", "keep.tmp-toolongname", "userInfo.db"}));

    fs::create_directories(dir + "/replay-classic.zrpl");
    EXPECT_FALSE(storage.writeAtomically(storage.getPath() + "replay-classic.zrpl", "bytes"));
    EXPECT_EQ(storage.lastFailure(), "a folder stands in its place");
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"keep.tmp-short", "keep.tmp-toolongname", "replay-classic.zrpl",
                                                      "userInfo.db"}));
}

TEST(EngineLog, OneLinePerCallAndTakeReturnsOnlyNewLines) {
    Log::setEcho(Log::Echo::None);
    // Drops the lines that earlier tests in the same process left behind.
    Log::take();
    log("first %d", 1);
    log("second %s\n", "line");
    // The newline at the end of the second message is trimmed, so a caller that adds one does not
    // produce a different line.
    EXPECT_EQ(Log::take(), (std::vector<std::string>{"first 1", "second line"}));
    log("third");
    EXPECT_EQ(Log::take(), std::vector<std::string>{"third"});
    // take() moves only the reading position; lines already taken stay in the history that all()
    // returns.
    EXPECT_EQ(Log::all().back(), "third");
}

// Errors reach stderr unless silenced, routine lines only when verbose.
TEST(EngineLog, ErrorsEchoByDefaultRoutineLinesOnlyWhenVerbose) {
    struct Case {
        Log::Echo echo;
        bool routineShown, errorShown;
    };
    for (const Case& c : {Case{Log::Echo::None, false, false}, Case{Log::Echo::Errors, false, true},
                          Case{Log::Echo::All, true, true}}) {
        Log::setEcho(c.echo);
        ::testing::internal::CaptureStderr();
        log("routine %d", 1);
        logError("error %d", 2);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("routine 1") != std::string::npos, c.routineShown) << err;
        EXPECT_EQ(err.find("error 2") != std::string::npos, c.errorShown) << err;
    }
    // The loop ended with Echo::All, so this shows that switching verbose off goes back to errors
    // only, not to silence.
    Log::setVerbose(false);
    EXPECT_EQ(Log::echo(), Log::Echo::Errors);
    Log::setEcho(Log::Echo::None);
}

// A long run keeps the recent lines only; a snapshot gets at most the kept number, the newest.
TEST(EngineLog, HistoryStaysBounded) {
    Log::setEcho(Log::Echo::None);
    Log::clear();
    for (size_t i = 0; i < 10 * Log::kKept + 7; ++i) log("line %zu", i);
    // The history may grow past kKept before it is trimmed, but must stay below twice that number;
    // only take() is held to kKept itself.
    EXPECT_LT(Log::all().size(), 2 * Log::kKept);
    EXPECT_EQ(Log::all().back(), "line " + std::to_string(10 * Log::kKept + 6));
    const auto taken = Log::take();
    ASSERT_EQ(taken.size(), Log::kKept);
    EXPECT_EQ(taken.front(), "line " + std::to_string(9 * Log::kKept + 7));
    log("after");
    EXPECT_EQ(Log::take(), std::vector<std::string>{"after"});

    RecordingAudioPlayer a;
    for (size_t i = 0; i < 10 * RecordingAudioPlayer::kKept; ++i) a.playEffect("sound/bullet.mp3", false, 1, 0, 1);
    EXPECT_LT(a.played().size(), 2 * RecordingAudioPlayer::kKept);
    EXPECT_LT(a.calls().size(), 2 * RecordingAudioPlayer::kKept);
    // total() counts what was ever added, including the entries already dropped. Ids also run on
    // from 1, so the last effect's id equals the total.
    EXPECT_EQ(a.playedHistory().total(), 10 * RecordingAudioPlayer::kKept);
    EXPECT_EQ(a.played().back().id, 10 * RecordingAudioPlayer::kKept);
}

TEST(EngineFileUtils, WritablePathEndsWithSeparatorAndIsCreated) {
    // The process id keeps two test runs on one machine out of each other's folder.
    const std::string base = fs::temp_directory_path() / ("zorvane-files-" + std::to_string(::getpid()));
    {
        DirectoryStorage storage(base + "/nested");
        EXPECT_EQ(storage.getPath(), base + "/nested/");
        EXPECT_TRUE(fs::is_directory(base + "/nested"));
        const DirectorySource resources(ZORVANE_RESOURCES);
        FileUtils files(base + "/nested", &resources);
        EXPECT_EQ(files.getWritablePath(), base + "/nested/");
        // Filled beforehand to show that a failed read leaves the caller's string as it was,
        // rather than emptying it.
        std::string out = "untouched";
        EXPECT_FALSE(files.getContents("no/such/file.png", out));
        EXPECT_EQ(out, "untouched");
        EXPECT_FALSE(files.isFileExist("no/such/file.png"));
        EXPECT_EQ(files.fullPathForFilename("sound/a.mp3"), std::string(ZORVANE_RESOURCES) + "/sound/a.mp3");
    }
    fs::remove_all(base);
}

TEST(EngineAudio, RecordingPlayerKeepsMusicStateAndLoopingEffects) {
    RecordingAudioPlayer a;
    EXPECT_FALSE(a.isBackgroundMusicPlaying());
    a.rewindBackgroundMusic();  // nothing to restart yet
    EXPECT_FALSE(a.isBackgroundMusicPlaying());
    a.playBackgroundMusic("sound/game_music.mp3", true);
    EXPECT_TRUE(a.isBackgroundMusicPlaying());
    a.pauseBackgroundMusic();
    EXPECT_FALSE(a.isBackgroundMusicPlaying());
    a.rewindBackgroundMusic();  // restarts from the beginning, playing
    EXPECT_TRUE(a.isBackgroundMusicPlaying());
    // The rewind after the pause made the music play again but is not counted as a second start.
    EXPECT_EQ(a.musicStarts(), 1);
    EXPECT_TRUE(a.musicLooping());

    unsigned shot = a.playEffect("sound/bullet.mp3", true, 1, 0, 1);
    unsigned boom = a.playEffect("sound/boom.mp3", false, 1, 0, 1);
    EXPECT_NE(shot, 0u);
    EXPECT_NE(shot, boom);
    // Only the looping effect is tracked here; the one-shot never enters the set and so needs no
    // stopEffect() to leave it.
    EXPECT_EQ(a.loopingEffects(), std::set<unsigned>{shot});
    a.stopEffect(shot);
    EXPECT_TRUE(a.loopingEffects().empty());
    EXPECT_EQ(a.playCount("sound/bullet.mp3"), 1u);
    // The first rewind had nothing to restart, yet it is recorded: the list holds the requests
    // made, whether or not they had an effect.
    EXPECT_EQ(a.calls()[0], "rewindBackgroundMusic");
    EXPECT_EQ(a.calls()[1], "playBackgroundMusic sound/game_music.mp3");
    a.clearHistory();
    EXPECT_TRUE(a.calls().empty());
    // Clearing the history forgets the calls only; the music state is kept apart from it.
    EXPECT_TRUE(a.isBackgroundMusicPlaying());
}

TEST(EngineText, FixedMetrics) {
    FixedTextRasterizer r;
    TextBitmap b = r.render("abc", "", 20);
    EXPECT_EQ(b.width, 36);
    EXPECT_EQ(b.height, 24);
    EXPECT_EQ(b.rgba.size(), size_t(36 * 24 * 4));
    EXPECT_EQ(r.render("ab", "", 25).height, 30);
}

TEST(EngineRect, EdgesCountAsInside) {
    // The arguments are origin and size, so the far corner is (40, 60), not (30, 40).
    Rect r(10, 20, 30, 40);
    struct Case {
        Vec2 p;
        bool inside;
    } cases[] = {{{10, 20}, true},     {{40, 60}, true},      {{40, 20}, true},     {{25, 40}, true},
                 {{9.99f, 30}, false}, {{40.01f, 30}, false}, {{20, 60.01f}, false}};
    for (auto& c : cases) EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_TRUE(r.intersectsRect(Rect(40, 60, 5, 5)));  // touching corners
    EXPECT_TRUE(r.intersectsRect(Rect(0, 0, 10, 20)));  // touching the other corner
    EXPECT_FALSE(r.intersectsRect(Rect(40.5f, 20, 5, 5)));
}

}  // namespace

namespace {

// The desktop storage replaces a file whole, or keeps the old one and says why in one line.
TEST(EngineStorage, AtomicWriteReplacesWholeOrKeepsTheOldFile) {
    const std::string base = fs::temp_directory_path() / ("zorvane-storage-" + std::to_string(::getpid()));
    {
        engine::DirectoryStorage storage(base);
        const std::string file = storage.getPath() + "settings.xml";
        ASSERT_TRUE(storage.writeAtomically(file, "old"));
        ASSERT_TRUE(storage.writeAtomically(file, "new and longer"));
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "new and longer");
        EXPECT_FALSE(fs::exists(file + ".tmp"));

        // A full disk: the write fails, the old file stays, no temporary file is left.
        engine::Log::take();
        {
            testsupport::FileSizeLimit full(0);
            EXPECT_FALSE(storage.writeAtomically(file, "lost"));
        }
        EXPECT_EQ(filesIn(storage.getPath()), std::vector<std::string>{"settings.xml"});
        EXPECT_EQ(storage.lastFailure(), "the disk is full");
        std::ifstream again(file);
        std::string kept((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, "new and longer");
        const auto lines = engine::Log::take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("settings.xml"), std::string::npos) << lines[0];
        bool called = false;
        // The callback has to run inside this call, since nothing afterwards would give it a
        // chance to.
        storage.whenReady([&] { called = true; });
        EXPECT_TRUE(called);  // a desktop directory is ready at once
    }
    fs::remove_all(base);
}

}  // namespace
