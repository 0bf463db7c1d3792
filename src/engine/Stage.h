#pragma once
// The stage manager: the running scene, scene changes (direct or through a transition), pause,
// the frame loop switch, the design resolution, and the services of one running game. One stage is
// reached through Stage::current(), installed by the composition root (or a test).
//
// One frame (tick): a pending scene change is applied, then, unless paused or stopped, running
// actions advance, then per-frame steps run, then due timers. Drawing is separate and read-only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Animation.h"
#include "engine/FrameCache.h"
#include "engine/Ref.h"
#include "engine/Scheduler.h"
#include "engine/Texture.h"
#include "engine/Touch.h"
#include "engine/Types.h"
#include "engine/Viewport.h"

namespace engine {

class AudioPlayer;
class DrawList;
class FileUtils;
class KeyValueStore;
class ResourceSource;
class Scene;
class Storage;
class TextRasterizer;

// The surface the game is shown on; its frame size is in pixels.
class View : public Object {
public:
    View(std::string name, Size frameSize) : name_(std::move(name)), frame_(frameSize) {}
    const std::string& getName() const { return name_; }
    Size getFrameSize() const { return frame_; }
    void setFrameSize(Size s) { frame_ = s; }

private:
    std::string name_;
    Size frame_;
};

// What became of a line the player shared.
enum class ShareResult {
    Unavailable,  // the host has no way to share it
    Copied,       // it is on the clipboard
    Shared,       // the system's share sheet has it
};

// What a backend provides to a stage.
class Platform {
public:
    virtual ~Platform() = default;
    // Creates the view (a window, or nothing visible); empty when there is no display.
    virtual Ref<View> createView(const std::string& name) = 0;
    // Hands the line to the system's share sheet where the host has one, else to the clipboard.
    virtual ShareResult share(const std::string& text) {
        (void)text;
        return ShareResult::Unavailable;
    }
    // Whether keepFile can hand a file to the system here (the game shows its KEEP buttons only then).
    virtual bool canKeepFile() const { return false; }
    // Hands a file to the system to keep (the share sheet with the file, else a download).
    virtual ShareResult keepFile(const std::string& name, const std::string& mediaType, const std::string& bytes) {
        (void)name;
        (void)mediaType;
        (void)bytes;
        return ShareResult::Unavailable;
    }
    // Whether the host can show the player a picker for a file to open, and shows it. What is picked
    // comes back through the host's own way in (a replay is watched over the screen); `accept` names
    // the extensions and media types offered.
    virtual bool canPickFile() const { return false; }
    virtual void pickFile(const std::string& accept) { (void)accept; }
    // Whether every resource the game reads is there: a browser's first visit fetches what follows
    // the splash while the splash runs, and the splash waits at its end until this holds.
    virtual bool resourcesArrived() const { return true; }
    // A touch the player feels (a phone's vibration, a pad's rumble); the game asks only with its
    // effects on.
    virtual void vibrate(int milliseconds) { (void)milliseconds; }
    // A file the game has just written that the player may want elsewhere (the latest battle's
    // replay at `path`, to be kept as `keepAs`): the desktop says where it is, the page offers it.
    virtual void offerFile(const std::string& path, const std::string& keepAs) {
        (void)path;
        (void)keepAs;
    }
};

enum class ResolutionPolicy { FixedWidth };

struct StageServices {
    Platform* platform = nullptr;
    AudioPlayer* audio = nullptr;
    TextRasterizer* text = nullptr;
    // The one way to the game's resources; null: there are none (every read fails).
    const ResourceSource* resources = nullptr;
    std::string writablePath;  // a separator is appended when missing
    // Optional; null: a DirectoryStorage at writablePath. A given storage must be ready
    // (Storage::whenReady) before the stage is made: it reads the settings.
    Storage* storage = nullptr;
};

class Stage {
public:
    explicit Stage(const StageServices& services);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    static Stage* current();
    // Installs the stage Stage::current() returns (null uninstalls).
    static void install(Stage* stage);

    // --- view and design size ----------------------------------------------------------
    View* getView() const { return view_.get(); }
    void setView(Ref<View> view);
    Platform* getPlatform() const { return services_.platform; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    // The window size in design points (kDesignWidth x kDesignHeight until a design resolution is set).
    Size getWinSize() const { return winSize_; }
    // The view's content scale (Viewport::getContentScale): text is rasterised at this resolution
    // so it stays sharp on high-DPI and large screens.
    float getContentScale() const;
    // The host's window units (CSS pixels in a browser, screen points on a desktop) per design
    // point, as the runner last fitted the design into its output; 0 until then.
    float getWindowUnitsPerPoint() const { return windowUnitsPerPoint_; }
    void setWindowUnitsPerPoint(float units) { windowUnitsPerPoint_ = units; }
    // From view coordinates (y down) to scene coordinates (y up).
    Vec2 convertToGL(const Vec2& viewPoint) const { return {viewPoint.x, winSize_.height - viewPoint.y}; }

    // --- scenes ------------------------------------------------------------------------
    void runWithScene(Ref<Scene> scene);
    // Takes effect at the start of the next tick; the old scene leaves the stage and is cleaned up
    // (with every scene pushed under it).
    void replaceScene(Ref<Scene> scene);
    // Shows `scene` instead of the running one from the next tick; the running one stands still
    // (no actions, timers or touches) until popScene brings it back as it was.
    void pushScene(Ref<Scene> scene);
    // From the next tick: the running scene goes (cleaned up) and the one pushed under it runs on.
    // Nothing happens when none was pushed.
    void popScene();
    bool hasPushedScene() const { return !pushed_.empty(); }
    Scene* getRunningScene() const { return running_.get(); }
    // The scene a pending or running transition leads to, else the running scene.
    Scene* getTargetScene() const;
    // Replacements applied so far (a transition counts once; the first runWithScene does not).
    unsigned getSceneChangeCount() const { return sceneChanges_; }
    // When a scene is gone (replaced, or left behind by a finished transition), the pictures only
    // it drew leave the texture cache at the next tick, so a game holds the pictures of the scenes
    // alive and no more. On by default; a host that changes scenes often and cares for speed more
    // than memory (headless runs) turns it off, and the pictures stay decoded for the next visit.
    void setDropsUnusedPictures(bool on) { dropsUnusedPictures_ = on; }

    // --- loop --------------------------------------------------------------------------
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return animating_; }
    void end();
    bool hasEnded() const { return ended_; }
    // Takes end() back: a host that cannot close its window (a browser tab) opens the game again
    // in place.
    void reopen() { ended_ = false; }

    void tick(double dt);
    // Runs each tick as this many ticks of dt (a replay watched faster; 1 is normal).
    void setTicksPerFrame(int n) { ticksPerFrame_ = n < 1 ? 1 : n; }
    int getTicksPerFrame() const { return ticksPerFrame_; }
    // Called at the start of every tick, before a pending scene change: where touches come that
    // must arrive exactly as if a host had delivered them before that tick (a replay's).
    void setBeforeTick(std::function<void()> hook) { beforeTick_ = std::move(hook); }
    void draw(DrawList& out) const;
    // Ticks run while the loop was on (paused ticks count; stopped ones do not).
    uint64_t getFrameCount() const { return frames_; }
    double getTotalTime() const { return totalTime_; }

    // --- input -------------------------------------------------------------------------
    // location in scene coordinates (design points, y up).
    void dispatchTouch(TouchPhase phase, int id, const Vec2& location);
    // Hears every touch the running scene is about to receive and may move it (a recorder puts it
    // on the grid it keeps); none by default.
    using TouchObserver = std::function<void(TouchPhase phase, int id, Vec2& location)>;
    void setTouchObserver(TouchObserver observer) { touchObserver_ = std::move(observer); }
    // Delivers a touch to the listeners under `root` only (a replayed battle inside a scene of its own).
    void dispatchTouchTo(Node* root, TouchPhase phase, int id, const Vec2& location);

    // --- services ----------------------------------------------------------------------
    Scheduler& getScheduler() { return scheduler_; }
    ActionManager& getActionManager() { return actions_; }
    TouchDispatcher& getTouchDispatcher() { return touches_; }
    AudioPlayer& getAudioPlayer() { return *services_.audio; }
    TextRasterizer& getTextRasterizer() { return *services_.text; }
    FileUtils& getFileUtils() { return *files_; }
    // The writable directory: commit after writing the settings or the record.
    Storage& getStorage() { return *services_.storage; }
    KeyValueStore& getKeyValueStore() { return *store_; }
    TextureCache& getTextureCache() { return *textures_; }
    FrameCache& getFrameCache() { return *frames_cache_; }
    AnimationCache& getAnimationCache() { return animations_; }

private:
    void applyPendingScene();
    void tickOnce(double dt);

    StageServices services_;
    std::unique_ptr<Storage> ownStorage_;
    std::unique_ptr<FileUtils> files_;
    std::unique_ptr<KeyValueStore> store_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<FrameCache> frames_cache_;
    AnimationCache animations_;
    Scheduler scheduler_;
    ActionManager actions_;
    TouchDispatcher touches_;
    Ref<View> view_;
    float windowUnitsPerPoint_ = 0;
    Size winSize_{kDesignWidth, kDesignHeight};
    Ref<Scene> running_;
    Ref<Scene> pending_;
    enum class Change { Replace, Push, Pop } change_ = Change::Replace;
    std::vector<Ref<Scene>> pushed_;
    std::function<void()> beforeTick_;
    TouchObserver touchObserver_;
    int ticksPerFrame_ = 1;
    bool paused_ = false, animating_ = true, ended_ = false;
    uint64_t frames_ = 0;
    double totalTime_ = 0;
    unsigned sceneChanges_ = 0;
    bool dropsUnusedPictures_ = true, sceneLeft_ = false;
};

}  // namespace engine
